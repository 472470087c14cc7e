#pragma once
// NQLIPWindowController: the device's IP address, refreshed every 5 s until the window closes.
// Shared instance, not modal.

#include <memory>

#include "foundation/RunLoop.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QLineEdit;

namespace pgs {

class NQLIPWindowController : public Device_Window {
 public:
  NQLIPWindowController() : Device_Window("NQLIP") {}
  ~NQLIPWindowController() override;
  std::string Class_Name() const override { return "NQLIPWindowController"; }

  static NQLIPWindowController* sharedWindowController(devices::DeviceController* device);
  void updateDynamicValues();
  bool isTimerRunning() const { return mDisplayDynamicDataTimer && mDisplayDynamicDataTimer->isValid(); }
  void windowWillClose() override;

  QLineEdit* mIPAddress = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  std::shared_ptr<fnd::Timer> mDisplayDynamicDataTimer;
};

}  // namespace pgs
