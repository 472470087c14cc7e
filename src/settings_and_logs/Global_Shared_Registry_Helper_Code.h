#pragma once
// The machine-wide application folders and registry files, the check and repair that a shared file
// or folder is usable by every user of the product, and the registry date text of now.
//
// Directory codes: 13 the local Caches folder, 14 the local Application Support folder; the
// application folder is "airdeck" inside. Shared items are made usable by the product's group
// (Product_Group_Name) and never writable by everybody: folders get 02775 (set-group-ID, so files
// made inside keep the group), files 0664. The group is made where the product is installed
// (scripts/product-group); on a machine without it, the group of an item's shared folder stands in
// for it (a folder's own group, a file's folder's group), noted once in the system log.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Bytes.h"

namespace sal {

// The registry date text: local time, "2009-03-07 14:05:09.042" (read back by
// Registry_Eternal_Item_Management::Copy_String_Into_Date).
inline constexpr const char* Registry_Date_String = "yyyy-MM-dd HH:mm:ss.SSS";

class Global_Shared_Registry_Helper_Code {
 public:
  static constexpr int kCaches = 13;
  static constexpr int kApplicationSupport = 14;

  // The name of the group whose members share the machine-wide files ("airdeck").
  static std::string Product_Group_Name();
  // Tests only: another group name (empty: back to "airdeck"); the missing-group note may show again.
  static void Set_Product_Group_Name_For_Tests(const std::string& name);

  // The registry file name: Info.plist `Product_Eternal_Preferred_Client` + ".plist", or the
  // bundle identifier default (with a note in the debug log).
  static std::string Registry_File_Name();
  // The base folder of a directory code, without creating anything; nullopt for other codes.
  static std::optional<std::string> Base_Folder(int system_Search_Enum);

  static bool Create_New_Shared_Registry_Directory_And_Get_Path(std::string* path, int system_Search_Enum);
  // `path` is required.
  static bool Create_New_Shared_Registry_File_And_Get_Path(std::string* path, int system_Search_Enum);
  static bool Check_Shared_File_Exists_Get_Path(std::string* path, int system_Search_Enum,
                                                bool get_Storage_Directory);

  // The current local time as registry date text ("yyyy-MM-dd HH:mm:ss.SSS").
  static std::string Copy_Current_Date_String();

  // Whether `path` is usable by every user of the product. Each out flag is optional. A symbolic
  // link is never followed and never passes.
  static bool Determine_Path_Permissions_Correct_For_All_Users(const std::string& path, bool* owner_Correct,
                                                               bool* group_Correct, bool* permission_Corect,
                                                               bool* is_In_Home_Path,
                                                               bool ignore_Account_Owner,
                                                               bool ignore_Group_Owner);
  // Tests, and when the test fails sets the shared mode (and the product's group where it can) and
  // tests again.
  static bool Check_Permissions_Try_Repair_Item(const std::string& path, bool ignore_Account_Owner,
                                                bool ignore_Group_Owner, bool supress_Warning);
  static bool Check_Permissions_Try_Repair(const std::string& path, bool ignore_Account_Owner,
                                           bool ignore_Group_Owner);
  // The same for `name` in the open folder `dirfd` (the folder itself for "."), owner and group not
  // checked; a link at `name` is never followed and never passes.
  static bool Check_Permissions_Try_Repair_At(int dirfd, const std::string& name);
  // Gives `name` in the open folder `dirfd` (the folder itself for ".") the shared mode and the
  // product's group where it can, as a shared folder just made gets them; never through a link.
  static bool Apply_Shared_Mode_At(int dirfd, const std::string& name);

  // MD5 of a buffer into 16 bytes (see Md5.h).
  static bool Generate_128_Bit_MD5(const fnd::Bytes* data, std::uint8_t* final_Md5);

  // Makes a shared folder with the shared mode; true when it exists as a folder afterwards.
  static bool Make_Shared_Directory(const std::string& path);
};

// The console user's name; nullopt when there is none.
std::optional<std::string> Copy_Home_Folder_User_Name();

}  // namespace sal
