// Start-up of the program with its real objects (no recording fake): the controller runs its launch
// moments on Linux_Controller_Parts in a private machine root and home, and each row of the table
// below checks what one start-up step or one attach phase leaves behind — files made, lines written
// to the debug log, objects present, window state. Alerts that start-up shows are answered and
// recorded, so a step that falls back to its alert shows up as a failed row.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "application/Application_Delegate.h"
#include "application/Linux_Controller_Parts.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"
#include "foundation/UserDefaults.h"
#include "main_window/Drawer_Manager.h"
#include "update_content/Update_Manager_Receipts.h"
#include "main_window/Variable_String_Replacement.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_View.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"

namespace {

// The fallback stands in for an unset variable only; one that is set but empty comes back as an
// empty string.
std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// QApplication keeps references to argc and argv for its whole life, so they are static. The
// object is made on the first call and deliberately left undeleted, so no Qt teardown runs among
// the static destructors at exit.
QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "airdeck";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The controller as the program makes it, with every debug-log line also kept for the test (under a
// lock: the device libraries' threads log too).
class Observed_Controller : public application::TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  // Overrides the controller's logging to keep a copy of the message before passing it on. The
  // inner block releases the lock before the base class runs: the mutex is not recursive, so a
  // base call that logged again through this override would otherwise deadlock.
  void Log_Error(const std::string& message, const std::string& module) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      lines.push_back(message);
    }
    TarvelCMAppDelegate::Log_Error(message, module);
  }
  // Matches a whole line exactly; for a line with a variable tail use Logged_Starting.
  bool Logged(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mu);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // rfind with position 0 can match only at the beginning, so this is a prefix test that does not
  // search the rest of the line.
  bool Logged_Starting(const std::string& start) const {
    std::lock_guard<std::mutex> lock(mu);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }

 private:
  // Guards lines; mutable so that the const queries can lock it.
  mutable std::mutex mu;
  std::vector<std::string> lines;
};

