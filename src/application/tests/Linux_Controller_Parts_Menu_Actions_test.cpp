// The menu actions on the real program (offscreen): every item of the main menu chosen through the
// real menus with what it visibly does (a window opened, a setting changed, a page handed to the
// browser, an alert shown, or the item disabled in that state); the diagnostics archive unpacked
// with Python's zipfile; help opened in the browser at its start page and at the anchors of error
// numbers and windows; the File menu in the main window's context menu and Quit on Ctrl+Q.
//
// The browser and file manager are a stand-in "xdg-open" at the front of the PATH that writes its
// arguments to a file.

#include "application/Linux_Controller_Parts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "application/Main_Menu.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/ZVArchiverWindowController.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "foundation/QtBridge.h"
#include "main_window/Window_Backpanel_Menu_Builders.h"
#include "main_window/Window_Backpanel_View.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/NQLSettings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "foundation/UserDefaults.h"
#include "update_content/Update_Manager_Registry.h"
#include "support/Subprocess.h"

namespace {

using application::Linux_Controller_Parts;
using application::TarvelCMAppDelegate;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "menu_actions_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

std::string Shot(QWidget* widget, const std::string& name) {
  const std::string folder = Env("AIRDECK_TEST_BINARY_DIR") + "/screenshots/";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "menu_actions_" + name + ".png";
  EXPECT_TRUE(widget->grab().save(QString::fromStdString(path))) << path;
  return path;
}

void Spin(int milliseconds) {
  for (int i = 0; i < milliseconds / 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

template <typename Done>
bool Spin_Until(Done done, int milliseconds = 10000) {
  for (int i = 0; i < milliseconds / 10; ++i) {
    QApplication::processEvents();
    if (done()) return true;
    QThread::msleep(10);
  }
  return done();
}

// What a Python program prints, given its arguments (no shell).
std::string Python_Output(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"python3", "-c", program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testsupport::runProcess(argv).out;
}

// The controller with every debug-log line kept for the test. The device libraries' threads log
// too, so the lines are kept under a lock and read as a copy.
class Noting_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  int terminations = 0;
  void Log_Error(const std::string& message, const std::string& module) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      kept.push_back(message);
    }
    TarvelCMAppDelegate::Log_Error(message, module);
  }
  void Terminate_Application() override { ++terminations; }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mu);
    return kept;
  }
  bool Any_Line_Containing(const std::string& part) const {
    const std::vector<std::string> lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

 private:
  mutable std::mutex mu;
  std::vector<std::string> kept;
};

class Program_Parts : public Linux_Controller_Parts {
 public:
  using Linux_Controller_Parts::Linux_Controller_Parts;
  bool Is_Already_Running() override { return false; }
};

