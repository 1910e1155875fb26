// Menus written out as one line of text, and the rules every built menu
// keeps, for the menu tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "menu/menus.h"

namespace ov {

/// Asks in failure messages: the case and its payload.
inline void PrintTo(const Ask& ask, std::ostream* out) {
  auto files = [&](const std::vector<std::string>& list) {
    for (const auto& file : list) *out << " '" << file << "'";
  };
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Ask::Upload>) {
          *out << "upload to '" << value.folder << "':";
          files(value.files);
        } else if constexpr (std::is_same_v<T, Ask::NewFolder>) {
          *out << (value.final ? "new final folder:" : "new folder:");
          files(value.files);
        } else if constexpr (std::is_same_v<T, Ask::Version>) {
          *out << "version '" << value.file << "' of '" << value.song << "'";
        } else if constexpr (std::is_same_v<T, Ask::Pick>) {
          *out << "pick '" << value.file << "'";
        } else if constexpr (std::is_same_v<T, Ask::Copy>) {
          *out << "copy '" << value.file << "'";
        } else {
          *out << "sign in";
        }
      },
      ask.value);
}

}  // namespace ov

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
