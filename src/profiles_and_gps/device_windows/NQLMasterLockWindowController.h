#pragma once
// NQLMasterLockWindowController: asks for the device's subsidy lock code (MSL) before a sensitive
// maintenance action. The device checks the code; a code the device does not accept is asked for
// again until the user cancels. Shared instance, modal.

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLineEdit;

namespace pgs {

class NQLMasterLockWindowController : public Device_Window {
 public:
  NQLMasterLockWindowController() : Device_Window("NQLMasterLock") {}
  std::string Class_Name() const override { return "NQLMasterLockWindowController"; }

  // 0 when the device accepted the code, -1 when the user cancelled, else the device's negative
  // result. Callers go on only with 0.
  static int doMasterLockModal(devices::DeviceController* device);
  // The shared dialog with an empty code field, for `device`.
  static NQLMasterLockWindowController* sharedWindowController(devices::DeviceController* device);

  std::string enteredCode() const;
  void doOK();
  void doCancel();

  QLineEdit* mEnterMSL = nullptr;

 protected:
  QWidget* loadWindow() override;
};

}  // namespace pgs
