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
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>
#include <QTextBrowser>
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
#include "application/NQLMiniBrowserWindowController.h"
#include "devices/DeviceController.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/ZVArchiverWindowController.h"
#include "platform/UsbMonitorSimulated.h"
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
  std::string network_Settings_Log;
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
    // The desktop's network settings, a stand-in of the same kind.
    network_Settings_Log = home + "/network-settings.log";
    {
      std::ofstream script(home + "/bin/gnome-control-center");
      script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << network_Settings_Log << "\"; done\n";
    }
    ::chmod((home + "/bin/gnome-control-center").c_str(), 0755);
    static const std::string original_Path = Env("PATH");
    ::setenv("PATH", (home + "/bin:" + original_Path).c_str(), 1);
  }
  // The arguments the network settings were started with so far.
  std::vector<std::string> Network_Settings_Opened() const { return Lines_Of(network_Settings_Log); }
  static std::vector<std::string> Lines_Of(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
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
    // The simulated world a test chose is its own: the next test reads its world afresh.
    ::unsetenv("AIRDECK_SCENARIO");
    platform::UsbMonitorSimulated::setScenario(fnd::Value());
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

  // Carries out `action` as an item of it would (also actions no menu shows), noting, picturing
  // and closing what it showed.
  void Perform(const std::string& action, const std::string& shot) {
    seen = {};
    shot_Name = shot;
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    controller.Perform_Menu_Action({action, 0, "", false});
    Spin(150);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
      Note_And_Close(w);
    }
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
  enum class Expect { Window, Alert, Opened, Network_Settings, Setting, Disabled, Quit, Logged, Nothing };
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
      {tools, "openSelectDeviceWindow:", Expect::Window, "NQLSelectDeviceWindowController : Select Device"},
      {tools, "openSystemPrefs:", Expect::Network_Settings, "network"},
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
      {tools, "openPRLWindow:", Expect::Disabled, ""},
      {tools, "openERIWindow:", Expect::Disabled, ""},
      {tools, "openGPSWindow:", Expect::Alert, "Device Not Found / ##GPS requires a device in order to function."},
      {tools, "openIPWindow:", Expect::Window, "NQLIPWindowController"},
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
      {help, "openMiniBrowser:", Expect::Window, "NQLMiniBrowserWindowController : airdeck Help"},
      {help, "generateDiagnosticsArchive:", Expect::Window, "ZVArchiverWindowController"},
  };
  const double normal_Width = Main_Window()->width();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.menu + " > " + row.action);
    const bool auto_Connect = sal::NQLSettings::isPreferenceSet("Auto Connect", false);
    const bool on_Top = Main_Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const std::size_t opened_Before = private_Root_And_Home.Opened().size();
    const std::size_t network_Before = private_Root_And_Home.Network_Settings_Opened().size();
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
      case Expect::Network_Settings:
        ASSERT_TRUE(Spin_Until([&] { return private_Root_And_Home.Network_Settings_Opened().size() > network_Before; }));
        EXPECT_EQ(private_Root_And_Home.Network_Settings_Opened().back(), row.result);
        break;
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

// The launch reads the window's settings and marks their items before the menu exists; the menu,
// made after the window's first frame, shows those marks.
TEST_F(LinuxPartsMenuActions, TheMenuShowsTheSettingsMarkedBeforeItWasMade) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setObject("Window Translucency", fnd::Value(0.4));
  defaults.setObject("Window Zoom", fnd::Value(1.25));
  defaults.setObject("Always On Top", fnd::Value(std::int64_t(1)));
  Start();
  QMenu* tools = parts.Get_Main_Menu()->Submenu("Tools");
  ASSERT_NE(tools, nullptr);
  auto checked_In = [&](const std::string& holder) {
    std::vector<std::string> checked;
    for (QAction* a : tools->actions())
      if (a->text().toStdString() == holder && a->menu())
        for (QAction* item : a->menu()->actions())
          if (item->isChecked()) checked.push_back(item->text().toStdString());
    return checked;
  };
  EXPECT_EQ(checked_In("Transparency"), std::vector<std::string>{"40%"});
  // The zoom the window took (the launch sizes it as its skin allows).
  const std::string zoom = std::to_string(std::lround(defaults.floatForKey("Window Zoom") * 100)) + "%";
  EXPECT_EQ(checked_In("Zoom"), std::vector<std::string>{zoom});
  bool on_Top = false;
  for (QAction* a : tools->actions())
    if (a->text().toStdString() == "Always On Top") on_Top = a->isChecked();
  EXPECT_TRUE(on_Top);
  for (const char* key : {"Window Translucency", "Window Zoom", "Always On Top"}) defaults.removeObjectForKey(key);
}

