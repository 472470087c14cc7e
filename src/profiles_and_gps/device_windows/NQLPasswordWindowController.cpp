/*
 * Takes a user name and a password, each typed twice, and writes them to the device. Each edit of
 * a field runs one check that decides whether OK is enabled, so the write itself tests nothing
 * again. The dialog object is shared: opening it again returns the same one, pointed at the given
 * device, until closing the window forgets it.
 */
#include "profiles_and_gps/device_windows/NQLPasswordWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/DeviceController.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

NQLPasswordWindowController* NQLPasswordWindowController::sharedWindowController(devices::DeviceController* device) {
  NQLPasswordWindowController* controller = Shared_Dialog<NQLPasswordWindowController>::get();
  // The window comes first because the check below reads widgets that loadWindow creates.
  controller->window();
  controller->setCurrentDeviceController(device);
  controller->fieldHasBeenChanged();
  controller->showWindow();
  return controller;
}

void NQLPasswordWindowController::fieldHasBeenChanged() {
  // The button is created after the four fields, so a button that exists means the fields exist
  // too.
  if (!mOKButton) return;
  const QString user = mUserName->text(), password = mPassword->text();
  // The shortest pair accepted has 7 and 6 characters: "abcdefg" with "secret" passes once both
  // are confirmed, "abcdef" does not.
  mOKButton->setEnabled(user.size() > 6 && password.size() > 5 && user == mConfirmUserName->text() &&
                        password == mConfirmPassword->text());
}

void NQLPasswordWindowController::doOK() {
  // Without a device nothing is written, yet the window still closes.
  if (mDevice) mDevice->setNai(mUserName->text().toStdString(), mPassword->text().toStdString());
  close();
}

void NQLPasswordWindowController::windowWillClose() { Shared_Dialog<NQLPasswordWindowController>::forget(this); }

QWidget* NQLPasswordWindowController::loadWindow() {
  QWidget* dialog = makeDialog("User Name and Password");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  auto field = [&](QLineEdit*& f, const char* name, const char* label, bool secret) {
    f = new QLineEdit();
    f->setObjectName(name);
    if (secret) f->setEchoMode(QLineEdit::Password);
    f->setMinimumWidth(260);
    form->addRow(label, f);
    QObject::connect(f, &QLineEdit::textChanged, f, [this] { fieldHasBeenChanged(); });
  };
  field(mUserName, "mUserName", "User Name:", false);
  field(mConfirmUserName, "mConfirmUserName", "Confirm User Name:", false);
  field(mPassword, "mPassword", "Password:", true);
  field(mConfirmPassword, "mConfirmPassword", "Confirm Password:", true);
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
