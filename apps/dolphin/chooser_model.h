// A submenu's tree as a Qt item model that makes its rows only as a view
// asks for them: a large account's thousands of folders cost nothing until
// their row is expanded.
#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <vector>

#include "platform/menu.h"

namespace ov::dolphin {

class ChooserModel final : public QAbstractItemModel {
 public:
  /// The rows are the items of `submenu`, separators left out, and below
  /// each item that opens a submenu, that submenu's.  `menu` is the whole
  /// menu `submenu` lies in, kept alive with the model.
  ChooserModel(std::shared_ptr<const platform::Menu> menu, const platform::Menu& submenu,
               QObject* parent);
  ~ChooserModel() override;

  /// The item of a row, or none for an invalid index.
  const platform::MenuItem* item(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex&) const override { return 1; }
  bool hasChildren(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Row;
  Row& rowOf(const QModelIndex& index) const;
  // The rows under `row`, made at the first ask.
  const std::vector<std::unique_ptr<Row>>& children(Row& row) const;

  std::shared_ptr<const platform::Menu> menu_;
  std::unique_ptr<Row> root_;
};

}  // namespace ov::dolphin
