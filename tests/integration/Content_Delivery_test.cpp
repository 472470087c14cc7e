// Content delivered to the running program through its update client: the program starts with its
// real parts on the default simulated world (offscreen); a configuration server of the simulated
// world offers a new feature file; the offer is queued on the program's download list as a granted
// update, the program's downloader fetches it over HTTPS, its package installer puts it in place
// and writes the receipt, and the feature file's new values are in use at once. The second case takes
// the user's road: the world's own server offers the feature file, "Check for Updates…" runs from the
// menu, the updates-found dialog is answered with "Continue" (which grants every update found), and
// the delivered values are in use once the check has ended.

// The registry first: its member names collide with Qt's keywords.
#include "update_content/Update_Manager_Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "foundation/Application.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/PropertyList.h"
#include "foundation/QtBridge.h"
#include "foundation/UserDefaults.h"
#include "integration/Road_Support.h"
#include "sim/ccs/Simulated_CCS_Server.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/libraries/Download_Url_List.h"
#include "update_content/tests/support/Archive_Test_Support.h"

namespace {

using road::Env;
using road::Serve_Until;

// A feature file with its marker value, past the size below which a delivery counts as partial.
std::string Feature_File(const std::string& marker) {
  return "<?xml version=\"1.0\"?><fm><group>"
         "<feature id=\"HelpAbout\"><setting id=\"SupportPhoneNumber\"><value>1-800-555-0142</value></setting></feature>"
         "<feature id=\"WiMax\"><setting id=\"WiMaxAdapterName\"><value>Ostro Adapter</value></setting></feature>"
         "<feature id=\"Marker\"><setting id=\"Edition\"><value>" +
         marker + "</value></setting></feature></group><!-- " + std::string(7000, 'p') + " --></fm>";
}

TEST(Content_Delivery, AFeatureFileOfferedByTheServerIsDownloadedInstalledAndInUseAtOnce) {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  // The test's private root and home, without content an earlier run delivered.
  std::filesystem::remove_all(Env("AIRDECK_ROOT"));
  std::filesystem::remove_all(Env("HOME"));
  std::filesystem::create_directories(Env("HOME"));
  ::setenv("AIRDECK_SCENARIO", (Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 0);
  ASSERT_TRUE(road::Prepare_Machine());

  // The server's offer: the feature file packed in a zip archive.
  const std::string made = Env("AIRDECK_ROOT") + "/FeatureManager.zip";
  ASSERT_TRUE(archive_test::Make_Zip(made, {{"FeatureManager.xml", Feature_File("delivered")}}));
  sim::ccs::CCS_Offer offer;
  offer.name = "FeatureManager.zip";
  ASSERT_TRUE(fnd::files::readFile(made, offer.payload).ok);
  offer.description = "Feature settings";
  offer.last_Update = "2026-12-10 08:00:00.000";
  sim::ccs::CCS_Service service;
  service.id = "FeatureManager";
  service.last_Update = offer.last_Update;
  service.offers.push_back(offer);
  sim::ccs::CCS_Server_Scenario scenario;
  scenario.services.push_back(service);
  std::string error;
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server =
      sim::ccs::Simulated_CCS_Server::Start(scenario, Env("AIRDECK_ROOT") + "/DeliveryCCS", &error);
  ASSERT_TRUE(server) << error;
  const std::string base = "https://127.0.0.1:" + std::to_string(server->Port());

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Every alert is read and closed with its first button.
  std::vector<std::string> alerts;
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    alerts.push_back(road::Alert_Text(modal));
    road::Answer_With_First_Button(modal);
  }, fnd::Mode::Common());
  road::Scratch_Folder scratch("airdeck-delivery");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
    fnd::UserDefaults::standardUserDefaults().setObject(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key,
                                                        fnd::Value(server->Authority().caPath()));
    const std::string marker = "fm ::group ::feature :>id :=Marker ::setting :>id :=Edition ::value";
    ASSERT_EQ(controller.Get_Feature(marker), std::nullopt);
    update_client::Update_Manager* manager = parts.Get_Update_Manager();
    ASSERT_NE(manager, nullptr);

