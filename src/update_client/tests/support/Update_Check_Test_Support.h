#pragma once
// The check engine's world for tests: a recording controller in the update-check role, the
// simulated configuration server, a manual clock, and an update manager whose engine records every
// state it steps. Check_World::Run_Check drives a check to its end in virtual time: it moves the
// clock a tenth of a second at a time, and while a real transfer to the simulated server is under way
// it gives the transfer's worker up to `patience` seconds of real time before moving virtual time on
// in larger steps (so a stalled server meets the request's time-out without real waiting).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/Paths.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_Support_Engine.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_client/tests/support/CCS_Test_Server.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_test {

// The controller in the update-check role: texts are their keys, alerts and progress refreshes are
// recorded, and the alerts answer `alert_Answer`.
class Check_Controller : public CCS_Controller,
                         public app::Controller_Update_Check_Services_Defaults,
                         public app::Controller_Device_Manager_Services_Defaults {
 public:
  struct Alert {
    std::string message, info;
    bool allow_Ignore, allow_Cancel;
  };
  std::string Get_Multilanguage_String(const std::string& key) override { return key; }
  std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) override { return key; }
  Update_Check_Device Get_Update_Check_Device(bool need_Backpanel) override { return device; }
  std::optional<fnd::Date> Get_Update_Check_Recent_Connect_Time() override { return connected_At; }
  bool Determine_A_Modem_Truly_Connected() override { return truly_Connected; }
  void Store_First_Genuine_Connection_Event() override { ++genuine_Connection_Events; }
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return receipts.get(); }
  bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() const override { return allow_First_Launch; }
  bool Determine_Updating_Firmware_Or_Prl() override { return updating_Firmware_Or_Prl; }
  std::optional<std::string> Get_Current_Active_Device_Model_Firmware_String(int purpose) override { return firmware; }
  std::optional<std::string> Get_Current_Active_Device_Model_Prl_String(int purpose) override { return prl; }
  int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                          const std::string&, const std::string&) override {
    alerts.push_back({message, info, allow_Ignore, allow_Cancel});
    return alert_Answer;
  }
  void Update_Software_Update_Progress_Window(const app::Update_Check_Progress_Item& item) override {
    progress.push_back(item);
  }
  void Connect_For_Deferred_Update_Check() override { ++deferred_Connects; }
  void Terminate_For_Update() override { ++terminations; }
  // The permission dialogs: the accept dialog answers `accept_Answer` (0 cancel, 2000 accept
  // everything, 2001 the list); the selection window, once opened, has the result `selection_Button`
  // (none while 0).
  bool Get_Enable_Alternative_CCS_Window_Until_Quit() const override { return alternative_Window; }
  void Reveal_Window_For_CCS_User_Accept(bool* skip_List, std::uint32_t invisible, std::uint32_t visible,
                                         bool* user_Wants_Cancel) override {
    accept_Dialogs.push_back({invisible, visible});
    if (skip_List) *skip_List = accept_Answer != 2001;
    if (user_Wants_Cancel) *user_Wants_Cancel = accept_Answer == 0;
  }
  void Reveal_Window_For_CCS_User_Selection(update_client::Update_Manager*, std::uint32_t, std::uint32_t,
                                            bool* process_Update_List, bool* something_Was_Old) override {
    ++selection_Windows;
    selection_Open = true;
    if (process_Update_List) *process_Update_List = true;
    if (something_Was_Old) *something_Was_Old = true;
  }
  bool Get_Window_For_CCS_User_Selection_Info(bool* is_Active, bool* is_Result_Ready, std::int32_t* final_Button) override {
    if (is_Active) *is_Active = selection_Open;
    if (is_Result_Ready) *is_Result_Ready = selection_Open && selection_Button != 0;
    if (final_Button) *final_Button = selection_Open ? selection_Button : 0;
    return selection_Open;
  }
  void Close_Window_For_CCS_User_Selection_If_Open() override { selection_Open = false; }

  Update_Check_Device device = Update_Check_Device::None;
  std::optional<fnd::Date> connected_At;
  bool truly_Connected = false, allow_First_Launch = true, updating_Firmware_Or_Prl = false;
  std::optional<std::string> firmware, prl;
  std::shared_ptr<update_content::Update_Manager_Receipts> receipts;
  int alert_Answer = 0;
  std::vector<Alert> alerts;
  std::vector<app::Update_Check_Progress_Item> progress;
  int genuine_Connection_Events = 0, deferred_Connects = 0, terminations = 0;
  bool alternative_Window = false, selection_Open = false;
  int accept_Answer = 2000, selection_Windows = 0;
  std::int32_t selection_Button = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> accept_Dialogs;  // invisible, visible
};

