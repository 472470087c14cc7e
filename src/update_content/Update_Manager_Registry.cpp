// Update_Manager_Registry: file kinds, storage folders and the folder-window reveals.
#include "update_content/Update_Manager_Registry.h"

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/Task.h"
#include "platform/Paths.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"

namespace update_content {
namespace {

// Name of the folder placed between the support folder and a kind's subfolder for kinds 1 to 22,
// 26 to 38 and 43 to 45. Kinds 39 to 42 lie directly in the support folder, and 23 to 25 lie
// outside it.
constexpr const char* kStorage_Folder = "Series_A";
constexpr const char* kFallback_Product_Plist = "com.tarvel.cell.mac.faroline.veldra.plist";

// A row may leave file null only if Is_Folder_Kind accepts its kind or the product plist name
// replaces it. Elsewhere the pointer goes straight into a std::string, which must not be built
// from null.
struct Kind_Row {
  const char* file;       // nullptr for a folder kind
  const char* subfolder;  // nullptr: none
};

// Kinds 1 to 45 (index 0 unused). Kinds 23 and 25 take the product plist name; 38's subfolder is
// made from the application version.
const Kind_Row kKinds[46] = {
    {nullptr, nullptr},
    {"Diagnostics.txt", nullptr},
    {"DiagnosticsBackup.txt", nullptr},
    {"CCS.xml", nullptr},
    {"CCSHistory.log", nullptr},
    {"ReportLogin.xml", "download_Diagnostics"},
    {"FeatureManager.xml", "download_Diagnostics"},
    {"GPRS_APN_Settings.xml", "download_Diagnostics"},
    {"WimaxProfilesUpdate.xml", "download_Diagnostics"},
    {"PreferredNetworks.xml", "download_Diagnostics"},
    {"TidewellUpdate.xml", "download_Diagnostics"},
    {"Applications_Update.xml", "download_Diagnostics"},
    {"GeneralUpdates.xml", "download_Diagnostics"},
    {"SoftwareUpdate.xml", "download_Diagnostics"},
    {"FirmwareUpdate.xml", "download_Diagnostics"},
    {"DriverUpdate.xml", "download_Diagnostics"},
    {"DialingruleUpdate.xml", "download_Diagnostics"},
    {"VOIP_Update.xml", "download_Diagnostics"},
    {"PRL_Update.xml", "download_Diagnostics"},
    {nullptr, "Plugin_Updates_Normal"},
    {nullptr, "Plugin_Special_Preload"},
    {nullptr, "Plugin_Special_Shutdown"},
    {nullptr, "Large_Updates_Temporary"},
    {nullptr, nullptr},  // 23: product plist
    {"skinchoice.plist", nullptr},
    {nullptr, nullptr},  // 25: product plist
    {"user_Specific_Registry.plist", nullptr},
    {nullptr, "Small_Updates_Permanent"},
    {"FeatureManager.xml", "Small_Updates_Permanent"},
    {"GPRS_NetworkParams.xml", "Small_Updates_Permanent"},
    {"WiMaxCarrier.xml", "Small_Updates_Permanent"},
    {"Nonexistantfile_EONS.xml", "Small_Updates_Permanent"},
    {"Profiles.xml", "Small_Updates_Permanent"},
    {"FeatureManagerSettings.xml", "Small_Updates_Permanent"},
    {"OSTROWAVEEthernetProfiles.xml", "Small_Updates_Permanent"},
    {"Applications.xml", "Small_Updates_Permanent"},
    {"Nonexistantfile_XML_Extras.xml", "Small_Updates_Permanent"},
    {nullptr, "Resources_Optional_Overrides"},
    {nullptr, nullptr},  // 38: "Version_" + version
    {nullptr, nullptr},  // 39: the support folder itself
    {"permanentevents.txt", nullptr},
    {"permanenteventsBackup.txt", nullptr},
    {"shared_devices_history.plist", nullptr},
    {"EnhancedReport.xml", "Small_Updates_Permanent"},
    {"NetworkLayout.xml", "Small_Updates_Permanent"},
    {"WimaxLocationsUpdate.xml", "download_Diagnostics"},
};

// Guards each index into kKinds, so the last enum value must not pass the table's final row, 45.
bool Defined(Supported_File_Enum kind) { return kind >= k_SUPPORTED_FILE_FIRST && kind <= k_SUPPORTED_FILE_LAST; }

// Has to agree with the rows of kKinds that have a null file. A folder kind added to the table but
// not here would reach the code that reads its file name.
bool Is_Folder_Kind(Supported_File_Enum kind) {
  return (kind >= 19 && kind <= 22) || kind == 27 || (kind >= 37 && kind <= 39);
}

std::optional<std::string> Info_String(const std::string& key) {
  auto bundle = app::NS_Bundle_Approve::mainBundle();
  if (!bundle) return std::nullopt;
  if (const std::string* value = bundle->infoDictionary()[key].string()) return *value;
  return std::nullopt;
}

// The result becomes a folder name for kinds 23 to 25, so a bundle without the key stores them
// under "Unknown".
std::string Executable_Name() { return Info_String("CFBundleExecutable").value_or("Unknown"); }

bool Product_Client_Missing() {
  auto client = Info_String("Product_Eternal_Preferred_Client");
  return !client || client->empty();
}

// The machine-wide Library folder + "Application Support" (kinds 23, 24) or the machine-wide
// Caches folder (kind 25), as the platform maps them.
std::string Local_Folder_Of(Supported_File_Enum kind) {
  const bool caches = kind == k_SUPPORTED_FILE_SYSTEMWIDE_REGISTRY;
  auto found = caches ? platform::Paths::searchPath(platform::SearchPathDirectory::Caches, platform::Domain::Local)
                      : std::optional<std::string>(platform::Paths::mapMacPath("/Library/Application Support"));
  // A folder that is missing or not a directory is logged, yet the caller still gets the mapped
  // default path. Nothing is created here, so the returned path may not exist.
  if (!found || !fnd::files::isDirectory(*found)) {
    app::Console_Log(caches ? "SERIOUS WARNING : ERROR! **** Library Preference folder Unlocatable : k_SUPPORTED_FILE_SYSTEMWIDE_REGISTRY"
                            : "SERIOUS WARNING : ERROR! **** Library Preference folder Unlocatable : k_SUPPORTED_FILE_ETERNAL_SYSTEMWIDE_REGISTRY");
    return caches ? platform::Paths::mapMacPath("/Library/Caches") : platform::Paths::mapMacPath("/Library/Application Support");
  }
  return *found;
}

// Opens the folder that holds the path, or the path itself when it is a directory; a file is not
// highlighted. True means that the opener was launched, not that a window appeared.
bool Default_Finder_Selector(const std::string& path) {
  if (!fnd::files::exists(path)) return false;
  std::string folder = path;
  if (!fnd::files::isDirectory(folder)) {
    // "/a/b/c.txt" gives "/a/b". A slash at position 0, as in "/c.txt", or no slash at all gives
    // "/", which avoids passing an empty folder name.
    auto slash = folder.find_last_of('/');
    folder = slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
  }
  fnd::Status status;
  auto task = fnd::Task::launched("/usr/bin/xdg-open", {folder}, &status);
  return task != nullptr;
}

}  // namespace

Update_Manager_Registry::Update_Manager_Registry() : finder_Selector(Default_Finder_Selector) {}

Update_Manager_Registry::~Update_Manager_Registry() = default;

// An empty selector restores the default one, so reveals keep working after a caller clears its
// own.
void Update_Manager_Registry::Set_Finder_Selector(Finder_Selector selector) {
  finder_Selector = selector ? std::move(selector) : Finder_Selector(Default_Finder_Selector);
}

// The client identifier from the bundle plus ".plist": "com.example.app" gives
// "com.example.app.plist". A missing or empty identifier gives the fixed fallback name, so the
// result is not empty.
std::string Update_Manager_Registry::Get_Product_Plist_Name() {
  auto client = Info_String("Product_Eternal_Preferred_Client");
  if (!client || client->empty()) return kFallback_Product_Plist;
  return *client + ".plist";
}

std::optional<std::string> Update_Manager_Registry::Get_File_Name_Of_Kind(Supported_File_Enum kind) {
  if (!Defined(kind) || Is_Folder_Kind(kind)) return std::nullopt;
  // These two kinds have null file names in the table, so they must be answered before it is read.
  if (kind == k_SUPPORTED_FILE_ETERNAL_SYSTEMWIDE_REGISTRY || kind == k_SUPPORTED_FILE_SYSTEMWIDE_REGISTRY)
    return Get_Product_Plist_Name();
  return std::string(kKinds[kind].file);
}

// The root on which the storage paths are built: the shared helper's folder for all users,
// otherwise the update manager's. A failed lookup, a missing manager and an empty path all become
// nullopt, so callers need only one test.
std::optional<std::string> Update_Manager_Registry::Support_Folder(bool all_Users) {
  if (all_Users) {
    std::string folder;
    if (!sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(
            &folder, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport, true) ||
        folder.empty())
      return std::nullopt;
    return folder;
  }
  if (!update_Manager) return std::nullopt;
  auto folder = update_Manager->Get_Support_Folder_Path();
  if (!folder || folder->empty()) return std::nullopt;
  return folder;
}

std::optional<std::string> Update_Manager_Registry::Get_Best_External_User_Storage_Directory(Supported_File_Enum kind,
                                                                                            bool all_Users) {
  // The support folder is resolved before the kind is looked at. Kinds 23 to 25 do not use it in
  // their path, yet they fail too when it cannot be found.
  auto base = Support_Folder(all_Users);
  if (!base) {
    app::Console_Log("SERIOUS WARNING : ERROR! **** Get_Best_External_User_Storage_Directory failed.****");
    return std::nullopt;
  }
  if ((kind >= 1 && kind <= 22) || (kind >= 26 && kind <= 37) || (kind >= 43 && kind <= 45))
    return *base + "/" + kStorage_Folder + "/";
  // Kind 38 lies one level below the folder of kind 37: its directory already includes the
  // overrides folder, and its subdirectory adds the version.
  if (kind == k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT)
    return *base + "/" + kStorage_Folder + "/" + "Resources_Optional_Overrides" + "/";
  if (kind >= 39 && kind <= 42) return *base + "/";
  // These paths are machine-wide, so all_Users affects only the support folder check above and not
  // the result.
  if (kind >= 23 && kind <= 25) return Local_Folder_Of(kind) + "/" + Executable_Name() + "/";
  app::Console_Log("SERIOUS WARNING : ERROR! **** Undefined case : Get_Best_External_User_Storage_Directory");
  // The one result to which no slash is added; the others end in one.
  return base;
}

// Gives the part that follows the directory, with its trailing slash. Nullopt means an undefined
// kind or one of 23 to 25, while an empty string means a defined kind without a subfolder; callers
// that join paths append nothing in either case.
std::optional<std::string> Update_Manager_Registry::Get_Best_External_User_Storage_Subdirectory(Supported_File_Enum kind) {
  if (!Defined(kind)) {
    app::Console_Log("SERIOUS WARNING : ERROR! **** Undefined case : Get_Best_External_User_Storage_Subdirectory");
    return std::nullopt;
  }
  if (kind >= 23 && kind <= 25) return std::nullopt;
  if (kind == k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT) {
    std::optional<std::string> version;
    if (auto* update = app::Controller_Role<app::Controller_Update_Services>())
      version = update->Get_Application_Bundle_Version_Cached(true);
    if (!version || version->empty()) version = "0.0.0.0";
    return "Version_" + *version + "/";
  }
  const char* subfolder = kKinds[kind].subfolder;
  if (!subfolder) return std::string();
  return std::string(subfolder) + "/";
}

// Joins directory, subdirectory and file name without creating anything. With support folder "/S",
// kind 18 gives "/S/Series_A/" + "download_Diagnostics/" + "PRL_Update.xml", and kind 39 gives
// just "/S/".
std::optional<std::string> Update_Manager_Registry::Get_Best_External_User_Storage_File_Path(std::uint16_t kind,
                                                                                            bool all_Users) {
  if (!Defined(kind)) {
    app::Console_Log("SERIOUS WARNING : ERROR! **** Undefined case : Get_Best_External_User_Storage_File_Path");
    return std::nullopt;
  }
  auto folder = Get_Best_External_User_Storage_Directory(kind, all_Users);
  auto subfolder = Get_Best_External_User_Storage_Subdirectory(kind);
  if (!folder) return std::nullopt;
  std::string path = *folder;
  if (path.empty() || path.back() != '/') path += "/";
  if (subfolder) path += *subfolder;
  // Folder kinds end here, still with their trailing slash; Reveal_File_In_Finder relies on that
  // slash to recognise a path worth a second try.
  if (Is_Folder_Kind(kind)) return path;
  if (kind == k_SUPPORTED_FILE_ETERNAL_SYSTEMWIDE_REGISTRY || kind == k_SUPPORTED_FILE_SYSTEMWIDE_REGISTRY) {
    // Only a warning, and only when an application delegate exists. The path is still returned,
    // ending in the fallback plist name.
    if (Product_Client_Missing() && app::tarvelCMAppDelegate())
      app::Controller_Log(
          "WARNING ! : Incompatible bundle plugin : plist extras MISSING = Product_Eternal_Preferred_Client ! (programmer forgot)");
    return path + Get_Product_Plist_Name();
  }
  return path + kKinds[kind].file;
}

// Passes the request to the update manager, and answers false without one.
bool Update_Manager_Registry::Create_Best_Location_New_Empty_Library_Directory(std::uint16_t kind, bool all_Users) {
  return update_Manager && update_Manager->Create_Best_Location_New_Empty_Library_Directory(kind, all_Users);
}

bool Update_Manager_Registry::Select_In_Finder(const std::string& path) { return finder_Selector && finder_Selector(path); }

std::optional<std::string> Update_Manager_Registry::Reveal_File_In_Finder(Supported_File_Enum kind, bool all_Users) {
  // The limit is narrower than the table: kinds 44 and 45 have paths but are refused here, as they
  // are in Reveal_Enclosing_Folder_In_Finder.
  if (kind < 1 || kind > 43) {
    app::Console_Log("SERIOUS WARNING : ERROR! **** Undefined case : Reveal_File_In_Finder");
    return std::nullopt;
  }
  auto path = Get_Best_External_User_Storage_File_Path(kind, all_Users);
  if (!path) return std::nullopt;
  // A selector that refuses a trailing slash gets a second try without it. File paths do not end
  // in a slash and are tried once; the size test keeps "/" from becoming empty. The path is
  // returned even if both tries fail, so a value does not prove that a window opened.
  if (!Select_In_Finder(*path) && path->size() > 1 && path->back() == '/') {
    path->pop_back();
    Select_In_Finder(*path);
  }
  return path;
}

// Shows the directory plus subdirectory of a kind, leaving out the file name, so it can work when
// the file itself does not exist yet. For a folder kind this is the folder itself.
std::optional<std::string> Update_Manager_Registry::Reveal_Enclosing_Folder_In_Finder(Supported_File_Enum kind,
                                                                                     bool all_Users) {
  if (kind < 1 || kind > 43) {
    app::Console_Log("SERIOUS WARNING : ERROR! **** Undefined case : Reveal_Enclosing_Folder_In_Finder");
    return std::nullopt;
  }
  auto folder = Get_Best_External_User_Storage_Directory(kind, all_Users);
  if (!folder) return std::nullopt;
  std::string path = *folder;
  if (auto subfolder = Get_Best_External_User_Storage_Subdirectory(kind)) path += *subfolder;
  app::Controller_Log(fnd::substitute("Reveal_Enclosing_Folder_In_Finder : '%@'", path));
  if (Select_In_Finder(path)) return path;
  app::Controller_Log("Reveal_Enclosing_Folder_In_Finder FAILED !");
  if (path.size() > 1) {
    if (path.back() != '/') {
      app::Controller_Log("Reveal_Enclosing_Folder_In_Finder retry once");
      if (!Select_In_Finder(path)) app::Controller_Log("Reveal_Enclosing_Folder_In_Finder FAILED twice!");
    } else {
      // Shortens the path that is also returned, so after this retry the caller receives it
      // without the final slash. The result of the second try is not checked.
      path.pop_back();
      app::Controller_Log(fnd::substitute("Reveal_Enclosing_Folder_In_Finder (less / ) : '%@'", path));
      Select_In_Finder(path);
    }
  }
  return path;
}

}  // namespace update_content
