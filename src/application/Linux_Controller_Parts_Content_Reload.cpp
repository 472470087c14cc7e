// Linux_Controller_Parts: what the controller's reload hooks reach after the package installer put
// new content in place: the update registry's content files, the device manager's signal floor, the
// shared profile manager's carrier profiles, the hotspot builder and finder launches, and the skin
// unzipper's install receipts.

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "devices/NQLDeviceManager.h"
#include "main_window/Monitored_Launches.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "skin/Custom_Skin_Unzipper.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Update_Manager_Registry.h"

namespace application {

// Passes the controller's post-install hooks on to the object that can serve them, and turns a
// missing object into a quiet answer: false, nullopt or no action. The launcher and unzipper hooks
// read their pointers in the private state as they stand and create nothing. Two hooks bypass that
// state: the carrier profiles go to the shared profile manager, and the request to quit another
// application goes to a static function. The 16-bit kind is cast to the registry's enum unchanged,
// so both sides must number the content files alike.
bool Linux_Controller_Parts::Reload_Content_File(std::uint16_t kind) {
  update_content::Update_Manager_Registry* registry = Get_Update_Manager_Registry();
  return registry && registry->Reload_Encrypted_File_From_Best_Cache(static_cast<update_content::Supported_File_Enum>(kind));
}

void Linux_Controller_Parts::Device_Manager_Load_Min_Signal_Strength() {
  if (d->device_Manager) d->device_Manager->loadMinSignalStrength();
}

void Linux_Controller_Parts::Profile_Manager_Reload_Carrier_Profiles() {
  pgs::NQLProfileManager::sharedProfileManager().reloadCarrierProfiles();
}

bool Linux_Controller_Parts::Has_Hotspot_Importer() { return d->launch_Hotspot_Importer != nullptr; }

void Linux_Controller_Parts::Hotspot_Importer_Launch_Task_If_Possible() {
  if (d->launch_Hotspot_Importer) d->launch_Hotspot_Importer->Launch_Task_If_Possible();
}

bool Linux_Controller_Parts::Has_Tidewell_Launcher() { return d->launch_Tidewell != nullptr; }

// False covers two cases, no launcher and a launcher whose executable is not running;
// Has_Tidewell_Launcher tells them apart.
bool Linux_Controller_Parts::Tidewell_Is_Executable_Running() {
  return d->launch_Tidewell && d->launch_Tidewell->Is_Executable_Running();
}

void Linux_Controller_Parts::Tidewell_Abort_Task_If_Possible() {
  if (d->launch_Tidewell) d->launch_Tidewell->Abort_Task_If_Possible();
}

void Linux_Controller_Parts::Tidewell_Launch_Task_If_Possible() {
  if (d->launch_Tidewell) d->launch_Tidewell->Launch_Task_If_Possible();
}

int Linux_Controller_Parts::Try_To_Quit_Application_With_Bundle_Id(const std::string& bundle_Identifier) {
  return update_content::File_List_Installer::Try_To_Quit_Application_With_Bundle_Id(bundle_Identifier);
}

bool Linux_Controller_Parts::Has_Custom_Skin_Unzipper() { return d->custom_Skin_Unzipper != nullptr; }

// Reads the pointer directly instead of calling Skin_Unzipper(), which would make an unzipper just
// to answer. Until something else has made one, the answer is nullopt.
std::optional<std::string> Linux_Controller_Parts::Skin_Unzipper_Receipt_For_Recache(const std::string& skin_Archive) {
  if (!d->custom_Skin_Unzipper) return std::nullopt;
  return d->custom_Skin_Unzipper->Get_Receipt_For_Skin_For_Skin_Recache(skin_Archive);
}

}  // namespace application
