/*
 * Builds a dialog around a tree view, shows it and returns at once; the choice comes later,
 * through the view's activation signal. The dialog owns the view, the view owns the model and the
 * model shares the menu, so closing the dialog releases them all. `submenu` is held by reference
 * and must therefore lie within `menu`.
 */
#include "dolphin/dolphin_chooser.h"

#include <glib.h>

#include <QApplication>
#include <QDialog>
#include <QTreeView>
#include <QVBoxLayout>

#include "dolphin/chooser_model.h"

namespace ov::dolphin {

void openChooser(std::shared_ptr<const platform::Menu> menu, const platform::Menu& submenu,
                 const std::string& title, const host::MenuOrigin& origin,
                 std::function<void(const host::Choice&)> chosen) {
  auto* window = new QDialog(QApplication::activeWindow());
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QString::fromStdString(title));
  window->setWindowModality(Qt::ApplicationModal);
  auto* view = new QTreeView(window);
  auto* model = new ChooserModel(std::move(menu), submenu, view);
  view->setModel(model);
  view->setHeaderHidden(true);
  // Lets the view take one row's height for all instead of measuring each.
  view->setUniformRowHeights(true);
  // Activation decides what a row does, a submenu's too.
  view->setExpandsOnDoubleClick(false);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  QObject::connect(
      view, &QAbstractItemView::activated, window,
      [window, view, model, origin, chosen = std::move(chosen)](const QModelIndex& at) {
        const platform::MenuItem* item = model->item(at);
        if (!item) return;
        if (item->submenu) {
          view->setExpanded(at, !view->isExpanded(at));
          return;
        }
        // An item without a tag has nothing to send, so the window stays open.
        if (!item->tag || !item->isEnabled()) return;
        // In screen coordinates, since visualRect() is relative to the viewport; used only by the
        // debug line.
        const QRect drawn(view->viewport()->mapToGlobal(view->visualRect(at).topLeft()),
                          view->visualRect(at).size());
        g_debug("chooser: \"%s\" chosen, drawn at %d,%d %dx%d", item->title.c_str(), drawn.x(),
                drawn.y(), drawn.width(), drawn.height());
        const host::Choice choice{origin, *item->tag, item->title};
        // The window goes; the choice is a copy.
        const auto send = chosen;
        // Closed before sending, so the modal window no longer blocks whatever `chosen` may show.
        window->close();
        send(choice);
      });
  window->resize(460, 520);
  window->show();
  // The first row under the cursor, so that the arrow keys start there.
  view->setCurrentIndex(model->index(0, 0, {}));
  view->setFocus();
  g_debug("chooser: opened \"%s\"", title.c_str());
}

}  // namespace ov::dolphin
