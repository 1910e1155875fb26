// The account's folders as the upload submenu offers them, nested.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "state/shared_state.h"

namespace ov::Menus {

/// The offered folders of a state, made once per state (through
/// `SharedState::derived`) for the user's locale of that moment.  Folders
/// are indexes into `state.folders`.
///
/// A folder is eligible unless it is the inbox, lies in it, or is under a
/// final folder.  Entries that are canonically equivalent stand for one
/// folder: the last of them is kept (each copy would list every child of
/// the others, so a few duplicates per level would multiply the menu).
/// A folder's children are the eligible folders whose parent path is
/// equivalent to its path, in the file manager's order of their full paths;
/// a folder is never its own child, so the entry "/" lists the other
/// top-level folders and not itself.
class FolderTree {
 public:
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  explicit FolderTree(const SharedState& state);

  /// Whether any folder is eligible, reachable or not.
  bool anyEligible() const { return anyEligible_; }

  /// The folders whose parent is "/", the account's top level, in order.
  const std::vector<std::size_t>& top() const { return groups_[top_]; }

  /// The children of an eligible folder, in order; may hold `folder`
  /// itself (only "/" is its own parent), which callers skip.
  const std::vector<std::size_t>& children(std::size_t folder) const {
    const std::size_t group = groupOf_[folder];
    return group == none ? empty_ : groups_[group];
  }

  /// The path of an eligible folder as asks carry it: a text of its own,
  /// made once per state and shared by every ask for the folder.
  const Text& destination(std::size_t folder) const { return destinations_[folder]; }

  /// Whether an eligible folder has a child other than itself.
  bool hasChildren(std::size_t folder) const {
    const auto& list = children(folder);
    return list.size() > 1 || (list.size() == 1 && list.front() != folder);
  }

 private:
  bool anyEligible_ = false;
  std::vector<std::vector<std::size_t>> groups_;  // siblings, by parent
  std::size_t top_ = 0;                           // the group under "/"
  std::vector<std::size_t> groupOf_;              // per folder: its children
  std::vector<std::size_t> empty_;
  std::vector<Text> destinations_;  // per folder; empty for one not offered
};

}  // namespace ov::Menus
