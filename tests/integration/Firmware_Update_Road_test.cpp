// Firmware and PRL updates in the program's own objects: the controller starts with the real parts
// on a world of one simulated Sierra card (the dual-mode world's card as a 3G-only AC597E), and the update
// area holds what the update server delivered for the card: the card's firmware updater (the
// simulated world's own program) and a new roaming list. The road checks what the user meets:
//   - the firmware update is offered; "Later" is remembered for the card; the user's own check asks
//     again; accepted, the updater runs with the device library and the diagnostics service
//     stopped, its progress window shows, and afterwards both are back, the card reports the new
//     firmware and the update's record is in the event log;
//   - an updater that fails, and one that hangs, end with the failure text and the modem usable;
//   - the PRL is offered and written from the PRL window (the automatic road), and written again
//     from the menu's "Update PRL…" window with a chosen file (the manual road); the card reports
//     the new PRL version each time.
// A second road has the updates come from the world's configuration server: its check finds the
// card's firmware updater (packed as a bundle in a zip archive) and a new roaming list, the
// permission step grants them, they are downloaded and installed with their receipts, and both are
// offered and run to the card.
// It runs on Qt's offscreen platform in real time.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Application.h"
#include "foundation/PropertyList.h"
#include "foundation/QtBridge.h"
#include "integration/Road_Support.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "update_client/Update_Manager.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/tests/support/Archive_Test_Support.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"

