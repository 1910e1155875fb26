// The account's folders in the upload submenu, nested as on the account.
#pragma once

#include "menu/menu_items.h"
#include "platform/menu.h"
#include "state/shared_state.h"

namespace ov::Menus {

/// Whether the state has any folder to offer as an upload destination (the
/// builder puts a separator before the folders only then).
bool anyFolders(const SharedState& state);

/// Appends the folders of the account's top level to `menu`: a folder
/// without children is an item that uploads `filling.paths` into it; one
/// with children is a holder whose submenu has "Upload Here", a separator
/// and its children, the same way one level down.  Asks are numbered depth
/// first in menu order.  Works without recursion, at any depth.
void addFolders(platform::Menu& menu, const SharedState& state, Filling& filling);

}  // namespace ov::Menus
