#pragma once
// NQLTableColumn: the column of an outline whose top-level rows carry a mode pop-up ("Automatic",
// "Manual", "Disabled", through the localised strings) while deeper rows use the column's ordinary
// cell. As an item delegate: top-level rows are edited with that pop-up, deeper rows as usual.

#include <QComboBox>
#include <QStyledItemDelegate>

namespace pgs {

class NQLTableColumn : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // `dataCellForRow:`: for a row at outline level 0 a new pop-up (owned by `parent`) titled
  // "Test", small, with the three modes and a 10.5-point menu font; nullptr for deeper rows (the
  // ordinary cell).
  static QComboBox* dataCellForRow(const QModelIndex& row, QWidget* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace pgs
