#pragma once
// NQLRTNWindowController: the reset-to-factory window with the device's refurbish data and the
// reset button, which resets the device half a second after the window has closed. Shared
// instance, not modal.

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLineEdit;

namespace pgs {

class NQLRTNWindowController : public Device_Window {
 public:
  NQLRTNWindowController() : Device_Window("NQLRTN") {}
  std::string Class_Name() const override { return "NQLRTNWindowController"; }

  static NQLRTNWindowController* sharedWindowController(devices::DeviceController* device);
  static NQLRTNWindowController* existing();
  void updateStaticValues();
  void doResetClick();
  void windowWillClose() override;

  QLineEdit *mLifetimeBytes = nullptr, *mStatus = nullptr, *mProvider = nullptr, *mDate = nullptr, *mESN = nullptr,
            *mHardwareID = nullptr, *mFirmwareVersion = nullptr, *mPRLVersion = nullptr, *mMobileID = nullptr,
            *mOriginalActivationDate = nullptr;

 protected:
  QWidget* loadWindow() override;
};

}  // namespace pgs
