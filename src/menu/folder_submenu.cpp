// The folder items of the upload submenu, built level by level on an
// explicit stack: a folder chain may be deeper than the call stack allows.
#include "menu/folder_submenu.h"

#include "menu/folder_tree.h"
#include "state/account_path.h"

namespace ov::Menus {

bool anyFolders(const SharedState& state) {
  return !state.folders.empty() && state.derived<FolderTree>().anyEligible();
}

void addFolders(platform::Menu& menu, const SharedState& state, Filling& filling) {
  if (state.folders.empty()) return;
  const FolderTree& tree = state.derived<FolderTree>();

  struct Level {
    platform::Menu* menu;
    const std::vector<std::size_t>* folders;
    std::size_t owner;  // the folder whose submenu this is, or none
    std::size_t next = 0;
  };
  std::optional<std::string> uploadHere;  // looked up once, for the first holder
  std::vector<Level> levels{{&menu, &tree.top(), FolderTree::none}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.folders->size()) {
      levels.pop_back();
      continue;
    }
    const std::size_t folder = (*level.folders)[level.next++];
    if (folder == level.owner) continue;
    const Text& path = state.folders[folder];
    std::string title = lastPathComponent(path);

    if (!tree.hasChildren(folder)) {
      filling.actionable(*level.menu, std::move(title), Ask::upload(filling.paths, path.str()));
      continue;
    }
    // The holder takes its place now; its submenu fills as the walk goes
    // down, so the asks run depth first exactly as the items appear.
    auto submenu = std::make_shared<platform::Menu>("");
    if (!uploadHere) uploadHere = filling.text(catalogue::uploadHere);
    filling.actionable(*submenu, *uploadHere, Ask::upload(filling.paths, path.str()));
    submenu->items.push_back(platform::MenuItem::separatorItem());
    platform::MenuItem holder;
    holder.title = std::move(title);
    holder.submenu = submenu;
    level.menu->items.push_back(std::move(holder));
    levels.push_back({submenu.get(), &tree.children(folder), folder});
  }
}

}  // namespace ov::Menus
