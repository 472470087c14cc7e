// The menu's "Check for Updates…" in the running program: the controller starts with the real parts
// on a simulated world (Qt's offscreen platform), the simulated modem becomes ready, the menu action
// runs, and the check asks the world's configuration server over HTTPS. A server that offers nothing
// ends the check with the no-updates outcome in the software-update progress window, and in no
// alert (pictured: screenshots/update_check_outcome.png); the default world's offers reach the
// updates-found dialog of the permission step.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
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
#include "foundation/PropertyList.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"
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

// The texts of a modal window: an alert's message and informative text, or every label of a dialog.
std::string Modal_Text(QWidget* modal) {
  std::string text = Alert_Text(modal);
  if (!text.empty()) return text;
  for (QLabel* label : modal->findChildren<QLabel*>())
    if (!label->text().isEmpty()) text += (text.empty() ? "" : " / ") + label->text().toStdString();
  return text;
}

// A copy of the default world whose configuration server offers nothing (its services answer with
// their dates only), written below `folder`.
std::string World_Without_Offers(const std::string& folder) {
  fnd::Value world;
  EXPECT_TRUE(fnd::plist::readFile(road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist", world).ok);
  fnd::Value* server = world.find("Update Server");
  EXPECT_TRUE(server);
  if (fnd::Value* services = server ? server->find("Services") : nullptr)
    if (fnd::Value::Array* list = services->array())
      for (fnd::Value& service : *list) service.erase("Offers");
  const std::string path = folder + "/world_without_offers.plist";
  EXPECT_TRUE(fnd::plist::writeFile(path, world).ok);
  return path;
}

// Runs the program on `scenario` (Qt's offscreen platform), lets the simulated modem become ready,
// checks for updates from the menu and waits until the check has ended. Every modal window is read
// and answered by `answer` (its first button when that answers false); `modals` receives the texts of
// those that came before the program was asked to quit.
// `after` looks at the program before it quits.
void Check_From_The_Menu(const std::string& scenario, const std::function<bool(QWidget*, const std::string&)>& answer,
                         std::vector<std::string>& modals,
                         const std::function<void(application::Linux_Controller_Parts&, application::OstroCMAppDelegate&)>& after,
                         const std::function<void()>& between_Modals = {}) {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  // The test's private root and home, without what an earlier check stored (its server's address
  // among it, which names a server that has gone).
  std::filesystem::remove_all(road::Env("AIRDECK_ROOT"));
  std::filesystem::remove_all(road::Env("HOME"));
  std::filesystem::create_directories(road::Env("HOME"));
  ::setenv("AIRDECK_SCENARIO", scenario.c_str(), 1);
  ASSERT_TRUE(road::Prepare_Machine());

  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  bool quitting = false;  // the quit's own questions are answered but not kept
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.2, true, [&](fnd::Timer&) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
      if (between_Modals && !quitting) between_Modals();
      return;
    }
    const std::string text = Modal_Text(modal);
    if (!quitting) modals.push_back(text);
    if (!quitting && answer(modal, text)) return;
    road::Answer_With_First_Button(modal);
  }, fnd::Mode::Common());

  road::Scratch_Folder scratch("airdeck-check");
  ASSERT_TRUE(scratch.Made());
  const char* folder = scratch.Path();
  {
    road::Launched_Program program(loop, app, folder);
    ASSERT_TRUE(program.Helper_Ready());
    application::Linux_Controller_Parts& parts = program.parts;
    application::OstroCMAppDelegate& controller = *program.controller;
    ASSERT_TRUE(program.Launch());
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
    ASSERT_TRUE(Serve_Until([&] { return !manager->Determine_CCS_Updates_Active(); }, 120.0)) << "the check never ended";
    after(parts, controller);
    quitting = true;
    app.terminate(&controller);
    Serve_Until([&] { return app.isTerminated(); }, 30.0);
  }
  answerer->invalidate();
}

TEST(Update_Check, CheckForUpdatesFromTheMenuEndsWithTheOutcomeWhenTheServerOffersNothing) {
  char folder[] = "/tmp/airdeck-world-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string scenario = World_Without_Offers(folder);
  std::vector<std::string> modals;
  std::string shown_Type, shown_Text;
  Check_From_The_Menu(
      scenario, [](QWidget*, const std::string&) { return false; }, modals,
      [&](application::Linux_Controller_Parts&, application::OstroCMAppDelegate& controller) {
        const std::optional<app::Update_Check_Progress_Item>& last = controller.Get_Last_Software_Update_Progress();
        ASSERT_TRUE(last);
        EXPECT_TRUE(last->is_Final_Call);
        EXPECT_TRUE(last->is_Final_Call_Receive_Status);
        // The outcome stands in the software-update progress window, and only there.
        update_content::NQLProgressSoftwareUpdate* window = update_content::NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->window()->isVisible());
        Shot(window->window(), "update_check_outcome");
        shown_Type = window->Get_Download_Item_String()->text().toStdString();
        shown_Text = window->Get_Current_Server_Filename()->text().toStdString();
        Serve_Until([] { return false; }, 2.0);
      });
  std::filesystem::remove_all(folder);
  for (const std::string& text : modals) std::printf("modal: %s\n", text.c_str());
  EXPECT_TRUE(modals.empty()) << "the outcome was repeated in an alert: " << modals[0];
  EXPECT_EQ(shown_Type, "Update check completed");
  EXPECT_EQ(shown_Text, "Your software is up to date. No new updates are available.");
}

