#pragma once
// A file downloader on a private system, with the simulated configuration server, an update
// manager whose libraries answer from the details objects and whose check engine answers from its
// fields, and the program's own host recording what the user would have seen.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/UserDefaults.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_File_Downloader.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_client/tests/support/CCS_Test_Server.h"
#include "update_client/Update_Manager_Downloader_Controller_Host.h"
#include "update_client/tests/support/Fake_Listing_Library.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"
#include "update_content/tests/support/Content_Test_Support.h"

namespace update_test {

struct Shown_Alert {
  std::string message, info;
  bool allow_Cancel;
};

// The program's host: its edition rules, and the controller's answers (the first-launch question,
// the device marks) through the test's controller. What the user would meet is recorded instead
// of shown, because in the program it is a modal window or leaves the program: alerts (answered
// from `answers`), progress reports, failed rows of the selection window, web pages and the quit.
// Texts are their keys, so that alerts are read by key; the modems' state and the user's update
// mode are what a case chooses (the settings window's road to the mode is the settings' own).
class Recording_Downloader_Host : public update_client::Update_Manager_Downloader_Controller_Host {
 public:
  std::string Text(const std::string& key) override { return key; }
  int Display_Alert(const std::string& message, const std::string& info, bool, bool allow_Cancel, const std::string&,
                    const std::string&) override {
    alerts.push_back({message, info, allow_Cancel});
    const int answer = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  }
  bool Determine_All_Modems_Offline() override { return modems_Offline; }
  void Set_All_Active_Modems_Offline() override { ++hang_Ups; }
  void Update_Download_Progress_Window(const update_client::Progress_Bar_List_Item& item) override { progress.push_back(item); }
  void Set_Window_For_CCS_User_Selection_Failed(const update_client::Progress_Record& record, std::uint32_t, std::uint64_t,
                                                const update_client::Other_Results_Rec& results, bool) override {
    ++failed_Items;
    failed_Records.push_back(record);
    failed_Results.push_back(results);
  }
  bool Open_Web_Page(const std::string& url) override {
    opened_Pages.push_back(url);
    return true;
  }
  void Terminate_Application() override { ++terminations; }
  std::uint32_t Update_Mode() override { return mode; }

  bool Alerted(const std::string& message) const {
    for (const auto& alert : alerts)
      if (alert.message == message) return true;
    return false;
  }

  std::vector<Shown_Alert> alerts;
  std::vector<int> answers;  // answers of the next alerts (default button after them)
  std::vector<update_client::Progress_Bar_List_Item> progress;
  std::vector<std::string> opened_Pages;
  std::vector<update_client::Progress_Record> failed_Records;
  std::vector<update_client::Other_Results_Rec> failed_Results;
  int failed_Items = 0, hang_Ups = 0, terminations = 0;
  bool modems_Offline = true;
  std::uint32_t mode = 1;
};

class Downloader_Fixture : public ::testing::Test {
 protected:
  // With `technology_Libraries` the update manager asks the built-in technology libraries about
  // the queued lists (as the program does), else the listing stand-in.
  explicit Downloader_Fixture(bool technology_Libraries = false) {
    controller.version = "4.1.2.77";
    content_test::Private_System::Make_Shared_Folder();
    update_client::Update_Manager::Worker_Factories factories;
    factories.make_Downloader = [this] {
      auto made = std::make_unique<update_client::Update_Manager_File_Downloader>(&host);
      downloader = made.get();
      return made;
    };
    factories.built_In_Libraries = [this, technology_Libraries](update_client::Update_Technology_Type technology) {
      return technology_Libraries ? update_content::Built_In_Update_Libraries::Make(technology)
                                  : std::shared_ptr<update_client::Update_Library>(library);
    };
    factories.make_Support = [this] {
      auto made = std::make_unique<Engine_Values>();
      engine = made.get();
      return made;
    };
    manager = std::make_unique<update_client::Update_Manager>(&fnd::RunLoop::current(), factories);
    manager->Initialize_Update_Manager_If_Needed();
  }

  void SetUp() override {
    server_Scenario = Scenario();
    server = Start_Test_Server(server_Scenario);
    ASSERT_TRUE(server);
    Trust(server->Authority().caPath());
  }
  void TearDown() override { fnd::UserDefaults::standardUserDefaults().removeObjectForKey(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key); }

