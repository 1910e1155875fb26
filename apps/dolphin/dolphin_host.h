// What Dolphin's two plugins call.  Dolphin loads them from two folders as
// two libraries; both link this one, which holds the process's one
// extension object, made at the first call, and everything else of the
// extension, hidden.  Main thread only.
#pragma once

#include <QList>
#include <QStringList>

class KFileItemListProperties;
class KOverlayIconPlugin;
class QAction;
class QUrl;
class QWidget;

#define OV_DOLPHIN_EXPORT __attribute__((visibility("default")))

namespace ov::dolphin {

/// The overlays of an item that a view shows: the badge's picture by its
/// path, or none.  While a new state is read, none for now, and the
/// overlay plugin's `overlaysChanged` once it is in, if the item has one.
OV_DOLPHIN_EXPORT QStringList overlays(const QUrl& item);

/// The overlay plugin through whose `overlaysChanged` Dolphin's views learn
/// of badges that change after they asked; forgotten once destroyed.
OV_DOLPHIN_EXPORT void announceThrough(KOverlayIconPlugin* plugin);

/// A view was made (it connected to the overlay plugin): the views are
/// looked for again from the main loop, and the folders they show followed.
OV_DOLPHIN_EXPORT void viewsChanged();

/// The context menu's actions for these items, kept by this library until
/// the menu that Dolphin adds them to is gone (or `parent`, if none).
OV_DOLPHIN_EXPORT QList<QAction*> actions(const KFileItemListProperties& items, QWidget* parent);

}  // namespace ov::dolphin
