/*
 * Answers an installer's list questions from the fields of a single item, so offset 0 is the one
 * valid position. Each question checks its offset before it reads or changes the item, and its
 * output pointers may be null. Status also travels outward: an item hands it to its spawning
 * container, which does the same in turn, so a write to a copy climbs to the first original. That
 * chain must end at an item without a container, or the calls never return.
 */
#include "update_content/File_List_Item.h"

#include "controller_api/Controller_Services.h"

namespace update_content {
namespace {

// The count is written before the offset is tested, so a caller that asked for offset 3 is refused
// but still learns that one record exists.
bool Offset_Good(std::uint32_t offset, std::uint32_t* total_Records, const char* operation) {
  if (total_Records) *total_Records = 1;
  if (offset == 0) return true;
  app::Console_Log(std::string("SERIOUS WARNING : ") + operation + ": Bad offset request?");
  return false;
}

}  // namespace

void File_List_Item::Set_Installation_Status(std::uint32_t status) {
  if (spawning_Container) spawning_Container->Set_Installation_Status(status);
  installation_Status = status;
}

bool File_List_Item::Copy_Result_To_Outter_Container() {
  if (spawning_Container) spawning_Container->Set_Installation_Status(installation_Status);
  return true;
}

std::shared_ptr<File_List_Item> File_List_Item::mutableCopyWithZone() {
  auto copy = std::make_shared<File_List_Item>(*this);
  // The member-wise copy also takes over this item's own container, so the link is replaced here.
  // A copy of a copy therefore reports to the middle item, which passes the status on.
  copy->spawning_Container = this;
  return copy;
}

bool File_List_Item::Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                            std::optional<std::string>* item_Download_Path) {
  if (!Offset_Good(offset, total_Records, "Get_Item_Download_Path")) return false;
  if (item_Download_Path) *item_Download_Path = source;
  return true;
}

bool File_List_Item::Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                            std::uint32_t* total_Records) {
  if (!Offset_Good(list_Offset, total_Records, "Set_Item_Download_Path")) return false;
  // An unset destination never overwrites the remembered one: from "A", setting no path and then
  // "C" leaves "A" as previous and "C" as destination.
  if (destination) previous_Destination = destination;
  destination = path;
  return true;
}

bool File_List_Item::Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records, std::uint32_t* status) {
  if (!Offset_Good(offset, total_Records, "Get_Installation_Status")) return false;
  if (status) *status = installation_Status;
  return true;
}

bool File_List_Item::Set_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records, std::uint32_t status) {
  if (!Offset_Good(offset, total_Records, "Set_Installation_Status")) return false;
  installation_Status = status;
  if (spawning_Container) spawning_Container->Set_Installation_Status(status);
  return true;
}

bool File_List_Item::Get_Item_Details_For_Manual_Install(std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                                         Standard_Item_Contents* contents) {
  if (offsets_Availaible) *offsets_Availaible = 0;
  if (contents) *contents = Standard_Item_Contents();
  // Tested after the resets, so whichever output was supplied is cleared even when the other is
  // null.
  if (!offsets_Availaible || !contents) return false;
  if (offset_Index != 0) {
    *offsets_Availaible = 1;
    app::Console_Log(
        "SERIOUS WARNING : CCS XML Get_Next_URL_Item_From_Internal_Array : Get_Item_From_Mini_List: Bad offset request?");
    return false;
  }
  *offsets_Availaible = 1;
  contents->user_Description_Str = "untitled";
  contents->package_ID_Number = {0, 0};
  contents->package_User_Description = fnd::Value("untitled");
  contents->package_Identifier = "untitled";
  contents->package_Is_All_Silent = true;
  contents->expected_File_Size = 0;
  contents->source_Url = source;
  contents->forced_Update = true;
  contents->update_Method = 0;
  contents->destination_Path_Root = std::string();
  contents->path_Local_Finish = destination;
  contents->identifier = std::string();
  contents->is_Required_Update = true;
  contents->api_Version = 1;
  contents->decompression_Action = compressed ? 2 : 1;
  return true;
}

}  // namespace update_content
