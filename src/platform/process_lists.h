// Lists that several processes keep side by side in one folder, each its
// own and each counted only while the process that keeps it is alive.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/function_ref.h"

namespace ov::platform {

/// How a keeper's turn went.
enum class Turn {
  done,    // the list replaced and every live list seen
  busy,    // another keeper has its turn now: nothing was done, try again later
  failed,  // the folder or this keeper's list could not be used
};

/// One keeper's list in a folder of lists.  It counts for as long as this
/// object lives: when it goes, or its process ends in any way (a crash or a
/// kill included), the list drops out of what every other keeper sees, with
/// nobody's help.
class ProcessList {
 public:
  /// Withdraws the list.
  virtual ~ProcessList() = default;

  /// The folder the list lies in: the path, looked up afresh at each turn,
  /// so that a folder removed and made again, or moved aside and replaced,
  /// is the new one from the next turn on.
  virtual const std::string& folder() const = 0;

  /// Replaces this keeper's list with `entries`, then calls `use` with the
  /// entries of every list whose keeper is alive, this one's included:
  /// each list's entries in its order, the lists in no particular order, an
  /// entry that two lists hold given twice.  No other keeper of the folder
  /// publishes until `use` returns, so what `use` writes from them is never
  /// older than what another keeper wrote before.  Lists left by keepers that
  /// are gone are removed on the way; so is anything else under a list's
  /// name that cannot be a live keeper's list, which is passed over and
  /// never stops the turn.
  ///
  /// It never waits for another keeper: `busy` when one has its turn, and
  /// `use` is not called.  `failed`, and `use` is not called, when the folder
  /// cannot be made or used (its parent is missing) or this keeper's list
  /// could not be replaced.
  virtual Turn publish(const std::vector<std::string>& entries,
                       FunctionRef<void(const std::vector<std::string_view>& all)> use) = 0;
};

/// Where keepers join a folder of lists.
class ProcessLists {
 public:
  virtual ~ProcessLists() = default;

  /// A new, empty list of the caller's in `folder`.  Each turn makes the
  /// folder (mode 0700, its parent must exist and be the user's own) when
  /// missing, and one that is not the user's own or that others may write is
  /// not used as it is: it is made private, or set aside for a new one when
  /// another user owns it.
  /// Nothing when the platform has no such lists.  Several lists of one
  /// process are separate keepers, each alive as long as its object.
  virtual std::unique_ptr<ProcessList> join(const std::string& folder) = 0;
};

}  // namespace ov::platform
