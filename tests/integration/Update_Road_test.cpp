// The update road as the running program drives it by itself: the controller starts with the real
// parts on a world of one simulated Sierra card (the dual-mode world's card as a 3G-only AC597E,
// following the simulated dialer) and its configuration server, on Qt's offscreen platform, in
// real time. Nothing is clicked unless a case says so:
//   - the slower tick's device work runs (the card's signal follows the simulated card; the
//     inactivity time-out ends an idle connection) and the automatic check a minute after the
//     connection asks the world's server;
//   - on a first launch the downloader takes the automatic first check's rule;
//   - a check waits for a device that has not reported its serial number yet;
//   - the server override dialog's result makes the next check run as a first one;
//   - the downloader's host marks the program's device while it asks about a waiting update;
//   - a failed download's row in the selection window names the server's HTTP status.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "foundation/UserDefaults.h"
#include "integration/Road_Support.h"
#include "sim/ccs/Simulated_CCS_Server_Process.h"
#include "settings_and_logs/NQLSettings.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Downloader_Controller_Host.h"
#include "update_content/Update_Manager_Node_CCS_Select.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/windows/Update_Manager_Window_CCS_Select.h"

namespace {

using road::Alert_Text;
using road::Debug_Log;
using road::Env;
using road::Qt_App;
using road::Serve_Until;
using road::Shot;

bool Logged(const std::string& line) { return Debug_Log().find(line) != std::string::npos; }

// Whether some row below `node` shows `status`.
bool Row_Shows(update_content::Update_Manager_Node_CCS_Select& node, const std::string& status) {
  for (std::size_t i = 0; i < node.count(); ++i) {
    update_content::Update_Manager_Node_CCS_Select* row = node.childAtIndex(i);
    if (row->keyValue("status") == status || Row_Shows(*row, status)) return true;
  }
  return false;
}

// The dual-mode world's Sierra card alone, as a 3G-only card, with the world's configuration server
// (the world changed by `change` when given).
std::string Write_World(const std::string& folder, const std::function<void(fnd::Value&)>& change = nullptr) {
  fnd::Value world;
  const std::string shipped = Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/dual_mode_world.plist";
  EXPECT_TRUE(fnd::plist::readFile(shipped, world).ok) << shipped;
  fnd::Value sierra = world["USB Devices"][0];
  sierra.set("Product ID", 0x0021);
  sierra.set("Product Name", "Sierra Wireless AC597E");
  world.set("USB Devices", fnd::Value::arrayOf({sierra}));
  fnd::Value card = world["Sierra Card"];
  card.set("Device Mode", 0);
  // A roaming list of its own: the installation's embedded PRL update (for 51021) is not offered.
  card.set("PRL Version", 51000);
  world.set("Sierra Card", card);
  if (change) change(world);
  const std::string path = folder + "/update_road_world.plist";
  EXPECT_TRUE(fnd::plist::writeFile(path, world, fnd::plist::Format::Xml).ok);
  return path;
}

devices::DeviceController* Card_Device() { return devices::NQLDeviceManager::sharedDeviceManager().currentReadyDevice(); }

// The program launched on a fresh machine (private root and home emptied): every modal window is
// noted and answered with its first button (or closed); `answer` may answer it otherwise first.
class Update_Road : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.Made());
    ::setenv("AIRDECK_SCENARIO", Write_World(scratch.Path()).c_str(), 1);
    ::setenv("AIRDECK_SIM_CARD_STATE", (std::string(scratch.Path()) + "/card_state.plist").c_str(), 1);
    std::filesystem::remove_all(Env("AIRDECK_ROOT"));
    std::filesystem::remove_all(Env("HOME"));
    std::filesystem::create_directories(Env("HOME"));
    ASSERT_TRUE(road::Prepare_Machine());
    sim::swimac::SimulatedSierraCard::instance().reset();
    answer_Timer = loop.scheduleTimer(0.2, true, [this](fnd::Timer&) { Answer(); }, fnd::Mode::Common());
  }
  void TearDown() override {
    if (program) {
      quitting = true;
      app.terminate(program->controller.get());
      Serve_Until([&] { return app.isTerminated(); }, 30.0);
      program.reset();
    }
    answer_Timer->invalidate();
    for (const std::string& text : modals) std::printf("modal: %s\n", text.c_str());
  }

  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    std::string text = Alert_Text(modal);
    if (text.empty()) {
      text = std::string(modal->metaObject()->className()) + ":";
      for (QLabel* label : modal->findChildren<QLabel*>()) text += " " + label->text().toStdString();
    }
    if (!quitting) modals.push_back(text);
    if (!quitting && answer && answer(modal, text)) return;
    road::Answer_With_First_Button(modal);
  }
  size_t Modals_With(const std::string& what) const {
    size_t n = 0;
    for (const std::string& text : modals)
      if (text.find(what) != std::string::npos) ++n;
    return n;
  }

  // Launches the program and waits until the card is the ready device with its SDK open.
  void Launch() {
    program = std::make_unique<road::Launched_Program>(loop, app, scratch.Path());
    ASSERT_TRUE(program->Helper_Ready());
    ASSERT_TRUE(program->Launch());
    ASSERT_TRUE(Serve_Until([&] { return Card_Device() && program->parts.Current_Device_SDK_Started(); }, 40.0))
        << "the card never became ready; log:\n"
        << Debug_Log();
  }
  application::Linux_Controller_Parts& Parts() { return program->parts; }
  application::OstroCMAppDelegate& Controller() { return *program->controller; }
  std::size_t Server_Requests() {
    const sim::ccs::Simulated_CCS_Server_Process* server = Parts().Get_Simulated_CCS_Server();
    return server ? server->Requests_Received() : 0;
  }

  QApplication& qt = Qt_App();  // before the bridge
  road::Scratch_Folder scratch{"airdeck-road"};
  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge{loop};
  fnd::Application app{loop, fnd::Application::Driver::Qt};
  std::shared_ptr<fnd::Timer> answer_Timer;
  std::vector<std::string> modals;
  std::function<bool(QWidget*, const std::string&)> answer;
  bool quitting = false;
  std::unique_ptr<road::Launched_Program> program;
};

