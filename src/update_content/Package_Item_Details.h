#pragma once
// Package_Item_Details: the details and working paths of the one component the package installer
// is installing. The fields from `description_Str` to `needs_Decompression` come from the queued
// download item; the others are written by the installer's steps.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace update_content {

struct Package_Id {
  std::uint32_t main = 0;    // package set number
  std::uint32_t offset = 0;  // component number within the set
  bool operator==(const Package_Id&) const = default;
};

struct Package_Item_Details {
  std::optional<std::string> source_File_Location;   // the downloaded payload
  std::optional<std::string> zip_Log_Special_File;   // the unzip output line naming a skin archive
  std::optional<std::string> special_File_Location;  // a file of the unpacked payload handled apart
  std::uint8_t special_File_Location_Renamed = 0;
  std::optional<std::string> special_File_Name_To_Restore;
  std::optional<std::string> special_Subfile_Location;  // the sub-archive inside a skin payload
  std::optional<std::string> description_Str;
  Package_Id package_Id;
  fnd::Value package_User_Description;  // dictionary, or null
  std::optional<std::string> package_Identifier;
  std::optional<std::string> package_Last_Update;
  std::uint8_t package_Is_All_Silent = 0;
  std::uint64_t file_Size = 0;
  std::optional<std::string> last_Update_Date_Str;
  std::optional<std::string> path_URL_Str;
  std::uint8_t is_Silent_Update = 0;
  std::uint32_t update_Method = 0;  // 1 full, 2 incremental, 0 not given
  std::optional<std::string> path_Local_Start_Str;   // "localbase": the destination base
  std::optional<std::string> path_Local_Finish_Str;  // "local": the path below the base
  std::optional<std::string> path_Executable_Name;
  std::optional<std::string> identifier_Str;
  std::uint8_t is_Required_Update = 0;
  std::uint32_t api_Version = 0;
  std::int32_t needs_Decompression = 0;  // 2 an archive to unpack, 1 a single file, 0 not given
  std::optional<std::string> installation_Path;
  std::optional<std::string> installation_First_Item_Desired_Path;
  std::optional<std::string> installation_Reencrpyted_Item;
  std::optional<std::string> installation_Directory_Path;
};

// What the installer reads and writes of the queued download item it installs (the update client's
// `Update_Manager_Download_Lists_Item` implements it).
class Queued_Download_Item {
 public:
  virtual ~Queued_Download_Item() = default;
  // `Get_Service_ID`: the item's technology number.
  virtual std::uint32_t Get_Service_ID() = 0;
  // `Get_Service_Str`: the technology's CCS alias.
  virtual std::string Get_Service_Str() = 0;
  // `Get_Item_Details_From_From_Opaque_Details:...`: fills the fields from `description_Str` to
  // `needs_Decompression` of component `offset`; false when the item has no such component.
  virtual bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset, Package_Item_Details* details) = 0;
  // The same with the number of components through `offsets_Availaible`.
  virtual bool Get_Item_Details_And_Count(std::uint32_t offset, std::uint32_t* offsets_Availaible,
                                          Package_Item_Details* details) = 0;
  virtual bool Get_Item_Download_Path(std::uint32_t list_Offset, std::uint32_t* total_Records,
                                      std::optional<std::string>* path) = 0;
  virtual bool Set_Item_Download_Path(const std::string& path, std::uint32_t list_Offset, std::uint32_t* total_Records) = 0;
  virtual bool Get_Installation_Status(std::uint32_t list_Offset, std::uint32_t* total_Records, std::uint32_t* status) = 0;
  virtual bool Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset, std::uint32_t* total_Records) = 0;
  // The item's `item_Needs_Installation` flag.
  virtual bool Get_Item_Needs_Installation() = 0;
  virtual void Set_Item_Needs_Installation(bool needs) = 0;
};

}  // namespace update_content