namespace {

using road::Alert_Text;
using road::Debug_Log;
using road::Env;
using road::Qt_App;
using road::Serve_Until;
using road::Shot;
using update_content::NQLProgressSoftwareUpdate;
using update_content::Update_Manager_Receipts;

// The permanent event log the program writes.
std::string Event_Logs() { return road::Read_File(Env("AIRDECK_ROOT") + "/var/lib/airdeck/permanentevents.txt"); }

// The dual-mode world's Sierra card alone (no WiMAX modem), as a 3G-only card.
std::string Write_World(const std::string& folder) {
  fnd::Value world;
  const std::string shipped = Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/dual_mode_world.plist";
  EXPECT_TRUE(fnd::plist::readFile(shipped, world).ok) << shipped;
  fnd::Value sierra = world["USB Devices"][0];
  // An AC597E: a 3G card only (the AC250U is the 3G side of a dual-mode modem).
  sierra.set("Product ID", 0x0021);
  sierra.set("Product Name", "Sierra Wireless AC597E");
  fnd::Value usb = fnd::Value::arrayOf({sierra});
  world.set("USB Devices", usb);
  fnd::Value card = world["Sierra Card"];
  card.set("Device Mode", 0);
  // A roaming list of its own (the installation's embedded PRL update is for cards with 51021).
  card.set("PRL Version", 51000);
  world.set("Sierra Card", card);
  const std::string path = folder + "/sierra_card_world.plist";
  EXPECT_TRUE(fnd::plist::writeFile(path, world, fnd::plist::Format::Xml).ok);
  return path;
}

// What the simulated card reports before its updates.
constexpr const char* kCard_Maker = "Sierra Wireless, Inc.";
constexpr const char* kCard_Model = "AC597E";
constexpr const char* kCard_Firmware = "p2005600 [Jan 12 2009 10:21:33]";
constexpr const char* kNew_Firmware = "p2005700 [Mar 02 2010 09:12:00]";

// The card's firmware updater as the update server delivers it: a bundle whose executable is the
// simulated world's updater program, with its settings beside it, packed in a zip archive.
std::string Write_Firmware_Package(const std::string& folder) {
  std::ifstream program(Env("AIRDECK_TEST_BINARY_DIR") + "/src/sim/swimac/sierra_firmware_updater", std::ios::binary);
  std::stringstream bytes;
  bytes << program.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << "the updater program was not built";
  auto text = [](const fnd::Value& value) {
    fnd::Bytes bytes;
    EXPECT_TRUE(fnd::plist::serialize(value, fnd::plist::Format::Xml, bytes).ok);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string info = text(fnd::Value::dictionaryOf({{"CFBundleExecutable", "sierra_firmware_updater"},
                                                          {"CFBundleIdentifier", "com.sierrawireless.ac597e.updater"},
                                                          {"CFBundleName", "AC597E Updater"}}));
  const std::string settings = text(fnd::Value::dictionaryOf({{"New Firmware Version", kNew_Firmware}, {"Step Seconds", 0.3}}));
  const std::string zip = folder + "/AC597E_Firmware_Updater.zip";
  EXPECT_TRUE(archive_test::Make_Zip(zip, {{"AC597E_Updater.app/", ""},
                                           {"AC597E_Updater.app/Contents/", ""},
                                           {"AC597E_Updater.app/Contents/Info.plist", info},
                                           {"AC597E_Updater.app/Contents/MacOS/", ""},
                                           {"AC597E_Updater.app/Contents/MacOS/sierra_firmware_updater", bytes.str(), S_IFREG, 0755},
                                           {"AC597E_Updater.app/Contents/MacOS/sierra_firmware_updater.plist", settings}}));
  return zip;
}

// The Sierra card's world whose configuration server offers the card's firmware updater and a new
// roaming list, and nothing else.
std::string Write_World_With_Offers(const std::string& folder) {
  fnd::Value world;
  EXPECT_TRUE(fnd::plist::readFile(Write_World(folder), world).ok);
  auto detail = [](const std::string& old_Revision, const std::string& new_Revision) {
    return fnd::Value::dictionaryOf({{"manufacturer", kCard_Maker}, {"model", kCard_Model}, {"oldrevision", old_Revision},
                                     {"newrevision", new_Revision}});
  };
  const fnd::Value firmware = fnd::Value::dictionaryOf(
      {{"Id", "Firmware"},
       {"Last Update", "2026-12-01 06:00:00.000"},
       {"Detail", detail(kCard_Firmware, kNew_Firmware)},
       {"Offers", fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"Name", "AC597E_Firmware_Updater.zip"},
                                                                 {"File", Write_Firmware_Package(folder)},
                                                                 {"Description", "Firmware updater for the AC597E"},
                                                                 {"Local Base", "CSIDL_COMMON_APPDATA"},
                                                                 {"Exe Path", "AC597E_Firmware_Updater.zip"},
                                                                 {"Compressed", "yes"},
                                                                 {"Last Update", "2026-12-01 06:00:00.000"}})})}});
  const fnd::Value prl = fnd::Value::dictionaryOf(
      {{"Id", "PRL"},
       {"Last Update", "2026-12-02 07:00:00.000"},
       {"Detail", detail("51000", "51030")},
       {"Offers", fnd::Value::arrayOf({fnd::Value::dictionaryOf(
                      {{"Name", "sierra_card_51030.prl"},
                       {"File", Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/sierra_card_51030.prl"},
                       {"Description", "Roaming list 51030"},
                       {"Local Base", "CSIDL_COMMON_APPDATA"},
                       {"Exe Path", "sierra_card_51030.prl"},
                       {"Last Update", "2026-12-02 07:00:00.000"}})})}});
  fnd::Value server = world["Update Server"];
  server.set("Services", fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"Id", "LoginReport"}, {"Last Update", "2026-12-02 07:00:00.000"}}),
                                              firmware, prl}));
  world.set("Update Server", server);
  const std::string path = folder + "/sierra_card_world_with_offers.plist";
  EXPECT_TRUE(fnd::plist::writeFile(path, world, fnd::plist::Format::Xml).ok);
  return path;
}

devices::DeviceController* Card_Device() {
  return devices::NQLDeviceManager::sharedDeviceManager().currentReadyDevice();
}