  virtual sim::ccs::CCS_Server_Scenario Scenario() { return Every_Service_Scenario(); }

  static void Trust(const std::string& ca_File) {
    fnd::UserDefaults::standardUserDefaults().setObject(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key,
                                                        fnd::Value(ca_File));
  }

  std::string Base() const { return "https://127.0.0.1:" + std::to_string(server->Port()); }

  // One file of a queued update: the values the list's item gets and the digest the answer carries.
  struct File_Entry {
    update_content::Standard_Item_Contents contents;
    std::optional<std::string> expected_Sha256;
  };

  // One file entry for an offer of the scenario, with what the answer announces.
  File_Entry Entry(const std::string& service, const std::string& name) const {
    File_Entry entry;
    entry.contents.source_Url = Base() + "/files/" + service + "/" + name;
    const sim::ccs::CCS_Offer* offer = server_Scenario.Offer(service, name);
    if (offer) {
      entry.contents.expected_File_Size = offer->announced_Size.value_or(offer->payload.size());
      auto answer = sim::ccs::Service_Answer_Document(server_Scenario, service, Base());
      // The digest the answer carries.
      const std::string tag = "<sha256>";
      if (answer) {
        auto at = answer->find(tag, answer->find("/" + name + "<"));
        if (at != std::string::npos) entry.expected_Sha256 = answer->substr(at + tag.size(), 64);
      }
    }
    entry.contents.user_Description_Str = name;
    entry.contents.path_Local_Finish = name;
    return entry;
  }

  // Queues an update of `technology` with the given files.
  bool Queue(const std::string& service, update_client::Update_Technology_Type technology, const std::vector<File_Entry>& entries) {
    auto list = std::make_shared<update_client::Download_Url_List>();
    for (const File_Entry& entry : entries) list->Add_Item_To_Mini_List(entry.contents, entry.expected_Sha256);
    return Queue(service, technology, list);
  }
  // Queues an update of `technology` with the files of `list`.
  bool Queue(const std::string& service, update_client::Update_Technology_Type technology,
             const std::shared_ptr<update_client::Download_Url_List>& list) {
    const std::string answer = sim::ccs::Service_Answer_Document(server_Scenario, service, Base())
                                   .value_or("<report id=\"" + service + "\"><lastupdate>x</lastupdate></report>");
    const fnd::Bytes raw = fnd::bytesOf(answer);
    ++serial;
    return manager->Get_Update_Manager_Download_Lists()->Add_Updates_To_Update_List(
        service, technology, &raw, app::XML_Scan::tree_With_Data(raw), list, serial, 1000 + serial);
  }

  // Starts a run and steps it on the manager's timer until the downloader is idle again.
  void Run(bool from_Timer = false) {
    manager->Download_Approved_CCS_XML_List(nullptr, from_Timer, false, false);
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(120),
                                         [&] { return manager->Get_State_Update_Lists().major == 0; });
    EXPECT_EQ(manager->Get_State_Update_Lists().major, 0) << "the run did not end";
  }

  std::string Payload_Folder(const std::string& service) const {
    return content_test::Private_System::User_Support_Folder() + "/Series_A/Large_Updates_Temporary/" + service;
  }
  std::vector<std::string> Stored(const std::string& service) const {
    std::vector<std::string> names;
    fnd::files::enumerate(Payload_Folder(service), false, names);
    return names;
  }
  std::string Read(const std::string& path) const {
    fnd::Bytes bytes;
    return fnd::files::readFile(path, bytes, std::size_t(1) << 30) ? fnd::stringOf(bytes) : std::string("<unreadable>");
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  content_test::Recording_Controller controller;
  Recording_Downloader_Host host;
  std::shared_ptr<Fake_Listing_Library> library = std::make_shared<Fake_Listing_Library>();
  std::unique_ptr<update_client::Update_Manager> manager;
  update_client::Update_Manager_File_Downloader* downloader = nullptr;
  Engine_Values* engine = nullptr;  // the check whose permission step came before the run
  sim::ccs::CCS_Server_Scenario server_Scenario = Every_Service_Scenario();
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
  std::uint32_t serial = 0;
};

}  // namespace update_test
