// The extension object: what the host creates once and calls for
// everything the file manager wants from the extension.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "asks/ask.h"
#include "platform/date.h"
#include "platform/file_url.h"
#include "platform/menu.h"
#include "state/shared_state.h"

namespace ov {

/// The principal object of the extension.  Every entry point must be called
/// on the main thread, one at a time, each running to completion: the fields
/// take no locks.  Start-up registers the watched roots and the badge,
/// subscribes to the change notification and loads the state.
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
  /// The companion app announced a new state: badges follow it in the shown
  /// folders, given only where they change.
  void changed();

  /// The state, reloaded first when the state file's date changed.
  std::shared_ptr<const SharedState> refresh();
  /// Writes looking.json from the watched folders.
  void tell();
  /// Posts the look notification; unless `now`, only when the last one went
  /// out more than 10 seconds ago.
  void look(bool now);

  // What the object holds, for its tests.
  const SharedState& state() const { return *state_; }
  const std::optional<platform::Date>& stamp() const { return stamp_; }
  const std::unordered_set<platform::FileUrl>& watched() const { return watched_; }
  const std::vector<Ask>& targets() const { return targets_; }
  const std::unordered_set<platform::FileUrl>& badged() const { return badged_; }
  platform::Date looked() const { return looked_; }

 private:
  std::shared_ptr<const SharedState> state_;
  std::optional<platform::Date> stamp_;
  std::unordered_set<platform::FileUrl> watched_;
  std::vector<Ask> targets_;
  std::unordered_set<platform::FileUrl> badged_;
  platform::Date looked_ = platform::Date::distantPast();
  // Lets a notification that arrives after the object is gone find nothing
  // to call, since the subscription outlives it.
  std::shared_ptr<FinderSync*> self_;
};

}  // namespace ov