    // The granted update, as the permission list queues it (the update manager ready for it).
    manager->Initialize_Update_Manager_If_Needed();
    ASSERT_NE(manager->Get_Update_Manager_Download_Lists(), nullptr);
    update_content::Standard_Item_Contents c;
    c.package_ID_Number = {1, 0};
    c.package_Identifier = "FeatureManager-2";
    c.package_Last_Update = offer.last_Update;
    c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value("Feature settings")}});
    c.user_Description_Str = "Feature settings";
    c.source_Url = base + "/files/FeatureManager/FeatureManager.zip";
    c.expected_File_Size = offer.payload.size();
    c.destination_Path_Root = "CSIDL_COMMON_APPDATA/";
    c.path_Local_Finish = "FeatureManager.xml";
    c.update_Method = 1;
    c.identifier = "FeatureManager.xml";
    c.decompression_Action = 2;
    auto list = std::make_shared<update_content::Download_Url_List>();
    list->Add_Item_To_Mini_List(c);
    const fnd::Bytes answer = fnd::bytesOf(sim::ccs::Service_Answer_Document(scenario, "FeatureManager", base).value_or(""));
    ASSERT_TRUE(manager->Get_Update_Manager_Download_Lists()->Add_Updates_To_Update_List(
        "FeatureManager", 11, &answer, app::XML_Scan::tree_With_Data(answer), list, 1, 1001));
    manager->Download_Approved_CCS_XML_List(nullptr, false, false, false);
    ASSERT_TRUE(Serve_Until([&] { return manager->Get_State_Update_Lists().major == 0; }, 180.0)) << "the run never ended";

    EXPECT_EQ(controller.Get_Feature(marker), "delivered");
    // The windows the delivery left on screen, pictured.
    const std::string shots = Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/";
    std::filesystem::create_directories(shots);
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible())
        window->grab().save(QString::fromStdString(shots + "content_delivery_window_" + std::to_string(shown++) + "_" +
                                                   window->metaObject()->className() + ".png"));
    EXPECT_FALSE(server->Requests().empty());
    update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
    ASSERT_NE(receipts, nullptr);
    fnd::Value root;
    ASSERT_TRUE(fnd::plist::readFile(*receipts->Get_Registry_File_Path(), root).ok);
    const fnd::Value* installed = root.find(*update_content::Update_Manager_Receipts::Create_CCS_Technology_Key("FeatureManager"));
    ASSERT_TRUE(installed && installed->isArray());
    EXPECT_EQ(installed->array()->back()[update_content::Update_Manager_Receipts::kCCS_Install_Result], fnd::Value(true));
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key);
    for (const std::string& alert : alerts) std::printf("alert: %s\n", alert.c_str());
    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answerer->invalidate();
}

// The texts of a modal window: an alert's message and informative text, or every label of a dialog.
std::string Modal_Text(QWidget* modal) {
  std::string text = road::Alert_Text(modal);
  if (!text.empty()) return text;
  for (QLabel* label : modal->findChildren<QLabel*>())
    if (!label->text().isEmpty()) text += (text.empty() ? "" : " / ") + label->text().toStdString();
  return text;
}

// The enabled button of a visible window with this title, or null.
QPushButton* Button_Titled(QWidget* window, const QString& title) {
  if (!window || !window->isVisible()) return nullptr;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->isVisible() && button->isEnabled() && button->text() == title) return button;
  return nullptr;
}

