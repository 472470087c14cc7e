/*
 * Shows live radio and session readings of a device and refreshes them on a repeating timer whose
 * interval the user can type. Opening the window flags it on the device and starts the timer; a
 * tick fills the labels, checks the interval again and rebuilds the pilot table. startTimer and
 * stopTimer are a pair: the timer, the text-change connection and the diagnostics request are
 * taken in one and given back in the other. mObserving and mDiagnosticsOn keep the last two from
 * being taken twice.
 */
#include "profiles_and_gps/device_windows/NQLDebugWindowController.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "devices/DeviceController.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

namespace {
// Serves as the table's headings and as the names cellText compares with, so a changed string must
// be changed there too or its column shows "Empty".
const char* const k_Pilot_Columns[3] = {"Channel", "PN", "Signal Strength"};
}

// The timer's callback captures a bare this and must not fire after the object is gone.
NQLDebugWindowController::~NQLDebugWindowController() {
  if (mDisplayDynamicDataTimer) mDisplayDynamicDataTimer->invalidate();
}

NQLDebugWindowController* NQLDebugWindowController::existing() { return Shared_Dialog<NQLDebugWindowController>::existing(); }

NQLDebugWindowController* NQLDebugWindowController::sharedWindowController(devices::DeviceController* device) {
  if (device) {
    // The flag is set before the periodic task is run, so that task already sees the window as
    // showing.
    device->setDebugWindowShowing(true);
    device->privatePeriodicTask();
  }
  NQLDebugWindowController* controller = Shared_Dialog<NQLDebugWindowController>::get();
  controller->window();
  // Opened again for another device: the first one's diagnostics go off before the window moves.
  if (controller->mDiagnosticsOn && controller->device() != device) controller->stopTimer();
  controller->setCurrentDeviceController(device);
  // Comes after the device is set, since startTimer turns diagnostics on for whatever mDevice then
  // is.
  controller->startTimer();
  controller->showWindow();
  return controller;
}

// The interval in seconds, held to at least 1: "0.2" gives 1.0 and "2.5" gives 2.5. Before the
// field exists the answer is 1.0.
double NQLDebugWindowController::typedInterval() const {
  const double typed = mTimerInterval ? fnd::doubleValue(mTimerInterval->text().toStdString()) : 1.0;
  return typed < 1.0 ? 1.0 : typed;
}

void NQLDebugWindowController::startTimer() {
  if (!window()) return;
  // Starting again replaces the running timer; two live timers would refresh the window twice per
  // interval.
  if (mDisplayDynamicDataTimer) mDisplayDynamicDataTimer->invalidate();
  mDisplayDynamicDataTimer =
      Dialog_Loop().scheduleTimer(typedInterval(), true, [this](fnd::Timer&) { updateDynamicValues(); });
  // Connected once, as a second connection would run the handler twice for one keystroke.
  if (!mObserving) {
    QObject::connect(mTimerInterval, &QLineEdit::textChanged, mTimerInterval, [this] { intervalHasBeenChanged(); });
    mObserving = true;
  }
  // The device counts its callers: this window is one caller however often it starts its timer.
  if (mDevice && !mDiagnosticsOn) {
    mDevice->enableDiagnostics();
    mDiagnosticsOn = true;
  }
}

void NQLDebugWindowController::stopTimer() {
  Log_Line("stopTimer - Turning Off Diagnostics");
  // Must run while mDevice is still the device that diagnostics were turned on for, so that
  // device's count of callers comes out even. Clearing the flag afterwards makes a repeated stop
  // harmless to the count.
  if (mDevice && mDiagnosticsOn) mDevice->disableDiagnostics();
  mDiagnosticsOn = false;
  // A lambda cannot be named to disconnect, so the connection is found by signal and receiver,
  // with the field itself as receiver.
  if (mObserving && mTimerInterval) QObject::disconnect(mTimerInterval, &QLineEdit::textChanged, mTimerInterval, nullptr);
  mObserving = false;
  if (mDisplayDynamicDataTimer) mDisplayDynamicDataTimer->invalidate();
  mDisplayDynamicDataTimer.reset();
}

