#pragma once
// NQLPasswordWindowController: the NAI (user name) and password entry. OK is enabled only when the
// user name has more than 6 characters, the password more than 5, and both equal their
// confirmations; it writes both to the device. Shared instance, not modal.

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLineEdit;
class QPushButton;

namespace pgs {

class NQLPasswordWindowController : public Device_Window {
 public:
  NQLPasswordWindowController() : Device_Window("NQLPassword") {}
  std::string Class_Name() const override { return "NQLPasswordWindowController"; }

  static NQLPasswordWindowController* sharedWindowController(devices::DeviceController* device);

  void fieldHasBeenChanged();
  void doOK();
  void windowWillClose() override;

  QLineEdit* mUserName = nullptr;
  QLineEdit* mConfirmUserName = nullptr;
  QLineEdit* mPassword = nullptr;
  QLineEdit* mConfirmPassword = nullptr;
  QPushButton* mOKButton = nullptr;

 protected:
  QWidget* loadWindow() override;
};

}  // namespace pgs