// Nothing clicked: the slower tick polls the card (its signal follows the simulated card), the
// automatic check a minute after the connection reaches the world's server, and the inactivity
// time-out ends the connection once nothing moves on it.
TEST_F(Update_Road, WithNothingClickedThePeriodicWorkAndTheAutomaticCheckRun) {
  // A connection that carries nothing by itself.
  ::setenv("AIRDECK_SCENARIO", Write_World(scratch.Path(), [](fnd::Value& world) {
             fnd::Value connection = world["Network Connection"];
             connection.set("Bytes In Per Second", 0);
             connection.set("Bytes Out Per Second", 0);
             world.set("Network Connection", connection);
           }).c_str(), 1);
  // The full update the world's server offers is a web page: not opened.
  answer = [](QWidget* modal, const std::string& text) {
    if (text.find("Open the download page") == std::string::npos) return false;
    auto* second = modal->findChild<QPushButton*>("NQLAlert_Second_Button");
    if (!second) return false;
    QTest::mouseClick(second, Qt::LeftButton);
    return true;
  };
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(Serve_Until([&] { return Parts().Ready_Device().connected; }, 40.0)) << "the card never connected";
  ASSERT_TRUE(Serve_Until([&] { return Parts().Get_Simulated_CCS_Server() != nullptr; }, 1.0));

  sim::swimac::SimulatedSierraCard::instance().script([](sim::swimac::Card_State& card) { card.rssi = 61; });
  EXPECT_TRUE(Serve_Until([&] { return Card_Device() && Card_Device()->signalStrength() == -61; }, 15.0))
      << "the card's signal was not polled: " << (Card_Device() ? Card_Device()->signalStrength() : 0);

  const std::size_t before = Server_Requests();
  EXPECT_TRUE(Serve_Until([&] { return Server_Requests() > before; }, 100.0))
      << "no automatic check reached the server; log:\n"
      << Debug_Log();
  EXPECT_TRUE(Logged("Starting CCS check : all : AUTOMATIC check : Check_CCS_5_Minute_Connection_Update_Timer_And_Update"));
  Serve_Until([&] { return !Parts().Get_Update_Manager()->Determine_CCS_Updates_Active(); }, 60.0);

  // A connection idle for more than five seconds ends.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setInteger("Inactivity Timeout", 5);
  defaults.setBool("Inactivity Timeout Enabled", true);
  EXPECT_TRUE(Serve_Until([&] { return !Parts().Ready_Device().connected; }, 40.0)) << "the idle connection stayed up";
  EXPECT_TRUE(Logged("Inactivity Timeout Expired: terminate the connection"));
  defaults.removeObjectForKey("Inactivity Timeout Enabled");
  defaults.removeObjectForKey("Inactivity Timeout");
}

