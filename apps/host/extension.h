// The extension inside a file manager: the one extension object of the
// process, and what every file manager's host does with it alike.  Badges
// are emblems remembered here, menus become entries, a chosen item runs only
// if it still means the same, folders are counted over the views.  Each
// file manager's module converts its own calls and objects to these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "finder/finder_sync.h"
#include "host/choice.h"
#include "host/emblem_controller.h"
#include "host/folder_views.h"
#include "host/menu_entries.h"
#include "host/pending_badge.h"
#include "host/revisits.h"
#include "platform/bundle.h"
#include "platform/service.h"

namespace ov::host {

class Extension;

/// What a file manager's module gives the extension.
struct FileManager {
  /// Makes the file manager ask again for an item's information.
  EmblemController::AskAgain askAgain = nullptr;
  /// The folder of the bundle's resources, where the module was installed:
  /// beside the running program is the file manager's.
  std::string resources = {};
  /// The emblem that stands for the bundle's "Badge" picture.
  std::string badgeEmblem = "emblem-orvalune";
  /// Starts the file manager's own way of learning which folders it shows
  /// (into `folders()`), once the extension is made; what it returns lives
  /// as long as the extension.  It runs inside `get`, which it must not
  /// call.  May be empty.
  std::function<std::shared_ptr<void>(Extension&)> watch = nullptr;
  std::size_t asksPerTurn = EmblemController::kAsksPerTurn;
  /// Milliseconds between two turns that ask again (`EmblemController`).
  unsigned askGap = 0;
  /// For a file manager that asks about only some of a folder's items as
  /// it lists them, and about the others once it has drawn them: gives an
  /// item of a shown folder its emblem before the file manager asks, when
  /// it holds that item and has not asked about it.  `answer` gives the
  /// item's emblem, or nothing when it has none; it is called only for an
  /// item given one, once at most.  It returns whether the file manager
  /// holds the item (given an emblem or not): an item it does not hold
  /// yet is looked for again while the folder is listed.  May be empty.
  using GiveEarly = std::function<bool(const platform::FileUrl& url,
                                       const std::function<std::optional<std::string>()>& answer)>;
  GiveEarly giveEarly = nullptr;
  /// Whether the file manager keeps what it learnt of a folder's items
  /// while the folder is not shown, and asks nothing when it comes back:
  /// the items of a folder shown again are then asked for again
  /// (`Revisits`).  One that asks for every item it shows anew needs none.
  bool keepsItems = true;
};

/// A menu built for the file manager: where it came from, and its items
/// (none when the extension adds nothing), which point into `menu`.
struct BuiltMenu {
  MenuOrigin origin;
  std::vector<MenuEntry> entries;
  std::shared_ptr<const platform::Menu> menu;
};

class Extension {
 public:
  /// The process's one extension, made at the first call with `fileManager()`:
  /// a module is loaded before the file manager knows whether the user
  /// wants it, and may be unloaded again without a call.  It lives as long
  /// as the process: tearing it down while the file manager exits would
  /// only race its own teardown.  Main thread only.
  static Extension& get(FileManager (*fileManager)());

  /// The file manager quits: the job in flight on the worker ends now,
  /// while the libraries it uses are whole, and its end is delivered.  A
  /// file manager's exit handlers come later and tear down those libraries'
  /// statics: nothing may still run in them then.  Main thread only.
  static void quit();

  /// An extension of its own, installed as the process's controller and
  /// main bundle for its lifetime (for tests; modules use `get`).
  explicit Extension(FileManager fileManager);
  ~Extension();
  Extension(const Extension&) = delete;
  Extension& operator=(const Extension&) = delete;

  /// Asks for the badge of `url` and has `draw` draw it.  Answered within
  /// this call when no load is in flight: nothing is returned.  Otherwise
  /// the request waits for the load, the file manager's window goes on, and
  /// the handle is returned; `draw`, then `completed`, run from the main
  /// loop once the state is in, unless the handle was cancelled first.
  /// With `giveEarly`, the first request in a shown folder since it was
  /// shown has the folder's badged items given their emblems, from the
  /// main loop.
  PendingBadge* requestBadge(const platform::FileUrl& url, PendingBadge::Draw draw,
                             PendingBadge::Completed completed);

  /// The menu of `kind` for the selection (none for menus that have none),
  /// numbered when it is a selection's menu.  Built at once, never waiting
  /// for a load: of the newest state in (`FinderSync::menu`).  With a
  /// `budget`, the submenus that do not fit it come folded
  /// (`foldedSubmenus`).
  BuiltMenu menu(std::int64_t kind, std::shared_ptr<const std::vector<platform::FileUrl>> selection,
                 std::optional<std::size_t> budget = std::nullopt);

  /// The user chose an item.  It takes its turn after a load in flight; an
  /// item of an earlier menu than the last built, or of a menu made of an
  /// earlier state than the one now in, has its menu built again for its
  /// own selection, and runs only if its tag still has its title.
  void choose(const Choice& choice);

  /// The folders the file manager's views show.
  FolderViews& folders() { return folders_; }

  FinderSync& finder() { return finder_; }
  EmblemController& controller() { return controller_; }

 private:
  std::shared_ptr<const platform::Menu> build(std::int64_t kind, const MenuOrigin& origin);
  void run(const Choice& choice);
  std::optional<std::string> answerNow(const platform::FileUrl& url);
  void answerBadge(const platform::FileUrl& url, const PendingBadge::Draw& draw);
  void folderEvent(const platform::FileUrl& folder, FolderEvent event);
  void askedIn(const platform::FileUrl& item);
  static int giveDue(void* self);
  void giveLater(const platform::FileUrl& folder, unsigned gap);
  void giveEarly(const platform::FileUrl& folder);

  EmblemController controller_;
  platform::ResourcesMainBundle bundle_;
  platform::Installed<platform::Controller> installedController_{controller_};
  platform::Installed<platform::MainBundle> installedBundle_{bundle_};
  FinderSync finder_;
  FolderViews folders_;
  Revisits revisits_;
  bool revisit_;
  std::uint64_t menus_ = 0;  // the number of the last selection's menu built
  // The looks for the badged items of a shown folder, to give them early.
  struct Giving {
    bool begun = false;
    bool first = true;                    // the first look
    std::vector<platform::FileUrl> look;  // the items of this look
    std::size_t next = 0;                 // the next of them to give
    std::vector<platform::FileUrl> left;  // those not listed yet
    std::size_t found = 0, given = 0;     // listed, and given an emblem, in this look
    std::int64_t spent = 0;               // microseconds of this look's turns
  };
  static constexpr unsigned kGiveGap = 16;  // milliseconds between two looks
  static constexpr std::size_t kGivenPerTurn = 512;
  FileManager::GiveEarly giveEarly_;
  std::map<platform::FileUrl, Giving> given_;  // by folder, from its first request on
  std::vector<platform::FileUrl> due_;         // folders to look at, from the main loop
  unsigned giving_ = 0;
  std::shared_ptr<void> watcher_;
};

}  // namespace ov::host