// The File menu's items in the main window's context menu, and Quit on Ctrl+Q.
TEST_F(LinuxPartsMenuActions, FileMenuIsInTheContextMenuAndQuitAnswersCtrlQ) {
  Start();
  // The launch leaves the Debug menu out, although the menu is made only after it asked.
  ASSERT_NE(parts.Get_Main_Menu(), nullptr);
  EXPECT_NE(parts.Get_Main_Menu()->Submenu("File"), nullptr);
  EXPECT_EQ(parts.Get_Main_Menu()->Submenu("Debug"), nullptr);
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
    // "dual": the whole world, the WiMAX modem with its 3G side.
    if (kind != "dual") {
      fnd::Value::Array devices;
      if (const fnd::Value::Array* all = world["USB Devices"].array())
        for (const fnd::Value& entry : *all)
          if (entry["Device"]["Kind"].toString() == kind) devices.push_back(entry);
      ASSERT_EQ(devices.size(), 1u);
      world.set("USB Devices", fnd::Value(devices));
    }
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
            {"##FOLK#", {}, {"Note : / openDataWindow: No device was found or selected yet for this command."}},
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

// The actions no menu item of this edition carries, as the main window's buttons, the settings
// window and the service commands reach them, without a modem: what each shows.
TEST_F(LinuxPartsMenuActions, ActionsWithoutAMenuItemReachTheirWork) {
  Start();
  struct Row {
    std::string action;
    std::vector<std::string> windows, alerts;
  };
  const std::string none = "Device Not Found / No device was found or selected yet for this command.";
  const std::vector<Row> rows = {
      {"openPRLWindow:", {}, {none}},
      {"openERIWindow:", {}, {none}},
      {"openUpdatePRLWindow:", {}, {}},
      {"doResetToFactorySettings:", {}, {}},
      {"doDisableCurrentDevcie:", {}, {}},
      {"doConnectionForProfile:", {}, {}},
      // This edition names no forum.
      {"showForums:", {}, {}},
      {"showNetNanny:", {}, {}},
      {"performSystemInfo:", {}, {"System Information"}},
      {"deminiaturizeMainWindow:", {}, {}},
      // This edition's skin has no Tidewell button: the button's alert.
      {"launchBeaconry:", {}, {controller.Get_Multilanguage_String("Main_This_Feature_Is_Unimplemented_1")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    Perform(row.action, "other_" + row.action.substr(0, row.action.size() - 1));
    ASSERT_EQ(seen.windows.size(), row.windows.size()) << ::testing::PrintToString(seen.windows);
    for (std::size_t i = 0; i < row.windows.size(); ++i) EXPECT_EQ(seen.windows[i].rfind(row.windows[i], 0), 0u) << seen.windows[i];
    ASSERT_EQ(seen.alerts.size(), row.alerts.size()) << ::testing::PrintToString(seen.alerts);
    for (std::size_t i = 0; i < row.alerts.size(); ++i) EXPECT_EQ(seen.alerts[i].rfind(row.alerts[i], 0), 0u) << seen.alerts[i];
  }
  EXPECT_FALSE(controller.Any_Line_Containing("not available in this build : "));
}

// Before the main window exists the device actions do nothing, while the about box, the mini
// browser and the network settings still open.
TEST_F(LinuxPartsMenuActions, BeforeTheMainWindowOnlyTheWindowlessActionsWork) {
  ASSERT_EQ(controller.Get_Current_Window(), nullptr);
  struct Row {
    std::string action;
    std::string window;  // the window's controller, or "" for none
  };
  const std::vector<Row> rows = {{"openAboutBox:", "NQLAboutWindowController"},
                                 {"openMiniBrowser:", "NQLMiniBrowserWindowController"},
                                 {"openSystemPrefs:", ""},
                                 {"openPRLWindow:", ""},
                                 {"openERIWindow:", ""},
                                 {"openSelectDeviceWindow:", ""},
                                 {"launchBeaconry:", ""},
                                 {"doResetToFactorySettings:", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    Perform(row.action, "before_main_window_" + row.action.substr(0, row.action.size() - 1));
    EXPECT_TRUE(seen.alerts.empty()) << ::testing::PrintToString(seen.alerts);
    if (row.window.empty()) {
      EXPECT_TRUE(seen.windows.empty()) << ::testing::PrintToString(seen.windows);
    } else {
      ASSERT_EQ(seen.windows.size(), 1u) << ::testing::PrintToString(seen.windows);
      EXPECT_EQ(seen.windows[0].rfind(row.window, 0), 0u) << seen.windows[0];
    }
  }
  EXPECT_TRUE(Spin_Until([&] { return !private_Root_And_Home.Network_Settings_Opened().empty(); }));
  EXPECT_FALSE(controller.Any_Line_Containing("not available in this build : "));
}

// The mini browser: one window, shown when made; the program's own pages in place (links
// followed there), web pages handed to the user's browser with a line saying so; a page loaded
// into the open window does not show it again; closed, the next call makes a new window. The
// start page is the setting when there is one.
TEST_F(LinuxPartsMenuActions, MiniBrowserShowsOwnPagesAndHandsWebPagesToTheBrowser) {
  Start();
  using application::NQLMiniBrowserWindowController;
  const std::string book = "file://" + fnd::Bundle::mainBundle()->resourcePath() + "/English.lproj/airdeck_Help/";
  controller.openMiniBrowser();
  NQLMiniBrowserWindowController* browser = NQLMiniBrowserWindowController::existing();
  ASSERT_NE(browser, nullptr);
  QWidget* window = browser->window();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(browser->Current_Page(), book + "index.html");
  EXPECT_EQ(window->windowTitle().toStdString(), "airdeck Help");
  EXPECT_NE(browser->browser->toPlainText().toStdString().find("airdeck"), std::string::npos);
  Spin(50);
  Shot(window, "mini_browser_start");

  // A link of the book: followed in place.
  Q_EMIT browser->browser->anchorClicked(QUrl("errors.html"));
  EXPECT_EQ(browser->Current_Page(), book + "errors.html");
  // A web link: the user's browser, and the window says so.
  const std::size_t before = private_Root_And_Home.Opened().size();
  Q_EMIT browser->browser->anchorClicked(QUrl("https://www.example.org/coverage"));
  ASSERT_TRUE(Spin_Until([&] { return private_Root_And_Home.Opened().size() > before; }));
  EXPECT_EQ(private_Root_And_Home.Opened().back(), "https://www.example.org/coverage");
  EXPECT_EQ(browser->Current_Page(), book + "errors.html");
  QLabel* status = window->findChild<QLabel*>("mStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text().toStdString(), "https://www.example.org/coverage was opened in your web browser.");
  Shot(window, "mini_browser_web_link");

  // Another page into the open (here hidden) window: loaded, not shown.
  window->hide();
  EXPECT_EQ(NQLMiniBrowserWindowController::sharedWindowController(book + "windows.html"), browser);
  EXPECT_EQ(browser->Current_Page(), book + "windows.html");
  EXPECT_FALSE(window->isVisible());
  // No page: nothing changes.
  NQLMiniBrowserWindowController::sharedWindowController(std::nullopt);
  EXPECT_EQ(browser->Current_Page(), book + "windows.html");

  // Closed: forgotten; the setting's start page in a new window.
  window->show();
  window->close();
  EXPECT_EQ(NQLMiniBrowserWindowController::existing(), nullptr);
  Spin(50);
  fnd::UserDefaults::standardUserDefaults().setObject("Mini Browser Start Page", fnd::Value(book + "windows.html"));
  controller.openMiniBrowser();
  NQLMiniBrowserWindowController* again = NQLMiniBrowserWindowController::existing();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->window()->isVisible());
  EXPECT_EQ(again->Current_Page(), book + "windows.html");
  fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Mini Browser Start Page");
  again->window()->close();
  Spin(50);
}

// The tray's menu, as the tray would show it (the offscreen desktop has no tray): the signal line,
// the Tools items, the File menu with the application's own items and the Help menu (the help book
// sends the user there for them); its items do what the menus' own items do.
TEST_F(LinuxPartsMenuActions, TrayMenuHoldsTheToolsFileAndHelpItems) {
  Start();
  EXPECT_FALSE(controller.Has_Status_Item());
  QMenu* tray = controller.Build_Status_Bar_Menu();
  ASSERT_NE(tray, nullptr);
  tray->popup(QPoint(30, 30));
  Spin(100);
  std::vector<std::string> titles;
  QMenu* file = nullptr;
  QMenu* help = nullptr;
  for (QAction* a : tray->actions()) {
    if (a->isSeparator()) continue;
    titles.push_back(a->text().toStdString());
    if (a->menu() && a->text() == "File") file = a->menu();
    if (a->menu() && a->text() == "Help") help = a->menu();
  }
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), controller.Get_Multilanguage_String("Signal Strength"));
  for (const char* wanted : {"Profiles\u2026", "Select Device\u2026", "Event History\u2026", "Load Skin\u2026", "File", "Help"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), wanted), titles.end()) << wanted << ::testing::PrintToString(titles);
  Shot(tray, "tray_menu");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> file_Titles;
  for (QAction* a : file->actions())
    if (!a->isSeparator()) file_Titles.push_back(a->text().toStdString());
  for (const char* wanted : {"About airdeck", "Settings\u2026", "Airplane Mode", "Auto Connect", "Quit"})
    EXPECT_NE(std::find(file_Titles.begin(), file_Titles.end(), wanted), file_Titles.end()) << wanted;
  ASSERT_NE(help, nullptr);
  std::vector<std::string> help_Titles;
  for (QAction* a : help->actions())
    if (!a->isSeparator()) help_Titles.push_back(a->text().toStdString());
  for (const char* wanted : {"airdeck Help", "Support Web Page", "Diagnostics Archive"})
    EXPECT_NE(std::find(help_Titles.begin(), help_Titles.end(), wanted), help_Titles.end()) << wanted;
  file->popup(QPoint(200, 30));
  Spin(100);
  Shot(file, "tray_menu_file");
  file->close();
  tray->close();

  // The copies act: Event History opens its window, Auto Connect changes the setting, About shows the box.
  auto trigger = [&](QMenu& menu, const std::string& title) {
    seen = {};
    shot_Name = "tray_" + title.substr(0, title.find_first_of(" \u2026"));
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    bool found = false;
    for (QAction* a : menu.actions())
      if (a->text().toStdString() == title) {
        found = true;
        a->trigger();
      }
    EXPECT_TRUE(found) << title;
    Spin(150);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !before.count(w) && !qobject_cast<QMenu*>(w)) Note_And_Close(w);
  };
  Q_EMIT tray->aboutToShow();
  trigger(*tray, "Event History\u2026");
  EXPECT_TRUE(Contains(seen.windows, "NQLEventHistoryManagerWindowController")) << ::testing::PrintToString(seen.windows);
  const bool auto_Connect = sal::NQLSettings::isPreferenceSet("Auto Connect", false);
  Q_EMIT file->aboutToShow();
  trigger(*file, "Auto Connect");
  EXPECT_NE(sal::NQLSettings::isPreferenceSet("Auto Connect", false), auto_Connect);
  trigger(*file, "About airdeck");
  EXPECT_TRUE(Contains(seen.windows, "NQLAboutWindowController")) << ::testing::PrintToString(seen.windows);
}

