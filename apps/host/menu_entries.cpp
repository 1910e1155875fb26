#include "host/menu_entries.h"

namespace ov::host {
namespace {

// The items of the menu, depth first, with the positions that lead to each
// (the last one its own).  `visit(&item, positions)` says whether to go
// down into the item's submenu; `visit(nullptr, positions)` marks the end
// of a level gone down into, `positions` then leading to the item that
// opened it.
template <class Visit>
void walk(const platform::Menu& root, Visit visit) {
  struct Level {
    const platform::Menu* menu;
    std::size_t next;
  };
  std::vector<Level> levels{{&root, 0}};
  std::vector<std::size_t> positions;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.menu->items.size()) {
      levels.pop_back();
      visit(nullptr, positions);
      if (!positions.empty()) positions.pop_back();
      continue;
    }
    positions.push_back(level.next);
    const platform::MenuItem& item = level.menu->items[level.next++];
    if (visit(&item, positions) && item.submenu) {
      levels.push_back({item.submenu.get(), 0});
    } else {
      positions.pop_back();
    }
  }
}

std::string nameOf(const platform::MenuItem& item, bool folded, std::int64_t kind,
                   const std::vector<std::size_t>& positions) {
  std::string name = "OrvaluneFinder::";
  name += item.separator ? "separator-" : folded ? "chooser-" : item.submenu ? "submenu-" : "item-";
  name += std::to_string(kind);
  for (std::size_t position : positions) {
    name += '.';
    name += std::to_string(position);
  }
  return name;
}

}  // namespace

std::vector<MenuEntry> menuEntries(const platform::Menu& menu, std::int64_t kind,
                                   const std::unordered_set<const platform::Menu*>& folded) {
  std::vector<MenuEntry> entries;
  // The entry of each submenu open on the way down.  A folded submenu makes
  // no entries: its thousands of folders are not walked.
  std::vector<std::size_t> open;
  walk(menu, [&](const platform::MenuItem* item, const std::vector<std::size_t>& positions) {
    if (!item) {
      if (!open.empty()) open.pop_back();
      return false;
    }
    MenuEntry entry;
    entry.folded = item->submenu && folded.count(item->submenu.get());
    entry.name = nameOf(*item, entry.folded, kind, positions);
    entry.title = item->title;
    entry.enabled = item->isEnabled();
    entry.image = item->image;
    entry.separator = item->separator;
    entry.submenu = item->submenu.get();
    entry.tag = item->tag;
    if (!open.empty()) entry.parent = open.back();
    entries.push_back(std::move(entry));
    if (!item->submenu || entries.back().folded) return false;
    open.push_back(entries.size() - 1);
    return true;
  });
  return entries;
}

std::string withoutMnemonics(std::string_view title) {
  std::string label;
  label.reserve(title.size() + 4);
  for (char c : title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

std::string describe(const platform::Menu& menu, std::size_t limit) {
  std::string out;
  bool more = false, cut = false;
  walk(menu, [&](const platform::MenuItem* item, const std::vector<std::size_t>& positions) {
    if (cut) return false;
    if (!item) {
      if (!positions.empty()) out += "}";
      more = true;
      return false;
    }
    if (out.size() > limit) {
      out += " …";
      cut = true;
      return false;
    }
    if (more) out += "; ";
    out += item->separator ? "---" : item->title;
    if (!item->isEnabled()) out += " (disabled)";
    more = !item->submenu;
    if (item->submenu) out += " {";
    return true;
  });
  return out;
}

const std::string* titleOfTag(const platform::Menu& menu, std::int64_t tag) {
  const std::string* found = nullptr;
  walk(menu, [&](const platform::MenuItem* item, const std::vector<std::size_t>&) {
    if (item && !found && item->tag == tag) found = &item->title;
    return !found;
  });
  return found;
}

}  // namespace ov::host
