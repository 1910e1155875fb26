// A set of texts that numbers them in the order they first came: one block
// of slots, open addressing, for the tables built once per state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/text_hash.h"

namespace ov {

/// Texts numbered from 0 as they are added.  It views the texts it is
/// given: they must stay where they are while the table is used.
class TextTable {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;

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
      Slot& slot = slots_[at];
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
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.id == none) return none;
      if (slot.tag == tag && texts_[slot.id] == text) return slot.id;
    }
  }

  /// Views `text` for number `id` from now on: the same text, elsewhere.
  void rebase(std::uint32_t id, std::string_view text) { texts_[id] = text; }

  std::size_t size() const { return texts_.size(); }
  std::string_view operator[](std::uint32_t id) const { return texts_[id]; }
  std::uint64_t hash(std::uint32_t id) const { return hashes_[id]; }

 private:
  struct Slot {
    std::uint32_t tag = 0;  // the high half of the hash
    std::uint32_t id = none;
  };

  static std::size_t capacityFor(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    return size;
  }

  void rehash(std::size_t size) {
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (std::uint32_t id = 0; id < texts_.size(); ++id) {
      const std::uint64_t hash = hashes_[id];
      std::size_t at = hash & mask_;
      while (slots_[at].id != none) at = (at + 1) & mask_;
      slots_[at] = {static_cast<std::uint32_t>(hash >> 32), id};
    }
  }

  std::vector<Slot> slots_;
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
