#pragma once
// Download_Url_Item: one downloadable file of a service reply, as an update library's parser found
// it: URL, size, SHA-256 digest, package grouping, descriptions and destination, and the download
// path, final destination path and installation status that the downloader and the installer write
// later.
//
// The item owns every value it holds: a copy of the item copies them all (paths and status too).
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Value.h"
#include "update_content/Package_Item_Details.h"

namespace update_content {

// The eighteen values of one item, in the order the parsers, the list and the update-library
// protocol pass them. Texts absent from the reply are nullopt; the package description is a
// dictionary of texts or null.
struct Standard_Item_Contents {
  std::optional<std::string> user_Description_Str;
  Package_Id package_ID_Number;
  fnd::Value package_User_Description;
  std::optional<std::string> package_Identifier;
  std::optional<std::string> package_Last_Update;
  bool package_Is_All_Silent = false;
  std::uint64_t expected_File_Size = 0;
  std::optional<std::string> archived_Update_Date;
  std::optional<std::string> source_Url;
  bool forced_Update = false;
  std::uint32_t update_Method = 0;  // 0 not stated, 1 full, 2 incremental
  std::optional<std::string> destination_Path_Root;
  std::optional<std::string> path_Local_Finish;
  std::optional<std::string> path_Executable_Name;
  std::optional<std::string> identifier;
  bool is_Required_Update = false;
  std::uint32_t api_Version = 0;
  std::int32_t decompression_Action = 0;  // 0 not stated, 1 do not unpack, 2 unpack
  bool operator==(const Standard_Item_Contents&) const = default;
};

// The package details (the fields from `description_Str` to `needs_Decompression`) of the values.
inline void Copy_Standard_Item_Contents(const Standard_Item_Contents& contents, Package_Item_Details* details) {
  details->description_Str = contents.user_Description_Str;
  details->package_Id = contents.package_ID_Number;
  details->package_User_Description = contents.package_User_Description;
  details->package_Identifier = contents.package_Identifier;
  details->package_Last_Update = contents.package_Last_Update;
  details->package_Is_All_Silent = contents.package_Is_All_Silent ? 1 : 0;
  details->file_Size = contents.expected_File_Size;
  details->last_Update_Date_Str = contents.archived_Update_Date;
  details->path_URL_Str = contents.source_Url;
  details->is_Silent_Update = contents.forced_Update ? 1 : 0;
  details->update_Method = contents.update_Method;
  details->path_Local_Start_Str = contents.destination_Path_Root;
  details->path_Local_Finish_Str = contents.path_Local_Finish;
  details->path_Executable_Name = contents.path_Executable_Name;
  details->identifier_Str = contents.identifier;
  details->is_Required_Update = contents.is_Required_Update ? 1 : 0;
  details->api_Version = contents.api_Version;
  details->needs_Decompression = contents.decompression_Action;
}

class Download_Url_Item {
 public:
  // The root a file gets when the reply names none and its paths are shallow.
  static constexpr const char* kDefault_Destination_Root = "CSIDL_COMMON_APPDATA";

  // `init`: status 0, package 0/0, everything else empty.
  Download_Url_Item() = default;

  // `Set_Standard_Item_Contents:...`: keeps the values; "\" in the root and the subpath becomes
  // "/"; an absent root becomes the empty text and then takes the default root when the
  // executable name has no "/" and the subpath is absent or has at most two "/". Answers true.
  bool Set_Standard_Item_Contents(const Standard_Item_Contents& contents);
  // `Get_Standard_Item_Contents:...`: the values (a debug note when the item has no package
  // description). Answers true.
  bool Get_Standard_Item_Contents(Standard_Item_Contents* contents) const;

  const std::optional<std::string>& Get_Item_Download_Path() const { return item_Download_Path; }
  void Set_Item_Download_Path(const std::optional<std::string>& path) { item_Download_Path = path; }
  const std::optional<std::string>& Get_Item_Final_Destination_Path() const { return item_Final_Destination_Path; }
  void Set_Item_Final_Destination_Path(const std::optional<std::string>& path) { item_Final_Destination_Path = path; }
  std::uint32_t Get_Installation_Status() const { return installation_Status; }
  void Set_Installation_Status(std::uint32_t status) { installation_Status = status; }
  const std::optional<std::string>& Get_Url_List_Item() const { return url_List_Item; }
  // The SHA-256 digest the reply announced for the file (lower-case hex), when it carried one; the
  // downloader refuses a payload whose digest differs.
  const std::optional<std::string>& Get_Expected_Sha256() const { return expected_Sha256; }
  void Set_Expected_Sha256(const std::optional<std::string>& digest) { expected_Sha256 = digest; }

 private:
  Package_Id package_Number_ID;
  fnd::Value package_Info_Description;
  std::optional<std::string> package_Info_Identifier;
  std::optional<std::string> package_Info_Last_Update;
  bool package_Fully_Silent = false;
  std::optional<std::string> algorithmic_Identifier;
  std::optional<std::string> user_Description_Str;
  std::optional<std::string> url_List_Item;
  std::uint64_t expected_File_Size = 0;
  std::optional<std::string> expected_Sha256;
  std::optional<std::string> archived_Update_Date;
  bool is_Forced_Silent_Update = false;
  bool is_Required_File = false;
  std::uint32_t updating_Method = 0;
  std::optional<std::string> destination_Path_Root;
  std::optional<std::string> destination_Subpath;
  std::optional<std::string> destination_Executable_Name;
  std::uint32_t api_XML_Version = 0;
  std::int32_t decompression_Action = 0;
  std::optional<std::string> item_Download_Path;
  std::optional<std::string> item_Final_Destination_Path;
  std::uint32_t installation_Status = 0;
};

}  // namespace update_content
