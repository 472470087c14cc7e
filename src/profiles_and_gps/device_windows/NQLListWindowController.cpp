/*
 * Lists a fixed set of service commands in a table and passes the double-clicked one to the
 * callback installed through Set_Dispatcher. loadWindow builds the table and ends with
 * awakeFromNib, which copies the constant command array into two parallel vectors. The cells are
 * filled from these vectors, and openSelectedWindow uses the table's row number as an index into
 * them, so both must keep the same order. The callback is shared state, not part of a window, so
 * it can be set before the window exists.
 */
#include "profiles_and_gps/device_windows/NQLListWindowController.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

namespace {

// Holds an empty function until Set_Dispatcher is called. The local static is built on first use,
// so no start-up order matters.
std::function<void(const std::string&)>& Dispatcher() {
  static std::function<void(const std::string&)> dispatch;
  return dispatch;
}

struct Service_Command {
  const char* command;
  const char* description;
};
constexpr Service_Command k_Commands[] = {
    {"##VOQE#", "List advanced user options"},     {"##QX#", "WRA/Datalink single user information"},
    {"##ZUMO#", "Manual A-Key Entry"},             {"##GWB#", "Refurbish to factory default"},
    {"##FOLK#", "Display Mobile IP Information"},  {"##PHV#", "Activate device"},
    {"##WOVEN#", "Device Debug Information"},      {"##TOH#", "Displays current PRI version"},
    {"##YEV#", "Manually load new PRL"},
};

}  // namespace

void NQLListWindowController::Set_Dispatcher(std::function<void(const std::string&)> dispatch) {
  Dispatcher() = std::move(dispatch);
}

NQLListWindowController* NQLListWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLListWindowController* controller = Shared_Dialog<NQLListWindowController>::get();
  controller->window();
  controller->setCurrentDeviceController(device);
  controller->showWindow();
  return controller;
}

// Needs mCommandList to exist already. The vectors are cleared first so that another run replaces
// the entries rather than doubling them; the nine commands give nine rows.
void NQLListWindowController::awakeFromNib() {
  mCommandNames.clear();
  mCommandDescriptions.clear();
  for (const Service_Command& c : k_Commands) {
    mCommandNames.emplace_back(c.command);
    mCommandDescriptions.emplace_back(c.description);
  }
  // The rows must exist before setItem, which ignores cells outside the table. The table then owns
  // the items.
  mCommandList->setRowCount(numberOfRows());
  for (int r = 0; r < numberOfRows(); ++r) {
    mCommandList->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(objectValue("Command", r))));
    mCommandList->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(objectValue("Description", r))));
  }
}

int NQLListWindowController::numberOfRows() const { return int(mCommandNames.size()); }

std::string NQLListWindowController::objectValue(const std::string& column, int row) const {
  if (row < 0 || row >= numberOfRows()) return "Empty";
  if (column == "Command") return mCommandNames[size_t(row)];
  if (column == "Description") return mCommandDescriptions[size_t(row)];
  return "Empty";
}

void NQLListWindowController::openSelectedWindow() {
  const int row = mCommandList ? mCommandList->currentRow() : -1;
  // currentRow is -1 when no cell is current, so nothing is sent then.
  if (row < 0 || row >= numberOfRows()) return;
  // Calling an empty std::function throws, hence the test.
  if (Dispatcher()) Dispatcher()(mCommandNames[size_t(row)]);
}

QWidget* NQLListWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Service Commands");
  auto* layout = new QVBoxLayout(dialog);
  mCommandList = new QTableWidget(0, 2);
  mCommandList->setObjectName("mCommandList");
  mCommandList->setHorizontalHeaderLabels({"Command", "Description"});
  mCommandList->horizontalHeader()->setStretchLastSection(true);
  mCommandList->setSelectionBehavior(QAbstractItemView::SelectRows);
  mCommandList->setSelectionMode(QAbstractItemView::SingleSelection);
  mCommandList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mCommandList->verticalHeader()->setVisible(false);
  mCommandList->setMinimumSize(420, 300);
  QObject::connect(mCommandList, &QTableWidget::cellDoubleClicked, mCommandList, [this] { openSelectedWindow(); });
  layout->addWidget(mCommandList);
  awakeFromNib();
  return dialog;
}

}  // namespace pgs
