// The state's songs grouped by the base names of their names, for the
// songs a menu offers as what a file may be a new version of: one flat
// table, which a snapshot of the state lays out with it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "state/text_table.h"

namespace ov {

struct SharedState;

/// Groups of song indexes by a text key.  Each group lies in `order`, in
/// the order a match gives; the table of keys is open addressing over the
/// keys' hashes.  A built index owns its arrays; one viewing a snapshot
/// owns nothing.
class SongIndex {
 public:
  static constexpr std::uint32_t none = TextSlot::none;

  using Slot = TextSlot;
  struct Key {
    std::string_view text;
    std::uint64_t hash = 0;
  };
  struct Parts {
    std::span<const Slot> slots;  // a power of two of them, with a free one
    std::span<const Key> keys;  // by group
    std::span<const std::uint32_t> starts;  // by group, its first place in `order`, and the end
    std::span<const std::uint32_t> order;  // song indexes
    std::uint64_t seed = 0;  // of the keys' hashes
  };

  /// Worked out by song matching, which owns the base names.
  explicit SongIndex(const SharedState& state);

  /// Groups made elsewhere: `keys[g]`, hashed with this process's seed and
  /// copied into `texts`, names group g, whose songs are
  /// `order[starts[g] .. starts[g + 1])`.
  SongIndex(TextPool texts, std::vector<Key> keys, std::vector<std::uint32_t> starts,
            std::vector<std::uint32_t> order);

  /// An index over parts that lie elsewhere and outlive it.
  static SongIndex viewing(const Parts& parts);

  SongIndex(SongIndex&&) = default;
  SongIndex& operator=(SongIndex&&) = default;
  SongIndex(const SongIndex&) = delete;
  SongIndex& operator=(const SongIndex&) = delete;

  /// The group of `key`: the indexes of its songs, possibly none.
  std::span<const std::uint32_t> group(std::string_view key) const;

  const Parts& parts() const { return parts_; }

 private:
  SongIndex() = default;

  TextPool texts_;
  std::vector<Slot> slots_;
  std::vector<Key> keys_;
  std::vector<std::uint32_t> starts_, order_;
  Parts parts_;  // over the arrays above, or a snapshot's
};

}  // namespace ov
