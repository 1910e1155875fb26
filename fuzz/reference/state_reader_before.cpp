// The state reader as it was before the reader of the state file became a
// scanner of its own: simdjson's On-Demand parser behind a cursor, and the
// format's rules over it.  Kept for the state fuzzer only, which holds the
// reader of today to refusing and taking exactly what this one did.
#include "reference/state_reader_before.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "platform/arena.h"
#include "platform/function_ref.h"
#include "platform/no_destructor.h"

namespace ov::fuzz::reference::json {

/// The bytes of one document and the texts read out of it, in an arena.  A
/// text without escapes is a view of the document's own bytes; one with
/// escapes is decoded once into room kept beside them.  Either way it stays
/// valid, and in place, for as long as the Bytes live.
class Bytes {
 public:
  /// What the parser may read past the end of the text.
  static constexpr std::size_t kPadding = 64;

  /// No document yet; its memory will come from `arena`.
  explicit Bytes(std::shared_ptr<platform::Arena> arena);
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  /// Room for a document of up to `size` bytes (and the padding after it),
  /// to be filled and then sized with `resize`.
  char* reserve(std::size_t size);
  /// The document is the first `size` bytes of the reserved room.
  void resize(std::size_t size);
  /// Copies `text` in as the document.
  void assign(std::string_view text);

  std::string_view text() const { return {data_, size_}; }
  platform::Arena& arena() const { return *arena_; }

 private:
  friend class Cursor;
  friend bool read(Bytes&, platform::FunctionRef<bool(class Cursor&)>);

  // Room for the next decoded text and the parser's overrun after it.  The
  // room is taken on first use, as large as the document, since no text
  // decodes longer than it is written: nothing in it ever moves.
  char* decodedSpace();
  void decodedUsed(std::size_t size) { decodedUsed_ += size; }

  std::shared_ptr<platform::Arena> arena_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  char* decoded_ = nullptr;
  std::size_t decodedUsed_ = 0;
};

/// One value of a document being read.  Reading a value consumes it; each
/// value is read once, in document order.  Every operation reports a value
/// of another type, or bytes that are not JSON, as failure (nothing or
/// false), after which the document is not to be read further.
class Cursor {
 public:
  enum class Kind { null, boolean, number, string, array, object };

  /// The value's type, without consuming it; nothing when it is no value.
  std::optional<Kind> kind();

  /// Consumes a null; false for anything else.
  bool null();
  std::optional<bool> boolean();
  /// Any JSON number as the nearest double, integer literals of any length
  /// included.
  std::optional<double> number();
  /// A number whose value is whole and fits: 1, 1.0 and 1e2 are whole, 1.5
  /// is not; an integer literal must fit exactly.
  std::optional<std::int64_t> int64();
  std::optional<std::uint32_t> uint32();
  /// A string, decoded; the view lives as long as the document's Bytes.
  std::optional<std::string_view> text();

  /// Visits the fields of an object in document order (keys decoded, valid
  /// only during the visit) until `visit` returns false.  True when it is an
  /// object and every visit returned true.
  bool fields(platform::FunctionRef<bool(std::string_view key, Cursor& value)> visit);
  /// Visits the elements of an array in order; as `fields`.
  bool elements(platform::FunctionRef<bool(Cursor& element)> visit);
  /// The same, telling `sized` the number of elements before the first
  /// visit, so that the caller can make room for them.
  bool elements(platform::FunctionRef<void(std::size_t count)> sized,
                platform::FunctionRef<bool(Cursor& element)> visit);

  /// Reads the value through, checking all of it, and drops it.
  bool skip();

  struct State;

 private:
  friend bool read(Bytes&, platform::FunctionRef<bool(Cursor&)>);
  Cursor() = default;
  // The parser's value handle, kept by value so that walking allocates
  // nothing.
  alignas(8) unsigned char handle_[32];
  Bytes* bytes_ = nullptr;
};

/// Reads `bytes` as one JSON document in UTF-8: `root` reads its top-level
/// value (an object or an array), then nothing but white space may follow.
/// True only when the bytes are valid JSON and `root` returned true.  The
/// parser behind it is one for the process, kept from one document to the
/// next: reads on several threads take turns, and `root` must not read
/// another document.
bool read(Bytes& bytes, platform::FunctionRef<bool(Cursor&)> root);

}  // namespace ov::fuzz::reference::json