// How the next alerts are answered.
struct Answerer {
  std::vector<std::string> alerts;
  std::string offer_Button = "NQLAlert_First_Button";  // for the update offers
  std::string prl_File;                                // picked in a file dialog
  int prl_Windows = 0;
  std::string shot_Prefix;  // before the names of the screenshots taken

  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      if (dialog->property("answered").toBool()) return;
      dialog->setProperty("answered", true);
      // The file's path typed into the name field, then "Open".
      const QString path = QString::fromStdString(prl_File);
      QTimer::singleShot(0, dialog, [dialog, path] {
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
      });
      return;
    }
    // The PRL window: "Update" writes the file, "Done" closes it; without a file, "Browse…" picks one.
    QPushButton *update = nullptr, *done = nullptr, *browse = nullptr;
    for (QPushButton* b : modal->findChildren<QPushButton*>()) {
      if (b->text() == "Update") update = b;
      if (b->text() == "Done") done = b;
      if (b->text().startsWith("Browse")) browse = b;
    }
    if (update && update->isEnabled()) {
      ++prl_Windows;
      Shot(modal, "firmware_road_" + shot_Prefix + "prl_window_" + std::to_string(prl_Windows));
      QTest::mouseClick(update, Qt::LeftButton);
      return;
    }
    if (done) {
      QTest::mouseClick(done, Qt::LeftButton);
      return;
    }
    if (browse) {
      // The file dialog runs modally from the click: clicked after this answer has returned.
      if (!prl_File.empty()) QMetaObject::invokeMethod(browse, "click", Qt::QueuedConnection);
      return;
    }
    std::string text = Alert_Text(modal);
    if (text.empty()) {
      // Another dialog: noted with its texts and answered with its default button.
      text = std::string(modal->metaObject()->className()) + ":";
      for (QLabel* label : modal->findChildren<QLabel*>()) text += " " + label->text().toStdString();
      alerts.push_back(text);
      Shot(modal, "firmware_road_" + shot_Prefix + "dialog_" + std::to_string(alerts.size()));
      QPushButton* first = nullptr;
      for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (!first || b->isDefault()) first = b;
      if (first) QMetaObject::invokeMethod(first, "click", Qt::QueuedConnection);
      else modal->close();
      return;
    }
    alerts.push_back(text);
    const bool offer = text.find("is ready for your modem") != std::string::npos;
    if (offer) Shot(modal, "firmware_road_" + shot_Prefix + (alerts.size() == 1 ? "offer" : "offer_" + std::to_string(alerts.size())));
    auto* button = modal->findChild<QPushButton*>(offer ? offer_Button.c_str() : "NQLAlert_First_Button");
    if (!button) button = modal->findChild<QPushButton*>("NQLAlert_First_Button");
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    else modal->close();
  }
  size_t Count(const std::string& what) const {
    size_t n = 0;
    for (const std::string& a : alerts)
      if (a.find(what) != std::string::npos) ++n;
    return n;
  }
};

// The updater's settings beside it.
void Write_Updater_Settings(const std::string& updater, const std::string& new_Version, int exit_Code, double hang_Seconds) {
  fnd::Value settings = fnd::Value::dictionaryOf({{"New Firmware Version", new_Version}, {"Step Seconds", 0.3}});
  if (exit_Code) settings.set("Exit Code", exit_Code);
  if (hang_Seconds > 0) settings.set("Hang Seconds", hang_Seconds);
  EXPECT_TRUE(fnd::plist::writeFile(updater + ".plist", settings, fnd::plist::Format::Xml).ok);
}

