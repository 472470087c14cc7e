#pragma once
// NQLChangeAKeyWindowController: manual A-key entry. The device must accept the MSL first; OK is
// enabled only when the A-key is exactly 26 characters and equals its confirmation. A new
// instance each time, modal.

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLineEdit;
class QPushButton;

namespace pgs {

class NQLChangeAKeyWindowController : public Device_Window {
 public:
  NQLChangeAKeyWindowController() : Device_Window("NQLChangeAKey") {}
  std::string Class_Name() const override { return "NQLChangeAKeyWindowController"; }

  // Shows a new dialog for `device` and runs it modally; answers 0.
  static int sharedWindowController(devices::DeviceController* device);

  void setupNotifications();
  void mslHasBeenChanged();
  void fieldHasBeenChanged();
  void doOK();
  void windowWillClose() override;
  bool mslValid() const { return mMSLValid; }

  QLineEdit* mMSL = nullptr;
  QLineEdit* mAkey = nullptr;
  QLineEdit* mConfirmAkey = nullptr;
  QPushButton* mOKButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  bool mMSLValid = false;
  bool mObserving = false;
};

}  // namespace pgs