// Runs on a change of the text and also at the end of a refresh. If the timer's interval still
// equals the typed one, nothing restarts; going from 1.0 to 5 stops the timer and the last step
// starts it again at 5 seconds.
void NQLDebugWindowController::intervalHasBeenChanged() {
  if (!window()) return;
  if (fnd::doubleValue(mTimerInterval->text().toStdString()) < 1.0) {
    // Without the blocker, setText would call this method again from inside itself. The correction
    // acts while typing: a leading "0" turns into "1.0" at once.
    const QSignalBlocker quiet(mTimerInterval);
    mTimerInterval->setText("1.0");
  }
  if (isTimerRunning()) {
    if (mDisplayDynamicDataTimer->timeInterval() != typedInterval()) stopTimer();
  }
  if (!isTimerRunning()) startTimer();
}

void NQLDebugWindowController::updateDynamicValues() {
  devices::DeviceController* d = mDevice;
  if (!window()) return;
  if (d) {
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    auto n = [](long long v) { return QString::number(v); };
    mCurrentService->setText(q(d->serviceType()));
    mSignalStrength->setText(q(d->signalStrengthAsString()));
    mRSSI->setText(q(d->signalStrengthAsString()));
    // The indicator is 1 when not roaming. When roaming it is the device's ERI, except that 1
    // becomes 0 so it cannot be mistaken for the not-roaming value; an ERI of 5 stays 5.
    int roam = 1;
    if (d->isRoaming()) {
      roam = d->getERI();
      if (roam == 1) roam = 0;
    }
    mRoamIndicator->setText(n(roam));
    mChannel->setText(n(d->getChannel()));
    mSID->setText(n(d->systemID()));
    mNID->setText(n(d->getNID()));
    mPacketZoneID->setText(n(d->getPacketZoneID()));
    mPacketCallCtrlState->setText(q(devices::DeviceController::stringForState(d->connectionState())));
    mMIPErrorCode->setText(n(d->lastMIPError()));
    d->readNetworkAddresses();
    mIPAddress->setText(q(d->getIPAddress()));
    mPN->setText(n(d->getPN()));
    mDominantPN->setText(n(d->getDominantPN()));
    mSubnetColorCode->setText(n(d->getSubnetColorCode()));
    mSubnetID->setText(n(d->getSubnetID()));
    mHDRSessionState->setText(q(d->getSessionState()));
    // A zero index is not shown; the last nonzero one stays on screen.
    if (const int mac = d->getMACIndex(); mac != 0) mMACIndex->setText(n(mac));
    mUATI024->setText(q(d->getUAT1024()));
    mAN_AAA->setText(d->getAA_ANA() == 1 ? "Authenticated" : "Not Authenticated");
    // Two decimals: a rate of 0.5 reads "0.50".
    mPacketErrorRate->setText(q(fmt::format("{:01.2f}", double(d->getPacketErrorRate()))));
    mFrameErrorRate->setText(q(fmt::format("{:01.2f}", double(d->getFrameErrorRate()))));
    mDRCRequest->setText(n(d->getDRCRequest()));
    mP_Rev->setText(n(d->getPRev()));
    const bool dual = d->supportsDualMode();
    if (dual) mWorkMode->setText(n(d->workMode()));
    // Value and caption are hidden together, or a lone "Work Mode:" would remain for a device
    // without dual mode.
    mWorkMode->setVisible(dual);
    mWorkModeLabel->setVisible(dual);
    mPilotClassification->setText("ACTIVE");
  }
  // Runs without a device too. The pilot table then empties, while the labels keep their last
  // text.
  intervalHasBeenChanged();
  reloadPilotTable();
}

int NQLDebugWindowController::numberOfRows() const {
  if (!mDevice) {
    Log_Line("Pilots: No Current Device");
    return 0;
  }
  const int count = mDevice->getServicePilotCount();
  Log_Line(fmt::format("Pilots: {}", count));
  return count;
}

std::string NQLDebugWindowController::cellText(const std::string& column, int row) const {
  if (!mDevice) return "Empty";
  int channel = 0, pn = 0, signal = 0;
  // The device fills the three numbers through references; they start at 0, so a value it leaves
  // untouched shows as 0. One call serves one cell, so four pilots take twelve calls per refresh.
  mDevice->getServicePilotChannel(channel, pn, signal, row);
  if (column == "Channel") return fmt::format("{}", channel);
  if (column == "PN") return fmt::format("{}", pn);
  if (column == "Signal Strength") return fmt::format("{}", signal);
  return "Empty";
}

