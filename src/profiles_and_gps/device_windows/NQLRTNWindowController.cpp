/*
 * Shows a device's identity, versions and refurbish data and offers a factory reset. The shared
 * window is pointed at the given device each time it is opened, and its rows are filled at that
 * moment, so later changes on the device appear only when updateStaticValues runs again. The reset
 * button schedules the command on the dialog loop and closes the window, which gives up the shared
 * instance.
 */
#include "profiles_and_gps/device_windows/NQLRTNWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "devices/DeviceController.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

// Unlike sharedWindowController this creates nothing; it answers null when no instance is held.
NQLRTNWindowController* NQLRTNWindowController::existing() { return Shared_Dialog<NQLRTNWindowController>::existing(); }

NQLRTNWindowController* NQLRTNWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLRTNWindowController* controller = Shared_Dialog<NQLRTNWindowController>::get();
  controller->window();
  // The device is set before the rows are filled, because updateStaticValues reads it from
  // mDevice.
  controller->setCurrentDeviceController(device);
  controller->updateStaticValues();
  controller->showWindow();
  return controller;
}

void NQLRTNWindowController::updateStaticValues() {
  devices::DeviceController* d = mDevice;
  // Without a device the rows keep what they showed before. The window() call also makes sure the
  // rows exist.
  if (!d || !window()) return;
  auto q = [](const std::string& s) { return QString::fromStdString(s); };
  mLifetimeBytes->setText(QString::number(qulonglong(d->getLifetimeBytes())));
  mStatus->setText(q(d->getRefurbishStatus()));
  mProvider->setText(q(d->manufacturer()));
  mDate->setText(q(d->getRefurbishDate()));
  mESN->setText(q(d->ESN()));
  // The ids appear in lower-case hex without padding: 0x12AB and 5 give "VID=0x12ab,PID=0x5".
  mHardwareID->setText(q(fmt::format("VID=0x{:x},PID=0x{:x}", d->venderID(), d->productID())));
  mFirmwareVersion->setText(q(d->firmwareVersion()));
  mPRLVersion->setText(q(d->PRLVersion().value_or("")));
  mMobileID->setText(q(d->MDNwithDashes(false)));
  mOriginalActivationDate->setText(q(d->getActivationDate()));
}

void NQLRTNWindowController::doResetClick() {
  devices::DeviceController* d = mDevice;
  // The callback captures the device and not this, because closing the window has the controller
  // deleted before the half second is over.
  if (d) Dialog_Loop().performAfterDelay(0.5, [d] { d->resetToFactorySettings(); });
  close();
}

void NQLRTNWindowController::windowWillClose() { Shared_Dialog<NQLRTNWindowController>::forget(this); }

QWidget* NQLRTNWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Reset to Factory");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mLifetimeBytes = addValueRow(form, "Lifetime Bytes:", "mLifetimeBytes");
  mStatus = addValueRow(form, "Refurbish Status:", "mStatus");
  mProvider = addValueRow(form, "Provider:", "mProvider");
  mDate = addValueRow(form, "Refurbish Date:", "mDate");
  mESN = addValueRow(form, "ESN:", "mESN");
  mHardwareID = addValueRow(form, "Hardware ID:", "mHardwareID");
  mFirmwareVersion = addValueRow(form, "Firmware Version:", "mFirmwareVersion");
  mPRLVersion = addValueRow(form, "PRL Version:", "mPRLVersion");
  mMobileID = addValueRow(form, "Mobile ID:", "mMobileID");
  mOriginalActivationDate = addValueRow(form, "Original Activation Date:", "mOriginalActivationDate");
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Reset to Factory", "mResetButton", [this] { doResetClick(); }));
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
