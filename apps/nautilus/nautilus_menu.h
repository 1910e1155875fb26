// The extension's menu entries as GNOME Files' extension menu items.
#pragma once

#include <glib.h>

#include "host/choice.h"
#include "host/extension.h"

namespace ov::apps {

/// The entries of `menu` as a list of NautilusMenuItem (the caller owns it):
/// names, titles, enabled flags and submenus.  Nautilus has no separator
/// item and shows no item icons: separators and icons are left out.
/// Choosing an item that has a tag calls `chosen` with it; a folded
/// submenu is one item, its title and "…", that opens a chooser over it.
GList* menuItems(const host::BuiltMenu& menu, void (*chosen)(const host::Choice&));

}  // namespace ov::apps