void NQLDebugWindowController::reloadPilotTable() {
  const int rows = numberOfRows();
  mPNTable->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c)
      mPNTable->setItem(r, c, new QTableWidgetItem(QString::fromStdString(cellText(k_Pilot_Columns[c], r))));
}

void NQLDebugWindowController::windowWillClose() {
  // Goes first, while mDevice is still set, so diagnostics are turned off before the other device
  // flags are cleared and the shared instance is forgotten.
  stopTimer();
  if (mDevice) {
    mDevice->setDetailedDriverLogging(false);
    mDevice->setDebugWindowShowing(false);
  }
  Shared_Dialog<NQLDebugWindowController>::forget(this);
}

QWidget* NQLDebugWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Device Debug Information");
  auto* layout = new QVBoxLayout(dialog);
  auto* columns = new QHBoxLayout();
  auto* left = new QFormLayout();
  auto* right = new QFormLayout();
  mCurrentService = addValueRow(left, "Current Service:", "mCurrentService");
  mSignalStrength = addValueRow(left, "Signal Strength:", "mSignalStrength");
  mRSSI = addValueRow(left, "RSSI:", "mRSSI");
  mRoamIndicator = addValueRow(left, "Roam Indicator:", "mRoamIndicator");
  mChannel = addValueRow(left, "Channel:", "mChannel");
  mSID = addValueRow(left, "SID:", "mSID");
  mNID = addValueRow(left, "NID:", "mNID");
  mPacketZoneID = addValueRow(left, "Packet Zone ID:", "mPacketZoneID");
  mPacketCallCtrlState = addValueRow(left, "Packet Call State:", "mPacketCallCtrlState");
  mMIPErrorCode = addValueRow(left, "MIP Error Code:", "mMIPErrorCode");
  mIPAddress = addValueRow(left, "IP Address:", "mIPAddress");
  mP_Rev = addValueRow(left, "P_Rev:", "mP_Rev");
  mFrameErrorRate = addValueRow(left, "Frame Error Rate:", "mFrameErrorRate");
  mPN = addValueRow(right, "PN:", "mPN");
  mDominantPN = addValueRow(right, "Dominant PN:", "mDominantPN");
  mSubnetColorCode = addValueRow(right, "Subnet Color Code:", "mSubnetColorCode");
  mSubnetID = addValueRow(right, "Subnet ID:", "mSubnetID");
  mHDRSessionState = addValueRow(right, "HDR Session State:", "mHDRSessionState");
  mMACIndex = addValueRow(right, "MAC Index:", "mMACIndex");
  mUATI024 = addValueRow(right, "UATI024:", "mUATI024");
  mAN_AAA = addValueRow(right, "AN-AAA:", "mAN_AAA");
  mPacketErrorRate = addValueRow(right, "Packet Error Rate:", "mPacketErrorRate");
  mDRCRequest = addValueRow(right, "DRC Request:", "mDRCRequest");
  mWorkMode = addValueRow(right, "Work Mode:", "mWorkMode");
  // The form layout made the caption itself, so it can be fetched only after the row is added;
  // updateDynamicValues needs it to hide the whole row.
  mWorkModeLabel = qobject_cast<QLabel*>(right->labelForField(mWorkMode));
  if (mWorkModeLabel) mWorkModeLabel->setObjectName("mWorkModeLabel");
  mPilotClassification = addValueRow(right, "Pilot Classification:", "mPilotClassification");
  columns->addLayout(left);
  columns->addLayout(right);
  layout->addLayout(columns);
  mPNTable = new QTableWidget(0, 3);
  mPNTable->setObjectName("mPNTable");
  mPNTable->setHorizontalHeaderLabels({k_Pilot_Columns[0], k_Pilot_Columns[1], k_Pilot_Columns[2]});
  mPNTable->horizontalHeader()->setStretchLastSection(true);
  mPNTable->setMinimumHeight(110);
  layout->addWidget(mPNTable);
  auto* interval = new QFormLayout();
  // The starting text is set before startTimer connects the signal, so building the window does
  // not start a timer.
  mTimerInterval = new QLineEdit("1.0");
  mTimerInterval->setObjectName("mTimerInterval");
  mTimerInterval->setMaximumWidth(80);
  interval->addRow("Refresh (seconds):", mTimerInterval);
  layout->addLayout(interval);
  return dialog;
}

}  // namespace pgs
