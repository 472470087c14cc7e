// The full application update of Update_Manager_File_Downloader (the group of operations
// `Update_Manager_Full_Update`) and the question about a postponed one at the next start.

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>

#include <fmt/format.h>

#include "app_services/Commandline_Task_Runner.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "platform/Debian_Package.h"
#include "platform/Package_Signature.h"
#include "platform/Paths.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists_Item.h"
#include "update_client/Update_Manager_File_Downloader.h"

namespace update_client {

using app::Commandline_Task_Runner;

namespace {

// Sizes up to and including this many bytes can pass for a web page; at 184320 bytes a payload is
// treated as an installer.
constexpr std::uint64_t kLargest_Web_Page = 184319;

// An empty stored value counts as unset, so a default cannot be switched off by storing an empty
// string.
std::string Setting(const char* key, const char* fallback) {
  const std::string value = fnd::UserDefaults::standardUserDefaults().objectForKey(key).toString();
  return value.empty() ? fallback : value;
}

// Looks at the last path component alone, so a dot in a folder name does not count: "/a.b/file"
// gives an empty string, "/x/Pack.DEB" gives "deb" and "x.tar.gz" gives "gz". A name without a dot
// and a name ending in one both give an empty string.
std::string Extension_Of(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return fnd::lowercased(name.substr(dot + 1));
}

// The path without its closing "/".
std::string Without_Slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The search goes on behind the inserted name, so a name that itself contains "%AN" is not
// replaced again and the loop ends.
std::string Replace_AN(std::string text, const std::string& name) {
  for (auto at = text.find("%AN"); at != std::string::npos; at = text.find("%AN", at + name.size())) text.replace(at, 3, name);
  return text;
}

}  // namespace

// The holding folder lies in the user's own override area, not in the one the product group
// shares: what waits there is installed as root at a later start.
std::optional<std::string> Update_Manager_File_Downloader::Get_Final_Directory_Path(const std::string& name) {
  // Before the manager and its registry are set there is no holding folder. Callers must test the
  // result, because the empty case is passed on and not logged here.
  if (!update_Manager || !update_Manager->Get_Update_Manager_Registry()) return std::nullopt;
  auto* registry = update_Manager->Get_Update_Manager_Registry();
  auto base = registry->Get_Best_External_User_Storage_Directory(update_content::k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT, false);
  if (!base) return std::nullopt;
  std::string path = *base;
  if (path.empty() || path.back() != '/') path += "/";
  // The slash tests before and after this line keep the parts apart without doubling them: base
  // "/home/u/x" and subdirectory "y" give "/home/u/x/y/" before the name is added. A missing
  // subdirectory adds nothing, and the path already ends in a slash, so back() has a character to
  // look at.
  path += registry->Get_Best_External_User_Storage_Subdirectory(update_content::k_SUPPORTED_FILE_SYSTEMWIDE_RESOURCE_ROOT).value_or("");
  if (path.back() != '/') path += "/";
  return path + name + "/";
}

// Judges by size alone, from the file on disk and from the size the download item announces. With
// a limit of 184319, a 90000-byte file announced as 90000 is a web page, while the same file
// announced as 200000 is an installer. Without a URL for the current offset the answer is false,
// and the caller then decides by the file extension.
bool Update_Manager_File_Downloader::Is_Guaranteed_Computational_Web_Page(const std::string& payload_Path) {
  std::uint64_t disk_Size = 0;
  struct stat info {};
  // A payload that cannot be examined, or that is a folder, keeps size 0 and so counts as small.
  if (::stat(payload_Path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) disk_Size = static_cast<std::uint64_t>(info.st_size);
  std::uint32_t total = 0, expected = 0;
  auto url = download_Item ? download_Item->Get_URL_From_Opaque_Details(current_Item_Offset, &total, &expected) : std::nullopt;
  if (!url) {
    app::Controller_Log(fmt::format("CCS XML : Get_URL_From_Opaque_Details : failed for offset {}, total offsets = {}",
                                    current_Item_Offset, total));
    return false;
  }
  const char* too_Small =
      "CCS XML : State_Machine_Software_Installer state : full software update too small to be legitimate mac installer. Treating as "
      "remote URL web page";
  // Zero means that no size was announced, so the size on disk decides alone.
  if (expected == 0) {
    if (disk_Size <= kLargest_Web_Page) {
      app::Controller_Log(too_Small);
      return true;
    }
    app::Controller_Log(fmt::format(
        "CCS XML : State_Machine_Software_Installer state : full software update too LARGE to be a remote URL web page. Disk Size = {}",
        disk_Size));
    return false;
  }
  // One size above the limit is enough to rule out a web page; both must be small for the answer
  // to be true.
  if (expected > kLargest_Web_Page || disk_Size > kLargest_Web_Page) {
    app::Controller_Log(fmt::format(
        "CCS XML : State_Machine_Software_Installer state : full software update too LARGE to be a remote URL web page. Disk Size = {}, "
        "CCS claimed size = {}",
        disk_Size, expected));
    return false;
  }
  app::Controller_Log(too_Small);
  return true;
}

// Shows the address of the page to the user and opens it unless the alert answers 1, which stands
// for cancel. Nothing is unpacked or installed on this path: the state machine goes straight to
// its closing state afterwards, whatever the answer was.
void Update_Manager_File_Downloader::Full_Update_Web_Page_Offer() {
  app::Controller_Log("CCS XML : State_Machine_Software_Installer : might be an HTML offering");
  const bool automatic = update_Mode == 0;
  const std::string title = host->Text(automatic ? "CCS_Updates_Auto_Web_Available_1" : "CCS_Updates_Web_Available_1");
  std::string message = host->Text(automatic ? "CCS_Updates_Auto_Web_Available_2" : "CCS_Updates_Web_Available_2");
  std::uint32_t total = 0, size = 0;
  auto url = download_Item ? download_Item->Get_URL_From_Opaque_Details(current_Item_Offset, &total, &size) : std::nullopt;
  // Without an address there is nothing to offer, so no alert appears.
  if (!url) return;
  message += "\r\rURL = " + *url;
  if (Display_CCS_2_Alert(title, message, false, true) == 1) {
    app::Controller_Log("CCS XML : State_Machine_Software_Installer : USER CANCELLED remote web page download");
    return;
  }
  app::Controller_Log("CCS XML : State_Machine_Software_Installer : USER ACCEPTED remote web page download of : " + *url);
  host->Open_Web_Page(*url);
}

// Returns false when the alert answers 1 and true for another answer. Declining removes nothing:
// the state machine goes to its closing state and leaves the holding folder in place, which is how
// Ask_User_To_Accept_Pending_Software_Update can find the package and offer it at the next start.
bool Update_Manager_File_Downloader::Full_Update_Install_Prompt() {
  const bool ostrowave = host->Is_Skin_Choice_Product_Ostrowave();
  const std::string title = host->Text(ostrowave ? "CCS_Updates_Auto_Available_Alternate_1" : "CCS_Updates_Auto_Available_1");
  const std::string message =
      Replace_AN(host->Text(ostrowave ? "CCS_Updates_Auto_Available_Alternate_2" : "CCS_Updates_Auto_Available_2"),
                 host->Application_Name());
  const std::string default_Button = host->Text(ostrowave ? "CCS_Install_Now" : "Button_OK");
  const std::string other_Button = host->Text(ostrowave ? "CCS_Install_Upon_Restart" : "Button_Cancel");
  app::Controller_Log("Waiting for user to close dialog regarding Software Update.");
  // Written out before the dialog opens, because the dialog may stay open for a long time; both
  // answers flush again afterwards.
  Flush_Debug_Log_Buffer_For_Safety();
  if (host->Display_Alert(title, message, !ostrowave, true, default_Button, other_Button) == 1) {
    app::Controller_Log("Note : user closed dialog - hit cancel");
    Flush_Debug_Log_Buffer_For_Safety();
    app::Controller_Log("User declined running software updater");
    return false;
  }
  app::Controller_Log("Note : user closed dialog - did not hit cancel");
  Flush_Debug_Log_Buffer_For_Safety();
  return true;
}

// The folder must belong to the effective user, and neither the group nor others may have write
// permission: mode 0755 passes, 0775 does not. Read permission for others is accepted. A missing
// folder gives false.
bool Update_Manager_File_Downloader::Is_Private_Folder(const std::string& folder) {
  struct stat info {};
  // The closing slash has to go first, because lstat on a path ending in "/" follows a link and
  // would report the folder behind it instead of the link.
  return ::lstat(Without_Slash(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 022) == 0;
}

void Update_Manager_File_Downloader::Flush_Debug_Log_Buffer_For_Safety() {
  auto* controller = app::Controller_Role<app::Controller_Device_Manager_Services>();
  if (!controller || host->Get_Has_Ever_Contacted_CCS_Before()) return;
  controller->Flush_Debug_Log_Buffer();
}

// Puts the permissions of the unpacked update right: every file and folder readable (folders also
// searchable) by its owner, and writable by no one else. Unlike the shared mode of the other
// content, nothing is left group-writable: what lies here is installed as root later. Set-id bits
// go; links are neither followed nor changed. True when at least one item was put right.
bool Update_Manager_File_Downloader::Reset_Permissions_For_Unknown_Number_Of_Files(const std::optional<std::string>& path) {
  auto repair = [](const std::string& item) {
    struct stat info {};
    // Links, devices and sockets are left as they are and do not count as put right.
    if (::lstat(item.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) return false;
    // The mask 0755 drops the set-id and sticky bits and write permission for group and others;
    // the second part then adds what the owner needs. A file with 04777 becomes 0755, a file with
    // 0444 becomes 0644, and a folder with 0070 becomes 0750.
    const mode_t mode = (info.st_mode & 0755) | (S_ISDIR(info.st_mode) ? 0700 : 0600);
    return ::chmod(item.c_str(), mode) == 0;
  };
  bool repaired = false;
  struct stat info {};
  // Paths of fewer than four characters are refused, so a wrongly built path such as "/" is not
  // walked with chmod.
  if (path && path->size() >= 4 && ::lstat(Without_Slash(*path).c_str(), &info) == 0) {
    const std::string item = Without_Slash(*path);
    if (S_ISDIR(info.st_mode)) {
      // The top folder is opened up first, since the walk below has to read and search it. This
      // change does not count towards the result, so an empty folder still returns false.
      if (::chmod(item.c_str(), 0700) != 0) app::Controller_Log("note: Reset_Permissions_For_Unknown_Number_Of_Files FAILED RWX for '" + item + "' ");
      std::error_code error;
      // The walk names a folder before it enters it, so a folder that was closed to its owner is
      // repaired in time to be read. In the body repair() must stand left of the "||": the other
      // way round, the first success would keep the remaining items from being repaired. An error
      // in stepping ends the walk, and what was repaired until then still counts.
      for (auto entry = std::filesystem::recursive_directory_iterator(item, error);
           !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        repaired = repair(entry->path().string()) || repaired;
    } else {
      repaired = repair(item);
    }
  }
  if (!repaired) app::Controller_Log("Error : Reset_Permissions_For_Unknown_Number_Of_Files");
  return repaired;
}

// Also refreshes final_Directory_Path, so that member holds the current folder path afterwards
// even if nothing was removed. The argument is the opening of the log line for a successful
// removal.
void Update_Manager_File_Downloader::Remove_Holding_Folder(const char* removed_Line) {
  final_Directory_Path = Get_Final_Directory_Path(kHolding_Folder_Name);
  if (!final_Directory_Path) return;
  // A link standing in its place goes, never what it points at.
  const std::string folder = Without_Slash(*final_Directory_Path);
  struct stat info {};
  // Nothing at that path is the usual case for a first update, so it passes without a log line.
  if (::lstat(folder.c_str(), &info) != 0) return;
  // Anything that is not a real folder, a plain file included, is unlinked as a single item; a
  // real folder goes with its contents.
  if (!S_ISDIR(info.st_mode) ? ::unlink(folder.c_str()) == 0 : fnd::files::removeTree(folder).ok)
    app::Controller_Log(std::string(removed_Line) + *final_Directory_Path);
  else
    app::Controller_Log("CCS XML : Warning removeFileAtPath failed NOT DELETABLE for directory ! : " + *final_Directory_Path);
}

// Reads the archive's directory without unpacking anything and stops at the first refused entry,
// which is the one named in `why`. `why` may be null. An archive without entries passes here; the
// missing package is then noticed when Determine_Full_Software_Update_Filepath finds none.
bool Update_Manager_File_Downloader::Zip_Archive_Entries_Are_Safe(const std::string& archive_Path, std::string* why) {
  int error = 0;
  // ZIP_CHECKCONS asks libzip for additional consistency checks on opening, so an archive whose
  // structure contradicts itself is refused before its entries are looked at.
  zip_t* archive = zip_open(archive_Path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    if (why) *why = "not a readable zip archive";
    return false;
  }
  bool safe = true;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; safe && i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    const std::string name = raw ? raw : "";
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    // For entries made on Unix the upper 16 bits of the external attributes hold the file mode.
    // Attributes of 0xA1FF0000 give 0120777 after the shift, which is a symbolic link.
    const bool link = system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
    // A nameless entry, an absolute path and a backslash anywhere in the name are refused at once,
    // before the name is split at its slashes.
    bool climbs = name.empty() || name.front() == '/' || name.find('\\') != std::string::npos;
    // Compares whole components, so "a/../b" is refused at its second component while "a..b/c"
    // passes. For a folder entry such as "a/" the last round sees an empty component at start 2,
    // then start becomes 3 and the loop ends.
    for (std::size_t start = 0; !climbs && start <= name.size();) {
      const std::size_t end = std::min(name.find('/', start), name.size());
      if (name.compare(start, end - start, "..") == 0) climbs = true;
      start = end + 1;
    }
    if (climbs || link) {
      safe = false;
      if (why) *why = "the entry \"" + name + (link ? "\" is a link" : "\" would leave the folder");
    }
  }
  // Reached after a refusal as well, since the loop ends by its flag and not by a return; the
  // archive is therefore closed on both outcomes, and without writing to it.
  zip_discard(archive);
  return safe;
}

// The names must be equal in full: with "airdeck" expected, a package called "airdeck-extra" is
// refused. `why` may be null and stays untouched on success.
bool Update_Manager_File_Downloader::Is_Package_Of_Product(const std::string& package_Path, const std::string& package_Name,
                                                           std::string* why) {
  if (!platform::Debian_Package::Has_Package_Magic(package_Path)) {
    if (why) *why = "not a Debian package";
    return false;
  }
  const auto name = platform::Debian_Package::Name_Of(package_Path);
  if (!name || *name != package_Name) {
    if (why) *why = !name ? "its control data cannot be read" : "it is the package \"" + *name + "\"";
    return false;
  }
  return true;
}

// The keyring from the user defaults takes the place of the shipped one; the two are not combined.
// The signature's path is derived from the package's path, so moving or renaming the package means
// moving its signature along with it.
bool Update_Manager_File_Downloader::Is_Signed_By_Update_Signer(const std::string& package_Path, std::string* why) {
  const std::string keyring =
      Setting(kUpdate_Package_Signer_Identity_Key,
              (platform::Paths::root() + platform::Package_Signature::kShipped_Keyring).c_str());
  return platform::Package_Signature::Verify(package_Path, platform::Package_Signature::Signature_Path_Of(package_Path),
                                             keyring, why);
}

// With the default name it looks for "airdeck-updater.deb", then "airdeck.deb", and then takes the
// first file with the extension "deb" in the order the folder is listed. `folder` must end in "/",
// because names are simply appended. The result is a candidate chosen by file name;
// Launch_Full_Software_Update examines its control data and signature.
std::optional<std::string> Update_Manager_File_Downloader::Determine_Full_Software_Update_Filepath(const std::string& folder,
                                                                                                  bool* archive_Ready) {
  if (archive_Ready) *archive_Ready = false;
  const std::string name = Setting(kUpdate_Package_Name_Key, kUpdate_Package_Name_Default);
  std::optional<std::string> found;
  for (const std::string& preferred : {name + "-updater.deb", name + ".deb"}) {
    const std::string path = folder + preferred;
    if (fnd::files::exists(path)) {
      found = path;
      break;
    }
  }
  if (!found) {
    std::vector<std::string> entries;
    fnd::files::enumerate(folder, false, entries);
    for (const std::string& entry : entries) {
      // A folder whose name ends in ".deb" is passed over, as it cannot be the package.
      if (Extension_Of(entry) == "deb" && !fnd::files::isDirectory(folder + entry)) {
        found = folder + entry;
        break;
      }
    }
  }
  if (!found) {
    app::Controller_Log("CCS XML : Unpacked desired updater file missing for " + folder);
    app::Console_Log("SERIOUS WARNING : CCS XML : Unpacked desired updater file missing for " + folder);
    return std::nullopt;
  }
  if (archive_Ready) *archive_Ready = true;
  return found;
}

// True means that the elevation tool was started, not that the package was installed; the running
// task is recorded in installer_Task. Both the state machine and the question at the next start
// come through here, so the checks below apply to both ways.
bool Update_Manager_File_Downloader::Launch_Full_Software_Update(const std::string& package_Path) {
  // Nothing runs as root before the package proved to be this product's and signed by its signer.
  std::string why;
  auto bundle = fnd::Bundle::mainBundle();
  const std::string root_Step = bundle ? bundle->pathForAuxiliaryExecutable(kUpdate_Install_Tool_Name) : std::string();
  if (root_Step.empty()) why = std::string(kUpdate_Install_Tool_Name) + " is missing from the application bundle";
  // The order matters for the log: evaluation stops at the first failing check, so `why` holds the
  // reason of that check and the later ones do not run.
  if (root_Step.empty() ||
      !Is_Package_Of_Product(package_Path, Setting(kUpdate_Package_Name_Key, kUpdate_Package_Name_Default), &why) ||
      !Is_Signed_By_Update_Signer(package_Path, &why)) {
    app::Controller_Log("CCS XML : Refusing to open " + package_Path + " : " + why);
    return false;
  }
  app::Controller_Log("CCS XML : Launching " + package_Path);
  // The elevation tool receives the root step as its first argument and runs it with the two paths
  // that follow. The remaining four places stay empty.
  const std::optional<std::string> arguments[7] = {root_Step, package_Path,
                                                   platform::Package_Signature::Signature_Path_Of(package_Path)};
  return Commandline_Task_Runner::Launch_Commandline_Task(
      &installer_Task, Setting(kUpdate_Package_Elevation_Tool_Key, kUpdate_Package_Elevation_Tool_Default), arguments, true);
}

// Other technologies are turned away before any member changes. For the software update,
// actual_File_Path is replaced even if the launch is refused later, and
// full_Update_Installer_Launched takes the result of the launch itself.
bool Update_Manager_File_Downloader::Process_Another_Download(Update_Technology_Type technology, const std::string&,
                                                              const std::string& current_Directory, const std::string&) {
  if (technology != k_Update_Software_Update) return false;
  bool ready = false;
  actual_File_Path = Determine_Full_Software_Update_Filepath(current_Directory, &ready);
  if (!ready || !actual_File_Path) return false;
  full_Update_Installer_Launched = Launch_Full_Software_Update(*actual_File_Path);
  return full_Update_Installer_Launched;
}

// The usual path is 1 (kind of payload), 2 to 5 (holding folder and start of unzip), 6 (wait for
// it), 8 (permissions), 10 (question), 11 to 13 (modems), 14 to 16 (short delay), 17 (launch) and
// 18 (end). True means that the machine is idle or has to wait for something; false means that it
// moved on and can be stepped again. A caller that looped on true would spin while unzip runs.
bool Update_Manager_File_Downloader::State_Machine_Software_Installer(Update_State_Pair* state) {
  // Replaces both halves of the position, so the minor state starts from 0 after each change.
  auto advance = [&](std::uint16_t major) { *state = {major, 0}; };
  switch (state->major) {
    case 0:
      return true;
    case 1: {
      const std::string payload = path_To_Process.value_or("");
      // The size is tested before the extension, so a very small file is offered as a web page
      // even if its name ends in ".zip".
      if (Is_Guaranteed_Computational_Web_Page(payload)) {
        Full_Update_Web_Page_Offer();
        advance(18);
        return false;
      }
      const std::string extension = Extension_Of(payload);
      // A missing extension, or one longer than five characters, says nothing about the format and
      // is taken for an installer: "update" and "update.installer" both go on to state 2. A larger
      // file called "offer.html" matches neither list and is offered as a web page.
      if (payload.empty() || extension.empty() || extension.size() > 5 || extension == "zip" || extension == "gzip" ||
          extension == "gz" || extension == "deb") {
        app::Controller_Log("CCS XML : State_Machine_Software_Installer : assumed not an HTML offering, a real installer");
        advance(2);
      } else if (extension == "exe" || extension == "rar" || extension == "bom") {
        app::Controller_Log("CCS XML : State_Machine_Software_Installer : assumed not an HTML offering, a real installer");
        advance(9);
      } else {
        Full_Update_Web_Page_Offer();
        advance(18);
      }
      return false;
    }
    case 2:
      // Leftovers must go before anything new is unpacked, because the later search accepts a
      // ".deb" file of another name and could pick up the package of an earlier update.
      Remove_Holding_Folder("CCS XML : Old software update deleted : ");
      advance(3);
      return false;
    case 3:
      advance(4);
      return false;
    case 4:
      // Made for this user alone; a folder that is not (a link, or one others can write to) is not
      // unpacked into.
      final_Directory_Path = Get_Final_Directory_Path(kHolding_Folder_Name);
      // The privacy check comes after the creation because an earlier removal may have failed, and
      // a folder that already existed may have another owner or mode. Failure goes to 18 and not
      // to the removal in 7, since nothing has been unpacked yet.
      if (!final_Directory_Path || !fnd::files::createDirectories(Without_Slash(*final_Directory_Path), 0700).ok ||
          !Is_Private_Folder(*final_Directory_Path)) {
        app::Controller_Log("CSS XML : Error trying to validate destination path (full update) : " + final_Directory_Path.value_or(""));
        installation_Package_Failed = true;
        advance(18);
        return false;
      }
      advance(5);
      return false;
    case 5: {
      const std::string payload = path_To_Process.value_or("");
      final_Directory_Path = Get_Final_Directory_Path(kHolding_Folder_Name);
      diagnostics_Timer_Date = fnd::Date::now();
      // The content decides here, not the extension, so a Debian package under another file name
      // also takes this branch.
      if (platform::Debian_Package::Has_Package_Magic(payload)) {
        // The package itself: placed into the holding folder as it is, under the product's name.
        const std::string target = final_Directory_Path.value_or("") +
                                   Setting(kUpdate_Package_Name_Key, kUpdate_Package_Name_Default) + ".deb";
        fnd::Bytes bytes;
        if (final_Directory_Path && fnd::files::readFile(payload, bytes, std::size_t(1) << 32) &&
            fnd::files::writeAtomically(target, bytes, 0644)) {
          diagnostics_Timer_Date.reset();
          // State 6 is passed over because no unzip was started; the permissions are still put
          // right in state 8.
          advance(8);
          return false;
        }
        app::Controller_Log("Error with zip task ! (Did not launch command).");
        installation_Package_Failed = true;
        diagnostics_Timer_Date.reset();
        advance(7);
        return false;
      }
      std::string why;
      // This must come before unzip starts, because unzip begins writing as soon as it runs.
      if (!Zip_Archive_Entries_Are_Safe(payload, &why)) {
        app::Controller_Log("CCS XML : Refusing to unpack " + payload + " : " + why);
        installation_Package_Failed = true;
        diagnostics_Timer_Date.reset();
        advance(7);
        return false;
      }
      // "-o" lets unzip overwrite without asking; a question from it would have nobody to answer
      // it. "-d" names the folder to unpack into.
      const std::optional<std::string> arguments[7] = {"-o", payload, "-d", final_Directory_Path.value_or("")};
      if (final_Directory_Path && Commandline_Task_Runner::Launch_Commandline_Task(&system_Task, kUnzip_Program, arguments, false)) {
        advance(6);
        // True here although the state changed: the process has just started, and state 6 has
        // nothing to collect yet.
        return true;
      }
      app::Controller_Log("Error with zip task ! (Did not launch command).");
      installation_Package_Failed = true;
      diagnostics_Timer_Date.reset();
      advance(7);
      return false;
    }
    case 6: {
      // Both signs must say that the task is running; if either is gone, the task counts as ended
      // and its status is read.
      if (Commandline_Task_Runner::Is_Task_Still_Launched(&system_Task) && system_Task.is_Executable_Running) return true;
      diagnostics_Time = diagnostics_Timer_Date ? fnd::Date::now().since(*diagnostics_Timer_Date) : 0;
      diagnostics_Timer_Date.reset();
      // Copied before the task record is tidied up, so the decision below does not depend on what
      // the tidying leaves in it.
      const int status = system_Task.termination_Status;
      Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&system_Task);
      system_Task.is_Executable_Launched = false;
      // Nothing but 0 counts as success. unzip also ends with 1 when it merely had warnings, and
      // such an update is discarded too.
      if (status == 0) {
        app::Controller_Log(fmt::format("CCS XML : unpack full update took {:f} seconds (including our own delay)", diagnostics_Time));
        advance(8);
        return false;
      }
      app::Controller_Log(
          fmt::format("Error with full update zip task ! (probably CRC error, or encrpyted). result = {}", status));
      const std::string text = update_content::File_List_Installer::Get_Pk_Zip_Error_String(status);
      app::Controller_Log("Error description of unzip problem = " + text);
      Display_CCS_2_Alert(host->Text("CCS_Updates_Full_Update_Unzip_Failed"), text, false, false);
      installation_Package_Failed = true;
      advance(7);
      return false;
    }
    case 7:
      final_Directory_Path = Get_Final_Directory_Path(kHolding_Folder_Name);
      // Permissions come before the removal, because a folder its owner cannot write to or search
      // cannot be emptied. A failure is logged and the removal is tried all the same.
      if (!Reset_Permissions_For_Unknown_Number_Of_Files(final_Directory_Path))
        app::Controller_Log("Error : k_MAJOR_STATE_FILES_RECURSIVE_FILE_PERMISSIONS_RESETTING_4 failed");
      Remove_Holding_Folder("CCS XML : damaged software update deleted : ");
      advance(18);
      return false;
    case 8:
      app::Controller_Log("Unpack finished, setting permissions recursively");
      Flush_Debug_Log_Buffer_For_Safety();
      final_Directory_Path = Get_Final_Directory_Path(kHolding_Folder_Name);
      // Done before the package is searched for and read, as unzip may have restored modes from
      // the archive that keep the owner from reading it. A failure is logged and does not stop the
      // update.
      if (!Reset_Permissions_For_Unknown_Number_Of_Files(final_Directory_Path))
        app::Controller_Log("Error : k_MAJOR_STATE_FILES_RECURSIVE_FILE_PERMISSIONS_RESETTING_5 failed");
      advance(10);
      return false;
    case 9:
      // No archive utility on this system opens these formats.
      app::Controller_Log("CCS XML : Update FAILED to unpack " + path_To_Process.value_or(""));
      advance(10);
      return false;
    case 10:
      // Other technologies need neither the question nor the modems offline, so they join again at
      // the delay in state 14.
      if (update_Technology != k_Update_Software_Update) {
        advance(14);
        return false;
      }
      app::Controller_Log("Softawre ready. User to be informed via modal dialog.");
      Flush_Debug_Log_Buffer_For_Safety();
      // The question belongs to mode 0; in the other modes the update goes on without it.
      if (update_Mode == 0 && !Full_Update_Install_Prompt()) {
        advance(18);
        return false;
      }
      advance(11);
      return false;
    case 11:
      // Set in advance for the case that the modems are already offline; if they have to be hung
      // up first, the later advance(12) replaces it.
      advance(13);
      if (host->Determine_All_Modems_Offline()) return false;
      start_Modem_Hangup_Date = fnd::Date::now();
      app::Controller_Log("CCS XML : Hanging up our modems before finishing update. (Some not offline yet)");
      host->Set_All_Active_Modems_Offline();
      app::Controller_Log("Waiting for modem to hang up");
      Flush_Debug_Log_Buffer_For_Safety();
      advance(12);
      return false;
    case 12:
      if (!host->Determine_All_Modems_Offline()) {
        // The wait is limited so that a modem that does not respond cannot hold up the update: at
        // 9 seconds the step returns and is tried again, at 15.2 seconds the status is ignored and
        // the update goes on. Without a start time there is no wait.
        if (start_Modem_Hangup_Date && fnd::Date::now().since(*start_Modem_Hangup_Date) <= 15.0) return true;
        app::Controller_Log("CCS XML : Hanging up our modems took too many seconds. (Ignoring offline status)");
      }
      advance(13);
      return false;
    case 13:
      // The start time exists if state 11 had to hang up modems. It is cleared here so that a
      // later update does not report an old duration.
      if (start_Modem_Hangup_Date) {
        app::Controller_Log(
            fmt::format("CCS XML : Hanging up our modems took {:f} seconds", fnd::Date::now().since(*start_Modem_Hangup_Date)));
        start_Modem_Hangup_Date.reset();
      }
      app::Controller_Log("modem finally hung up");
      Flush_Debug_Log_Buffer_For_Safety();
      advance(14);
      return false;
    case 14:
      start_Minor_Delay_Date = fnd::Date::now();
      advance(15);
      return false;
    case 15:
      // Holds the machine until more than one second has passed since state 14, without blocking
      // the main thread.
      if (start_Minor_Delay_Date && fnd::Date::now().since(*start_Minor_Delay_Date) <= 1.0) return true;
      advance(16);
      return false;
    case 16:
      start_Minor_Delay_Date.reset();
      advance(17);
      return false;
    case 17: {
      final_Directory_Path = Get_Final_Directory_Path(kHolding_Folder_Name);
      app::Controller_Log("Process_Another_Download : enter");
      Flush_Debug_Log_Buffer_For_Safety();
      const std::string service = download_Item ? download_Item->Get_Service_Str() : std::string();
      // A refused or failed launch is logged and ends in state 18 just like a successful one;
      // full_Update_Installer_Launched is what tells the two apart afterwards if the launch was
      // reached.
      if (Process_Another_Download(update_Technology, service, final_Directory_Path.value_or(""), path_To_Process.value_or(""))) {
        app::Controller_Log("CCS XML : Done processing " + path_To_Process.value_or(""));
        // The flag is a request to the manager; the run still goes through its closing state
        // first.
        if (update_Manager && host->Is_Skin_Choice_Kestrel_Canada()) update_Manager->Set_Needs_Semi_Immediate_Quit(true);
      } else {
        app::Controller_Log("CCS XML : Serious error processing " + path_To_Process.value_or(""));
      }
      path_To_Process.reset();
      advance(18);
      return false;
    }
    case 18:
      // Clearing the path and going to 0 makes the machine idle. installation_Package_Failed is
      // left alone, so the outcome can still be read after the run.
      path_To_Process.reset();
      advance(0);
      return false;
    default:
      app::Console_Log("SERIOUS WARNING : Error : UNDEFINED state State_Machine_File_Downloader. (Programmer forgot a state)");
      // An unknown position falls back to idle, so the machine cannot stay stuck in it.
      advance(0);
      return false;
  }
}

// Asks at most once for each downloader object. The output flag becomes true only after the
// installer was started and the application was told to terminate; in the other outcomes the
// program goes on and the holding folder is not removed here.
void Update_Manager_File_Downloader::Ask_User_To_Accept_Pending_Software_Update(bool* application_Will_Quit) {
  if (application_Will_Quit) *application_Will_Quit = false;
  if (user_Was_Asked_Update_Already) return;
  // Set before the folder is looked at, so finding no pending update uses up the question as well.
  user_Was_Asked_Update_Already = true;
  const auto folder = Get_Final_Directory_Path(kHolding_Folder_Name);
  if (!folder || !fnd::files::isDirectory(*folder)) return;
  // Checked again although state 4 did so before unpacking, because the folder may have waited for
  // a long time and its owner or mode may have changed.
  if (!Is_Private_Folder(*folder)) {
    app::Controller_Log("CSS : A pending full update in a folder others can change is not offered : " + *folder);
    return;
  }
  app::Controller_Log("CSS : A pending full update was located. User asked to install it : " + *folder);
  user_Still_Busy_With_Updater = true;
  if (!host->Is_Device_Marked_Updating()) host->Mark_Device_Updating(true);
  const std::string message = host->Text("CCS_Updates_Previous_Available_1");
  const std::string info = Replace_AN(host->Text("CCS_Updates_Previous_Available_2"), host->Application_Name());
  // The steps sit in a lambda so that their early returns still reach the lines below it, which
  // take back the busy flag and the device mark.
  [&] {
    // The cancel button depends on whether the product lets users decline updates. After a refusal
    // the folder stays, so the offer can come again at the next start.
    if (Display_CCS_2_Alert(message, info, false, host->Is_Product_Allowing_User_Declined_Updates()) == 1) {
      app::Controller_Log("CSS : User declined pending full update this time");
      return;
    }
    // Unlike state 11 of the installer, this does not hang up the modems; it tells the user and
    // gives up for this start.
    if (!host->Determine_All_Modems_Offline()) {
      Display_CCS_2_Alert(host->Text("CCS_Updates_Full_Update_Modem_Not_Idle_Failed_1"),
                          host->Text("CCS_Updates_Full_Update_Modem_Not_Idle_Failed_2"), false, false);
      return;
    }
    bool ready = false;
    actual_File_Path = Determine_Full_Software_Update_Filepath(*folder, &ready);
    if (!ready || !actual_File_Path) return;
    if (Launch_Full_Software_Update(*actual_File_Path)) {
      app::Controller_Log("CCS XML : Done processing " + *actual_File_Path);
      // The application has to make way for the package that is about to replace it, so it is told
      // to end as soon as the installer was started.
      host->Terminate_Application();
      if (application_Will_Quit) *application_Will_Quit = true;
    } else {
      app::Controller_Log("CCS XML : Serious error processing " + *actual_File_Path);
    }
  }();
  user_Still_Busy_With_Updater = false;
  if (host->Is_Device_Marked_Updating()) host->Mark_Device_Updating(false);
}

}  // namespace update_client
