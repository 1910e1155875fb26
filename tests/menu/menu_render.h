// Menus written out as one line of text, and the rules every built menu
// keeps, for the menu tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menus.h"

namespace ov::testing {

/// One line per menu: items joined by ", "; "#n" is a tag, "*" an image,
/// "(off)" a disabled item, "---" a separator, "[...]" a submenu.
/// Recursive: for small menus only.
inline std::string render(const platform::Menu& menu) {
  std::string out;
  for (const auto& item : menu.items) {
    if (!out.empty()) out += ", ";
    if (item.separator) {
      out += "---";
      continue;
    }
    out += item.title;
    if (item.tag) out += "#" + std::to_string(*item.tag);
    if (item.image) out += "*";
    if (!item.isEnabled()) out += "(off)";
    if (item.submenu) out += "[" + render(*item.submenu) + "]";
  }
  return out;
}

/// The rules of every built menu, checked without recursion: tags run
/// 0, 1, 2... in menu order across submenus and match the asks one to
/// one; items with a tag carry the action and target, the others neither;
/// every menu is untitled; only top-level items carry an image.
inline void expectWellFormed(const Menus::Built& built, const void* target,
                             const std::optional<std::string>& action) {
  if (!built.menu) {
    EXPECT_TRUE(built.asks.empty());
    return;
  }
  std::int64_t nextTag = 0;
  struct Level {
    const platform::Menu* menu;
    std::size_t next;
  };
  std::vector<Level> levels{{built.menu.get(), 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    EXPECT_EQ(level.menu->title, "");
    if (level.next == level.menu->items.size()) {
      levels.pop_back();
      continue;
    }
    const platform::MenuItem& item = level.menu->items[level.next++];
    const bool top = levels.size() == 1;
    if (!top) {
      EXPECT_FALSE(item.image) << item.title;
    }
    if (item.separator) continue;
    if (item.tag) {
      EXPECT_EQ(*item.tag, nextTag++) << item.title;
      EXPECT_EQ(item.action, action) << item.title;
      EXPECT_EQ(item.target, target) << item.title;
      EXPECT_FALSE(item.submenu) << item.title;
    } else {
      EXPECT_FALSE(item.action) << item.title;
      EXPECT_EQ(item.target, nullptr) << item.title;
    }
    if (item.submenu) levels.push_back({item.submenu.get(), 0});
  }
  EXPECT_EQ(nextTag, static_cast<std::int64_t>(built.asks.size()));
}

}  // namespace ov::testing
