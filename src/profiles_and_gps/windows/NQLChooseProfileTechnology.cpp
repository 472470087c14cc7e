/*
 * Shows a short table of technologies and appends a profile made by the profile manager to a
 * borrowed list. Add turns the selected row into a technology, while Cancel leaves the list alone.
 * Both then drop the list pointer before closing, and that pointer also decides whether anything
 * can still be added.
 */
#include "profiles_and_gps/windows/NQLChooseProfileTechnology.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "profiles_and_gps/NQLProfileManager.h"

namespace pgs {

NQLChooseProfileTechnology::NQLChooseProfileTechnology() : WiMAXDialogWindowController("NQLChooseProfileTechnology") {}

QWidget* NQLChooseProfileTechnology::loadWindow() {
  QDialog* dialog = makeDialog("New Profile");
  auto* outer = new QVBoxLayout(dialog);
  outer->addWidget(new QLabel("Choose the technology of the new profile:"));
  mTechTable = new QTableWidget(static_cast<int>(mTechList.size()), 1);
  mTechTable->setObjectName("mTechTable");
  mTechTable->horizontalHeader()->hide();
  mTechTable->verticalHeader()->hide();
  mTechTable->horizontalHeader()->setStretchLastSection(true);
  mTechTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mTechTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mTechTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < static_cast<int>(mTechList.size()); ++row)
    mTechTable->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(mTechList[row])));
  // The header's length is the sum of the row heights, so every row fits without scrolling.
  mTechTable->setFixedHeight(mTechTable->verticalHeader()->length() + 4);
  outer->addWidget(mTechTable);
  addCancelAndOKButtons(outer, mCancelButton, mAddButton, [this] { clickCancel(); }, [this] { clickAdd(); });
  mAddButton->setText("Add");
  mAddButton->setObjectName("mAddButton");
  QObject::connect(mTechTable, &QTableWidget::cellDoubleClicked, [this](int, int) { clickAdd(); });
  dialog->resize(280, 160);
  return dialog;
}

int NQLChooseProfileTechnology::doModalWithProfileArray(fnd::Value::Array& profiles) {
  NQLChooseProfileTechnology chooser;
  chooser.setProfileArray(&profiles);
  if (!chooser.window()) return chooser.runModal();
  return chooser.runModal();
}

void NQLChooseProfileTechnology::createProfileForTechnology(int row) {
  if (!mProfilesArray) return;
  // The row number decides, not the text shown in it, so the order of mTechList must match this
  // test. Row 1 and the -1 of an empty selection both give "WiMAX".
  const std::string technology = row == 0 ? "CDMA Devices" : "WiMAX";
  mProfilesArray->push_back(NQLProfileManager::sharedProfileManager().createProfileForTechnology(technology));
}

void NQLChooseProfileTechnology::clickAdd() {
  int row = -1;
  if (mTechTable) {
    const QModelIndexList selected = mTechTable->selectionModel()->selectedRows();
    if (!selected.isEmpty()) row = selected.first().row();
  }
  createProfileForTechnology(row);
  // With the pointer cleared, a repeated Add before the window is gone appends no second profile.
  mProfilesArray = nullptr;
  close();
}

void NQLChooseProfileTechnology::clickCancel() {
  mProfilesArray = nullptr;
  close();
}

}  // namespace pgs
