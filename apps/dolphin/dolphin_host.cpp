// The Dolphin host: the process's one extension, and Dolphin's calls
// converted to it.  Badges are overlay icons (the badge picture's path),
// announced through the overlay plugin when they change; menus are Qt
// actions; the folders shown come from the directory listers of Dolphin's
// views.  The extension decides everything.
#include "dolphin/dolphin_host.h"

#include <dlfcn.h>
#include <glib.h>

#include <KFileItem>
#include <KFileItemListProperties>
#include <KOverlayIconPlugin>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "dolphin/dolphin_menu.h"
#include "dolphin/dolphin_urls.h"
#include "dolphin/shown_views.h"
#include "host/extension.h"
#include "host/menu_budget.h"
#include "platform/bundle.h"

namespace ov::dolphin {
namespace {

using platform::FileUrl;

// Items told of a changed badge in one turn of the main loop.  Dolphin asks
// for an item's overlays again inside each announcement, and redraws it:
// 0.07-0.14 ms an item in a save of the large account, 0.4 in the first
// save after a folder was shown (64 items held the loop 25 ms).  16 keep a
// turn under a frame even then.
constexpr std::size_t kAnnouncedPerTurn = 16;

void announceLate();

// What the host keeps beside the extension, for the life of the process.
struct Dolphin {
  Dolphin() {
    lateTimer.setSingleShot(true);
    lateTimer.setInterval(0);
    QObject::connect(&lateTimer, &QTimer::timeout, &announceLate);
    // Dolphin quits by returning from its main loop and calling exit(),
    // whose handlers tear down the libraries the worker's job is in: the
    // job ends here first.
    if (auto* application = QCoreApplication::instance()) {
      QObject::connect(application, &QCoreApplication::aboutToQuit,
                       [] { host::Extension::quit(); });
    }
  }

  std::vector<QPointer<KOverlayIconPlugin>> plugins;
  ShownViews* views = nullptr;  // the extension's watcher
  // Items answered after Dolphin's call returned, told from the main loop
  // a bounded number per turn.
  std::deque<FileUrl> late;
  QTimer lateTimer;
};

Dolphin& dolphin() {
  static Dolphin* made = new Dolphin;
  return *made;
}

// The resources lie at a fixed place relative to this library, in the
// build tree as where it is installed: beside the running program is
// Dolphin's.
std::string resourcesFolder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&resourcesFolder), &info) || !info.dli_fname) {
    return ORVALUNE_RESOURCES_FOLDER;
  }
  const std::filesystem::path library = info.dli_fname;
  const auto folder = library.parent_path() / ORVALUNE_RESOURCES_FROM_LIBRARY;
  std::error_code failed;
  auto canonical = std::filesystem::canonical(folder, failed);
  return failed ? folder.lexically_normal().string() : canonical.string();
}

QStringList overlayList(const std::optional<std::string>& emblem) {
  if (!emblem || emblem->empty()) return {};
  return {QFile::decodeName(QByteArray::fromStdString(*emblem))};
}

host::Extension& extension();

// Every view that holds the item asks for its overlays again, at once,
// inside this call.
void announce(const FileUrl& url) {
  const QStringList overlays = overlayList(extension().controller().emblem(url));
  const QUrl item = itemUrl(url);
  for (const auto& plugin : dolphin().plugins) {
    if (plugin) Q_EMIT plugin->overlaysChanged(item, overlays);
  }
}

void announceLate() {
  auto& late = dolphin().late;
  for (std::size_t told = 0; told < kAnnouncedPerTurn && !late.empty(); ++told) {
    FileUrl url = std::move(late.front());
    late.pop_front();
    announce(url);
  }
  if (!late.empty()) dolphin().lateTimer.start();
}

std::shared_ptr<void> watchViews(host::Extension& extension) {
  auto views = std::make_shared<ShownViews>(extension.folders());
  dolphin().views = views.get();
  return views;
}

host::FileManager fileManager() {
  std::string resources = resourcesFolder();
  // Dolphin draws an overlay given by its path as it is: the bundle's own
  // picture, with no icon theme in between.
  auto badge = platform::ResourcesMainBundle(resources).get()->image("Badge");
  // A folder shown again is listed anew, and its items asked for again.
  return {.askAgain = announce,
          .resources = std::move(resources),
          .badgeEmblem = badge ? badge->path : std::string(),
          .watch = watchViews,
          .asksPerTurn = kAnnouncedPerTurn,
          .keepsItems = false};
}

host::Extension& extension() { return host::Extension::get(fileManager); }

}  // namespace

QStringList overlays(const QUrl& item) {
  auto& made = extension();
  auto url = fileUrl(item, dolphin().views->isFolder(item));
  if (!url) return {};
  struct Answer {
    bool late = false;
    QStringList overlays;
  };
  auto answer = std::make_shared<Answer>();
  made.requestBadge(
      *url,
      [answer, url = *url](const std::optional<std::string>& emblem) {
        answer->overlays = overlayList(emblem);
        // Drawn once a load is in, inside the extension's own call: Dolphin
        // is told from the main loop, and asks again.
        if (answer->late && !answer->overlays.isEmpty()) {
          dolphin().late.push_back(url);
          dolphin().lateTimer.start();
        }
      },
      nullptr);
  answer->late = true;
  return answer->overlays;
}

void announceThrough(KOverlayIconPlugin* plugin) { dolphin().plugins.emplace_back(plugin); }

void viewsChanged() {
  extension();
  dolphin().views->lookForViews();
}

QList<QAction*> actions(const KFileItemListProperties& items, QWidget* parent) {
  auto selection = std::make_shared<std::vector<FileUrl>>();
  for (const KFileItem& item : items.items()) {
    if (auto url = fileUrl(item.url(), item.isDir())) selection->push_back(std::move(*url));
  }
  return menuActions(extension().menu(0, std::move(selection), host::kMenuBudget), parent,
                     [](const host::Choice& choice) { extension().choose(choice); });
}

}  // namespace ov::dolphin
