// Monitored launches: start once per request, redundant requests, watching to the end and abort,
// finding Tidewell by version, the hotspot importer's arguments and follow-up, and the DHCP server
// address read from lease fixtures.
#include "main_window/Monitored_Launches.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Task.h"
#include "platform/Paths.h"
#include "support/Drawer_Fakes.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Downloader_Controller_Host.h"
#include "update_client/Update_Manager_File_Downloader.h"

namespace {

using main_window::Monitored_Launch_Get_DHCP_IP;
using main_window::Monitored_Launch_Hotspot_Importer;
using main_window::Monitored_Launch_Tidewell;

// The path needs at least one slash, since everything before the last one is created as the parent
// folder.
void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  fnd::files::createDirectories(path.substr(0, path.find_last_of('/')));
  // The stream is a temporary, so the file is flushed and closed when this statement ends. That
  // matters for the scripts, because Linux refuses to execute a file that is still open for
  // writing.
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// An application bundle whose executable runs `script`.
void Make_Bundle(const std::string& path, const std::string& identifier, const std::string& version, const std::string& script) {
  fnd::files::createDirectories(path + "/Contents/MacOS");
  fnd::plist::writeFile(path + "/Contents/Info.plist",
                        fnd::Value::dictionaryOf({{"CFBundleIdentifier", identifier},
                                                  {"CFBundleVersion", version},
                                                  {"CFBundleExecutable", "tool"}}));
  // The name has to match the CFBundleExecutable entry written above, and without the execute bits
  // the script could not be started.
  Write(path + "/Contents/MacOS/tool", "#!/bin/sh\n" + script + "\n", 0755);
}

// Waits (outside any timer) for the child to end so that the next steps see it ended.
void Wait_For_End(const main_window::Monitored_Launches& launch) {
  // Returns at once when no task was started. Otherwise it blocks until the child has exited, so
  // the number of steps a test needs does not depend on how fast the script runs.
  if (auto task = launch.Get_System_Task().executable_Task) task->waitUntilExit();
}

// The controller with the program's update manager: the launches start and poll their tasks through
// its task operations, which make its objects (the file downloader with the program's own host) on
// first use. Without an update manager nothing would launch at all.
struct Launch_Controller : drawer_test::Controller, app::Controller_Update_Services_Defaults {
  update_client::Update_Manager* Get_Update_Manager() override { return update_Manager_Object.get(); }
  // Turns false once a test resets the manager, which is how the case without an update manager is
  // produced.
  bool Has_Update_Manager() override { return update_Manager_Object != nullptr; }
  // Declared before the manager on purpose: members are destroyed in reverse order, and the
  // downloader owned by the manager keeps a pointer to this host.
  update_client::Update_Manager_Downloader_Controller_Host host;
  std::unique_ptr<update_client::Update_Manager> update_Manager_Object;
};

class Monitored_Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    drawer_test::Use_Private_Preferences();
    // The delegate is a global pointer to this fixture's controller, which the launches report to.
    // TearDown clears it so that it does not outlive the controller.
    app::Set_Tarvel_CM_App_Delegate(&controller);
    update_client::Update_Manager::Worker_Factories factories;
    // The factory runs only when the manager first needs its downloader, not here, so the captured
    // fixture has to stay alive as long as the manager.
    factories.make_Downloader = [this] { return std::make_unique<update_client::Update_Manager_File_Downloader>(&controller.host); };
    controller.update_Manager_Object = std::make_unique<update_client::Update_Manager>(nullptr, std::move(factories));
    // Tests of this file may run at once (one process each): every test has a folder of its own.
    base = std::string(std::getenv("HOME")) + "/monitored-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run would otherwise be found as bundles or leases and change the
    // results.
    fnd::files::removeTree(base);
    fnd::files::createDirectories(base);
    // This path decides what counts as beside the application: bundles in base/apps. The version
    // below is the own version that the search for Tidewell prefers.
    controller.bundle_Path = base + "/apps/airdeck.app";
    controller.bundle_Version = "1.2.3.4";
    controller.executable_Name = "airdeck";
  }
  void TearDown() override { app::Set_Tarvel_CM_App_Delegate(nullptr); }

  Launch_Controller controller;
  std::string base;
};

