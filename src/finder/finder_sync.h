// The extension object: what the host creates once and calls for
// everything the file manager wants from the extension.
#pragma once

#include <chrono>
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
#include "platform/files.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/process_lists.h"
#include "state/shared_state.h"

namespace ov {

/// The principal object of the extension.  Every entry point must be called
/// on the main thread, one at a time, each running to completion: the fields
/// take no locks.  Start-up registers the watched roots, subscribes to the
/// change notification and loads the state; the badge is registered once
/// that state is in.
///
/// Loads run on the platform's Background worker, so that the host's main
/// loop stays free: reading, parsing and indexing the state, and for a
/// change the badge set of the shown folders; the main thread only swaps the
/// new state in and sends the badge difference.  The data that menus ask of
/// the state is built on the worker next, while the badges go out.
///
/// A call given while a load is in flight waits for that load, and for
/// nothing after it: it then runs on the newest state loaded, even when the
/// file was rewritten again meanwhile; that change is loaded next, once
/// every call that waited has run.  So however fast the companion saves,
/// no call waits for more than one load.  A host that must not block uses
/// `whenReady`; one whose calls must answer at once simply calls, and the
/// call waits for the load in flight, or for the one due, first.  A menu
/// never waits: it is made of the newest state whose menus' data is built,
/// and a choice in it is checked again once the loads in flight are in.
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
  /// the menu for `run`.  Made at once, of the newest state whose menus'
  /// data is built, even while a newer one is read or prepared: a file
  /// manager asks for menus on its main loop and waits for the answer.
  /// None until the first state's data is built.
  std::shared_ptr<const platform::Menu> menu(std::int64_t kind);
  /// Called each time menus start to be made of a newer state: a host may
  /// tell it, or offer the menu again.
  std::function<void()> menusChanged;
  /// Whether the asks of the last menu were made of the newest state in:
  /// a choice made in a menu of an earlier one is checked again first.
  bool targetsCurrent() const { return targetsOf_ == menuStates_; }
  /// The user chose the item with this tag in the last menu: its ask is sent.
  void run(std::int64_t tag);
  /// The companion app announced a new state: it is read again, whatever
  /// the date of the file, and badges follow it in the shown folders, given
  /// only where they change.  The reading happens off the main thread.  A
  /// file that is still the one the last load read (device, inode, size and
  /// times alike, none of them within a tick of that read) is not read
  /// again: a call that saw its new date before the notification came has
  /// loaded it already.
  void changed();

  /// What a call of the host needs before it may run.
  enum class Needs {
    order,  // only its place after what came before (folders shown, a choice)
    state,  // also the current state (a badge request)
    menus,  // also what menus ask of it, built after a load (a menu)
  };

  /// Runs `call` now if nothing it needs is in flight; otherwise once the
  /// load in flight and every call queued before it have run.  A call that
  /// needs the state first has a due load started, in the background: a
  /// change notification that waits, or a state file whose date is no
  /// longer the one loaded.  Calls run in the order they were given.
  void whenReady(std::function<void()> call, Needs needs);

  /// Whether a new state is being read off the main thread, or the badges
  /// of a change are still going out.
  bool loading() const { return loading_; }

  /// Runs everything in flight, waiting or due, changes that arrive
  /// meanwhile included, until nothing is left: for the end of a host.
  void settle();