// The default world's server offers updates: they reach the permission step, whose updates-found
// dialog comes up with their count (pictured: screenshots/update_check_offers.png). Cancelling it
// ends the check with nothing queued for download and no outcome alert.
TEST(Update_Check, TheDefaultWorldsOffersReachTheUpdatesFoundDialogAndCancellingQueuesNothing) {
  std::vector<std::string> modals;
  bool cancelled = false;
  Check_From_The_Menu(
      road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist",
      [&](QWidget* modal, const std::string& text) {
        if (text.find("Updates.") == std::string::npos) return false;
        Shot(modal, "update_check_offers");
        for (QPushButton* button : modal->findChildren<QPushButton*>())
          if (button->text() == "Cancel") {
            QTest::mouseClick(button, Qt::LeftButton);
            cancelled = true;
            return true;
          }
        return false;
      },
      modals,
      [&](application::Linux_Controller_Parts& parts, application::OstroCMAppDelegate&) {
        update_client::Update_Manager* manager = parts.Get_Update_Manager();
        EXPECT_EQ(manager->Get_Update_Manager_Download_Lists()->Items(), nullptr);
        EXPECT_EQ(manager->Get_Update_Manager_GUI()->Get_Items(), nullptr);
        EXPECT_FALSE(parts.Has_CCS_User_Selection_Window());
      });
  for (const std::string& text : modals) std::printf("modal: %s\n", text.c_str());
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_NE(modals[0].find("Found "), std::string::npos) << modals[0];
  EXPECT_EQ(modals[0].find("Found 0 Updates."), std::string::npos) << modals[0];
}

// The selection window while it is shown: its rows as "title | size | status", in outline order.
QWidget* Selection_Window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->findChild<QTreeView*>()) return widget;
  return nullptr;
}

std::vector<std::string> Selection_Rows(QWidget* window) {
  std::vector<std::string> rows;
  QTreeView* tree = window ? window->findChild<QTreeView*>() : nullptr;
  if (!tree) return rows;
  QAbstractItemModel* model = tree->model();
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
      std::string row;
      for (int c = 0; c < 3; ++c)
        row += (c ? " | " : "") + model->index(r, c, parent).data().toString().toStdString();
      rows.push_back(row);
      walk(model->index(r, 0, parent));
    }
  };
  walk({});
  return rows;
}

// The default world offers content, a skin and a full application update that is only a web page
// (the software offer comes first in the download list). The user asks for the list, downloads
// everything and declines the web page: the other offers are still downloaded and installed
// (pictured: screenshots/update_selection_offered.png and update_selection_after_download.png), so
// the next check no longer offers the feature file.
TEST(Update_Check, AFullUpdateOfferedAsAWebPageLeavesTheOtherDownloadsToBeInstalled) {
  // Nothing installed by an earlier run: every offer is new.
  std::filesystem::remove_all(Env("AIRDECK_ROOT") + "/var/lib/airdeck/Series_A/Resources_Optional_Overrides");
  std::vector<std::string> modals;
  int lists = 0;
  bool downloading = false;
  std::vector<std::string> rows_Offered, rows_After;
  Check_From_The_Menu(
      road::Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/default_world.plist",
      [&](QWidget* modal, const std::string& text) {
        if (text.find("A new version is available on the web.") != std::string::npos) {
          if (auto* second = modal->findChild<QPushButton*>("NQLAlert_Second_Button")) {
            QTest::mouseClick(second, Qt::LeftButton);
            return true;
          }
          return false;
        }
        if (text.find("Updates.") == std::string::npos) return false;
        // The first check: the list; the second: cancelled.
        const std::string wanted = lists++ == 0 ? "Continue" : "Cancel";
        if (wanted == "Continue") {
          const QList<QRadioButton*> choices = modal->findChildren<QRadioButton*>();
          if (choices.size() > 1) choices[1]->click();
        }
        for (QPushButton* button : modal->findChildren<QPushButton*>())
          if (button->text().toStdString() == wanted) QTest::mouseClick(button, Qt::LeftButton);
        return true;
      },
      modals,
      [&](application::Linux_Controller_Parts& parts, application::OstroCMAppDelegate& controller) {
        if (QWidget* window = Selection_Window()) {
          rows_After = Selection_Rows(window);
          Shot(window, "update_selection_after_download");
        }
        // The next check.
        update_client::Update_Manager* manager = parts.Get_Update_Manager();
        application::Menu_Item item;
        item.action = "doCheckForUpdates:";
        item.tag = 24;
        item.title = "Check for Updates\u2026";
        controller.Perform_Menu_Action(item);
        ASSERT_TRUE(Serve_Until([&] { return !manager->Determine_CCS_Updates_Active(); }, 120.0)) << "the second check never ended";
      },
      [&] {
        QWidget* window = Selection_Window();
        if (!window || downloading) return;
        for (QPushButton* button : window->findChildren<QPushButton*>())
          if (button->isVisible() && button->isEnabled() && button->isDefault()) {
            rows_Offered = Selection_Rows(window);
            Shot(window, "update_selection_offered");
            downloading = true;
            QTest::mouseClick(button, Qt::LeftButton);
            return;
          }
      });
  for (const std::string& text : modals) std::printf("modal: %s\n", text.c_str());
  for (const std::string& row : rows_Offered) std::printf("offered: %s\n", row.c_str());
  for (const std::string& row : rows_After) std::printf("after: %s\n", row.c_str());
  ASSERT_TRUE(downloading);
  std::vector<int> found;
  for (const std::string& text : modals)
    if (text.rfind("Found ", 0) == 0) found.push_back(std::atoi(text.c_str() + 6));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], 3);
  // The feature file is installed and no longer offered. (The world's skin is offered again: its
  // payload is the simulated server's filler, which does not unpack.)
  EXPECT_EQ(found[1], 2);
}

}  // namespace
