/*
 * Chooses the editor by outline depth: createEditor asks dataCellForRow for a pop-up and falls
 * back to Qt's standard editor when it gets none.
 */
#include "profiles_and_gps/windows/NQLTableColumn.h"

#include "profiles_and_gps/windows/Profile_Texts.h"

namespace pgs {

QComboBox* NQLTableColumn::dataCellForRow(const QModelIndex& row, QWidget* parent) {
  // A valid parent means the row is nested.
  if (row.parent().isValid()) return nullptr;
  auto* popup = new QComboBox(parent);
  popup->setObjectName("Test");
  popup->setToolTip("Test");
  popup->setAttribute(Qt::WA_MacMiniSize);
  QFont font = popup->font();
  font.setPointSizeF(10.5);
  popup->setFont(font);
  // The texts are translated, so the position identifies the mode: "Manual" is 1.
  for (const char* mode : {"Automatic", "Manual", "Disabled"}) popup->addItem(QString::fromStdString(Profile_Texts::Localised(mode)));
  return popup;
}

QWidget* NQLTableColumn::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (QComboBox* popup = dataCellForRow(index, parent)) return popup;
  return QStyledItemDelegate::createEditor(parent, option, index);
}

}  // namespace pgs
