#include "state/state_json.h"

#include <array>
#include <cmath>

#include "platform/json_stream.h"
#include "platform/json_writer.h"

namespace ov {
namespace {

using platform::json::Cursor;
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

  template <class T>
  bool read(Cursor& v, std::vector<T>& out) {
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
          return read(value, state.songs);
        case 5:
          return read(value, state.uploads);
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

void writeTexts(platform::json::Writer& w, const std::vector<Text>& texts) {
  w.beginArray();
  for (const auto& text : texts) w.string(text);
  w.endArray();
}

}  // namespace

std::optional<SharedState> decodeState(std::string bytes, std::string* where) {
  auto document = std::make_shared<platform::json::Bytes>(std::move(bytes));
  Reader reader(where);
  SharedState state;
  const bool ok =
      platform::json::read(*document, [&](Cursor& root) { return reader.read(root, state); });
  if (!ok) {
    if (where && !reader.reported()) *where = "not a valid JSON document in UTF-8";
    return std::nullopt;
  }
  // The texts of the state view the document: it stays with the state.
  state.hold(std::move(document));
  return state;
}

std::optional<std::string> encodeState(const SharedState& state) {
  platform::json::Writer w;
  w.beginObject();
  w.key("signedIn");
  w.boolean(state.signedIn);
  w.key("pro");
  w.boolean(state.pro);
  w.key("folders");
  writeTexts(w, state.folders);
  if (state.finals) {
    w.key("finals");
    writeTexts(w, *state.finals);
  }
  w.key("songs");
  w.beginArray();
  for (const Song& song : state.songs) {
    w.beginObject();
    w.key("path");
    w.string(song.path);
    w.key("name");
    w.string(song.name);
    w.key("at");
    w.number(song.at);
    if (song.link) w.key("link"), w.string(*song.link);
    if (song.size) w.key("size"), w.integer(*song.size);
    if (song.sha) w.key("sha"), w.string(*song.sha);
    if (song.crc) w.key("crc"), w.unsignedInteger(*song.crc);
    w.endObject();
  }
  w.endArray();
  w.key("uploads");
  w.beginArray();
  for (const Upload& upload : state.uploads) {
    w.beginObject();
    w.key("file");
    w.string(upload.file);
    w.key("size");
    w.integer(upload.size);
    w.key("mtime");
    w.number(upload.mtime);
    w.key("path");
    w.string(upload.path);
    w.key("link");
    w.string(upload.link);
    w.key("at");
    w.number(upload.at);
    if (upload.stale) w.key("stale"), w.boolean(*upload.stale);
    w.endObject();
  }
  w.endArray();
  w.key("busy");
  writeTexts(w, state.busy);
  if (state.lang) w.key("lang"), w.string(*state.lang);
  w.endObject();
  if (!w.ok()) return std::nullopt;
  return w.take();
}

}  // namespace ov
