/*
 * Maps a numeric file kind and a choice between all users and one user to a folder and a file
 * path, and creates that folder on request. A path is the folder for the kind joined with its
 * fixed file name, and nullopt results when either is lacking. The shared base folder comes from
 * the registry helper, the per-user one from the platform's application support path.
 */
#include "settings_and_logs/File_Kind_Locations.h"

#include <sys/stat.h>

#include "platform/Paths.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {

// Null marks a kind without a file name. Kind 22 is one of them although it has a folder, so
// asking for its path gives nullopt.
const char* File_Name_Of_Kind(std::uint16_t kind) {
  switch (kind) {
    case 1: return "Diagnostics.txt";
    case 2: return "DiagnosticsBackup.txt";
    case 26: return "user_Specific_Registry.plist";
    case 40: return "permanentevents.txt";
    case 41: return "permanenteventsBackup.txt";
    case 42: return "shared_devices_history.plist";
    default: return nullptr;
  }
}

std::optional<std::string> Shared_Folder() {
  std::string folder;
  if (!Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(
          &folder, Global_Shared_Registry_Helper_Code::kApplicationSupport, true)) {
    Log_Console("SERIOUS WARNING : ERROR! **** Get_Best_External_User_Storage_Directory failed.****");
    return std::nullopt;
  }
  return folder;
}

std::string User_Support_Folder() {
  return *platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::User) +
         "/airdeck";
}

}  // namespace

std::optional<std::string> Default_File_Kind_Locations::Folder_Of_Kind(std::uint16_t kind, bool all_Users) {
  switch (kind) {
    case 1:
    case 2:
    case 26:
      if (all_Users) {
        auto shared = Shared_Folder();
        if (!shared) return std::nullopt;
        return *shared + "/Series_A";
      }
      return User_Support_Folder() + "/Series_A";
    case 22:
      // For all users this kind is the shared folder itself, without the subfolder that kinds 1, 2
      // and 26 get.
      if (all_Users) return Shared_Folder();
      return User_Support_Folder() + "/Series_A";
    case 40:
    case 41:
    case 42:
      // These kinds are shared whatever all_Users says.
      return Shared_Folder();
    default:
      // Numbers from 1 to 45 without a case of their own give nullopt silently; only those outside
      // are logged.
      if (kind < 1 || kind > 45)
        Log_Console("SERIOUS WARNING : ERROR! **** Undefined case : Get_Best_External_User_Storage_File_Path");
      return std::nullopt;
  }
}

std::optional<std::string> Default_File_Kind_Locations::Get_Best_External_User_Storage_File_Path(std::uint16_t kind,
                                                                                                bool all_Users) {
  const char* name = File_Name_Of_Kind(kind);
  if (!name) {
    // Returning here, before the folder lookup, keeps an out-of-range kind from being logged
    // twice.
    if (kind < 1 || kind > 45)
      Log_Console("SERIOUS WARNING : ERROR! **** Undefined case : Get_Best_External_User_Storage_File_Path");
    return std::nullopt;
  }
  auto folder = Folder_Of_Kind(kind, all_Users);
  if (!folder) return std::nullopt;
  return *folder + "/" + name;
}

bool Default_File_Kind_Locations::Create_Best_Location_New_Empty_Library_Directory(std::uint16_t kind,
                                                                                   bool all_Users) {
  // The shared base folder has to be made first, because the folder lookup below checks for it and
  // gives nothing when that check fails.
  if (all_Users) {
    std::string shared;
    if (!Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(
            &shared, Global_Shared_Registry_Helper_Code::kApplicationSupport))
      return false;
  }
  auto folder = Folder_Of_Kind(kind, all_Users);
  if (!folder) return false;
  if (all_Users) return Global_Shared_Registry_Helper_Code::Make_Shared_Directory(*folder);
  // Per-user folders are private to the user.
  for (size_t at = 1;; ++at) {
    at = folder->find('/', at);
    std::string part = at == std::string::npos ? *folder : folder->substr(0, at);
    struct stat st;
    if (::stat(part.c_str(), &st) != 0) {
      // If mkdir fails, a second stat accepts a directory that something else created in the
      // meantime.
      if (::mkdir(part.c_str(), 0755) != 0 && (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      // A plain file in the way ends the walk; levels already created stay in place.
      return false;
    }
    if (at == std::string::npos) return true;
  }
}

}  // namespace sal
