// Reading the state file: one pass over the document, straight into the
// records, with the upload index built as the uploads go by.
#include <array>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/json_scanner.h"
#include "state/state_json.h"
#include "state/upload_index.h"

namespace ov {
namespace {

using platform::json::Literal;
using platform::json::Scanner;
using platform::json::StringInfo;

// The room to make for a list: as many elements as the bytes left would
// hold if each took `typicalBytes`, and never more than those bytes can
// hold.  Made too large, the room costs address space only, as the pages
// never written take no memory; made too small, the list grows, and the old
// copy stays in the arena.  Worked out from the file alone, a state is laid
// out alike from one save to the next, and writes the pages the last one
// wrote.
std::size_t expectedCount(std::size_t left, std::size_t typicalBytes, std::size_t leastBytes) {
  return std::min(left / typicalBytes, left / leastBytes) + 16;
}

// The keys of one kind of object, in the order the writer writes them.
struct Key {
  std::string_view name;
  Literal quoted;  // as written when compact: "name":
  Literal next;    // the same after the value before it: ,"name":
  bool required;
};

constexpr std::array<Key, 8> kStateKeys{
    {{"signedIn", Literal(R"("signedIn":)"), Literal(R"(,"signedIn":)"), true},
     {"pro", Literal(R"("pro":)"), Literal(R"(,"pro":)"), true},
     {"folders", Literal(R"("folders":)"), Literal(R"(,"folders":)"), true},
     {"finals", Literal(R"("finals":)"), Literal(R"(,"finals":)"), false},
     {"songs", Literal(R"("songs":)"), Literal(R"(,"songs":)"), true},
     {"uploads", Literal(R"("uploads":)"), Literal(R"(,"uploads":)"), true},
     {"busy", Literal(R"("busy":)"), Literal(R"(,"busy":)"), true},
     {"lang", Literal(R"("lang":)"), Literal(R"(,"lang":)"), false}}};

constexpr std::array<Key, 7> kSongKeys{
    {{"path", Literal(R"("path":)"), Literal(R"(,"path":)"), true},
     {"name", Literal(R"("name":)"), Literal(R"(,"name":)"), true},
     {"at", Literal(R"("at":)"), Literal(R"(,"at":)"), true},
     {"link", Literal(R"("link":)"), Literal(R"(,"link":)"), false},
     {"size", Literal(R"("size":)"), Literal(R"(,"size":)"), false},
     {"sha", Literal(R"("sha":)"), Literal(R"(,"sha":)"), false},
     {"crc", Literal(R"("crc":)"), Literal(R"(,"crc":)"), false}}};

constexpr std::array<Key, 7> kUploadKeys{
    {{"file", Literal(R"("file":)"), Literal(R"(,"file":)"), true},
     {"size", Literal(R"("size":)"), Literal(R"(,"size":)"), true},
     {"mtime", Literal(R"("mtime":)"), Literal(R"(,"mtime":)"), true},
     {"path", Literal(R"("path":)"), Literal(R"(,"path":)"), true},
     {"link", Literal(R"("link":)"), Literal(R"(,"link":)"), true},
     {"at", Literal(R"("at":)"), Literal(R"(,"at":)"), true},
     {"stale", Literal(R"("stale":)"), Literal(R"(,"stale":)"), false}}};

bool isNumberStart(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// The reading of every field of a record inlined into one loop per list,
// where the compiler would otherwise call a function per field.
#define INLINE __attribute__((always_inline))

// Decodes the records by the format's rules as the scanner goes, and
// remembers where the first broken rule was.  Only a failure spells the
// place out, so a good file costs no string work at all: its texts stay
// where the document holds them.  Each value is read where `peek` left the
// scanner, its first byte telling its kind.
class StateReader {
 public:
  StateReader(Scanner& scanner, SharedState& state, std::string* where)
      : s_(scanner), state_(state), where_(where) {}

  bool read() {
    // The top level is an object; an array is one of the wrong kind, and
    // anything else no document this reader takes.
    const char first = s_.peek();
    if (first == '[') return broke("not an object");
    if (first != '{') return false;
    if (!object<kStateKeys>(place_.key,
                            [&](std::size_t field, char c) INLINE { return stateField(field, c); }))
      return false;
    return s_.atEnd();
  }

  /// Whether a rule of the format, rather than the JSON itself, failed.
  bool reported() const { return reported_; }

  /// The index of the uploads, once they were read.
  std::optional<UploadIndex> index;

 private:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

  bool stateField(std::size_t field, char c) {
    switch (field) {
      case 0:
        return boolean(state_.signedIn, c);
      case 1:
        return boolean(state_.pro, c);
      case 2:
        return texts(state_.folders, c);
      case 3:
        return optional(state_.finals, c, [&](auto& out, char) { return texts(out, c); });
      case 4:
        return songs(c);
      case 5:
        return uploads(c);
      case 6:
        return texts(state_.busy, c);
      default:
        return optional(state_.lang, c, [&](auto& out, char) { return text(out, c); });
    }
  }

  bool songs(char c) {
    auto& songs = state_.songs.own();
    songs.reserve(expectedCount(s_.left(), 100, 30));
    const bool ok = array(songs, c, [&](Song& song, char c) INLINE {
      if (c != '{') return broke("not an object");
      return object<kSongKeys>(place_.field, [&](std::size_t field, char c) INLINE {
        switch (field) {
          case 0:
            return text(song.path, c);
          case 1:
            return text(song.name, c);
          case 2:
            return number(song.at, c);
          case 3:
            return optional(song.link, c, [&](Text& out, char c) { return text(out, c); });
          case 4:
            return optional(song.size, c, [&](std::int64_t& out, char c) { return int64(out, c); });
          case 5:
            return optional(song.sha, c, [&](Text& out, char c) { return text(out, c); });
          default:
            return optional(song.crc, c,
                            [&](std::uint32_t& out, char c) { return uint32(out, c); });
        }
      });
    });
    return ok;
  }

  bool uploads(char c) {
    auto& uploads = state_.uploads.own();
    const std::size_t expected = expectedCount(s_.left(), 100, 52);
    uploads.reserve(expected);
    UploadIndex::Builder builder(state_.memory(), expected);
    const bool ok = array(uploads, c, [&](Upload& upload, char c) INLINE {
      if (c != '{') return broke("not an object");
      UploadIndex::Builder::Seen seen;
      const bool read = object<kUploadKeys>(place_.field, [&](std::size_t field, char c) INLINE {
        switch (field) {
          case 0:
            return path(upload.file, c, seen);
          case 1:
            return int64(upload.size, c);
          case 2:
            return number(upload.mtime, c);
          case 3:
            return text(upload.path, c);
          case 4:
            return text(upload.link, c);
          case 5:
            return number(upload.at, c);
          default:
            return optional(upload.stale, c, [&](bool& out, char c) { return boolean(out, c); });
        }
      });
      // Its place in the index and its folder while the path is at hand.
      if (read) builder.add(upload.file, upload.stale.value_or(false), seen);
      return read;
    });
    if (!ok) return false;
    index.emplace(builder.finish());
    return true;
  }

  // The fields of an object, with the scanner before its "{": each listed
  // key read once (should a key repeat, its first value counts and the rest
  // are only checked), every other key checked and ignored, and every
  // required key present and not null.  The keys are tried first as the
  // writer writes them, in its order and without white space, each with
  // the comma before it; at the first that comes otherwise, any key in any
  // order is read as a string.  `at` names the field being read.
  template <const auto& Keys, class ReadField>
  INLINE bool object(const Key*& at, ReadField&& readField) {
    constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(Keys)>>;
    static_assert(N <= 32);
    const auto& keys = Keys;
    s_.consume('{');
    std::uint32_t seen = 0;
    std::size_t next = 0;
    // The run of keys as the writer writes them, a step per key made for
    // that key: its text, whether it is required, and which field it fills
    // are all known where the step is compiled.
    bool ok = true;
    [&]<std::size_t... F>(std::index_sequence<F...>) INLINE {
      (void)(... && [&]() INLINE {
        if (!s_.literalKey(F == 0 ? Keys[F].quoted : Keys[F].next)) return false;
        seen |= 1u << F;
        next = F + 1;
        at = &Keys[F];
        const char c = s_.peek();
        if constexpr (Keys[F].required) {
          if (c == 'n') return ok = broke("null");
        }
        return ok = readField(F, c);
      }());
    }
    (std::make_index_sequence<N>{});
    if (!ok) return false;
    // Any other keys, in any order.
    for (bool first = seen == 0;; first = false) {
      if (s_.consume('}')) break;
      if (!first && !s_.consume(',')) return false;
      std::size_t field = N;
      if (next < N && s_.literalKey(keys[next].quoted)) {
        field = next;
      } else {
        std::string_view key;
        if (!s_.key(key)) return false;
        field = 0;
        while (field < N && keys[field].name != key) ++field;
      }
      if (field == N || (seen & (1u << field))) {
        if (!s_.skip()) return false;
        continue;
      }
      seen |= 1u << field;
      at = &keys[field];
      const char c = s_.peek();
      if (keys[field].required && c == 'n') return broke("null");
      if (!readField(field, c)) return false;
      next = field + 1;
    }
    for (std::size_t field = 0; field < N; ++field) {
      if (keys[field].required && !(seen & (1u << field))) {
        at = &keys[field];
        return broke("missing");
      }
    }
    at = nullptr;
    return true;
  }

  // The elements of an array, each read into a new element of `out`.
  template <class Vector, class ReadElement>
  INLINE bool array(Vector& out, char c, ReadElement&& readElement) {
    if (c != '[') return broke("not an array");
    s_.consume('[');
    if (s_.consume(']')) return true;
    std::size_t index = 0;
    do {
      place_.index = index++;
      if (!readElement(out.emplace_back(), s_.peek())) return false;
    } while (s_.consume(','));
    place_.index = kNoIndex;
    return s_.consume(']');
  }

  bool texts(std::vector<Text>& out, char c) {
    return array(out, c, [&](Text& element, char c) INLINE { return text(element, c); });
  }

  // An optional key may be null, which leaves the field absent.
  template <class T, class Read>
  INLINE bool optional(std::optional<T>& out, char c, Read&& read) {
    if (c == 'n') return s_.null();
    return read(out.emplace(), c);
  }

  INLINE bool text(Text& out, char c) {
    if (c != '"') return broke("not a string");
    std::string_view text;
    StringInfo info;
    if (!s_.string(text, info)) return false;
    out = Text::borrowed(text);
    return true;
  }

  // The file of an upload, with what the index wants to know of it.
  INLINE bool path(Text& out, char c, UploadIndex::Builder::Seen& seen) {
    if (c != '"') return broke("not a string");
    std::string_view text;
    StringInfo info;
    if (!s_.path(text, info)) return false;
    out = Text::borrowed(text);
    seen = {!info.nonAscii, info.lastSlash, info.slashBeforeDot};
    return true;
  }

  INLINE bool boolean(bool& out, char c) {
    if (c != 't' && c != 'f') return broke("not true or false");
    return s_.boolean(out);
  }

  INLINE bool number(double& out, char c) {
    if (!isNumberStart(c)) return broke("not a number");
    return s_.number(out);
  }

  INLINE bool int64(std::int64_t& out, char c) {
    if (isNumberStart(c) && s_.int64(out)) return true;
    return broke("not a whole number that fits 64 bits");
  }

  INLINE bool uint32(std::uint32_t& out, char c) {
    if (isNumberStart(c) && s_.uint32(out)) return true;
    return broke("not a whole number from 0 to 4294967295");
  }

  bool broke(const char* what) {
    reported_ = true;
    if (!where_) return false;
    std::string at(place_.key ? place_.key->name : std::string_view());
    if (place_.index != kNoIndex) at += '[' + std::to_string(place_.index) + ']';
    if (place_.field) at += '.' + std::string(place_.field->name);
    *where_ = (at.empty() ? "(root)" : at) + ": " + what;
    return false;
  }

  // Where the reader stands: a key of the state, an element of its list, a
  // field of that element.
  struct Place {
    const Key* key = nullptr;
    std::size_t index = kNoIndex;
    const Key* field = nullptr;
  };

  Scanner& s_;
  SharedState& state_;
  std::string* where_;
  Place place_;
  bool reported_ = false;
};

// Whether the text is JSON as its grammar writes it, numbers of any size
// included, for the one message that says it is not.
bool isJson(const platform::json::Bytes& document) {
  Scanner scanner(document);
  return scanner.skip(Scanner::Numbers::grammar) && scanner.atEnd();
}

}  // namespace

std::optional<SharedState> decodeState(std::string_view bytes, std::string* where) {
  auto document = std::make_shared<platform::json::Bytes>(stateArena(bytes.size()));
  document->assign(bytes);
  return decodeState(std::move(document), where);
}

std::optional<SharedState> decodeState(std::shared_ptr<platform::json::Bytes> document,
                                       std::string* where) {
  SharedState state(std::shared_ptr<platform::Arena>(document, &document->arena()));
  Scanner scanner(*document);
  StateReader reader(scanner, state, where);
  try {
    if (!reader.read()) {
      // A text that is not JSON at all says so, whatever rule broke before
      // the reader came to the place where it stops being JSON.  A number
      // that the grammar allows but the reader does not take (beyond the
      // doubles, or with an exponent of more than 19 digits) is still JSON:
      // in a whole-number field, that field's rule broke.
      if (where && (!reader.reported() || !isJson(*document))) {
        *where = "not a valid JSON document in UTF-8";
      }
      return std::nullopt;
    }
    state.provide(std::move(*reader.index));
  } catch (const std::bad_alloc&) {
    // The records of a document near the size bound may need more memory
    // (or address space) than the process may have: a state that cannot
    // be held is one that cannot be read.
    if (where) *where = "too large for the memory at hand";
    return std::nullopt;
  }
  // The texts of the state view the document: it stays with the state.
  const std::string_view source = document->text();
  state.hold(std::move(document), source);
  return state;
}

}  // namespace ov
