/*
 * Finds, creates and checks the files and folders that several users of the machine share.
 * Creation goes from the base folder to the product folder to the registry file, and new product
 * items get a group-writable mode and, if possible, the product's group. The checks compare owner,
 * group and mode, and the repair functions apply the shared mode and then check again. Items are
 * examined with lstat or opened with O_NOFOLLOW, so a link is not taken for the item it points to.
 */
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "foundation/DateFormat.h"
#include "foundation/Strings.h"
#include "platform/Paths.h"
#include "settings_and_logs/Main_Bundle_Info.h"
#include "settings_and_logs/Md5.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {

constexpr const char* kApplicationFolder = "airdeck";
constexpr const char* kDefaultRegistryClient = "com.ostrowave.cell.mac.faroline.connectionmanager";
// The setgid bit makes items created inside the folder take over the folder's group instead of the
// creator's.
constexpr mode_t kSharedFolderMode = 02775;
constexpr mode_t kSharedFileMode = 0664;

// Guards g_Group_Name_For_Tests, which any thread may read through Product_Group_Name.
std::mutex g_Group_Name_Lock;
std::string g_Group_Name_For_Tests;
std::atomic<bool> g_Missing_Group_Noted{false};

// Uses lstat, so a link to a folder does not count as a folder.
bool Is_Folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for anything at the path, including a dangling link.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> User_Name(uid_t uid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it knows no limit; 16384 bytes are used then.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  // An unknown id is not an error for getpwuid_r: it returns 0 with a null result, so both are
  // tested.
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) != 0 || !result || !result->pw_name) return std::nullopt;
  return std::string(result->pw_name);
}

std::optional<std::string> Group_Name(gid_t gid) {
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct group gr;
  struct group* result = nullptr;
  if (getgrgid_r(gid, &gr, buf.data(), buf.size(), &result) != 0 || !result || !result->gr_name) return std::nullopt;
  return std::string(result->gr_name);
}

std::optional<gid_t> Group_Id(const std::string& name) {
  long size = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct group gr;
  struct group* result = nullptr;
  // A missing group and a failed lookup both give nullopt, so callers treat them alike.
  if (getgrnam_r(name.c_str(), &gr, buf.data(), buf.size(), &result) != 0 || !result) return std::nullopt;
  return result->gr_gid;
}

// Whether an item has the group of its shared folder: a folder is its own shared folder, a file
// shares the group of the folder that holds it.
bool Shares_Its_Folders_Group(const std::string& path, const struct stat& item) {
  if (S_ISDIR(item.st_mode)) return true;
  const size_t slash = path.find_last_of('/');
  // "/a/b/file" gives "/a/b", "/file" gives "/", and a bare "file" gives the current folder.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_gid == item.st_gid;
}

// Gives the open item `fd` the shared mode and, when it can, the product's group.
bool Apply_Shared_Mode_To(int fd, const struct stat& fst, bool set_Group) {
  if (S_ISLNK(fst.st_mode)) return false;
  // A failed group change does not fail the call, as an ordinary user may not be allowed to make
  // it; only the chmod decides the result. The -1 leaves the owner alone, and the empty path with
  // AT_EMPTY_PATH acts on the descriptor, which fchown would refuse for one opened with O_PATH.
  if (set_Group) {
    if (auto gid = Group_Id(Global_Shared_Registry_Helper_Code::Product_Group_Name()))
      (void)::fchownat(fd, "", static_cast<uid_t>(-1), *gid, AT_EMPTY_PATH);
  }
  // A program stays runnable by whoever could run it (an updater tool delivered with its bundle).
  mode_t mode = S_ISDIR(fst.st_mode) ? kSharedFolderMode : kSharedFileMode | (fst.st_mode & 0111);
  // chmod through the descriptor's /proc name: the item that was opened, never a link's target.
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // A file of mode 0600 ends as 0664, and a program of mode 0755 as 0664 | 0111 = 0775. fchmod
  // does not work on an O_PATH descriptor, hence the detour by name.
  return ::chmod(proc.c_str(), mode) == 0;
}

