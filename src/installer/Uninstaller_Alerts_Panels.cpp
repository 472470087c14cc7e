/*
 * Shows the uninstaller's three prompts as alert panels; only the removal question uses the
 * answer, while the two notices drop it.
 */
#include "installer/Uninstaller_Alerts_Panels.h"

#include "app_services/NQLAlert.h"

namespace installer {

// An answer other than 1 counts as a refusal, so the removal goes on only after an explicit
// "Remove".
bool Uninstaller_Alerts_Panels::confirmRemoval() {
  // The first button is the default; the second ("Remove") answers 1.
  return app::NQLAlert::displayAlert_withInfo("Are you sure you want to remove airdeck?", "", false, true,
                                              "Don't Remove", "Remove") == 1;
}

void Uninstaller_Alerts_Panels::showCanceled() {
  app::NQLAlert::displayAlert_withInfo("airdeck removal was canceled", "", false, false, "Quit", "");
}

void Uninstaller_Alerts_Panels::showRemoveDevices() {
  app::NQLAlert::displayAlert_withInfo("Remove devices",
                                       "Please disconnect any mobile devices before uninstalling this program.", false,
                                       false, "OK", "");
}

}  // namespace installer