// An engine that records the major state of every step, and what the download list held when the
// check waited for the downloader and when it reached its last state.
class Recording_Engine : public update_client::Update_Manager_Support_Engine {
 public:
  Recording_Engine(fnd::RunLoop* loop, Slot_Factory make_Slot)
      : Update_Manager_Support_Engine(loop, std::move(make_Slot)), loop_(loop) {}
  bool State_Machine_CCS_Update(update_client::Update_Manager* manager) override {
    const std::uint16_t major = manager->Get_State_CCS_Update().major;
    if (states.empty() || states.back() != major) {
      states.push_back(major);
      entered_At.push_back(loop_->now());
      if (major == 312) queued_For_Download = Queued(*manager);
      if (major == 315) queued_At_Last_State = Queued(*manager);
    }
    return Update_Manager_Support_Engine::State_Machine_CCS_Update(manager);
  }
  // The technologies of the download list, in its order.
  static std::vector<update_client::Update_Technology_Type> Queued(update_client::Update_Manager& manager) {
    std::vector<update_client::Update_Technology_Type> out;
    if (const auto* items = manager.Get_Update_Manager_Download_Lists()->Items())
      for (const auto& item : *items) out.push_back(item->Get_Service_ID());
    return out;
  }
  // Virtual seconds from the first entry of `from` to the first entry of `to` after it (-1: not both).
  double Seconds_Between(int from, int to) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i] != from) continue;
      for (std::size_t j = i + 1; j < states.size(); ++j)
        if (states[j] == to) return entered_At[j].since(entered_At[i]);
      break;
    }
    return -1.0;
  }
  std::vector<int> states;
  std::vector<fnd::Date> entered_At;  // when each of `states` was first stepped
  std::vector<update_client::Update_Technology_Type> queued_For_Download, queued_At_Last_State;

 private:
  fnd::RunLoop* loop_;
};

// A transfer slot whose outcome the test sets: every request completes at once, with what
// `respond` answers for its URL, or else with `flags`, `results` and `data`.
class Scripted_Slot : public update_client::Update_Transfer_Slot {
 public:
  struct Outcome {
    std::uint32_t flags = k_TRANSFER_STATE_SUCCEEDED;
    Other_Results_Rec results;
    fnd::Bytes data;
  };
  void Set_Progress_Listener(Progress_Listener*) override {}
  bool Issue_Shared_URL_Request(const std::string& url, bool, std::uint32_t) override {
    urls.push_back(url);
    if (respond) {
      Outcome outcome = respond(url);
      flags = outcome.flags;
      results = outcome.results;
      data = std::move(outcome.data);
    }
    issued = true;
    return true;
  }
  bool Poll_Transfer_State_Probably_Completed() const override { return issued; }
  std::uint32_t Get_Transfer_State_Bit_Flags() const override { return flags; }
  Other_Results_Rec Get_Other_Results_Rec() const override { return results; }
  const fnd::Bytes& Get_Transfer_Data() const override { return data; }
  bool Retry_IO_If_HTTPS_Redirect_Or_Timeout() override { return false; }
  Transfer_Retries_Record Get_Retries() const override { return {}; }
  void Set_Retries(const Transfer_Retries_Record&) override {}
  void Dispose_Transfer_Callbacks() override { issued = false; }
  bool Has_Connection() const override { return issued; }
  void Abort_Transfer() override {}