// Gives an item the shared mode and, when it can, the product's group. Links are not followed.
bool Apply_Shared_Mode(const std::string& path, bool set_Group) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  // O_PATH needs no read or write permission on the item, so one whose mode is too narrow can
  // still be opened for repair.
  int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat fst;
  // The same device and inode show that the item opened is the one examined before, and not one
  // put in its place in between.
  bool ok = ::fstat(fd, &fst) == 0 && fst.st_dev == st.st_dev && fst.st_ino == st.st_ino;
  if (ok) ok = Apply_Shared_Mode_To(fd, fst, set_Group);
  ::close(fd);
  return ok;
}

// Read and write (and search, for folders) for the owner and the group; never written by others.
bool Shared_Permissions_Right(const struct stat& st) {
  // A file of 0664 passes, 0644 fails because the group cannot write, and 0666 fails because
  // others can. The setgid bit of a folder is not tested.
  const mode_t needed = S_ISDIR(st.st_mode) ? 0770 : 0660;
  return (st.st_mode & needed) == needed && (st.st_mode & S_IWOTH) == 0;
}

bool Make_Folder(const std::string& path, bool shared, const char* number) {
  // A folder that already exists is accepted with the mode it has.
  if (Is_Folder(path)) return true;
  if (::mkdir(path.c_str(), shared ? kSharedFolderMode : 0755) == 0) {
    // mkdir's mode is subject to the umask, so the shared mode is set again explicitly. If that
    // fails there is a warning, but the folder still counts as made.
    if (shared && !Apply_Shared_Mode(path, true))
      Log_Console("SERIOUS WARNING : Failed create a storage folder using attributes desired, but did create it.");
    return true;
  }
  // Another process may have created the folder between the test and mkdir, which is as good as
  // creating it here.
  if (errno == EEXIST && Is_Folder(path)) return true;
  Log_Console(std::string("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#") +
              number + ")");
  return false;
}

// Creates the folders above `path` that are missing (plain system folders, 0755).
bool Make_Parents(const std::string& path) {
  // Handles only the parts that end before a slash: for "/a/b/c" it makes "/a" and "/a/b" and
  // leaves "c" to the caller. The search starts at 1 to skip the root.
  for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
    std::string part = path.substr(0, at);
    // The second folder test accepts one that another process made meanwhile. A link on the way
    // does not pass as a folder, so the call fails there.
    if (!Is_Folder(part) && ::mkdir(part.c_str(), 0755) != 0 && !Is_Folder(part)) return false;
  }
  return true;
}

}  // namespace

std::string Global_Shared_Registry_Helper_Code::Product_Group_Name() {
  std::lock_guard<std::mutex> lock(g_Group_Name_Lock);
  return g_Group_Name_For_Tests.empty() ? std::string("airdeck") : g_Group_Name_For_Tests;
}

void Global_Shared_Registry_Helper_Code::Set_Product_Group_Name_For_Tests(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_Group_Name_Lock);
  g_Group_Name_For_Tests = name;
  // Allows the note about a missing group to appear once more for the new name.
  g_Missing_Group_Noted = false;
}

std::string Global_Shared_Registry_Helper_Code::Registry_File_Name() {
  auto client = Main_Bundle_Info_String("Product_Eternal_Preferred_Client");
  // The value becomes a file name, so one with a slash, or "." or "..", which could lead
  // elsewhere, is not used. Such a value falls back to the default without a message; only a
  // missing one is logged.
  if (client && !client->empty() && client->find('/') == std::string::npos && *client != "." && *client != "..")
    return *client + ".plist";
  if (!client)
    Log_Error(fnd::substitute(
        "(minor note) : The bundle plugin had plist extras MISSING = Product_Eternal_Preferred_Client ! (programmer "
        "omitted). Using default of %@",
        kDefaultRegistryClient));
  return std::string(kDefaultRegistryClient) + ".plist";
}

std::optional<std::string> Global_Shared_Registry_Helper_Code::Base_Folder(int code) {
  if (code == kCaches) return platform::Paths::searchPath(platform::SearchPathDirectory::Caches, platform::Domain::Local);
  if (code == kApplicationSupport)
    return platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::Local);
  Log_Console("SERIOUS WARNING : Programmer Error: Undefined case");
  return std::nullopt;
}

