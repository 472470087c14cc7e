// The dual-mode modem in the program's own objects: the controller starts with the real parts on
// the dual-mode simulated world (the WiMAX modem and its 3G side, a Sierra Wireless AC250U), with
// the WiMAX network off the air at first. The road checks what a user of such a modem meets:
//   - the WiMAX side searches in vain five times and the program falls back to the 3G side;
//   - a low-power scan from the 3G side finds the network once it is on the air, and the program
//     switches back to 4G;
//   - a 3G connection refused by the network with Mobile IP error 67 asks the connect-error
//     question, and "Update Services" starts the OMA-DM session on the card.
// It runs on Qt's offscreen platform in real time (the world's searches and scans run on timers
// of seconds); the debug log the program writes is read back for the steps' lines.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "foundation/Date.h"
#include "foundation/PropertyList.h"
#include "foundation/QtBridge.h"
#include "foundation/UserDefaults.h"
#include "platform/NetworkConnectionSimulated.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "update_content/Update_Manager_Registry.h"
#include "integration/Road_Support.h"

namespace {

using road::Alert_Text;
using road::Debug_Log;
using road::Env;
using road::Qt_App;
using road::Current_Technology;
using road::Serve_Until;
using road::Shot;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The dual-mode world as shipped, with its WiMAX station off the air (below -125 dBm) until
// `on_Air_At` seconds of the network's time.
std::string Write_World(const std::string& folder, double on_Air_At) {
  fnd::Value world;
  const std::string shipped = Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/dual_mode_world.plist";
  EXPECT_TRUE(fnd::plist::readFile(shipped, world).ok) << shipped;
  fnd::Value station = world["WiMAX"]["BaseStations"][0];
  station.set("RSSI", -130);
  station.set("Changes", fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"At", on_Air_At}, {"RSSI", -62}, {"CINR", 24}})}));
  fnd::Value wimax = world["WiMAX"];
  wimax.set("BaseStations", fnd::Value::arrayOf({station}));
  world.set("WiMAX", wimax);
  const std::string path = folder + "/dual_mode_road.plist";
  EXPECT_TRUE(fnd::plist::writeFile(path, world, fnd::plist::Format::Xml).ok);
  return path;
}

