// Which submenus a menu shows as submenus, when the toolkit builds every
// submenu the moment the menu opens.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "platform/menu.h"

namespace ov::host {

/// How many items a menu shows before its submenus are folded, in every
/// file manager: about what a toolkit's menu holds on a screen and builds
/// at the cost of the file manager's own menus.  GTK 4 builds every page of
/// a popover menu as it opens; GTK 3 an action and an item for every item
/// of every submenu (Caja at every change of the selection); Qt draws a
/// longer menu past the screen's edge unless its style scrolls it.
inline constexpr std::size_t kMenuBudget = 40;

/// The submenus to show folded: each as one item that opens a chooser over
/// the submenu's whole tree, instead of as a submenu.  GTK 4's popover menu
/// builds a page of widgets for every submenu as it opens, so the folders
/// of a large account take seconds and hundreds of megabytes; within
/// `budget` items the menu costs about what the file manager's own does.
///
/// Level by level from the top, and within a level the smallest first, a
/// submenu is shown whole when its items still fit the budget, and folded
/// otherwise; what a folded submenu holds counts for nothing.  Separators
/// count for nothing either.  Every item stays reachable: in the menu, or in
/// the chooser of the folded submenu it lies in.
std::unordered_set<const platform::Menu*> foldedSubmenus(const platform::Menu& menu,
                                                         std::size_t budget);

}  // namespace ov::host
