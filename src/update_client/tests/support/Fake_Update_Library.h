#pragma once
// A test update library; also the principal class of the loader tests' plug-in bundle.

#include <string>
#include <vector>

#include "update_client/tests/support/Update_Library_Defaults.h"

namespace update_test {

// An update library that wants an answer when `wants` says so and records what it was asked.
class Fake_Library : public Update_Library_Defaults {
 public:
  void Setup_Update_Manager_Support(update_client::Update_Manager* given) override { manager = given; }
  bool Preflight_XML_Download_Request_For_Validity(const app::XML_Scan::Ref&, const std::string& service,
                                                   update_client::Update_Technology_Type, const fnd::Bytes&) override {
    asked.push_back(service);
    return wants;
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
    return stores;
  }
  void Debug_Log_Opaque_Object_Prior_to_Delete(const std::shared_ptr<update_client::Download_Url_List>&) override {
    ++deletes_Logged;
  }

  update_client::Update_Manager* manager = nullptr;
  bool wants = true;
  bool stores = true;  // the answer to the storage question
  int deletes_Logged = 0;
  std::vector<std::string> asked;
};

}  // namespace update_test
