/*
 * Gives a test library inert overrides to derive from, so that it writes only the methods its test
 * is about. Left as they are, the XML and GUI preflights refuse and the item walk ends at its
 * first call, while the storage preflight passes. Optional outputs are checked for null before
 * they are written.
 */
#pragma once
// Default answers of the update-library protocol for test libraries: nothing wanted, nothing found.

#include "update_client/Update_Library.h"

namespace update_test {

class Update_Library_Defaults : public update_client::Update_Library {
 public:
  void Setup_Update_Manager_Support(update_client::Update_Manager*) override {}
  bool Preflight_XML_Download_Request_For_Validity(const app::XML_Scan::Ref&, const std::string&,
                                                   update_client::Update_Technology_Type, const fnd::Bytes&) override {
    return false;
  }
  // The null list and the false flag agree, so a caller may test either one to see the refusal.
  std::shared_ptr<update_client::Download_Url_List> Preflight_Download_Request_For_GUI_Validity(
      const app::XML_Scan::Ref&, const std::string&, update_client::Update_Technology_Type, const fnd::Bytes&,
      bool* success_Result) override {
    if (success_Result) *success_Result = false;
    return nullptr;
  }
  // Accepts, unlike the two preflights above, so a library that overrides those alone is not
  // stopped at the storage step.
  bool Preflight_Download_Request_For_Storage_Validity(const app::XML_Scan::Ref&, const std::string&,
                                                       update_client::Update_Technology_Type, const fnd::Bytes&,
                                                       const std::shared_ptr<update_client::Download_Url_List>&) override {
    return true;
  }
  void Debug_Log_Opaque_Object_Prior_to_Delete(const std::shared_ptr<update_client::Download_Url_List>&) override {}
  // False on both limits lets any caller version through; the output number is not written and
  // must not be read.
  bool Is_Caller_Too_New_Unsupported(std::uint32_t, std::uint32_t*) override { return false; }
  bool Is_Caller_Too_Old_Unsupported(std::uint32_t, std::uint32_t*) override { return false; }
  // No URL and both numbers zeroed, so a loop over the items stops at once and does not work with
  // stale counts.
  std::optional<std::string> Get_Next_URL_Item_From_Internal_Array(const app::XML_Scan::Ref&, const std::string&,
                                                                    update_client::Update_Technology_Type, const fnd::Bytes&,
                                                                    const std::shared_ptr<update_client::Download_Url_List>&,
                                                                    std::uint32_t, std::uint32_t* offsets_Availaible,
                                                                    std::uint32_t* anticipated_File_Size) override {
    if (offsets_Availaible) *offsets_Availaible = 0;
    if (anticipated_File_Size) *anticipated_File_Size = 0;
    return std::nullopt;
  }
  // Only the count is set; the contents record stays as the caller passed it.
  bool Get_Item_Details_From_Internal_Array(const app::XML_Scan::Ref&, const std::string&,
                                            update_client::Update_Technology_Type, const fnd::Bytes&,
                                            const std::shared_ptr<update_client::Download_Url_List>&, std::uint32_t,
                                            std::uint32_t* offsets_Availaible, update_client::Standard_Item_Contents*) override {
    if (offsets_Availaible) *offsets_Availaible = 0;
    return false;
  }
  update_client::Update_Library_Item_Paths* Item_Paths() override { return nullptr; }
  bool Detect_Useful_Update_XML_Data_In_Response(const app::XML_Scan::Ref&, const std::string&) override { return false; }
  void Diagnose_Debug_Opaque_Object(const std::shared_ptr<update_client::Download_Url_List>&) override {}
};

}  // namespace update_test
