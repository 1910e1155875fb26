// A set of texts that numbers them in the order they first came: one block
// of slots, open addressing, for the tables built once per state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "state/text_hash.h"

namespace ov {

/// A slot of an open-addressing table of numbered texts, with the high half
/// of the text's hash beside its number, so that most slots visited are
/// passed without reading a text.
struct TextSlot {
  static constexpr std::uint32_t none = UINT32_MAX;
  std::uint32_t tag = 0;
  std::uint32_t id = none;  // none: a free slot
};

/// Puts number `id`, of hash `hash`, in the first free slot from its place
/// in `slots` (a power of two of them, with one free at least).
inline void placeSlot(std::span<TextSlot> slots, std::uint32_t id, std::uint64_t hash) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = hash & mask;
  while (slots[at].id != TextSlot::none) at = (at + 1) & mask;
  slots[at] = {static_cast<std::uint32_t>(hash >> 32), id};
}

/// The number of hash `hash` for which `same(id)` holds, or none.
template <class Same>
std::uint32_t findSlot(std::span<const TextSlot> slots, std::uint64_t hash, Same&& same) {
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const TextSlot& slot = slots[at];
    if (slot.id == TextSlot::none) return TextSlot::none;
    if (slot.tag == tag && same(slot.id)) return slot.id;
  }
}

/// Texts numbered from 0 as they are added.  It views the texts it is
/// given: they must stay where they are while the table is used.
class TextTable {
 public:
  static constexpr std::uint32_t none = TextSlot::none;

  /// Room for about `expected` texts without growing.
  explicit TextTable(std::size_t expected = 0) { rehash(capacityFor(expected)); }

  /// The number of `text`, which is added when new: then `added` is true.
  std::uint32_t intern(std::string_view text, bool& added) {
    return intern(text, textHash(text), added);
  }
  std::uint32_t intern(std::string_view text, std::uint64_t hash, bool& added) {
    if (2 * (texts_.size() + 1) > slots_.size()) rehash(2 * slots_.size());
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      TextSlot& slot = slots_[at];
      if (slot.id == none) {
        added = true;
        slot = {tag, static_cast<std::uint32_t>(texts_.size())};
        texts_.push_back(text);
        hashes_.push_back(hash);
        return slot.id;
      }
      if (slot.tag == tag && texts_[slot.id] == text) {
        added = false;
        return slot.id;
      }
    }
  }

  /// The number of `text`, or `none`.
  std::uint32_t find(std::string_view text) const { return find(text, textHash(text)); }
  std::uint32_t find(std::string_view text, std::uint64_t hash) const {
    return findSlot(slots_, hash, [&](std::uint32_t id) { return texts_[id] == text; });
  }

  /// Views `text` for number `id` from now on: the same text, elsewhere.
  void rebase(std::uint32_t id, std::string_view text) { texts_[id] = text; }

  std::size_t size() const { return texts_.size(); }
  std::string_view operator[](std::uint32_t id) const { return texts_[id]; }
  std::uint64_t hash(std::uint32_t id) const { return hashes_[id]; }

 private:
  static std::size_t capacityFor(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    return size;
  }

  void rehash(std::size_t size) {
    slots_.assign(size, TextSlot{});
    mask_ = size - 1;
    for (std::uint32_t id = 0; id < texts_.size(); ++id) placeSlot(slots_, id, hashes_[id]);
  }

  std::vector<TextSlot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::string_view> texts_;
  std::vector<std::uint64_t> hashes_;
};

/// Copies of texts, in chunks that never move once made: a text copied in
/// stays where it was put for the pool's life.
class TextPool {
 public:
  std::string_view copy(std::string_view text) {
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < text.size()) {
      chunks_.emplace_back().reserve(text.size() > kChunk ? text.size() : kChunk);
    }
    auto& chunk = chunks_.back();
    const std::size_t at = chunk.size();
    chunk.insert(chunk.end(), text.begin(), text.end());
    return {chunk.data() + at, text.size()};
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{64} << 10;
  std::vector<std::vector<char>> chunks_;  // a chunk's bytes stay put as the list grows
};

}  // namespace ov
