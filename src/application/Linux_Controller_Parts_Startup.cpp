// Linux_Controller_Parts: the objects of the start-up steps — the log header and the administrator
// check, the machine-wide and per-user registries, the window helpers and the launch drawer, the
// content files and the default carrier, the skin archives, the installation identity and the
// registry cache, the driver checks and the registered defaults.

#include <chrono>
#include <filesystem>
#include <thread>

#include <QApplication>

#include "app_services/Log_File_Header.h"
#include "app_services/Not_Available.h"
#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/UserDefaults.h"
#include "main_window/Drawer_Backpanel_View.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Skinnable_View_Drawer_Surface.h"
#include "main_window/User_App_Icons_Main.h"
#include "main_window/Variable_String_Replacement.h"
#include "main_window/drawer_adapters/Drawer_Device_Source_NQL.h"
#include "settings_and_logs/Global_Shared_Registry_File_Create.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"
#include "devices/DeviceController.h"
#include "devices/Modem_SDK_Driver_Checks.h"
#include "skin/Custom_Skin_Unzipper.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Embedded_Updates_Installer.h"
#include "update_content/File_List_Installer.h"
#include "update_content/File_List_Item.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_client/Update_Manager_Download_Lists_Item.h"
#include "update_client/Update_Manager_File_Downloader.h"
#include "update_content/Update_Manager_Registry.h"

