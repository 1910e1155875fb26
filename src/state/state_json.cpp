#include "state/state_json.h"

#include "platform/json_writer.h"

namespace ov {
namespace {

void writeTexts(platform::json::Writer& w, const std::vector<Text>& texts) {
  w.beginArray();
  for (const auto& text : texts) w.string(text);
  w.endArray();
}

}  // namespace

std::shared_ptr<platform::Arena> stateArena(std::size_t size) {
  // The document, then the room the reader makes for the records and the
  // index, which it reckons from the document's size, larger than they come
  // out: most of it is address space that is never written.
  return std::make_shared<platform::Arena>(4 * size + (std::size_t{1} << 20));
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
