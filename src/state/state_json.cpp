#include "state/state_json.h"

#include <cmath>

#include "platform/json.h"
#include "platform/json_writer.h"

namespace ov {
namespace {

using platform::json::Value;

// Decodes the records by the format's rules and remembers where the first
// violation was.  The location is only spelled out on failure, so a good
// file costs no string work beyond its own texts.
class Reader {
 public:
  explicit Reader(std::string* where) : where_(where) {}

  bool read(const Value& v, std::string& out) {
    auto s = v.string();
    if (!s) return fail("not a string");
    out.assign(*s);
    return true;
  }

  bool read(const Value& v, bool& out) {
    auto b = v.boolean();
    if (!b) return fail("not true or false");
    out = *b;
    return true;
  }

  bool read(const Value& v, double& out) {
    auto d = v.number();
    if (!d) return fail("not a number");
    out = *d;
    return true;
  }

  bool read(const Value& v, std::int64_t& out) {
    auto i = v.int64();
    if (!i) return fail("not a whole number that fits 64 bits");
    out = *i;
    return true;
  }

  bool read(const Value& v, std::uint32_t& out) {
    auto i = v.uint32();
    if (!i) return fail("not a whole number from 0 to 4294967295");
    out = *i;
    return true;
  }

  template <class T>
  bool read(const Value& v, std::vector<T>& out) {
    if (v.kind() != Value::Kind::array) return fail("not an array");
    out.reserve(v.size());
    std::size_t index = 0;
    return v.forEach([&](const Value& element) {
      Scope scope(*this, index++);
      T item{};
      if (!read(element, item)) return false;
      out.push_back(std::move(item));
      return true;
    });
  }

  bool read(const Value& v, Song& song) {
    return object(v) && required(v, "path", song.path) && required(v, "name", song.name) &&
           required(v, "at", song.at) && optional(v, "link", song.link) &&
           optional(v, "size", song.size) && optional(v, "sha", song.sha) &&
           optional(v, "crc", song.crc);
  }

  bool read(const Value& v, Upload& upload) {
    return object(v) && required(v, "file", upload.file) && required(v, "size", upload.size) &&
           required(v, "mtime", upload.mtime) && required(v, "path", upload.path) &&
           required(v, "link", upload.link) && required(v, "at", upload.at) &&
           optional(v, "stale", upload.stale);
  }

  bool read(const Value& v, SharedState& state) {
    return object(v) && required(v, "signedIn", state.signedIn) && required(v, "pro", state.pro) &&
           required(v, "folders", state.folders) && optional(v, "finals", state.finals) &&
           required(v, "songs", state.songs) && required(v, "uploads", state.uploads) &&
           required(v, "busy", state.busy) && optional(v, "lang", state.lang);
  }

 private:
  // One step of the location: a key, or an index when key is null.
  struct Step {
    const char* key;
    std::size_t index;
  };

  struct Scope {
    Scope(Reader& r, const char* key) : reader(r) { r.path_.push_back({key, 0}); }
    Scope(Reader& r, std::size_t index) : reader(r) { r.path_.push_back({nullptr, index}); }
    ~Scope() { reader.path_.pop_back(); }
    Reader& reader;
  };

  // A required key must be there and must not be null.
  template <class T>
  bool required(const Value& object, const char* key, T& out) {
    Scope scope(*this, key);
    auto value = object.field(key);
    if (!value) return fail("missing");
    if (value->isNull()) return fail("null");
    return read(*value, out);
  }

  // An optional key may be missing or null; both leave the field absent.
  template <class T>
  bool optional(const Value& object, const char* key, std::optional<T>& out) {
    auto value = object.field(key);
    if (!value || value->isNull()) return true;
    Scope scope(*this, key);
    T item{};
    if (!read(*value, item)) return false;
    out = std::move(item);
    return true;
  }

  bool object(const Value& v) { return v.kind() == Value::Kind::object || fail("not an object"); }

  bool fail(const char* what) {
    if (!where_) return false;
    std::string at;
    for (const Step& step : path_) {
      if (step.key) {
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
};

void writeTexts(platform::json::Writer& w, const std::vector<std::string>& texts) {
  w.beginArray();
  for (const auto& text : texts) w.string(text);
  w.endArray();
}

}  // namespace

std::optional<SharedState> decodeState(std::string_view bytes, std::string* where) {
  // One parser per thread keeps its buffers from one load to the next.
  thread_local platform::json::Document document;
  auto root = document.parse(bytes);
  if (!root) {
    if (where) *where = "not a valid JSON document in UTF-8";
    return std::nullopt;
  }
  Reader reader(where);
  SharedState state;
  if (!reader.read(*root, state)) return std::nullopt;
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
