#pragma once
// File_List_Installer: installs the components of one downloaded package set. This file holds the
// installer's per-component record and destination mapping, the steps that bring an installed XML
// data file into the form the content loader reads (the packer's fixed name, partial datasets,
// ".rc4" enciphering, the resource name), the shared-folder and permission helpers, and the skin,
// folder-walk and bundle-version queries on what lies on disk.
//
// Destinations: the server names a base token and a relative path; the tokens map onto the
// versioned resource override area (machine-wide or the user's) or the application bundle. A
// destination whose path climbs out of its base with ".." is refused like an unmappable one.
//
// Shared folders and files are the product group's (folders 02775, files 0664): never writable by
// everybody. Lines go to the controller's debug log with an empty module. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "update_content/Package_Item_Details.h"

namespace sal {
class File_Kind_Locations;
}

namespace update_content {

class File_List_Installer {
 public:
  // `init`: `registry` answers the storage paths (the update manager's registry); it may be null,
  // and then no destination can be mapped onto the override area.
  explicit File_List_Installer(sal::File_Kind_Locations* registry = nullptr) : update_Manager_Registry(registry) {}
  void Set_Update_Manager_Registry(sal::File_Kind_Locations* registry) { update_Manager_Registry = registry; }

  // The record of the component being installed (the field `installer`).
  Package_Item_Details installer;

  // ---- component details and destination
  // Fills `item_Details` from `description_Str` to `needs_Decompression` from the queued item's
  // component N; false (nothing taken) when the item answers false or is missing.
  bool Get_Package_Item_Details(std::uint32_t N, Package_Item_Details* item_Details);
  static void Release_Package_Item_Details(Package_Item_Details* item_Details);
  bool Get_Package_Identifier(std::uint32_t N, std::optional<std::string>* description_Str, Package_Id* package_Id);
  void Set_Queued_Download_Item(Queued_Download_Item* item) { queued_Item = item; }
  // The destination folder of a component: nullopt on failure (logged), "" for technologies that
  // install nothing through this path.
  std::optional<std::string> Get_Installation_Path(Queued_Download_Item* item, const Package_Item_Details* details);
  bool Get_Inform_User_Modem_Off_For_Firmware_Install() const { return inform_User_Modem_Off_For_Firmware_Install; }
  bool Get_Inform_User_Modem_Off_For_Prl_Install() const { return inform_User_Modem_Off_For_Prl_Install; }

  // ---- renaming and re-enciphering of an installed data file
  static bool Determine_File_Hardwired_Strange_Name(const std::string& path, std::uint32_t service_Id, std::uint32_t update_Method);
  void Rename_Hardwired_Strange_Name_To_Intermediate_XML_Name(const std::optional<std::string>& path, std::uint32_t service_Id);
  bool Detect_New_File_Is_Partial_Dataset(std::uint32_t service_Id, const std::string& item);
  bool Rename_File_As_Partial_Dataset(std::uint32_t service_Id, const std::string& item);
  // Enciphers `installer.installation_Reencrpyted_Item` into "<path>.rc4" and removes the plain
  // file; `path` gets the plain path, then the ".rc4" path on success.
  bool Reencrypt_Pending_File_Item(std::optional<std::string>* path);
  bool Rename_New_File_Item_To_Match_Resources(std::uint32_t service_Id, const std::string& item);
  static bool Rename_File_Deleting_Collisions(const std::string& old_Path, const std::string& new_File_Name);
  static bool Reset_Permissions_For_Unknown_Number_Of_Files(const std::optional<std::string>& path);

  // ---- shared folders and file queries
  // A folder whose permissions could be read; `permissions_Good` tells whether it has (or now has)
  // the shared mode: read, write and search for owner and group, set-group-ID, no write for others.
  static bool Is_Proper_Shared_Directory(const std::string& path, bool* permissions_Good);
  // Makes sure a shared folder stands at `path` (made with its missing parents, shared); false only
  // when no folder can stand there.
  static bool Create_Shared_Directory(const std::string& path, bool* permissions_Good);
  static std::uint64_t Get_File_Size(const std::string& path, bool* result_Good);
  static std::optional<fnd::Date> Get_File_Creation_Date(const std::string& path, bool* result_Good);

 private:
  sal::File_Kind_Locations* update_Manager_Registry = nullptr;
  Queued_Download_Item* queued_Item = nullptr;
  bool inform_User_Modem_Off_For_Firmware_Install = false;
  bool inform_User_Modem_Off_For_Prl_Install = false;
};

}  // namespace update_content