// Each test runs the program in a root and a home of its own, with the stand-in opener.
struct Private_Root_And_Home {
  std::string home;
  std::string opener_Log;
  Private_Root_And_Home() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string root = Env("AIRDECK_ROOT") + "/" + name;
    home = Env("HOME") + "/" + name;
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(root);
    ::setenv("AIRDECK_ROOT", root.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    for (const char* shared : {"var/lib/airdeck", "var/cache/airdeck", "etc/airdeck", "var/log/airdeck", "run"}) {
      std::filesystem::create_directories(root + "/" + shared);
      ::chmod((root + "/" + shared).c_str(), 02775);
    }
    std::filesystem::create_directories(home + "/bin");
    opener_Log = home + "/xdg-open.log";
    {
      std::ofstream script(home + "/bin/xdg-open");
      script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << opener_Log << "\"; done\n";
    }
    ::chmod((home + "/bin/xdg-open").c_str(), 0755);
    static const std::string original_Path = Env("PATH");
    ::setenv("PATH", (home + "/bin:" + original_Path).c_str(), 1);
  }
  // The arguments the opener was started with so far.
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    std::ifstream in(opener_Log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

// What a chosen item did that the user sees.
struct Seen {
  std::vector<std::string> windows;  // controller class (or object name) : title
  std::vector<std::string> alerts;   // message / informative text
};

class LinuxPartsMenuActions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Qt_App();
    fnd::Bundle::setMainBundlePath(Env("AIRDECK_BUNDLE_DIR"));
  }
  void SetUp() override {
    parts.Set_Controller(&controller);
    controller.Register_As_Controller();
    // Modal windows and alerts are pictured, noted and closed, so that none holds the test.
    watchdog.setInterval(50);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      Note_And_Close(modal);
    });
    watchdog.start();
  }
  void TearDown() override {
    watchdog.stop();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != Main_Window()) w->close();
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  void Start() {
    controller.awakeFromNib();
    controller.applicationWillFinishLaunching();
    controller.applicationDidFinishLaunching();
    ASSERT_FALSE(controller.Get_Startup_Abandoned());
    ASSERT_NE(parts.Main_Window_View(), nullptr);
    ASSERT_NE(parts.Get_Main_Menu(), nullptr);
  }
  QWidget* Main_Window() { return controller.Get_Current_Window(); }

  static std::string Describe_Window(QWidget* w) {
    std::string kind = w->property("NQLWindowControllerClass").toString().toStdString();
    if (kind.empty()) kind = w->objectName().toStdString();
    if (kind.empty()) kind = w->metaObject()->className();
    return kind + " : " + w->windowTitle().toStdString();
  }
  void Note_And_Close(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      seen.alerts.push_back(box->text().toStdString() + " / " + box->informativeText().toStdString());
      Shot(box, shot_Name + "_alert");
      if (QAbstractButton* escape = box->escapeButton()) escape->click();
      else box->close();
      return;
    }
    if (w->objectName() == "NQLAlert" || w->property("NQLWindowControllerClass").toString() == "NQLAlert" ||
        std::string(w->metaObject()->className()).find("Alert") != std::string::npos) {
      std::vector<std::string> texts;
      for (QLabel* label : w->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
      std::string joined;
      for (const std::string& t : texts) joined += (joined.empty() ? "" : " / ") + t;
      seen.alerts.push_back(joined);
      Shot(w, shot_Name + "_alert" + (seen.alerts.size() > 1 ? std::to_string(seen.alerts.size()) : ""));
      if (!answers.empty()) {
        const QString answer = QString::fromStdString(answers.front());
        answers.erase(answers.begin());
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
          if (b->text() == answer) {
            b->click();
            return;
          }
        ADD_FAILURE() << "no button " << answer.toStdString() << " in " << joined;
      }
      w->close();
      return;
    }
    seen.windows.push_back(Describe_Window(w));
    Shot(w, shot_Name);
    // Closing (not just hiding) ends a modal run of the window's controller.
    w->close();
  }
  // Chooses the item with `action` through the real menu titled `menu_Title` (validated as the
  // menu shows); answers whether it was enabled. Windows and alerts it showed are noted, pictured
  // and closed.
  bool Choose(const std::string& menu_Title, const std::string& action, const std::string& shot) {
    seen = {};
    shot_Name = shot;
    QMenu* menu = parts.Main_Menu_Submenu(menu_Title);
    EXPECT_NE(menu, nullptr) << menu_Title;
    if (!menu) return false;
    QAction* item = parts.Get_Main_Menu()->Find_Item(action);
    EXPECT_NE(item, nullptr) << action;
    if (!item) return false;
    if (QMenu* parent = qobject_cast<QMenu*>(item->parent()); parent && parent != menu) parts.Get_Main_Menu()->Validate(*parent);
    if (!item->isEnabled()) return false;
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    item->trigger();
    Spin(150);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
      Note_And_Close(w);
    }
    return true;
  }

  Private_Root_And_Home private_Root_And_Home;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // Qt drives the loop, as in the program: modal windows run Qt's events (and the watchdog).
  fnd::QtBridge bridge{(Qt_App(), loop)};
  std::unique_ptr<fnd::QtBridge> current_Bridge =
      &fnd::RunLoop::current() != &loop && !fnd::RunLoop::current().driver() ? std::make_unique<fnd::QtBridge>(fnd::RunLoop::current()) : nullptr;
  Program_Parts parts{loop};
  Noting_Controller controller{parts, loop};
  QTimer watchdog;
  // The buttons to click in the next alerts, in order (none: the alert is closed).
  std::vector<std::string> answers;
  Seen seen;
  std::string shot_Name;
};