// True for an existing regular file. stat follows symbolic links, so a link to a regular file
// counts, while a folder, an empty path or a failed stat gives false.
bool Is_File(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class Startup_Steps : public ::testing::Test {
 protected:
  // Runs once before the tests of the suite: the QApplication must exist before any widget is
  // made, and the shared folders must be there before the controller starts.
  static void SetUpTestSuite() {
    Qt_App();
    const std::string root = Env("AIRDECK_ROOT");
    for (const char* shared : {"var/lib/airdeck", "var/cache/airdeck", "etc/airdeck", "var/log/airdeck", "run"}) {
      // The mode is set by chmod afterwards because folders are created subject to the umask.
      // 02775 makes them group-writable and has new files inherit the folder's group.
      std::filesystem::create_directories(root + "/" + shared);
      ::chmod((root + "/" + shared).c_str(), 02775);
    }
    ::unsetenv("AIRDECK_SCENARIO");  // no simulated devices: start-up alone
    fnd::Bundle::setMainBundlePath(Env("AIRDECK_TEST_BINARY_DIR") + "/airdeck.app");
  }
};

// Builds and wires the real objects, calls the launch moments directly instead of running the
// application's loop, and then evaluates the table against what they left behind.
TEST_F(Startup_Steps, EachStepLeavesItsEffectInTheRealProgram) {
  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::QtBridge bridge(loop);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // Any alert start-up shows is recorded and closed, so that a modal run cannot hang the test.
  std::vector<std::string> alerts;
  // The callback holds references to alerts, which is declared before it and outlives it; the
  // Release guard below stops the timer before either goes away.
  std::shared_ptr<fnd::Timer> answerer = loop.scheduleTimer(0.1, true, [&](fnd::Timer&) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
      alerts.push_back(modal->windowTitle().toStdString());
      modal->close();
    }
  }, fnd::Mode::Common());

  application::Linux_Controller_Parts parts(loop);
  application::Application_Delegate delegate;
  Observed_Controller controller(parts, loop, &app);
  // Declared after the objects it refers to, so it is destroyed first, while they are all still
  // alive. It also runs when the ASSERT on an abandoned start-up leaves the test early.
  struct Release {
    application::Linux_Controller_Parts& parts;
    fnd::Application& app;
    application::Application_Delegate& delegate;
    std::shared_ptr<fnd::Timer>& answerer;
    // The timer stops first, then the application and the delegate let go of their targets. The
    // parts are released while their controller is still set, and only then is that pointer
    // cleared.
    ~Release() {
      answerer->invalidate();
      app.setDelegate(nullptr);
      delegate.Set_Main_Window_Delegate(nullptr);
      parts.Release_All();
      parts.Set_Controller(nullptr);
    }
  } release{parts, app, delegate, answerer};
  // The links are made in both directions before the first launch moment: the parts know the
  // controller, and the application reaches it through the delegate.
  parts.Set_Controller(&controller);
  controller.Register_As_Controller();
  delegate.Set_Main_Window_Delegate(&controller);
  app.setDelegate(&delegate);

  controller.awakeFromNib();
  delegate.applicationWillFinishLaunching(app);
  delegate.applicationDidFinishLaunching(app);
  // An abandoned start-up ends the test here, as the rows would only report consequences of it.
  ASSERT_FALSE(controller.Get_Startup_Abandoned());

  const std::string root = Env("AIRDECK_ROOT");
  const std::string home = Env("HOME");
  // The cast gives null for a missing view or one of another type; backpanel is then null too, and
  // the B6/W7 row fails instead of crashing.
  auto* view = dynamic_cast<main_window::Window_Backpanel_View*>(parts.Main_Window_View());
  main_window::Window_Backpanel* backpanel = view ? view->Get_Backpanel() : nullptr;

  // One check: the step's label, what is expected in words for the failure message, and the
  // predicate that decides.
  struct Row {
    const char* step;
    const char* checks;
    std::function<bool()> holds;
  };
  // The predicates capture locals by reference and run only in the loop below, after launch. Those
  // that fetch an object test the pointer first, so a missing part fails its own row and the
  // others are still checked.
  const std::vector<Row> rows = {
      {"A0", "the log file header is built once the debug log is open",
       [&] { return !controller.Get_Log_File_Header().empty(); }},
      {"A7", "the machine-wide registry object exists on the registry cache file",
       [&] {
         auto* r = parts.Get_Registry_Item_Management();
         return r && Is_File(r->Registry_File_Path()) && r->Registry_File_Path().rfind(root, 0) == 0;
       }},
      {"A8", "the per-user registry lies in this user's support folder",
       [&] {
         auto* r = parts.Get_User_Preference_Local_Item_Management();
         return r && r->Registry_File_Path().rfind(home, 0) == 0 &&
                r->Registry_File_Path().find("user_Specific_Registry.plist") != std::string::npos;
       }},
      {"A11", "the template expander expands a token", [&] {
         // Any change to the text counts as expansion; the value put in place of the token is not
         // checked.
         auto* tokens = parts.Get_Variable_String_Replacement();
         return tokens && tokens->Parse_And_Replace_String_Tokens(std::string("x$Latitude")) != "x$Latitude";
       }},
      {"A12", "the default carrier of the GPRS network file is logged",
       [&] { return controller.Logged("Default Carrier = Ostrowave 3G , dialup # = *99#"); }},
      {"B3-B4", "the installation identity is read into the controller (a GUID serial and the install date)",
       [&] {
         // The whole serial must be upper-case hexadecimal in groups of 8-4-4-4-12; lower-case
         // digits or surrounding braces fail. The controller's two accessors must also return the
         // same serial.
         static const std::regex guid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
         const auto& serial = controller.applicationSerialNumber();
         return serial && std::regex_match(*serial, guid) && controller.Get_Md5_GUI_Product_Serial() == *serial &&
                !controller.Get_Md5_GUI_Product_Claimed_Install_Date().empty();
       }},
      {"B5", "the launch drawer's manager is made with the main window", [&] { return parts.Get_Drawer_Manager() != nullptr; }},
      {"B6/W7", "the back panel knows the drawer manager", [&] {
         return backpanel && backpanel->getDrawerManager() == static_cast<void*>(parts.Get_Drawer_Manager());
       }},
      {"B10/C2", "the drawer manager finished its hand-shakes", [&] {
         main_window::Drawer_Manager* m = parts.Get_Drawer_Manager();
         return m && m->Get_Has_Finished_Awake_From_Nib_Handshake() && m->Get_Has_Finished_App_Will_Finish_Launching_Handshake();
       }},
      {"W7", "the drawer is attached to the window", [&] {
         return parts.Get_Drawer_Manager() && parts.Get_Drawer_Manager()->Get_Drawer_Already_Attached();
       }},
      {"B11", "the override area agrees with the update registry (no divergent-path line)",
       [&] {
         // The first condition proves that the step ran and logged its result; without it, the
         // absence of the error line would prove nothing.
         return controller.Logged_Starting("resource_Override_Str: ") &&
                !controller.Logged("ERROR ! : bug in Get_Best_External_User_Storage_File_Path has divergent path ! ");
       }},
      {"W1", "the connection clock is hidden by default", [&] {
         // The key must be present as well as zero, so a lookup that yields 0 for an absent key
         // cannot pass as the default.
         fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
         return defaults.hasKey("Display Connection Timer") && defaults.integerForKey("Display Connection Timer") == 0;
       }},
      {"D5", "the eternal registry object exists", [&] { return parts.Get_Registry_Eternal_Item_Management() != nullptr; }},
      {"D6", "the update receipts database lies in the resource override area", [&] {
         auto* receipts = parts.Get_Update_Manager_Receipts();
         // Exactly one folder level may stand between the override area and the database:
         // Resources_Optional_Overrides/X/Updates_Database.plist matches,
         // X/Y/Updates_Database.plist does not.
         const std::regex in_Override(".*/Resources_Optional_Overrides/[^/]+/Updates_Database\\.plist$");
         // A missing object or path becomes an empty string, which Is_File rejects.
         const std::string path = receipts && receipts->Get_Registry_File_Path() ? *receipts->Get_Registry_File_Path() : "";
         return Is_File(path) && path.rfind(root, 0) == 0 && std::regex_match(path, in_Override);
       }},
      {"D7", "start-up showed no registry alert", [&] { return alerts.empty(); }},
      {"C", "start-up ran to its end", [&] { return controller.Logged("applicationDidFinishLaunching - running"); }},
  };
  // EXPECT keeps the loop going after a failed row, and the trace puts the step's label and
  // description into its message.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.step) + ": " + row.checks);
    EXPECT_TRUE(row.holds());
  }
  // Row D7 says only that some alert appeared; this names each one by its window title.
  for (const std::string& alert : alerts) ADD_FAILURE() << "alert shown: " << alert;
}

}  // namespace
