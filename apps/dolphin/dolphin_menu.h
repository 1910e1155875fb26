// The core's menus as Qt actions for Dolphin's context menu.
#pragma once

#include <QList>

#include <functional>

#include "host/choice.h"
#include "host/extension.h"

class QAction;
class QWidget;

namespace ov::dolphin {

/// The top level of `built` as actions, submenus as QMenus that are filled
/// when they are first about to show: Qt makes a widget per menu, and a
/// large account's folders would otherwise make thousands for each
/// right-click.  Separators, enabled states and the items' icons as the
/// core gives them; a title's own "&" doubled, since Qt takes "&" for the
/// mark of a shortcut key.  Choosing an item that has a tag calls `chosen`;
/// a folded submenu is one item, its title and "…", that opens a chooser
/// over it (`openChooser`).
/// The actions and menus stay until the menu that the first action is
/// added to, by the next turn of the main loop, is gone, or else `parent`.
QList<QAction*> menuActions(host::BuiltMenu built, QWidget* parent,
                            std::function<void(const host::Choice&)> chosen);

}  // namespace ov::dolphin
