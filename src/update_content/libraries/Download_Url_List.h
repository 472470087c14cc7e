#pragma once
// Download_Url_List: the files an update library found in one service reply, in the order it added
// them (an item's offset is its index). The update client keeps the list as the opaque details of a
// queued update and download and reaches the items through the library; the package installer reads
// and writes download paths and statuses directly, by offset.
//
// A copy of a list is a new list over the same items: a change made through one copy to an item is
// seen through the other. Every query by offset reports the number of items through `total_Records`
// (also when it fails); an offset at or beyond it is refused with a debug line.
//
// Also the path and text operations the parsers use while they build a list. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "update_content/libraries/Download_Url_Item.h"

namespace update_content {

class Download_Url_List {
 public:
  using Item = std::shared_ptr<Download_Url_Item>;

  // `init`: no items.
  Download_Url_List() = default;

  // `Add_Item_To_Mini_List:...`: a new item filled with the values and the SHA-256 digest the reply
  // announced (lower-case hex, or none), appended. Answers true.
  bool Add_Item_To_Mini_List(const Standard_Item_Contents& contents,
                             const std::optional<std::string>& expected_Sha256 = std::nullopt);
  // `Get_Item_From_Mini_List:total_Records:...`: the values of the item at `offset`; on a bad
  // offset the contents are cleared and the answer is false.
  bool Get_Item_From_Mini_List(std::uint32_t offset, std::uint32_t* total_Records, Standard_Item_Contents* contents) const;

  bool Get_Item_Final_Destination_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                       std::optional<std::string>* item_Final_Destination_Path) const;
  bool Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records,
                              std::optional<std::string>* item_Download_Path) const;
  bool Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records, std::uint32_t* installation_Status) const;
  bool Set_Item_Final_Destination_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                       std::uint32_t* total_Records);
  bool Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset, std::uint32_t* total_Records);
  bool Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset, std::uint32_t* total_Records);

  // The announced SHA-256 digest of the item at `offset`; none for a bad offset or a reply without
  // one. Inline: the update client reads it from lists that a plug-in library made.
  std::optional<std::string> Get_Item_Expected_Sha256(std::uint32_t offset) const {
    return offset < list_Of_Urls.size() && list_Of_Urls[offset] ? list_Of_Urls[offset]->Get_Expected_Sha256() : std::nullopt;
  }

  // `mutableCopyWithZone:`: a new list holding the same items and count.
  std::shared_ptr<Download_Url_List> mutableCopyWithZone() const;
  void Set_List_Of_Urls(std::vector<Item> items) { list_Of_Urls = std::move(items); }
  void Set_Debug_Count(std::uint32_t count) { debug_Count = count; }
  const std::vector<Item>& Get_List_Of_Urls() const { return list_Of_Urls; }
  std::uint32_t Get_Debug_Count() const { return debug_Count; }

  // ---- path and text operations of the parsers
  // `Normalize_Mac_Path_Separators_Before_Concat:...`: in each given, non-empty text "\\" becomes
  // "\" twice over, then "\" becomes "/". Answers true.
  static bool Normalize_Mac_Path_Separators_Before_Concat(std::optional<std::string>* destination_Path_Root,
                                                          std::optional<std::string>* path_Local_Finish,
                                                          std::optional<std::string>* path_Executable_Name,
                                                          std::optional<std::string>* file_Identifier_Str);
  // `Normalize_And_Auto_Repair_Technology_Destination:...`: for firmware and PRL files the subpath
  // becomes [<better_Local_Start>/]<maker>__<model>[__<old>][__<new>][__<date>]/<file name>. False,
  // changing nothing, without a file name or without maker and model.
  static bool Normalize_And_Auto_Repair_Technology_Destination(const fnd::Value& package_User_Description,
                                                               const std::optional<std::string>& package_Last_Update,
                                                               const std::optional<std::string>& better_Local_Start,
                                                               std::optional<std::string>* path_Local_Start,
                                                               std::optional<std::string>* path_Local_Finish,
                                                               std::optional<std::string>* path_Executable_Name);
  // `Clean_String_Fully:allow_Hyphens:`: runs of letters, digits, "_" (and "-") joined by "_".
  static std::optional<std::string> Clean_String_Fully(const std::optional<std::string>& text, bool allow_Hyphens);
  static std::optional<std::string> Clean_Alphanumeric_String(const std::optional<std::string>& text) {
    return Clean_String_Fully(text, false);
  }
  static std::optional<std::string> Clean_Alphanumeric_Hyphen_String(const std::optional<std::string>& text) {
    return Clean_String_Fully(text, true);
  }
  // `Determine_Path_Had_Macintosh_Safety_Prefix:had_Macintosh_Prefix:`: the text without a leading
  // "$Macintosh\", "$Macintosh/", "Macintosh\" or "Macintosh/".
  static std::optional<std::string> Determine_Path_Had_Macintosh_Safety_Prefix(const std::optional<std::string>& text,
                                                                               bool* had_Macintosh_Prefix);
  // `Migrate_Filename_To_File_Identifier:path_Local_Finish:file_Identifier_Str:`: changes nothing.
  static bool Migrate_Filename_To_File_Identifier(std::optional<std::string>*, std::optional<std::string>*,
                                                  std::optional<std::string>*) {
    return true;
  }
  // `Get_First_Url_List_Item`: nothing.
  std::optional<std::string> Get_First_Url_List_Item() const { return std::nullopt; }
  // `Get_Debug_Info` (each library's group of the list): the first item's text, always empty.
  std::string Get_Debug_Info() const { return Get_First_Url_List_Item().value_or(""); }

 private:
  // The item at `offset`, or null after the out-of-range line `error_Line` (with the offset).
  Download_Url_Item* Item_At(std::uint32_t offset, std::uint32_t* total_Records, const char* error_Line) const;

  std::vector<Item> list_Of_Urls;
  std::uint32_t debug_Count = 0;
};

}  // namespace update_content