bool Contains(const std::vector<std::string>& list, const std::string& part) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// Every item of the main menu without a modem: what choosing it shows or changes.
TEST_F(LinuxPartsMenuActions, EveryMenuItemWithoutAModemReachesItsWindowOrWork) {
  Start();
  const std::string tools = "Tools", help = "Help";
  enum class Expect { Window, Alert, Opened, Setting, Disabled, Quit, Logged, Nothing };
  struct Row {
    std::string menu, action;
    Expect expect;
    std::string result;  // the window's class, the alert's text, the opened target, or the setting
  };
  const std::vector<Row> rows = {
      {"File", "openAboutBox:", Expect::Window, "NQLAboutWindowController : About airdeck"},
      {"File", "openSettingsWindow:", Expect::Window, "NQLSettingsWindowController"},
      {"File", "doConnection:", Expect::Nothing, ""},
      {"File", "doEnableDisableDevice:", Expect::Disabled, ""},
      {"File", "toggleAirplaneMode:", Expect::Disabled, ""},
      {"File", "doEnableDisableAutoConnect:", Expect::Setting, "Auto Connect"},
      {"File", "toggle3GConnection:", Expect::Disabled, ""},
      {"File", "toggle4GConnection:", Expect::Disabled, ""},
      {"File", "connectTo3g:", Expect::Disabled, ""},
      {"File", "connectTo4g:", Expect::Disabled, ""},
      {"File", "switchToCDMA:", Expect::Disabled, ""},
      {"File", "switchToWiMAX:", Expect::Disabled, ""},
      {"File", "toggle3g:", Expect::Disabled, ""},
      {"File", "toggle4g:", Expect::Disabled, ""},
      {"File", "verifyTerminate:", Expect::Quit, ""},
      {tools, "doShowProfiles:", Expect::Window, "NQLProfilesWindowController"},
      {tools, "openEventManagerWindow:", Expect::Window, "NQLEventHistoryManagerWindowController"},
      {tools, "doLoadSkin:", Expect::Window, "NQLLoadSkin"},
      // The simulated network counts as a valid connection, so these two are enabled.
      {tools, "showMyAccount:", Expect::Logged, "showMyAccount not supported"},
      // The update check itself is another part of the program, not built into this one yet.
      {tools, "doCheckForUpdates:", Expect::Logged, "Starting CCS check : from doCheckForUpdates user start"},
      {tools, "openLockUnlockWindow:", Expect::Disabled, ""},
      {tools, "openChangePINWindow:", Expect::Disabled, ""},
      {tools, "doOMA:", Expect::Disabled, ""},
      {tools, "doActivateDevice:", Expect::Disabled, ""},
      {tools, "openUpdatePRLWindow:", Expect::Disabled, ""},
      {tools, "rescan4G:", Expect::Disabled, ""},
      {tools, "chooseTrans_40:", Expect::Setting, "opacity 0.6"},
      {tools, "chooseTrans_Solid:", Expect::Setting, "opacity 1"},
      // This edition's skin does not stretch: every zoom keeps the window at its normal size.
      {tools, "invoke_Menu_Select_Zoom_Size_125:", Expect::Setting, "zoom 1"},
      {tools, "invoke_Menu_Select_Zoom_Size_100_Normal:", Expect::Setting, "zoom 1"},
      {tools, "toggleAlwaysOnTop:", Expect::Setting, "always on top"},
      {tools, "doCustomizeButtons:", Expect::Disabled, ""},
      {tools, "openWiFiInfoWindow:", Expect::Disabled, ""},
      {tools, "openCredentialsWindow:", Expect::Disabled, ""},
      {"Window", "performMiniaturize:", Expect::Setting, "minimized"},
      {"Window", "performClose:", Expect::Nothing, ""},
      {help, "openHelp:", Expect::Opened, "/airdeck_Help/index.html"},
      {help, "openHelpURL:", Expect::Opened, "http://support.ostrowave.example/airdeck"},
      {help, "generateDiagnosticsArchive:", Expect::Window, "ZVArchiverWindowController"},
  };
  const double normal_Width = Main_Window()->width();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.menu + " > " + row.action);
    const bool auto_Connect = sal::NQLSettings::isPreferenceSet("Auto Connect", false);
    const bool on_Top = Main_Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const std::size_t opened_Before = private_Root_And_Home.Opened().size();
    std::string shot = row.action.substr(0, row.action.size() - 1);
    const bool enabled = Choose(row.menu, row.action, shot);
    if (row.expect == Expect::Disabled) {
      EXPECT_FALSE(enabled);
      continue;
    }
    ASSERT_TRUE(enabled);
    switch (row.expect) {
      case Expect::Window:
        EXPECT_TRUE(Contains(seen.windows, row.result)) << ::testing::PrintToString(seen.windows);
        break;
      case Expect::Alert:
        EXPECT_TRUE(Contains(seen.alerts, row.result)) << ::testing::PrintToString(seen.alerts);
        break;
      case Expect::Opened: {
        ASSERT_TRUE(Spin_Until([&] { return private_Root_And_Home.Opened().size() > opened_Before; }));
        EXPECT_NE(private_Root_And_Home.Opened().back().find(row.result), std::string::npos)
            << private_Root_And_Home.Opened().back();
        break;
      }
      case Expect::Setting:
        if (row.result == "Auto Connect") EXPECT_NE(sal::NQLSettings::isPreferenceSet("Auto Connect", false), auto_Connect);
        if (row.result == "opacity 0.6") EXPECT_NEAR(Main_Window()->windowOpacity(), 0.6, 0.01);
        if (row.result == "opacity 1") EXPECT_NEAR(Main_Window()->windowOpacity(), 1.0, 0.01);
        if (row.result == "always on top") EXPECT_NE(Main_Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on_Top);
        if (row.result == "minimized") {
          EXPECT_TRUE(Main_Window()->isMinimized() || !Main_Window()->isVisible());
          Main_Window()->showNormal();
        }
        if (row.result.rfind("zoom ", 0) == 0) {
          Spin_Until([&] { return std::abs(Main_Window()->width() - normal_Width * std::stod(row.result.substr(5))) < 3; }, 2000);
          EXPECT_NEAR(Main_Window()->width(), normal_Width * std::stod(row.result.substr(5)), 3) << row.result;
        }
        break;
      case Expect::Logged:
        EXPECT_TRUE(controller.Any_Line_Containing(row.result));
        break;
      case Expect::Quit:
        EXPECT_EQ(controller.terminations, 1);
        controller.Set_App_Quitting_Now(false);
        Main_Window()->show();
        break;
      default:
        EXPECT_TRUE(seen.windows.empty()) << ::testing::PrintToString(seen.windows);
        EXPECT_TRUE(seen.alerts.empty()) << ::testing::PrintToString(seen.alerts);
        break;
    }
    if (application::ZVArchiverWindowController* archiver = application::ZVArchiverWindowController::existing())
      Spin_Until([&] { return !archiver->isArchiving(); });
  }
  std::vector<std::string> not_Available;
  for (const std::string& line : controller.Lines())
    if (line.find("not available in this build") != std::string::npos && line.find("Fetch_CCS_XML_Update_List") == std::string::npos)
      not_Available.push_back(line);
  EXPECT_TRUE(not_Available.empty()) << ::testing::PrintToString(not_Available);
}

