// The check of a snapshot that another process laid out.  The input is a
// state (JSON, up to a NUL) and then changes to the bytes of its snapshot:
// pairs of a place and a byte.  Whatever the bytes, the check either takes
// the block, and then every text, lookup and folder's badges of the state
// it gives stay inside the block and answer as the state laid out does, or
// refuses it.
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "state/shared_state.h"
#include "state/snapshot.h"
#include "state/state_json.h"
#include "menu/song_matching.h"
#include "state/upload_index.h"

namespace {

constexpr std::uint64_t kContent = 7;

bool within(std::string_view text, std::span<const char> block) {
  return text.empty() ||
         (text.data() >= block.data() && text.data() + text.size() <= block.data() + block.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  const std::string_view input = ov::fuzz::text(data, size);
  const std::size_t end = input.find('\0');
  const auto state = ov::decodeState(input.substr(0, end));
  if (!state) return 0;
  const std::size_t bytes = ov::snapshot::size(*state);
  std::vector<std::max_align_t> memory(bytes / sizeof(std::max_align_t) + 1);
  const std::span<char> block(reinterpret_cast<char*>(memory.data()), bytes);
  ov::snapshot::write(*state, kContent, block);
  const bool untouched = end == std::string_view::npos || end + 1 >= input.size();
  if (!untouched) {
    const std::string_view changes = input.substr(end + 1);
    for (std::size_t i = 0; i + 4 < changes.size(); i += 5) {
      std::uint32_t at;
      std::memcpy(&at, changes.data() + i, sizeof at);
      block[at % bytes] = changes[i + 4];
    }
  }
  const auto view = ov::snapshot::read(block, kContent, nullptr);
  if (untouched) require(view != nullptr, "a block as it was laid out is taken");
  if (!view) return 0;
  for (const ov::Upload& upload : view->uploads) {
    require(within(upload.file, block) && within(upload.path, block) && within(upload.link, block),
            "an upload's texts lie in the block");
    // Every lookup ends, inside the arrays.
    (void)view->upload(std::string_view(upload.file));
    (void)view->confirmedAt(upload.file);
  }
  for (const ov::Song& song : view->songs) {
    require(within(song.path, block) && within(song.name, block) &&
                (!song.link || within(*song.link, block)) && (!song.sha || within(*song.sha, block)),
            "a song's texts lie in the block");
    // The songs of its name's base come from the block's groups, each one
    // of the block's songs; as laid out, the same as the state's own.
    for (const std::size_t match : ov::OV::matches(song.name, *view)) {
      require(match < view->songs.size(), "a matched song is one of the state's");
    }
    if (untouched) {
      require(ov::OV::matches(song.name, *view) == ov::OV::matches(song.name, *state),
              "songs match as in the state laid out");
    }
  }
  std::vector<std::string_view> shown;
  view->derived<ov::UploadIndex>().confirmedIn(
      view->uploads, {ov::platform::FileUrl::fromPath("/", true)}, shown);
  for (std::string_view path : shown) require(within(path, block), "a badged path lies in the block");
  // Written out, it is a state like any other.
  (void)ov::encodeState(*view);
  if (untouched) {
    require(ov::encodeState(*view) == ov::encodeState(*state), "the block holds the state laid out");
  }
  return 0;
}
