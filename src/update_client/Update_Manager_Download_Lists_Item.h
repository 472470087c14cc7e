#pragma once
// Update_Manager_Download_Lists_Item: one granted update waiting in (or taken from) the download
// list. It keeps private copies of the service's raw reply, the tree it parses from that copy, and
// the technology library's details object (a new list over the library's items), and answers the
// downloader's and the package installer's questions by handing the details back to the
// technology's library: the file questions through the protocol, the paths and status through the
// library's path operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "update_client/Update_Technology_Type.h"
#include "update_content/File_List_Item.h"
#include "update_content/Package_Item_Details.h"
#include "update_content/libraries/Download_Url_List.h"

namespace update_client {

class Update_Manager;
class Update_Library;
class Update_Library_Item_Paths;
using update_content::Download_Url_List;

class Update_Manager_Download_Lists_Item : public update_content::Queued_Download_Item {
 public:
  explicit Update_Manager_Download_Lists_Item(Update_Manager* update_Manager) : update_Manager(update_Manager) {}

  // `Create_Update_Manager_Download_Lists_Item:service_ID_Num:unparsed_XML:opaque_Details:
  // item_Serial_Number:item_Serial_Number_Timestamp:`
  bool Create_Update_Manager_Download_Lists_Item(const std::string& service_Str, Update_Technology_Type service_ID_Num,
                                                 const fnd::Bytes* unparsed_XML,
                                                 const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                 std::uint32_t item_Serial_Number, std::uint64_t item_Serial_Number_Timestamp);

  const std::optional<fnd::Bytes>& Get_Raw_Data() const { return raw_Data; }
  const app::XML_Scan::Ref& Get_Request_Tree() const { return request_Tree; }
  const std::optional<std::string>& Get_Item_Current_Path() const { return item_Current_Path; }
  std::uint32_t Get_Item_Serial_Number() const { return item_Serial_Number; }
  std::uint64_t Get_Item_Serial_Number_Timestamp() const { return item_Serial_Number_Timestamp; }
  std::uint32_t Get_Service_ID() override { return service_ID; }
  std::string Get_Service_Str() override { return service_Str; }
  bool Get_Item_Needs_Installation() override { return item_Needs_Installation; }
  void Set_Item_Needs_Installation(bool needs) override { item_Needs_Installation = needs; }
  const std::shared_ptr<Download_Url_List>& Get_Opaque_Download_Details() const { return opaque_Download_Details; }
  void Set_Item_Current_Path(const std::optional<std::string>& path) { item_Current_Path = path; }
  void Mark_Opaque_Download_Details_Nil() { opaque_Download_Details.reset(); }

  // `Inititialize_From_File_Placement_Item:`: an item of technology 21 ("InternalGeneralUpdate")
  // over a copy of a file list item, with no reply, serial number 0 and the monotonic time as
  // timestamp; the copy passes every status it is given on to `file_Item` (which must outlive
  // this item). Always true.
  bool Inititialize_From_File_Placement_Item(update_content::File_List_Item* file_Item);
  // The file list item of a technology-21 item, or null.
  const std::shared_ptr<update_content::File_List_Item>& Get_File_Placement_Item() const { return file_Placement_Item; }
  void Mark_File_Placement_Item_Nil() { file_Placement_Item.reset(); }

  // `Get_URL_From_Opaque_Details:offsets_Availaible:anticipated_File_Size:` (both outs zeroed first).
  std::optional<std::string> Get_URL_From_Opaque_Details(std::uint32_t offset, std::uint32_t* offsets_Availaible,
                                                         std::uint32_t* anticipated_File_Size);
  // `Get_Item_Details_From_From_Opaque_Details:offsets_Availaible:<the eighteen values>`: the values
  // of file `offset` and the number of files.
  bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset, std::uint32_t* offsets_Availaible,
                                                 update_content::Standard_Item_Contents* contents);
  // The same values as the package installer keeps them.
  bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset, update_content::Package_Item_Details* details) override;
  bool Get_Item_Details_And_Count(std::uint32_t offset, std::uint32_t* offsets_Availaible,
                                  update_content::Package_Item_Details* details) override;
  // `Get_Destination_From_Opaque_Details:offsets_Availaible:destination_Path_Root:path_Local_Finish:file_Identifier:`
  bool Get_Destination_From_Opaque_Details(std::uint32_t offset, std::uint32_t* offsets_Availaible,
                                           std::optional<std::string>* destination_Path_Root,
                                           std::optional<std::string>* path_Local_Finish,
                                           std::optional<std::string>* file_Identifier);
  // The SHA-256 digest the answer announced for file `offset`, when it carried one.
  std::optional<std::string> Get_Expected_Sha256_From_Opaque_Details(std::uint32_t offset) const;
  // Download path, final destination and installation status of a file, through the library's path
  // operations (NO for the full application update and for a library without them).
  bool Set_Item_Download_Path(const std::string& path, std::uint32_t list_Offset, std::uint32_t* total_Records) override;
  bool Get_Item_Download_Path(std::uint32_t list_Offset, std::uint32_t* total_Records, std::optional<std::string>* path) override;
  bool Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset, std::uint32_t* total_Records) override;
  bool Get_Installation_Status(std::uint32_t list_Offset, std::uint32_t* total_Records, std::uint32_t* status) override;
  bool Set_Item_Final_Destination_Path(const std::string& path, std::uint32_t list_Offset, std::uint32_t* total_Records);
  // `Print_Debug_Info_From_Opaque_Details:` / `..._All_Or_One_...:show_All:`
  bool Print_Debug_Info_From_Opaque_Details(std::uint32_t offset) { return Print_Debug_Info_From_All_Or_One_Opaque_Details(offset, false); }
  bool Print_Debug_Info_From_All_Opaque_Details() { return Print_Debug_Info_From_All_Or_One_Opaque_Details(0, true); }
  bool Print_Debug_Info_From_All_Or_One_Opaque_Details(std::uint32_t offset, bool show_All);

  bool item_Needs_Migration = false;
  bool item_Needs_Installation = false;
  bool item_Dead_Needs_Delete = false;

 private:
  // The technology's library, or null (with a console line) when it cannot be had.
  std::shared_ptr<Update_Library> Library();
  // The library's path operations for a package technology, or null with the console warning
  // naming `operation`.
  bool With_Item_Paths(const char* operation, const std::function<bool(Update_Library_Item_Paths*)>& ask);
  bool Is_Library_Technology() const;
  bool Is_Package_Technology() const;

  Update_Manager* update_Manager;
  std::optional<fnd::Bytes> raw_Data;
  app::XML_Scan::Ref request_Tree;
  std::shared_ptr<Download_Url_List> opaque_Download_Details;
  std::shared_ptr<update_content::File_List_Item> file_Placement_Item;  // the details of technology 21
  Update_Technology_Type service_ID = 0;
  std::string service_Str;
  std::uint32_t item_Serial_Number = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
  std::optional<std::string> item_Current_Path;
};

}  // namespace update_client