// A request only marks the launch as wanted; Advance_State does the work. One run takes three
// steps: the first starts the task, the second notices that it ended and the third reports the
// result. Two requests before the first step therefore lead to a single start.
TEST_F(Monitored_Launch, TwoRequestsBeforeAStepStartTheTaskOnceAndItIsWatchedToItsEnd) {
  Make_Bundle(base + "/apps/Beaconry.app", "com.q-lattice.TidewellApp", "1.2.3.4", "exit 3");
  Monitored_Launch_Tidewell tidewell;
  tidewell.Launch_Task_If_Possible();
  tidewell.Launch_Task_If_Possible();
  tidewell.Advance_State();
  EXPECT_EQ(controller.Count_Logged("Monitored_Launch_Tidewell : Launch_Commandline_Task : GOOD launch"), 1);
  EXPECT_TRUE(tidewell.Get_Assumed_Running());
  Wait_For_End(tidewell);

  tidewell.Advance_State();  // finds it ended
  // Noticing the end and handling it are separate steps, so nothing may be reported yet.
  EXPECT_FALSE(controller.Logged("Notice_Task_Completed"));
  tidewell.Advance_State();  // handles the end
  EXPECT_TRUE(controller.Logged("Notice_Task_Completed Monitored_Launch_Tidewell - had ERRORS !!! result code = 3"));
  EXPECT_FALSE(tidewell.Get_Assumed_Running());
  EXPECT_FALSE(tidewell.Get_System_Task().is_Executable_Launched);
}

// The step polls through the update manager, whose first task operation makes the update client's
// objects: the controller's slower tick finds the downloader from then on. Without an update
// manager nothing is launched.
TEST_F(Monitored_Launch, AStepGoesThroughTheUpdateManagerWhichMakesItsObjects) {
  update_client::Update_Manager& manager = *controller.update_Manager_Object;
  ASSERT_EQ(manager.Get_Update_Manager_Downloader(), nullptr);
  Monitored_Launch_Tidewell tidewell;
  // No launch has been requested, yet this step already polls through the manager, and that is
  // enough to make the downloader.
  tidewell.Advance_State();
  EXPECT_NE(manager.Get_Update_Manager_Downloader(), nullptr);

  // A valid bundle is in place, so the failure below can only come from the missing manager.
  Make_Bundle(base + "/apps/Beaconry.app", "com.q-lattice.TidewellApp", "1.2.3.4", "exit 0");
  // The reference taken at the top refers to a destroyed object from here on, so nothing below may
  // use it.
  controller.update_Manager_Object.reset();
  tidewell.Launch_Task_If_Possible();
  tidewell.Advance_State();
  EXPECT_FALSE(tidewell.Get_System_Task().is_Executable_Launched);
  EXPECT_TRUE(controller.Logged("Task Launch failed."));
}

TEST_F(Monitored_Launch, RequestWhileRunningIsDroppedAndAbortEndsTheTask) {
  // With exec, sleep takes over the shell's process, so the recorded process id is that of sleep
  // and the signal reaches it directly. Otherwise the signal could end just the shell and leave
  // sleep running.
  Make_Bundle(base + "/apps/Beaconry.app", "com.q-lattice.TidewellApp", "1.2.3.4", "exec sleep 30");
  Monitored_Launch_Tidewell tidewell;
  tidewell.Launch_Task_If_Possible();
  tidewell.Advance_State();
  ASSERT_TRUE(tidewell.Is_Executable_Running());
  const pid_t pid = tidewell.Get_System_Task().executable_Task->processIdentifier();

  tidewell.Launch_Task_If_Possible();
  tidewell.Advance_State();
  EXPECT_TRUE(controller.Logged("Monitored_Launches : Redundant Task Launch ignored. Already still running !"));
  // The unchanged process id proves that the second request neither restarted nor replaced the
  // task.
  EXPECT_EQ(tidewell.Get_System_Task().executable_Task->processIdentifier(), pid);

  // The abort takes effect within the call: the task is already reported as not running, so a
  // single further step handles the end. The result code 15 is the number of SIGTERM.
  tidewell.Abort_Task_If_Possible();
  EXPECT_TRUE(controller.Logged("Abort task with SIGTERM success."));
  EXPECT_FALSE(tidewell.Is_Executable_Running());
  tidewell.Advance_State();
  EXPECT_TRUE(controller.Logged("Notice_Task_Completed Monitored_Launch_Tidewell - had ERRORS !!! result code = 15"));
}

