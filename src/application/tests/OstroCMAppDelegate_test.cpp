// The edition controller's diagnostics service: the real fieldprobe executable of the bundle,
// started without arguments and stopped with SIGTERM; copies left by an earlier run ended at
// launch; stopped around a firmware update. Copies under a name of the test's own keep the
// leftover search from touching any other fieldprobe on the machine.

#include "application/OstroCMAppDelegate.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "application/tests/support/Recording_Controller_Parts.h"
#include "application/tests/support/Recording_Device_Update_Parts.h"
#include "foundation/Clock.h"
#include "support/TempFolder.h"

namespace {

using application::OstroCMAppDelegate;
using application_test::Recording_Controller_Parts;

std::string Bundle_Fieldprobe() {
  const char* dir = std::getenv("AIRDECK_TEST_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/airdeck.app/Contents/MacOS/fieldprobe";
}

// Waits (real time, for another process) until `done` or about 10 s.
bool Wait_Until(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

bool Alive(pid_t pid) {
  // A zombie child still answers kill(0); reap-aware check through /proc.
  std::string state;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Whether `pid` runs the program at `path` as the service's leftovers are looked for: under that
// program's name, with its environment (which names the run root it belongs to). A launch returns
// once the child has its new program; the kernel names it and sets its environment up a moment later.
bool Runs(pid_t pid, const std::string& path) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::error_code error;
  const std::filesystem::path running = std::filesystem::read_symlink(process + "/exe", error);
  if (error || running != std::filesystem::weakly_canonical(path, error) || error) return false;
  std::string name;
  std::getline(std::ifstream(process + "/comm"), name);
  if (name != std::filesystem::path(path).filename().string().substr(0, 15)) return false;
  std::ifstream environment(process + "/environ", std::ios::binary);
  std::string first_Entry;
  std::getline(environment, first_Entry, '\0');
  return !first_Entry.empty() && Alive(pid);
}

class Edition_Parts : public application::Ostro_Edition_Parts {
 public:
  std::string path;
  bool valid_Connection = false;
  bool browser = true;
  std::vector<std::string> opened;
  std::vector<std::string> calls;
  std::string Diagnostics_Service_Path() override { return path; }
  bool Any_Valid_Connection() override { return valid_Connection; }
  bool Open_URL(const std::string& url) override {
    if (!browser) return false;
    opened.push_back(url);
    return true;
  }
};

class AppControllerDiagnosticsService : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  Edition_Parts edition;
  testsupport::TempFolder folder{"airdeck-fieldprobe"};
  std::string service_Name = "fpt" + std::to_string(::getpid());

  // The copies a test starts itself; whatever a test leaves running ends with it (a copy would
  // outlive the test program otherwise).
  std::vector<std::shared_ptr<fnd::Task>> started;

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Bundle_Fieldprobe())) << Bundle_Fieldprobe();
    edition.path = folder.path() + "/" + service_Name;
    std::filesystem::copy_file(Bundle_Fieldprobe(), edition.path);
  }
  void TearDown() override {
    for (const std::shared_ptr<fnd::Task>& task : started)
      if (task->isRunning()) {
        task->terminate();
        task->waitUntilExit();
      }
  }
  std::shared_ptr<fnd::Task> Start_Copy(const std::string& path) {
    auto task = fnd::Task::create();
    task->setLaunchPath(path);
    task->setStandardOutput(fnd::Task::Io::null());
    task->setStandardError(fnd::Task::Io::null());
    EXPECT_TRUE(task->launch(&loop).ok);
    started.push_back(task);
    return task;
  }
  std::shared_ptr<fnd::Task> Start_Leftover() { return Start_Copy(edition.path); }
};