// The main window's GPS menu: off, on and with NMEA output, one menu kept.
TEST_F(LinuxPartsMenuActions, GPSMenuHasItsThreeModes) {
  Start();
  QMenu* gps = controller.getGPSPopupMenu();
  ASSERT_NE(gps, nullptr);
  EXPECT_EQ(controller.getGPSPopupMenu(), gps);
  std::vector<std::string> titles;
  for (QAction* a : gps->actions()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"GPS Off", "GPS On", "GPS On with NMEA Output"}));
}

// Without an opener, a browser or any of the known network settings programs, the user is told
// what could not be opened (and the log says it too).
TEST_F(LinuxPartsMenuActions, WhatCannotBeOpenedIsToldInAnAlert) {
  Start();
  const std::string empty = private_Root_And_Home.home + "/empty-bin";
  std::filesystem::create_directories(empty);
  const std::string path = Env("PATH");
  ::setenv("PATH", empty.c_str(), 1);
  struct Row {
    std::string menu, action, alert;
  };
  const std::vector<Row> rows = {
      {"Tools", "openSystemPrefs:",
       "Cannot Open / The network settings could not be opened: none of gnome-control-center, systemsettings, "
       "systemsettings5, nm-connection-editor is installed."},
      {"Help", "openHelpURL:", "Cannot Open / http://support.ostrowave.example/airdeck could not be opened: no web browser"},
      {"Help", "openHelp:", "/airdeck_Help/index.html could not be opened: no web browser"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    ASSERT_TRUE(Choose(row.menu, row.action, "cannot_open_" + row.action.substr(0, row.action.size() - 1)));
    EXPECT_TRUE(Contains(seen.alerts, row.alert)) << ::testing::PrintToString(seen.alerts);
    EXPECT_EQ(seen.alerts.size(), 1u);
  }
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(controller.Any_Line_Containing("Cannot open the network settings : none of gnome-control-center"));
  EXPECT_TRUE(private_Root_And_Home.Network_Settings_Opened().empty());
  EXPECT_TRUE(private_Root_And_Home.Opened().empty());
}

// The device chooser on the simulated WiMAX modem: its name and port; OK without a selected row
// changes nothing, OK on its row makes it the current device.
TEST_F(LinuxPartsServiceCommands, DeviceChooserListsTheAttachedModem) {
  Start_With_Card("WiMAX");
  devices::DeviceController* card = parts.Current_Device_Controller();
  ASSERT_NE(card, nullptr);
  for (bool select : {false, true}) {
    SCOPED_TRACE(select);
    bool checked = false;
    QTimer::singleShot(100, [&] {
      auto* dialog = qobject_cast<QWidget*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* list = dialog->findChild<QTableWidget*>("mDeviceList");
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->rowCount(), 1);
      EXPECT_EQ(list->item(0, 0)->text().toStdString(), card->productName().value_or("Empty"));
      EXPECT_EQ(list->item(0, 1)->text().toStdString(), card->driverFilePath().value_or("Empty"));
      EXPECT_EQ(dialog->windowTitle().toStdString(), "Select Device");
      if (select) list->selectRow(0);
      Shot(dialog, select ? "device_chooser_selected" : "device_chooser");
      checked = true;
      dialog->findChild<QPushButton*>("mOKButton")->click();
    });
    watchdog.stop();
    controller.openSelectDeviceWindow();
    watchdog.start();
    EXPECT_TRUE(checked);
    EXPECT_EQ(parts.Current_Device_Controller(), card);
  }
}

