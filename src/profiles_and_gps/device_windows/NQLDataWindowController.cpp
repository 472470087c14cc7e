/*
 * Shows a device's profiles in a table and holds the user's changes in mModifiedProfiles until
 * they are saved or dropped. Cell text comes through getProfileDictionary, which prefers a pending
 * change over the copy cached in mCurrentProfiles, and that over a fresh device read. After a
 * change the row memory is dropped, then reloadTable and checkUI run, so table and buttons follow
 * the maps. Prepare must set the device before doRestore fills the window from it. Two repeating
 * timers work beside the modal run: one polls for a forced exit, the other brings up the WiMAX
 * side in steps while the 4G tab is in front.
 */
#include "profiles_and_gps/device_windows/NQLDataWindowController.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"
#include "profiles_and_gps/device_windows/NQLDataEngineeringWindowController.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"
#include "wimax/NQLDataEngineeringWiMAXWindowController.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/ZVCertificate.h"

namespace pgs {

namespace {

// Keys whose number cellText shows as Yes or No. A flag column missing from this test would fall
// through to the plain text branches and show its raw value.
bool Is_Flag_Key(const std::string& key) {
  return key == "AAA Shared Secret Enabled" || key == "HA Shared Secret Enabled" || key == "Reverse Tunneling" ||
         key == "Enabled";
}
// Keys whose value is a 32-bit address number, which cellText turns into dotted form.
bool Is_Address_Key(const std::string& key) {
  return key == "Home IP Address" || key == "Primary IP Address" || key == "Secondary IP Address";
}

}  // namespace

// loadWindow takes the column headings from this list and reloadTable the cells, so position in
// the list ties a heading to its values. The strings are profile keys as well as visible text:
// rewording one breaks the lookup in cellText.
const std::vector<std::string>& NQLDataWindowController::Column_Keys() {
  // The shared secrets are not shown in the table.
  static const std::vector<std::string> keys = {"Profile Number",
                                                "User NAI",
                                                "Enabled",
                                                "Home IP Address",
                                                "Primary IP Address",
                                                "Secondary IP Address",
                                                "Reverse Tunneling",
                                                "HA Security Parameter Index",
                                                "AAA Security Parameter Index",
                                                "HA Shared Secret Enabled",
                                                "AAA Shared Secret Enabled"};
  return keys;
}

// Both timer callbacks capture a bare this, so the timers are invalidated before the object goes;
// a later tick would call into a destroyed window.
NQLDataWindowController::~NQLDataWindowController() {
  if (mWatchForExitTimer) mWatchForExitTimer->invalidate();
  if (mGatherWiMAXData) mGatherWiMAXData->invalidate();
}

NQLDataWindowController* NQLDataWindowController::existing() { return Shared_Dialog<NQLDataWindowController>::existing(); }

// The order matters: the device comes first because the tab choice, the WiMAX switch-off and the
// refill in doRestore all act on mDevice. The exit timer starts last, once there is a filled
// window to close.
NQLDataWindowController* NQLDataWindowController::Prepare(devices::DeviceController* device) {
  NQLDataWindowController* controller = Shared_Dialog<NQLDataWindowController>::get();
  controller->window();
  // doClose returns at once while this is set, so an instance used a second time could not be
  // closed without the reset.
  controller->mClosing = false;
  controller->mDataDirty = false;
  controller->setCurrentDeviceController(device);
  controller->updateStaticValues();
  controller->doRestore();
  controller->showWindow();
  controller->startTimer();
  return controller;
}

// Blocks until doClose or windowWillClose ends the modal run. The modal result is not passed on.
int NQLDataWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLDataWindowController* controller = Prepare(device);
  controller->runModal();
  return 0;
}

