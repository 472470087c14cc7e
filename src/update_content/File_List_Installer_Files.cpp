// File_List_Installer: renaming and re-enciphering of installed data files, shared folders,
// permission repair and file queries.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "controller_api/Controller_Services.h"
#include "foundation/DirectoryHandle.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Encryption_Services.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Resource_Password.h"
#include "update_content/Update_Manager_Registry.h"

namespace update_content {
namespace {

using Helper = sal::Global_Shared_Registry_Helper_Code;

// Setgid plus read, write and search for owner and group. Others' bits are left out on purpose:
// Shared_Folder_Mode_Good demands these bits and clears write for others, but leaves others' read
// and search as it finds them.
constexpr mode_t kShared_Folder_Bits = 02770;
constexpr mode_t kShared_File_Mode = 0664;
constexpr const char* kPartial_Prefix = "PARTIAL_UPDATE_";
constexpr const char* kReset_Error = "Error : Reset_Permissions_For_Unknown_Number_Of_Files";


// A bare name gives "." and "/x" gives "/", so the result can be opened as a folder in both cases.
// A trailing slash is not trimmed: "/a/b/" gives "/a/b" here and an empty name from Name_Of, so
// callers must strip it first if they mean "b".
std::string Folder_Of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name_Of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True only for an existing regular file. A missing item and a folder both give false, so callers
// can't tell the two apart from this result.
bool Is_Plain_File(const std::string& path) {
  fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(Folder_Of(path));
  struct stat st {};
  return folder.stat(Name_Of(path), st) && S_ISREG(st.st_mode);
}

// The folder that holds `path`, opened without following a link another user could plant.
fnd::DirectoryHandle Folder_Handle_Of(const std::string& path) { return fnd::DirectoryHandle::open(Folder_Of(path)); }

// Removes a plain file, or moves it to the Trash when it cannot be removed. `removal_Failed` is
// logged with the path when the removal fails. False when the file is still there.
bool Remove_Or_Trash(const std::string& path, bool log_Removal_Failure) {
  const fnd::DirectoryHandle folder = Folder_Handle_Of(path);
  // With flags 0, unlinkat refuses to remove a folder, so a folder at this path goes on to the
  // Trash attempt below.
  if (folder.valid() && ::unlinkat(folder.fd(), Name_Of(path).c_str(), 0) == 0) return true;
  // Removing a name needs write access to the folder that holds it, not to the file. The line is
  // therefore logged only when the folder is writable and the failure is a surprise; in a
  // read-only folder it is expected.
  if (log_Removal_Failure && ::access(Folder_Of(path).c_str(), W_OK) == 0)
    app::Controller_Log(fnd::substitute("OS Failed to delete file that it claimed was deletable. file = %@", path));
  if (fnd::files::moveToTrash(path).ok) return true;
  app::Controller_Log(fnd::substitute("OS Failed to delete updating file. file = %@", path));
  return false;
}

// The system rename with both paths in ISO Latin-1, as the installer has always handed them over:
// a path without that form does not rename.
// Both are renamed relative to their folders, never through a link.
bool Rename_Latin1(const std::string& from, const std::string& to) {
  // The encoded bytes are dropped, and only the success of the conversion counts; the rename below
  // uses the original text. A path with "é" passes, one with a Chinese character fails before a
  // folder is opened.
  if (!fnd::encodeText(from, fnd::TextEncoding::Latin1) || !fnd::encodeText(to, fnd::TextEncoding::Latin1)) return false;
  const fnd::DirectoryHandle from_Folder = Folder_Handle_Of(from);
  const fnd::DirectoryHandle to_Folder = Folder_Handle_Of(to);
  return from_Folder.valid() && to_Folder.valid() && from_Folder.rename(Name_Of(from), to_Folder, Name_Of(to)).ok;
}

}  // namespace

// ----------------------------------------------------------------------------- fixed name

bool File_List_Installer::Determine_File_Hardwired_Strange_Name(const std::string&, std::uint32_t service_Id,
                                                                std::uint32_t update_Method) {
  // The path plays no part: only service 9 together with update method 2 gives true.
  return service_Id == 9 && update_Method == 2;
}

// `path` is the name the XML should have. If a plain file is already there, nothing is moved;
// otherwise, for service 9 only, "sync.xml" from the same folder is renamed to it. For example, a
// missing "/d/a.xml" is filled from "/d/sync.xml". The outcome is seen only in the log, as nothing
// is returned.
void File_List_Installer::Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name(const std::optional<std::string>& path,
                                                                                 std::uint32_t service_Id) {
  if (!path || path->empty()) return;
  if (Is_Plain_File(*path)) {
    app::Controller_Log(fnd::substitute(
        "CCS XML : STRANGE ! : A zip output file actually had proper xml name, though unexpected to be. path =  %@", *path));
    return;
  }
  app::Controller_Log(fnd::substitute("CCS XML : NOTE : Will rename a zip output file into missing expected CCS file. : %@", *path));
  if (service_Id != 9) {
    app::Controller_Log("CCS XML : Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name : ERROR!!, unexpected technology");
    return;
  }
  const std::string source = Folder_Of(*path) + "/" + "sync.xml";
  if (!Is_Plain_File(source)) {
    app::Controller_Log(fnd::substitute("CCS XML : ERROR! : CANNOT rename missing zip output file ! (not present ! ) %@", source));
    return;
  }
  if (Rename_File_Deleting_Collisions(source, *path))
    app::Controller_Log(fnd::substitute("CCS XML : File rename was ok. old = %@, new = %@", Name_Of(source), Name_Of(*path)));
}

// ----------------------------------------------------------------------------- partial datasets

bool File_List_Installer::Detect_New_File_Is_Partial_Dataset(std::uint32_t service_Id, const std::string& item) {
  // One row per service. A row first decides by update method, and only when the method does not
  // settle it does the file's size count, with `size` as the largest length in bytes still taken
  // as partial.
  struct Limit {
    std::uint32_t technology;
    std::uint32_t partial_Method;  // partial when the method is (or is not) this one
    bool method_Is;
    std::uint64_t size;
  };
  // Service 5 with method 3 is partial whatever its size, because the method is not 1; with method
  // 1 it is partial only up to 40 bytes. Service 9 works the other way round: method 2 is partial
  // at once, and other methods are partial up to 80 bytes.
  static constexpr Limit kLimits[] = {{1, 1, false, 4}, {5, 1, false, 40}, {9, 2, true, 80}, {11, 1, false, 6144}, {20, 1, false, 4}};
  const std::uint32_t method = installer.update_Method;
  for (const Limit& limit : kLimits) {
    if (limit.technology != service_Id) continue;
    if ((method == limit.partial_Method) == limit.method_Is) return true;
    bool good = false;
    const std::uint64_t size = Get_File_Size(item, &good);
    // A file whose size can't be read is not called partial, while an empty one is, since 0 is
    // within every limit.
    return good && size < (std::uint64_t(1) << 32) && size <= limit.size;
  }
  return false;
}

// The prefix goes before the name and the folder stays: "/d/a.xml" becomes
// "/d/PARTIAL_UPDATE_a.xml", replacing an earlier file of that name. A second call on the renamed
// file would add the prefix again.
bool File_List_Installer::Rename_File_As_Partial_Dataset(std::uint32_t, const std::string& item) {
  return Rename_File_Deleting_Collisions(item, Folder_Of(item) + "/" + kPartial_Prefix + Name_Of(item));
}

// Both arguments are full paths in spite of the second one's name. They must differ, because the
// target is cleared before the rename and the source would go with it.
bool File_List_Installer::Rename_File_Deleting_Collisions(const std::string& old_Path, const std::string& new_File_Name) {
  if (!Is_Plain_File(old_Path)) return false;
  // The outcome is ignored and the rename is tried regardless, so the return value rests on the
  // rename alone.
  if (Is_Plain_File(new_File_Name)) (void)Remove_Or_Trash(new_File_Name, true);
  return Rename_Latin1(old_Path, new_File_Name);
}

// ----------------------------------------------------------------------------- enciphering

bool File_List_Installer::Reencrypt_Pending_File_Item(std::optional<std::string>* path) {
  // The caller's `path` follows the file's state: it gets the plain path at once, even if a later
  // step fails, and changes to the ".rc4" path only after the enciphered file has been written.
  const std::optional<std::string> plain = installer.installation_Reencrpyted_Item;
  if (path) *path = plain;
  // The file is read and written relative to its folder, never through a link.
  const fnd::DirectoryHandle folder = plain ? Folder_Handle_Of(*plain) : fnd::DirectoryHandle();
  const std::string name = plain ? Name_Of(*plain) : std::string();
  struct stat st {};
  if (!plain || !folder.stat(name, st)) {
    app::Controller_Log(plain ? fnd::substitute("Reencrypt_Pending_File_Item : Missing expected file : %@,", *plain)
                              : std::string("Reencrypt_Pending_File_Item : Missing expected file"));
    return false;
  }
  // A folder here means the exact file name was never worked out, so there is nothing to encipher.
  // needs_Decompression only selects the message; both cases fail.
  if (S_ISDIR(st.st_mode)) {
    app::Controller_Log(installer.needs_Decompression == 2
                            ? "CCS XML : Error\t: file promising decompression did not put full file name in suffixed file. "
                              "Could not guess location for RE-ENCRYPT"
                            : "CCS XML : NOTE : Could not guess location for RE-ENCRYPT");
    return false;
  }
  // The suffix is added to the full name, not swapped for the extension: "/d/a.xml" becomes
  // "/d/a.xml.rc4".
  const std::string target = *plain + ".rc4";
  const std::string target_Name = name + ".rc4";
  struct stat st_Target {};
  const bool target_Exists = folder.stat(target_Name, st_Target);
  if (target_Exists && S_ISDIR(st_Target.st_mode)) return false;
  // An older enciphered file must be out of the way before the new one is created. If it can be
  // neither removed nor trashed, the work stops with the plain file untouched.
  if (target_Exists && !Remove_Or_Trash(target, true)) return false;
  fnd::Bytes data;
  std::optional<fnd::Bytes> enciphered;
  if (folder.readFile(name, data).ok) enciphered = sal::Encrypt_ARC4_With_Password(data, Get_Resource_Password(), true);
  // A failed read, a failed encipherment and a failed write all end here. The plain file is still
  // in place then, and `path` still names it.
  if (!enciphered || !folder.createFile(target_Name, *enciphered, kShared_File_Mode).ok) {
    app::Controller_Log("SERIOUS ERROR : File missing now ! corrupt ! Reinstall application.");
    app::Controller_Log(fnd::substitute("SERIOUS ERROR : File not savable with attributes at : %@", target));
    return false;
  }
  if (path) *path = target;
  // The plain file goes last, once its enciphered copy is on disk, so an earlier failure does not
  // lose the contents. If this removal fails, Remove_Or_Trash gets a second try, and the result is
  // true either way because the enciphered file exists.
  if (::unlinkat(folder.fd(), name.c_str(), 0) == 0) {
    app::Controller_Log(fnd::substitute("CCS XML : NOTE : File upgraded as rc4 : %@", target));
    return true;
  }
  (void)Remove_Or_Trash(*plain, true);
  return true;
}

// Only services 1 and 20 have a name to match; for others there is nothing to do, which counts as
// success. The new name comes from the registry with ".rc4" added, and the file stays in its
// folder.
bool File_List_Installer::Rename_New_File_Item_To_Match_Resources(std::uint32_t service_Id, const std::string& item) {
  std::string name;
  if (service_Id == 1) name = Update_Manager_Registry::Get_Carrier_Filename_For_CCS_Rename();
  else if (service_Id == 20) name = Update_Manager_Registry::Get_Wimax_Profiles_Filename_For_CCS_Rename();
  else return true;
  if (name.empty() || !Is_Plain_File(item)) return false;
  const std::string new_Name = name + "." + "rc4";
  const std::string new_Path = Folder_Of(item) + "/" + new_Name;
  // This test must come before the collision step below: if the item already has the wanted name,
  // new_Path is the item itself and would be deleted. Ignoring case covers volumes where two
  // spellings reach the same file.
  if (fnd::equalsIgnoringCase(Name_Of(item), new_Name)) {
    app::Controller_Log(fnd::substitute("CCS XML : NOTE : No need to rename file to different name. file = %@", item));
    return true;
  }
  // Unlike Rename_File_Deleting_Collisions, this gives up when the old file can't be cleared away.
  if (Is_Plain_File(new_Path) && !Remove_Or_Trash(new_Path, true)) return false;
  if (!Rename_Latin1(item, new_Path)) {
    app::Controller_Log(fnd::substitute("CCS XML : NOTE : File ' %@' FAILED rename into : %@", Name_Of(item), new_Name));
    return false;
  }
  app::Controller_Log(fnd::substitute("CCS XML : NOTE : File renamed properly to : %@", new_Name));
  return true;
}

// ----------------------------------------------------------------------------- shared folders

namespace {

// The shared mode of an open folder: true when it has (or now has) the shared bits and no write
// for others.
bool Shared_Folder_Mode_Good(const fnd::DirectoryHandle& folder) {
  struct stat st {};
  if (::fstat(folder.fd(), &st) != 0) return false;
  // Drops the file type and keeps the permission, setuid, setgid and sticky bits, so that setMode
  // gets a pure mode.
  const mode_t permissions = st.st_mode & 07777;
  if ((permissions & kShared_Folder_Bits) == kShared_Folder_Bits && (permissions & S_IWOTH) == 0) return true;
  // Adds what is missing and takes away write for others, keeping the rest: 0755 becomes 02775,
  // and 0777 also becomes 02775.
  return folder.setMode((permissions | kShared_Folder_Bits) & ~mode_t(S_IWOTH)).ok;
}

// Repairs every file and folder below the open folder, never through a link; true when one passed.
bool Repair_Below(const fnd::DirectoryHandle& folder) {
  std::vector<std::string> names;
  if (!folder.list(names).ok) return false;
  bool any = false;
  for (const std::string& name : names) {
    // The call stands left of `|| any` so that it runs for each name; the other way round, the
    // first success would skip all later repairs. The item is repaired before it is opened below,
    // so a folder that lacked access can be entered in the same pass.
    any = Helper::Check_Permissions_Try_Repair_At(folder.fd(), name) || any;
    struct stat st {};
    if (folder.stat(name, st) && S_ISDIR(st.st_mode))
      if (const fnd::DirectoryHandle inner = folder.below(name); inner.valid()) any = Repair_Below(inner) || any;
  }
  return any;
}

}  // namespace

// The return value says only that the path is a folder that could be opened; the state of its mode
// goes to permissions_Good. True with permissions_Good false is therefore a possible answer.
bool File_List_Installer::Is_Proper_Shared_Directory(const std::string& path, bool* permissions_Good) {
  if (permissions_Good) *permissions_Good = false;
  if (path.empty() || !fnd::files::exists(path)) return false;
  fnd::files::FileAttributes a;
  if (!fnd::files::attributes(path, a).ok) {
    app::Controller_Log(fnd::substitute("Create_Shared_Directory : failed : fileSystemAttributesAtPath : '%@'", path));
    return false;
  }
  if (a.type != fnd::files::FileType::Directory) {
    app::Controller_Log(fnd::substitute("Create_Shared_Directory : failed : FILE exists instead of directory : '%@'", path));
    return false;
  }
  // The mode is set on the folder that was opened, never through a link on the way.
  const fnd::DirectoryHandle folder = fnd::DirectoryHandle::open(path);
  if (!folder.valid()) return false;
  // This can change the folder's mode, not just read it. A caller that passes null gets neither
  // the check nor the repair.
  if (permissions_Good) *permissions_Good = Shared_Folder_Mode_Good(folder);
  return true;
}

bool File_List_Installer::Create_Shared_Directory(const std::string& path, bool* permissions_Good) {
  if (permissions_Good) *permissions_Good = false;
  if (path.empty()) return false;
  // Every missing folder of the path is made shared, so later versions can add theirs beside it.
  // The path is walked one folder at a time: a link planted in a shared folder on the way is
  // refused, never followed.
  std::vector<fnd::DirectoryHandle> made;
  fnd::Status status;
  const fnd::DirectoryHandle folder = fnd::DirectoryHandle::openCreating(path, 02775, &status, &made);
  // Runs before the validity test, so folders created ahead of a failure further down the path are
  // made shared too. The mode is applied explicitly because a creation mode is normally cut by the
  // umask: 02775 under 022 would leave 02755.
  for (const fnd::DirectoryHandle& new_Folder : made) (void)Helper::Apply_Shared_Mode_At(new_Folder.fd(), ".");
  if (!folder.valid()) {
    app::Controller_Log(fnd::substitute("Create_Shared_Directory : failed : '%@' (%@)", path, status.message));
    return false;
  }
  bool good = Shared_Folder_Mode_Good(folder);
  // Second attempt through the helper when the direct mode change fails. If this fails too, the
  // folder still counts as created and only permissions_Good reports the problem.
  if (!good) good = Helper::Check_Permissions_Try_Repair_At(folder.fd(), ".");
  if (permissions_Good) *permissions_Good = good;
  return true;
}

bool File_List_Installer::Reset_Permissions_For_Unknown_Number_Of_Files(const std::optional<std::string>& path) {
  // Trailing slashes are cut so that Name_Of yields the last folder and not an empty name; a lone
  // "/" is kept.
  std::string item = path.value_or("");
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  // The length limit applies to the trimmed text as well as the given one, which keeps "/" and
  // other very short paths from being walked: "/ab/" has four characters but is refused as "/ab".
  const fnd::DirectoryHandle parent = item.size() >= 4 ? Folder_Handle_Of(item) : fnd::DirectoryHandle();
  struct stat st {};
  if (!path || path->size() < 4 || !parent.valid() || !parent.stat(Name_Of(item), st)) {
    app::Controller_Log(kReset_Error);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (Helper::Check_Permissions_Try_Repair_At(parent.fd(), Name_Of(item))) return true;
    app::Controller_Log(kReset_Error);
    return false;
  }
  bool good = false;
  // The folder exists already, so this call serves to check and repair its own mode. Failure is
  // logged and does not stop the walk.
  if (Create_Shared_Directory(item, &good) && !good)
    app::Controller_Log(fnd::substitute("note: Reset_Permissions_For_Unknown_Number_Of_Files FAILED RWX for '%@' ", *path));
  // Everything below is reached from the folder that was opened, never through a link.
  const fnd::DirectoryHandle folder = parent.below(Name_Of(item));
  // Success means at least one item below passed, not all of them. An empty folder therefore gives
  // false and logs the error, even if its own mode is good.
  const bool any = folder.valid() && Repair_Below(folder);
  if (!any) app::Controller_Log(kReset_Error);
  return any;
}

// ----------------------------------------------------------------------------- file queries

std::uint64_t File_List_Installer::Get_File_Size(const std::string& path, bool* result_Good) {
  if (result_Good) *result_Good = false;
  fnd::files::FileAttributes a;
  // 0 is also the size of an empty file, so a caller that must tell it from a failure has to look
  // at result_Good. Folders and other non-regular items count as failures.
  if (!fnd::files::attributes(path, a).ok || a.type != fnd::files::FileType::Regular) return 0;
  if (result_Good) *result_Good = true;
  return a.size;
}

std::optional<fnd::Date> File_List_Installer::Get_File_Creation_Date(const std::string& path, bool* result_Good) {
  if (result_Good) *result_Good = false;
  fnd::files::FileAttributes a;
  // Same rule as Get_File_Size: only a regular file has an answer.
  if (!fnd::files::attributes(path, a).ok || a.type != fnd::files::FileType::Regular) return std::nullopt;
  if (result_Good) *result_Good = true;
  return a.created;
}

}  // namespace update_content
