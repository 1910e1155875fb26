// The context menu for a selection: its shape, order, titles and asks.
#include "menu/menus.h"

#include <unordered_set>

#include "menu/folder_submenu.h"
#include "menu/folder_tree.h"
#include "menu/menu_items.h"
#include "menu/song_matching.h"
#include "platform/text.h"
#include "state/account_path.h"
#include "state/catalogue.h"
#include "state/ov.h"

namespace ov::Menus {
namespace {

using platform::Menu;
using platform::MenuItem;

constexpr std::size_t kMostSongs = 5;

// The files the companion app is working on, composed once per state, so
// that the busy test is canonical equivalence at the cost of a lookup.
struct BusyFiles {
  explicit BusyFiles(const SharedState& state) {
    for (const auto& entry : state.busy) files.insert(platform::text::nfc(entry));
  }
  std::unordered_set<std::string> files;
};

bool anyBusy(const std::vector<std::string>& paths, const SharedState& state) {
  if (state.busy.empty()) return false;
  const auto& busy = state.derived<BusyFiles>().files;
  for (const auto& path : paths) {
    if (busy.count(platform::text::nfc(path)) != 0) return true;
  }
  return false;
}

// A holder of a submenu on the root menu: no action, no tag, enabled.
MenuItem holder(std::string title, std::shared_ptr<const Menu> submenu,
                const std::optional<std::string>& image) {
  MenuItem item;
  item.title = std::move(title);
  item.image = image;
  item.enabled = true;
  item.submenu = std::move(submenu);
  return item;
}

// "Rain.wav" at "/Demos/Rain.wav" reads "Rain  ·  Demos"; a song at the
// top level shows its name alone.
std::string songTitle(const Song& song) {
  std::string title = deletingPathExtension(song.name);
  const std::string folder = deletingLastPathComponent(song.path);
  if (!folder.empty() && folder != "/") {
    title += "  \u00B7  ";
    title += lastPathComponent(folder);
  }
  return title;
}

std::shared_ptr<Menu> uploadSubmenu(const SharedState& state, Filling& filling) {
  auto menu = std::make_shared<Menu>("");
  filling.actionable(*menu, filling.text(catalogue::library), Ask::upload(filling.paths, ""));
  if (anyFolders(state)) menu->items.push_back(MenuItem::separatorItem());
  addFolders(*menu, state, filling);
  menu->items.push_back(MenuItem::separatorItem());
  filling.actionable(*menu, filling.text(catalogue::newFolder),
                     Ask::newFolder(filling.paths, false));
  filling.actionable(*menu, filling.text(catalogue::newFinalFolder),
                     Ask::newFolder(filling.paths, true));
  return menu;
}

// The songs offered for a new version of `file`: the best matches that are
// not the file's own song, not in the inbox and not in a final folder.
std::shared_ptr<Menu> versionSubmenu(const platform::FileUrl& file,
                                     const std::optional<Upload>& own, const SharedState& state,
                                     Filling& filling) {
  auto menu = std::make_shared<Menu>("");
  const std::string& path = filling.paths.front();
  std::size_t offered = 0;
  for (std::size_t i : OV::matches(file.lastPathComponent(), state)) {
    if (offered == kMostSongs) break;
    const Song& song = state.songs[i];
    if (own && platform::text::equivalent(song.path, own->path)) continue;
    if (OV::inInbox(song.path) || state.inFinal(song.path)) continue;
    filling.actionable(*menu, songTitle(song), Ask::version(path, song.path.str()));
    ++offered;
  }
  if (offered != 0) menu->items.push_back(MenuItem::separatorItem());
  filling.actionable(*menu, filling.text(catalogue::chooseSong), Ask::pick(path));
  return menu;
}

}  // namespace

Built build(const std::vector<platform::FileUrl>& selection, const SharedState& state,
            const std::optional<platform::Image>& icon, const void* target,
            const std::optional<std::string>& action) {
  std::vector<const platform::FileUrl*> audio;
  for (const auto& url : selection) {
    if (OV::isAudio(url)) audio.push_back(&url);
  }
  if (audio.empty()) return {};

  Filling filling;
  filling.target = target;
  filling.action = action;
  filling.strings = state.strings();
  const std::optional<std::string> image = icon ? std::optional(icon->name) : std::nullopt;
  auto root = std::make_shared<Menu>("");

  if (!state.signedIn) {
    filling.actionable(*root, filling.text(catalogue::signIn), Ask::signIn()).image = image;
    return {std::move(root), std::move(filling.asks)};
  }

  std::vector<std::string> paths;
  paths.reserve(audio.size());
  for (const auto* url : audio) paths.push_back(url->path());
  filling.paths = FileList(std::move(paths));

  if (anyBusy(filling.paths, state)) {
    MenuItem notice;
    notice.title = filling.text(catalogue::uploading);
    notice.image = image;
    notice.enabled = false;
    root->items.push_back(std::move(notice));
    return {std::move(root), {}};
  }

  const bool single = audio.size() == 1;
  std::optional<Upload> own;
  if (single) {
    own = state.onOrvalune(*audio.front());
    if (own) {
      filling.actionable(*root, filling.text(catalogue::copyLink), Ask::copy(filling.paths.front()))
          .image = image;
    }
  }

  std::string uploadTitle = single ? filling.text(catalogue::upload)
                                   : catalogue::localized(*filling.strings, catalogue::uploadFiles,
                                                          static_cast<std::int64_t>(audio.size()));
  auto upload = uploadSubmenu(state, filling);
  root->items.push_back(holder(std::move(uploadTitle), std::move(upload), image));
  if (!single) return {std::move(root), std::move(filling.asks)};

  auto version = versionSubmenu(*audio.front(), own, state, filling);
  root->items.push_back(holder(filling.text(catalogue::newVersion), std::move(version), image));
  return {std::move(root), std::move(filling.asks)};
}

void prepare(const SharedState& state) {
  state.derived<BusyFiles>();
  state.derived<FolderTree>();
  OV::prepareBases(state);
}

Built build(const std::vector<platform::FileUrl>& selection, const SharedState& state,
            const void* target, const std::optional<std::string>& action) {
  return build(selection, state, platform::mainBundle()->image("MenuTile"), target, action);
}

}  // namespace ov::Menus
