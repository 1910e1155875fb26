/*
 * Decodes a JSON text into a SharedState by parsing it into a full tree, then copying the fields
 * out. An overloaded read() per target type checks the JSON type before converting, and the record
 * readers chain these through required() and optional(). A false from any of them travels up
 * through the && chains, so one bad field rejects the whole document. Keys that no reader asks for
 * are ignored.
 */
#include "floors/nlohmann_state.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace ov::bench {
namespace {

using nlohmann::json;

// A text of the records owns a copy of its bytes: nlohmann-json's tree
// goes when the decoding ends.
bool read(const json& v, Text& out) {
  if (!v.is_string()) return false;
  out = Text(v.get_ref<const std::string&>());
  return true;
}

bool read(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

// Takes integers as well as fractions: 3 reads as 3.0.
bool read(const json& v, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return true;
}

// A whole number that fits the type, whichever way the text wrote it.
template <class Int>
bool whole(const json& v, Int& out) {
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  // Must come before the signed test, since is_number_integer() is also true for unsigned values:
  // 2^63 read as int64 would turn negative and pass for a 64-bit target.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) return false;
    out = static_cast<Int>(u);
    return true;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    // The i > 0 guard keeps a negative from being cast to a huge unsigned number. For uint32, lo
    // is 0, so -1 fails here.
    if (i < static_cast<std::int64_t>(lo) ||
        (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(hi))) {
      return false;
    }
    out = static_cast<Int>(i);
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) return false;
    // The largest int64 rounds up to 2^63 as a double, so the upper bound is exclusive. For uint32
    // it is 4294967296: 4294967295.0 passes, and 1e3 gives 1000.
    if (d < static_cast<double>(lo) || d >= static_cast<double>(hi) + 1.0) return false;
    out = static_cast<Int>(d);
    return true;
  }
  return false;
}

bool read(const json& v, std::int64_t& out) { return whole(v, out); }
bool read(const json& v, std::uint32_t& out) { return whole(v, out); }

// Declared before the vector template, whose element call has to find them.
bool read(const json& v, Song& song);
bool read(const json& v, Upload& upload);

template <class T, class Allocator>
bool read(const json& v, std::vector<T, Allocator>& out) {
  // Appends without clearing, so out should start empty; a bad element leaves the earlier ones in
  // it.
  if (!v.is_array()) return false;
  out.reserve(v.size());
  for (const json& element : v) {
    T item{};
    if (!read(element, item)) return false;
    out.push_back(std::move(item));
  }
  return true;
}

template <class T>
bool read(const json& v, RecordList<T>& out) {
  return read(v, out.own());
}

template <class T>
bool required(const json& object, const char* key, T& out) {
  auto it = object.find(key);
  // A null counts as missing, so it fails here but passes in optional().
  return it != object.end() && !it->is_null() && read(*it, out);
}

template <class T>
bool optional(const json& object, const char* key, std::optional<T>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  T item{};
  // A value that is present but of the wrong type is an error, not an absence.
  if (!read(*it, item)) return false;
  out = std::move(item);
  return true;
}

bool read(const json& v, Song& song) {
  return v.is_object() && required(v, "path", song.path) && required(v, "name", song.name) &&
         required(v, "at", song.at) && optional(v, "link", song.link) &&
         optional(v, "size", song.size) && optional(v, "sha", song.sha) &&
         optional(v, "crc", song.crc);
}

bool read(const json& v, Upload& upload) {
  return v.is_object() && required(v, "file", upload.file) && required(v, "size", upload.size) &&
         required(v, "mtime", upload.mtime) && required(v, "path", upload.path) &&
         required(v, "link", upload.link) && required(v, "at", upload.at) &&
         optional(v, "stale", upload.stale);
}

}  // namespace

std::optional<SharedState> nlohmannDecode(std::string_view bytes) {
  // Without exceptions, malformed text yields a discarded value, which is_object() below turns
  // away.
  const json root = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  SharedState state;
  const bool ok = root.is_object() && required(root, "signedIn", state.signedIn) &&
                  required(root, "pro", state.pro) && required(root, "folders", state.folders) &&
                  optional(root, "finals", state.finals) && required(root, "songs", state.songs) &&
                  required(root, "uploads", state.uploads) && required(root, "busy", state.busy) &&
                  optional(root, "lang", state.lang);
  // Drops a state that may be half filled.
  if (!ok) return std::nullopt;
  return state;
}

}  // namespace ov::bench
