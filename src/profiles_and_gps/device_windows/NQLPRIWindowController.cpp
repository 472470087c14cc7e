/*
 * Shows a device's PRI version and checksum in a shared, non-modal window, reading both once per
 * opening rather than on a timer.
 */
#include "profiles_and_gps/device_windows/NQLPRIWindowController.h"

#include <QFormLayout>
#include <QLineEdit>

#include "devices/DeviceController.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

NQLPRIWindowController* NQLPRIWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLPRIWindowController* controller = Shared_Dialog<NQLPRIWindowController>::get();
  controller->window();
  controller->setCurrentDeviceController(device);
  // Both fields are rewritten on each opening, and emptied without a device, so values of an
  // earlier device never remain. window() must come first, as loadWindow creates the fields.
  controller->mPRIVersion->setText(device ? QString::fromStdString(device->PRIVersion()) : QString());
  controller->mPRIChecksum->setText(device ? QString::fromStdString(device->PRIChecksum()) : QString());
  controller->showWindow();
  return controller;
}

// Tells the shared holder to drop this window when it closes.
void NQLPRIWindowController::windowWillClose() { Shared_Dialog<NQLPRIWindowController>::forget(this); }

QWidget* NQLPRIWindowController::loadWindow() {
  QWidget* dialog = makeDialog("PRI Version");
  auto* form = new QFormLayout(dialog);
  mPRIVersion = addValueRow(form, "PRI Version:", "mPRIVersion");
  mPRIChecksum = addValueRow(form, "PRI Checksum:", "mPRIChecksum");
  return dialog;
}

}  // namespace pgs
