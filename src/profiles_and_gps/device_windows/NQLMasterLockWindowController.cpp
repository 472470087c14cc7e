/*
 * Asks for a code in a modal dialog and lets the device judge it, repeating until the device gives
 * a final answer or the user gives up. doMasterLockModal drives the loop, while doOK and doCancel
 * only end the modal run with 1 or 0.
 */
#include "profiles_and_gps/device_windows/NQLMasterLockWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/DeviceController.h"
#include "profiles_and_gps/device_windows/Dialog_Alerts.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

// Only a positive result asks again: 2 shows the alert and reopens the dialog, while 0 or -3 goes
// straight back to the caller. Without a device, OK also gives -1.
int NQLMasterLockWindowController::doMasterLockModal(devices::DeviceController* device) {
  for (;;) {
    NQLMasterLockWindowController* dialog = sharedWindowController(device);
    const int run = dialog->runModal();
    if (run != 1) return -1;  // Cancel or the close box
    const std::string code = dialog->enteredCode();
    const int result = device ? device->changeMSLLock(code, false) : -1;
    if (result < 1) return result;
    Show_Dialog_Alert({"Error Detected", "Please Re-Enter your Activation Code."});
  }
}

NQLMasterLockWindowController* NQLMasterLockWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLMasterLockWindowController* controller = Shared_Dialog<NQLMasterLockWindowController>::get();
  controller->window();
  // Each attempt starts empty; the field exists only once window() has built the dialog.
  controller->mEnterMSL->clear();
  controller->setCurrentDeviceController(device);
  return controller;
}

// Read after doOK has closed the dialog, so the text has to survive close().
std::string NQLMasterLockWindowController::enteredCode() const {
  return mEnterMSL ? mEnterMSL->text().toStdString() : std::string();
}

void NQLMasterLockWindowController::doOK() {
  endModal(1);
  close();
}

void NQLMasterLockWindowController::doCancel() {
  endModal(0);
  close();
}

QWidget* NQLMasterLockWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Master Lock");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mEnterMSL = new QLineEdit();
  mEnterMSL->setObjectName("mEnterMSL");
  mEnterMSL->setEchoMode(QLineEdit::Password);
  mEnterMSL->setMinimumWidth(180);
  form->addRow("Enter the lock code:", mEnterMSL);
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Cancel", "mCancelButton", [this] { doCancel(); }));
  QPushButton* ok = makeButton("OK", "mOKButton", [this] { doOK(); });
  ok->setDefault(true);
  row->addWidget(ok);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
