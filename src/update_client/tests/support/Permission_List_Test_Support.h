#pragma once
// The permission list's world for tests: an update manager whose technology libraries are scripted
// (each answers the components the test gives it for its technology), a controller in the
// update-check role with a real receipts database and texts the test may set, and a check engine
// whose update mode and timer flag the test sets. Offer() puts one technology's offer in the list.

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "foundation/StringsTable.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_client/tests/support/Fake_Listing_Library.h"
#include "update_client/tests/support/Update_Check_Test_Support.h"
#include "update_content/windows/Update_Windows_Host.h"

namespace update_test {

// A library whose parser answers a list of the components set for its technology (none: it
// declines the answer).
class Scripted_Library : public Fake_Listing_Library {
 public:
  std::shared_ptr<update_client::Download_Url_List> Preflight_Download_Request_For_GUI_Validity(
      const app::XML_Scan::Ref&, const std::string&, update_client::Update_Technology_Type, const fnd::Bytes&,
      bool* success_Result) override {
    ++parsed;
    if (success_Result) *success_Result = !components.empty();
    if (components.empty()) return nullptr;
    auto list = std::make_shared<update_client::Download_Url_List>();
    for (const auto& c : components) list->Add_Item_To_Mini_List(c, std::nullopt);
    return list;
  }
  std::vector<update_content::Standard_Item_Contents> components;
  int parsed = 0;
};

// One component: its package number, size and kind.
inline update_content::Standard_Item_Contents Component(const std::string& identifier, update_content::Package_Id package,
                                                        std::uint64_t size = 1000, bool required = false,
                                                        bool forced_Silent = false, bool all_Silent = false) {
  update_content::Standard_Item_Contents c;
  c.identifier = identifier;
  c.user_Description_Str = "The " + identifier + " update";
  c.package_ID_Number = package;
  c.package_Identifier = "package-" + std::to_string(package.main);
  c.package_Last_Update = "2009-01-01 12:00:00.0";
  c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value("Coverage maps " + identifier)}});
  c.expected_File_Size = size;
  c.source_Url = "https://dl.example/" + identifier;
  c.is_Required_Update = required;
  c.forced_Update = forced_Silent;
  c.package_Is_All_Silent = all_Silent;
  return c;
}

// Texts: those set in `texts`, else the program's English table when `strings` is loaded (with the
// controller's "#####" for a key it lacks), else the key itself.
class Permission_Controller : public Check_Controller, public update_content::Update_Windows_Host {
 public:
  // The permission dialogs through hooks when set (the dialog tests open the real windows there);
  // else as Check_Controller answers.
  std::function<void(bool* skip_List, std::uint32_t, std::uint32_t, bool* cancel)> reveal_Accept;
  std::function<void(std::uint32_t, std::uint32_t)> reveal_Selection;
  void Reveal_Window_For_CCS_User_Accept(bool* skip_List, std::uint32_t invisible, std::uint32_t visible,
                                         bool* user_Wants_Cancel) override {
    Check_Controller::Reveal_Window_For_CCS_User_Accept(skip_List, invisible, visible, user_Wants_Cancel);
    if (reveal_Accept) reveal_Accept(skip_List, invisible, visible, user_Wants_Cancel);
  }
  void Reveal_Window_For_CCS_User_Selection(update_client::Update_Manager* manager, std::uint32_t invisible,
                                            std::uint32_t visible, bool* process, bool* old) override {
    Check_Controller::Reveal_Window_For_CCS_User_Selection(manager, invisible, visible, process, old);
    if (reveal_Selection) reveal_Selection(invisible, visible);
  }
  // Update_Windows_Host: the selection window's result as the controller keeps it.
  bool Register_Abort_For_Primary_Download(std::uint64_t) override { return false; }
  void Cancel_Autoclose_Software_Update_Window() override {}
  void Zap_Final_User_Message_For_CCS_User_Selection(bool window_Active) override {
    selection_Open = window_Active || selection_Open;
    selection_Button = 0;
  }
  void Record_Final_User_Message_For_CCS_User_Selection(std::uint32_t result) override {
    selection_Button = static_cast<std::int32_t>(result);
  }
  bool Is_Product_Allowing_User_Declined_Updates() override { return false; }
  // A started controller has its registry (the windows fill themselves then).
  sal::Registry_Item_Management* Get_Registry_Item_Management() override { return &registry; }
  sal::Registry_Item_Management registry;

