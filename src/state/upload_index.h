// The index behind the upload lookups, built once per state.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov {

struct SharedState;

/// The uploads grouped by the canonical form of their file path.  For each
/// path it knows the last entry and the last entry that is not stale; from
/// any entry it leads to the previous one of the same path.  That gives each
/// lookup the result of a scan from the end without the scan.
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

 private:
  std::unordered_map<std::string_view, Slot> slots_;
  std::vector<std::int32_t> earlier_;
  std::deque<std::string> composed_;  // canonical forms that differ from the stored text
};

}  // namespace ov