// The archive from Help > Diagnostics Archive is a real zip on the desktop: its name carries the
// login, "wimaxmacidna" (no modem) and the time; it holds the debug log, the default profiles, the
// event log and the three default content files, entries without folders, byte for byte; never
// the rolled debug log or the preferences. OK shows it in the file manager; unanswered, the window
// closes itself 30 s later and shows it too.
TEST_F(LinuxPartsMenuActions, DiagnosticsArchiveIsARealZipOfTheLogsAndDefaultFiles) {
  Start();
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  ASSERT_NE(registry, nullptr);
  const std::string debug_Log = registry->Get_Best_External_User_Storage_File_Path(1, false).value_or("");
  const std::string event_Log = registry->Get_Best_External_User_Storage_File_Path(40, true).value_or("");
  const std::string backup_Log = registry->Get_Best_External_User_Storage_File_Path(2, false).value_or("");
  ASSERT_FALSE(debug_Log.empty());
  ASSERT_FALSE(event_Log.empty());
  // Both logs with a line of their own, and a rolled debug log that must stay out.
  controller.Log_Error("diagnostics archive test line", "");
  for (const std::string& path : {debug_Log, event_Log, backup_Log}) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::app) << "line for the archive test\n";
  }

  QAction* item = parts.Get_Main_Menu()->Find_Item("generateDiagnosticsArchive:");
  ASSERT_NE(item, nullptr);
  parts.Main_Menu_Submenu("Help");
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  application::ZVArchiverWindowController* archiver = application::ZVArchiverWindowController::existing();
  ASSERT_NE(archiver, nullptr);
  ASSERT_TRUE(Spin_Until([&] { return !archiver->isArchiving(); }));
  QWidget* window = archiver->window();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(archiver->mControlButton->text().toStdString(), "OK");
  EXPECT_EQ(archiver->mSecondaryMessage->text().toStdString(), "The diagnostics file was saved to your Desktop.");
  EXPECT_EQ(archiver->mPrimaryMessage->text().toStdString(),
            "Created " + std::filesystem::path(archiver->archiveName()).filename().string());
  EXPECT_EQ(archiver->mProgressBar->value(), archiver->mProgressBar->maximum());
  Shot(window, "diagnostics_archive_created");

  const std::string archive = archiver->archiveName();
  EXPECT_EQ(std::filesystem::path(archive).parent_path().string(), private_Root_And_Home.home + "/Desktop");
  const std::regex name("QDX_Diagnostics_.+_wimaxmacidna_[0-9]{8}_[0-9]{6}\\.QDX");
  EXPECT_TRUE(std::regex_match(std::filesystem::path(archive).filename().string(), name)) << archive;

  // Python's zipfile: the entries in order, the archive's own check, and each entry against its source.
  const std::string listing = Python_Output(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print('testzip', z.testzip())\n"
      "for i in z.infolist(): print(i.filename, i.file_size)\n",
      {archive});
  const std::string resources = fnd::Bundle::mainBundle()->resourcePath() + "/CrossPlatform_COMMON_APPDATA/";
  const std::vector<std::string> sources = {debug_Log, resources + "Profiles.xml.rc4", event_Log,
                                            resources + "FeatureManager.xml.rc4",
                                            resources + "GPRS_NetworkParams.xml.rc4", resources + "WiMaxCarrier.xml.rc4"};
  std::string expected = "testzip None\n";
  for (const std::string& source : sources) {
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    expected += std::filesystem::path(source).filename().string() + " " +
                std::to_string(std::filesystem::file_size(source)) + "\n";
  }
  // The debug log grows while the program runs; its size is the one at packing time.
  std::istringstream got(listing), want(expected);
  for (std::string got_Line, want_Line; std::getline(want, want_Line);) {
    ASSERT_TRUE(std::getline(got, got_Line)) << listing;
    if (want_Line.rfind("Diagnostics.txt ", 0) == 0) EXPECT_EQ(got_Line.rfind("Diagnostics.txt ", 0), 0u) << listing;
    else EXPECT_EQ(got_Line, want_Line) << listing;
  }
  std::string rest;
  EXPECT_FALSE(std::getline(got, rest)) << listing;
  EXPECT_EQ(listing.find("DiagnosticsBackup"), std::string::npos);
  EXPECT_EQ(listing.find(".plist"), std::string::npos);
  const std::string same = Python_Output(
      "import sys, zipfile\n"
      "print(zipfile.ZipFile(sys.argv[1]).read('WiMaxCarrier.xml.rc4') == open(sys.argv[2], 'rb').read())\n",
      {archive, sources[5]});
  EXPECT_EQ(same, "True\n");

  // OK: the file manager at the desktop, and the window closes.
  const std::size_t opened_Before = private_Root_And_Home.Opened().size();
  archiver->mControlButton->click();
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(Spin_Until([&] { return private_Root_And_Home.Opened().size() > opened_Before; }));
  EXPECT_EQ(private_Root_And_Home.Opened().back(), private_Root_And_Home.home + "/Desktop");

  // A second archive left alone: 30 s later the window closes itself and shows the archive.
  clock->advance(1.0);
  item->trigger();
  ASSERT_TRUE(Spin_Until([&] { return !archiver->isArchiving(); }));
  ASSERT_TRUE(archiver->window()->isVisible());
  clock->advance(29.0);
  EXPECT_TRUE(archiver->window()->isVisible());
  const std::size_t opened_Before_Timeout = private_Root_And_Home.Opened().size();
  clock->advance(1.5);
  EXPECT_FALSE(archiver->window()->isVisible());
  ASSERT_TRUE(Spin_Until([&] { return private_Root_And_Home.Opened().size() > opened_Before_Timeout; }));
}