namespace application {

namespace {

// A path as `stringByStandardizingPath` gives it: no "." or ".." parts, no doubled or trailing "/".
std::string Standardized(const std::string& path) {
  // The work is done on the text alone: the path need not exist and symbolic links are not
  // followed. "/opt//app/./skins/../data/" becomes "/opt/app/data/" here and "/opt/app/data" after
  // the loop. The loop stops at one character, so the root "/" stays as it is.
  std::string s = std::filesystem::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

// ------------------------------------------------------------------ log header and administrator

bool Linux_Controller_Parts::User_Is_Admin() {
  bool is_Admin = false;
  // The call must report success (0) and also set the flag. A check that fails therefore counts as
  // not being an administrator.
  return app::Determine_User_Currently_Admin_Or_Wheel(&is_Admin) == 0 && is_Admin;
}

void Linux_Controller_Parts::Create_Log_File_Header() {
  if (d->controller) d->controller->Create_Log_File_Header();
}

// ------------------------------------------------------------------ registries

Registry_Outcome Linux_Controller_Parts::Make_Machine_Registry() {
  // Once the registry is held, later calls answer Made without looking at the path or the
  // permissions again.
  if (d->machine_Registry) return Registry_Outcome::Made;
  std::string path;
  // A lookup that succeeds but gives an empty path is treated like a failed one, so no registry is
  // ever built here on an empty path.
  if (!sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(&path, 13, false) || path.empty())
    return Registry_Outcome::No_Path;
  // The registry is kept before the permissions are looked at. After Bad_Permissions it is
  // therefore still there for Get_Registry_Item_Management, with its missing preferences filled
  // in.
  d->machine_Registry = std::make_unique<sal::Registry_Item_Management>(path);
  bool permissions_Good = sal::Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(path, true, false);
  d->machine_Registry->Reset_Default_Missing_Preferences();
  return permissions_Good ? Registry_Outcome::Made : Registry_Outcome::Bad_Permissions;
}

Registry_Outcome Linux_Controller_Parts::Make_User_Registry() {
  if (d->user_Registry) return Registry_Outcome::Made;
  // The update manager supplies the folder and the path, so without it there is no place for the
  // registry. A later call tries again, as nothing has been stored.
  if (!d->update_Manager) return Registry_Outcome::No_Path;
  using update_content::k_SUPPORTED_FILE_LARGE_UPDATES_TEMPORARY;
  using update_content::k_SUPPORTED_FILE_USER_REGISTRY;
  // A folder that cannot be made only costs a warning. The registry has a path of its own, asked
  // for below, and is still made.
  if (!d->update_Manager->Create_Best_Location_New_Empty_Library_Directory(k_SUPPORTED_FILE_LARGE_UPDATES_TEMPORARY, false))
    Console("SERIOUS WARNING : Debug log will probably not be openned. Storage directory could not be created.");
  std::optional<std::string> path = d->update_Manager->Get_Best_External_User_Storage_File_Path(k_SUPPORTED_FILE_USER_REGISTRY, false);
  if (!path || path->empty()) return Registry_Outcome::No_Path;
  d->user_Registry = std::make_unique<sal::User_Preference_Local_Item_Management>(*path);
  d->user_Registry->Reset_Default_Missing_Preferences();
  return Registry_Outcome::Made;
}

// `d` keeps the ownership. The pointer stays null until Make_Machine_Registry or
// Make_Registry_From_Cache has built the registry.
sal::Registry_Item_Management* Linux_Controller_Parts::Get_Registry_Item_Management() { return d->machine_Registry.get(); }
sal::User_Preference_Local_Item_Management* Linux_Controller_Parts::Get_User_Preference_Local_Item_Management() {
  return d->user_Registry.get();
}

void Linux_Controller_Parts::Create_Feature_Folder() {
  // A missing update manager and a folder that could not be created end in the same warning, and
  // the start goes on in both cases.
  if (!d->update_Manager ||
      !d->update_Manager->Create_Best_Location_New_Empty_Library_Directory(update_content::k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER, true))
    Console("SERIOUS WARNING : k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER Storage directory could not be created.");
}

// ------------------------------------------------------------------ window helpers and the launch drawer

void Linux_Controller_Parts::Make_Window_Helpers() {
  // Each helper is made only if it is not there yet, so the call can be repeated. The device
  // source has to come first, because the string replacement on the next lines is given a plain
  // pointer to it.
  if (!d->drawer_Device_Source) d->drawer_Device_Source = std::make_unique<main_window::Drawer_Device_Source_NQL>();
  if (!d->variable_String_Replacement)
    d->variable_String_Replacement = std::make_unique<main_window::Variable_String_Replacement>(d->drawer_Device_Source.get());
  if (!d->user_App_Icons_Main) d->user_App_Icons_Main = std::make_unique<main_window::User_App_Icons_Main>();
}

main_window::Variable_String_Replacement* Linux_Controller_Parts::Get_Variable_String_Replacement() {
  return d->variable_String_Replacement.get();
}

void Linux_Controller_Parts::Repopulate_Launcher_Lists() {
  if (!d->user_App_Icons_Main) return;
  d->user_App_Icons_Main->Repopulate_Empty_Apps_Drawer_Dictionary_If_Needed();
  d->user_App_Icons_Main->Repopulate_Empty_Gps_Drawer_Dictionary_If_Needed();
}

// The drawer manager comes with the main window (as the window's NIB brings it): a drawer view of
// the skin's "Drawer_Backpanel" items, the skin surface over it and the device source that follows
// the shared device manager.
void Linux_Controller_Parts::Make_Drawer_Manager() {
  // Without a main window nothing is made, and the call can be repeated once the window exists. An
  // existing manager is kept, together with the view and surface it was given.
  if (d->drawer_Manager || !d->window) return;
  // The source is shared with Make_Window_Helpers, and whichever runs first makes it. Replacing it
  // here would leave the string replacement with a pointer to the destroyed one.
  if (!d->drawer_Device_Source) d->drawer_Device_Source = std::make_unique<main_window::Drawer_Device_Source_NQL>();
  d->drawer_View = std::make_unique<main_window::Drawer_Backpanel_View>();
  // Qt shows a child widget along with its parent unless it was hidden explicitly, so the view is
  // hidden before it is put to use.
  d->drawer_View->hide();
  d->drawer_Surface = std::make_unique<main_window::Skinnable_View_Drawer_Surface>(*d->drawer_View);
  // The manager gets plain pointers to the surface and the source, and the surface a reference to
  // the view. That fixes the order of making, and none of them may be replaced while the manager
  // lives.
  d->drawer_Manager = std::make_unique<main_window::Drawer_Manager>(d->drawer_Surface.get(), d->drawer_Device_Source.get());
  // Called by hand, and only after the manager is stored in `d`, so that code reached from here
  // which asks for the drawer manager finds it.
  d->drawer_Manager->awakeFromNib();
}

bool Linux_Controller_Parts::Has_Drawer_Manager() { return d->drawer_Manager != nullptr; }
main_window::Drawer_Manager* Linux_Controller_Parts::Get_Drawer_Manager() { return d->drawer_Manager.get(); }

void Linux_Controller_Parts::Drawer_Nib_Handshake() {
  // The manager remembers that this handshake is done, so a repeated call does not run it again.
  // The will-finish handshake below is guarded in the same way by a mark of its own.
  if (d->drawer_Manager && !d->drawer_Manager->Get_Has_Finished_Awake_From_Nib_Handshake())
    d->drawer_Manager->Init_From_File_Owner_Nib_Handshake();
}
void Linux_Controller_Parts::Drawer_Will_Finish_Handshake() {
  if (d->drawer_Manager && !d->drawer_Manager->Get_Has_Finished_App_Will_Finish_Launching_Handshake())
    d->drawer_Manager->Init_From_App_Will_Finish_Launching_Handshake();
}
bool Linux_Controller_Parts::Drawer_Needs_More_Handshakes() {
  return d->drawer_Manager && d->drawer_Manager->Get_Needs_More_Finish_Launching_Handshakes();
}
void Linux_Controller_Parts::Drawer_Final_Handshake() {
  // Unlike the two earlier handshakes, this one is not tested here for being done already.
  // Drawer_Needs_More_Handshakes gives the answer that should be asked for first.
  if (d->drawer_Manager) d->drawer_Manager->Init_From_App_Final_Launching_Handshakes();
}
void Linux_Controller_Parts::Drawer_Initialize_For_Window_Attach() {
  if (d->drawer_Manager) d->drawer_Manager->Initialize_Drawer_For_Window_Attach();
}
bool Linux_Controller_Parts::Drawer_Attached() {
  return d->drawer_Manager && d->drawer_Manager->Get_Drawer_Already_Attached();
}
void Linux_Controller_Parts::Drawer_Reset_Offsets_And_Content_Size() {
  if (!d->drawer_Manager) return;
  // The offsets are set first, so that the content size is reset with the new offsets in place.
  d->drawer_Manager->setBottomDrawerOffsets();
  d->drawer_Manager->Reset_Content_Size();
}
void Linux_Controller_Parts::Drawer_Update_GPS_Data_If_Needed() {
  // No device manager counts the same as no ready device. The pointer is used only for the test
  // below and is not kept.
  devices::DeviceController* ready = d->device_Manager ? d->device_Manager->currentReadyDevice() : nullptr;
  // The drawer is redrawn only when all three hold: a manager, a ready device and GPS data that
  // the device marks as waiting to be drawn.
  if (d->drawer_Manager && ready && ready->Get_M_Gps_Data_Needs_Draw()) d->drawer_Manager->updateDrawerGPSData();
}
void Linux_Controller_Parts::Drawer_Set_Offsets_And_Redisplay() {
  if (!d->drawer_Manager) return;
  d->drawer_Manager->setBottomDrawerOffsets();
  d->drawer_Manager->Set_Redisplay_Needed();
}
void Linux_Controller_Parts::Drawer_Launch_Pending_GPS_Queued_Items() {
  if (d->drawer_Manager) d->drawer_Manager->Launch_Pending_GPS_Queued_Items();
}
void Linux_Controller_Parts::Drawer_Purge_Cached_GPS_GUI_States() {
  if (d->drawer_Manager) d->drawer_Manager->Purge_Cached_GPS_GUI_States();
}

// ------------------------------------------------------------------ back panel late connections

void Linux_Controller_Parts::Backpanel_Late_Nib_Connections() {
  // The drawer manager is passed as it stands at this moment, null if it has not been made.
  // Make_Drawer_Manager has to run earlier if the panel is to be connected to the drawer.
  if (d->backpanel) d->backpanel->Initialize_Late_NIB_Connections_If_Needed(d->controller, d->drawer_Manager.get());
}

void Linux_Controller_Parts::Backpanel_Reset_Bounds() {
  // `Reset_Bounds_Rect_To_Superview:` 3: the view fills its window.
  if (Main_Window_Parts* parts = Get_Main_Window_Parts()) parts->View_Reset_Bounds_Rect_To_Superview(3);
}

void Linux_Controller_Parts::Backpanel_Initialization_After_App_Done_Launching() {
  // View and drawer are told separately, the view first, so a window without a drawer manager
  // still finishes its own part.
  if (d->view) d->view->Initialization_After_App_Done_Launching();
  if (d->drawer_Manager) d->drawer_Manager->Initialization_After_App_Done_Launching();
}

bool Linux_Controller_Parts::Backpanel_Dragging_Or_Resizing() {
  return d->view && d->view->Determine_Window_Dragging_Or_Resizing();
}

// ------------------------------------------------------------------ content files and the default carrier

void Linux_Controller_Parts::Reload_Updatable_Files() {
  using namespace update_content;
  // Without the downloads folder only a line is logged. The reload below does not depend on this
  // result and goes on.
  if (d->update_Manager && !d->update_Manager->Create_Best_Location_New_Empty_Library_Directory(k_SUPPORTED_FILE_UPDATE_DOWNLOADS, false))
    app::Controller_Log("k_SUPPORTED_FILE_UPDATE_DOWNLOADS Storage directory could not be created.");
  Update_Manager_Registry* registry = Get_Update_Manager_Registry();
  if (!registry) return;
  for (Supported_File_Enum kind : {k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER, k_SUPPORTED_FILE_UPDATABLE_VENDOR_NET_CARRIER,
                                   k_SUPPORTED_FILE_UPDATABLE_PROFILES, k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGERSETTINGS,
                                   k_SUPPORTED_FILE_UPDATABLE_GPRS_NETWORK, k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK}) {
    // A kind that fails to load is logged and skipped, so one bad file does not keep the kinds
    // after it from loading.
    if (!registry->Reload_Encrypted_File_From_Best_Cache(kind)) {
      app::Controller_Log(Supported_File_Enum_Name(kind) + " Storage item could not be loaded.");
      continue;
    }
    // Only the GPRS network file leads on to the carrier lines. They run inside the loop, right
    // after that file has been reloaded, so they read its new content.
    if (kind != k_SUPPORTED_FILE_UPDATABLE_GPRS_NETWORK) continue;
    // The entry with id 1 is asked for first and the general key only when it gives nothing.
    // Operator and dial number fall back separately, so one can come from the entry and the other
    // from the general key.
    std::optional<std::string> carrier = registry->Get_Gprs_Feature("gprs::network:>id:=1::operator");
    if (!carrier) carrier = registry->Get_Gprs_Feature("gprs ::network ::operator");
    std::optional<std::string> dial = registry->Get_Gprs_Feature("gprs::network:>id:=1::dialnum");
    if (!dial) dial = registry->Get_Gprs_Feature("gprs ::network ::dialnum");
    // The two values are used for this log line and nowhere else here, and the line is left out
    // when either is missing.
    if (carrier && dial) app::Controller_Log("Default Carrier = " + *carrier + " , dialup # = " + *dial);
  }
}

// ------------------------------------------------------------------ skin archives

skin::Custom_Skin_Unzipper& Linux_Controller_Parts::Skin_Unzipper() {
  // Made on first use, so both skin methods below work without a Make step of their own and share
  // one unzipper with its installer already set.
  if (!d->custom_Skin_Unzipper) {
    d->custom_Skin_Unzipper = std::make_unique<skin::Custom_Skin_Unzipper>();
    // The installer calls back into this object through `this`, so the unzipper must not be used
    // after the parts object is gone. It sends each skin item to Install_File_Placement_Item.
    d->custom_Skin_Unzipper->Set_Item_Installer(
        [this](const skin::Skin_Install_Item& item) { return Install_File_Placement_Item(item); });
  }
  return *d->custom_Skin_Unzipper;
}

std::vector<std::string> Linux_Controller_Parts::Get_List_Of_Unzippable_Skins() {
  // A list that could not be read comes back empty, so it looks the same as having no skins to
  // unzip.
  return Skin_Unzipper().Get_List_Of_Unzippable_Skins().value_or(std::vector<std::string>());
}

bool Linux_Controller_Parts::Unzip_And_Cache_All_Remaining_Skins(const std::vector<std::string>& skins) {
  // The unzipper takes a pointer to a list it may change. It works on this copy, so the list
  // passed in keeps its content.
  std::vector<std::string> remaining = skins;
  return Skin_Unzipper().Unzip_And_Cache_All_Remaining_Skins(&remaining);
}

std::optional<std::uint32_t> Linux_Controller_Parts::Install_File_Placement_Item(const skin::Skin_Install_Item& item) {
  // The item, the download and the installer are locals that point to one another in that order.
  // They are destroyed in reverse, so none outlives what it was given, and the status is read from
  // the item before that.
  update_content::File_List_Item file;
  file.Set_Source(item.source);
  file.Set_Destination(item.destination);
  file.Set_Compressed(item.compressed);
  update_client::Update_Manager_Download_Lists_Item download(d->update_Manager.get());
  // nullopt says that the item could not be turned into a download at all. From here on the answer
  // is the status kept in the item, also when the set-up on the next lines fails.
  if (!download.Inititialize_From_File_Placement_Item(&file)) return std::nullopt;
  update_content::File_List_Installer installer(Get_Update_Manager_Registry());
  if (!installer.Setup_State_Machine_General_Update(&download, 0, false, false)) return file.Get_Installation_Status();
  // Stepped to its end here: the caller waits for the skin before it goes on.
  update_content::Install_State_Record state{1, 0};
  // A major state of 0 is the end. A step that returns true with more to do is followed by a pause
  // of 250 ms, one that returns false by the next step at once. Three such true steps and a fourth
  // that sets 0 take 3 x 250 = 750 ms of waiting, during which the calling thread is blocked.
  while (state.major != 0)
    if (installer.State_Machine_General_Update_Installer(&state) && state.major != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
  return file.Get_Installation_Status();
}

// ------------------------------------------------------------------ first-run embedded updates and receipts

void Linux_Controller_Parts::Make_Embedded_Updates_Installer() {
  // The guard also covers the first copying phase below, which therefore runs once, when the
  // installer is made.
  if (d->embedded_Updates_Installer) return;
  update_content::Embedded_Updates_Installer::Services services;
  // The registry is looked up at each call instead of being stored now, so the installer gets
  // whichever one is current when it asks.
  services.Get_Update_Manager_Registry = [this]() -> sal::File_Kind_Locations* { return Get_Update_Manager_Registry(); };
  services.convertWindowsDeviceNamesToMac = [](std::string& name, std::string& model) {
    // With no shared device manager the answer is false and both names stay as they are. The
    // existence test comes first, so sharedDeviceManager is not called in that case.
    return devices::NQLDeviceManager::sharedExists() &&
           devices::NQLDeviceManager::sharedDeviceManager().convertWindowsDeviceNamesToMac(name, model);
  };
  d->embedded_Updates_Installer = std::make_unique<update_content::Embedded_Updates_Installer>(std::move(services));
  // The first phase runs here and the second waits for Copy_Embedded_Updates_Phase_2, which does
  // nothing unless this method has made the installer.
  d->embedded_Updates_Installer->Copy_Files_to_Disk_First_Phase();
}

void Linux_Controller_Parts::Copy_Embedded_Updates_Phase_2() {
  if (d->embedded_Updates_Installer) d->embedded_Updates_Installer->Copy_Files_to_Disk_Phase_2();
}

Registry_Outcome Linux_Controller_Parts::Make_Receipts() {
  // The path is kept from the first success, so a later call that still has no receipts object
  // goes straight to making it.
  if (d->receipts_Path.empty()) {
    std::optional<std::string> override_Folder;
    // An empty override string is treated as no override, and the storage path is then chosen with
    // nullopt.
    if (d->resource_Path && !d->resource_Path->Get_Resource_Override_Str().empty())
      override_Folder = d->resource_Path->Get_Resource_Override_Str();
    std::optional<std::string> path = update_content::Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(override_Folder);
    // Nothing is stored on this return, so the next call looks for a path again.
    if (!path || path->empty()) return Registry_Outcome::No_Path;
    d->receipts_Path = *path;
  }
  if (!d->receipts) {
    // If this gives no object, the path stays stored and the result is No_Object, which tells a
    // failed load apart from a missing path.
    d->receipts = update_content::Update_Manager_Receipts::Init_With_Path(d->receipts_Path);
    if (!d->receipts) return Registry_Outcome::No_Object;
    // The permissions are checked only in the call that makes the object. The receipts stay held
    // after Bad_Permissions, and later calls answer Made.
    if (!sal::Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(d->receipts_Path, true, true))
      return Registry_Outcome::Bad_Permissions;
  }
  return Registry_Outcome::Made;
}

update_content::Update_Manager_Receipts* Linux_Controller_Parts::Get_Update_Manager_Receipts() { return d->receipts.get(); }

bool Linux_Controller_Parts::Had_Good_Update_Server_Check() {
  bool had = false;
  // True needs all three: receipts, a successful lookup and a stored flag that is set. A failed
  // lookup counts as no good check so far.
  return d->receipts && d->receipts->Get_Preference_Had_CCS_Good_Check(&had, nullptr) && had;
}

// ------------------------------------------------------------------ installation identity and the registry cache

bool Linux_Controller_Parts::Read_Installation_Fingerprint(Installation_Fingerprint* fingerprint) {
  // Both objects are made before the reading that can fail. Even after a false result,
  // Shared_Registry_Cache_Good and Make_Registry_From_Cache have the cache object they need.
  if (!d->installation_Identity) d->installation_Identity = std::make_unique<sal::Installation_Global_Id_Fingerprint>();
  if (!d->shared_Registry_File_Create) d->shared_Registry_File_Create = std::make_unique<sal::Global_Shared_Registry_File_Create>();
  // The values go into a local first, so the caller's fingerprint is left untouched when the read
  // fails. A null pointer is allowed and only asks whether the read works.
  Installation_Fingerprint read;
  std::optional<fnd::Date> genuine;
  if (!d->installation_Identity->Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&read.serial, &read.claimed_Date, &genuine))
    return false;
  // The genuine (first server) date is never stored in this registry: the first-update date stays unset.
  if (fingerprint) *fingerprint = read;
  return true;
}

bool Linux_Controller_Parts::Check_Guid_Fingerprint_Exists() {
  // Without the identity object there is nothing to warn about (it is made in the will-finish step).
  return !d->installation_Identity || d->installation_Identity->Check_Guid_Fingerprint_Exists();
}

sal::Installation_Global_Id_Fingerprint* Linux_Controller_Parts::Get_Installation_Eternal_Global_Registry() {
  return d->installation_Identity.get();
}

bool Linux_Controller_Parts::Shared_Registry_Cache_Good() {
  sal::Global_Shared_Registry_File_Create* cache = d->shared_Registry_File_Create.get();
  // The cache object comes from Read_Installation_Fingerprint. Until that has run the answer is
  // false, whatever is on the disk.
  if (!cache) return false;
  if (cache->Check_Shared_Registry_Cache_Exists()) {
    std::optional<std::string> date;
    // An existing cache counts as good only when its creation date can be read and is not empty.
    // Otherwise the file is created anew below, and the result of that call is the answer.
    if (cache->Get_Shared_Registry_Cache_Internal_Creation_Date(&date) && date && !date->empty()) return true;
    return cache->Create_Shared_Registry_Cache_File_If_Needed(true);
  }
  // Here the result of the creation is not used. What counts is whether the cache exists
  // afterwards, which the next line asks.
  cache->Create_Shared_Registry_Cache_File_If_Needed(true);
  return cache->Check_Shared_Registry_Cache_Exists();
}

bool Linux_Controller_Parts::Make_Registry_From_Cache() {
  sal::Global_Shared_Registry_File_Create* cache = d->shared_Registry_File_Create.get();
  if (!cache) return false;
  std::string path;
  // The cache must exist and have a path even when a machine registry is already held, so true
  // also confirms that the cache was found.
  if (!cache->Check_Shared_Registry_Cache_Exists_Get_Path(&path) || path.empty()) return false;
  // A registry that is already held is kept, so pointers handed out for it stay good. One built
  // here works on the cache's path and gets its missing preferences filled, without the permission
  // check of Make_Machine_Registry.
  if (!d->machine_Registry) {
    d->machine_Registry = std::make_unique<sal::Registry_Item_Management>(path);
    d->machine_Registry->Reset_Default_Missing_Preferences();
  }
  return true;
}

Override_Area_Paths Linux_Controller_Parts::Get_Override_Area_Paths() {
  Override_Area_Paths paths;
  // Each of the two paths is filled only if its source has one, so either can stay as constructed
  // without affecting the other. Both are standardized, so the same folder written with and
  // without a trailing "/" gives the same text.
  if (d->resource_Path && !d->resource_Path->Get_Resource_Override_Str().empty())
    paths.resource_Override_Str = Standardized(d->resource_Path->Get_Resource_Override_Str());
  if (update_content::Update_Manager_Registry* registry = Get_Update_Manager_Registry())
    if (std::optional<std::string> root =
            registry->Get_Best_External_User_Storage_File_Path(update_content::k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT, true))
      paths.systemwide_Resource_Root = Standardized(*root);
  return paths;
}

// ------------------------------------------------------------------ driver checks, GUI preferences, defaults

void Linux_Controller_Parts::Make_Modem_SDK_Driver_Checks() {
  if (!d->modem_SDK_Driver_Checks) d->modem_SDK_Driver_Checks = std::make_unique<devices::Modem_SDK_Driver_Checks>();
}

void Linux_Controller_Parts::Load_User_GUI_Preferences() {
  if (d->controller) d->controller->Load_User_GUI_Prefererences();
}

void Linux_Controller_Parts::Register_Default_Display_Connection_Timer() {
  fnd::Value::Dictionary defaults;
  // The type is spelled out so that the stored zero is a 64-bit integer and not left to what a
  // bare 0 would select.
  defaults["Display Connection Timer"] = fnd::Value(std::int64_t{0});
  fnd::UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

// ------------------------------------------------------------------ periodic work

void Linux_Controller_Parts::Dump_Current_Device_Diagnostics() {
  // The view is not used for the dump, but it has to exist: before the main window has its view,
  // no diagnostics are written.
  if (!d->view || !d->device_Manager) return;
  if (devices::DeviceController* current = d->device_Manager->currentDevice()) current->Dump_Diagnostics_To_Debug_Log();
}

void Linux_Controller_Parts::Write_Log_Line(const std::string&) {
  // The controller's logging has already written the line to the debug log it was given.
}

std::optional<bool> Linux_Controller_Parts::Update_Client_Offer_Pending_Software_Update() {
  update_client::Update_Manager* manager = d->update_Manager.get();
  // The cast gives null when the manager's downloader is of another type, and a missing manager
  // gives null as well, so one test below covers both.
  auto* downloader =
      manager ? dynamic_cast<update_client::Update_Manager_File_Downloader*>(manager->Get_Update_Manager_Downloader()) : nullptr;
  // nullopt means that there was nobody to ask. It differs from false, which says that the user
  // was asked and is no longer busy with the updater.
  if (!downloader) return std::nullopt;
  bool will_Quit = false;
  downloader->Ask_User_To_Accept_Pending_Software_Update(&will_Quit);
  return downloader->Get_User_Still_Busy_With_Updater();
}

void Linux_Controller_Parts::Update_Client_Periodic(bool) {
  // Asked on every slower tick while a modem or the internet is up and the application is
  // neither quitting nor about to sleep.
  update_client::Update_Manager* manager = d->update_Manager.get();
  if (!manager) return;
  // Until the first check of this boot is done, a tick runs the 5-minute pair and then the eternal
  // pair below; afterwards only the eternal pair is left. In each pair the timer is started, if
  // needed, before it is checked.
  if (!manager->Get_Already_Did_CCS_Check_Once_This_Boot()) {
    manager->Start_CCS_5_Minute_Connection_Update_Timer_If_Needed();
    manager->Check_CCS_5_Minute_Connection_Update_Timer_And_Update();
  }
  manager->Start_CCS_Eternal_Connection_Update_Timer_If_Needed();
  manager->Check_CCS_Eternal_Connection_Update_Timer_And_Update();
}

bool Linux_Controller_Parts::Fetch_Update_Check(bool sent_From_Automatic_Check, bool sent_From_Prl_Check,
                                                bool sent_From_Firmware_Check) {
  if (!d->update_Manager) return false;
  // The full list is fetched only when neither special check asks. With the PRL flag set, the
  // firmware flag set or both, the limited list is fetched and both flags are passed on to it.
  if (!sent_From_Prl_Check && !sent_From_Firmware_Check)
    d->update_Manager->Fetch_CCS_XML_Update_List(d->controller, sent_From_Automatic_Check);
  else
    d->update_Manager->Fetch_Limited_CCS_XML_Update_List(d->controller, sent_From_Automatic_Check, sent_From_Prl_Check,
                                                         sent_From_Firmware_Check);
  // True says that a fetch was handed to the update manager, not that it brought a list. False
  // means only that there is no update manager.
  return true;
}

void Linux_Controller_Parts::Beep() { QApplication::beep(); }


}  // namespace application
