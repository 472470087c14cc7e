/*
 * Routes an alert to one replaceable object: Show_Dialog_Alert asks shared(), which picks the
 * installed instance or else a static one that forwards to NQLAlert.
 */
#include "profiles_and_gps/device_windows/Dialog_Alerts.h"

#include "app_services/NQLAlert.h"

namespace pgs {

namespace {
// The static inside the function is built on first use, so Install also works during static
// initialisation elsewhere.
std::shared_ptr<Dialog_Alerts>& Installed() {
  static std::shared_ptr<Dialog_Alerts> installed;
  return installed;
}
}  // namespace

// The reference is borrowed: after another Install it may point to a destroyed instance, so fetch
// it anew for each alert.
Dialog_Alerts& Dialog_Alerts::shared() {
  static NQLAlert_Dialog_Alerts standard;
  if (Installed()) return *Installed();
  return standard;
}

void Dialog_Alerts::Install(std::shared_ptr<Dialog_Alerts> alerts) { Installed() = std::move(alerts); }

int NQLAlert_Dialog_Alerts::Show(const Dialog_Alert& alert) {
  // One given title is enough for the longer call: "Reset" with an empty otherButton shows "Reset"
  // and "Cancel".
  if (alert.defaultButton.empty() && alert.otherButton.empty())
    return app::NQLAlert::displayAlert_withInfo(alert.message, alert.info, alert.allowIgnore, alert.allowCancel);
  return app::NQLAlert::displayAlert_withInfo(alert.message, alert.info, alert.allowIgnore, alert.allowCancel,
                                              alert.defaultButton.empty() ? "OK" : alert.defaultButton,
                                              alert.otherButton.empty() ? "Cancel" : alert.otherButton);
}

int Show_Dialog_Alert(const Dialog_Alert& alert) { return Dialog_Alerts::shared().Show(alert); }

}  // namespace pgs