TEST(Firmware_Update_Road, FirmwareAndPrlUpdatesOfTheSimulatedCard) {
  Qt_App();
  road::Scratch_Folder scratch("airdeck-firmware");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  ::setenv("AIRDECK_SCENARIO", Write_World(folder).c_str(), 1);
  ::setenv("AIRDECK_SIM_CARD_STATE", (std::string(folder) + "/card_state.plist").c_str(), 1);
  // No update or receipt delivered by an earlier run is waiting, and no earlier record is in the
  // event log: the test's private root and home start empty.
  std::filesystem::remove_all(Env("AIRDECK_ROOT"));
  std::filesystem::remove_all(Env("HOME"));
  std::filesystem::create_directories(Env("HOME"));
  ASSERT_TRUE(road::Prepare_Machine());
  sim::swimac::SimulatedSierraCard& card = sim::swimac::SimulatedSierraCard::instance();
  card.reset();

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  Answerer answerer;
  std::shared_ptr<fnd::Timer> answer_Timer =
      loop.scheduleTimer(0.2, true, [&](fnd::Timer&) { answerer.Answer(); }, fnd::Mode::Common());

  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
    const bool ready = Serve_Until([&] { return Card_Device() && parts.Current_Device_SDK_Started(); }, 40.0);
    for (const std::string& a : answerer.alerts) std::printf("alert: %s\n", a.c_str());
    devices::DeviceController* current = devices::NQLDeviceManager::sharedDeviceManager().currentDevice();
    ASSERT_TRUE(ready) << "the card never became ready: current " << (current != nullptr) << " SDK "
                       << (current && current->isSDKStarted()) << " firmware " << (current ? current->firmwareVersion() : "")
                       << " parts " << parts.Current_Device_SDK_Started() << "; log:\n" << Debug_Log();
    devices::NQLDeviceManager::sharedDeviceManager().setAutoConnect(false);
    devices::NQLDeviceManager::sharedDeviceManager().userDisconnectIfConnected();
    ASSERT_TRUE(Serve_Until([&] { return !parts.Ready_Device().connected; }, 20.0));
    devices::DeviceController* device = Card_Device();
    ASSERT_TRUE(Serve_Until([&] { return device->firmwareVersion() != "Unknown" && device->manufacturer() != "Unknown"; }, 20.0));
    const std::string maker = device->manufacturer();
    const std::string model = device->deviceModel().value_or("");
    const std::string old_Firmware = device->firmwareVersion();
    ASSERT_TRUE(controller.diagnosticsTask()) << "the diagnostics service is not running";
    // The update client at work with its downloader, made by the program itself (the slow tick's
    // monitored launches poll through the update manager).
    ASSERT_NE(parts.Get_Update_Manager(), nullptr);
    ASSERT_TRUE(Serve_Until([&] { return parts.Get_Update_Manager()->Get_Update_Manager_Downloader() != nullptr; }, 10.0))
        << "the program never made its update client's objects";

    // The installation's own embedded updates are put in place first (they rewrite the receipts).
    Serve_Until([] {
      const std::string log = Debug_Log();
      return log.find("Embedded_Updates_Installer : success") != std::string::npos ||
             log.find("embedded device updates (prl or firmware) stage skipped") != std::string::npos;
    }, 20.0);
    // What the update server delivered, in the update area.
    Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
    ASSERT_NE(receipts, nullptr);
    ASSERT_TRUE(receipts->Get_Registry_File_Path());
    const std::string area = std::filesystem::path(*receipts->Get_Registry_File_Path()).parent_path().string() + "/Holding";
    std::filesystem::create_directories(area);
    const std::string updater = area + "/sierra_firmware_updater";
    std::filesystem::copy_file(Env("AIRDECK_TEST_BINARY_DIR") + "/src/sim/swimac/sierra_firmware_updater", updater,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string new_Firmware = "p2005700 [Mar 02 2010 09:12:00]";
    Write_Updater_Settings(updater, new_Firmware, 0, 0);
    auto store = [&](const char* alias, const std::string& old_Version, const std::string& file, const std::string& new_Version) {
      fnd::Value details = fnd::Value::dictionaryOf({{"manufacturer", maker},
                                                     {"model", model},
                                                     {"oldrevision", old_Version},
                                                     {"newrevision", new_Version},
                                                     {Update_Manager_Receipts::kHolding_Tank_Location, file}});
      ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, Update_Manager_Receipts::Create_CCS_Technology_Key(alias),
                                                               std::string("2026-01-05 10:00:00.000"),
                                                               std::string(alias) + " " + old_Version, details));
    };

    // 1. Offered on the slower tick; "Later".
    answerer.offer_Button = "NQLAlert_Second_Button";
    store("Firmware", old_Firmware, updater, new_Firmware);
    const bool offered = Serve_Until([&] { return answerer.Count("A firmware update is ready") == 1; }, 20.0);
    ASSERT_TRUE(offered) << "no firmware offer; log:\n" << Debug_Log();
    const std::string fingerprint =
        application::TarvelCMAppDelegate::Create_Dictionary_Fingerprint("Firmware", maker, model, old_Firmware, device->MDN());
    EXPECT_EQ(controller.Get_User_Queried_Update_Answer(fingerprint), std::optional<bool>(false));
    Serve_Until([] { return false; }, 10.0);
    EXPECT_EQ(answerer.Count("A firmware update is ready"), 1u) << "asked again after \"Later\"";
    EXPECT_EQ(device->firmwareVersion(), old_Firmware);

    // 2. The user's own check asks again; accepted, the updater runs.
    answerer.offer_Button = "NQLAlert_First_Button";
    controller.Start_Firmware_Update_Check();
    ASSERT_EQ(answerer.Count("A firmware update is ready"), 2u);
    ASSERT_EQ(controller.Get_Firmware_Updater_State(), 1u) << Debug_Log();
    EXPECT_FALSE(card.isOpen()) << "the device library stayed open during the update";
    EXPECT_FALSE(controller.diagnosticsTask()) << "the diagnostics service kept running during the update";
    NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    Serve_Until([] { return false; }, 0.5);
    Shot(window->window(), "firmware_road_updater_running");
    ASSERT_TRUE(Serve_Until([&] { return controller.Get_Firmware_Updater_State() == 0; }, 30.0)) << Debug_Log();
    Shot(window->window(), "firmware_road_updater_finished");
    EXPECT_EQ(window->Get_Current_Server_Filename()->text().toStdString(), "Firmware update tool finished.");
    EXPECT_NE(Debug_Log().find("SUCCESS : Firmware updater tool completed."), std::string::npos);
    EXPECT_TRUE(Serve_Until([&] { return card.isOpen() && parts.Current_Device_SDK_Started(); }, 20.0))
        << "the device library was not reopened";
    ASSERT_TRUE(controller.diagnosticsTask()) << "the diagnostics service was not restarted";
    EXPECT_TRUE(controller.diagnosticsTask()->isRunning());
    device = Card_Device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->firmwareVersion(), new_Firmware);
    EXPECT_EQ(card.state().firmwareVersion, new_Firmware);
    EXPECT_FALSE(controller.Determine_Updating_Firmware_Or_Prl());
    EXPECT_TRUE(Serve_Until([&] { return Event_Logs().find("FWUpdate") != std::string::npos; }, 10.0))
        << "no firmware update record in the event log";

    // 3. An updater that fails, then one that hangs: the failure text, the modem usable again.
    controller.Set_Firmware_Updater_Time_Limit(4.0);
    struct Bad_Case {
      const char* name;
      int exit_Code;
      double hang_Seconds;
      const char* code;
    };
    int asked = 2;
    for (const Bad_Case& c : {Bad_Case{"fails", 3, 0, "3"}, Bad_Case{"hangs", 0, 600, "15"}}) {
      SCOPED_TRACE(c.name);
      Write_Updater_Settings(updater, "p2009999", c.exit_Code, c.hang_Seconds);
      store("Firmware", new_Firmware, updater, "p2009999");
      controller.Start_Firmware_Update_Check();
      ASSERT_EQ(answerer.Count("A firmware update is ready"), static_cast<size_t>(++asked)) << Debug_Log();
      ASSERT_TRUE(Serve_Until([&] { return controller.Get_Firmware_Updater_State() == 0; }, 30.0)) << Debug_Log();
      const std::string text = window->Get_Download_Item_String()->text().toStdString();
      EXPECT_NE(text.find("The firmware update failed."), std::string::npos) << text;
      EXPECT_EQ(text.substr(text.size() - std::string(c.code).size()), c.code) << text;
      Shot(window->window(), "firmware_road_" + std::string("updater_") + c.name);
      EXPECT_NE(Debug_Log().find(std::string("ERROR : Firmware updater tool returned failure code : ") + c.code),
                std::string::npos);
      EXPECT_TRUE(Serve_Until([&] { return card.isOpen() && parts.Current_Device_SDK_Started(); }, 20.0));
      EXPECT_TRUE(controller.diagnosticsTask());
      EXPECT_FALSE(controller.Determine_Updating_Firmware_Or_Prl());
      EXPECT_EQ(Card_Device()->firmwareVersion(), new_Firmware);
    }
    // The modem is usable: it connects.
    devices::NQLDeviceManager::sharedDeviceManager().userConnect();
    EXPECT_TRUE(Serve_Until([&] { return parts.Ready_Device().connected; }, 30.0)) << "the modem did not connect";
    devices::NQLDeviceManager::sharedDeviceManager().userDisconnectIfConnected();
    ASSERT_TRUE(Serve_Until([&] { return !parts.Ready_Device().connected; }, 20.0));

    // 4. The automatic road of a PRL: offered, written from the PRL window.
    device = Card_Device();
    const std::string old_Prl = device->PRLVersionAsInteger();
    const std::string prl = area + "/sierra_card_51030.prl";
    std::filesystem::copy_file(Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/sierra_card_51030.prl", prl,
                               std::filesystem::copy_options::overwrite_existing);
    store("PRL", old_Prl, prl, "51030");
    ASSERT_TRUE(Serve_Until([&] { return answerer.Count("roaming list (PRL) is ready") == 1; }, 20.0))
        << "no PRL offer; log:\n" << Debug_Log();
    ASSERT_TRUE(Serve_Until([&] { return controller.Get_Prl_Updater_State() == 0 && answerer.prl_Windows == 1 &&
                                         Debug_Log().find("SUCCESS : PRL update completed.") != std::string::npos; },
                            30.0))
        << Debug_Log();
    EXPECT_EQ(card.state().prlVersion, 51030);
    EXPECT_TRUE(Serve_Until([&] { return Card_Device() && Card_Device()->PRLVersionAsInteger() == "51030"; }, 30.0));

    // 5. The manual road: the menu's "Update PRL…" with a chosen file.
    card.script([](sim::swimac::Card_State& st) { st.prlVersion = 51000; });
    answerer.prl_File = prl;
    application::Menu_Item item;
    item.action = "openPRLWindow:";
    item.title = "Update PRL\u2026";
    item.tag = 21;
    ASSERT_TRUE(Serve_Until([&] { return Card_Device() && parts.Current_Device_SDK_Started(); }, 30.0));
    controller.Perform_Menu_Action(item);
    EXPECT_EQ(answerer.prl_Windows, 2);
    EXPECT_EQ(card.state().prlVersion, 51030);

    for (const std::string& a : answerer.alerts) std::printf("alert: %s\n", a.c_str());
    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answer_Timer->invalidate();
  ::unsetenv("AIRDECK_SIM_CARD_STATE");
}

