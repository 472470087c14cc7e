// The real controller parts' launched programs: the DHCP-server query after a connection is a
// monitored launch stepped by the slow timer's monitored-launch step, and a launched program's
// window is looked up by its process (on the offscreen platform there is none to raise).

#include "application/Linux_Controller_Parts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Clock.h"
#include "platform/Paths.h"
#include "support/Linux_Parts_Test_Support.h"

namespace {

using application::Linux_Controller_Parts;

using application_test::Logging_Controller;
using application_test::Qt_App;

class LinuxPartsLaunches : public ::testing::Test {
 protected:
  void SetUp() override {
    Qt_App();
    controller.Register_As_Controller();
    parts.Set_Controller(&controller);
  }
  void TearDown() override {
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }
  static void Write_Lease(const std::string& interface_Name, const std::string& server) {
    const std::string folder = platform::Paths::root() + "/var/lib/dhcp";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/dhclient." + interface_Name + ".leases")
        << "lease {\n  interface \"" << interface_Name << "\";\n  option dhcp-server-identifier " << server << ";\n}\n";
  }

  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Linux_Controller_Parts parts{loop};
  Logging_Controller controller{parts, loop};
};

TEST_F(LinuxPartsLaunches, DhcpServerQueryIsAMonitoredLaunchSteppedByTheSlowTimer) {
  ASSERT_TRUE(parts.Make_Update_Manager());
  parts.Make_Monitored_Launches();
  Write_Lease("adtest0", "10.9.8.7");
  const std::string failed = "Monitored_Launch_Get_DHCP_IP completed - had ERRORS !!! result code = 1";
  struct Case {
    const char* interface_Name;
    bool lease_Found;
  };
  for (const Case& c : {Case{"adtest0", true}, Case{"adtest1", false}, Case{"", false}}) {
    SCOPED_TRACE(c.interface_Name);
    controller.lines.clear();
    controller.Launch_New_Connect_Info_Tasks(nullptr, c.interface_Name);
    // Launched at once; its end is noticed by the next step of the monitored launches.
    EXPECT_EQ(controller.Count("Task Launch failed."), 0);
    EXPECT_EQ(controller.Count(failed), 0);
    parts.Advance_Monitored_Launches();
    EXPECT_EQ(controller.Count(failed), c.lease_Found ? 0 : 1);
    // Nothing more to notice afterwards.
    parts.Advance_Monitored_Launches();
    EXPECT_EQ(controller.Count(failed), c.lease_Found ? 0 : 1);
  }
  // Without the launches nothing is started and nothing breaks.
  parts.Release_Monitored_Launches();
  controller.lines.clear();
  controller.Launch_New_Connect_Info_Tasks(nullptr, "adtest1");
  parts.Advance_Monitored_Launches();
  controller.Abort_New_Connect_Info_Tasks(nullptr);
  EXPECT_TRUE(controller.lines.empty());
}

TEST_F(LinuxPartsLaunches, LaunchedProgramsWindowIsLookedUpByProcess) {
  // A process that has ended, to have an id that no longer exists.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  struct Case {
    std::int32_t pid;
    int result;
  };
  // The tests run on the offscreen platform: a running process has no window that can be found.
  for (const Case& c : {Case{::getpid(), -609}, Case{ended, -600}, Case{0, -600}, Case{-1, -600}}) {
    std::uint64_t process = 77;
    EXPECT_EQ(parts.Get_Process_For_Pid(c.pid, &process), c.result) << "pid " << c.pid;
    EXPECT_EQ(process, 77u);
  }
  EXPECT_EQ(parts.Set_Front_Process(0x400001), -609);
  EXPECT_EQ(parts.Set_Front_Process(0), -609);
}

}  // namespace