// Help opens in the browser: the start page from the Help menu, the page of an error number's
// anchor, the page of a window's own topic from its help button, and the start page for a number
// the book does not know.
TEST_F(LinuxPartsMenuActions, HelpOpensTheBookAtItsStartPageOrTheAnchorOfAnErrorNumber) {
  Start();
  struct Case {
    std::function<void()> open;
    std::string page;
  };
  const std::string book = fnd::Bundle::mainBundle()->resourcePath() + "/English.lproj/airdeck_Help/";
  const std::vector<Case> cases = {
      {[&] { controller.openHelp(); }, "file://" + book + "index.html"},
      {[&] { EXPECT_TRUE(controller.Open_Help_Page_For_Enumerated_Anchor_Suffix("67")); }, "file://" + book + "errors.html#help_CM_67"},
      {[&] { controller.openErrorHelpPage(381); }, "file://" + book + "errors.html#help_CM_381"},
      {[&] { controller.Open_Help_Page_For_Anchor_Suffix("Event_History_window"); }, "file://" + book + "windows.html#help_Event_History_window"},
      {[&] { controller.openErrorHelpPage(4242); }, "file://" + book + "index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::size_t before = private_Root_And_Home.Opened().size();
    c.open();
    ASSERT_TRUE(Spin_Until([&] { return private_Root_And_Home.Opened().size() > before; }));
    EXPECT_EQ(private_Root_And_Home.Opened().back(), c.page);
  }
}

// The File menu's items in the main window's context menu, and Quit on Ctrl+Q.
TEST_F(LinuxPartsMenuActions, FileMenuIsInTheContextMenuAndQuitAnswersCtrlQ) {
  Start();
  std::unique_ptr<QMenu> context = main_window::Create_Context_Popup_Menu(false);
  ASSERT_FALSE(context->actions().isEmpty());
  QMenu* file = context->actions().front()->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->title().toStdString(), "File");
  std::vector<std::string> titles;
  for (QAction* a : file->actions())
    if (!a->isSeparator()) titles.push_back(a->text().toStdString());
  for (const char* wanted : {"About airdeck", "Settings\u2026", "Airplane Mode", "Auto Connect", "Quit"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), wanted), titles.end()) << wanted;
  context->popup(QPoint(20, 20));
  file->popup(QPoint(40, 20));
  Spin(100);
  Shot(file, "context_menu_file");
  file->close();
  context->close();

  // The copy's Auto Connect changes the setting as the File menu's own item does.
  const bool auto_Connect = sal::NQLSettings::isPreferenceSet("Auto Connect", false);
  for (QAction* a : file->actions())
    if (a->text() == "Auto Connect") a->trigger();
  EXPECT_NE(sal::NQLSettings::isPreferenceSet("Auto Connect", false), auto_Connect);

  QAction* quit = nullptr;
  for (QAction* a : Main_Window()->actions())
    if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) quit = a;
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->shortcutContext(), Qt::ApplicationShortcut);
  EXPECT_EQ(quit, parts.Get_Main_Menu()->Find_Item("verifyTerminate:"));
  quit->trigger();
  EXPECT_EQ(controller.terminations, 1);
}

