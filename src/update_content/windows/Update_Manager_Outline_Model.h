#pragma once
// Update_Manager_Outline_Model: the selection tree (Update_Manager_Node_CCS_Select) as a Qt item
// model for the update selection window's outline. Columns: 0 "COL1" check box, title and details
// (drawn by Update_Manager_Cell_1_CCS_Select), 1 "COL2" size, 2 "COL3" status (empty for technology
// rows), 3 "COL4" progress bar (drawn by Update_Manager_Cell_4_CCS_Select). The check state of
// column 0 is the row's check box; setting it is a click on the box.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

#include "update_content/Update_Manager_Node_CCS_Select.h"

namespace update_content {

class Update_Manager_Outline_Model : public QAbstractItemModel {
 public:
  static constexpr int kColumns = 4;
  // The row of the node under the index.
  static Update_Manager_Node_CCS_Select* Node_At(const QModelIndex& index);

  explicit Update_Manager_Outline_Model(Update_Manager_Node_CCS_Select* root, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return kColumns; }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The index of a row (column 0); invalid for the root.
  QModelIndex Index_Of(Update_Manager_Node_CCS_Select* node) const;
  // Rows were added: the model starts over.
  void Rows_Changed();
  // Texts or controls changed: every row is drawn again.
  void Refresh_All();

 private:
  void Refresh_Below(const QModelIndex& parent);
  Update_Manager_Node_CCS_Select* root_;
};

// The row height the outline asks for: 20 for a technology row, 71 for a package row, 87 for rows
// nested deeper.
int Selection_Row_Height(const Update_Manager_Node_CCS_Select* node);

// The title column: the check box at the row's left, the title beside it and, in rows of 71 points
// and more, the details below; rows under a technology are shaded (deeper rows green) and framed.
class Update_Manager_Cell_1_CCS_Select : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  // Where the check box of a row drawn in `cell` sits.
  static QRect Check_Box_Rect(const QRect& cell);
};

// The progress column: the row's bar, in rows of 71 points and more, while it is shown.
class Update_Manager_Cell_4_CCS_Select : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace update_content
