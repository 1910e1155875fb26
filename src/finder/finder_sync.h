// The extension object: what the host creates once and calls for
// everything the file manager wants from the extension.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "asks/ask.h"
#include "finder/badge_set.h"
#include "platform/date.h"
#include "platform/file_url.h"
#include "platform/menu.h"
#include "platform/process_lists.h"
#include "state/shared_state.h"

namespace ov {

/// The principal object of the extension.  Every entry point must be called
/// on the main thread, one at a time, each running to completion: the fields
/// take no locks.  Start-up registers the watched roots and the badge,
/// subscribes to the change notification and loads the state.
///
/// A change notification reads, parses and indexes the new state on the
/// platform's Background worker, so that the host's main loop stays free;
/// the main thread only swaps the new state in and sends the badge
/// difference.  While such a load is in flight, every entry point waits for
/// it, so each call and each controller call is exactly what one thread
/// doing one thing at a time would give.  A host that must not block uses
/// `whenReady`; one whose calls must answer at once simply calls, and the
/// call waits for the load first.
class FinderSync {
 public:
  FinderSync();
  ~FinderSync();
  FinderSync(const FinderSync&) = delete;
  FinderSync& operator=(const FinderSync&) = delete;

  /// The host shows the folder: it is watched, looking.json is rewritten
  /// and the look notification goes out at once.
  void beginObservingDirectory(const platform::FileUrl& url);
  /// The host no longer shows the folder; looking.json is rewritten.
  void endObservingDirectory(const platform::FileUrl& url);
  /// The host asks for a file's badge: an audio file on the service gets "on".
  void requestBadgeIdentifier(const platform::FileUrl& url);
  /// The menu of a kind (0: the selected items), or none.  Keeps the asks of
  /// the menu for `run`.
  std::shared_ptr<const platform::Menu> menu(std::int64_t kind);
  /// The user chose the item with this tag in the last menu: its ask is sent.
  void run(std::int64_t tag);
  /// The companion app announced a new state: it is read again, whatever
  /// the date of the file, and badges follow it in the shown folders, given
  /// only where they change.  The reading happens off the main thread.
  void changed();

  /// What a call of the host needs before it may run.
  enum class Needs {
    order,  // only its place after what came before (folders shown, a choice)
    state,  // also the current state (a badge request, a menu)
  };

  /// Runs `call` now if nothing is in flight; otherwise once the load in
  /// flight and every call queued before it have run.  For a call that
  /// needs the state, a state file that changed since the last load is
  /// first read in the background too, rather than on the caller's thread.
  /// Calls run in the order they were given, change notifications included.
  void whenReady(std::function<void()> call, Needs needs);

  /// Whether a new state is being read off the main thread, or the badges
  /// of a change are still going out.
  bool loading() const { return loading_; }

  /// Waits for the load in flight, if any, and runs what was queued behind
  /// it, until nothing is in flight.
  void settle();

  /// The state, reloaded first when the state file's date changed.
  std::shared_ptr<const SharedState> refresh();
  /// Writes looking.json: the watched folders of this object and of every
  /// other live one (in other processes too) that shares the container.
  void tell();
  /// Posts the look notification; unless `now`, only when the last one went
  /// out more than 10 seconds ago.
  void look(bool now);

  // What the object holds, for its tests (after `settle`).
  const SharedState& state() const { return *state_; }
  const std::optional<platform::Date>& stamp() const { return stamp_; }
  const std::unordered_set<platform::FileUrl>& watched() const { return watched_; }
  const std::vector<Ask>& targets() const { return targets_; }
  const BadgeSet& badged() const { return badged_; }
  platform::Date looked() const { return looked_; }

 private:
  // The selector that every actionable item of our menus sends.
  static constexpr std::string_view kRunAction = "run:";

  std::shared_ptr<const SharedState> state_;
  std::optional<platform::Date> stamp_;
  std::unordered_set<platform::FileUrl> watched_;
  std::vector<Ask> targets_;
  BadgeSet badged_;
  BadgeSet spare_;  // the set before `badged`, its memory kept for the next
  platform::Date looked_ = platform::Date::distantPast();
  // This object's list of watched folders beside those of the other
  // processes; made by the first `tell`.
  std::unique_ptr<platform::ProcessList> shownList_;

  struct Loaded;
  // Reads the state on the worker; for a change, with the badge set of the
  // shown folders worked out there too.
  void startLoad(bool forChange, std::optional<std::optional<platform::Date>> stamp);
  void apply(Loaded& loaded);
  // Gives "on" to the new members of the badge set and "" to those that
  // left it, a piece per turn of the main loop, then keeps it as `badged`
  // and ends the load.
  void sendBadges();
  // Ends a load: the calls that waited run.
  void applied();
  // Runs the calls that waited, until one of them starts another load, or
  // one that needs the state finds the file rewritten and starts one.
  void drain();
  // For a call that needs the state: starts a load, and says so, when the
  // state file's date is no longer the one loaded.
  bool loadIfStale();

  bool loading_ = false;
  struct Sending {
    BadgeChange badges;
    std::size_t sent = 0;  // calls made: the "on"s first, then the ""s
  };
  std::optional<Sending> sending_;
  struct Waiting {
    std::function<void()> call;
    Needs needs;
    bool change = false;  // a change notification's load
  };
  std::deque<Waiting> waiting_;
  // Lets a notification that arrives after the object is gone find nothing
  // to call, since the subscription outlives it.
  std::shared_ptr<FinderSync*> self_;
  // Where the state file is: asked of the platform once, since every badge
  // request looks at the file's date and the home of a running process
  // does not move.
  const std::string stateFile_;
};

}  // namespace ov
