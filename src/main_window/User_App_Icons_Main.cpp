/*
 * Reads each stored launcher list, puts it to the version tests and stores an empty list in its
 * place when a test rejects it. Both checks first require a controller with an update manager, and
 * without one they neither read nor write.
 */
#include "main_window/User_App_Icons_Main.h"

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "main_window/Drawer_Launcher_Entry.h"

namespace main_window {

namespace {
bool Has_Update_Manager() {
  auto* controller = app::Controller_Drawer();
  return controller && controller->Has_Update_Manager();
}
}  // namespace

bool User_App_Icons_Main::Repopulate_Empty_Apps_Drawer_Dictionary_If_Needed() {
  if (!Has_Update_Manager()) return false;
  // The flag picks the list: false for the apps list, true for the GPS list.
  fnd::Value::Array list = Drawer_Launcher_Entry::Read_List(false);
  // An empty list has nothing to reject, so it counts as success without a write.
  if (list.empty()) return true;
  bool empty_It = true;
  // The first test that matches only selects the log line; all three lead to the same emptying.
  if (Determine_Old_Version_Missing_Net_Nanny_Offer(list))
    app::Controller_Log("Note : Old app launcher user list settings being deleted because created with incompatible version");
  else if (Determine_Old_Version_Missing_Icons(list))
    app::Controller_Log("Note : Old icon user list settings being deleted because created with incompatible version");
  else if (Determine_Old_Version_Missing_Tarvel_Coverage_Map_Icon(list))
    app::Controller_Log("Note : Old icon user app list settings being refreshed with new updated version");
  else
    empty_It = false;
  if (empty_It) Drawer_Launcher_Entry::Write_List(false, {});
  return true;
}

bool User_App_Icons_Main::Repopulate_Empty_Gps_Drawer_Dictionary_If_Needed() {
  if (!Has_Update_Manager()) return false;
  fnd::Value::Array list = Drawer_Launcher_Entry::Read_List(true);
  if (!list.empty() && Determine_Old_Version_Missing_Icons(list)) {
    app::Controller_Log("Note : Old GPS icon user list settings being deleted because created with incompatible version");
    Drawer_Launcher_Entry::Write_List(true, {});
  }
  return true;
}

}  // namespace main_window