TEST(Content_Delivery, AFeatureFileFoundByTheMenusCheckIsGrantedDownloadedInstalledAndInUse) {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  std::filesystem::remove_all(Env("AIRDECK_ROOT"));
  std::filesystem::remove_all(Env("HOME"));
  std::filesystem::create_directories(Env("HOME"));
  char world_Folder[] = "/tmp/airdeck-offer-world-XXXXXX";
  ASSERT_NE(::mkdtemp(world_Folder), nullptr);
  struct Remove_World {
    std::string path;
    ~Remove_World() { std::filesystem::remove_all(path); }
  } remove_World{world_Folder};
  // The default world whose configuration server offers only the new feature file.
  fnd::Value world;
  ASSERT_TRUE(fnd::plist::readFile(Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist", world).ok);
  fnd::Value* server = world.find("Update Server");
  ASSERT_TRUE(server && server->find("Services"));
  fnd::Value offer = fnd::Value::dictionaryOf({{"Name", fnd::Value("FeatureManager.xml")},
                                               {"Description", fnd::Value("Feature settings")},
                                               {"Content", fnd::Value(Feature_File("granted"))},
                                               {"Last Update", fnd::Value("2026-12-10 08:00:00.000")}});
  fnd::Value service = fnd::Value::dictionaryOf({{"Id", fnd::Value("FeatureManager")},
                                                 {"Last Update", fnd::Value("2026-12-10 08:00:00.000")},
                                                 {"Offers", fnd::Value::arrayOf({offer})}});
  server->set("Services", fnd::Value::arrayOf({service}));
  const std::string scenario = std::string(world_Folder) + "/world_offering_features.plist";
  ASSERT_TRUE(fnd::plist::writeFile(scenario, world).ok);
  ::setenv("AIRDECK_SCENARIO", scenario.c_str(), 1);
  ASSERT_TRUE(road::Prepare_Machine());

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // The user: "Continue" in the updates-found dialog; every other question read and answered with
  // its first button.
  std::vector<std::string> modals;
  bool continued = false, quitting = false;
  const std::string shots = Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/";
  std::filesystem::create_directories(shots);
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
      const std::string text = Modal_Text(modal);
      if (!quitting) modals.push_back(text);
      if (QPushButton* go = Button_Titled(modal, "Continue"); go && !quitting) {
        modal->grab().save(QString::fromStdString(shots + "content_delivery_updates_found.png"));
        QTest::mouseClick(go, Qt::LeftButton);
        continued = true;
      } else if (auto* first = modal->findChild<QPushButton*>("NQLAlert_First_Button")) {
        QTest::mouseClick(first, Qt::LeftButton);
      } else {
        modal->close();
      }
    }
  }, fnd::Mode::Common());
  road::Scratch_Folder scratch("airdeck-delivery");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
    const std::string marker = "fm ::group ::feature :>id :=Marker ::setting :>id :=Edition ::value";
    ASSERT_EQ(controller.Get_Feature(marker), std::nullopt);
    // The simulated modem is ready and has reported itself (a check refuses to start while a
    // present device is not).
    ASSERT_TRUE(Serve_Until([&] {
      return parts.Ready_Device().present && parts.Current_Device_SDK_Started() && parts.Ready_Device_Ready_For_Usage();
    }, 30.0));
    update_client::Update_Manager* manager = parts.Get_Update_Manager();
    ASSERT_NE(manager, nullptr);

    application::Menu_Item item;
    item.action = "doCheckForUpdates:";
    item.tag = 24;
    item.title = "Check for Updates\u2026";
    controller.Perform_Menu_Action(item);
    EXPECT_TRUE(manager->Determine_CCS_Updates_Active()) << "the menu action started no check";
    ASSERT_TRUE(Serve_Until([&] { return !manager->Determine_CCS_Updates_Active() && manager->Get_State_Update_Lists().major == 0; },
                            240.0))
        << "the check never ended";
    for (const std::string& text : modals) std::printf("modal: %s\n", text.c_str());
    EXPECT_TRUE(continued) << "no updates-found dialog was answered";
    ASSERT_FALSE(modals.empty());
    EXPECT_EQ(modals[0].rfind("Found 1 Updates. / ", 0), 0u) << modals[0];

    EXPECT_EQ(controller.Get_Feature(marker), "granted");
    update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
    ASSERT_NE(receipts, nullptr);
    fnd::Value root;
    ASSERT_TRUE(fnd::plist::readFile(*receipts->Get_Registry_File_Path(), root).ok);
    const fnd::Value* installed = root.find(*update_content::Update_Manager_Receipts::Create_CCS_Technology_Key("FeatureManager"));
    ASSERT_TRUE(installed && installed->isArray());
    EXPECT_EQ(installed->array()->back()[update_content::Update_Manager_Receipts::kCCS_Install_Result], fnd::Value(true));
    quitting = true;
    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answerer->invalidate();
}

}  // namespace