TEST_F(AppControllerDiagnosticsService, RunsFromLaunchUntilQuit) {
  OstroCMAppDelegate controller(parts, edition, loop);
  controller.awakeFromNib();
  controller.applicationWillFinishLaunching();
  ASSERT_TRUE(controller.diagnosticsTask());
  pid_t pid = controller.diagnosticsTask()->processIdentifier();
  EXPECT_TRUE(controller.diagnosticsTask()->arguments().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(Alive(pid));
  controller.applicationWillTerminate();
  EXPECT_FALSE(controller.diagnosticsTask());
  EXPECT_TRUE(Wait_Until([&] { return !Alive(pid); }));
}

TEST_F(AppControllerDiagnosticsService, LeftoverCopiesAreEndedBeforeANewOneStarts) {
  auto first = Start_Leftover();
  auto second = Start_Leftover();
  ASSERT_TRUE(Wait_Until([&] {
    return Runs(first->processIdentifier(), edition.path) && Runs(second->processIdentifier(), edition.path);
  }));
  OstroCMAppDelegate controller(parts, edition, loop);
  controller.awakeFromNib();
  controller.applicationWillFinishLaunching();
  EXPECT_TRUE(Wait_Until([&] { return !first->isRunning() && !second->isRunning(); }));
  ASSERT_TRUE(controller.diagnosticsTask());
  EXPECT_TRUE(controller.diagnosticsTask()->isRunning());
  controller.applicationWillTerminate();
}

TEST_F(AppControllerDiagnosticsService, AServiceOfTheSameNameFromAnotherPlaceIsLeftRunning) {
  // Another bundle's service (another copy of the program, or another program) under the same name.
  testsupport::TempFolder elsewhere{"airdeck-fieldprobe-other"};
  std::string other_Path = elsewhere.path() + "/" + service_Name;
  std::filesystem::copy_file(Bundle_Fieldprobe(), other_Path);
  auto other = Start_Copy(other_Path);
  auto leftover = Start_Leftover();
  ASSERT_TRUE(Wait_Until([&] {
    return Runs(other->processIdentifier(), other_Path) && Runs(leftover->processIdentifier(), edition.path);
  }));
  OstroCMAppDelegate controller(parts, edition, loop);
  controller.awakeFromNib();
  controller.applicationWillFinishLaunching();
  EXPECT_TRUE(Wait_Until([&] { return !leftover->isRunning(); }));
  EXPECT_TRUE(other->isRunning());
  controller.applicationWillTerminate();
  other->terminate();
  other->waitUntilExit();
}

TEST_F(AppControllerDiagnosticsService, QuitAfterTheServiceEndedSendsNothing) {
  OstroCMAppDelegate controller(parts, edition, loop);
  controller.launchDiagnosticsTask();
  std::shared_ptr<fnd::Task> task = controller.diagnosticsTask();
  ASSERT_TRUE(task);
  task->terminate();
  task->waitUntilExit();
  controller.applicationWillTerminate();
  EXPECT_EQ(controller.diagnosticsTask(), task);
}

TEST_F(AppControllerDiagnosticsService, FirmwareUpdateStopsAndRestartsTheService) {
  // The device's SDK is stopped before the service and started again before it.
  application_test::Recording_Device_Update_Parts devices;
  devices.device.present = true;
  devices.device.sdk_Started = true;
  parts.device_Updates = &devices;
  for (bool running_Before : {true, false}) {
    SCOPED_TRACE(running_Before);
    devices.calls.clear();
    OstroCMAppDelegate controller(parts, edition, loop);
    if (running_Before) controller.launchDiagnosticsTask();
    std::shared_ptr<fnd::Task> before = controller.diagnosticsTask();
    controller.firmwareUpdatePreflight(application::Update_Device_Role::Ready);
    EXPECT_TRUE(devices.called("stopSDK"));
    EXPECT_FALSE(controller.diagnosticsTask());
    if (before) EXPECT_TRUE(Wait_Until([&] { return !before->isRunning(); }));
    EXPECT_FALSE(devices.called("startSDK"));
    controller.firmwareUpdatePostflight(application::Update_Device_Role::Current);
    EXPECT_TRUE(devices.called("startSDK"));
    ASSERT_TRUE(controller.diagnosticsTask());
    EXPECT_TRUE(controller.diagnosticsTask()->isRunning());
    controller.terminateDiagnosticsTask();
  }
  parts.device_Updates = nullptr;
}

TEST_F(AppControllerDiagnosticsService, NoServiceInTheBundleStartsNothing) {
  edition.path = folder.path() + "/missing";
  OstroCMAppDelegate controller(parts, edition, loop);
  controller.launchDiagnosticsTask();
  EXPECT_FALSE(controller.diagnosticsTask());
  EXPECT_TRUE(parts.log.empty());
}

TEST_F(AppControllerDiagnosticsService, AccountPageOpensOnlyWithALinkAndAConnection) {
  OstroCMAppDelegate controller(parts, edition, loop);
  controller.showMyAccount();
  EXPECT_TRUE(parts.logged("showMyAccount not supported : OstroWave.MyAccount.Link missing in XML!"));
  controller.openStringURLIfConnected("https://example.net/account");
  EXPECT_TRUE(edition.opened.empty());
  edition.valid_Connection = true;
  controller.openStringURLIfConnected("https://example.net/account");
  EXPECT_EQ(edition.opened, (std::vector<std::string>{"https://example.net/account"}));
  EXPECT_TRUE(parts.logged("Launching URL with browser : https://example.net/account"));
  EXPECT_TRUE(parts.alerts.empty());
  // Without a browser to hand the page to, the user is told (the texts are the strings tables', in
  // the program's bundle: Linux_Controller_Parts_Menu_Actions_test reads them).
  edition.browser = false;
  controller.openStringURLIfConnected("https://example.net/usage");
  EXPECT_EQ(parts.alerts.size(), 1u);
}

}  // namespace