// The typed service commands on the simulated cards: each command's answer on the 3G card and on
// the WiMAX modem of the dual-mode world, each card alone. The windows behind the master lock stop at
// the lock (closed by the test); a command not in the table changes nothing.
class LinuxPartsServiceCommands : public LinuxPartsMenuActions {
 protected:
  // A world with only the simulated card of `kind` ("3G" or "WiMAX") from the dual-mode world.
  // (The 3G card of that world does not come up on its own in this fixture; only the WiMAX one is used.)
  void Start_With_Card(const std::string& kind) {
    fnd::Value world;
    ASSERT_TRUE(fnd::plist::readFile(Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/scenarios/dual_mode_world.plist", world).ok);
    fnd::Value::Array devices;
    if (const fnd::Value::Array* all = world["USB Devices"].array())
      for (const fnd::Value& entry : *all)
        if (entry["Device"]["Kind"].toString() == kind) devices.push_back(entry);
    ASSERT_EQ(devices.size(), 1u);
    world.set("USB Devices", fnd::Value(devices));
    if (kind == "3G") {
      // A card on its own is a single-mode 3G card.
      fnd::Value card = world["Sierra Card"];
      card.set("Device Mode", fnd::Value(std::int64_t(0)));
      world.set("Sierra Card", card);
    }
    const std::string path = private_Root_And_Home.home + "/world.plist";
    ASSERT_TRUE(fnd::plist::writeFile(path, world).ok);
    ::setenv("AIRDECK_SCENARIO", path.c_str(), 1);
    Start();
    for (int i = 0; i < 600 && !parts.Current_Device_Controller(); ++i) {
      clock->advance(0.5);
      Spin(20);
    }
    ASSERT_NE(parts.Current_Device_Controller(), nullptr) << kind;
    // A few more seconds for the card to settle.
    for (int i = 0; i < 20; ++i) {
      clock->advance(0.5);
      Spin(20);
    }
  }
  // Types the command as the list window or the dispatcher hands it over; the answer follows on
  // the next pass of the run loop.
  void Dispatch(const std::string& command) {
    seen = {};
    shot_Name = "service_" + card_Name + "_" + command.substr(2, command.size() - 3);
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    controller.Dispatch_Service_Code(command);
    // The run loop's clock is the test's: the action runs once time moves on.
    clock->advance(0.01);
    Spin(300);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
      Note_And_Close(w);
    }
  }
  std::string card_Name;
  struct Row {
    std::string command;
    std::vector<std::string> windows, alerts;
  };
  void Run_Rows(const std::vector<Row>& rows, const std::string& card) {
    card_Name = card == "no modem" ? "none" : card;
    for (const Row& row : rows) {
      SCOPED_TRACE(card + " " + row.command);
      Dispatch(row.command);
      ASSERT_EQ(seen.windows.size(), row.windows.size()) << ::testing::PrintToString(seen.windows);
      for (std::size_t i = 0; i < row.windows.size(); ++i)
        EXPECT_EQ(seen.windows[i].rfind(row.windows[i], 0), 0u) << seen.windows[i];
      EXPECT_EQ(seen.alerts, row.alerts);
    }
    std::vector<std::string> not_Available;
    for (const std::string& line : controller.Lines())
      if (line.rfind("Menu action not available", 0) == 0 || line.rfind("Window not available", 0) == 0)
        not_Available.push_back(line);
    EXPECT_TRUE(not_Available.empty()) << ::testing::PrintToString(not_Available);
  }
};

TEST_F(LinuxPartsServiceCommands, WithoutAModem) {
  Start();
  const std::string none = "Device Not Found / No device was found or selected yet for this command.";
  Run_Rows({{"##VOQE#", {"NQLListWindowController"}, {}},
            {"##ZUMO#", {}, {none}},
            {"##GWB#", {}, {none}},
            {"##FOLK#", {}, {none}},
            {"##PHV#", {}, {"Note : / No device was found or selected yet for this command."}},
            {"##WOVEN#", {}, {"Device Not Found / ##WOVEN requires a device in order to function."}},
            {"##TOH#", {}, {"Device Not Found / ##TOH requires a device in order to function."}},
            {"##KAWR#", {}, {}},
            {"##NOSUCH#", {}, {}}},
           "no modem");
}

TEST_F(LinuxPartsServiceCommands, OnTheWiMAXModem) {
  Start_With_Card("WiMAX");
  const std::string lock = "NQLMasterLockWindowController";
  Run_Rows({{"##VOQE#", {"NQLListWindowController"}, {}},
            {"##QX#", {lock}, {}},
            {"##GWB#", {}, {"##GWB Window Not Supported. / This function does not work on this device in this mode."}},
            {"##FOLK#", {}, {"##FOLK Window Not Supported. / This function does not work on this device in this mode."}},
            {"##PHV#", {}, {}},
            {"##WOVEN#", {}, {}},
            {"##TOH#", {"NQLPRIWindowController"}, {}},
            {"##HUFJO#", {}, {}}},
           "WiMAX");
}

// The support staff's hidden update-server and log controls: what each asks or tells, and what
// it changes, for each answer.
TEST_F(LinuxPartsMenuActions, UpdateServerAndLogPanelsAskAndSwitch) {
  Start();
  sal::Registry_Eternal_Item_Management* eternal = parts.Get_Registry_Eternal_Item_Management();
  ASSERT_NE(eternal, nullptr);
  auto test_Mode = [&] {
    bool value = false;
    std::optional<fnd::Date> changed;
    return eternal->Get_Preference_Test_Mode(&value, &changed) && value;
  };
  auto logging = [&] { return controller.Get_Diagnostics_Logs() && controller.Get_Diagnostics_Logs()->Is_Logging_Active(); };
  auto text = [&](const std::string& key) { return controller.Get_Multilanguage_String(key); };
  auto pair = [&](const std::string& key) { return text(key + "_1") + " / " + text(key + "_2"); };
  struct Row {
    std::string name;
    std::function<void()> act;
    std::vector<std::string> answers;
    std::function<std::vector<std::string>()> alerts;
    std::function<bool()> state;  // what must hold afterwards
  };
  const std::string primary = "Main_Disable_Primary_CCS_URL_Until_Quit_", alternative = "Main_Enable_Alternative_CCS_Window_Until_Quit_";
  const bool logging_At_Start = logging();
  const std::vector<Row> rows = {
      {"sdk level", [&] { controller.set_SDK_logging_Level(3); }, {"OK"},
       [&] { return std::vector<std::string>{"SDK logging level is set to 3 / Please restart the application."}; },
       [&] { return fnd::UserDefaults::standardUserDefaults().integerForKey("SDKloggingLevel") == 3; }},
      {"primary off", [&] { controller.Disable_Primary_CCS_URL_Until_Quit(); }, {"Yes"},
       [&] { return std::vector<std::string>{text(primary + "1") + " / " + text(primary + "3")}; },
       [&] { return controller.Get_Disable_Primary_CCS_URL_Until_Quit(); }},
      {"primary back", [&] { controller.Disable_Primary_CCS_URL_Until_Quit(); }, {"No"},
       [&] { return std::vector<std::string>{text(primary + "2") + " / " + text(primary + "3")}; },
       [&] { return !controller.Get_Disable_Primary_CCS_URL_Until_Quit(); }},
      {"alternative on", [&] { controller.Enable_Alternative_CCS_Window_Until_Quit(); }, {"Yes"},
       [&] { return std::vector<std::string>{text(alternative + "1") + " / " + text(alternative + "3")}; },
       [&] { return controller.Get_Enable_Alternative_CCS_Window_Until_Quit(); }},
      {"test mode cancelled", [&] { controller.Enter_Exit_Test_CCS_Mode_Panel(true); }, {"Cancel"},
       [&] { return std::vector<std::string>{pair("Main_Entering_Test_Download")}; }, [&] { return !test_Mode(); }},
      {"test mode", [&] { controller.Enter_Exit_Test_CCS_Mode_Panel(true); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Entering_Test_Download")}; }, [&] { return test_Mode(); }},
      {"test mode again", [&] { controller.Enter_Exit_Test_CCS_Mode_Panel(true); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Already_In_Test_Download")}; }, [&] { return test_Mode(); }},
      {"production", [&] { controller.Enter_Exit_Test_CCS_Mode_Panel(false); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Entering_Production_Download")}; }, [&] { return !test_Mode(); }},
      {"production again", [&] { controller.Enter_Exit_Test_CCS_Mode_Panel(false); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Already_In_Production_Download")}; }, [&] { return !test_Mode(); }},
      {"log blocked", [&] { controller.Enter_Exit_Disable_Text_Logging_Panel(true); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Blocking_Text_Logging")}; }, [&] { return !logging(); }},
      {"log blocked again", [&] { controller.Enter_Exit_Disable_Text_Logging_Panel(true); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Already_Blocking_Text_Logging")}; }, [&] { return !logging(); }},
      {"log resumed", [&] { controller.Enter_Exit_Disable_Text_Logging_Panel(false); }, {"OK"},
       [&] { return std::vector<std::string>{pair("Main_Resuming_Text_Diagnostic_Logging")}; },
       [&] { return logging() == logging_At_Start; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    seen = {};
    shot_Name = "panel_" + row.name;
    std::replace(shot_Name.begin(), shot_Name.end(), ' ', '_');
    answers = row.answers;
    row.act();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(seen.alerts, row.alerts());
    EXPECT_TRUE(row.state());
  }
}

}  // namespace
