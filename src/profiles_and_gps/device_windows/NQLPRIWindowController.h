#pragma once
// NQLPRIWindowController: the device's PRI version and checksum. Shared instance, not modal.

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLineEdit;

namespace pgs {

class NQLPRIWindowController : public Device_Window {
 public:
  NQLPRIWindowController() : Device_Window("NQLPRI") {}
  std::string Class_Name() const override { return "NQLPRIWindowController"; }

  static NQLPRIWindowController* sharedWindowController(devices::DeviceController* device);
  void windowWillClose() override;

  QLineEdit* mPRIVersion = nullptr;
  QLineEdit* mPRIChecksum = nullptr;

 protected:
  QWidget* loadWindow() override;
};

}  // namespace pgs