  /// The state, brought up to date first as for a call that cannot wait:
  /// the load in flight or the one due runs to its end.
  std::shared_ptr<const SharedState> refresh();
  /// Writes looking.json: the watched folders of this object and of every
  /// other live one (in other processes too) that shares the container.
  /// Never waits for another process: while one has its turn at the list,
  /// the write is tried again from the main loop until it lands, with the
  /// folders watched by then.
  void tell();
  /// Posts the look notification; unless `now`, only when the last one went
  /// out more than 10 seconds ago.  While a write of looking.json waits for
  /// its turn, the notification waits with it, so that it announces the new
  /// list.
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
  // How long the memory of the state before is kept for the next load after
  // a state came in: the companion saves several times a second while it
  // uploads, then stays quiet for long.
  static constexpr std::chrono::milliseconds kSpareKept{10'000};
  // How often a process that found no other to share its state with looks
  // again, while its state stays.
  static constexpr std::chrono::milliseconds kShareAgain{60'000};

  std::shared_ptr<const SharedState> state_;
  // The newest state whose menus' data is built, which menus are made of,
  // so that a menu asked during a load waits neither for the load nor for
  // that data; nothing before the first.  It may be older than `state_`.
  std::shared_ptr<const SharedState> menuState_;
  std::uint64_t menuStates_ = 0;  // how many states menus were made of so far
  std::uint64_t targetsOf_ = 0;   // which of them the asks of the last menu came of
  std::optional<platform::Date> stamp_;
  // The identity of the state file that `state_` was read from; nothing
  // when it cannot vouch for the content (see SharedState::readFile).
  std::optional<platform::FileIdentity> read_;
  std::unordered_set<platform::FileUrl> watched_;
  std::vector<Ask> targets_;
  BadgeSet badged_;
  BadgeSet spare_;  // the set before `badged`, its memory kept for the next
  platform::Date looked_ = platform::Date::distantPast();
  // This object's list of watched folders beside those of the other
  // processes; made by the first `tell`.
  std::unique_ptr<platform::ProcessList> shownList_;
  // A write of looking.json waits for another process's turn; the look
  // notification to post once it lands; the pause before the next try.
  bool telling_ = false;
  bool lookDue_ = false;
  std::chrono::milliseconds tellRetry_{};

  struct Loaded;
  // Reads the state on the worker; for a change, with the badge set of the
  // shown folders worked out there too.
  // Unless `reread`, the state in use stands for the file and is not read;
  // `prepare` then says whether its menus' data is yet to be built.
  void startLoad(bool forChange, std::optional<std::optional<platform::Date>> stamp,
                 bool reread = true, bool prepare = false);
  // Builds the menus' data of the state in use on the worker.
  void prepareMenus();
  // Starts the load of a change notification: the file is read again unless
  // it still is the one the last load read.
  void startChange();
  // Whether the state file is still what the last load read, as far as its
  // identity can tell.
  bool stillRead() const;
  void apply(Loaded& loaded);
  // Gives "on" to the new members of the badge set and "" to those that
  // left it, a piece per turn of the main loop, then keeps it as `badged`
  // and ends the load.
  void sendBadges();
  // Ends a load: the calls that waited run.
  void applied();
  // Runs the calls that waited, as far as what they need is in; once all
  // have run, the change that is due starts.
  void drain();
  // Whether a call with these needs must wait for what is in flight.
  bool blocked(Needs needs) const;
  // Starts the load of a change notification that came while the object
  // was busy, once nothing is in flight or waiting; says whether it did.
  bool startDueLoad();
  // Starts a load, and says so, when the state file's date is no longer
  // the one loaded; `onceATurn`, not when it was found unchanged earlier in
  // this turn of the main loop.
  bool loadIfStale(bool onceATurn = false);
  // For a call that cannot wait: the load in flight, or the one due, runs
  // to its end here, with the calls that waited for it; never more.
  void await(Needs needs);
  // One turn at the list of watched folders, writing looking.json.
  platform::Turn publishWatched();
  // Tries the turn again from the main loop after `tellRetry_`.
  void retryTell();
  // Registers the badge image with its label in the state's language.
  void registerBadge(const platform::Image& image);
  // The menus' data of `state` is built: menus are made of it from now on.
  void menusReady(std::shared_ptr<const SharedState> state);
  // Once no new state came for a while, the state in use is shared with the
  // other processes of the container, and the memory kept for the next load
  // goes back to the system.
  void releaseWhenQuiet(std::chrono::milliseconds delay = kSpareKept);
  // Shares the state in use on the worker, then `useShared` on the main
  // thread.
  void share();
  // Uses `made`, the shared copy of `read`, when `read` is still the state
  // in use; else, when `later`, looks again in a while.
  void useShared(std::shared_ptr<const SharedState> read, std::shared_ptr<const SharedState> made,
                 bool later, std::uint64_t states);

  bool loading_ = false;     // a load read in the background, or its badges going out
  bool preparing_ = false;   // the menus' data of the state being built
  bool due_ = false;         // a change notification came while busy
  bool draining_ = false;    // running calls that waited for a load
  bool settling_ = false;    // a call that cannot wait waits for a load
  bool dateChecked_ = false; // inside a call that `whenReady` ran just after its look
  bool dateLooked_ = false;  // the state file's date was found unchanged this turn
  struct Sending {
    BadgeChange badges;
    std::size_t sent = 0;  // calls made: the "on"s first, then the ""s
  };
  std::optional<Sending> sending_;
  struct Waiting {
    std::function<void()> call;
    Needs needs;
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
