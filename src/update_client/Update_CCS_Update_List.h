#pragma once
// Update_CCS_Update_List: the service answers of one CCS check that their technology's update
// library wants, kept as Update_CCS_Update_List_Item records until the check engine moves them to
// the permission list or empties the list. Also the trash operation of the update client, and the
// clean-up of old download folders when a new software update arrives. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "update_client/Update_Technology_Type.h"

namespace update_client {

class Update_Manager;
class Update_Manager_GUI;

class Update_CCS_Update_List_Item {
 public:
  // `Set_CCS_XML_Tree:service_ID_Num:unparsed_XML:`: copies the alias and the raw answer, parses
  // the copy and marks the item as waiting to move; true.
  bool Set_CCS_XML_Tree(const std::string& service, Update_Technology_Type service_ID_Num, const fnd::Bytes& unparsed_XML);
  // `Copy_Update_CCS_Update_List_Item:destination_List:`: hands the item to the permission list.
  static bool Copy_Update_CCS_Update_List_Item(Update_CCS_Update_List_Item& item, Update_Manager_GUI* destination_List);
  bool Check_Memory_Valid() const { return true; }

  const std::string& Get_Service_Str() const { return service_Str; }
  const fnd::Bytes& Get_Raw_Data() const { return raw_Data; }
  const app::XML_Scan::Ref& Get_Request_Tree() const { return request_Tree; }
  Update_Technology_Type Get_Service_ID() const { return service_ID; }

  bool item_Needs_Migration = false;
  bool item_Dead_Needs_Delete = false;

 private:
  fnd::Bytes raw_Data;
  app::XML_Scan::Ref request_Tree;
  Update_Technology_Type service_ID = 0;
  std::string service_Str;
};

class Update_CCS_Update_List {
 public:
  void Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }

  // `Add_Updates_To_Update_List:service_ID_Num:raw_Data:parsed_XML:`: true when the answer was
  // queued (its technology's library wants it).
  bool Add_Updates_To_Update_List(const std::string& service, Update_Technology_Type service_ID_Num,
                                  const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML);
  bool Add_Updates_To_Update_List_Base(const std::string& service, Update_Technology_Type service_ID_Num,
                                       const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML);
  // `Migrate_Updates_To_Download_GUI_List:`: one pass with true, two otherwise.
  void Migrate_Updates_To_Download_GUI_List(bool once);
  void Empty_List() { Empty_List_Base(); }
  void Empty_List_Base();
  // `Place_File_Or_Folder_In_Trash:`: moves the file or folder to the user's trash.
  bool Place_File_Or_Folder_In_Trash(const std::optional<std::string>& path);
  // `Delete_Or_Trash_Past_Temp_Work_Files_For_Update:service_Str:`
  void Delete_Or_Trash_Past_Temp_Work_Files_For_Update(Update_Technology_Type technology, const std::string& service_Str);

  const std::vector<std::unique_ptr<Update_CCS_Update_List_Item>>& Items() const { return update_List_Array; }

 private:
  Update_Manager* update_Manager = nullptr;
  std::vector<std::unique_ptr<Update_CCS_Update_List_Item>> update_List_Array;
};

}  // namespace update_client
