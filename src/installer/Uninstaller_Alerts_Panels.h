#pragma once
// The uninstaller's alerts as the program shows them (modal alert panels).

#include "installer/Uninstaller_Alerts.h"

namespace installer {

class Uninstaller_Alerts_Panels : public Uninstaller_Alerts {
 public:
  bool confirmRemoval() override;
  void showCanceled() override;
  void showRemoveDevices() override;
};

}  // namespace installer
