// Which files carry the badge: the set the extension keeps, and how it
// changes with a new state.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/file_url.h"
#include "state/shared_state.h"

namespace ov {

/// Badged files by the decoded path of their standardised URL (a folder's
/// with its "/"), which stands for the URL one to one.  It keeps its own
/// copy of the paths, so that it outlives the state it was worked out from.
///
/// An open-addressing table of paths with their hashes, over one pool of
/// text: a change compares tens of thousands of paths with the set before,
/// and that then costs one hash per path and few visits to memory.
class BadgeSet {
 public:
  BadgeSet();
  ~BadgeSet();
  BadgeSet(BadgeSet&&) noexcept;
  BadgeSet& operator=(BadgeSet&&) noexcept;

  static std::size_t hash(std::string_view path);

  bool contains(std::string_view path, std::size_t hash) const;
  /// Adds a path, copying it; false when it was there.
  bool insert(std::string_view path) { return insert(path, hash(path)); }
  bool insert(std::string_view path, std::size_t hash);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Leaves the set empty, keeping its memory for the members to come.
  void clear();
  /// Makes room for `count` members without growing again.
  void reserve(std::size_t count);
  /// Asks the processor for the memory that a look-up of `hash` will read,
  /// so that the waits of many look-ups in a row overlap.
  void prefetch(std::size_t hash) const;

  /// Calls `visit(path, hash)` for each member, in no order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.data) visit(std::string_view(slot.data, slot.size), slot.hash);
    }
  }
  /// The standardised URLs of the members.
  std::unordered_set<platform::FileUrl> urls() const;

 private:
  struct Slot {
    std::size_t hash = 0;
    const char* data = nullptr;  // none: a free slot
    std::size_t size = 0;
  };
  struct Texts;
  void grow();
  void rehash(std::size_t size);

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::size_t size_ = 0;
  std::unique_ptr<Texts> texts_;
};

/// A new badge set and what differs from the one before: the URLs to give
/// "on" and those to give "".
struct BadgeChange {
  BadgeSet next;
  std::vector<platform::FileUrl> on, off;
};

/// Builds the per-state index behind `badgeChange`; any thread.
void prepareBadges(const SharedState& state);

/// The badge set of the shown folders: the uploads whose own folder is one
/// of `shown` and that `onOrvalune` confirms; with its difference from
/// `before`.  The new set is made in the memory of `reuse` (an old set no
/// longer needed).  A pure function of its arguments, so it may run on the
/// worker that loaded the state.
BadgeChange badgeChange(const SharedState& state, const std::vector<platform::FileUrl>& shown,
                        const BadgeSet& before, BadgeSet reuse = {});

}  // namespace ov
