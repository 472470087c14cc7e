#pragma once
// Technology_Update_Library: what the ten technology update libraries share. Every protocol
// operation but the parser is the same in all of them; the parser reads the reply shape described
// by the library's Technology_Library_Shape (service group, top element, numbering of packages,
// detail element, log prefix).
//
// The service reply is an XML tree of "file" elements in one "files" group (or in "files" groups
// of an "updategroup"); each file becomes one Download_Url_Item. The library keeps no state between
// calls. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "update_client/Update_Library.h"
#include "update_content/libraries/Download_Url_List.h"

namespace update_client {
class Update_CCS_Update_List;
}

namespace update_content {

struct Technology_Library_Shape {
  enum class Top_Element { Update_Group, Files };
  enum class Numbering { Grouped, Package_Per_File, Single_Group, First_File_Only };

  const char* service_Group;  // the "id" the library looks for ("GeneralUpdates")
  Top_Element top_Element;
  Numbering numbering;
  const char* log_Prefix;       // "General Update"
  const char* detail_Element;   // "firmware", "prl" or null
  const char* detail_Technology;  // "Firmware", "PRL": value of "technology_Type_01" and the leading folder
  bool file_Attributes_Describe_Package;  // the software library: package values from the file
  bool unpacks_Archives;                  // the firmware library: .zip, .gzip and .rar unpacked
  bool has_Item_Paths;                    // operations 11 to 16
  const char* lacked_Date_Line;           // grouped numbering: the line for a group without a date
};

class Technology_Update_Library : public update_client::Update_Library, public update_client::Update_Library_Item_Paths {
 public:
  // The library's own version (1.3.8.0) and the caller version it serves (1.3.16.0; low 8 bits
  // ignored).
  static constexpr std::uint32_t kLibrary_Version = 0x01030800;
  static constexpr std::uint32_t kSupported_Caller_Version = 0x01031000;
  // At most this many children of the updategroup and of each group are looked at.
  static constexpr int kMaximum_Children = 200000;

  explicit Technology_Update_Library(const Technology_Library_Shape& shape) : shape(shape) {}

  const Technology_Library_Shape& Get_Shape() const { return shape; }
  update_client::Update_Manager* Get_Update_Manager() const { return update_Manager; }

  // ---- Update_Library
  void Setup_Update_Manager_Support(update_client::Update_Manager* manager) override;
  bool Is_Caller_Too_New_Unsupported(std::uint32_t caller_Version, std::uint32_t* actual_Library_Version) override;
  bool Is_Caller_Too_Old_Unsupported(std::uint32_t caller_Version, std::uint32_t* actual_Library_Version) override;
  bool Preflight_XML_Download_Request_For_Validity(const app::XML_Scan::Ref& request, const std::string& service,
                                                   update_client::Update_Technology_Type service_ID_Num,
                                                   const fnd::Bytes& raw_Data) override;
  std::shared_ptr<Download_Url_List> Preflight_Download_Request_For_GUI_Validity(
      const app::XML_Scan::Ref& request, const std::string& service, update_client::Update_Technology_Type service_ID_Num,
      const fnd::Bytes& raw_Data, bool* success_Result) override;
  bool Preflight_Download_Request_For_Storage_Validity(const app::XML_Scan::Ref&, const std::string&,
                                                       update_client::Update_Technology_Type, const fnd::Bytes&,
                                                       const std::shared_ptr<Download_Url_List>&) override {
    return true;
  }
  void Debug_Log_Opaque_Object_Prior_to_Delete(const std::shared_ptr<Download_Url_List>&) override {}
  std::optional<std::string> Get_Next_URL_Item_From_Internal_Array(
      const app::XML_Scan::Ref& request, const std::string& service, update_client::Update_Technology_Type service_ID_Num,
      const fnd::Bytes& raw_Data, const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t offset_Index,
      std::uint32_t* offsets_Availaible, std::uint32_t* anticipated_File_Size) override;
  bool Get_Item_Details_From_Internal_Array(const app::XML_Scan::Ref& request, const std::string& service,
                                            update_client::Update_Technology_Type service_ID_Num, const fnd::Bytes& raw_Data,
                                            const std::shared_ptr<Download_Url_List>& opaque_Details,
                                            std::uint32_t offset_Index, std::uint32_t* offsets_Availaible,
                                            Standard_Item_Contents* contents) override;
  update_client::Update_Library_Item_Paths* Item_Paths() override { return shape.has_Item_Paths ? this : nullptr; }
  bool Detect_Useful_Update_XML_Data_In_Response(const app::XML_Scan::Ref& request, const std::string& service) override;
  void Diagnose_Debug_Opaque_Object(const std::shared_ptr<Download_Url_List>&) override {}

  // ---- Update_Library_Item_Paths
  bool Get_Item_Final_Destination_Path(std::uint32_t offset, std::uint32_t* total_Records,
                                       const std::shared_ptr<Download_Url_List>& opaque_Details,
                                       std::optional<std::string>* item_Final_Destination_Path) override;
  bool Set_Item_Final_Destination_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                                       const std::shared_ptr<Download_Url_List>& opaque_Details,
                                       std::uint32_t* total_Records) override;
  bool Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total_Records,
                              const std::shared_ptr<Download_Url_List>& opaque_Details,
                              std::optional<std::string>* item_Download_Path) override;
  bool Set_Item_Download_Path(const std::optional<std::string>& path, std::uint32_t list_Offset,
                              const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t* total_Records) override;
  bool Get_Installation_Status(std::uint32_t offset, std::uint32_t* total_Records,
                               const std::shared_ptr<Download_Url_List>& opaque_Details,
                               std::uint32_t* installation_Status) override;
  bool Set_Installation_Status(std::uint32_t status, std::uint32_t list_Offset,
                               const std::shared_ptr<Download_Url_List>& opaque_Details, std::uint32_t* total_Records) override;

 private:
  // The group element of the reply (the updategroup or the one "files" element), or null.
  app::XML_Scan::Ref Find_Top_Element(const app::XML_Scan::Ref& request) const;

  Technology_Library_Shape shape;
  update_client::Update_Manager* update_Manager = nullptr;
  update_client::Update_CCS_Update_List* update_CCS_Update_List = nullptr;
};

}  // namespace update_content