TEST(Dual_Mode_Road, FallsBackTo3GSwitchesBackTo4GAndUpdatesServicesOverOMA) {
  Qt_App();
  road::Scratch_Folder scratch("airdeck-dual");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  // The network comes on the air well after five empty searches (7 s apart) have been made.
  ::setenv("AIRDECK_SCENARIO", Write_World(folder, 60.0).c_str(), 1);
  ASSERT_TRUE(road::Prepare_Machine());

  // The low-power scans of the 3G side come every 5 s here (the user's custom values) instead of the
  // feature file's minutes.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setBool("Use Custom LPSM Values", true);
  defaults.setDouble("LPSM Time Interval", 5.0);
  defaults.setInteger("LPSM Max Tries", -1);

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Alerts: the connect-error question is answered with its first button ("Update Services") once
  // the road has asked for it; any other alert is noted and closed.
  bool expect_Connect_Error = false;
  std::vector<std::string> connect_Error_Questions, other_Alerts;
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    std::string text = Alert_Text(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text().toStdString() + " / " + box->informativeText().toStdString();
    QPushButton* update = nullptr;
    for (QPushButton* b : modal->findChildren<QPushButton*>())
      if (b->text() == "Update Services") update = b;
    if (expect_Connect_Error && update) {
      connect_Error_Questions.push_back(text);
      QTest::mouseClick(update, Qt::LeftButton);
      return;
    }
    // Any other alert is noted and answered with its first button.
    auto* first = modal->findChild<QPushButton*>("NQLAlert_First_Button");
    if (!first) {
      const auto buttons = modal->findChildren<QPushButton*>();
      if (!buttons.isEmpty()) first = buttons.front();
    }
    other_Alerts.push_back(text + (first ? " [" + first->text().toStdString() + "]" : ""));
    if (first) QTest::mouseClick(first, Qt::LeftButton);
    else modal->close();
  }, fnd::Mode::Common());

  sim::swimac::SimulatedSierraCard& card = sim::swimac::SimulatedSierraCard::instance();
  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
    // The carrier's feature file turns the low-power scans on, as a content update would deliver it.
    update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
    ASSERT_NE(registry, nullptr);
    std::uint32_t encoding = 0;
    std::optional<fnd::Date> date;
    std::optional<fnd::Bytes> features = registry->Load_Encrypted_File_From_Best_Cache(
        update_content::k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER, &encoding, &date);
    ASSERT_TRUE(features.has_value());
    std::string text(features->begin(), features->end());
    const std::string off = "<setting id=\"LowPowerScanModeEnabled\">false</setting>";
    ASSERT_NE(text.find(off), std::string::npos);
    text.replace(text.find(off), off.size(), "<setting id=\"LowPowerScanModeEnabled\">true</setting>");
    ASSERT_TRUE(registry->Reload_FeatureManager_File_From_RAM(fnd::Bytes(text.begin(), text.end()), fnd::Date::now()));

    // Both sides arrive; the 4G side is the one the window follows and it searches.
    ASSERT_TRUE(Serve_Until([&] { return Current_Technology() == devices::kCatagoryWiMAX && parts.Current_Device_SDK_Started(); },
                            30.0))
        << "the WiMAX side never became ready";
    devices::DeviceController* wimax = devices::NQLDeviceManager::sharedDeviceManager().currentReadyDevice();
    ASSERT_NE(wimax->siblingDeviceController(), nullptr) << "the WiMAX side found no 3G side";

    // Five searches find nothing: the program falls back to the 3G side.
    ASSERT_TRUE(Serve_Until([&] { return Current_Technology() == devices::kCatagoryCDMA; }, 70.0))
        << "the program never fell back to 3G; log:\n" << Debug_Log();
    EXPECT_TRUE(Serve_Until([&] { return Count(Debug_Log(), "Falling back to CDMA") == 1; }, 5.0));
    EXPECT_GE(Count(Debug_Log(), "3G Fallback is enabled"), 5u);
    // The 3G side connects by itself (automatic connect is on), and its call goes dormant while the
    // user does nothing, as an idle data call does.
    EXPECT_TRUE(Serve_Until([&] { return parts.Ready_Device().connected; }, 20.0))
        << "the 3G side did not connect; log:\n" << Debug_Log();
    Serve_Until([] { return false; }, 1.0);
    Shot(parts.Main_Window_Widget(), "dual_mode_1_3G_connected");
    card.notify(SWI_NOTIFY_CallDormant);

    // The network comes on the air; a low-power scan from the 3G side finds it and the program
    // switches back to 4G.
    ASSERT_TRUE(Serve_Until([&] { return Current_Technology() == devices::kCatagoryWiMAX; }, 90.0))
        << "the program never switched back to 4G; log:\n" << Debug_Log();
    EXPECT_TRUE(Serve_Until([&] { return Count(Debug_Log(), "Dual Mode WiMAX Enabled") >= 1; }, 5.0));
    EXPECT_GE(Count(Debug_Log(), "Perform Low Power Scan"), 1u);
    Serve_Until([] { return false; }, 1.0);
    Shot(parts.Main_Window_Widget(), "dual_mode_2_back_on_4G");

    // On the 3G side, the network refuses a connection with Mobile IP error 67: the program asks,
    // and "Update Services" starts the OMA-DM session on the card.
    devices::NQLDeviceManager::sharedDeviceManager().setAutoConnect(false);
    Serve_Until([] { return false; }, 2.0);
    devices::NQLDeviceManager::sharedDeviceManager().userDisconnectIfConnected();
    Serve_Until([] { return false; }, 3.0);
    controller.switchToCDMA();
    ASSERT_TRUE(Serve_Until([&] { return Current_Technology() == devices::kCatagoryCDMA && parts.Current_Device_SDK_Started(); },
                            30.0))
        << "the switch to 3G never happened";
    // The 3G side holds connections back while it comes up (the wait-for-3G timer).
    Serve_Until([] { return false; }, 4.0);
    card.script([](sim::swimac::Card_State& st) { st.mipError = 67; });
    platform::NetworkConnectionSimulated::setScenario(
        fnd::Value::dictionaryOf({{"Connect Delay", 1.0}, {"Connect Failures", 1000}}));
    card.clearCalls();
    expect_Connect_Error = true;
    devices::NQLDeviceManager::sharedDeviceManager().userConnect();
    EXPECT_TRUE(Serve_Until([&] { return !connect_Error_Questions.empty(); }, 50.0))
        << "no connect-error question; log:\n" << Debug_Log();
    EXPECT_TRUE(Serve_Until([&] { return !card.callsStartingWith("SwiStartOMADMSession").empty(); }, 20.0))
        << "\"Update Services\" started no OMA-DM session; log:\n" << Debug_Log();
    if (!connect_Error_Questions.empty()) std::printf("connect error: %s\n", connect_Error_Questions.front().c_str());
    for (const std::string& a : other_Alerts) std::printf("other alert: %s\n", a.c_str());
    platform::NetworkConnectionSimulated::setScenario(fnd::Value());
    card.script([](sim::swimac::Card_State& st) { st.mipError = 0; });

    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answerer->invalidate();
}

}  // namespace
