/*
 * Forwards three user-facing requests to the static entry points of the windows that answer them,
 * holding no state of its own.
 */
#include "profiles_and_gps/device_windows/Gps_Windows_UI.h"

#include "profiles_and_gps/device_windows/NQLAutonomouseModeWindowController.h"
#include "profiles_and_gps/device_windows/NQLPrivacyWindowController.h"
#include "profiles_and_gps/device_windows/NQLQuendalAccountVerification.h"

namespace pgs {

bool Gps_Windows_UI::runModal_GPS_FUNC_PCA() { return NQLPrivacyWindowController::runModal_GPS_FUNC_PCA(); }

int Gps_Windows_UI::doModalQuendalAccountVerification() {
  return NQLQuendalAccountVerification::doModalQuendalAccountVerification();
}

// The returned controller can be dropped: the call itself shows the warning, and the shared
// instance keeps itself alive.
void Gps_Windows_UI::Show_Autonomous_Mode_Warning() { NQLAutonomouseModeWindowController::sharedWindowController(); }

}  // namespace pgs
