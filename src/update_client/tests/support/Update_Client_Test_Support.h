/*
 * Feeds update-client code from plain public fields on both sides it talks to, the support engine
 * and the controller. A test fills the fields first and then runs the code, which reads them back
 * through the overridden virtuals; nothing is cached, so a changed field shows in the next call.
 * Stepping this engine does no work, so a test that needs a running check must bring another
 * engine.
 */
#pragma once
// Test doubles of the update client: a check engine that answers the request builder's cached
// values from its fields, and a controller that also takes the CCS request role.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_CCS_Request_Services.h"
#include "update_client/tests/support/Fake_Update_Library.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Support.h"
#include "update_content/tests/support/Content_Test_Support.h"

namespace update_test {

// The request builder's values of a check engine; the state machine does nothing.
class Engine_Values : public update_client::Update_Manager_Support {
 public:
  // False whatever the manager holds, and the manager is not touched, so calls here never move its
  // state.
  bool State_Machine_CCS_Update(update_client::Update_Manager*) override { return false; }
  void Fetch_CCS_XML_Update_List_If_Possible(const void*, bool, bool, bool) override {}
  bool Determine_CCS_Updates_Active() override { return false; }
  // Reports success for any abort, although there is never a download to stop.
  bool Abort_Pending_Download_If_Possible(bool, std::uint64_t) override { return true; }
  std::uint32_t Get_Update_Mode() const override { return update_Mode; }
  bool Get_Suppress_All_Dialogs_Is_From_Timer() const override { return from_Timer; }
  bool Get_Use_Non_Modal_Progress_List_Window_Only() const override { return non_Modal_List; }
  // The argument is ignored, and an unset version stays nullopt, which a caller can tell from an
  // empty text.
  std::optional<std::string> Get_Application_Bundle_Version_Cached(bool) override { return version; }
  bool Get_CCS_Test_Mode_Flag_Cached() override { return test_Mode; }
  bool Determine_System_10_4_X_Or_Earlier() override { return ten_Four; }
  bool Get_Suppress_Other_Technologies_Except_Prl() override { return prl_Only; }
  bool Get_Suppress_Other_Technologies_Except_Firmware() override { return firmware_Only; }
  // This and the five getters below differ only in the name they put before the selector, so
  // active and inactive devices can hold different texts for the same selector.
  std::string Get_CCS_Active_Device_Model_Cached(int s) override { return Text("active_model", s); }
  std::string Get_CCS_Inactive_Device_Firmware_Cached(int s) override { return Text("inactive_firmware", s); }
  std::string Get_CCS_Active_Device_Prl_Cached(int s) override { return Text("active_prl", s); }
  std::string Get_CCS_Inactive_Device_Prl_Cached(int s) override { return Text("inactive_prl", s); }
  std::string Get_CCS_Active_Device_Serials_Cached(int s) override { return Text("active_serials", s); }
  std::string Get_CCS_Inactive_Device_Serials_Cached(int s) override { return Text("inactive_serials", s); }

  std::optional<std::string> version;
  std::uint32_t update_Mode = 1;
  bool from_Timer = false;
  bool non_Modal_List = false;
  bool test_Mode = false, ten_Four = false, prl_Only = false, firmware_Only = false;
  // Device texts by "<name>/<selector>".
  std::map<std::string, std::string> devices;

 private:
  // Text("active_prl", 2) looks up "active_prl/2". An absent entry gives an empty text, and find()
  // is used because operator[] would insert one and is not allowed in a const method.
  std::string Text(const std::string& name, int selector) const {
    auto found = devices.find(name + "/" + std::to_string(selector));
    return found == devices.end() ? std::string() : found->second;
  }
};

// A recording controller that owns an update manager and answers the CCS request role.
class CCS_Controller : public content_test::Recording_Controller, public app::Controller_CCS_Request_Services {
 public:
  update_client::Update_Manager* Get_Update_Manager() override { return manager; }
  std::string Get_Md5_GUI_Product_Serial() override { return serial; }
  std::string Get_Md5_GUI_Product_Claimed_Install_Date() override { return installed_On; }
  bool Is_Product_Allowing_CCS_Reported_Device_Serial_Numbers() const override { return report_Serials; }
  bool Is_Product_Allowing_OS_10_6_Reported_To_CCS() const override { return allow_10_6; }
  bool Is_Product_Allowing_OS_10_7_Reported_To_CCS() const override { return allow_10_7; }
  bool Is_Product_Allowing_OS_10_8_Reported_To_CCS() const override { return allow_10_8; }
  bool Is_Skin_Choice_Product_Ostrowave() override { return ostrowave; }
  bool Get_Disable_Primary_CCS_URL_Until_Quit() override { return primary_Disabled; }
  std::optional<std::string> Get_Current_Active_Device_Model_Driver_Version_String() override { return driver; }
  std::string Get_CCS_Active_Connection_If_Our_Drivers() override { return connected_To; }
  sal::Installation_Global_Id_Fingerprint* Get_Installation_Eternal_Global_Registry() override { return nullptr; }
  // An entry in receipts gives true and its text as the server date; no entry gives false with the
  // outputs untouched. The Date output is not written even on success, so a caller must not read
  // it without setting it first.
  bool Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t technology, const std::optional<std::string>&,
                                                     std::optional<std::string>* server_Date,
                                                     std::optional<fnd::Date>*) override {
    auto found = receipts.find(technology);
    if (found == receipts.end()) return false;
    if (server_Date) *server_Date = found->second;
    return true;
  }

  // A raw pointer that is not deleted here: the test sets it and keeps the manager alive for as
  // long as code may ask for it.
  update_client::Update_Manager* manager = nullptr;
  std::string serial, installed_On, connected_To;
  std::optional<std::string> driver;
  bool report_Serials = true, allow_10_6 = false, allow_10_7 = false, allow_10_8 = false, ostrowave = true,
       primary_Disabled = false;
  // Server date texts by technology number.
  std::map<std::uint32_t, std::string> receipts;
};

}  // namespace update_test
