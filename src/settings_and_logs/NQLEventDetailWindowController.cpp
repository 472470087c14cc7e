/*
 * Shows one event record as a read-only table with a row for each key and value pair. The window
 * is built first, then the record is set, which refills the table, and then the modal run starts.
 * Cell texts are worked out from the record by column name and row, passing through the localised
 * texts and, for some keys, an edition-dependent conversion.
 */
#include "settings_and_logs/NQLEventDetailWindowController.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/ModalSession.h"
#include "foundation/Strings.h"

namespace sal {

namespace {

std::string localise(const std::string& key) { return app::Controller_Text(key); }
// "#####" marks a missing text; the key then stands for itself, so unknown attributes and plain
// values remain readable.
std::string orItself(const std::string& key) {
  std::string t = localise(key);
  return t == "#####" ? key : t;
}

}  // namespace

int NQLEventDetailWindowController::doModalWithDictionary(const Event_Record& record) {
  NQLEventDetailWindowController detail;
  // Asking for the window first creates mTable; reloadTable does nothing without it.
  if (!detail.window()) return fnd::kModalResponseAbort;
  detail.setDictionary(record);
  return detail.runModal();
}

QWidget* NQLEventDetailWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName()));
  dialog->setWindowTitle("Event Detail");
  auto* layout = new QVBoxLayout(dialog);
  mTable = new QTableWidget(0, 2);
  mTable->setObjectName("mTable");
  mTable->setHorizontalHeaderLabels({"Attribute", "Value"});
  mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mTable->verticalHeader()->setVisible(false);
  mTable->horizontalHeader()->setStretchLastSection(true);
  mTable->setColumnWidth(0, 160);
  layout->addWidget(mTable);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The Close button has the reject role, so its click arrives as rejected.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QWidget::close);
  layout->addWidget(buttons);
  dialog->resize(520, 420);
  return dialog;
}

void NQLEventDetailWindowController::setDictionary(const Event_Record& record) {
  mDataDict = record;
  reloadTable();
}

int NQLEventDetailWindowController::numberOfRowsInTableView() const {
  return mDataDict ? static_cast<int>(mDataDict->pairs().size()) : 0;
}

std::string NQLEventDetailWindowController::tableView_objectValueForTableColumn_row(const std::string& column,
                                                                                    int row) const {
  // Guards the index into the pairs; a bad row or a missing record gives an empty cell.
  if (!mDataDict || row < 0 || row >= numberOfRowsInTableView()) return {};
  const auto& [key, stored] = mDataDict->pairs()[row];
  if (column == "Attribute") return orItself(key);
  if (column != "Value") return {};
  auto* edition = app::Controller_Role<app::Controller_Main_Window_Services>();
  // This edition words the event type itself and shows "Mobile" for any technology, whatever was
  // stored. It returns before the duration conversion, so a duration appears as stored.
  if (edition && edition->Is_Skin_Choice_Kestrel_Canada()) {
    if (key == "eventtype") return Event_History_Records::eventTypeText(stored, localise);
    if (key == "technology") return orItself("Mobile");
    return orItself(stored);
  }
  // The stored duration is text, so it is parsed to a number before being formatted.
  if (key == "duration") return orItself(Event_History_Records::hoursMinutesSeconds(fnd::intValue(stored)));
  return orItself(stored);
}

void NQLEventDetailWindowController::reloadTable() {
  if (!mTable) return;
  const int rows = numberOfRowsInTableView();
  // setItem hands the new item to the table, which deletes the one it replaces, so refilling does
  // not leak.
  mTable->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 2; ++c)
      mTable->setItem(r, c, new QTableWidgetItem(QString::fromStdString(
                                tableView_objectValueForTableColumn_row(c == 0 ? "Attribute" : "Value", r))));
}

int NQLEventDetailWindowController::runModal() {
  // Cleared for each run; otherwise a stop from an earlier run would block this one from ending.
  mModalStopped = false;
  return app::NQLWindowController::runModal();
}

void NQLEventDetailWindowController::stopModal() {
  // Ignores a stop outside a modal run and a second stop within the same one.
  if (mModalStopped || !isModal()) return;
  mModalStopped = true;
  app::NQLWindowController::stopModal();
}

}  // namespace sal