  std::function<Outcome(const std::string& url)> respond;
  bool issued = false;
  std::uint32_t flags = k_TRANSFER_STATE_SUCCEEDED;
  Other_Results_Rec results;
  fnd::Bytes data;
  std::vector<std::string> urls;
};

// A URL on 127.0.0.1 where nothing listens.
inline std::string Closed_Port_URL(const std::string& path) { return "https://127.0.0.1:9/" + path; }

class Check_World {
 public:
  using Library_Factory = std::function<std::shared_ptr<update_client::Update_Library>(update_client::Update_Technology_Type)>;
  // `libraries`: the update libraries built into the program (none when empty).
  explicit Check_World(sim::ccs::CCS_Server_Scenario scenario = Every_Service_Scenario(),
                       update_client::Update_Manager_Support_Engine::Slot_Factory make_Slot = {},
                       Library_Factory libraries = {}) {
    server = Start_Test_Server(std::move(scenario));
    using Builder = update_client::Update_Manager_URL_Builder;
    using Engine = update_client::Update_Manager_Support_Engine;
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    for (const char* key : {Builder::kDefault_CCS_Host_Key, Builder::kEdition_CCS_Host_Key, Builder::kQA_CCS_Host_Key})
      defaults.setObject(key, fnd::Value(server->Host()));
    defaults.setObject(Builder::kCCS_Trusted_CA_File_Key, fnd::Value(server->Authority().caPath()));
    // The public probe sites: by default one that answers (the server's own reply) and one that does not.
    defaults.setObject(Engine::kFirewall_Test_URL_1_Key,
                       fnd::Value("https://" + server->Host() + "/files/LoginReport/LoginReport.bin"));
    defaults.setObject(Engine::kFirewall_Test_URL_2_Key, fnd::Value(Closed_Port_URL("content/catalogs/index-1.sucatalog")));
    controller.receipts = update_content::Update_Manager_Receipts::Init_With_Path(
        *update_content::Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(platform::Paths::root() + "/receipts"));
    update_client::Update_Manager::Worker_Factories factories;
    factories.built_In_Libraries = std::move(libraries);
    factories.make_Support = [this, make_Slot] {
      auto made = std::make_unique<Recording_Engine>(&loop, make_Slot);
      engine = made.get();
      return made;
    };
    manager = std::make_unique<update_client::Update_Manager>(&loop, std::move(factories));
    controller.manager = manager.get();
    manager->Initialize_Update_Manager_If_Needed();
  }

  std::uint16_t Major() const { return manager->Get_State_CCS_Update().major; }

  // Drives the running check until it is idle again (false when it is still running after
  // `limit` virtual seconds).
  bool Run_Check(double patience = 3.0, double limit = 4000.0) {
    const double start = clock->uptime();
    std::uint64_t waited_For = 0;  // the request that already had its real time
    while (Major() != 0 && clock->uptime() - start < limit) {
      if (Transfer_Running()) {
        const std::uint64_t request = engine->Get_Slot_Progress().semi_Unique_Identifier;
        if (request != waited_For) {
          waited_For = request;
          const auto give_Up = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
          while (Transfer_Running() && std::chrono::steady_clock::now() < give_Up) {
            clock->advance(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }
        if (Transfer_Running()) {
          clock->advance(10.0);
          continue;
        }
      }
      clock->advance(0.1);
    }
    return Major() == 0;
  }

  bool Transfer_Running() const {
    update_client::Update_Transfer_Slot* slot = engine ? engine->Get_Transfer_Slot() : nullptr;
    return slot && slot->Has_Connection() && !slot->Poll_Transfer_State_Probably_Completed();
  }

  // The paths of the requests the server received, in order.
  std::vector<std::string> Request_Paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server->Requests()) paths.push_back(request.path);
    return paths;
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Check_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::now());
  fnd::RunLoop loop{clock};
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
  Recording_Engine* engine = nullptr;
  std::unique_ptr<update_client::Update_Manager> manager;
};

}  // namespace update_test
