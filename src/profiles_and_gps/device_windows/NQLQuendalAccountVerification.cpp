/*
 * Runs a modal reminder with a time limit and answers whether GPS may go on. Both buttons stop the
 * timer, end the modal run with a result and close the window; the timer simply takes the "later"
 * path. Whether GPS is stopped and its drawer panel closed on the way out depends on mSkipStopGPS,
 * which starts false and is changed only by the "connect now" path.
 */
#include "profiles_and_gps/device_windows/NQLQuendalAccountVerification.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"

namespace pgs {

namespace {
constexpr double k_Close_Seconds = 30.0;
}

// The timer's callback holds this object's address, so the timer must not outlive it.
NQLQuendalAccountVerification::~NQLQuendalAccountVerification() { stopTimer(); }

int NQLQuendalAccountVerification::doModalQuendalAccountVerification() {
  NQLQuendalAccountVerification controller;
  if (!controller.window()) return 0;
  controller.startTimer();
  const int result = controller.runModal();
  controller.stopTimer();
  controller.window()->hide();
  // A window closed by its close box counts as "later".
  return result == 0 || result == 1 ? result : 1;
}

void NQLQuendalAccountVerification::doConnectNowClick() {
  GPS_Device* gps = GPSManager::sharedGPSManager().currentGPSDevice();
  devices::DeviceController* device = Controller_Of(gps);
  setCurrentDeviceController(device);
  if (device) device->connectUsingDelegate();
  stopTimer();
  int result = 0;
  if (gps) {
    // With quick connect set or the device already connected, the result stays 0 and GPS is left
    // running. Otherwise, also when the GPS device has no controller, the result is 1 and GPS is
    // stopped below.
    const bool quick = device && device->delegate() && device->delegate()->isQuickConnectSet();
    const bool connected = device && device->isConnected();
    if (!quick && !connected) {
      result = 1;
      mSkipStopGPS = false;
    } else {
      mSkipStopGPS = true;
    }
  }
  if (!mSkipStopGPS) {
    GPSManager::sharedGPSManager().stopGPS();
    Close_GPS_Drawer_Panel(true);
  }
  endModal(result);
  close();
}

void NQLQuendalAccountVerification::doConnectLaterClick() {
  if (!mSkipStopGPS) {
    GPSManager::sharedGPSManager().stopGPS();
    Close_GPS_Drawer_Panel(true);
  }
  stopTimer();
  endModal(1);
  close();
}

void NQLQuendalAccountVerification::startTimer() {
  // Stopping first means a second start replaces the running timer instead of adding another.
  stopTimer();
  // The mode set includes the modal mode because the window is up in a modal run for the whole
  // wait.
  mCloseWindowTimer = Dialog_Loop().scheduleTimer(
      k_Close_Seconds, false, [this](fnd::Timer&) { doConnectLaterClick(); }, fnd::ModeSet::DefaultAndModal());
}

void NQLQuendalAccountVerification::stopTimer() {
  if (mCloseWindowTimer) mCloseWindowTimer->invalidate();
  // Dropping the pointer makes further calls harmless; the button handlers, the modal function and
  // the destructor all call this.
  mCloseWindowTimer.reset();
}

QWidget* NQLQuendalAccountVerification::loadWindow() {
  QWidget* dialog = makeDialog("Account Verification");
  auto* layout = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout();
  mLogoIcon = new QLabel();
  mLogoIcon->setObjectName("mLogoIcon");
  setApplicationIcon(mLogoIcon);
  top->addWidget(mLogoIcon, 0, Qt::AlignTop);
  auto* text = new QLabel(
      "Your account has not been verified on the mobile network for more than 30 days. Connect now so that "
      "GPS can go on working.");
  text->setObjectName("mMessage");
  text->setWordWrap(true);
  text->setMinimumWidth(360);
  top->addWidget(text, 1);
  layout->addLayout(top);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Connect Later", "mConnectLaterButton", [this] { doConnectLaterClick(); }));
  mConnectNowButton = makeButton("Connect Now", "mConnectNowButton", [this] { doConnectNowClick(); });
  mConnectNowButton->setDefault(true);
  row->addWidget(mConnectNowButton);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
