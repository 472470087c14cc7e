#pragma once
// Gps_Windows_UI: the user-facing services of the profile store and the GPS manager with the GPS
// windows behind them: the consent asks with the privacy window, the account verification and the
// autonomous-mode warning are their windows. The rest is the default behaviour. The program
// installs it at start-up (Profiles_And_Gps_UI::Install).

#include "profiles_and_gps/Profiles_And_Gps_UI.h"

namespace pgs {

class Gps_Windows_UI : public Profiles_And_Gps_UI {
 public:
  bool runModal_GPS_FUNC_PCA() override;
  int doModalQuendalAccountVerification() override;
  void Show_Autonomous_Mode_Warning() override;
};

}  // namespace pgs
