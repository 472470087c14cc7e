#pragma once
// Update_Manager_Support_Engine: the CCS check engine. One check for updates is one run of its state
// machine, stepped from the update manager's variable timer on the main thread (never waiting inside
// a step: waits are states that answer true and look again on the next tick):
//   200-212  prepare (device texts, banned services, a settle delay after a fresh connection, the
//            library preflight, the progress display), find a CCS base address (the cached reply,
//            else the server history), send the CCS request and judge the reply
//   283-288  when the server gave no HTTP answer at all: probe two public web sites (settings)
//   213-282  the per-service sequence (Update_Manager_Support_Engine_Services.cpp)
//   290-302  one error each, with its alert for a user-started check (..._Outcome.cpp)
//   303-315  record the good check, the permission step, the downloads, and the end of every run
// Operations grouped in their own files: the check entry and small services (..._Entry.cpp), the
// progress accounting (..._Progress.cpp), the reply processing (..._Reply_Processing.cpp).
// A check started by a timer shows no progress, no alert and no prompt.
//
// The controller is reached through app::Controller_Update_Check_Services; the transfer slot
// through Update_Transfer_Slot (the factory given at construction; the libcurl slot by default).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controller_api/Controller_Update_Check_Services.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "update_client/Update_Manager_Support.h"
#include "update_client/Update_Manager_Support_CCS_Trees.h"
#include "update_client/Update_State_Pair.h"
#include "update_client/Update_Technology_Type.h"
#include "update_client/Update_Transfer_Slot.h"
#include "update_content/Supported_File_Enum.h"

namespace update_client {

class Update_CCS_Update_List;

class Update_Manager_Support_Engine : public Update_Manager_Support, private Update_Transfer_Slot::Progress_Listener {
 public:
  static constexpr std::uint32_t DIFFERENT_URL_RETRIES_MAX = 117;
  // The probe sites (user defaults; a public web page and a software-update catalogue).
  static constexpr const char* kFirewall_Test_URL_1_Key = "Firewall Test URL 1";
  static constexpr const char* kFirewall_Test_URL_2_Key = "Firewall Test URL 2";
  static constexpr const char* kFirewall_Test_URL_1_Default = "https://www.google.com/index.html";
  static constexpr const char* kFirewall_Test_URL_2_Default = "https://deb.debian.org/content/catalogs/index-1.sucatalog";
  static std::string Firewall_Test_URL(int index);

  using Slot_Factory = std::function<std::unique_ptr<Update_Transfer_Slot>()>;
  // `loop` (the calling thread's when null) gives the engine's clock and carries its transfers.
  explicit Update_Manager_Support_Engine(fnd::RunLoop* loop = nullptr, Slot_Factory make_Slot = {});
  ~Update_Manager_Support_Engine() override;

  // ---- Update_Manager_Support
  void Setup_Update_Manager_Support(Update_Manager* manager) override;
  bool State_Machine_CCS_Update(Update_Manager* manager) override;
  void Fetch_CCS_XML_Update_List_If_Possible(const void* requester, bool sent_From_Automatic_Check,
                                             bool sent_From_Prl_Check, bool sent_From_Firmware_Check) override;
  bool Determine_CCS_Updates_Active() override;
  std::optional<std::string> Get_Application_Bundle_Version_Cached(bool external) override;
  bool Get_CCS_Test_Mode_Flag_Cached() override { return is_CCS_Test_Mode; }
  bool Determine_System_10_4_X_Or_Earlier() override { return false; }
  bool Get_Suppress_Other_Technologies_Except_Prl() override { return suppress_Other_Technologies_Except_Prl; }
  bool Get_Suppress_Other_Technologies_Except_Firmware() override { return suppress_Other_Technologies_Except_Firmware; }
  std::string Get_CCS_Active_Device_Model_Cached(int purpose) override;
  std::string Get_CCS_Inactive_Device_Firmware_Cached(int purpose) override;
  std::string Get_CCS_Active_Device_Prl_Cached(int purpose) override;
  std::string Get_CCS_Inactive_Device_Prl_Cached(int purpose) override;
  std::string Get_CCS_Active_Device_Serials_Cached(int) override { return current_Active_Device_Serials.value_or(""); }
  std::string Get_CCS_Inactive_Device_Serials_Cached(int) override { return current_Inactive_Device_Serials.value_or(""); }