bool Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(std::string* path,
                                                                                          int code) {
  if (path) path->clear();
  auto base = Base_Folder(code);
  if (!base) return false;
  auto fail = [] {
    Log_Console(fnd::substitute("SERIOUS WARNING : Serious Error: Could not properly create shared registry file %@",
                                kApplicationFolder));
    return false;
  };
  // The added slash makes Make_Parents create the base folder itself as well as those above it.
  if (!Is_Folder(*base) && (!Make_Parents(*base + "/") || !Is_Folder(*base))) {
    Log_Console("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#100)");
    return fail();
  }
  std::string folder = *base + "/" + kApplicationFolder;
  if (!Make_Folder(folder, true, "110")) return fail();
  if (!Is_Folder(folder)) return fail();
  if (path) *path = folder;
  return true;
}

// On success the file exists but may be empty, since filling it is left to the caller. On failure
// path stays empty.
bool Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_File_And_Get_Path(std::string* path, int code) {
  if (!path) return false;
  path->clear();
  std::string folder;
  auto fail = [] {
    Log_Console(fnd::substitute("SERIOUS WARNING : Serious Error: Could not properly create shared registry file %@",
                                kApplicationFolder));
    return false;
  };
  if (!Create_New_Shared_Registry_Directory_And_Get_Path(&folder, code)) return fail();
  std::string file = folder + "/" + Registry_File_Name();
  // An item already there is delivered as it is, with neither content nor mode changed.
  if (Exists(file)) {
    *path = file;
    return true;
  }
  // With O_EXCL the file is either created by this call or the call fails, so nothing that
  // appeared since the test is opened.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSharedFileMode);
  if (fd < 0) {
    Log_Console("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#120)");
    return fail();
  }
  ::close(fd);
  if (!Apply_Shared_Mode(file, true))
    Log_Console("SERIOUS WARNING : Failed create a storage folder using attributes desired, but did create it.");
  if (Exists(file)) {
    *path = file;
    return true;
  }
  Log_Console("SERIOUS WARNING : Failed to save a file for application support (Could not create storage folder) (#130)");
  return fail();
}

// Only looks and creates nothing. path is emptied first, so after a false result it does not hold
// an old value.
bool Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(std::string* path, int code,
                                                                           bool get_Storage_Directory) {
  if (path) path->clear();
  auto base = Base_Folder(code);
  if (!base || !Is_Folder(*base)) return false;
  std::string folder = *base + "/" + kApplicationFolder;
  if (get_Storage_Directory) {
    if (!Is_Folder(folder)) return false;
    if (path) *path = folder;
    return true;
  }
  std::string file = folder + "/" + Registry_File_Name();
  struct stat st;
  // Only a regular file counts; a link or a folder of that name is reported as missing.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (path) *path = file;
  return true;
}

std::string Global_Shared_Registry_Helper_Code::Copy_Current_Date_String() {
  return fnd::formatDate(fnd::Date::now(), Registry_Date_String);
}

std::optional<std::string> Copy_Home_Folder_User_Name() {
  // The user at the console: the real user of this process.
  return User_Name(::getuid());
}

bool Global_Shared_Registry_Helper_Code::Determine_Path_Permissions_Correct_For_All_Users(
    const std::string& path, bool* owner_Correct, bool* group_Correct, bool* permission_Corect, bool* is_In_Home_Path,
    bool ignore_Account_Owner, bool ignore_Group_Owner) {
  bool owner = false, group = false, permissions = false, in_Home = false;
  // Called before each return, so the results asked for are set even when the item cannot be
  // examined; they are all false then.
  auto deliver = [&] {
    if (owner_Correct) *owner_Correct = owner;
    if (group_Correct) *group_Correct = group;
    if (permission_Corect) *permission_Corect = permissions;
    if (is_In_Home_Path) *is_In_Home_Path = in_Home;
  };
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
    deliver();
    return false;
  }
  const auto console = Copy_Home_Folder_User_Name();
  const std::string home = platform::Paths::home();
  // The slash keeps a neighbour out: with home "/home/u", the path "/home/u2/x" is not below it.
  const bool below_Home = !home.empty() && fnd::hasPrefixIgnoringCase(path, home + "/");

  auto owner_Name = User_Name(st.st_uid);
  if (owner_Name && !owner_Name->empty()) {
    // System accounts are right owners anywhere, while the console user is one only below their
    // own home.
    if (fnd::equalsIgnoringCase(*owner_Name, "system") || fnd::equalsIgnoringCase(*owner_Name, "root")) {
      owner = true;
    } else if (console && *owner_Name == *console && below_Home) {
      owner = true;
      in_Home = true;
    }
  }
  auto group_Name = Group_Name(st.st_gid);
  const std::string product_Group = Product_Group_Name();
  if (group_Name && !group_Name->empty() && fnd::equalsIgnoringCase(*group_Name, product_Group)) {
    // Folders pass this fallback whatever their group is, while a file has to match the group of
    // the folder holding it.
    group = true;
  } else if (!Group_Id(product_Group) && Shares_Its_Folders_Group(path, st)) {
    // No product group on this machine: the shared folder's own group stands in for it.
    group = true;
    // exchange returns the earlier value, so only the first caller logs the note, even with
    // several threads.
    if (!g_Missing_Group_Noted.exchange(true))
      Log_Console(fnd::substitute(
          "NOTE : The group '%@' does not exist (it is made when the product is installed); shared files are checked "
          "against the group of their shared folder instead.",
          product_Group));
  } else if (in_Home) {
    // An item the user owns below home needs no product group.
    group = true;
  } else if (group_Name && console && *group_Name == *console && below_Home) {
    // Covers systems where each user has a group of the same name; it marks the item as being in
    // the home even if the owner did not match.
    group = true;
    in_Home = true;
  }
  permissions = Shared_Permissions_Right(st);
  deliver();
  // The mode is required in every case; only group and owner can be waived. A 0664 file with the
  // right group but another user's ownership passes only with ignore_Account_Owner.
  return permissions && (group || ignore_Group_Owner) && (owner || ignore_Account_Owner);
}

