#pragma once
// The update-library protocol: what every technology update library answers, whether it is built
// into the program or comes from a plug-in bundle (Name.bundle, principal class made through the
// bundle's extern "C" factory as an Update_Library). The first inputs of each question are the
// parsed service answer, the service alias (the CCS service id), the technology number and the
// raw answer.
//
// The list a library returns (`Download_Url_List`) is held by the update client as opaque details
// and read back through the library, by offset. The six path and status questions are a part that
// a library may lack (`Item_Paths` answers null then); the update client does not ask them of the
// software-update technology.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "update_client/Update_Technology_Type.h"

namespace update_content {
class Download_Url_List;
struct Standard_Item_Contents;
}  // namespace update_content

namespace update_client {

class Update_Manager;
using update_content::Download_Url_List;
using update_content::Standard_Item_Contents;

// Operations 11 to 16 of the protocol: the paths and status of an item of a library's list. Each
// answers false, touching nothing, without a list; otherwise what the list's accessor of the same
// name answers, with the number of items through `total_Records`.
class Update_Library_Item_Paths {
 public:
  virtual ~Update_Library_Item_Paths() = default;
  virtual bool Get_Item_Final_Destination_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                               const std::shared_ptr<Download_Url_List>& opaque_Details,
                                               std::optional<std::string>* item_Final_Destination_Path) = 0;
  virtual bool Set_Item_Final_Destination_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                               const std::shared_ptr<Download_Url_List>& opaque_Details,
                                               std::uint32_t* total_Records) = 0;
  virtual bool Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                      const std::shared_ptr<Download_Url_List>& opaque_Details,
                                      std::optional<std::string>* item_Download_Path) = 0;
  virtual bool Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                      const std::shared_ptr<Download_Url_List>& opaque_Details,
                                      std::uint32_t* total_Records) = 0;
  virtual bool Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records,
                                       const std::shared_ptr<Download_Url_List>& opaque_Details,
                                       std::uint32_t* installation_Status) = 0;
  virtual bool Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset,
                                       const std::shared_ptr<Download_Url_List>& opaque_Details,
                                       std::uint32_t* total_Records) = 0;
};

class Update_Library {
 public:
  virtual ~Update_Library() = default;

  // `Setup_Update_Manager_Support:`: the update manager, which the library keeps (not owned).
  virtual void Setup_Update_Manager_Support(Update_Manager* manager) = 0;
  // `Preflight_XML_Download_Request_For_Validity:service:service_ID_Num:raw_Data:`: true when the
  // answer holds something this library wants.
  virtual bool Preflight_XML_Download_Request_For_Validity(const app::XML_Scan::Ref& request, const std::string& service,
                                                           Update_Technology_Type service_ID_Num,
                                                           const fnd::Bytes& raw_Data) = 0;
  // `Preflight_Download_Request_For_GUI_Validity:service:service_ID_Num:raw_Data:success_Result:`:
  // the offered files, or null; `success_Result` is true when the answer is worth asking about.
  virtual std::shared_ptr<Download_Url_List> Preflight_Download_Request_For_GUI_Validity(
      const app::XML_Scan::Ref& request, const std::string& service, Update_Technology_Type service_ID_Num,
      const fnd::Bytes& raw_Data, bool* success_Result) = 0;
  // `Preflight_Download_Request_For_Storage_Validity:service:service_ID_Num:raw_Data:opaque_Details:`
  virtual bool Preflight_Download_Request_For_Storage_Validity(const app::XML_Scan::Ref& request,
                                                               const std::string& service,
                                                               Update_Technology_Type service_ID_Num,
                                                               const fnd::Bytes& raw_Data,
                                                               const std::shared_ptr<Download_Url_List>& opaque_Details) = 0;
  // `Debug_Log_Opaque_Object_Prior_to_Delete:`
  virtual void Debug_Log_Opaque_Object_Prior_to_Delete(const std::shared_ptr<Download_Url_List>& opaque_Details) = 0;

  // `Is_Caller_Too_New_Unsupported:actual_Library_Version:` and `Is_Caller_Too_Old_Unsupported:...`:
  // the version gate (the library's own version through the out place).
  virtual bool Is_Caller_Too_New_Unsupported(std::uint32_t caller_Version, std::uint32_t* actual_Library_Version) = 0;
  virtual bool Is_Caller_Too_Old_Unsupported(std::uint32_t caller_Version, std::uint32_t* actual_Library_Version) = 0;
  // `Get_Next_URL_Item_From_Internal_Array:...:offset_Index:offsets_Availaible:anticipated_File_Size:`:
  // the download URL of an item, or nullopt.
  virtual std::optional<std::string> Get_Next_URL_Item_From_Internal_Array(
      const app::XML_Scan::Ref& request, const std::string& service, Update_Technology_Type service_ID_Num,
      const fnd::Bytes& raw_Data, const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t offset_Index,
      std::uint32_t* offsets_Availaible, std::uint32_t* anticipated_File_Size) = 0;
  // `Get_Item_Details_From_Internal_Array:...:offset_Index:offsets_Availaible:<the eighteen values>`.
  virtual bool Get_Item_Details_From_Internal_Array(const app::XML_Scan::Ref& request, const std::string& service,
                                                    Update_Technology_Type service_ID_Num, const fnd::Bytes& raw_Data,
                                                    const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                    std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                                    Standard_Item_Contents* contents) = 0;
  // Operations 11 to 16, or null when the library has none.
  virtual Update_Library_Item_Paths* Item_Paths() = 0;
  // `Detect_Useful_Update_XML_Data_In_Response:service:` (private group): the usefulness test.
  virtual bool Detect_Useful_Update_XML_Data_In_Response(const app::XML_Scan::Ref& request, const std::string& service) = 0;
  // `Diagnose_Debug_Opaque_Object:` (private group).
  virtual void Diagnose_Debug_Opaque_Object(const std::shared_ptr<Download_Url_List>& opaque_Details) = 0;
};

}  // namespace update_client
