// A 4G session on the dual-mode modem, then File > "Connect Using 3G", in the program's own objects
// on the dual-mode simulated world as shipped (the WiMAX network on the air): the controller starts
// with the real parts, the WiMAX side connects by itself, and the menu item switches to the 3G side
// and connects it. The road checks what the user and the support staff see afterwards:
//   - the 3G side is connected, without a second request;
//   - the event log's record of the 4G session is the WiMAX session's: its technology, its time
//     and its bytes, not a 3G session of 0 s and 0 bytes;
//   - the window's byte texts show the 3G counts alone, none of the 4G session's.
// It runs on Qt's offscreen platform in real time; the debug log the program writes is read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Application.h"
#include "foundation/QtBridge.h"
#include "integration/Road_Support.h"
#include "skin/Skinnable_Window_View.h"

namespace {

using road::Debug_Log;
using road::Env;
using road::Qt_App;
using road::Current_Technology;
using road::Serve_Until;
using road::Shot;

devices::DeviceController* Current() { return devices::NQLDeviceManager::sharedDeviceManager().currentReadyDevice(); }

// The event records of the debug log ("Event Log Message: key:value;key:value;..."), in order.
std::vector<std::map<std::string, std::string>> Event_Records() {
  std::vector<std::map<std::string, std::string>> records;
  std::istringstream log(Debug_Log());
  const std::string marker = "Event Log Message: ";
  for (std::string line; std::getline(log, line);) {
    const auto at = line.find(marker);
    if (at == std::string::npos) continue;
    std::map<std::string, std::string> record;
    std::istringstream fields(line.substr(at + marker.size()));
    for (std::string field; std::getline(fields, field, ';');) {
      const auto colon = field.find(':');
      if (colon != std::string::npos) record[field.substr(0, colon)] = field.substr(colon + 1);
    }
    records.push_back(record);
  }
  return records;
}

TEST(Dual_Mode_Switch_Road, ConnectUsing3GAfterA4GSessionConnectsAndKeepsTheSessionsApart) {
  Qt_App();
  road::Scratch_Folder scratch("airdeck-switch");
  ASSERT_TRUE(scratch.Made());
  ::setenv("AIRDECK_SCENARIO", (Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/dual_mode_world.plist").c_str(), 1);
  ASSERT_TRUE(road::Prepare_Machine());

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Any alert is noted and answered with its first button.
  std::vector<std::string> alerts;
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    alerts.push_back(road::Alert_Text(modal));
    auto* first = modal->findChild<QPushButton*>("NQLAlert_First_Button");
    if (first) QTest::mouseClick(first, Qt::LeftButton);
    else modal->close();
  }, fnd::Mode::Common());

  {
    road::Launched_Program program(loop, app, scratch.Path());
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());

    // The WiMAX side connects by itself and carries some traffic.
    ASSERT_TRUE(Serve_Until([&] { return Current_Technology() == devices::kCatagoryWiMAX && Current()->isConnected(); }, 90.0))
        << "the WiMAX side never connected; log:\n" << Debug_Log();
    devices::DeviceController* wimax = Current();
    ASSERT_NE(wimax->siblingDeviceController(), nullptr);
    ASSERT_TRUE(Serve_Until([&] {
      std::uint64_t sent = 0, received = 0;
      wimax->getBytesSent(sent, received);
      return sent > 0 && received > 0 && wimax->getConnectTime() > 60 * 3;
    }, 30.0)) << "no traffic on the WiMAX session";
    Serve_Until([] { return false; }, 2.5);
    Shot(parts.Main_Window_Widget(), "dual_mode_switch_1_4G_connected");
    const std::size_t records_Before = Event_Records().size();

    // File > "Connect Using 3G".
    controller.Perform_Menu_Action({"connectTo3g:", 0, "", false});
    ASSERT_TRUE(Serve_Until([&] { return Current_Technology() == devices::kCatagoryCDMA; }, 40.0))
        << "the switch to 3G never happened; log:\n" << Debug_Log();
    EXPECT_TRUE(Serve_Until([&] { return Current() && Current()->isConnected(); }, 60.0))
        << "the 3G side did not connect; log:\n" << Debug_Log();
    Serve_Until([] { return false; }, 3.0);
    Shot(parts.Main_Window_Widget(), "dual_mode_switch_2_3G_connected");

    // The record that ends the 4G session is the WiMAX session's.
    const auto records = Event_Records();
    std::vector<std::map<std::string, std::string>> ends;
    for (std::size_t i = records_Before; i < records.size(); ++i)
      if (records[i].count("messageType") && records[i].at("messageType") == "End") ends.push_back(records[i]);
    ASSERT_FALSE(ends.empty()) << "no End record; log:\n" << Debug_Log();
    const auto& end = ends.front();
    EXPECT_EQ(end.at("technology"), devices::kCatagoryWiMAX);
    EXPECT_GT(std::stod(end.at("duration")), 0.0);
    EXPECT_NE(end.at("txbytes"), "0");
    EXPECT_NE(end.at("rxbytes"), "0");

    // The byte texts: the 3G counts, and none of the 4G session's.
    auto* view = dynamic_cast<skin::Skinnable_Window_View*>(parts.Main_Window_View());
    ASSERT_NE(view, nullptr);
    auto text = [&](const char* key) { return view->Get_Item_Text_Via_Key(std::string(key)).value_or(""); };
    for (const char* key : {"text:cdma grouping:wimaxui sent", "text:cdma grouping:wimaxui received",
                            "text:cdma grouping:wimaxui total"})
      EXPECT_EQ(text(key), "") << key;
    EXPECT_NE(text("text:cdma grouping:GPRS BytesSent"), "");
    for (const std::string& a : alerts) std::printf("alert: %s\n", a.c_str());

    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answerer->invalidate();
}

}  // namespace