bool Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair_Item(const std::string& path,
                                                                           bool ignore_Account_Owner,
                                                                           bool ignore_Group_Owner,
                                                                           bool supress_Warning) {
  if (path.empty()) return false;
  bool group = false, in_Home = false;
  if (Determine_Path_Permissions_Correct_For_All_Users(path, nullptr, &group, nullptr, &in_Home, ignore_Account_Owner,
                                                       ignore_Group_Owner))
    return true;
  // The group is changed only if it was wrong and the item is not the user's own in the home
  // folder. The result is not needed, because the check that follows decides.
  Apply_Shared_Mode(path, !group && !in_Home);
  return Determine_Path_Permissions_Correct_For_All_Users(path, nullptr, nullptr, nullptr, nullptr,
                                                          ignore_Account_Owner, ignore_Group_Owner);
}

// Checks and repairs through a single descriptor, so both concern the same item even if the name
// is given to another meanwhile.
bool Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair_At(int dirfd, const std::string& name) {
  const int fd = ::openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode);
  // An item whose mode is already right passes without a look at its group.
  if (ok && !Shared_Permissions_Right(st)) {
    const auto product = Group_Id(Product_Group_Name());
    // The group is touched only where the product group exists and differs. The second fstat reads
    // the mode afresh, so success means that the change took effect.
    ok = Apply_Shared_Mode_To(fd, st, product && st.st_gid != *product) && ::fstat(fd, &st) == 0 && Shared_Permissions_Right(st);
  }
  ::close(fd);
  return ok;
}

// Sets mode and group without checking them first, unlike Check_Permissions_Try_Repair_At.
bool Global_Shared_Registry_Helper_Code::Apply_Shared_Mode_At(int dirfd, const std::string& name) {
  const int fd = ::openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && Apply_Shared_Mode_To(fd, st, true);
  ::close(fd);
  return ok;
}

bool Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(const std::string& path,
                                                                      bool ignore_Account_Owner,
                                                                      bool ignore_Group_Owner) {
  return Check_Permissions_Try_Repair_Item(path, ignore_Account_Owner, ignore_Group_Owner, false);
}

bool Global_Shared_Registry_Helper_Code::Generate_128_Bit_MD5(const fnd::Bytes* data, std::uint8_t* final_Md5) {
  // The sal:: prefix selects the free function; without it the method would call itself.
  return sal::Generate_128_Bit_MD5(data, final_Md5);
}

// Folders above the last one get plain 0755, and only the last gets the shared mode. Pass the path
// without a trailing slash: with one, Make_Parents would create the last folder as 0755 too, and
// Make_Folder would leave it that way.
bool Global_Shared_Registry_Helper_Code::Make_Shared_Directory(const std::string& path) {
  if (!Make_Parents(path)) return false;
  return Make_Folder(path, true, "110") && Is_Folder(path);
}

}  // namespace sal