namespace ov::fuzz::reference::json {
namespace {

namespace od = simdjson::ondemand;

static_assert(sizeof(od::value) <= 32 && alignof(od::value) <= 8,
              "the value handle must fit the storage of Cursor");
static_assert(std::is_trivially_copyable_v<od::value>);
static_assert(Bytes::kPadding >= simdjson::SIMDJSON_PADDING);

// 2^63 and 2^32 as doubles: a whole double fits a type when it lies below.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo32 = 4294967296.0;

bool isWhole(double d) { return std::isfinite(d) && std::trunc(d) == d; }

// One parser for the process: its buffers grow to the largest document
// (some 30 MB for a state of 55 MB) and are kept for the next one.  A parser
// per thread would keep them twice, once for the start-up load on the main
// thread and again for the worker's; documents are read one at a time anyway.
struct SharedParser {
  std::mutex mutex;
  od::parser parser;
};

SharedParser& sharedParser() {
  static platform::NoDestructor<SharedParser> instance;
  return *instance;
}

// The parser that this thread's `read` holds, for the texts read meanwhile.
thread_local od::parser* held = nullptr;

od::parser& parser() { return *held; }

// Whether a number token is an integer literal: no fraction, no exponent.
bool isIntegerLiteral(std::string_view token) {
  return token.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

Bytes::Bytes(std::shared_ptr<platform::Arena> arena) : arena_(std::move(arena)) {}

char* Bytes::reserve(std::size_t size) {
  capacity_ = size;
  size_ = 0;
  decoded_ = nullptr;
  decodedUsed_ = 0;
  data_ = static_cast<char*>(arena_->allocate(size + kPadding, 64));
  return data_;
}

void Bytes::resize(std::size_t size) {
  size_ = size;
  // The parser takes the byte after the document for the end of its last
  // token, and reads on from there when the document is cut short: the
  // padding must hold nothing it could read as JSON.  The room may be memory
  // that an earlier document used, and a file may come out shorter than the
  // room made for it.
  std::memset(data_ + size, 0, kPadding);
}

void Bytes::assign(std::string_view text) {
  std::memcpy(reserve(text.size()), text.data(), text.size());
  resize(text.size());
}

char* Bytes::decodedSpace() {
  if (!decoded_) decoded_ = static_cast<char*>(arena_->allocate(size_ + kPadding, 64));
  return decoded_ + decodedUsed_;
}

struct Cursor::State {
  static od::value& of(Cursor& cursor) {
    return *std::launder(reinterpret_cast<od::value*>(cursor.handle_));
  }
  static Cursor make(od::value value, Bytes* bytes) {
    Cursor cursor;
    new (cursor.handle_) od::value(value);
    cursor.bytes_ = bytes;
    return cursor;
  }
};

std::optional<Cursor::Kind> Cursor::kind() {
  od::json_type type;
  if (State::of(*this).type().get(type)) return std::nullopt;
  switch (type) {
    case od::json_type::array:
      return Kind::array;
    case od::json_type::object:
      return Kind::object;
    case od::json_type::number:
      return Kind::number;
    case od::json_type::string:
      return Kind::string;
    case od::json_type::boolean:
      return Kind::boolean;
    case od::json_type::null:
      return Kind::null;
  }
  return std::nullopt;
}

bool Cursor::null() {
  bool isNull = false;
  return !State::of(*this).is_null().get(isNull) && isNull;
}

std::optional<bool> Cursor::boolean() {
  bool value;
  if (State::of(*this).get_bool().get(value)) return std::nullopt;
  return value;
}

namespace {

// The number simdjson takes, as the nearest double.  Debian 12's simdjson
// (3.1) misreads a decimal whose digits overflow 64 bits ("0.95" followed by
// twenty zeros reads as 0.0277): the token is read again by the standard
// library, which rounds correctly, and simdjson only says whether it takes
// the number.
std::optional<double> nearestDouble(od::value& v) {
  const std::string_view token = v.raw_json_token();
  double value;
  if (v.get_double().get(value)) return std::nullopt;
  double exact;
  if (std::from_chars(token.data(), token.data() + token.size(), exact).ec == std::errc()) {
    return exact;
  }
  return value;
}

}  // namespace

std::optional<double> Cursor::number() { return nearestDouble(State::of(*this)); }

std::optional<std::int64_t> Cursor::int64() {
  od::value& v = State::of(*this);
  // An integer literal must fit as written; only a fraction or an exponent
  // goes through the double, whose rounding would let a literal just out of
  // range pass.
  if (isIntegerLiteral(v.raw_json_token())) {
    std::int64_t value;
    if (v.get_int64().get(value)) return std::nullopt;
    return value;
  }
  const auto d = nearestDouble(v);
  if (!d || !isWhole(*d) || *d < -kTwo63 || *d >= kTwo63) return std::nullopt;
  return static_cast<std::int64_t>(*d);
}

std::optional<std::uint32_t> Cursor::uint32() {
  od::value& v = State::of(*this);
  if (isIntegerLiteral(v.raw_json_token())) {
    std::int64_t value;
    if (v.get_int64().get(value) || value < 0 || value > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  const auto d = nearestDouble(v);
  if (!d || !isWhole(*d) || *d < 0 || *d >= kTwo32) return std::nullopt;
  return static_cast<std::uint32_t>(*d);
}

std::optional<std::string_view> Cursor::text() {
  od::value& v = State::of(*this);
  // The token runs from the opening quote to the next structural character:
  // the string and any white space after it.
  std::string_view token = v.raw_json_token();
  od::raw_json_string raw;
  if (v.get_raw_json_string().get(raw)) return std::nullopt;
  while (!token.empty() && token.back() != '"') token.remove_suffix(1);
  if (token.size() < 2) return std::nullopt;
  const std::string_view written = token.substr(1, token.size() - 2);
  // Most texts have no escapes: they are used where they lie.  The first
  // stage has already checked their UTF-8 and control characters.
  if (written.find('\\') == std::string_view::npos) return written;
  auto* space = reinterpret_cast<std::uint8_t*>(bytes_->decodedSpace());
  std::string_view decoded;
  if (parser().unescape(raw, space).get(decoded)) return std::nullopt;
  bytes_->decodedUsed(decoded.size());
  return decoded;
}

bool Cursor::fields(platform::FunctionRef<bool(std::string_view, Cursor&)> visit) {
  od::object object;
  if (State::of(*this).get_object().get(object)) return false;
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key)) return false;
    od::value value;
    if (field.value().get(value)) return false;
    Cursor cursor = State::make(value, bytes_);
    if (!visit(key, cursor)) return false;
  }
  return true;
}

namespace {

bool visitElements(od::array& array, Bytes* bytes, platform::FunctionRef<bool(Cursor&)> visit,
                   Cursor (*make)(od::value, Bytes*)) {
  for (auto element : array) {
    od::value value;
    if (element.get(value)) return false;
    Cursor cursor = make(value, bytes);
    if (!visit(cursor)) return false;
  }
  return true;
}

}  // namespace

bool Cursor::elements(platform::FunctionRef<bool(Cursor&)> visit) {
  od::array array;
  if (State::of(*this).get_array().get(array)) return false;
  return visitElements(array, bytes_, visit, &State::make);
}

bool Cursor::elements(platform::FunctionRef<void(std::size_t)> sized,
                      platform::FunctionRef<bool(Cursor&)> visit) {
  od::array array;
  if (State::of(*this).get_array().get(array)) return false;
  // Counting walks the array's structure only and leaves it at its start.
  std::size_t count;
  if (array.count_elements().get(count)) return false;
  sized(count);
  return visitElements(array, bytes_, visit, &State::make);
}

bool Cursor::skip() {
  auto kind = this->kind();
  if (!kind) return false;
  switch (*kind) {
    case Kind::null:
      return null();
    case Kind::boolean:
      return boolean().has_value();
    case Kind::number:
      return number().has_value();
    case Kind::string: {
      std::string_view ignored;
      return !State::of(*this).get_string().get(ignored);
    }
    case Kind::array:
      return elements([](Cursor& element) { return element.skip(); });
    case Kind::object:
      return fields([](std::string_view, Cursor& value) { return value.skip(); });
  }
  return false;
}

bool read(Bytes& bytes, platform::FunctionRef<bool(Cursor&)> root) {
  const simdjson::padded_string_view input(bytes.data_, bytes.size_,
                                           bytes.capacity_ + Bytes::kPadding);
  SharedParser& shared = sharedParser();
  std::lock_guard lock(shared.mutex);
  struct Hold {
    explicit Hold(od::parser& parser) { held = &parser; }
    ~Hold() { held = nullptr; }
  } hold(shared.parser);
  // A state grows a little with most saves.  The parser's buffers are made
  // with room to spare, so that the next save still fits them: made anew
  // they would cost their pages again, tens of megabytes of fresh memory at
  // the size of a large account.
  if (bytes.size_ > shared.parser.capacity()) {
    const std::size_t room = bytes.size_ + bytes.size_ / 8 + (std::size_t{64} << 10);
    if (shared.parser.allocate(room, shared.parser.max_depth())) return false;
  }
  od::document document;
  if (parser().iterate(input).get(document)) return false;
  od::value value;
  if (document.get_value().get(value)) return false;
  Cursor cursor = Cursor::State::make(value, &bytes);
  if (!root(cursor)) return false;
  // The root value was read through: only the end of the document may
  // follow, which the parser reports as a location out of bounds.
  const char* next = nullptr;
  return document.current_location().get(next) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace ov::fuzz::reference::json

namespace ov::fuzz::reference {
namespace {

using json::Cursor;
using Kind = Cursor::Kind;

// Decodes the records by the format's rules in one pass over the document,
// and remembers where the first violation was.  The location is only spelled
// out on failure, so a good file costs no string work at all: its texts stay
// where the document holds them.
class Reader {
 public:
  explicit Reader(std::string* where) : where_(where) {}

  /// Whether a rule of the format, rather than the JSON itself, failed.
  bool reported() const { return reported_; }

  bool read(Cursor& v, Text& out) {
    if (v.kind() != Kind::string) return fail("not a string");
    auto s = v.text();
    if (!s) return false;
    out = Text::borrowed(*s);
    return true;
  }

  bool read(Cursor& v, bool& out) {
    if (v.kind() != Kind::boolean) return fail("not true or false");
    auto b = v.boolean();
    if (!b) return false;
    out = *b;
    return true;
  }

  bool read(Cursor& v, double& out) {
    if (v.kind() != Kind::number) return fail("not a number");
    auto d = v.number();
    if (!d) return false;
    out = *d;
    return true;
  }

  bool read(Cursor& v, std::int64_t& out) {
    auto i = v.kind() == Kind::number ? v.int64() : std::nullopt;
    if (!i) return fail("not a whole number that fits 64 bits");
    out = *i;
    return true;
  }

  bool read(Cursor& v, std::uint32_t& out) {
    auto i = v.kind() == Kind::number ? v.uint32() : std::nullopt;
    if (!i) return fail("not a whole number from 0 to 4294967295");
    out = *i;
    return true;
  }

  template <class T, class Allocator>
  bool read(Cursor& v, std::vector<T, Allocator>& out) {
    if (v.kind() != Kind::array) return fail("not an array");
    std::size_t index = 0;
    return v.elements([&](std::size_t count) { out.reserve(count); },
                      [&](Cursor& element) {
                        Scope scope(*this, index++);
                        if (!read(element, out.emplace_back())) return false;
                        return true;
                      });
  }

  bool read(Cursor& v, Song& song) {
    static constexpr std::array<Key, 7> keys{{{"path", true},
                                              {"name", true},
                                              {"at", true},
                                              {"link", false},
                                              {"size", false},
                                              {"sha", false},
                                              {"crc", false}}};
    return object(v, keys, [&](std::size_t field, Cursor& value) {
      switch (field) {
        case 0:
          return read(value, song.path);
        case 1:
          return read(value, song.name);
        case 2:
          return read(value, song.at);
        case 3:
          return optional(value, song.link);
        case 4:
          return optional(value, song.size);
        case 5:
          return optional(value, song.sha);
        default:
          return optional(value, song.crc);
      }
    });
  }

  bool read(Cursor& v, Upload& upload) {
    static constexpr std::array<Key, 7> keys{{{"file", true},
                                              {"size", true},
                                              {"mtime", true},
                                              {"path", true},
                                              {"link", true},
                                              {"at", true},
                                              {"stale", false}}};
    return object(v, keys, [&](std::size_t field, Cursor& value) {
      switch (field) {
        case 0:
          return read(value, upload.file);
        case 1:
          return read(value, upload.size);
        case 2:
          return read(value, upload.mtime);
        case 3:
          return read(value, upload.path);
        case 4:
          return read(value, upload.link);
        case 5:
          return read(value, upload.at);
        default:
          return optional(value, upload.stale);
      }
    });
  }

  bool read(Cursor& v, SharedState& state) {
    static constexpr std::array<Key, 8> keys{{{"signedIn", true},
                                              {"pro", true},
                                              {"folders", true},
                                              {"finals", false},
                                              {"songs", true},
                                              {"uploads", true},
                                              {"busy", true},
                                              {"lang", false}}};
    return object(v, keys, [&](std::size_t field, Cursor& value) {
      switch (field) {
        case 0:
          return read(value, state.signedIn);
        case 1:
          return read(value, state.pro);
        case 2:
          return read(value, state.folders);
        case 3:
          return optional(value, state.finals);
        case 4:
          return read(value, state.songs.own());
        case 5:
          return read(value, state.uploads.own());
        case 6:
          return read(value, state.busy);
        default:
          return optional(value, state.lang);
      }
    });
  }

 private:
  struct Key {
    std::string_view name;
    bool required;
  };

  // One step of the location: a key, or an index when key is empty.
  struct Step {
    std::string_view key;
    std::size_t index;
  };

  struct Scope {
    Scope(Reader& r, std::string_view key) : reader(r) { r.path_.push_back({key, 0}); }
    Scope(Reader& r, std::size_t index) : reader(r) { r.path_.push_back({{}, index}); }
    ~Scope() { reader.path_.pop_back(); }
    Reader& reader;
  };

  // The fields of an object: each listed key read once (should a key repeat,
  // its first value counts and the rest are only checked), every other key
  // checked and ignored, and every required key present and not null.
  template <std::size_t N>
  bool object(Cursor& v, const std::array<Key, N>& keys,
              platform::FunctionRef<bool(std::size_t, Cursor&)> readField) {
    static_assert(N <= 32);
    if (v.kind() != Kind::object) return fail("not an object");
    std::uint32_t seen = 0;
    const bool ok = v.fields([&](std::string_view key, Cursor& value) {
      std::size_t field = 0;
      while (field < N && keys[field].name != key) ++field;
      if (field == N || (seen & (1u << field))) return value.skip();
      seen |= 1u << field;
      Scope scope(*this, keys[field].name);
      if (keys[field].required && value.kind() == Kind::null) return fail("null");
      return readField(field, value);
    });
    if (!ok) return false;
    for (std::size_t field = 0; field < N; ++field) {
      if (keys[field].required && !(seen & (1u << field))) {
        Scope scope(*this, keys[field].name);
        return fail("missing");
      }
    }
    return true;
  }

  // An optional key may be null, which leaves the field absent.
  template <class T>
  bool optional(Cursor& value, std::optional<T>& out) {
    if (value.kind() == Kind::null) return value.null();
    return read(value, out.emplace());
  }

  bool fail(const char* what) {
    reported_ = true;
    if (!where_) return false;
    std::string at;
    for (const Step& step : path_) {
      if (!step.key.empty()) {
        if (!at.empty()) at += '.';
        at += step.key;
      } else {
        at += '[' + std::to_string(step.index) + ']';
      }
    }
    *where_ = (at.empty() ? "(root)" : at) + ": " + what;
    return false;
  }

  std::vector<Step> path_;
  std::string* where_;
  bool reported_ = false;
};

}  // namespace

std::optional<SharedState> decodeState(std::string_view bytes, std::string* where) {
  auto arena = std::make_shared<platform::Arena>(2 * bytes.size() + (1 << 20));
  auto document = std::make_shared<json::Bytes>(arena);
  document->assign(bytes);
  Reader reader(where);
  SharedState state(std::shared_ptr<platform::Arena>(document, &document->arena()));
  const bool ok = json::read(*document, [&](Cursor& root) { return reader.read(root, state); });
  if (!ok) {
    if (where && !reader.reported()) *where = "not a valid JSON document in UTF-8";
    return std::nullopt;
  }
  state.hold(std::move(document));
  return state;
}

}  // namespace ov::fuzz::reference
