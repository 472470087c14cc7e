/*
 * Runs the modal dialog in which the user types a code to lock or unlock a modem, or to switch the
 * SIM lock on devices that support it. sharedWindowController prepares the one shared dialog,
 * marks the device as having a lock change in progress and enters the modal loop; doOK and
 * doCancel leave that loop. doOK picks the device call from the lock flag and the kind of device,
 * then updates GPS, the device manager and the alerts according to the result. A refused code
 * leaves the loop running so the user can try again.
 */
#include "profiles_and_gps/device_windows/NQLLockUnlockWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"
#include "devices/Device_Manager_Window.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/device_windows/Dialog_Alerts.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

namespace {
app::Controller_Device_Manager_Services* Device_Manager_Role() {
  return app::Controller_Role<app::Controller_Device_Manager_Services>();
}
}  // namespace

NQLLockUnlockWindowController* NQLLockUnlockWindowController::shared() {
  return Shared_Dialog<NQLLockUnlockWindowController>::get();
}

// The order matters: window() comes first because the field and button must exist before they are
// cleared and labelled, and the device is set before the flag because setLockFlag asks it which
// wording to use. The in-progress mark is raised before the modal loop, since doOK and doCancel
// take it down from inside that loop.
int NQLLockUnlockWindowController::sharedWindowController(devices::DeviceController* device, bool lock) {
  NQLLockUnlockWindowController* controller = shared();
  controller->window();
  controller->setCurrentDeviceController(device);
  controller->clearEntryField();
  controller->setLockFlag(lock);
  if (device) device->setLockStateChangeInProgress(true);
  controller->runModal();
  return 0;
}

void NQLLockUnlockWindowController::setLockFlag(bool lock) {
  mLock = lock;
  // The flag is stored even without a button, so only the label is skipped.
  if (!mOKButton) return;
  const bool sim = mDevice && mDevice->supportsAutoLock();
  std::string key, fallback;
  if (sim) {
    key = lock ? "Button_Disable" : "Button_Enable";
    fallback = lock ? "Disable" : "Enable";
  } else {
    key = lock ? "Button_Lock" : "Button_Unlock";
    fallback = lock ? "Lock" : "Unlock";
  }
  mOKButton->setText(QString::fromStdString(Localized(key, fallback)));
}

void NQLLockUnlockWindowController::clearEntryField() {
  if (mLockCode) mLockCode->clear();
}

void NQLLockUnlockWindowController::doOK() {
  devices::DeviceController* d = mDevice;
  if (!d) return;
  const std::string code = mLockCode->text().toStdString();
  const bool sim = d->supportsAutoLock();
  bool puked = false;
  int result = 0;
  if (sim) {
    // On a SIM device a set mLock means switching the SIM lock off: the button reads Disable,
    // false is passed here, and the kSIMLockDisabledAlert title follows on success.
    result = d->changeAutoLockStatus(code, !mLock, puked);
    puked = d->requirePUK();
  } else if (mLock) {
    result = d->lockModem(code);
  } else {
    // The device gets the typed code behind a fixed prefix, so 1234 is sent as UNLOCK1234.
    result = d->unlockModem("UNLOCK" + code);
  }

  // puked stays false outside the SIM branch, so only a SIM device can end here. Another try in
  // this dialog is pointless, so it is closed before the alert and the in-progress mark is
  // removed.
  if (result != 0 && puked) {
    close();
    endModal(1);
    Show_Dialog_Alert({Localized("kSIMpinBlockedAlert", "kSIMpinBlockedAlert"),
                       Localized("kSIMpinBlockedAlertInfo", "kSIMpinBlockedAlertInfo")});
    d->setLockStateChangeInProgress(false);
    d->updateModemLockStatus();
    return;
  }
  // Result 101 changes only the alert's title; the text below it is the same for each failure. The
  // modal loop is not ended and the in-progress mark stays up, because the attempt is still open.
  if (result != 0) {
    const std::string title = result == 101 ? "kDeviceBusyAlert" : "kErrorDetectedAlert";
    Show_Dialog_Alert({Localized(title, title), Localized("kWrongLockCodeAlertInfo", "kWrongLockCodeAlertInfo")});
    return;
  }

  GPSManager& gps = GPSManager::sharedGPSManager();
  if (mLock) gps.clearCurrentGPSDevice(GPS_Device_Of(d));
  else gps.setCurrentGPSDevice(GPS_Device_Of(d));
  devices::DeviceManagerDelegate* manager = d->delegate();
  if (manager) manager->checkUI();
  if (sim) {
    const std::string title = mLock ? "kSIMLockDisabledAlert" : "kSIMLockEnabledAlert";
    Show_Dialog_Alert({Localized(title, title), "", true});
  } else {
    const std::string title = mLock ? "kModemLockedAlert" : "kModemUnlockAlert";
    const std::string info = mLock ? "kModemLockedAlertInfo" : "kModemUnlockAlertInfo";
    Show_Dialog_Alert({Localized(title, title), Localized(info, info), true});
  }
  app::Controller_Device_Manager_Services* role = Device_Manager_Role();
  if (role) role->Acknowledge_Device_Connecting(true, d);
  if (manager) manager->checkUI();
  d->setLockStateChangeInProgress(false);
  close();
  endModal(1);
  if (role)
    if (devices::Device_Manager_Window* window = role->Get_Device_Manager_Window())
      window->Change_State_Via_Enum_For_All_Service_Panels();
  // Runs from the run loop after this method has returned. It captures the manager rather than
  // this dialog, and is skipped after locking.
  if (!mLock && manager) Dialog_Loop().performAfterDelay(0.0, [manager] { manager->shouldBeConnected(); });
  gps.stopGPS();
}

void NQLLockUnlockWindowController::doCancel() {
  close();
  endModal(0);
  if (mDevice) mDevice->setLockStateChangeInProgress(false);
}

QWidget* NQLLockUnlockWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Lock / Unlock");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mLockCodeLabel = new QLabel("Lock code:");
  mLockCodeLabel->setObjectName("mLockCodeLabel");
  mLockCode = new QLineEdit();
  mLockCode->setObjectName("mLockCode");
  mLockCode->setEchoMode(QLineEdit::Password);
  mLockCode->setMinimumWidth(180);
  form->addRow(mLockCodeLabel, mLockCode);
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Cancel", "mCancelButton", [this] { doCancel(); }));
  mOKButton = makeButton("Lock", "mOKButton", [this] { doOK(); });
  mOKButton->setDefault(true);
  row->addWidget(mOKButton);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
