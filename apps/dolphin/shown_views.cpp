/*
 * Finds the views among the process's widgets and tells folders_ which local folders each one
 * lists. Signals and calls only note work, in changed_, gone_ or lookDue_, and start one
 * zero-interval timer, so a burst of them ends in one update. That update keeps a fixed order:
 * views gone, views new, lists changed. isFolder answers from the same followed listers.
 */
#include "dolphin/shown_views.h"

#include <KCoreDirLister>
#include <QApplication>
#include <QWidget>

#include <utility>

#include "dolphin/dolphin_urls.h"

namespace ov::dolphin {

ShownViews::ShownViews(host::FolderViews& folders) : folders_(folders) {
  later_.setSingleShot(true);
  later_.setInterval(0);
  connect(&later_, &QTimer::timeout, this, &ShownViews::update);
}

void ShownViews::lookForViews() {
  lookDue_ = true;
  later_.start();
}

void ShownViews::changed(const void* lister) {
  changed_.insert(lister);
  later_.start();
}

void ShownViews::gone(const void* lister) {
  listers_.erase(lister);
  // A lister that is gone must not be read again, even when it changed earlier in the same turn.
  changed_.erase(lister);
  gone_.insert(lister);
  later_.start();
}

void ShownViews::follow(KCoreDirLister* lister) {
  const void* key = lister;
  // Each look also finds the listers already followed; connecting them again would run their slots
  // twice.
  if (!listers_.emplace(key, lister).second) return;
  auto changed = [this, key] { this->changed(key); };
  connect(lister, &KCoreDirLister::started, this, changed);
  connect(lister, &KCoreDirLister::listingDirCompleted, this, changed);
  connect(lister, qOverload<>(&KCoreDirLister::completed), this, changed);
  connect(lister, qOverload<>(&KCoreDirLister::canceled), this, changed);
  connect(lister, &KCoreDirLister::listingDirCanceled, this, changed);
  connect(lister, qOverload<const QUrl&, const QUrl&>(&KCoreDirLister::redirection), this,
          changed);
  connect(lister, qOverload<>(&KCoreDirLister::clear), this, changed);
  connect(lister, &KCoreDirLister::clearDir, this, changed);
  // A closed tab takes its view and lister with it.
  connect(lister, &QObject::destroyed, this, [this, key] { gone(key); });
  // The lister may have listed its folder before these connections were made, so it is read once
  // in any case. No timer is needed: update calls this before it goes through changed_.
  changed_.insert(key);
}

void ShownViews::update() {
  // The views gone end first: a lister made since may have taken the
  // address of one of them.
  for (const void* key : std::exchange(gone_, {})) folders_.close(key);
  if (std::exchange(lookDue_, false)) {
    for (QWidget* widget : QApplication::allWidgets()) {
      if (!widget->inherits("DolphinView")) continue;
      for (KCoreDirLister* lister : widget->findChildren<KCoreDirLister*>()) follow(lister);
    }
  }
  for (const void* key : std::exchange(changed_, {})) {
    const auto lister = listers_.find(key);
    if (lister == listers_.end() || !lister->second) continue;
    std::set<platform::FileUrl> shown;
    // Folders without a file URL are dropped, so a view of the trash alone passes an empty set.
    for (const QUrl& folder : lister->second->directories()) {
      if (auto url = fileUrl(folder, true)) shown.insert(std::move(*url));
    }
    folders_.show(key, std::move(shown));
  }
}

bool ShownViews::isFolder(const QUrl& item) const {
  for (const auto& [key, lister] : listers_) {
    if (!lister) continue;
    const KFileItem found = lister->findByUrl(item);
    if (!found.isNull()) return found.isDir();
  }
  return false;
}

}  // namespace ov::dolphin