  std::string Get_Multilanguage_String(const std::string& key) override {
    auto found = texts.find(key);
    if (found != texts.end()) return found->second;
    if (strings) {
      const std::string* text = strings->find(key);
      return text ? *text : "#####";  // the controller's answer for a missing key
    }
    return key;
  }
  // Loads resources/bundle/English.lproj/InfoPlist.strings of the source tree.
  void Load_English_Texts() {
    strings = fnd::StringsTable::load(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) +
                                      "/resources/bundle/English.lproj/InfoPlist.strings");
    EXPECT_TRUE(strings);
  }
  std::map<std::string, std::string> texts;
  std::optional<fnd::StringsTable> strings;
};

class Permission_World {
 public:
  Permission_World() {
    controller.receipts = update_content::Update_Manager_Receipts::Init_With_Path(
        *update_content::Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(platform::Paths::root() + "/receipts"));
    update_client::Update_Manager::Worker_Factories factories;
    factories.make_Support = [this] {
      auto made = std::make_unique<Engine_Values>();
      engine = made.get();
      return made;
    };
    factories.built_In_Libraries = [this](update_client::Update_Technology_Type technology)
        -> std::shared_ptr<update_client::Update_Library> {
      if (lost.count(technology)) return nullptr;
      auto& library = libraries[technology];
      if (!library) library = std::make_shared<Scripted_Library>();
      return library;
    };
    manager = std::make_unique<update_client::Update_Manager>(&loop, std::move(factories));
    controller.manager = manager.get();
    manager->Initialize_Update_Manager_If_Needed();
    list = manager->Get_Update_Manager_GUI();
    list->Set_Alert_Presenter([this](const std::string& message, const std::string& info, bool allow_Cancel) {
      alerts.push_back({message, info, allow_Cancel});
      auto answer = answers.find(message);
      return answer == answers.end() ? 0 : answer->second;
    });
  }

  Scripted_Library& Library(update_client::Update_Technology_Type technology) {
    auto& library = libraries[technology];
    if (!library) library = std::make_shared<Scripted_Library>();
    return *library;
  }
  // Puts an offer of the technology with these components in the permission list.
  bool Offer(update_client::Update_Technology_Type technology, const std::string& service,
             std::vector<update_content::Standard_Item_Contents> components) {
    Library(technology).components = std::move(components);
    const fnd::Bytes answer = fnd::bytesOf("<files id=\"" + service + "\"><file id=\"a\"/></files>");
    return list->Add_Updates_To_Update_List(service, technology, &answer, app::XML_Scan::tree_With_Data(answer));
  }
  // A good install receipt of the component as the package installer writes it.
  void Installed(const std::string& service, const update_content::Standard_Item_Contents& c,
                 const std::string& server_Date = "2009-01-01 12:00:00.0") {
    ASSERT_TRUE(controller.receipts->Set_CCS_Update_Installed_Good_Date(
        true, update_content::Update_Manager_Receipts::Create_CCS_Technology_Key(service), server_Date, c.package_Identifier,
        c.package_User_Description));
  }
  // The technologies of the download list, in its order.
  std::vector<update_client::Update_Technology_Type> Queued() const {
    std::vector<update_client::Update_Technology_Type> out;
    if (const auto* items = manager->Get_Update_Manager_Download_Lists()->Items())
      for (const auto& item : *items) out.push_back(item->Get_Service_ID());
    return out;
  }

  struct Alert {
    std::string message, info;
    bool allow_Cancel;
  };

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Permission_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  std::map<update_client::Update_Technology_Type, std::shared_ptr<Scripted_Library>> libraries;
  std::set<update_client::Update_Technology_Type> lost;
  Engine_Values* engine = nullptr;
  std::unique_ptr<update_client::Update_Manager> manager;
  update_client::Update_Manager_GUI* list = nullptr;
  std::vector<Alert> alerts;
  std::map<std::string, int> answers;  // by message; 0 (OK) when not set
};

}  // namespace update_test