// A first launch (no update-server check recorded): a download run that an automatic check starts
// takes the automatic first check's rule (no questions, the automatic mode) in the prompting mode.
TEST_F(Update_Road, OnAFirstLaunchTheDownloaderTakesTheAutomaticFirstChecksRule) {
  // The user chose to be asked before updates.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setInteger("Update Method", 1);
  defaults.setInteger("Update Method Version", 1);
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_FALSE(Controller().Get_Has_Ever_Contacted_CCS_Before());
  ASSERT_EQ(sal::NQLSettings::updateMode(), 1);
  update_client::Update_Manager* manager = Parts().Get_Update_Manager();
  ASSERT_NE(manager, nullptr);
  manager->Download_Approved_CCS_XML_List(&Controller(), true, false, false);
  ASSERT_TRUE(Serve_Until([&] { return manager->Get_State_Update_Lists().major == 0; }, 20.0)) << "the run never ended";
  // The debug log is written out on the slower tick.
  EXPECT_TRUE(Serve_Until([] {
    return Logged("CCS XML : This download phase is an AUTOMATIC user-choiceless first time ever launched, one time CCS "
                  "update check");
  }, 10.0)) << Debug_Log();
  defaults.removeObjectForKey("Update Method");
  defaults.removeObjectForKey("Update Method Version");
}

// A card that has not reported its serial number yet is not ready for a check (the request would
// lack it, and the check would be recorded as good): the user's check is cancelled with the
// device's reason and the server is not asked.
TEST_F(Update_Road, ACheckWaitsForADeviceThatHasNotReportedItsSerialNumber) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  sim::swimac::SimulatedSierraCard::instance().failCall("SwiGetESN", SWI_RCODE_FAILED);
  ASSERT_TRUE(Serve_Until([&] { return Parts().Get_Simulated_CCS_Server() != nullptr; }, 1.0));
  const std::size_t before = Server_Requests();
  application::Menu_Item item;
  item.action = "doCheckForUpdates:";
  item.tag = 24;
  item.title = "Check for Updates\u2026";
  Controller().Perform_Menu_Action(item);
  Serve_Until([&] { return !Parts().Get_Update_Manager()->Determine_CCS_Updates_Active(); }, 60.0);
  EXPECT_EQ(Modals_With("The update check was cancelled."), 1u);
  EXPECT_EQ(Server_Requests(), before) << "the server was asked for a device that was not ready";
  sim::swimac::SimulatedSierraCard::instance().clearFailures();
}

