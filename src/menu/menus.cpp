// The context menu for a selection: its shape, order, titles and asks.
#include "menu/menus.h"

#include <atomic>
#include <mutex>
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

// Whether a song may be offered for a new version at all: not in the inbox
// and not in a final folder.  Worked out for a song when a menu first asks,
// then kept with the state, so that a name that thousands of songs share
// costs the tests once.  Menus of one state may be built from any thread.
class Offerable {
 public:
  explicit Offerable(const SharedState& state)
      : known_(std::make_unique<std::atomic<std::uint8_t>[]>(state.songs.size())) {}

  bool operator()(const SharedState& state, std::size_t song) const {
    std::uint8_t known = known_[song].load(std::memory_order_relaxed);
    if (known == kUnknown) {
      const Text& path = state.songs[song].path;
      known = OV::inInbox(path) || state.inFinal(path) ? kNo : kYes;
      known_[song].store(known, std::memory_order_relaxed);
    }
    return known == kYes;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0, kYes = 1, kNo = 2;
  std::unique_ptr<std::atomic<std::uint8_t>[]> known_;
};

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

// The upload submenu of a state for one way of numbering and wording it.
// Between two menus of a state it differs only in the files its asks carry,
// and those live in the asks, not in the items: the items are made once and
// shared by every menu, which then makes only its asks, one per folder.
class UploadMenus {
 public:
  explicit UploadMenus(const SharedState&) {}

  struct Key {
    std::size_t firstTag;
    const void* target;
    std::optional<std::string> action;
    std::string library, newFolder, newFinalFolder, uploadHere;
    friend bool operator==(const Key&, const Key&) = default;
  };

  struct Entry {
    Key key;
    std::shared_ptr<const Menu> menu;
    std::vector<Ask> asks;  // in tag order from firstTag, without files
  };

  std::shared_ptr<const Entry> get(const SharedState& state, Filling& filling) const {
    Key key{filling.asks.size(),
            filling.target,
            filling.action,
            filling.text(catalogue::library),
            filling.text(catalogue::newFolder),
            filling.text(catalogue::newFinalFolder),
            filling.text(catalogue::uploadHere)};
    {
      std::lock_guard lock(mutex_);
      for (const auto& entry : entries_) {
        if (entry->key == key) return entry;
      }
    }
    auto entry = std::make_shared<Entry>();
    Filling shape;
    shape.target = filling.target;
    shape.action = filling.action;
    shape.strings = filling.strings;
    shape.asks.resize(key.firstTag, Ask::signIn());  // the tags before it
    entry->menu = uploadSubmenu(state, shape);
    entry->asks.assign(std::make_move_iterator(shape.asks.begin() + key.firstTag),
                       std::make_move_iterator(shape.asks.end()));
    entry->key = std::move(key);
    std::lock_guard lock(mutex_);
    // A few ways at most: with and without a copy item, a change of language.
    if (entries_.size() == 4) entries_.erase(entries_.begin());
    entries_.push_back(entry);
    return entry;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::shared_ptr<const Entry>> entries_;
};

// The upload submenu for this menu's files: the shared items, and an ask of
// this menu for each of them.
std::shared_ptr<const Menu> uploadSubmenu(const SharedState& state, Filling& filling,
                                          const UploadMenus& menus) {
  auto entry = menus.get(state, filling);
  filling.asks.reserve(filling.asks.size() + entry->asks.size() + 8);
  for (const Ask& ask : entry->asks) {
    if (const auto* upload = std::get_if<Ask::Upload>(&ask.value)) {
      filling.asks.push_back(Ask::upload(filling.paths, upload->folder));
    } else {
      filling.asks.push_back(
          Ask::newFolder(filling.paths, std::get<Ask::NewFolder>(ask.value).final));
    }
  }
  return entry->menu;
}

// The songs offered for a new version of `file`: the best matches that are
// not the file's own song, not in the inbox and not in a final folder.
std::shared_ptr<Menu> versionSubmenu(const platform::FileUrl& file,
                                     const std::optional<Upload>& own, const SharedState& state,
                                     Filling& filling) {
  auto menu = std::make_shared<Menu>("");
  const std::string& path = filling.paths.front();
  std::size_t offered = 0;
  const Offerable& offerable = state.derived<Offerable>();
  for (std::size_t i : OV::matches(file.lastPathComponent(), state)) {
    if (offered == kMostSongs) break;
    const Song& song = state.songs[i];
    if (own && platform::text::equivalent(song.path, own->path)) continue;
    if (!offerable(state, i)) continue;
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
  auto upload = uploadSubmenu(state, filling, state.derived<UploadMenus>());
  root->items.push_back(holder(std::move(uploadTitle), std::move(upload), image));
  if (!single) return {std::move(root), std::move(filling.asks)};

  auto version = versionSubmenu(*audio.front(), own, state, filling);
  root->items.push_back(holder(filling.text(catalogue::newVersion), std::move(version), image));
  return {std::move(root), std::move(filling.asks)};
}

void prepare(const SharedState& state, const void* target,
             const std::optional<std::string>& action) {
  state.derived<BusyFiles>();
  state.derived<FolderTree>();
  OV::prepareBases(state);
  if (!state.signedIn) return;
  // The upload submenu as a menu for one file numbers it: after a copy item
  // or without one.
  Filling filling;
  filling.target = target;
  filling.action = action;
  filling.strings = state.strings();
  const auto& menus = state.derived<UploadMenus>();
  menus.get(state, filling);
  filling.asks.push_back(Ask::signIn());
  menus.get(state, filling);
}

void adopt(const SharedState& from, const SharedState& to) {
  // Each keeps indexes into the state's lists and texts of its own.
  to.adopt<BusyFiles>(from);
  to.adopt<FolderTree>(from);
  to.adopt<Offerable>(from);
  to.adopt<UploadMenus>(from);
  OV::adoptBases(from, to);
}

Built build(const std::vector<platform::FileUrl>& selection, const SharedState& state,
            const void* target, const std::optional<std::string>& action) {
  return build(selection, state, platform::mainBundle()->image("MenuTile"), target, action);
}

}  // namespace ov::Menus
