// The core's menus as GNOME Files' extension menu items.
#pragma once

#include <glib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_url.h"
#include "platform/menu.h"

namespace ov::apps {

/// A menu as the host built it: its number (one per menu built) and the
/// selection it was built for.
struct MenuOrigin {
  std::uint64_t number = 0;
  std::shared_ptr<const std::vector<platform::FileUrl>> selection;
};

/// The item the user chose: its tag and title, and the menu it came from.
struct Choice {
  MenuOrigin origin;
  std::int64_t tag = 0;
  std::string title;
};

/// The items of `menu` as a list of NautilusMenuItem (the caller owns it):
/// titles, enabled flags and submenus.  Nautilus has no separator item and
/// shows no item icons: separators and icons are left out.  Choosing an
/// item that has a tag calls `chosen` with it.  A submenu that does not fit
/// the menu's budget of items is one item, its title and "…", that opens a
/// chooser over it.  Walks the tree without recursion.
GList* menuItems(const std::shared_ptr<const platform::Menu>& menu, const MenuOrigin& origin,
                 void (*chosen)(const Choice&));

/// How many items a menu shows before submenus are folded into choosers:
/// GTK builds every page of a popover menu as it opens, and about this many
/// items cost what Nautilus's own menu costs.
inline constexpr std::size_t kMenuBudget = 40;

/// The menu as one line of text, submenus in braces, for the log.
std::string describe(const platform::Menu& menu);

/// The title of the item with this tag, or nothing.
const std::string* titleOfTag(const platform::Menu& menu, std::int64_t tag);

}  // namespace ov::apps
