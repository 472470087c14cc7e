#pragma once
// NQLLockUnlockWindowController: locks or unlocks the modem (or, on a device with a SIM lock,
// switches the SIM PIN lock) with the code the user types. A code the device refuses keeps the
// dialog open; a blocked SIM closes it. Shared instance, modal.

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pgs {

class NQLLockUnlockWindowController : public Device_Window {
 public:
  NQLLockUnlockWindowController() : Device_Window("NQLLockUnlock") {}
  std::string Class_Name() const override { return "NQLLockUnlockWindowController"; }

  // Shows the dialog for `device` (lock = YES locks, NO unlocks) and runs it modally; answers 0.
  static int sharedWindowController(devices::DeviceController* device, bool lock);
  static NQLLockUnlockWindowController* shared();

  void setLockFlag(bool lock);
  bool lockFlag() const { return mLock; }
  void clearEntryField();
  void doOK();
  void doCancel();

  QLabel* mLockCodeLabel = nullptr;
  QLineEdit* mLockCode = nullptr;
  QPushButton* mOKButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  bool mLock = false;
};

}  // namespace pgs
