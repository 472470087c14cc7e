// An update library in a plug-in bundle, for the library loader's tests: it wants every answer.
#include "foundation/Bundle.h"
#include "update_client/Update_Library.h"

namespace {

class Plugin_Update_Library : public update_client::Update_Library {
 public:
  void Setup_Update_Manager_Support(update_client::Update_Manager*) override {}
  bool Preflight_XML_Download_Request_For_Validity(const app::XML_Scan::Ref&, const std::string&,
                                                   update_client::Update_Technology_Type, const fnd::Bytes&) override {
    return true;
  }
  std::shared_ptr<update_client::Download_Url_List> Preflight_Download_Request_For_GUI_Validity(
      const app::XML_Scan::Ref&, const std::string&, update_client::Update_Technology_Type, const fnd::Bytes&,
      bool* success_Result) override {
    if (success_Result) *success_Result = false;
    return nullptr;
  }
  bool Preflight_Download_Request_For_Storage_Validity(const app::XML_Scan::Ref&, const std::string&,
                                                       update_client::Update_Technology_Type, const fnd::Bytes&,
                                                       const std::shared_ptr<update_client::Download_Url_List>&) override {
    return false;
  }
  void Debug_Log_Opaque_Object_Prior_to_Delete(const std::shared_ptr<update_client::Download_Url_List>&) override {}
};

}  // namespace

AIRDECK_PRINCIPAL_CLASS(Plugin_Update_Library, update_client::Update_Library)
