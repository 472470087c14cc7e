#pragma once
// The update-library protocol: what every technology update library answers, whether it is built
// into the program or comes from a plug-in bundle (Name.bundle, principal class made through the
// bundle's extern "C" factory as an Update_Library). The first inputs of each question are the
// parsed service answer, the service alias (the CCS service id), the technology number and the
// raw answer.
//
// The questions that walk a library's list of offered files take the details object the library
// made (a Download_Url_List) and a file offset.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "update_client/Update_Technology_Type.h"
#include "update_content/Package_Item_Details.h"

namespace update_client {

class Update_Manager;
class Download_Url_List;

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
  // `Get_Next_URL_Item_From_Internal_Array:service:service_ID_Num:raw_Data:opaque_Details:offset_Index:
  // offsets_Availaible:anticipated_File_Size:`: the URL of file `offset_Index`, with the number of
  // files and the announced size; nullopt when there is no such file.
  virtual std::optional<std::string> Get_Next_URL_Item_From_Internal_Array(
      const app::XML_Scan::Ref& request, const std::string& service, Update_Technology_Type service_ID_Num,
      const fnd::Bytes& raw_Data, const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t offset_Index,
      std::uint32_t* offsets_Availaible, std::uint32_t* anticipated_File_Size) = 0;
  // `Get_Item_Details_From_Internal_Array:...`: the package details of file `offset_Index` (the
  // fields from `description_Str` to `needs_Decompression`) and the number of files.
  virtual bool Get_Item_Details_From_Internal_Array(const app::XML_Scan::Ref& request, const std::string& service,
                                                    Update_Technology_Type service_ID_Num, const fnd::Bytes& raw_Data,
                                                    const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                    std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                                    update_content::Package_Item_Details* details) = 0;
};

}  // namespace update_client
