#pragma once
// Update_Manager_Download_Lists: the queue between permission and download. Every granted update is
// copied into one item (when its technology's library agrees to store it); the file downloader
// takes the items in order of arrival; the list is emptied when a download run or a check ends.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "update_client/Update_Manager_Download_Lists_Item.h"

namespace update_client {

class Update_Manager;

class Update_Manager_Download_Lists {
 public:
  void Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }

  // `Add_Updates_To_Update_List:service_ID_Num:raw_Data:parsed_XML:opaque_Details:item_Serial_Number:
  // item_Serial_Number_Timestamp:`: true when the update was queued.
  bool Add_Updates_To_Update_List(const std::string& service_Str, Update_Technology_Type service_ID_Num,
                                  const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML,
                                  const std::shared_ptr<Download_Url_List>& opaque_Details,
                                  std::uint32_t item_Serial_Number, std::uint64_t item_Serial_Number_Timestamp);
  // The next waiting item (now taken), or null.
  std::shared_ptr<Update_Manager_Download_Lists_Item> Select_Next_URL_From_List_To_Download();
  void Empty_List();
  // The queue, in order of arrival; null after emptying until the next add.
  const std::vector<std::shared_ptr<Update_Manager_Download_Lists_Item>>* Items() const {
    return update_List_Array ? &*update_List_Array : nullptr;
  }

 private:
  Update_Manager* update_Manager = nullptr;
  std::optional<std::vector<std::shared_ptr<Update_Manager_Download_Lists_Item>>> update_List_Array;
};

}  // namespace update_client