// The PRL file window refuses the WiMAX modem (it takes no PRL); the ERI file window asks only
// for the master lock; disabling the current device disables the modem itself (it has no other
// side).
TEST_F(LinuxPartsServiceCommands, FileWindowsAndDisablingOnTheWiMAXModem) {
  Start_With_Card("WiMAX");
  const std::string unsupported =
      "Unsupported Device. / This device or mode does not support PRL updates. If this is a Dual-Mode device, please "
      "switch to 3G mode and try again.";
  Perform("openPRLWindow:", "wimax_openPRLWindow");
  EXPECT_TRUE(seen.windows.empty()) << ::testing::PrintToString(seen.windows);
  EXPECT_EQ(seen.alerts, std::vector<std::string>{unsupported});
  Perform("openERIWindow:", "wimax_openERIWindow");
  EXPECT_EQ(seen.alerts, std::vector<std::string>{});
  ASSERT_EQ(seen.windows.size(), 1u) << ::testing::PrintToString(seen.windows);
  EXPECT_EQ(seen.windows[0].rfind("NQLMasterLockWindowController", 0), 0u) << seen.windows[0];
  devices::DeviceController* card = parts.Current_Device_Controller();
  ASSERT_NE(card, nullptr);
  Perform("doDisableCurrentDevcie:", "wimax_disable");
  EXPECT_TRUE(controller.Any_Line_Containing("Disable Device"));
  EXPECT_FALSE(controller.Any_Line_Containing("Disable WiMAX"));
}