void NQLDataWindowController::setCurrentDeviceController(devices::DeviceController* device) {
  Device_Window::setCurrentDeviceController(device);
  if (!window()) return;
  const bool dual = device && device->supportsDualMode();
  // indexOf gives -1 when the page is not in the tab widget, so the tab is neither removed nor
  // added twice. removeTab does not delete the page: m4GTabItem and its table stay usable by
  // reloadTable and can be added again for a dual-mode device.
  const int index = mDataTabView->indexOf(m4GTabItem);
  if (!dual && index >= 0) mDataTabView->removeTab(index);
  if (dual && index < 0) mDataTabView->addTab(m4GTabItem, "4G");
}

void NQLDataWindowController::updateStaticValues() {
  if (!window()) return;
  mDataTabView->setCurrentWidget(m3GTabItem);
  // Called directly because currentChanged is not emitted when the 3G tab is already in front. The
  // WiMAX polling must stop and the WiMAX side go off in that case too.
  activateTab(mDataTabView->currentIndex());
  // Stays off until gatherWiMAXData finds a sibling device whose SDK runs.
  m4GEditButton->setEnabled(false);
}

// --- table

int NQLDataWindowController::numberOfRows() {
  // Counting has a side effect: it forgets the row looked up last, so the table pass that follows
  // takes its rows from the maps again. A negative count from the device is treated as no rows.
  mCurrentRow = -1;
  mCurrentRowProfile = fnd::Value();
  const int count = mDevice ? mDevice->getNumberOfProfiles() : 0;
  return count < 0 ? 0 : count;
}

// Both maps are searched by row, while changes are stored under the profile number, so a change
// shows up in the right place as long as row n holds profile n.
fnd::Value NQLDataWindowController::getProfileDictionary(int row) {
  // reloadTable asks for the same row once per column, eleven times in a row; this answers the
  // last ten without a map search.
  if (row == mCurrentRow) return mCurrentRowProfile;
  mCurrentRow = row;
  if (auto it = mModifiedProfiles.find(row); it != mModifiedProfiles.end()) {
    mCurrentRowProfile = it->second;
  } else if (auto cached = mCurrentProfiles.find(row); cached != mCurrentProfiles.end()) {
    mCurrentRowProfile = cached->second;
  } else {
    mCurrentRowProfile = mDevice ? mDevice->createProfileForIndex(row) : fnd::Value();
    // Whatever came back is cached, a value that is not a dictionary included, so the device is
    // not asked for this row again until doRestore or doClose clears the map.
    mCurrentProfiles[row] = mCurrentRowProfile;
  }
  return mCurrentRowProfile;
}

// "Empty" means there is no profile for the row; "not set" means the profile lacks the key or
// holds null or an empty string. Flags and addresses are tested before strings because their
// numbers need their own form: a flag of 1 gives "Yes", while 0 or 2 gives "No". An address of 0
// is still formatted as an address.
std::string NQLDataWindowController::cellText(const std::string& key, int row) {
  const fnd::Value profile = getProfileDictionary(row);
  if (!profile.isDictionary()) return "Empty";
  const fnd::Value* value = profile.find(key);
  if (!value || value->isNull()) return "not set";
  if (Is_Flag_Key(key)) return value->toInteger() == 1 ? "Yes" : "No";
  if (Is_Address_Key(key)) return devices::DeviceController::makeDottedQuad(std::uint32_t(value->toInteger()));
  if (const std::string* text = value->string()) return text->empty() ? "not set" : *text;
  return value->description();
}

// Before gatherWiMAXData has succeeded, the NAI cell is blank and the certificate cell reads "not
// set". The last text appears for a column name this method does not know.
std::string NQLDataWindowController::cell4GText(const std::string& column) const {
  if (column == "User NAI") return m4GNAI.value_or("");
  if (column == "Password/Certificate") {
    if (!m4GDeviceCert) return "not set";
    return m4GDeviceCert->subjectFromCertRef().value_or("not set");
  }
  return "column header wrong";
}

