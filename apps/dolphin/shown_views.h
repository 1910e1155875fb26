// Which folders Dolphin's views show.  Dolphin's plugin interfaces have no
// call for a folder shown or left, and it publishes no list of them.  Each
// view (a tab, each side of a split view; Konqueror's Dolphin part too)
// lists its folder, and the folders expanded in its details view, with a
// directory lister of its own, whose signals tell when that list changes.
// The views are found by Dolphin's class name, DolphinView, in the
// process's widgets: a view connects to the overlay plugin as it is made.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <set>

#include "host/folder_views.h"

class KCoreDirLister;
class QUrl;

namespace ov::dolphin {

class ShownViews final : public QObject {
 public:
  /// Tells `folders` what each view's lister lists, as it changes.
  explicit ShownViews(host::FolderViews& folders);

  /// Views may have been made: they are looked for from the main loop.
  void lookForViews();

  /// Whether a lister holds the item as a folder.  Dolphin asks for the
  /// items of its views, which their listers hold: no call to the file
  /// system per item on the main thread.  An item no lister holds counts
  /// as a file.
  bool isFolder(const QUrl& item) const;

 private:
  void follow(KCoreDirLister* lister);
  // A lister's list may have changed: it is read again from the main loop,
  // once the lister's own work in this turn is over.
  void changed(const void* lister);
  void gone(const void* lister);
  void update();

  host::FolderViews& folders_;
  // The listers followed, by their address, which is their view's name for
  // the folders: a lister made where one was destroyed is another view.
  std::map<const void*, QPointer<KCoreDirLister>> listers_;
  std::set<const void*> changed_;
  std::set<const void*> gone_;
  bool lookDue_ = false;
  QTimer later_;
};

}  // namespace ov::dolphin
