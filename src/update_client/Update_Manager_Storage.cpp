// Update_Manager: the storage operations (storage folders of the file kinds, stored files and
// downloaded items, the Finder reveals) and the class operations on paths.
//
// Folders the original made with POSIX permissions 0777 for all users are made shared by the
// product's group instead (02775, the group of Global_Shared_Registry_Helper_Code): nothing here is
// ever writable by everybody. Files are written through O_NOFOLLOW, so a link planted in a storage
// folder is never followed.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_CCS_Update_List.h"

namespace update_client {
namespace {

using update_content::Supported_File_Enum;

// Makes the storage folders of the file kinds and writes stored files and downloads into them. The
// registry names a base folder, an optional subfolder and a file path for a kind; the storing
// methods first make sure of the support folder, then of the base with its parents, then of the
// subfolder, and only then write. These steps share application_Support_Folder and
// update_Manager_Registry, and stop early when either is not ready. Folder making tolerates a
// folder that already exists and falls back from shared to default attributes. The answers differ
// between methods, so a true result does not in each case mean that something was written.
constexpr mode_t kShared_Folder_Mode = 02775;
constexpr mode_t kPrivate_Folder_Mode = 0755;

bool Is_Folder(const std::string& path) { return fnd::files::isDirectory(path); }

std::optional<gid_t> Product_Group() {
  const std::string name = sal::Global_Shared_Registry_Helper_Code::Product_Group_Name();
  // sysconf gives -1 when the system names no limit; the buffer then gets 16384 bytes.
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct group entry;
  struct group* result = nullptr;
  // getgrnam_r returns 0 with a null result when the group does not exist, so both have to be
  // tested.
  if (getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result) return std::nullopt;
  return result->gr_gid;
}

// mkdir of one folder. A shared folder is made private first and opened up once it has the
// product's group, so it is never usable by others before it has its final mode.
bool Make_One_Folder(const std::string& path, Folder_Attributes attributes) {
  // mkdir makes one level only and fails when the path exists or its parent is missing; callers
  // test for an existing folder and walk the parents themselves.
  if (attributes == Folder_Attributes::Default) return ::mkdir(path.c_str(), kPrivate_Folder_Mode) == 0;
  if (::mkdir(path.c_str(), 0700) != 0) return false;
  // An owner of -1 leaves the owner as it is and changes only the group.
  if (auto group = Product_Group()) (void)::lchown(path.c_str(), static_cast<uid_t>(-1), *group);
  // The final mode needs chmod because mkdir's mode is cut by the umask: under 022, 02775 would
  // lose the group's write bit. The leading 2 is the set-group-ID bit, which on Linux makes new
  // entries inherit the folder's group.
  return ::chmod(path.c_str(), kShared_Folder_Mode) == 0;
}

// Makes a folder with `attributes`, falling back to default attributes.
bool Make_Folder_Falling_Back(const std::string& path, Folder_Attributes attributes) {
  // An existing folder is accepted with whatever mode and group it has; attributes count only when
  // the folder is made.
  if (Is_Folder(path)) return true;
  // The second look covers a folder that another process made between the test above and mkdir.
  if (Make_One_Folder(path, attributes) || Is_Folder(path)) return true;
  return attributes != Folder_Attributes::Default && (Make_One_Folder(path, Folder_Attributes::Default) || Is_Folder(path));
}

// Makes a folder and its missing parents, each as Make_Folder_Falling_Back does.
bool Make_Folder_And_Parents(const std::string& path, Folder_Attributes attributes) {
  if (Is_Folder(path)) return true;
  // The search starts at 1 to step over a leading slash. For "/a/b" the slash at 2 gives the
  // prefix "/a", then find reaches npos and the prefix is the full path. For "/a/b/" the slash at
  // 4 ends the path, so the loop stops there.
  for (std::size_t at = 1;; ++at) {
    at = path.find('/', at);
    const std::string prefix = at == std::string::npos ? path : path.substr(0, at);
    if (!prefix.empty() && !Make_Folder_Falling_Back(prefix, attributes)) return false;
    if (at == std::string::npos || at + 1 >= path.size()) return Is_Folder(path);
  }
}

std::string Join(const std::string& folder, const std::string& component) {
  // An empty folder gives the bare component, so a relative path stays relative instead of
  // starting at the root.
  if (folder.empty()) return component;
  return folder.back() == '/' ? folder + component : folder + "/" + component;
}

// A name from outside that must stay one component of its folder.
bool Is_Safe_Component(const std::string& name) {
  // A slash or ".." would lead out of the folder, and a NUL would cut the path short once it is
  // passed on as a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Writes `data` over the file at `path` (created when missing), never through a link.
// Writes a whole file under a temporary name beside it and renames it into place, so a write that
// fails part-way (a full disk) leaves nothing half-written under the final name.
bool Write_File(const std::string& path, const fnd::Bytes& data) {
  if (fnd::files::isDirectory(path)) return false;
  struct stat info {};
  // lstat looks at the link itself, so a link is refused even when its target does not exist.
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return false;
  return static_cast<bool>(fnd::files::writeAtomically(path, data, 0644));
}

// Creates an empty file when nothing stands at `path`.
bool Create_Empty_File_If_Missing(const std::string& path) {
  // What already stands here keeps its content; replacing it is left to Write_File.
  if (fnd::files::exists(path)) return true;
  // O_EXCL makes open fail rather than reuse a file that appeared since the test above; that case
  // comes back as EEXIST and counts as success.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST;
  ::close(fd);
  return true;
}

}  // namespace

// Tries a second time only when the first try left the folder uncreated. The answer is the state
// application_Support_Folder reports at the end, not the result of either call.
bool Update_Manager::Make_Support_Folder_Twice() {
  application_Support_Folder.Create_Support_Folder();
  if (!application_Support_Folder.is_Support_Folder_Created()) application_Support_Folder.Create_Support_Folder();
  return application_Support_Folder.is_Support_Folder_Created();
}

std::optional<std::string> Update_Manager::Get_Best_External_User_Storage_File_Path(Supported_File_Enum kind,
                                                                                    bool all_Users) {
  // Unlike the reveal methods, this does not initialise the manager. Before the registry exists
  // the answer is nullopt, which Update_Manager_History takes as having no history to read.
  if (!update_Manager_Registry) return std::nullopt;
  return update_Manager_Registry->Get_Best_External_User_Storage_File_Path(kind, all_Users);
}

std::optional<std::string> Update_Manager::Reveal_Enclosing_Folder_In_Finder(Supported_File_Enum kind, bool all_Users) {
  Initialize_Update_Manager_If_Needed();
  // The support folder is made before the registry is asked to reveal anything; if that fails,
  // nothing is revealed and the caller gets nullopt.
  if (!update_Manager_Registry || !Make_Support_Folder_Twice()) return std::nullopt;
  return update_Manager_Registry->Reveal_Enclosing_Folder_In_Finder(kind, all_Users);
}

std::optional<std::string> Update_Manager::Reveal_File_In_Finder(Supported_File_Enum kind, bool all_Users) {
  Initialize_Update_Manager_If_Needed();
  if (!update_Manager_Registry || !Make_Support_Folder_Twice()) return std::nullopt;
  return update_Manager_Registry->Reveal_File_In_Finder(kind, all_Users);
}

// Makes the base folder and subfolder of a kind, but no file. For a single user, true is also the
// answer when the support folder could not be made, so true does not prove that the kind's folder
// exists.
bool Update_Manager::Create_Best_Location_New_Empty_Library_Directory(Supported_File_Enum kind, bool all_Users) {
  if (!all_Users && !Make_Support_Folder_Twice()) return true;
  // The support folder's path is required for all users too, although the attempt to make that
  // folder is skipped for them.
  if (!application_Support_Folder.Get_Support_Folder_Path() || !update_Manager_Registry) return false;
  auto base = update_Manager_Registry->Get_Best_External_User_Storage_Directory(kind, all_Users);
  // With no base for all users, the shared application support folder is looked up. Only if it is
  // missing, and the program had admin privileges at launch, is it created and the registry asked
  // again; in the other cases base stays empty and the call fails below.
  if (!base && all_Users) {
    std::string shared;
    if (!sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(
            &shared, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport, true)) {
      auto* update = app::Controller_Role<app::Controller_Update_Services>();
      if (update && update->Get_Had_Admin_Privileges_At_Launch() &&
          sal::Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(
              &shared, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport))
        base = update_Manager_Registry->Get_Best_External_User_Storage_Directory(kind, all_Users);
    }
  }
  if (!base) {
    app::Console_Log(
        "SERIOUS WARNING : Failed to create directory (no permissions to do properly for all?) (Could not create storage folder.)");
    app::Controller_Log("Failed to create directory (no permissions to do properly for all?) (Could not create storage folder.)");
    return false;
  }
  const Folder_Attributes attributes = all_Users ? Folder_Attributes::Shared : Folder_Attributes::Default;
  if (!Is_Folder(*base) && !Make_Folder_And_Parents(*base, attributes)) {
    app::Console_Log("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#10)");
    return false;
  }
  auto subfolder = update_Manager_Registry->Get_Best_External_User_Storage_Subdirectory(kind);
  // A kind without a subfolder keeps its files in the base folder, so the work is done.
  if (!subfolder || subfolder->empty()) return true;
  // The parts are joined without adding a slash, so either the base must end with one or the
  // subfolder must start with one.
  const std::string full = *base + *subfolder;
  if (Is_Folder(full)) return true;
  if (!Make_Folder_Falling_Back(full, attributes)) {
    app::Console_Log("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#20)");
    return false;
  }
  return true;
}

bool Update_Manager::Create_Best_Location_New_Empty_Library_Directories(const void*) {
  // The results for these four per-user kinds are dropped; only the two shared kinds below decide
  // the answer.
  for (Supported_File_Enum kind : {19, 20, 21, 22}) (void)Create_Best_Location_New_Empty_Library_Directory(kind, false);
  bool good = true;
  for (Supported_File_Enum kind : {37, 38}) {
    if (!Create_Best_Location_New_Empty_Library_Directory(kind, true)) {
      app::Controller_Log("Create_Best_Location_New_Empty_Library_Directories failed for global area. Bad file permissions?",
                          "Update_Manager");
      // The loop goes on after a failure, so kind 38 is still tried when kind 37 fails.
      good = false;
    }
  }
  return good;
}

bool Update_Manager::Recreate_Default_User_Storage_Area() {
  // As in Create_Best_Location_New_Empty_Library_Directory, a support folder that cannot be made
  // ends the call with true and nothing else is done.
  if (!Make_Support_Folder_Twice()) return true;
  if (!application_Support_Folder.Get_Support_Folder_Path() || !update_Manager_Registry) return false;
  auto base = update_Manager_Registry->Get_Best_External_User_Storage_Directory(update_content::k_SUPPORTED_FILE_CCS_XML, false);
  // The parents are made by Create_Directories_Of_Path, which logs each failing folder and cleans
  // the component names, rather than by Make_Folder_And_Parents.
  if (!base || (!Is_Folder(*base) && !Create_Directories_Of_Path(*base, Folder_Attributes::Default))) {
    app::Console_Log("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#80)");
    return false;
  }
  auto subfolder = update_Manager_Registry->Get_Best_External_User_Storage_Subdirectory(update_content::k_SUPPORTED_FILE_CCS_XML);
  if (!subfolder || subfolder->empty()) return true;
  if (!Is_Folder(*base + *subfolder) && !Create_Directory_If_Needed(*base + *subfolder, Folder_Attributes::Default)) {
    app::Controller_Log("Failed to save a file for application support (Could not create storage folder) (#90)");
    return false;
  }
  return true;
}

bool Update_Manager::Store_Supported_File_To_Best_Location(const fnd::Bytes& data, Supported_File_Enum our_File_Enum) {
  return Store_Supported_File_To_Best_Location_And_Reload(data, our_File_Enum, false);
}

// Writes the file of a kind for the current user and, if asked, has the registry load the same
// data. Without a reload the answer is that of the store; with one, only the outcome of the reload
// counts.
bool Update_Manager::Store_Supported_File_To_Best_Location_And_Reload(const fnd::Bytes& data,
                                                                      Supported_File_Enum our_File_Enum,
                                                                      bool reload_Into_Current_Threads) {
  bool answer = true;
  bool written = false;
  std::optional<std::string> path;
  // The steps run in a lambda so that a return leaves only the storing part: the reload below
  // still runs after a failed store.
  [&] {
    if (!Make_Support_Folder_Twice()) return;  // no folder: nothing is written, the answer so far is YES
    if (!application_Support_Folder.Get_Support_Folder_Path() || !update_Manager_Registry) {
      answer = false;
      return;
    }
    auto base = update_Manager_Registry->Get_Best_External_User_Storage_Directory(our_File_Enum, false);
    if (!base || (!Is_Folder(*base) && !Make_Folder_And_Parents(*base, Folder_Attributes::Default))) {
      app::Console_Log("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#60)");
      answer = false;
      return;
    }
    auto subfolder = update_Manager_Registry->Get_Best_External_User_Storage_Subdirectory(our_File_Enum);
    if (subfolder && !subfolder->empty() && !Is_Folder(*base + *subfolder) &&
        !Make_Folder_Falling_Back(*base + *subfolder, Folder_Attributes::Default)) {
      app::Controller_Log("Failed to save a file for application support (Could not create storage folder) (#70)");
      answer = false;
      return;
    }
    // path is set only once the folders stand, so an empty path further down means that an earlier
    // step ended the store.
    path = update_Manager_Registry->Get_Best_External_User_Storage_File_Path(our_File_Enum, false);
    if (!path || !Create_Empty_File_If_Missing(*path) || !Write_File(*path, data)) {
      app::Controller_Log("Failed to save a file for application support");
      answer = false;
      return;
    }
    written = true;
  }();
  // For a store without reload, false means a failed step, while true also covers the case of no
  // support folder.
  if (!reload_Into_Current_Threads) return answer;

  if (written) {
    fnd::Bytes back;
    // Reading back is only a check: a failure is logged and changes neither the answer nor the
    // data given to the registry.
    if (!fnd::files::readFile(*path, back)) app::Controller_Log("Failed to re-access a file for application support");
  }
  if (!path) app::Controller_Log("Failed to re-access a file from application support cache area : base_File_Item_Path nil");
  // The registry gets the bytes in memory along with the path, which may be empty. If it accepts
  // them the result is true, even when answer was set to false above.
  if (update_Manager_Registry &&
      update_Manager_Registry->Reload_Supported_File_From_Path_Or_RAM(our_File_Enum, data, true, path))
    return true;
  app::Controller_Log("Failed to re-access a file from application support cache area");
  return false;
}

// Stores a download as kind folder, optional technology subfolder, then file name, making missing
// folders on the way. An existing file of that name is replaced. If writing fails, the name is
// changed and tried again, so the caller must take the final name from new_File_Name or
// new_File_Full_Path.
bool Update_Manager::Store_Download_Named_Item_To_Sub_Path_Location(
    const fnd::Bytes& data, Supported_File_Enum our_File_Enum, Update_Technology_Type,
    const std::string& desired_Technology_Subfolder_Name, const std::string& desired_File_Name, std::string* new_File_Name,
    std::optional<std::string>* new_File_Full_Path) {
  std::string name = desired_File_Name;
  // The outs are set before the first check: after a failure new_File_Name holds the last name
  // chosen, and new_File_Full_Path is empty.
  if (new_File_Name) *new_File_Name = name;
  if (new_File_Full_Path) new_File_Full_Path->reset();
  if (!Make_Support_Folder_Twice() || !application_Support_Folder.Get_Support_Folder_Path() || !update_Manager_Registry)
    return false;
  // The names come from the update server: each must stay a single component of its folder.
  if (!Is_Safe_Component(desired_File_Name) ||
      (!desired_Technology_Subfolder_Name.empty() && !Is_Safe_Component(desired_Technology_Subfolder_Name))) {
    app::Controller_Log("Failed to save a file for application support");
    return false;
  }
  auto base = update_Manager_Registry->Get_Best_External_User_Storage_Directory(our_File_Enum, false);
  if (!base || (!Is_Folder(*base) && !Make_Folder_And_Parents(*base, Folder_Attributes::Default))) {
    app::Console_Log("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#30)");
    return false;
  }
  std::string folder = *base;
  auto subfolder = update_Manager_Registry->Get_Best_External_User_Storage_Subdirectory(our_File_Enum);
  if (subfolder && !subfolder->empty()) {
    // Join adds the slash only when the folder lacks one, so this works for a base with or without
    // a trailing slash.
    folder = Join(folder, *subfolder);
    if (!Is_Folder(folder) && !Make_Folder_Falling_Back(folder, Folder_Attributes::Default)) {
      app::Controller_Log("Failed to save a file for application support (Could not create storage folder) (#40)");
      return false;
    }
  }
  if (!desired_Technology_Subfolder_Name.empty()) {
    folder = Join(folder, desired_Technology_Subfolder_Name);
    if (!Is_Folder(folder) && !Make_Folder_Falling_Back(folder, Folder_Attributes::Default)) {
      app::Controller_Log("Failed to save a file for application support (Could not create storage folder) (#50)");
      return false;
    }
  }
  auto kind_Path = update_Manager_Registry->Get_Best_External_User_Storage_File_Path(our_File_Enum, false);
  if (!kind_Path) return false;
  // The kind's file path serves as a folder here. The folders made above start from base and
  // subfolder, so for kinds stored this way the registry's file path must name that same folder,
  // or the target may not exist.
  std::string target_Folder = *kind_Path;
  if (!desired_Technology_Subfolder_Name.empty()) target_Folder = Join(target_Folder, desired_Technology_Subfolder_Name);
  // The first attempt uses the desired name and the other ten the prefixed one. Only a failed
  // write leads to another attempt; failing to create the file ends the call at once.
  for (int attempt = 0; attempt < 11; ++attempt) {
    const std::string path = Join(target_Folder, name);
    // Noted before the file is created, so that the cleanup below removes only a file this attempt
    // made and leaves an earlier download in place.
    const bool existed = fnd::files::exists(path);
    if (!Create_Empty_File_If_Missing(path)) {
      app::Controller_Log("Failed to save a file for application support");
      return false;
    }
    if (Write_File(path, data)) {
      if (new_File_Full_Path) *new_File_Full_Path = path;
      return true;
    }
    // The empty file made for this attempt does not stay behind under the final name.
    if (!existed) ::unlink(path.c_str());
    // Built from the desired name, not from the last one, so prefixes do not pile up: "a.pkg"
    // becomes "01a.pkg" and stays so on later attempts.
    name = "01" + desired_File_Name;
    if (new_File_Name) *new_File_Name = name;
  }
  app::Controller_Log("Failed to save a file for application support");
  return false;
}

bool Update_Manager::Trash_Or_Delete_CCS_Cache_File() {
  Initialize_Update_Manager_If_Needed();
  auto path = Get_Best_External_User_Storage_File_Path(update_content::k_SUPPORTED_FILE_CCS_XML, false);
  // With no path or no update list there is nothing to trash, and that counts as success.
  if (!path || !Get_Update_CCS_Update_List()) return true;
  return Get_Update_CCS_Update_List()->Place_File_Or_Folder_In_Trash(path);
}

// ---- class operations on paths

bool Update_Manager::Create_Directory_Path_And_Permissions_If_Needed(const std::optional<std::string>& path) {
  if (!path) return false;
  // Anything that exists at the path is accepted, a plain file included, while the folder makers
  // test for a directory.
  if (fnd::files::exists(*path)) return true;
  return Create_Directories_Of_Path(*path, Folder_Attributes::Shared);
}

std::string Update_Manager::Remove_Illegal_Path_Separators_From_Input(const std::string& input) {
  std::string output;
  output.reserve(input.size());
  for (char c : input) {
    // Each separator becomes two underscores, so the text can grow: "a/b:c" turns into "a__b__c".
    if (c == '\\' || c == '/' || c == ':') output += "__";
    else output += c;
  }
  return output;
}

bool Update_Manager::Has_Preceding_Directory_Separator(const std::string& text) { return !text.empty() && text.front() == '/'; }

// Makes a single folder whose parent must already exist. An existing folder is success, and so is
// a fallback to default attributes, which is logged; false means that no folder stands at the
// path.
bool Update_Manager::Create_Directory_If_Needed(const std::string& path, Folder_Attributes attributes) {
  if (Is_Folder(path)) return true;
  if (Make_One_Folder(path, attributes) || Is_Folder(path)) return true;
  // This second try is also made when the attributes were Default from the start, so such a folder
  // gets two equal attempts before the failure is logged.
  if (Make_One_Folder(path, Folder_Attributes::Default) || Is_Folder(path)) {
    app::Controller_Log(fnd::substitute("CSS XML : Note: Error creating RW all permissions for path : %@", path));
    return true;
  }
  app::Controller_Log(fnd::substitute("CSS XML : Note: Error creating no-frills path : %@", path));
  return false;
}

// Splits the path into components and makes them from the top down, so each parent stands before
// its child. No path, or an empty one, gives false.
bool Update_Manager::Create_Directories_Of_Path(const std::optional<std::string>& path, Folder_Attributes attributes) {
  if (!path) return false;
  std::vector<std::string> components;
  // The root is kept as a component of its own; the split below drops empty parts and would
  // otherwise turn an absolute path into a relative one.
  if (!path->empty() && path->front() == '/') components.push_back("/");
  // Start may equal the size after a trailing slash; substr then gives an empty part and the loop
  // ends. "/a//b/" yields "/", "a" and "b".
  for (std::size_t start = 0; start <= path->size();) {
    std::size_t slash = path->find('/', start);
    std::string part = path->substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) components.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (components.empty()) return false;
  std::string built;
  bool last = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    if (i == 0 && component == "/") {
      built.assign(1, '/');  // (g++ 12 warns wrongly about a string assigned from a literal here)
      // The root is taken as present and not created, so the path "/" alone returns true.
      last = true;
      continue;
    }
    // Slashes are gone after the split, so this changes only backslashes and colons: the component
    // "a:b" is made as "a__b", and the folder then differs from the path passed in.
    built = Join(built, Remove_Illegal_Path_Separators_From_Input(component));
    last = Create_Directory_If_Needed(built, attributes);
    // A missing parent would make the deeper folders fail too, so the walk stops here; a failure
    // of the last component is returned through last.
    if (!last && i + 1 < components.size()) return false;
  }
  return last;
}

}  // namespace update_client