// The updates come from the world's configuration server: the user's check finds them, the
// permission step grants them (its default answer), and they are downloaded and installed with
// their receipts; then the firmware update is offered, accepted and runs to the card, and the PRL
// is offered and written.
TEST(Firmware_Update_Road, TheServersFirmwareAndPrlOffersAreGrantedInstalledAndRunToTheCard) {
  Qt_App();
  // The test's private root and home, without updates or receipts an earlier run left.
  std::filesystem::remove_all(Env("AIRDECK_ROOT"));
  std::filesystem::remove_all(Env("HOME"));
  std::filesystem::create_directories(Env("HOME"));
  road::Scratch_Folder scratch("airdeck-firmware-offer");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  ::setenv("AIRDECK_SCENARIO", Write_World_With_Offers(folder).c_str(), 1);
  ::setenv("AIRDECK_SIM_CARD_STATE", (std::string(folder) + "/card_state.plist").c_str(), 1);
  ASSERT_TRUE(road::Prepare_Machine());
  sim::swimac::SimulatedSierraCard& card = sim::swimac::SimulatedSierraCard::instance();
  card.reset();

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  Answerer answerer;
  answerer.shot_Prefix = "server_";
  std::shared_ptr<fnd::Timer> answer_Timer =
      loop.scheduleTimer(0.2, true, [&](fnd::Timer&) { answerer.Answer(); }, fnd::Mode::Common());
  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
    ASSERT_TRUE(Serve_Until([&] { return Card_Device() && parts.Current_Device_SDK_Started(); }, 40.0)) << Debug_Log();
    devices::NQLDeviceManager::sharedDeviceManager().setAutoConnect(false);
    devices::NQLDeviceManager::sharedDeviceManager().userDisconnectIfConnected();
    ASSERT_TRUE(Serve_Until([&] { return !parts.Ready_Device().connected; }, 20.0));
    devices::DeviceController* device = Card_Device();
    ASSERT_TRUE(Serve_Until([&] { return device->firmwareVersion() != "Unknown" && device->PRLVersionAsInteger() == "51000"; }, 20.0));
    // The server's offers name the card as it reports itself.
    ASSERT_EQ(device->manufacturer(), kCard_Maker);
    ASSERT_EQ(device->deviceModel().value_or(""), kCard_Model);
    ASSERT_EQ(device->firmwareVersion(), kCard_Firmware);
    update_client::Update_Manager* manager = parts.Get_Update_Manager();
    ASSERT_NE(manager, nullptr);
    fnd::Value record;
    EXPECT_FALSE(controller.Get_CCS_Update_Ready_For_Device(13, std::string(kCard_Maker), std::string(kCard_Model),
                                                            std::string(kCard_Firmware), &record));

    // The user's check.
    ASSERT_TRUE(Serve_Until([&] { return !manager->Determine_CCS_Updates_Active(); }, 60.0));
    application::Menu_Item check;
    check.action = "doCheckForUpdates:";
    check.tag = 24;
    check.title = "Check for Updates\u2026";
    controller.Perform_Menu_Action(check);
    EXPECT_TRUE(manager->Determine_CCS_Updates_Active()) << "the menu action started no check";

    // Granted, downloaded and installed: the firmware's receipt makes it ready for the card.
    update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
    ASSERT_NE(receipts, nullptr);
    const bool ready = Serve_Until([&] {
      return controller.Get_CCS_Update_Ready_For_Device(13, std::string(kCard_Maker), std::string(kCard_Model),
                                                        std::string(kCard_Firmware), &record);
    }, 180.0);
    for (const std::string& a : answerer.alerts) std::printf("alert: %s\n", a.c_str());
    ASSERT_TRUE(ready) << "no firmware receipt for the card; log:\n" << Debug_Log();
    const std::string* bundle =
        record[Update_Manager_Receipts::kCCS_Extra_Description_Dictionary][Update_Manager_Receipts::kHolding_Tank_Location].string();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(std::filesystem::path(*bundle).filename(), "AC597E_Updater.app") << *bundle;
    EXPECT_EQ(::access((*bundle + "/Contents/MacOS/sierra_firmware_updater").c_str(), X_OK), 0) << "the updater cannot be run";
    EXPECT_EQ(record[Update_Manager_Receipts::kCCS_Extra_Description_Dictionary]["newrevision"].toString(), kNew_Firmware);

    // The firmware update is offered and accepted; the updater runs to the card.
    ASSERT_TRUE(Serve_Until([&] { return answerer.Count("A firmware update is ready") >= 1; }, 60.0)) << Debug_Log();
    ASSERT_TRUE(Serve_Until([&] { return card.state().firmwareVersion == kNew_Firmware; }, 60.0)) << Debug_Log();
    ASSERT_TRUE(Serve_Until([&] { return controller.Get_Firmware_Updater_State() == 0 &&
                                         Card_Device() && parts.Current_Device_SDK_Started() &&
                                         Card_Device()->firmwareVersion() == kNew_Firmware; }, 60.0))
        << Debug_Log();
    EXPECT_NE(Debug_Log().find("SUCCESS : Firmware updater tool completed."), std::string::npos);
    if (NQLProgressSoftwareUpdate* window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade())
      Shot(window->window(), "firmware_road_server_updater_finished");
    EXPECT_TRUE(controller.diagnosticsTask()) << "the diagnostics service was not restarted";
    EXPECT_TRUE(Serve_Until([&] { return Event_Logs().find("FWUpdate") != std::string::npos; }, 10.0));

    // The PRL's receipt, its offer, and the card's new roaming list.
    ASSERT_TRUE(controller.Get_CCS_Update_Ready_For_Device(19, std::string(kCard_Maker), std::string(kCard_Model),
                                                           std::string("51000"), &record));
    const std::string* image =
        record[Update_Manager_Receipts::kCCS_Extra_Description_Dictionary][Update_Manager_Receipts::kHolding_Tank_Location].string();
    ASSERT_TRUE(image);
    EXPECT_EQ(road::Read_File(*image), road::Read_File(Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/sierra_card_51030.prl"))
        << *image;
    ASSERT_TRUE(Serve_Until([&] { return card.state().prlVersion == 51030; }, 90.0)) << Debug_Log();
    EXPECT_GE(answerer.Count("roaming list (PRL) is ready"), 1u);
    EXPECT_TRUE(Serve_Until([&] { return Card_Device() && Card_Device()->PRLVersionAsInteger() == "51030"; }, 30.0));

    for (const std::string& a : answerer.alerts) std::printf("alert: %s\n", a.c_str());
    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answer_Timer->invalidate();
  ::unsetenv("AIRDECK_SIM_CARD_STATE");
}

}  // namespace
