/*
 * Runs a modal settings dialog tied to one device controller. An entry point first makes sure
 * there is a window, then calls a virtual load function that sets the device and title, then
 * starts the modal run, so a subclass can fill its controls in between. OK goes through the
 * virtual saveSettings before the window closes, while Cancel just closes it. A flag cleared at
 * the start of a run and set by the first stop keeps the run from being ended twice.
 */
#include "settings_and_logs/NQLDeviceSettings.h"

#include <QBoxLayout>
#include <QPushButton>

#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/HardwareTreeServices.h"
#include "foundation/ModalSession.h"
#include "foundation/Strings.h"

namespace sal {

int NQLDeviceSettings::runModalWithDeviceName(const std::string& name, const std::string& interfaceKey) {
  if (!window()) return fnd::kModalResponseAbort;
  loadSettingsWithDeviceName_withInterfaceKey(name, interfaceKey);
  return runModal();
}

int NQLDeviceSettings::runModalWithDevice(const std::shared_ptr<devices::DeviceController>& device) {
  if (!window()) return fnd::kModalResponseAbort;
  loadSettingsWithDevice(device);
  return runModal();
}

std::shared_ptr<devices::DeviceController> NQLDeviceSettings::deviceForInterfaceKey(const std::string& interfaceKey) {
  std::string serviceID = interfaceKey;
  // "State:/Network/Service/ABC/IPv4" becomes "ABC"; a key with neither part is searched for
  // unchanged.
  fnd::replaceAll(serviceID, "State:/Network/Service/", "");
  fnd::replaceAll(serviceID, "/IPv4", "");
  // The tree hands out a plain pointer, so shared_from_this is needed to make the caller a
  // co-owner that keeps the controller alive.
  if (devices::HardwareTreeServices* tree = devices::HardwareTreeServices::shared())
    if (devices::DeviceController* found = tree->findDeviceWithInterfaceKey(serviceID))
      return found->shared_from_this();
  return nullptr;
}

bool NQLDeviceSettings::hasControllerAndBackPanel() {
  devices::HardwareTreeServices* tree = devices::HardwareTreeServices::shared();
  return app::tarvelCMAppDelegate() && tree && tree->hasBackPanel();
}

void NQLDeviceSettings::setDeviceName_withInterfaceKey(const std::string&, const std::string& interfaceKey) {
  // The name plays no part in the search, and a key without a match replaces the current device
  // with null.
  setDevice(deviceForInterfaceKey(interfaceKey));
}

void NQLDeviceSettings::loadSettingsWithDeviceName_withInterfaceKey(const std::string& name,
                                                                   const std::string& interfaceKey) {
  setDeviceName_withInterfaceKey(name, interfaceKey);
  setTitle(fnd::substitute("Device: %@", name));
}

void NQLDeviceSettings::loadSettingsWithDevice(const std::shared_ptr<devices::DeviceController>& device) {
  if (!hasControllerAndBackPanel()) return;
  setDevice(device);
  setTitle(fnd::substitute("Device: %@", device ? device->productName().value_or(std::string()) : std::string()));
}

void NQLDeviceSettings::doOK() {
  // Saving comes first because it reads the controls, and closing ends the modal run, after which
  // the caller may destroy the dialog.
  saveSettings();
  close();
}

int NQLDeviceSettings::runModal() {
  mModalStopped = false;
  return app::NQLWindowController::runModal();
}

void NQLDeviceSettings::stopModal() {
  // Closing can reach this by more than one route; the flag lets the first one through.
  if (mModalStopped || !isModal()) return;
  mModalStopped = true;
  app::NQLWindowController::stopModal();
}

QDialog* NQLDeviceSettings::makeDialog(const std::string& title) {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(windowNibName()));
  dialog->setWindowTitle(QString::fromStdString(title));
  return dialog;
}

void NQLDeviceSettings::addCancelAndOKButtons(QBoxLayout* layout) {
  auto* row = new QHBoxLayout();
  mCancelButton = new QPushButton("Cancel");
  mCancelButton->setObjectName("mCancelButton");
  mOKButton = new QPushButton("OK");
  mOKButton->setObjectName("mOKButton");
  mOKButton->setDefault(true);
  row->addStretch(1);
  row->addWidget(mCancelButton);
  row->addWidget(mOKButton);
  layout->addLayout(row);
  // The handlers capture this object, so it must outlive the buttons.
  QObject::connect(mOKButton, &QPushButton::clicked, [this] { doOK(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, [this] { close(); });
}

void NQLDeviceSettings::setTitle(const std::string& title) {
  if (QWidget* w = window()) w->setWindowTitle(QString::fromStdString(title));
}

}  // namespace sal