// On the 3G side of the dual-mode modem, Tools > Update PRL… opens the PRL file window, Update ERI…
// the master lock before its window, and the device chooser lists both sides.
TEST_F(LinuxPartsServiceCommands, PRLFileWindowOnTheThreeGSide) {
  Start_With_Card("dual");
  controller.switchToCDMA();
  auto on_3G = [&] {
    devices::DeviceController* d = parts.Current_Device_Controller();
    return d && d->getHardwareCatagory() == "CDMA Devices" && d->isSDKStarted() && !d->isConnected();
  };
  for (int i = 0; i < 400 && !on_3G(); ++i) {
    clock->advance(0.5);
    Spin(20);
  }
  ASSERT_TRUE(on_3G()) << "the switch to 3G never happened";
  for (int i = 0; i < 10; ++i) {
    clock->advance(0.5);
    Spin(20);
  }
  ASSERT_TRUE(Choose("Tools", "openPRLWindow:", "prl_file_window_3G"));
  EXPECT_EQ(seen.alerts, std::vector<std::string>{});
  ASSERT_EQ(seen.windows.size(), 1u) << ::testing::PrintToString(seen.windows);
  EXPECT_EQ(seen.windows[0].rfind("NQLDownloaderWindowController", 0), 0u) << seen.windows[0];
  // Update ERI… asks for the master lock's code first; closed unanswered, no ERI window follows.
  ASSERT_TRUE(Choose("Tools", "openERIWindow:", "eri_file_window_3G"));
  EXPECT_EQ(seen.alerts, std::vector<std::string>{});
  ASSERT_EQ(seen.windows.size(), 1u) << ::testing::PrintToString(seen.windows);
  EXPECT_EQ(seen.windows[0].rfind("NQLMasterLockWindowController", 0), 0u) << seen.windows[0];
  // With the card's code (its store's unlock code, 0 in this world) the ERI file window opens.
  watchdog.stop();
  std::vector<std::string> shown;
  QTimer answerer;
  answerer.setInterval(50);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    const std::string kind = Describe_Window(modal);
    shown.push_back(kind);
    if (kind.rfind("NQLMasterLockWindowController", 0) == 0) {
      if (auto* entry = modal->findChild<QLineEdit*>()) entry->setText("000000");
      for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
      return;
    }
    Shot(modal, "eri_file_window_3G_unlocked");
    modal->close();
  });
  answerer.start();
  controller.Perform_Menu_Action({"openERIWindow:", 21, "", false});
  answerer.stop();
  watchdog.start();
  ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[1].rfind("NQLDownloaderWindowController", 0), 0u) << shown[1];

  Perform("openSelectDeviceWindow:", "device_chooser_dual");
  ASSERT_EQ(seen.windows.size(), 1u) << ::testing::PrintToString(seen.windows);
  EXPECT_EQ(seen.windows[0].rfind("NQLSelectDeviceWindowController", 0), 0u) << seen.windows[0];
}

}  // namespace
