#pragma once
// File_List_Item: one entry of an install list that does not come from the update server (the skin
// unzipper makes them): a source file, the place it goes, and whether it is an archive to unpack.
// It answers the list questions the package installer asks of an update library's items, as a
// list of one entry at offset 0. A copy made with mutableCopyWithZone passes every status written
// to it on to the item it was copied from (not owned; it must outlive the copy).
//
// Bad offsets are written to the system console. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "update_content/libraries/Download_Url_Item.h"

namespace update_content {

class File_List_Item {
 public:
  File_List_Item() = default;

  const std::optional<std::string>& Get_Source() const { return source; }
  const std::optional<std::string>& Get_Destination() const { return destination; }
  const std::optional<std::string>& Get_Previous_Destination() const { return previous_Destination; }
  bool Get_Compressed() const { return compressed; }
  std::uint32_t Get_Installation_Status() const { return installation_Status; }
  void Set_Source(const std::optional<std::string>& path) { source = path; }
  void Set_Destination(const std::optional<std::string>& path) { destination = path; }
  void Set_Previous_Destination(const std::optional<std::string>& path) { previous_Destination = path; }
  void Set_Compressed(bool value) { compressed = value; }
  void Set_Spawning_Container(File_List_Item* container) { spawning_Container = container; }
  File_List_Item* Get_Spawning_Container() const { return spawning_Container; }
  // `Set_Installation_Status:`: passed to the spawning container first, then stored.
  void Set_Installation_Status(std::uint32_t status);
  // `Copy_Result_To_Outter_Container`: the status to the spawning container. Always true.
  bool Copy_Result_To_Outter_Container();
  // `mutableCopyWithZone:`: the same paths, flag and status, spawned by this item.
  std::shared_ptr<File_List_Item> mutableCopyWithZone();

  // ---- the list questions (offset 0 only; `total_Records` gets 1 in every case)
  bool Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records, std::optional<std::string>* item_Download_Path);
  // The destination becomes the previous one (when set) and `path` the destination.
  bool Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset, std::uint32_t* total_Records);
  bool Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records, std::uint32_t* status);
  bool Set_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records, std::uint32_t status);
  // `Get_Item_Details_For_Manual_Install:...`: the values of the one entry ("untitled" package,
  // silent, required, the source as URL, the destination as local path, unpacked when compressed).
  bool Get_Item_Details_For_Manual_Install(std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                           Standard_Item_Contents* contents);

 private:
  std::optional<std::string> source;
  std::optional<std::string> destination;
  std::optional<std::string> previous_Destination;
  bool compressed = false;
  std::uint32_t installation_Status = 0;
  File_List_Item* spawning_Container = nullptr;
};

}  // namespace update_content
