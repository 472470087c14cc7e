/*
 * Runs a modal dialog that unlocks its OK button step by step. Edits in the fields arrive through
 * connections made by setupNotifications, the device judges the MSL, and fieldHasBeenChanged
 * combines that answer with the two key fields. OK hands the key to the device and closes; closing
 * in turn removes the connections and ends the modal run.
 */
#include "profiles_and_gps/device_windows/NQLChangeAKeyWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/DeviceController.h"

namespace pgs {

int NQLChangeAKeyWindowController::sharedWindowController(devices::DeviceController* device) {
  // The controller lives on the stack, which works because runModal does not return until the
  // dialog has ended.
  NQLChangeAKeyWindowController controller;
  // The window comes first: setupNotifications connects the fields that loadWindow creates.
  controller.window();
  controller.setCurrentDeviceController(device);
  controller.setupNotifications();
  controller.runModal();
  return 0;
}

void NQLChangeAKeyWindowController::setupNotifications() {
  mMSLValid = false;
  // A second call still clears the accepted MSL but adds no duplicate connections.
  if (mObserving || !window()) return;
  mObserving = true;
  // editingFinished comes on Return or loss of focus, so the device is not asked at every
  // keystroke of the MSL.
  QObject::connect(mMSL, &QLineEdit::editingFinished, mMSL, [this] { mslHasBeenChanged(); });
  QObject::connect(mAkey, &QLineEdit::textChanged, mAkey, [this] { fieldHasBeenChanged(); });
  QObject::connect(mConfirmAkey, &QLineEdit::textChanged, mConfirmAkey, [this] { fieldHasBeenChanged(); });
  fieldHasBeenChanged();
}

void NQLChangeAKeyWindowController::mslHasBeenChanged() {
  // A result of 0 counts as acceptance. Without a device the MSL stays unaccepted and OK stays
  // disabled.
  if (mDevice && mDevice->changeMSLLock(mMSL->text().toStdString(), false) == 0) mMSLValid = true;
  fieldHasBeenChanged();
}

void NQLChangeAKeyWindowController::fieldHasBeenChanged() {
  const QString akey = mAkey->text();
  // Two equal keys of 25 characters leave OK disabled; two equal keys of 26 enable it once the MSL
  // was accepted.
  mOKButton->setEnabled(akey == mConfirmAkey->text() && akey.size() == 26 && mMSLValid);
}

void NQLChangeAKeyWindowController::doOK() {
  if (mDevice) mDevice->setAKey(mAkey->text().toStdString());
  close();
}

void NQLChangeAKeyWindowController::windowWillClose() {
  if (mObserving) {
    // The connections use the field itself as receiver, so naming it twice removes just those
    // whose lambdas hold `this`.
    QObject::disconnect(mMSL, nullptr, mMSL, nullptr);
    QObject::disconnect(mAkey, nullptr, mAkey, nullptr);
    QObject::disconnect(mConfirmAkey, nullptr, mConfirmAkey, nullptr);
    mObserving = false;
  }
  stopModal();
}

QWidget* NQLChangeAKeyWindowController::loadWindow() {
  QWidget* dialog = makeDialog("A-Key Entry");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  // The field pointer is passed by reference so that the helper fills the member itself.
  auto field = [&](QLineEdit*& f, const char* name, const char* label, bool secret) {
    f = new QLineEdit();
    f->setObjectName(name);
    if (secret) f->setEchoMode(QLineEdit::Password);
    f->setMinimumWidth(260);
    form->addRow(label, f);
  };
  field(mMSL, "mMSL", "MSL:", true);
  field(mAkey, "mAkey", "A-Key:", true);
  field(mConfirmAkey, "mConfirmAkey", "Confirm A-Key:", true);
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Cancel", "mCancelButton", [this] { close(); }));
  mOKButton = makeButton("OK", "mOKButton", [this] { doOK(); });
  mOKButton->setDefault(true);
  row->addWidget(mOKButton);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
