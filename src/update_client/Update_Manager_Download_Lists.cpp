/*
 * Keeps the list of updates waiting for download. Add_Updates_To_Update_List lets the technology's
 * library judge an update and queues an item only if the library wants it.
 * Select_Next_URL_From_List_To_Download hands out the waiting items one by one by switching two
 * flags on them, and leaves them in the list. Empty_List closes the cycle: it detaches what the
 * items carry, with the help of the same libraries, and drops the list.
 */
#include "update_client/Update_Manager_Download_Lists.h"

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "update_client/Update_Library.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Bundle_Loader.h"

namespace update_client {

namespace {
// A null name marks a technology without a library: Add_Updates_To_Update_List refuses it and
// Empty_List passes over it.
const char* Library_Name(Update_Technology_Type technology) { return Technology_Library_Load_Name(technology); }
}  // namespace

bool Update_Manager_Download_Lists::Add_Updates_To_Update_List(const std::string& service_Str, Update_Technology_Type service_ID_Num,
                                                               const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML,
                                                               const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                               std::uint32_t serial, std::uint64_t timestamp) {
  // Missing XML text counts as empty, and 6 characters or fewer are refused. raw_Data is tested
  // here because it is dereferenced for the library further down.
  if (!raw_Data || !parsed_XML || parsed_XML->xml().value_or("").size() <= 6) {
    app::Console_Log("SERIOUS WARNING : CCS XML : Add_Updates_To_Update_List : retained_Tree abnormal !!!");
    return false;
  }
  // An empty service name is only logged; the update can still be queued.
  if (service_Str.empty()) app::Console_Log("SERIOUS WARNING : CCS XML : Add_Updates_To_Update_List : service_Str nil !!!");
  auto refuse = [&] {
    app::Controller_Log("CCS XML : DEBUG NOTE : FAILED Preflight_Download_Request_For_Storage_Validity (undesired) -> : " +
                        service_Str);
    return false;
  };
  if (service_ID_Num == k_Update_Internal_General_Update) {
    app::Controller_Log("Inititialize_From_File_Placement_Item : UNIMPLEMENTED CODE !");
    return refuse();
  }
  const char* library_Name = Library_Name(service_ID_Num);
  if (!library_Name) return refuse();
  // A missing manager, a missing loader and a failed load all end in a null library, so the one
  // test below covers them.
  Update_Manager_Bundle_Loader* loader = update_Manager ? update_Manager->Get_Update_Manager_Bundle_Loader() : nullptr;
  std::shared_ptr<Update_Library> library = loader ? loader->Load_A_Core_Technology_Library(service_Str, service_ID_Num) : nullptr;
  if (!library) {
    app::Console_Log(fmt::format("SERIOUS WARNING : CCS XML lost REQUIRED LIBRARY! Add_Updates_To_Update_List ({})!", library_Name));
    return refuse();
  }
  const bool wanted =
      library->Preflight_Download_Request_For_Storage_Validity(parsed_XML, service_Str, service_ID_Num, *raw_Data, opaque_Details);
  if (wanted && service_ID_Num == k_Update_Software_Update && opaque_Details)
    library->Debug_Log_Opaque_Object_Prior_to_Delete(opaque_Details);
  if (!wanted) return refuse();
  app::Controller_Log("CCS XML : NOTE : A desired compatible update was scheduled for download. type = : " + service_Str);
  // The list is created by the first accepted update, so the other methods take an empty optional
  // to mean that there is nothing to do.
  if (!update_List_Array) update_List_Array.emplace();
  auto item = std::make_shared<Update_Manager_Download_Lists_Item>(update_Manager);
  item->Create_Update_Manager_Download_Lists_Item(service_Str, service_ID_Num, raw_Data, opaque_Details, serial, timestamp);
  update_List_Array->push_back(std::move(item));
  return true;
}

std::shared_ptr<Update_Manager_Download_Lists_Item> Update_Manager_Download_Lists::Select_Next_URL_From_List_To_Download() {
  if (!update_List_Array) return nullptr;
  for (auto& item : *update_List_Array) {
    // This flag marks an item as not yet handed out. Clearing it makes the next call move on: with
    // A, B and C waiting, three calls return them in the order they were added and a fourth
    // returns null.
    if (!item->item_Needs_Migration) continue;
    item->item_Needs_Migration = false;
    item->item_Needs_Installation = true;
    app::Controller_Log("CCS XML : DEBUG NOTE : Queued Item about to download soon : " + item->Get_Service_Str());
    return item;
  }
  return nullptr;
}

void Update_Manager_Download_Lists::Empty_List() {
  if (!update_List_Array) return;
  for (auto& item : *update_List_Array) {
    if (item->item_Needs_Migration)
      app::Controller_Log("CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_Manager_Download_Lists_Item : " +
                          item->Get_Service_Str());
    const Update_Technology_Type technology = item->Get_Service_ID();
    if (technology == k_Update_Internal_General_Update) {
      // The file list item passes its status to the item it was copied from.
      if (item->Get_File_Placement_Item() && !item->Get_File_Placement_Item()->Copy_Result_To_Outter_Container())
        app::Controller_Log("DEBUG NOTE : Queued Item failed Copy_Result_To_Outter_Container : " + item->Get_Service_Str());
      // The result has to be copied out above before the placement item is detached here.
      item->Mark_File_Placement_Item_Nil();
      continue;
    }
    if (!Library_Name(technology)) continue;
    Update_Manager_Bundle_Loader* loader = update_Manager ? update_Manager->Get_Update_Manager_Bundle_Loader() : nullptr;
    auto library = loader ? loader->Load_A_Core_Technology_Library(item->Get_Service_Str(), technology) : nullptr;
    if (!library) {
      app::Console_Log(fmt::format("SERIOUS WARNING : CCS XML : Empty_List : no update library for technology {}", technology));
      // Only the clean-up of the details is skipped; the item still leaves the list with the reset
      // below.
      continue;
    }
    // The library gets the details before the item lets go of them in the next step.
    library->Debug_Log_Opaque_Object_Prior_to_Delete(item->Get_Opaque_Download_Details());
    item->Mark_Opaque_Download_Details_Nil();
  }
  // This gives up the list's share of each item. One that a caller got from
  // Select_Next_URL_From_List_To_Download lives on while that caller holds it.
  update_List_Array.reset();
}

}  // namespace update_client
