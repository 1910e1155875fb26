// A window that shows a submenu too large for a Qt menu as a tree.  Qt's
// own style draws a long menu without scrolling, its items past the screen's
// edge where no one can see or reach them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/choice.h"
#include "platform/menu.h"

namespace ov::dolphin {

/// Opens a window over Dolphin's active one that lists the items of
/// `submenu` as a tree, each submenu's rows made as it first expands.
/// Choosing a row that stands for an ask (Return, or a double click) closes
/// the window and calls `chosen` with the row's tag and title and `origin`,
/// as choosing the same item in the menu would; on a row that opens a
/// submenu, it expands or collapses.  Typing finds a title; Escape closes
/// the window.  `menu` is the whole menu, kept alive with the window.
void openChooser(std::shared_ptr<const platform::Menu> menu, const platform::Menu& submenu,
                 const std::string& title, const host::MenuOrigin& origin,
                 std::function<void(const host::Choice&)> chosen);

}  // namespace ov::dolphin
