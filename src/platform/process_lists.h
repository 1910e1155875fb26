// Lists that several processes keep side by side in one folder, each its
// own and each counted only while the process that keeps it is alive.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/function_ref.h"

namespace ov::platform {

/// One keeper's list in a folder of lists.  It counts for as long as this
/// object lives: when it goes, or its process ends in any way (a crash or a
/// kill included), the list drops out of what every other keeper sees, with
/// nobody's help.
class ProcessList {
 public:
  /// Withdraws the list.
  virtual ~ProcessList() = default;

  /// The folder the list lies in.
  virtual const std::string& folder() const = 0;

  /// Replaces this keeper's list with `entries`, then calls `use` with the
  /// entries of every list whose keeper is alive, this one's included:
  /// each list's entries in its order, the lists in no particular order, an
  /// entry that two lists hold given twice.  No other keeper of the folder
  /// publishes until `use` returns, so what `use` writes from them is never
  /// older than what another keeper wrote before.  Lists left by keepers that
  /// are gone are removed on the way.
  ///
  /// False, and `use` is not called, when the list could not be replaced or
  /// a live list could not be read: then nothing partial is seen.  A wait
  /// for another keeper is bounded: a keeper stuck in its turn makes this
  /// one fail rather than hang.
  virtual bool publish(const std::vector<std::string>& entries,
                       FunctionRef<void(const std::vector<std::string_view>& all)> use) = 0;
};

/// Where keepers join a folder of lists.
class ProcessLists {
 public:
  virtual ~ProcessLists() = default;

  /// A new, empty list of the caller's in `folder`, which is made (mode
  /// 0700, its parent must exist) when missing.  Nothing when the folder
  /// cannot be made or opened.  Several lists of one process are separate
  /// keepers, each alive as long as its object.
  virtual std::unique_ptr<ProcessList> join(const std::string& folder) = 0;
};

}  // namespace ov::platform
