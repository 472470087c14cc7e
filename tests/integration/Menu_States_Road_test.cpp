// The main menu in the running program, on a desktop of its own (Xvfb with IceWM): the controller
// starts with the real parts on the default simulated world (one WiMAX modem) and the items are
// validated and chosen through the real menu, as the user opens it. The road checks two things a
// user meets:
//   - Tools > "Check for Updates…" is enabled while a connection works and greyed while none does:
//     connected, disconnected, in airplane mode (the computer's other connections are switched off
//     in the settings, so the modem's is the only one that counts);
//   - File > "Disable 4G" puts the modem to sleep, and "Enable 4G" from the menu, like the main
//     window's 4G selection, brings it back.
// It runs in real time (the simulated network's entry and the modem's start take seconds); the
// main window is pictured in each state (screenshots/menu_states_*.png).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "application/Linux_Controller_Parts.h"
#include "application/Main_Menu.h"
#include "application/OstroCMAppDelegate.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Application.h"
#include "foundation/QtBridge.h"
#include "settings_and_logs/NQLSettings.h"
#include "integration/Road_Support.h"
#include "support/X_Desktop.h"

namespace {

using road::Debug_Log;
using road::Serve_Until;
using road::Shot;
using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

constexpr int kMainWindowFourG = 1;  // the main window's 4G selection (`Select_4G_Mode:`)

devices::NQLDeviceManager& Manager() { return devices::NQLDeviceManager::sharedDeviceManager(); }

// A menu item as the user finds it when the menu opens: its title and whether it is enabled.
struct Shown_Item {
  std::string title;
  bool enabled = false;
};

// The program on the default world with every alert noted and answered with its first button.
class Menu_States_Road : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << "no desktop: " << Desktop_Environment::reason();
    ::setenv("AIRDECK_SCENARIO", (road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 1);
    ASSERT_TRUE(road::Prepare_Machine());
    ASSERT_TRUE(scratch.Made());
    // The settings these roads change start as a new user's: automatic connect on, airplane mode
    // off, every category in use.
    sal::NQLSettings::setPreference("Auto Connect", true);
    sal::NQLSettings::setAirplaneMode(0);
    for (const char* category : {devices::kCatagoryWiMAX, "Other"}) sal::NQLSettings::setMode(fnd::Value(0), category);
    bridge = std::make_unique<fnd::QtBridge>(loop);
    app = std::make_unique<fnd::Application>(loop, fnd::Application::Driver::Qt);
    answerer = loop.scheduleTimer(0.2, true, [this](fnd::Timer&) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      alerts.push_back(road::Alert_Text(modal));
      road::Answer_With_First_Button(modal);
    }, fnd::Mode::Common());
    program = std::make_unique<road::Launched_Program>(loop, *app, scratch.Path());
    ASSERT_TRUE(program->Helper_Ready());
  }
  void TearDown() override {
    if (program) {
      app->terminate(program->controller.get());
      Serve_Until([&] { return app->isTerminated(); }, 30.0);
      program.reset();
    }
    if (answerer) answerer->invalidate();
    for (const std::string& a : alerts) std::printf("alert: %s\n", a.c_str());
  }

  application::Linux_Controller_Parts& Parts() { return program->parts; }

  // The item of `action` as the menu that holds it shows it now.
  Shown_Item Shown(const std::string& action) {
    application::Main_Menu* menu = Parts().Get_Main_Menu();
    QAction* item = menu ? menu->Find_Item(action) : nullptr;
    EXPECT_NE(item, nullptr) << action;
    if (!item) return {};
    if (auto* holder = qobject_cast<QMenu*>(item->parent())) menu->Validate(*holder);
    return {item->text().toStdString(), item->isEnabled()};
  }
  // Chooses the item of `action` (false when the menu shows it disabled).
  bool Choose(const std::string& action) {
    if (!Shown(action).enabled) return false;
    Parts().Get_Main_Menu()->Find_Item(action)->trigger();
    return true;
  }

  // The modem the window follows: present, its library started, ready for use, and its start
  // attempts over (the last one enables a device that is off without the disabled setting, so a
  // Disable 4G chosen before it would be undone).
  bool Modem_Ready() {
    devices::DeviceController* d = Manager().currentReadyDevice();
    return d && d->isSDKStarted() && Parts().Ready_Device_Ready_For_Usage() && Manager().pendingVerifications() == 0;
  }
  bool Modem_Connected() {
    devices::DeviceController* d = Manager().currentReadyDevice();
    return d && d->isConnected();
  }
  // The WiMAX modem asleep: no current device, the controller still known as the attached WiMAX
  // device.
  bool Modem_Asleep() {
    devices::DeviceController* d = Manager().findAttachedDeviceForTechnology(devices::kCatagoryWiMAX);
    return d && d->isSleeping() && !Manager().currentDevice();
  }

  road::Scratch_Folder scratch{"airdeck-menus"};
  fnd::RunLoop& loop = fnd::RunLoop::main();
  std::unique_ptr<fnd::QtBridge> bridge;
  std::unique_ptr<fnd::Application> app;
  std::shared_ptr<fnd::Timer> answerer;
  std::vector<std::string> alerts;
  std::unique_ptr<road::Launched_Program> program;
};

