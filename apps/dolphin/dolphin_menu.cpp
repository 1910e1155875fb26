#include "dolphin/dolphin_menu.h"

#include <glib.h>

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <map>
#include <utility>
#include <vector>

#include "dolphin/dolphin_chooser.h"
#include "platform/bundle.h"

namespace ov::dolphin {
namespace {

QString shown(const std::string& title) {
  return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// One menu's actions and submenus, and what they need when chosen or opened.
class Holder final : public QObject {
 public:
  Holder(host::BuiltMenu built, QWidget* parent, std::function<void(const host::Choice&)> chosen)
      : QObject(parent),
        built_(std::move(built)),
        parent_(parent),
        chosen_(std::move(chosen)),
        children_(built_.entries.size() + 1) {
    for (std::size_t index = 0; index < built_.entries.size(); ++index) {
      const auto& parentIndex = built_.entries[index].parent;
      children_[parentIndex ? *parentIndex + 1 : 0].push_back(index);
    }
  }

  ~Holder() override {
    for (const auto& menu : menus_) delete menu.data();
  }

  /// The actions of the top level.
  QList<QAction*> top() { return level(0); }

 private:
  // The actions of the menu whose items are `children_[slot]`.
  QList<QAction*> level(std::size_t slot) {
    QList<QAction*> actions;
    for (std::size_t index : children_[slot]) actions.append(make(index));
    return actions;
  }

  QAction* make(std::size_t index) {
    const host::MenuEntry& entry = built_.entries[index];
    if (entry.separator) {
      auto* separator = new QAction(this);
      separator->setSeparator(true);
      return separator;
    }
    QAction* action = nullptr;
    if (entry.folded) {
      action = new QAction(shown(entry.title) + QStringLiteral("…"), this);
      connect(action, &QAction::triggered, this, [this, index] {
        const host::MenuEntry& folded = built_.entries[index];
        // Opened once Dolphin's menu, which is in its own loop, is closed.
        QTimer::singleShot(0, [menu = built_.menu, submenu = folded.submenu, title = folded.title,
                               origin = built_.origin, chosen = chosen_] {
          openChooser(menu, *submenu, title, origin, chosen);
        });
      });
    } else if (entry.submenu) {
      auto* menu = new QMenu(shown(entry.title), parent_);
      menus_.emplace_back(menu);
      connect(menu, &QMenu::aboutToShow, this, [this, menu, index] {
        if (!menu->isEmpty()) return;
        g_debug("menu: opening %s", built_.entries[index].title.c_str());
        menu->addActions(level(index + 1));
      });
      action = menu->menuAction();
    } else {
      action = new QAction(shown(entry.title), this);
      if (entry.tag) {
        connect(action, &QAction::triggered, this, [this, index] {
          const host::MenuEntry& chosen = built_.entries[index];
          chosen_({built_.origin, *chosen.tag, chosen.title});
        });
      }
    }
    action->setEnabled(entry.enabled);
    if (entry.image) action->setIcon(icon(*entry.image));
    return action;
  }

  QIcon icon(const std::string& name) {
    auto found = icons_.find(name);
    if (found != icons_.end()) return found->second;
    QIcon made;
    if (auto image = platform::mainBundle()->image(name)) {
      made = QIcon(QFile::decodeName(QByteArray::fromStdString(image->path)));
    }
    return icons_.emplace(name, made).first->second;
  }

  host::BuiltMenu built_;
  QPointer<QWidget> parent_;
  std::function<void(const host::Choice&)> chosen_;
  // The entries of each menu: the top level first, then one list per entry.
  std::vector<std::vector<std::size_t>> children_;
  std::vector<QPointer<QMenu>> menus_;
  std::map<std::string, QIcon> icons_;
};

}  // namespace

QList<QAction*> menuActions(host::BuiltMenu built, QWidget* parent,
                            std::function<void(const host::Choice&)> chosen) {
  if (built.entries.empty()) return {};
  auto* holder = new Holder(std::move(built), parent, std::move(chosen));
  const QList<QAction*> actions = holder->top();
  // Dolphin adds the actions to its menu once this call returns, and shows
  // it in a loop of its own; the holder goes with that menu.
  QTimer::singleShot(0, holder, [holder, first = QPointer<QAction>(actions.front())] {
    if (!first) return;
    const QList<QWidget*> widgets = first->associatedWidgets();
    if (widgets.isEmpty()) return;
    QObject::connect(widgets.front(), &QObject::destroyed, holder, &QObject::deleteLater);
  });
  return actions;
}

}  // namespace ov::dolphin
