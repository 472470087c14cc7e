// The menu's "Check for Updates…" in the running program: the controller starts with the real parts
// on the default simulated world (Qt's offscreen platform), the simulated modem becomes ready, the
// menu action runs, and the check asks the world's configuration server over HTTPS; it ends with
// the no-updates outcome, which the test pictures (screenshots/update_check_outcome.png) and closes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"
#include "update_client/Update_Manager.h"
#include "integration/Road_Support.h"

namespace {

using road::Alert_Text;
using road::Env;
using road::Serve_Until;

bool Shot(QWidget* widget, const std::string& name) {
  const std::string folder = Env("AIRDECK_TEST_BINARY_DIR", ".") + "/screenshots/";
  std::filesystem::create_directories(folder);
  QPixmap picture = widget->grab();
  return !picture.isNull() && picture.save(QString::fromStdString(folder + name + ".png"));
}

TEST(Update_Check, CheckForUpdatesFromTheMenuEndsWithTheOutcomeAgainstTheDefaultWorldsServer) {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  ::setenv("AIRDECK_SCENARIO", (road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist").c_str(), 0);
  ASSERT_TRUE(road::Prepare_Machine());

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Every alert is read and closed with its first button; the check's outcome is pictured.
  std::vector<std::string> alerts;
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    alerts.push_back(Alert_Text(modal));
    if (alerts.back().find("Update check completed") != std::string::npos) Shot(modal, "update_check_outcome");
    if (auto* first = modal->findChild<QPushButton*>("NQLAlert_First_Button")) QTest::mouseClick(first, Qt::LeftButton);
    else modal->close();
  }, fnd::Mode::Common());

  char folder[] = "/tmp/airdeck-check-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  struct Remove_Folder {
    std::string path;
    ~Remove_Folder() { std::filesystem::remove_all(path); }
  } remove_Folder{folder};
  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
    // The simulated modem is ready (a check refuses to start while a present device is not).
    ASSERT_TRUE(Serve_Until([&] { return parts.Ready_Device().present && parts.Current_Device_SDK_Started(); }, 30.0));
    update_client::Update_Manager* manager = parts.Get_Update_Manager();
    ASSERT_NE(manager, nullptr);

    application::Menu_Item item;
    item.action = "doCheckForUpdates:";
    item.tag = 24;
    item.title = "Check for Updates\u2026";
    controller.Perform_Menu_Action(item);
    EXPECT_TRUE(manager->Determine_CCS_Updates_Active()) << "the menu action started no check";
    ASSERT_TRUE(Serve_Until([&] { return !manager->Determine_CCS_Updates_Active(); }, 120.0)) << "the check never ended";
    ASSERT_TRUE(Serve_Until([&] {
      for (const std::string& alert : alerts)
        if (alert.find("Update check completed") != std::string::npos) return true;
      return false;
    }, 10.0)) << "no outcome was shown";
    for (const std::string& alert : alerts) std::printf("alert: %s\n", alert.c_str());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Update check completed / Your software is up to date. No new updates are available.");
    const std::optional<app::Update_Check_Progress_Item>& last = controller.Get_Last_Software_Update_Progress();
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->is_Final_Call);
    EXPECT_TRUE(last->is_Final_Call_Receive_Status);
    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answerer->invalidate();
}

}  // namespace