  // ---- entry and small services
  void Advance_State(std::uint16_t major);
  void Advance_State(std::uint16_t major, std::uint16_t minor);
  std::uint16_t Get_Major_State() const;
  std::uint16_t Get_Minor_State() const;
  // `Abort_Pending_Download_If_Possible:specific_ID_To_Abort:`
  bool Abort_Pending_Download_If_Possible(bool every, std::uint64_t specific_ID_To_Abort) override;
  bool Get_CCS_Test_Mode_Flag();
  void Flush_Debug_Log_Buffer_For_Safety();
  int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel);
  int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                          const std::string& default_Button, const std::string& other_Button);
  bool Get_Suppress_All_Dialogs_Is_From_Timer() const override { return suppress_All_Dialogs_Is_From_Timer; }
  std::uint32_t Get_Update_Mode() const override { return update_Mode; }
  bool Get_Use_Non_Modal_Progress_List_Window_Only() const override { return use_Non_Modal_Progress_List_Window_Only; }

  // ---- progress accounting
  struct Progress_Record {
    std::uint64_t semi_Unique_Identifier = 0;
    std::uint64_t expected_Total_Bytes = 0;
    std::uint64_t expected_Content_Length = 0;
    bool expected_Content_Length_Valid = false;
    std::uint64_t current_Total_Bytes = 0;
    std::uint32_t payload_Type = 0;
    std::uint32_t update_Mode = 0;
    bool bar_Needs_Update = false;
    bool needs_Window_Addition = false;
    std::optional<fnd::Date> previous_Update_Time;
    std::optional<fnd::Date> start_Of_Issue_Time;
    std::optional<fnd::Date> start_Of_Transfer_Time;
    std::optional<std::string> server_Filename;
    std::string user_Descriptive_Download_Type;
  };
  std::uint64_t Get_New_Download_Item_Identifier() { return ++total_URL_Inquiries_Identifier; }
  std::uint64_t Get_Current_Expected_Total_Bytes() const { return 0; }
  void Set_Current_Expected_Total_Bytes(std::uint64_t) {}
  void Initialize_Complete_Task_Progress_Bar();
  bool Reinitialize_Complete_Update_Progress(bool expected_Size_Valid, std::uint64_t expected_Size,
                                             const std::optional<std::string>& server_Filename);
  bool Set_Complete_Task_Progress(std::uint64_t bytes, bool is_Final_Call, bool is_Final_Call_Receive_Status);
  void Initialize_Item_Progress_Bar(std::uint32_t slot, std::uint32_t activity);
  bool Reinitialize_Recieved_Data_Progress(std::uint32_t slot, bool expected_Size_Valid, std::uint64_t expected_Size,
                                           const std::string& server_Filename);
  bool Set_Recieved_Data_Progress(std::uint32_t slot, std::uint64_t new_Size, bool is_Final_Call,
                                  bool is_Final_Call_Receive_Status);
  const Progress_Record& Get_Progress() const { return progress; }
  const Progress_Record& Get_Slot_Progress() const { return slot_Progress; }

  // ---- reply processing
  bool Issue_URL_Response_Revised_CCS();
  bool Process_URL_Response_Revised_CCS(std::uint32_t bit_Flags);
  // One service answer (`Process_URL_Response_Report_Login:` and its thirteen siblings).
  bool Process_URL_Response_Service(const std::string& service_ID, Update_Technology_Type technology,
                                    std::uint32_t bit_Flags);
  bool Detect_Useful_Update_XML_Data_In_Response(const std::string& service);
  void Log_Debug_Status_For_Update_XML_Data_Response(const std::string& service, const fnd::Bytes& raw_Data,
                                                     const app::XML_Scan::Ref& parsed_XML);

  // ---- what tests and the request builder read
  const Update_Manager_Support_CCS_Trees& Get_Trees() const { return trees; }
  Update_Manager_Support_CCS_Trees& Get_Trees() { return trees; }
  bool Get_Abort_Soon_User_Cancelled() const { return abort_Soon_User_Cancelled; }
  std::uint32_t Get_Miscompared_CCS_URL_Retries() const { return miscompared_CCS_URL_Retries; }
  std::uint32_t Get_Historic_CCS_Lookback_Index() const { return historic_CCS_Lookback_Index; }
  bool Is_Service_Banned(int row) const { return banned[row]; }
  Update_Transfer_Slot* Get_Transfer_Slot() const { return transfer_Callbacks.get(); }

  // The fourteen services in visiting order.
  struct Service {
    std::uint16_t build_State;
    const char* service_ID;
    Update_Technology_Type technology;
    update_content::Supported_File_Enum raw_Answer_File;
    const char* impossible_Name;  // as in "CCS XML <name> request is IMPOSSIBLE! ..."
    bool store_Result_Checked;
  };
  static constexpr int kService_Count = 14;
  static const std::array<Service, kService_Count>& Services();
  enum Service_Row {
    k_Report_Login, k_Feature_File, k_Broadband_Networks, k_Wimax_Profiles, k_Dialing_Rule, k_Preferred_Networks,
    k_Driver, k_Applications, k_General_Updates, k_Software, k_Firmware, k_Tidewell, k_Voip, k_Prl
  };

 private:
  // Update_Transfer_Slot::Progress_Listener
  void Transfer_Response_Started(bool expected_Size_Valid, std::uint64_t expected_Size,
                                 const std::string& server_Filename) override;
  void Transfer_Data_Received(std::uint64_t new_Size, bool is_Final_Call, bool is_Final_Call_Receive_Status) override;

  app::Controller_Update_Check_Services* Controller() const;
  fnd::Date Now() const { return loop_->now(); }
  void Log(const std::string& line) const;
  std::string Text(const std::string& key) const;
  bool Issue_Shared_URL_Request(bool short_Timeout, std::uint32_t activity);
  void Dispose_Transfer_Callbacks();
  void Dispose_Keeping_Retries();
  void Add_TLS_Counts(const Update_Transfer_Slot::Other_Results_Rec& results);
  std::optional<std::string> Assemble_Service_URL(int row);

  // Steps (true: wait for the next tick).
  bool State_200();
  bool State_202();
  bool State_203();
  bool State_204();
  bool State_205();
  bool State_208();
  bool State_209();
  bool State_210();
  bool State_211();
  bool State_212();
  bool State_Firewall(std::uint16_t major, std::uint16_t minor);
  bool State_Service(std::uint16_t major);
  bool State_Error(std::uint16_t major);
  bool State_296();
  bool State_Ending(std::uint16_t major);
  bool State_315();
  std::uint16_t Classify_Failure(bool with_TLS_Details);
  void Log_Classified_Reason(std::uint16_t state);

  fnd::RunLoop* loop_;
  Slot_Factory make_Slot;
  Update_Manager* update_Manager = nullptr;
  app::Controller_Update_Check_Services* main_Window_Delegate = nullptr;
  Update_CCS_Update_List* update_CCS_Update_List = nullptr;
  Update_Manager_Support_CCS_Trees trees;
  bool suppress_All_Dialogs_Is_From_Timer = false;
  bool suppress_Other_Technologies_Except_Prl = false;
  bool suppress_Other_Technologies_Except_Firmware = false;
  std::uint32_t update_Mode = 0;
  std::array<bool, kService_Count> banned{};
  std::unique_ptr<Update_Transfer_Slot> transfer_Callbacks;
  std::optional<std::string> current_Shared_URL;
  bool internet_TCPIP_Firewall_Test_Issued = false;
  bool internet_TCPIP_Responded_Once = false;
  std::uint32_t https_Server_HTTPS_Not_Possible = 0;
  std::uint32_t https_Server_Credential_Bad_Expired = 0;
  std::uint32_t https_Server_Credential_Bad_Other = 0;
  bool is_CCS_Test_Mode = false;
  struct Device_Record {
    std::optional<std::string> current_Active_Device_Model, current_Active_Device_Prl, current_Inactive_Device_Model,
        current_Inactive_Device_Prl;
  };
  std::array<Device_Record, 3> device_Records;  // informative, prl_Update, firmware_Update
  std::optional<std::string> current_Active_Device_Serials, current_Inactive_Device_Serials;
  std::optional<std::string> external_Version, internal_Version;
  std::uint32_t miscompared_CCS_URL_Retries = 0;
  std::uint32_t miscompared_CCS_Unique_URL_Retries = 0;
  std::uint32_t historic_CCS_Lookback_Index = 0;
  Progress_Record progress;
  Progress_Record slot_Progress;
  bool abort_Soon_User_Cancelled = false;
  bool user_Has_Non_Modal_List_Open = false;
  bool use_Non_Modal_Progress_List_Window_Only = false;
  std::uint64_t total_URL_Inquiries_Identifier = 0;
  // The permission step's alert pair and whether an update was pending (307).
  std::string permission_Alert_Key;
};

}  // namespace update_client