void NQLDataWindowController::reloadTable() {
  if (!window()) return;
  // Taken before the rows are rebuilt and put back afterwards if the row still exists. With row 3
  // selected and three rows left, the last row is 2, so no selection is restored.
  const int selected = selectedRow();
  const int rows = numberOfRows();
  const auto& keys = Column_Keys();
  mProfileTable->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < keys.size(); ++c)
      mProfileTable->setItem(r, int(c), new QTableWidgetItem(QString::fromStdString(cellText(keys[c], r))));
  mProfileTable->resizeColumnsToContents();
  if (selected >= 0 && selected < rows) mProfileTable->selectRow(selected);
  m4GProfileTable->setItem(0, 0, new QTableWidgetItem(QString::fromStdString(cell4GText("User NAI"))));
  m4GProfileTable->setItem(0, 1, new QTableWidgetItem(QString::fromStdString(cell4GText("Password/Certificate"))));
}

// The table selects single whole rows, so the first entry is the selection; -1 stands for none,
// and callers test for it.
int NQLDataWindowController::selectedRow() const {
  if (!mProfileTable) return -1;
  const auto rows = mProfileTable->selectionModel() ? mProfileTable->selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// --- changes

void NQLDataWindowController::saveModifiedDictionary(const fnd::Value& profile, int profileNumber) {
  // A later change to the same profile replaces the earlier one, so Save writes its last state
  // once. The row memory is dropped here as well because reloadTable returns before doing so when
  // there is no window.
  mModifiedProfiles[profileNumber] = profile;
  mCurrentRow = -1;
  reloadTable();
  checkUI();
  selectionChanged();
}

void NQLDataWindowController::changeEnableState(bool enabled) {
  const int row = selectedRow();
  if (row < 0) return;
  fnd::Value profile = getProfileDictionary(row);
  if (!profile.isDictionary()) return;
  profile.set("Enabled", fnd::Value(std::int64_t(enabled ? 1 : 0)));
  // This mark travels with the changed profile and reaches the device's setProfile on Save.
  profile.set("Only Update Enable", fnd::Value(std::int64_t(1)));
  // The profile's own number is the map key; the row stands in when the dictionary has no such
  // number.
  mModifiedProfiles[int(profile["Profile Number"].toInteger(row))] = profile;
  mCurrentRow = -1;
  reloadTable();
  checkUI();
}

// Reached from the Edit button and from a double click. Passing this window along lets the
// engineering window hand its result back through saveModifiedDictionary.
void NQLDataWindowController::doEdit() {
  const int row = selectedRow();
  if (row < 0) return;
  const fnd::Value profile = getProfileDictionary(row);
  if (!profile.isDictionary()) return;
  NQLDataEngineeringWindowController::sharedWindowController(mDevice, profile, this);
}

void NQLDataWindowController::do4GEdit() {
  if (!window() || m4GProfileTable->currentRow() < 0 || !mDevice || !mDevice->delegate()) return;
  devices::DeviceController* sibling = mDevice->delegate()->findSiblingDevice(mDevice);
  // The sibling arrives as a raw pointer; taking a shared one keeps it alive while the WiMAX
  // window runs. The cast gives null for another kind of device, and then nothing opens.
  auto wimaxSide = sibling ? std::dynamic_pointer_cast<wimax::WiMAXDeviceController>(sibling->shared_from_this()) : nullptr;
  if (!wimaxSide) return;
  wimax::NQLDataEngineeringWiMAXWindowController::sharedWindowController(wimaxSide, m4GNAI.value_or(""), m4GDeviceCert,
                                                                          this);
}

bool NQLDataWindowController::checkDirty() {
  const int chosen = mActiveProfile ? mActiveProfile->currentIndex() : -1;
  // An entry in the map counts as a change even if its values equal the device's. With no entries,
  // the active profile decides: device on 0 and box on 2 is dirty, and choosing 0 again makes it
  // unchanged.
  mDataDirty = !mModifiedProfiles.empty() || (mDevice && chosen != mDevice->getActiveProfile());
  return mDataDirty;
}

// Close is enabled exactly when Save and Restore are not, so with changes pending the user has to
// save or drop them before the Close button works.
void NQLDataWindowController::checkUI() {
  if (!window()) return;
  const bool dirty = checkDirty();
  mRestoreButton->setEnabled(dirty);
  mSaveButton->setEnabled(dirty);
  mCloseButton->setEnabled(!dirty);
}

void NQLDataWindowController::selectionChanged() {
  if (!window()) return;
  const bool selected = selectedRow() >= 0;
  mEditButton->setEnabled(selected);
}

// The writes must come before doClose, which clears the map being walked here and then resets the
// device if it asks for that. The active profile is sent even when it was not changed.
void NQLDataWindowController::doSave() {
  if (mDevice) {
    mDevice->setActiveProfile(mActiveProfile->currentIndex());
    for (const auto& [number, profile] : mModifiedProfiles) {
      // `saveProfile:`: only while the device's SDK runs.
      if (mDevice->isSDKStarted()) mDevice->setProfile(int(profile["Profile Number"].toInteger(number)), profile);
    }
  }
  doClose();
}

void NQLDataWindowController::doRestore() {
  // Both maps are emptied before reloadTable, which therefore reads the profiles from the device
  // again.
  mModifiedProfiles.clear();
  mCurrentProfiles.clear();
  mCurrentRow = -1;
  if (window()) {
    // Clearing and filling the box would emit currentIndexChanged and queue needless checkUI calls
    // while the box is half filled.
    const QSignalBlocker quiet(mActiveProfile);
    mActiveProfile->clear();
    const int count = mDevice ? mDevice->getNumberOfProfiles() : 0;
    for (int i = 0; i < count; ++i) mActiveProfile->addItem(QString::number(i));
    mActiveProfile->setCurrentIndex(mDevice ? mDevice->getActiveProfile() : -1);
  }
  reloadTable();
  checkUI();
  selectionChanged();
}

void NQLDataWindowController::doClose() {
  // Lets the close sequence run once, even if a forced exit or a second click arrives while it is
  // under way.
  if (mClosing) return;
  mClosing = true;
  endModal(1);
  mModifiedProfiles.clear();
  mCurrentProfiles.clear();
  stopTimer();
  stopWiMAXTimer();
  close();
  if (mDevice && mDevice->needsReset()) mDevice->resetDevice();
}

// --- timers

void NQLDataWindowController::startTimer() {
  // A request left from an earlier run would otherwise close the newly opened window at the first
  // tick.
  mForceExit = false;
  stopTimer();
  // The timer is registered for the modal mode too; in the default mode alone it would not fire
  // while runModal is running.
  mWatchForExitTimer = Dialog_Loop().scheduleTimer(
      0.5, true, [this](fnd::Timer&) { checkForForcedExit(); }, fnd::ModeSet::DefaultAndModal());
}

void NQLDataWindowController::stopTimer() {
  if (mWatchForExitTimer) mWatchForExitTimer->invalidate();
  mWatchForExitTimer.reset();
}

// setForceExit merely raises the flag, so the close happens here, from the run loop, at the next
// half-second tick.
void NQLDataWindowController::checkForForcedExit() {
  if (!mForceExit) return;
  mForceExit = false;
  doClose();
}

// The 4G tab starts the polling, and the first tick turns WiMAX on. Any other index, including -1
// for no tab, stops the polling and turns WiMAX off.
void NQLDataWindowController::activateTab(int index) {
  if (!window()) return;
  if (mDataTabView->widget(index) == m4GTabItem) {
    startWiMAXTimer();
  } else {
    stopWiMAXTimer();
    if (mDevice) mDevice->disableWiMAX();
  }
}

void NQLDataWindowController::startWiMAXTimer() {
  // A timer already running is kept, so choosing the tab again does not delay its next tick.
  if (mGatherWiMAXData && mGatherWiMAXData->isValid()) return;
  // A range of 0 to 0 makes the bar a busy indicator, as the waiting time is not known.
  mWaiting->setRange(0, 0);
  mWaiting->setVisible(true);
  mGatherWiMAXData = Dialog_Loop().scheduleTimer(
      4.0, true, [this](fnd::Timer&) { gatherWiMAXData(); }, fnd::ModeSet::DefaultAndModal());
}

void NQLDataWindowController::stopWiMAXTimer() {
  if (mWaiting) mWaiting->setVisible(false);
  if (mGatherWiMAXData) mGatherWiMAXData->invalidate();
  mGatherWiMAXData.reset();
}

// Does as much as the device allows on a tick and leaves the rest to the next one. For example,
// the first tick turns WiMAX on, the second finds no sibling yet, and the third finds it with its
// SDK started, reads NAI and certificate and ends the polling.
void NQLDataWindowController::gatherWiMAXData() {
  devices::DeviceController* d = mDevice;
  if (!d) return;
  Log_Line("sibling MAC " + d->siblingMACAddress());
  if (!d->supportsDualMode()) return;
  if (!d->isWiMAXEnabled()) {
    d->enableWiMAX();
    Log_Line("Starting WiMAX device");
    return;
  }
  Log_Line("Looking for WiMAX device");
  devices::DeviceController* sibling = d->delegate() ? d->delegate()->findSiblingDevice(d) : nullptr;
  Log_Line("Found WiMAX device?");
  if (!sibling) return;
  Log_Line("Found WiMAX device: " + sibling->productName().value_or("(null)"));
  Log_Line(std::string("WiMAXSide is a ") +
           (dynamic_cast<wimax::WiMAXDeviceController*>(sibling) ? "WiMAXDeviceController" : "DeviceController"));
  if (!sibling->isSDKStarted()) {
    Log_Line("SDK not started?");
    return;
  }
  Log_Line("SDK started");
  // Enabled before the certificate is read, so the 4G settings can be opened even while that read
  // keeps failing.
  m4GEditButton->setEnabled(true);
  m4GNAI = sibling->getNai();
  Log_Line("NAI: " + m4GNAI.value_or(""));
  auto wimaxSide = std::dynamic_pointer_cast<wimax::WiMAXDeviceController>(sibling->shared_from_this());
  // A certificate once read is kept until the window closes. The reader captures the shared
  // pointer, which holds the device during the read, and a result other than 0 leaves the member
  // empty for another try.
  if (!m4GDeviceCert && wimaxSide) {
    auto certificate = std::make_shared<wimax::ZVCertificate>();
    const int result = certificate->certificateRefFromDevice(
        [wimaxSide] { return wimax::NQLDataEngineeringWiMAXWindowController::readDeviceCertificate(*wimaxSide); });
    Log_Line(fmt::format("cert result: {}", result));
    if (result == 0) m4GDeviceCert = certificate;
  }
  if (!m4GDeviceCert) return;  // tried again on the next tick
  Log_Line("subject: " + m4GDeviceCert->subjectFromCertRef().value_or("(null)"));
  reloadTable();
  stopWiMAXTimer();
}

void NQLDataWindowController::windowWillClose() {
  if (mGatherWiMAXData && mGatherWiMAXData->isValid()) {
    stopWiMAXTimer();
    if (mDevice) mDevice->disableWiMAX();
  }
  stopTimer();
  // Dropped so that the next opening, perhaps for another device, does not show this one's NAI and
  // certificate.
  m4GNAI.reset();
  m4GDeviceCert.reset();
  // A window closed without doClose must end the modal run too, or sharedWindowController would
  // not return.
  endModal(1);
  Shared_Dialog<NQLDataWindowController>::forget(this);
}

QWidget* NQLDataWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Mobile IP Data");
  auto* layout = new QVBoxLayout(dialog);
  mDataTabView = new QTabWidget();
  mDataTabView->setObjectName("mDataTabView");

  m3GTabItem = new QWidget();
  m3GTabItem->setObjectName("m3GTabItem");
  auto* tab3G = new QVBoxLayout(m3GTabItem);
  const auto& keys = Column_Keys();
  mProfileTable = new QTableWidget(0, int(keys.size()));
  mProfileTable->setObjectName("mProfileTable");
  QStringList headers;
  for (const std::string& key : keys) headers << QString::fromStdString(key);
  mProfileTable->setHorizontalHeaderLabels(headers);
  mProfileTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mProfileTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mProfileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mProfileTable->verticalHeader()->setVisible(false);
  mProfileTable->setMinimumSize(760, 220);
  QObject::connect(mProfileTable, &QTableWidget::itemSelectionChanged, mProfileTable, [this] { selectionChanged(); });
  QObject::connect(mProfileTable, &QTableWidget::cellDoubleClicked, mProfileTable, [this] { doEdit(); });
  tab3G->addWidget(mProfileTable);
  auto* activeRow = new QHBoxLayout();
  activeRow->addWidget(new QLabel("Active Profile:"));
  mActiveProfile = new QComboBox();
  mActiveProfile->setObjectName("mActiveProfile");
  QObject::connect(mActiveProfile, &QComboBox::currentIndexChanged, mActiveProfile, [this] {
    // Puts checkUI off to the next turn of the run loop, after the box has finished its change;
    // the modal mode is needed for it to run while the window is up.
    Dialog_Loop().performAfterDelay(
        0.0, [this] { checkUI(); }, fnd::ModeSet::DefaultAndModal());
  });
  activeRow->addWidget(mActiveProfile);
  activeRow->addStretch(1);
  mEnableButton = makeButton("Enable", "mEnableButton", [this] { doEnable(); });
  mDisableButton = makeButton("Disable", "mDisableButton", [this] { doDisable(); });
  mEditButton = makeButton("Edit…", "mEditButton", [this] { doEdit(); });
  activeRow->addWidget(mEnableButton);
  activeRow->addWidget(mDisableButton);
  activeRow->addWidget(mEditButton);
  tab3G->addLayout(activeRow);
  mDataTabView->addTab(m3GTabItem, "3G");

  m4GTabItem = new QWidget();
  m4GTabItem->setObjectName("m4GTabItem");
  auto* tab4G = new QVBoxLayout(m4GTabItem);
  // One fixed row with two columns: reloadTable writes straight to cells (0, 0) and (0, 1).
  m4GProfileTable = new QTableWidget(1, 2);
  m4GProfileTable->setObjectName("m4GProfileTable");
  m4GProfileTable->setHorizontalHeaderLabels({"User NAI", "Password/Certificate"});
  m4GProfileTable->horizontalHeader()->setStretchLastSection(true);
  m4GProfileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tab4G->addWidget(m4GProfileTable);
  auto* row4G = new QHBoxLayout();
  mWaiting = new QProgressBar();
  mWaiting->setObjectName("mWaiting");
  mWaiting->setVisible(false);
  row4G->addWidget(mWaiting);
  row4G->addStretch(1);
  m4GEditButton = makeButton("Edit…", "m4GEditButton", [this] { do4GEdit(); });
  row4G->addWidget(m4GEditButton);
  tab4G->addLayout(row4G);
  mDataTabView->addTab(m4GTabItem, "4G");
  // Connected after both tabs are in place, because adding the first tab makes it current and
  // would already call activateTab.
  QObject::connect(mDataTabView, &QTabWidget::currentChanged, mDataTabView, [this](int index) { activateTab(index); });
  layout->addWidget(mDataTabView);

  auto* buttons = new QHBoxLayout();
  mRestoreButton = makeButton("Restore", "mRestoreButton", [this] { doRestore(); });
  buttons->addWidget(mRestoreButton);
  buttons->addStretch(1);
  mCloseButton = makeButton("Close", "mCloseButton", [this] { doClose(); });
  mSaveButton = makeButton("Save", "mSaveButton", [this] { doSave(); });
  mSaveButton->setDefault(true);
  buttons->addWidget(mCloseButton);
  buttons->addWidget(mSaveButton);
  layout->addLayout(buttons);
  return dialog;
}

}  // namespace pgs
