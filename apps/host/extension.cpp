#include "host/extension.h"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

#include "finder/badge_set.h"
#include "host/debug_lines.h"
#include "host/menu_budget.h"
#include "platform/background.h"

namespace ov::host {
namespace {

// How much of a menu its debug line tells: enough for its first folders.
constexpr std::size_t kDescribed = 4096;

void onShutdown(GApplication*, gpointer) { Extension::quit(); }

}  // namespace

void Extension::quit() {
  g_debug("shutdown");
  platform::shared<platform::Background>().finish();
}

Extension& Extension::get(FileManager (*fileManager)()) {
  static Extension* made = nullptr;
  if (!made) {
    FileManager given = fileManager();
    const std::string resources = given.resources;
    made = new Extension(std::move(given));
    // Qt's file managers have no GApplication: their hosts call `quit`.
    if (GApplication* application = g_application_get_default()) {
      g_signal_connect(application, "shutdown", G_CALLBACK(onShutdown), nullptr);
    }
    g_debug("ready, resources in %s", resources.c_str());
  }
  return *made;
}

Extension::Extension(FileManager fileManager)
    : controller_(std::move(fileManager.askAgain), std::move(fileManager.badgeEmblem),
                  fileManager.asksPerTurn, fileManager.askGap),
      bundle_(std::move(fileManager.resources)),
      folders_([this](const platform::FileUrl& folder, FolderEvent event) {
        folderEvent(folder, event);
      }),
      revisits_([this](const platform::FileUrl& url) { controller_.askLater(url); }),
      revisit_(fileManager.keepsItems),
      giveEarly_(std::move(fileManager.giveEarly)) {
  finder_.menusChanged = [] { g_debug("menus: made of the new state"); };
  if (fileManager.watch) watcher_ = fileManager.watch(*this);
}

Extension::~Extension() {
  if (giving_) g_source_remove(giving_);
}

void Extension::folderEvent(const platform::FileUrl& folder, FolderEvent event) {
  // Begin and end return nothing, and the file manager expects no answer:
  // they take their turn after a load in flight rather than wait for it.
  const bool begin = event == FolderEvent::begin;
  g_debug("folder: %s %s", begin ? "begin" : "end", folder.text().c_str());
  finder_.whenReady(
      [this, folder, begin] {
        if (begin) {
          finder_.beginObservingDirectory(folder);
        } else {
          finder_.endObservingDirectory(folder);
        }
      },
      FinderSync::Needs::order);
  if (begin && revisit_) revisits_.shown(folder);
  if (!begin) given_.erase(folder.standardized());
}

void Extension::askedIn(const platform::FileUrl& item) {
  auto folder = item.deletingLastPathComponent().standardized();
  if (!folders_.shows(folder) || given_.contains(folder)) return;
  given_[folder];
  due_.push_back(std::move(folder));
  if (!giving_) giving_ = g_idle_add(&Extension::giveDue, this);
}

int Extension::giveDue(void* data) {
  auto& self = *static_cast<Extension*>(data);
  self.giving_ = 0;
  for (auto& folder : std::exchange(self.due_, {})) {
    // The items' answers need the state, as the file manager's own
    // requests do.
    self.finder_.whenReady([&self, folder] { self.giveEarly(folder); }, FinderSync::Needs::state);
  }
  return G_SOURCE_REMOVE;
}

void Extension::giveLater(const platform::FileUrl& folder, unsigned gap) {
  due_.push_back(folder);
  if (giving_) return;
  giving_ =
      gap ? g_timeout_add(gap, &Extension::giveDue, this) : g_idle_add(&Extension::giveDue, this);
}

void Extension::giveEarly(const platform::FileUrl& folder) {
  auto giving = given_.find(folder);
  if (giving == given_.end() || !folders_.shows(folder)) return;
  Giving& early = giving->second;
  const std::int64_t started = g_get_monotonic_time();
  if (!early.begun) {
    // The badged items of the folder, as a change would send them; each is
    // answered as a request for it would be, once the file manager holds
    // it.
    early.look = badgeChange(finder_.state(), {folder}, BadgeSet{}).on;
    early.begun = true;
  }
  // Each item costs the file manager a change of its own: a folder with
  // thousands of badges takes turns, so that input and drawing get the
  // main loop in between.
  const std::size_t end = std::min(early.look.size(), early.next + kGivenPerTurn);
  for (; early.next < end; ++early.next) {
    platform::FileUrl& url = early.look[early.next];
    const bool held = giveEarly_(url, [&]() -> std::optional<std::string> {
      auto emblem = answerNow(url);
      if (emblem) {
        ++early.given;
        if (debugLines()) {
          g_debug("badge: given at once %s %s", url.text().c_str(), emblem->c_str());
        }
      }
      return emblem;
    });
    if (held) {
      ++early.found;
    } else {
      early.left.push_back(std::move(url));
    }
  }
  early.spent += g_get_monotonic_time() - started;
  if (early.next < early.look.size()) return giveLater(folder, 0);
  g_debug("badge: %zu items of %s given at once, %zu not listed yet, in %.2f ms", early.given,
          folder.text().c_str(), early.left.size(), static_cast<double>(early.spent) / 1000);
  // The file manager lists a folder a batch at a time, from the main loop:
  // it asks about the first items of the folder while it lists the rest
  // (Nemo had 200 of 2,000 when it first asked).  The items not listed yet
  // are looked for again a frame later, for as long as each look finds
  // more; the items that are still not listed then are asked about as the
  // file manager meets them.
  const bool more = !early.left.empty() && (early.first || early.found > 0);
  std::vector<platform::FileUrl> again;
  if (more) again = std::move(early.left);
  early = {.begun = true, .first = false, .look = std::move(again)};
  if (more) giveLater(folder, kGiveGap);
}

std::optional<std::string> Extension::answerNow(const platform::FileUrl& url) {
  std::optional<platform::FileUrl> made;
  const platform::FileUrl& standard = url.standardized(made);
  controller_.answering(&standard);
  finder_.requestBadgeIdentifier(url);
  controller_.answering(nullptr);
  return controller_.emblem(standard);
}

void Extension::answerBadge(const platform::FileUrl& url, const PendingBadge::Draw& draw) {
  auto emblem = answerNow(url);
  draw(emblem);
  // A line for each file of a folder shown: written only when asked for.
  if (debugLines()) g_debug("badge: %s %s", url.text().c_str(), emblem ? emblem->c_str() : "none");
}

PendingBadge* Extension::requestBadge(const platform::FileUrl& url, PendingBadge::Draw draw,
                                      PendingBadge::Completed completed) {
  if (giveEarly_) askedIn(url);
  auto pending = std::make_shared<PendingBadge>(std::move(draw), std::move(completed));
  finder_.whenReady(
      [this, pending, url] {
        pending->answered_ = true;
        if (pending->cancelled_) return;
        answerBadge(url, pending->draw_);
        if (!pending->inCall_ && pending->completed_) pending->completed_(pending.get());
      },
      FinderSync::Needs::state);
  pending->inCall_ = false;
  if (pending->answered_) return nullptr;
  // The queued call keeps the handle alive until it runs.
  return pending.get();
}

std::shared_ptr<const platform::Menu> Extension::build(std::int64_t kind,
                                                       const MenuOrigin& origin) {
  if (origin.selection) controller_.selection = *origin.selection;
  auto menu = finder_.menu(kind);
  controller_.selection.reset();
  if (kind == 0) menus_ = origin.number;
  return menu;
}

BuiltMenu Extension::menu(std::int64_t kind,
                          std::shared_ptr<const std::vector<platform::FileUrl>> selection,
                          std::optional<std::size_t> budget) {
  BuiltMenu built{{kind == 0 ? menus_ + 1 : menus_, std::move(selection)}, {}, nullptr};
  auto menu = build(kind, built.origin);
  if (!menu) return built;
  if (debugLines()) {
    std::string urls;
    if (built.origin.selection) {
      for (const auto& url : *built.origin.selection) urls += (urls.empty() ? "" : " ") + url.text();
    }
    g_debug("menu for %s: %s", urls.c_str(), describe(*menu, kDescribed).c_str());
  }
  built.entries = menuEntries(*menu, kind,
                               budget ? foldedSubmenus(*menu, *budget)
                                      : std::unordered_set<const platform::Menu*>{});
  built.menu = std::move(menu);
  return built;
}

void Extension::run(const Choice& choice) {
  if (choice.origin.number != menus_ || !finder_.targetsCurrent()) {
    // A file manager may build a window's menu when its selection changes,
    // not when the menu opens, and again before an item runs: another
    // selection's menu may have been built since, and the tags are those of
    // the last menu built.  A menu built during a load was made of the state
    // before it.  The chosen item's menu is built again, and the item counts
    // only if it still means the same.
    g_debug("menu: \"%s\" was chosen in an earlier menu", choice.title.c_str());
    auto menu = build(0, {menus_ + 1, choice.origin.selection});
    const std::string* title = menu ? titleOfTag(*menu, choice.tag) : nullptr;
    if (!title || *title != choice.title) return;
  }
  g_debug("menu: run %lld (%s)", static_cast<long long>(choice.tag), choice.title.c_str());
  finder_.run(choice.tag);
}

void Extension::choose(const Choice& choice) {
  // The menu it may build again needs the state.
  finder_.whenReady([this, choice] { run(choice); }, FinderSync::Needs::menus);
}

}  // namespace ov::host
