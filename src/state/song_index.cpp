/*
 * Builds a hash table from text keys to runs of song indexes, or views one laid out elsewhere;
 * lookups go through `parts_` in both cases.
 */
#include "state/song_index.h"

#include "state/text_hash.h"

namespace ov {

SongIndex::SongIndex(TextPool texts, std::vector<Key> keys, std::vector<std::uint32_t> starts,
                     std::vector<std::uint32_t> order)
    : texts_(std::move(texts)),
      keys_(std::move(keys)),
      starts_(std::move(starts)),
      order_(std::move(order)) {
  // Leaves at least half the slots free, so probes can end: 8 keys get 16 slots, 9 get 32.
  std::size_t size = 16;
  while (size < 2 * keys_.size()) size *= 2;
  slots_.assign(size, Slot{});
  for (std::uint32_t id = 0; id < keys_.size(); ++id) placeSlot(slots_, id, keys_[id].hash);
  if (starts_.empty()) starts_.push_back(0);
  // Must come last, since growing a vector afterwards would leave its span dangling.
  parts_ = {slots_, keys_, starts_, order_, textHashSeed()};
}

SongIndex SongIndex::viewing(const Parts& parts) {
  SongIndex index;
  index.parts_ = parts;
  return index;
}

std::span<const std::uint32_t> SongIndex::group(std::string_view key) const {
  TextHasher hasher(parts_.seed);
  hasher.absorb(key);
  const std::uint32_t id = findSlot(parts_.slots, hasher.value(),
                                    [&](std::uint32_t at) { return parts_.keys[at].text == key; });
  if (id == none) return {};
  return parts_.order.subspan(parts_.starts[id], parts_.starts[id + 1] - parts_.starts[id]);
}

}  // namespace ov
