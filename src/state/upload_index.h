// The index behind the upload lookups, built once per state.
#pragma once

#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

struct SharedState;

/// The uploads grouped by the canonical form of their file path.  For each
/// path it knows the last entry and the last entry that is not stale; from
/// any entry it leads to the previous one of the same path.  That gives each
/// lookup the result of a scan from the end without the scan.
///
/// An open-addressing table of entry numbers in the state's own memory: one
/// block for 200,000 uploads instead of as many small ones.
class UploadIndex {
 public:
  static constexpr std::int32_t none = -1;

  struct Slot {
    std::int32_t last = none;
    std::int32_t lastFresh = none;
  };

  explicit UploadIndex(const SharedState& state);

  /// The entries for the path whose canonical form is `key`; nothing found
  /// gives a slot of `none`.
  Slot find(std::string_view key) const;

  /// The entry before `entry` with the same path, or `none`.
  std::int32_t earlier(std::int32_t entry) const { return earlier_[entry]; }

  /// Whether an entry that is not stale has the canonical path of `entry`,
  /// so that a lookup of that path confirms the file.
  bool confirmed(std::size_t entry) const { return confirmed_[entry] != 0; }

 private:
  std::size_t home(std::string_view key) const;

  std::pmr::vector<Slot> slots_;             // by hash; `last` is none when free
  std::pmr::vector<std::int32_t> earlier_;   // by entry
  std::pmr::vector<std::string_view> keys_;  // by entry: its canonical path
  std::pmr::vector<char> confirmed_;         // by entry
  std::pmr::deque<std::pmr::string>
      composed_;  // canonical forms that differ from the stored text; never moved
  std::size_t mask_ = 0;
};

}  // namespace ov
