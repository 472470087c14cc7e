// NQLSelectDeviceWindowController (see NQLSelectDeviceWindowController.h).

#include "application/NQLSelectDeviceWindowController.h"

#include <algorithm>

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller_api/Controller_Services.h"

namespace application {

namespace {

// Lists the attached devices in a modal table and lets the user choose one. doModal builds the
// window, wakes the controller, which fills the table, and then waits in the modal run until doOK
// or doCancel closes it. Rows are device indexes, and they are checked against the device list
// again whenever a cell is read or a choice is made, because the count may have changed since the
// table was filled. The device list is borrowed, so it must outlive the modal run.
constexpr const char* kEmpty = "Empty";
// The table's columns by identifier, in order.
constexpr const char* kColumns[] = {"Name", "Port"};

// The controller's text of `key`, or `fallback` without one.
std::string Text(const std::string& key, const char* fallback) {
  std::string text = app::Controller_Text(key);
  return text.empty() || text == "#####" ? std::string(fallback) : text;
}

}  // namespace

NQLSelectDeviceWindowController::NQLSelectDeviceWindowController(Attached_Devices* devices)
    : app::NQLWindowController(nibName()), mDeviceManager(devices) {}

void NQLSelectDeviceWindowController::doModal(Attached_Devices* devices) {
  NQLSelectDeviceWindowController chooser(devices);
  if (!chooser.window()) return;
  // Has to come before the modal run: until mAwoken is set the row count is 0, and the table would
  // stay blank.
  chooser.awakeFromNib();
  chooser.runModal();
}

QWidget* NQLSelectDeviceWindowController::loadWindow() {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName()));
  dialog->setWindowTitle(QString::fromStdString(Text("kSelectDeviceTitle", "Select Device")));
  auto* layout = new QVBoxLayout(dialog);
  auto* prompt = new QLabel(QString::fromStdString(Text("kSelectDevicePrompt", "Choose the device to use:")), dialog);
  prompt->setObjectName("mPrompt");
  prompt->setWordWrap(true);
  layout->addWidget(prompt);
  mDeviceList = new QTableWidget(0, 2, dialog);
  mDeviceList->setObjectName("mDeviceList");
  // The column identifiers serve as the visible headings too, so renaming one changes both the
  // heading and the key objectValueForTableColumn compares with.
  mDeviceList->setHorizontalHeaderLabels({QString::fromUtf8(kColumns[0]), QString::fromUtf8(kColumns[1])});
  mDeviceList->horizontalHeader()->setStretchLastSection(true);
  mDeviceList->verticalHeader()->hide();
  mDeviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
  mDeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
  mDeviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mDeviceList->setColumnWidth(0, 220);
  layout->addWidget(mDeviceList, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  mCancelButton = new QPushButton(QStringLiteral("Cancel"), dialog);
  mCancelButton->setObjectName("mCancelButton");
  mOKButton = new QPushButton(QStringLiteral("OK"), dialog);
  mOKButton->setObjectName("mOKButton");
  mOKButton->setDefault(true);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mOKButton);
  layout->addLayout(buttons);
  QObject::connect(mOKButton, &QPushButton::clicked, mOKButton, [this] { doOK(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, mCancelButton, [this] { doCancel(); });
  // The first click of a double click has already selected the row, so doOK finds it as if the
  // user had pressed OK.
  QObject::connect(mDeviceList, &QTableWidget::cellDoubleClicked, mDeviceList, [this](int, int) { doOK(); });
  dialog->resize(460, 260);
  return dialog;
}

void NQLSelectDeviceWindowController::awakeFromNib() {
  mAwoken = true;
  reloadData();
}

int NQLSelectDeviceWindowController::numberOfRowsInTableView() {
  if (!mAwoken || !mDeviceManager) return 0;
  // A negative count is treated as no devices, since the result is used as the table's row count.
  return std::max(0, mDeviceManager->countAttachedDevices());
}

std::string NQLSelectDeviceWindowController::objectValueForTableColumn(const std::string& column_Identifier, int row) {
  if (!mDeviceManager || row < 0 || row >= mDeviceManager->countAttachedDevices()) return kEmpty;
  // Stays unset for an unknown column and for a device that gives no value; both then read
  // "Empty".
  std::optional<std::string> value;
  if (column_Identifier == kColumns[0]) value = mDeviceManager->Product_Name(row);
  else if (column_Identifier == kColumns[1]) value = mDeviceManager->Driver_File_Path(row);
  return value ? *value : std::string(kEmpty);
}

void NQLSelectDeviceWindowController::reloadData() {
  if (!mDeviceList) return;
  const int rows = numberOfRowsInTableView();
  mDeviceList->clearContents();
  // Set before the cells are filled, because the table does not take an item for a row it lacks.
  // Two devices give 2 rows and 4 new items, which the table then owns.
  mDeviceList->setRowCount(rows);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < 2; ++column)
      mDeviceList->setItem(row, column, new QTableWidgetItem(QString::fromStdString(objectValueForTableColumn(kColumns[column], row))));
}

void NQLSelectDeviceWindowController::doOK() {
  const int row = mDeviceList ? mDeviceList->currentRow() : -1;
  // The current row alone is not enough: a table can have a current cell while nothing is
  // selected, and then OK must not choose a device.
  const bool selected = mDeviceList && row >= 0 && mDeviceList->selectionModel()->isRowSelected(row, QModelIndex());
  // A row that is no longer a valid index into the attached devices changes nothing.
  if (selected && mDeviceManager && row < mDeviceManager->countAttachedDevices()) mDeviceManager->Choose(row);
  // Closes whatever happened above, even when no device was chosen.
  close();
}

void NQLSelectDeviceWindowController::doCancel() { close(); }

}  // namespace application
