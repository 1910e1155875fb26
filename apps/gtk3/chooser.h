// A window that shows a submenu too large for a GTK 3 menu as a tree.
#pragma once

#include <memory>
#include <string>

#include "host/choice.h"
#include "platform/menu.h"

namespace ov::gtk3 {

/// Opens a window over the file manager's active one that lists the items
/// of `submenu` as a tree: a row that holds a submenu expands into its
/// items.  Choosing a row that stands for an ask (Return, or a double
/// click) closes the window and calls `chosen` with the row's tag and title
/// and `origin`, as choosing the same item in the menu would.  Escape closes
/// it.  `menu` is the whole menu, kept alive with it.
void openChooser(std::shared_ptr<const platform::Menu> menu, const platform::Menu& submenu,
                 const std::string& title, const host::MenuOrigin& origin,
                 void (*chosen)(const host::Choice&));

}  // namespace ov::gtk3
