/*
 * Shows the device's IP address in a shared window and re-reads it every five seconds. Opening
 * binds the device, fills the field and replaces the timer; closing ends the timer and gives up
 * the shared instance.
 */
#include "profiles_and_gps/device_windows/NQLIPWindowController.h"

#include <QFormLayout>
#include <QLineEdit>

#include "devices/DeviceController.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

NQLIPWindowController::~NQLIPWindowController() {
  // The timer's callback holds a plain pointer to this controller, so it must not fire after
  // destruction.
  if (mDisplayDynamicDataTimer) mDisplayDynamicDataTimer->invalidate();
}

NQLIPWindowController* NQLIPWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLIPWindowController* controller = Shared_Dialog<NQLIPWindowController>::get();
  // Builds the field before updateDynamicValues writes to it.
  controller->window();
  controller->setCurrentDeviceController(device);
  controller->updateDynamicValues();
  // Reopening would otherwise leave the earlier timer running beside the new one.
  if (controller->mDisplayDynamicDataTimer) controller->mDisplayDynamicDataTimer->invalidate();
  controller->mDisplayDynamicDataTimer =
      Dialog_Loop().scheduleTimer(5.0, true, [controller](fnd::Timer&) { controller->updateDynamicValues(); });
  controller->showWindow();
  return controller;
}

void NQLIPWindowController::updateDynamicValues() {
  if (!window()) return;
  std::string address;
  if (mDevice) {
    // Refreshes the addresses before one is fetched. Without a device the field is cleared.
    mDevice->readNetworkAddresses();
    address = mDevice->getIPAddress();
  }
  mIPAddress->setText(QString::fromStdString(address));
}

void NQLIPWindowController::windowWillClose() {
  if (mDisplayDynamicDataTimer) mDisplayDynamicDataTimer->invalidate();
  mDisplayDynamicDataTimer.reset();
  // Comes last, after the members have been used.
  Shared_Dialog<NQLIPWindowController>::forget(this);
}

QWidget* NQLIPWindowController::loadWindow() {
  QWidget* dialog = makeDialog("IP Address");
  auto* form = new QFormLayout(dialog);
  mIPAddress = addValueRow(form, "IP Address:", "mIPAddress");
  return dialog;
}

}  // namespace pgs
