/*
 * Serves a platform menu to Qt views as a tree of rows, built one level at a time. A valid index
 * carries a pointer to its row, so going from index to item or parent needs no search. Asking for
 * a count or an index under a row builds its children, and they then stay until the model is
 * destroyed, which keeps those pointers good. No change signals are sent, so the menu has to stay
 * as it is while the model lives.
 */
#include "dolphin/chooser_model.h"

namespace ov::dolphin {

struct ChooserModel::Row {
  // Points into the menu that `menu_` keeps alive, as `submenu` does; a row owns only its
  // children.
  const platform::MenuItem* item = nullptr;  // none for the root
  const platform::Menu* submenu = nullptr;   // the menu whose items are the rows below
  Row* parent = nullptr;
  int number = 0;  // among its parent's rows
  bool made = false;
  // Held by pointer so that a row's address stays fixed as the vector grows: indexes and the
  // children's `parent` rely on it.
  std::vector<std::unique_ptr<Row>> children;
};

ChooserModel::ChooserModel(std::shared_ptr<const platform::Menu> menu,
                           const platform::Menu& submenu, QObject* parent)
    : QAbstractItemModel(parent), menu_(std::move(menu)), root_(std::make_unique<Row>()) {
  root_->submenu = &submenu;
}

ChooserModel::~ChooserModel() = default;

ChooserModel::Row& ChooserModel::rowOf(const QModelIndex& index) const {
  return index.isValid() ? *static_cast<Row*>(index.internalPointer()) : *root_;
}

const std::vector<std::unique_ptr<ChooserModel::Row>>& ChooserModel::children(Row& row) const {
  if (row.made || !row.submenu) return row.children;
  // Set even if no row results, so a submenu of separators alone is scanned here just once.
  row.made = true;
  for (const auto& item : row.submenu->items) {
    if (item.separator) continue;
    auto child = std::make_unique<Row>();
    child->item = &item;
    child->submenu = item.submenu.get();
    child->parent = &row;
    // Counts rows, not menu items: in A, separator, B, the row for B gets 1, the number parent()
    // later hands back to Qt.
    child->number = static_cast<int>(row.children.size());
    row.children.push_back(std::move(child));
  }
  return row.children;
}

const platform::MenuItem* ChooserModel::item(const QModelIndex& index) const {
  return index.isValid() ? rowOf(index).item : nullptr;
}

QModelIndex ChooserModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const auto& rows = children(rowOf(parent));
  if (row >= static_cast<int>(rows.size())) return {};
  return createIndex(row, 0, rows[static_cast<std::size_t>(row)].get());
}

QModelIndex ChooserModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  Row* above = rowOf(child).parent;
  // The root has no index of its own; Qt knows it as the invalid one, so top-level rows answer
  // with that.
  if (!above || above == root_.get()) return {};
  return createIndex(above->number, 0, above);
}

int ChooserModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(children(rowOf(parent)).size());
}

bool ChooserModel::hasChildren(const QModelIndex& parent) const {
  // Asked for every row drawn: answered without making the rows below.
  const Row& row = rowOf(parent);
  if (row.made) return !row.children.empty();
  if (!row.submenu) return false;
  for (const auto& item : row.submenu->items) {
    if (!item.separator) return true;
  }
  return false;
}

QVariant ChooserModel::data(const QModelIndex& index, int role) const {
  const platform::MenuItem* shown = item(index);
  if (!shown || role != Qt::DisplayRole) return {};
  return QString::fromStdString(shown->title);
}

Qt::ItemFlags ChooserModel::flags(const QModelIndex& index) const {
  const platform::MenuItem* shown = item(index);
  if (!shown) return Qt::NoItemFlags;
  if (!shown->isEnabled()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace ov::dolphin
