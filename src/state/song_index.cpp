#include "state/song_index.h"

#include "state/text_hash.h"

namespace ov {

SongIndex::SongIndex(TextPool texts, std::vector<Key> keys, std::vector<std::uint32_t> starts,
                     std::vector<std::uint32_t> order)
    : texts_(std::move(texts)),
      keys_(std::move(keys)),
      starts_(std::move(starts)),
      order_(std::move(order)) {
  std::size_t size = 16;
  while (size < 2 * keys_.size()) size *= 2;
  slots_.assign(size, Slot{});
  const std::size_t mask = size - 1;
  for (std::uint32_t id = 0; id < keys_.size(); ++id) {
    const std::uint64_t hash = keys_[id].hash;
    std::size_t at = hash & mask;
    while (slots_[at].id != none) at = (at + 1) & mask;
    slots_[at] = {static_cast<std::uint32_t>(hash >> 32), id};
  }
  if (starts_.empty()) starts_.push_back(0);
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
  const std::uint64_t hash = hasher.value();
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = parts_.slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = parts_.slots[at];
    if (slot.id == none) return {};
    if (slot.tag == tag && parts_.keys[slot.id].text == key) {
      return parts_.order.subspan(parts_.starts[slot.id],
                                  parts_.starts[slot.id + 1] - parts_.starts[slot.id]);
    }
  }
}

}  // namespace ov
