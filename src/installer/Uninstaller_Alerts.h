#pragma once
// The questions and notices of the uninstaller's user run.

namespace installer {

class Uninstaller_Alerts {
 public:
  virtual ~Uninstaller_Alerts() = default;
  // "Are you sure you want to remove airdeck?" with "Don't Remove" (default) and "Remove":
  // true for "Remove".
  virtual bool confirmRemoval() = 0;
  // "airdeck removal was canceled" with "Quit".
  virtual void showCanceled() = 0;
  // "Remove devices" / "Please disconnect any mobile devices before uninstalling this program." / "OK".
  virtual void showRemoveDevices() = 0;
};

}  // namespace installer
