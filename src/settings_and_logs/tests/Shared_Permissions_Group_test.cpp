// The product's group and the machine-wide files: a second, unprivileged user in the group shares
// the eternal registry and the event log, the shared-cache check passes with the group (group not
// ignored), and a machine without the group accepts the shared folder's own group, noted once.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/Syslog.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Global_Shared_Registry_File_Create.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;
using Helper = Global_Shared_Registry_Helper_Code;

namespace {

class Shared_Permissions_Group : public ::testing::Test {
 protected:
  void SetUp() override { sal_test::Install_Main_Bundle(root.Path() + "/airdeck.app", sal_test::Standard_Info()); }
  void TearDown() override { Helper::Set_Product_Group_Name_For_Tests(""); }
  static std::optional<gid_t> Group(const std::string& name) {
    struct group* g = ::getgrnam(name.c_str());
    return g ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
  }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  sal_test::Private_Root root;
  sal_test::Recording_Controller controller;
};

// Runs `work` in a child process as the user "nobody" with `groups` as its only supplementary
// groups; the child's exit status (0 when `work` answered true), or -1.
template <typename Work>
int Run_As_Nobody(const std::vector<gid_t>& groups, Work work) {
  struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return -1;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
        ::geteuid() == 0)
      ::_exit(2);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST_F(Shared_Permissions_Group, AnotherUserInTheGroupSharesTheRegistryAndTheEventLog) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  const auto product = Group(Helper::Product_Group_Name());
  if (!product) GTEST_SKIP() << "the group " << Helper::Product_Group_Name() << " is made by scripts/setup";
  // The other user must be able to reach the private root.
  ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);

  std::string eternal_Path;
  ASSERT_TRUE(Helper::Create_New_Shared_Registry_File_And_Get_Path(&eternal_Path, Helper::kApplicationSupport));
  std::string event_Path;
  {
    Event_Text_Logs log;
    ASSERT_TRUE(log.Main_File_Path());
    event_Path = *log.Main_File_Path();
    log.Log("messageType:Start;by:root;");
  }
  const std::string folder = eternal_Path.substr(0, eternal_Path.rfind('/'));
  for (const std::string& item : {folder, eternal_Path, event_Path}) {
    struct stat st = Stat(item);
    EXPECT_EQ(st.st_gid, *product) << item;
    EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 02775u : 0664u) << item;
  }

  struct Case {
    const char* who;
    std::vector<gid_t> groups;
    bool shares;
  } cases[] = {
      {"nobody in the product group", {*product}, true},
      {"nobody outside it", {}, false},
  };
  std::uint32_t expected_Count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const std::string line = std::string("messageType:Start;by:") + c.who + ";";
    int status = Run_As_Nobody(c.groups, [&] {
      Registry_Eternal_Item_Management eternal(eternal_Path);
      bool counted = eternal.Increment_Preference_Had_Cell_Good_Connect();
      Event_Text_Logs log;
      log.Log(line);
      return counted;
    });
    EXPECT_EQ(status, c.shares ? 0 : 1);
    if (c.shares) ++expected_Count;
    std::uint32_t count = 99;
    Registry_Eternal_Item_Management eternal(eternal_Path);
    eternal.Get_Preference_Had_Cell_Good_Connect(&count, nullptr);
    EXPECT_EQ(count, expected_Count);
    EXPECT_EQ(sal_test::Read_Text(event_Path).find(line) != std::string::npos, c.shares);
  }
  // The registry rewritten by the other user is still a shared file, and the check of the
  // controller's start-up (owner ignored, group not) passes on it and on the shared cache.
  struct stat st = Stat(eternal_Path);
  EXPECT_EQ(st.st_uid, ::getpwnam("nobody")->pw_uid);
  EXPECT_EQ(st.st_gid, *product);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_TRUE(Helper::Check_Permissions_Try_Repair(eternal_Path, true, false));
  Global_Shared_Registry_File_Create creator;
  ASSERT_TRUE(creator.Create_Shared_Registry_Cache_File_If_Needed(false));
  std::string cache_Path;
  ASSERT_TRUE(creator.Check_Shared_Registry_Cache_Exists_Get_Path(&cache_Path));
  EXPECT_TRUE(Helper::Check_Permissions_Try_Repair(cache_Path, true, false));
  EXPECT_EQ(Stat(cache_Path).st_gid, *product);
}

TEST_F(Shared_Permissions_Group, WithoutTheGroupTheSharedFoldersGroupIsAcceptedAndNotedOnce) {
  Helper::Set_Product_Group_Name_For_Tests("airdeck-no-such-group");
  fnd::syslog::open("airdeck-test", true);
  testing::internal::CaptureStderr();
  Global_Shared_Registry_File_Create creator;
  ASSERT_TRUE(creator.Create_Shared_Registry_Cache_File_If_Needed(false));
  std::string cache_Path;
  ASSERT_TRUE(creator.Check_Shared_Registry_Cache_Exists_Get_Path(&cache_Path));
  const std::string folder = cache_Path.substr(0, cache_Path.rfind('/'));
  const std::string stray = folder + "/stray.plist";
  sal_test::Write_Text(stray, "x");
  ASSERT_EQ(::chmod(stray.c_str(), 0664), 0);
  const bool can_Change_Group = ::geteuid() == 0;
  if (can_Change_Group) ASSERT_EQ(::chown(stray.c_str(), static_cast<uid_t>(-1), Stat(folder).st_gid + 1), 0);
  struct Case {
    std::string path;
    bool passes;
  } cases[] = {
      {cache_Path, true},  // made inside the shared folder: its group
      {folder, true},      // the shared folder itself
      {stray, !can_Change_Group},
  };
  for (const Case& c : cases) {
    bool group = false;
    EXPECT_EQ(Helper::Determine_Path_Permissions_Correct_For_All_Users(c.path, nullptr, &group, nullptr, nullptr, true,
                                                                       false),
              c.passes)
        << c.path;
    EXPECT_EQ(group, c.passes) << c.path;
  }
  // The start-up check of the shared cache passes again and again, and says why once.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Helper::Check_Permissions_Try_Repair(cache_Path, true, false));
  const std::string err = testing::internal::GetCapturedStderr();
  fnd::syslog::close();
  const std::string note = "NOTE : The group 'airdeck-no-such-group' does not exist";
  size_t notes = 0;
  for (size_t at = err.find(note); at != std::string::npos; at = err.find(note, at + 1)) ++notes;
  EXPECT_EQ(notes, 1u) << err;
}
