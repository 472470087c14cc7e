#pragma once
// Update_Manager_GUI_Item: one technology's offered update in the permission list, while the user
// is asked. It keeps private copies of the service's raw reply, the tree it parses from that copy
// and the technology library's details object (the list of offered files, "components"), and asks
// the technology's library for every fact about a component.
//
// Born pending (item_Needs_Migration); it leaves that state once: migrated, cancelled, purged or
// refused (each also sets item_Dead_Needs_Delete), or blocked as already installed
// (item_Blocked_Because_Packages_Redundant). The selection window's logic marks
// item_Blocked_Because_User_Refused through the Selection_Permission_Item side. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "foundation/Value.h"
#include "update_client/Update_Technology_Type.h"
#include "update_content/Selection_Outline.h"
#include "update_content/libraries/Download_Url_List.h"

namespace update_client {

class Update_Manager;
class Update_Manager_Download_Lists;
class Update_Library;
using update_content::Download_Url_List;

class Update_Manager_GUI_Item : public update_content::Selection_Permission_Item {
 public:
  explicit Update_Manager_GUI_Item(Update_Manager* update_Manager) : update_Manager(update_Manager) {}
  // Logs each shared field that is still referenced elsewhere ("... retainCount currently left high").
  ~Update_Manager_GUI_Item() override;
  Update_Manager_GUI_Item(const Update_Manager_GUI_Item&) = delete;
  Update_Manager_GUI_Item& operator=(const Update_Manager_GUI_Item&) = delete;

  // `Create_Update_Manager_GUI_Item:service_ID_Num:unparsed_XML:opaque_Details:current_Serial_Number:`:
  // copies the service text, the raw reply and the details, parses the tree from the copy, takes the
  // monotonic timestamp; pending, no other flag. Always true.
  bool Create_Update_Manager_GUI_Item(const std::string& service, Update_Technology_Type service_ID_Num,
                                      const fnd::Bytes& unparsed_XML, const std::shared_ptr<Download_Url_List>& opaque_Details,
                                      std::uint32_t current_Serial_Number);

  const std::string& Get_Service_Str() const { return service_Str; }
  const fnd::Bytes& Get_Raw_Data() const { return raw_Data; }
  const app::XML_Scan::Ref& Get_Request_Tree() const { return request_Tree; }
  std::uint32_t Get_Service_ID() const override { return service_ID; }
  std::uint32_t Get_Item_Serial_Number() const { return item_Serial_Number; }
  std::uint64_t Get_Item_Serial_Number_Timestamp() const { return item_Serial_Number_Timestamp; }
  const std::shared_ptr<Download_Url_List>& Get_Opaque_Download_Details() const { return opaque_Download_Details; }
  // Forgets the details reference (the caller disposed of it).
  void Mark_Opaque_Download_Details_Nil() { opaque_Download_Details.reset(); }

  // `Copy_Update_Manager_GUI_List_Item:destination_List:`: queues the entry in the download list;
  // its answer.
  static bool Copy_Update_Manager_GUI_List_Item(Update_Manager_GUI_Item& item, Update_Manager_Download_Lists* destination_List);

  // The details query: the values of component `offset` and the number of components, through the
  // technology's library. False for a technology without a library, a lost library or a component
  // the library cannot read ("CCS XML failed to get next URL from stored opaque arrays").
  bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                                 update_content::Standard_Item_Contents* contents);
  // The same query, keeping only what the redundancy test needs.
  bool Get_Package_Identifier_From_Opaque_Details(std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                                  fnd::Value* package_Description,
                                                  std::optional<std::string>* package_Identifier,
                                                  std::optional<std::string>* package_Last_Update,
                                                  bool* package_Is_All_Silent, bool* item_Mandatory);
  // The same query, keeping only the three kinds of a component.
  bool Get_Silent_Update_Flag_From_Opaque_Details(std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                                  bool* is_Silent_Update, bool* package_Is_All_Silent,
                                                  bool* is_Required_Update);

  // Selection_Permission_Item
  void Set_Item_Blocked_Because_User_Refused(bool blocked) override { item_Blocked_Because_User_Refused = blocked; }
  bool Get_Item_Blocked_Because_User_Refused() const override { return item_Blocked_Because_User_Refused; }

  // Pending: waiting for permission and migration.
  bool Is_Live() const { return item_Needs_Migration && !item_Dead_Needs_Delete; }
  // Ends the entry (migrated, cancelled, purged or refused).
  void End() {
    item_Needs_Migration = false;
    item_Dead_Needs_Delete = true;
  }

  bool item_Needs_Migration = false;
  bool item_Dead_Needs_Delete = false;
  bool item_Blocked_Because_Packages_Redundant = false;
  bool item_Blocked_Because_User_Refused = false;

 private:
  Update_Manager* update_Manager;
  fnd::Bytes raw_Data;
  app::XML_Scan::Ref request_Tree;
  std::shared_ptr<Download_Url_List> opaque_Download_Details;
  std::uint32_t item_Serial_Number = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
  Update_Technology_Type service_ID = 0;
  std::string service_Str;
};

// The technologies with an update library, and the names their console warnings carry when the
// library is lost: the add, details-query and emptying form, and the availability-summary form.
bool Technology_Has_Permission_Library(Update_Technology_Type technology);
const char* Permission_Library_Load_Name(Update_Technology_Type technology);
const char* Permission_Library_Type_Name(Update_Technology_Type technology);
// The technology's library from the manager's loader; null when there is none.
std::shared_ptr<Update_Library> Permission_Library(Update_Manager* manager, const std::string& service,
                                                   Update_Technology_Type technology);

}  // namespace update_client