// Closing the server override dialog (Control-Shift-O) with a choice makes the next check run as a
// first one: the recorded good check is set to not good. A floating main window stands back while
// the dialog is up and floats again after it.
TEST_F(Update_Road, TheOverrideDialogsResultResetsTheRecordedGoodCheck) {
  // The user keeps the main window above other windows.
  fnd::UserDefaults::standardUserDefaults().setInteger("Always On Top", 1);
  ASSERT_NO_FATAL_FAILURE(Launch());
  update_content::Update_Manager_Receipts* receipts = Parts().Get_Update_Manager_Receipts();
  ASSERT_NE(receipts, nullptr);
  ASSERT_TRUE(receipts->Set_Preference_Had_CCS_Good_Check(true));
  QWidget* main_Window = Controller().Get_Current_Window();
  ASSERT_NE(main_Window, nullptr);
  ASSERT_TRUE(Serve_Until([&] { return main_Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }, 10.0))
      << "the main window does not float";
  bool floating_While_Up = true;
  answer = [&](QWidget* modal, const std::string&) {
    floating_While_Up = main_Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    modal->close();
    return true;
  };
  Controller().Reveal_Window_For_CCS_Override();
  answer = nullptr;
  ASSERT_EQ(Modals_With("Ask this configuration server for updates"), 1u) << "the dialog did not come up";
  EXPECT_FALSE(floating_While_Up) << "the floating main window stayed above the dialog";
  EXPECT_TRUE(main_Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the main window does not float again";
  bool had = true;
  std::optional<fnd::Date> changed;
  ASSERT_TRUE(receipts->Get_Preference_Had_CCS_Good_Check(&had, &changed));
  EXPECT_FALSE(had) << "the recorded good check was kept";
  fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Always On Top");
}

// While the question about a waiting full update is open, the downloader's host marks the current
// device as being updated (its other work waits) and clears the mark after the question. The
// host here is a second one of the program's own class (the program's sits inside its downloader);
// the marks go through the program's controller and parts to the card's device.
TEST_F(Update_Road, TheDownloadersHostMarksTheProgramsDevice) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  devices::DeviceController* card = Card_Device();
  ASSERT_NE(card, nullptr);
  ASSERT_FALSE(card->isProbablyUpdatingFirmwareOrPrl());
  update_client::Update_Manager_Downloader_Controller_Host host;
  EXPECT_FALSE(host.Is_Device_Marked_Updating());
  host.Mark_Device_Updating(true);
  EXPECT_TRUE(card->isProbablyUpdatingFirmwareOrPrl()) << "the card was not marked";
  EXPECT_TRUE(host.Is_Device_Marked_Updating());
  host.Mark_Device_Updating(false);
  EXPECT_FALSE(card->isProbablyUpdatingFirmwareOrPrl()) << "the card's mark stayed";
  EXPECT_FALSE(host.Is_Device_Marked_Updating());
}

// The user picks the updates in the selection window; the server does not have their files (404):
// the downloads report into the window's rows, and a failed row names the server's answer.
TEST_F(Update_Road, AFileTheServerDoesNotHaveReadsFailure404InTheSelectionWindowsRow) {
  ::setenv("AIRDECK_SCENARIO", Write_World(scratch.Path(), [](fnd::Value& world) {
             fnd::Value server = world["Update Server"];
             server.set("Failure", "missing");
             server.set("Failure Scope", "files");
             world.set("Update Server", server);
           }).c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The updates-found dialog: "let me choose" (the second choice), then its last button (continue).
  bool chose = false;
  answer = [&](QWidget* modal, const std::string&) {
    const QList<QRadioButton*> choices = modal->findChildren<QRadioButton*>();
    const QList<QPushButton*> buttons = modal->findChildren<QPushButton*>();
    if (chose || choices.size() < 2 || buttons.isEmpty()) return false;
    chose = true;
    Shot(modal, "update_road_updates_found");
    choices[1]->click();
    buttons.back()->click();
    return true;
  };
  application::Menu_Item item;
  item.action = "doCheckForUpdates:";
  item.tag = 24;
  item.title = "Check for Updates\u2026";
  Controller().Perform_Menu_Action(item);
  ASSERT_TRUE(Serve_Until([&] { return Parts().Get_CCS_User_Selection_Window() != nullptr; }, 90.0))
      << "no selection window; log:\n"
      << Debug_Log();
  update_content::Update_Manager_Window_CCS_Select* window = Parts().Get_CCS_User_Selection_Window();
  ASSERT_NE(window->Get_Our_Window(), nullptr);
  const QList<QPushButton*> buttons = window->Get_Our_Window()->findChildren<QPushButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  QTest::mouseClick(buttons.back(), Qt::LeftButton);  // "Download"
  const bool shown = Serve_Until([&] {
    update_content::Update_Manager_Window_CCS_Select* open = Parts().Get_CCS_User_Selection_Window();
    if (!open || !Row_Shows(open->Get_Root(), "Failure = 404")) return false;
    Shot(open->Get_Our_Window(), "update_road_failed_row");
    return true;
  }, 120.0);
  EXPECT_TRUE(shown) << "no row reads \"Failure = 404\"; log:\n" << Debug_Log();
}

}  // namespace