// "Check for Updates…" follows the interface tree's answer to "is any connection working": the
// modem's connection while it is up, nothing once it is down, and nothing in airplane mode (where
// the modem's service is left without its controller in the tree, so a stale address of it would
// count as a connection).
TEST_F(Menu_States_Road, CheckForUpdatesIsEnabledOnlyWhileAConnectionWorks) {
  // The computer's own connections (the "Other" category) are off: only the modem's counts.
  sal::NQLSettings::setMode(fnd::Value(2), "Other");
  ASSERT_TRUE(program->Launch());
  ASSERT_TRUE(Serve_Until([&] { return Modem_Ready() && Modem_Connected(); }, 90.0))
      << "the modem never connected by itself; log:\n" << Debug_Log();
  struct Step {
    const char* state;
    std::function<void()> act;
    std::function<bool()> reached;
    bool enabled;
  };
  const std::vector<Step> steps = {
      {"connected", [] {}, [&] { return Modem_Connected(); }, true},
      {"disconnected",
       [&] {
         Manager().setAutoConnect(false);
         EXPECT_EQ(Shown("toggle4GConnection:").title.rfind("Disconnect from ", 0), 0u) << Shown("toggle4GConnection:").title;
         ASSERT_TRUE(Choose("toggle4GConnection:")) << "File > Disconnect from 4G is disabled";
       },
       [&] { return Modem_Ready() && !Modem_Connected(); }, false},
      {"airplane_mode", [&] { ASSERT_TRUE(Choose("toggleAirplaneMode:")); },
       [&] { return Manager().getAirplaneMode() != 0 && !Manager().currentDevice(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    step.act();
    ASSERT_TRUE(Serve_Until(step.reached, 60.0)) << "never " << step.state << "; log:\n" << Debug_Log();
    // The window and the tree settle (the tree is rebuilt on the next pass after a change).
    Serve_Until([] { return false; }, 3.0);
    Shot(Parts().Main_Window_Widget(), std::string("menu_states_check_for_updates_") + step.state);
    const Shown_Item check = Shown("doCheckForUpdates:");
    EXPECT_EQ(check.title, "Check for Updates\u2026");
    EXPECT_EQ(check.enabled, step.enabled);
  }
}

// File > "Disable 4G" sends the modem to sleep; then the modem comes back the same way from either
// road the user has: File > "Enable 4G", or the main window's 4G selection. Each time the menu
// reads "Enable 4G" while the modem sleeps and "Disable 4G" again once it is back.
TEST_F(Menu_States_Road, Enable4GAfterDisable4GBringsTheModemBack) {
  ASSERT_TRUE(program->Launch());
  ASSERT_TRUE(Serve_Until([&] { return Modem_Ready(); }, 60.0)) << "the modem never became ready; log:\n" << Debug_Log();
  struct Road {
    const char* name;
    std::function<void()> enable;
  };
  const std::vector<Road> roads = {
      {"menu", [&] { EXPECT_TRUE(Choose("toggle4g:")) << "File > Enable 4G is disabled"; }},
      {"main_window_4G", [&] { Parts().Backpanel_Select_Mode(kMainWindowFourG); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::printf("road: %s\n", road.name);
    std::fflush(stdout);
    // A connection would keep the item disabled: none is made and any made is ended.
    Manager().setAutoConnect(false);
    ASSERT_TRUE(Serve_Until([&] {
      if (Modem_Connected()) Manager().userDisconnectIfConnected();
      return Modem_Ready() && !Modem_Connected() && Shown("toggle4g:").enabled;
    }, 60.0))
        << "File > Disable 4G never became available; log:\n" << Debug_Log();
    EXPECT_EQ(Shown("toggle4g:").title, "Disable 4G");
    ASSERT_TRUE(Choose("toggle4g:"));
    ASSERT_TRUE(Serve_Until([&] { return Modem_Asleep(); }, 30.0)) << "the modem did not go to sleep; log:\n" << Debug_Log();
    Serve_Until([] { return false; }, 2.0);
    Shot(Parts().Main_Window_Widget(), std::string("menu_states_4g_disabled_before_") + road.name);
    const Shown_Item asleep = Shown("toggle4g:");
    EXPECT_EQ(asleep.title, "Enable 4G");
    EXPECT_TRUE(asleep.enabled);

    road.enable();
    ASSERT_TRUE(Serve_Until([&] { return Modem_Ready(); }, 60.0)) << "the modem did not come back; log:\n" << Debug_Log();
    EXPECT_EQ(Manager().currentDevice(), Manager().findAttachedDeviceForTechnology(devices::kCatagoryWiMAX));
    Serve_Until([] { return false; }, 2.0);
    Shot(Parts().Main_Window_Widget(), std::string("menu_states_4g_enabled_by_") + road.name);
    EXPECT_EQ(Shown("toggle4g:").title, "Disable 4G");
  }
}

}  // namespace