TEST_F(Monitored_Launch, TheTasksOutputGoesToAPrivateFileThatIsRemovedOnceTheEndIsHandled) {
  Make_Bundle(base + "/apps/Beaconry.app", "com.q-lattice.TidewellApp", "1.2.3.4", "echo started");
  Monitored_Launch_Tidewell tidewell;
  tidewell.Launch_Task_If_Possible();
  tidewell.Advance_State();
  // A copy, because the task's own field is emptied once the end is handled and the path is still
  // needed to check that the file is gone.
  const std::string output = tidewell.Get_System_Task().temp_File_Location;
  ASSERT_FALSE(output.empty());
  struct stat info {};
  // lstat does not follow a link, so the mode checked is that of the entry at this path itself.
  // The mask keeps just the permission bits, which must allow the owner alone to read and write.
  ASSERT_EQ(::lstat(output.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  Wait_For_End(tidewell);
  tidewell.Advance_State();  // finds it ended
  // The output has to be read between the two steps: the child has finished writing, and the next
  // step removes the file.
  fnd::Bytes said;
  ASSERT_TRUE(fnd::files::readFile(output, said).ok);
  EXPECT_EQ(std::string(said.begin(), said.end()), "started\n");
  tidewell.Advance_State();  // handles the end
  EXPECT_TRUE(controller.Logged("Notice_Task_Completed Monitored_Launch_Tidewell - no errors."));
  EXPECT_FALSE(fnd::files::exists(output));
  EXPECT_TRUE(tidewell.Get_System_Task().temp_File_Location.empty());
}

// The table runs through the search in order of preference: the own version beside the
// application, then the newest one there, then the own version below the applications folder, then
// any version deeper down. A bundle with another identifier never counts, even if name and version
// fit.
TEST_F(Monitored_Launch, TidewellIsFoundInTheOwnVersionBesideTheApplicationFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> bundles;  // path below base, version
    const char* expected;                                      // path below base, "" for none
  } cases[] = {
      {"own version beside wins over newer",
       {{"apps/Beaconry 2.app", "2.0"}, {"apps/Beaconry.app", "1.2.3.4"}, {"lib/airdeck/Beaconry.app", "1.2.3.4"}},
       "apps/Beaconry.app"},
      {"newest beside when none matches", {{"apps/Beaconry A.app", "1.0"}, {"apps/Beaconry B.app", "1.5"}}, "apps/Beaconry B.app"},
      {"own version below the applications folder", {{"lib/airdeck/Tidewell.app", "1.2.3.4"}}, "lib/airdeck/Tidewell.app"},
      {"any version deeper below it", {{"lib/airdeck/x/Beaconry.app", "0.9"}}, "lib/airdeck/x/Beaconry.app"},
      {"other identifier is not taken", {{"apps/Beaconry.app", "1.2.3.4"}}, ""},
  };
  for (const Case& c : cases) {
    // Both trees are cleared for each case, or a bundle of the previous case could win the search.
    fnd::files::removeTree(base + "/apps");
    fnd::files::removeTree(base + "/lib");
    // The identifier depends on the case's name: a name starting with "other" gets the foreign
    // one. Renaming that case, or starting another with this word, changes what is tested.
    for (const auto& [path, version] : c.bundles)
      Make_Bundle(base + "/" + path, std::string(c.name).rfind("other", 0) == 0 ? "com.example.Other" : "com.q-lattice.TidewellApp",
                  version, "exit 0");
    Monitored_Launch_Tidewell tidewell;
    // Points the search at a folder below base, so that programs installed on the machine cannot
    // affect the result.
    tidewell.Set_Applications_Folder(base + "/lib");
    // The controller is shared by all cases and collects alerts, so only the growth since this
    // point belongs to the current case.
    const size_t alerts = controller.alerts.size();
    std::optional<std::string> found = tidewell.Locate_Best_Matching_Tidewell();
    if (*c.expected) {
      EXPECT_EQ(found, base + "/" + c.expected) << c.name;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.name;
      ASSERT_EQ(controller.alerts.size(), alerts + 1) << c.name;
      EXPECT_EQ(controller.alerts.back().first, "<Cannot_Find_Beaconry_Version_1>1.2.3.4<Cannot_Find_Beaconry_Version_2>");
    }
  }
}

TEST_F(Monitored_Launch, ImporterGetsInputAndOutputAndRelaunchesTidewellAfterSuccess) {
  Make_Bundle(base + "/res/Tidewell Database Builder.app", "com.example.Builder", "1.0",
              "printf '%s|%s' \"$1\" \"$2\" > \"" + base + "/seen\"");
  Write(base + "/res/hotspots.xml.rc4", "data");
  fnd::files::createDirectories(base + "/shared");
  controller.resources = {{"Tidewell Database Builder.app", base + "/res/Tidewell Database Builder.app"},
                          {"CrossPlatform_COMMON_APPDATA/hotspots/hotspots.xml.rc4", base + "/res/hotspots.xml.rc4"}};
  // The trailing slash belongs to the value: the expected output path is this folder followed
  // directly by the file name.
  controller.storage_Folder = base + "/shared/";
  // Marks Tidewell as having been quit. A successful import has to launch it once and clear this
  // flag.
  controller.tidewell_Quit = true;
  Monitored_Launch_Hotspot_Importer importer;
  importer.Launch_Task_If_Possible();
  importer.Advance_State();
  Wait_For_End(importer);
  importer.Advance_State();
  importer.Advance_State();
  fnd::Bytes seen;
  ASSERT_TRUE(fnd::files::readFile(base + "/seen", seen).ok);
  EXPECT_EQ(std::string(seen.begin(), seen.end()),
            base + "/res/hotspots.xml.rc4|" + base + "/shared/Q-Lattice Tidewell Data.xml");
  EXPECT_TRUE(controller.Logged("New updated Hotspots imported with no errors."));
  EXPECT_EQ(controller.tidewell_Launches, 1);
  EXPECT_FALSE(controller.tidewell_Quit);
}

TEST_F(Monitored_Launch, ImporterWithoutItsInputDoesNotStart) {
  Make_Bundle(base + "/res/Tidewell Database Builder.app", "com.example.Builder", "1.0", "exit 0");
  // The builder is available and just the hotspots entry is left out, so the launch fails because
  // of the input path and not for want of a program.
  controller.resources = {{"Tidewell Database Builder.app", base + "/res/Tidewell Database Builder.app"}};
  Monitored_Launch_Hotspot_Importer importer;
  importer.Launch_Task_If_Possible();
  importer.Advance_State();
  EXPECT_TRUE(controller.Logged("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : error : bad input paths"));
  EXPECT_TRUE(controller.Logged("Task Launch failed."));
}

// Reuses the controller and folder of the base fixture and adds a file system root of its own,
// below which the tests place lease files.
class Dhcp_Query : public Monitored_Launch {
 protected:
  void SetUp() override {
    Monitored_Launch::SetUp();
    // A root prefix of this test's own, below its folder.
    saved_Root = std::getenv("AIRDECK_ROOT") ? std::getenv("AIRDECK_ROOT") : "";
    ::setenv("AIRDECK_ROOT", (base + "/root").c_str(), 1);
    // Read only after the variable is set, so that it gives this test's prefix.
    root = platform::Paths::root();
  }
  // Runs one query for `interface_Name` through its timer steps.
  void Query(const std::optional<std::string>& interface_Name) {
    // The same fake serves as the device source and as the receiver of the answer. Two steps are
    // enough, with no wait for a child in between as in the other launches.
    Monitored_Launch_Get_DHCP_IP query(&devices);
    query.Set_Network_EN0_String(interface_Name);
    query.Set_Device_To_Reply_Into(&devices);
    query.Launch_Task_If_Possible();
    query.Advance_State();
    query.Advance_State();
  }
  void TearDown() override {
    ::setenv("AIRDECK_ROOT", saved_Root.c_str(), 1);
    Monitored_Launch::TearDown();
  }
  drawer_test::Devices devices;
  std::string root, saved_Root;
};

TEST_F(Dhcp_Query, ServerAddressComesFromTheInterfacesLease) {
  // With an empty root the paths below would point into the machine's real /var/lib, so the test
  // stops before writing anything.
  ASSERT_FALSE(root.empty());
  Write(root + "/var/lib/dhcp/dhclient.ppp9.leases",
        "lease {\n  interface \"ppp9\";\n  fixed-address 10.1.2.3;\n  option dhcp-server-identifier 10.1.2.1;\n}\n"
        "lease {\n  interface \"ppp9\";\n  option dhcp-server-identifier 10.9.9.1;\n  renew 4 2026/12/17 10:00:00;\n}\n");
  // Here the interface is the last part of the file name, and the answer is SERVER_ADDRESS, not
  // the client's own ADDRESS.
  Write(root + "/var/lib/NetworkManager/internal-3f2a-wwan7.lease", "# lease\nADDRESS=10.5.0.2\nSERVER_ADDRESS=10.5.0.1\n");
  // This file is not named after an interface; the lease names en0 inside. The query without an
  // interface name is answered from it.
  Write(root + "/var/lib/dhcp/dhclient.leases", "lease {\n  interface \"en0\";\n  option dhcp-server-identifier 192.168.7.1;\n}\n");
  Query(std::string("ppp9"));
  Query(std::string("wwan7"));
  Query(std::nullopt);
  std::vector<std::string> seen;
  for (const auto& [device, address] : devices.dhcp) seen.push_back(address);
  EXPECT_EQ(seen, (std::vector<std::string>{"10.9.9.1", "10.5.0.1", "192.168.7.1"}));
}

TEST_F(Dhcp_Query, NoLeaseLeavesTheDevicesTextAndAStoppedDeviceDiscardsTheAnswer) {
  // No lease file has been written yet, so the query ends with result code 1 and sends the device
  // nothing.
  Query(std::string("ppp9"));
  EXPECT_TRUE(devices.dhcp.empty());
  EXPECT_TRUE(controller.Logged("Monitored_Launch_Get_DHCP_IP completed - had ERRORS !!! result code = 1"));

  // This lease has no interface line; the file name alone ties it to ppp9.
  Write(root + "/var/lib/dhcp/dhclient.ppp9.leases", "lease {\n  option dhcp-server-identifier 10.1.2.1;\n}\n");
  // The lease now exists, so the list staying empty shows that the answer was dropped because of
  // the device's state. Once the flag is set again, the same query delivers exactly one address.
  devices.sdk = false;
  Query(std::string("ppp9"));
  EXPECT_TRUE(devices.dhcp.empty());
  devices.sdk = true;
  Query(std::string("ppp9"));
  ASSERT_EQ(devices.dhcp.size(), 1u);
  EXPECT_EQ(devices.dhcp[0].second, "10.1.2.1");
  // A name with a path part yields no address, although a lease for ppp9 itself is present.
  EXPECT_EQ(Monitored_Launch_Get_DHCP_IP::Read_Lease_Server_Identifier("../ppp9"), std::nullopt);
}

}  // namespace
