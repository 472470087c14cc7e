#include "settings_and_logs/DetectDuplicates.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/Bundle.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

extern char** environ;

using namespace sal;

namespace {

// A process that stays until the test ends it: a copy of this one (fork, so the same name) or
// another program.
class Child {
 public:
  explicit Child(bool same_Name) {
    if (same_Name) {
      int fds[2];
      if (::pipe(fds) != 0) return;
      pid_ = ::fork();
      if (pid_ == 0) {
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) > 0) {
        }
        ::_exit(0);
      }
      ::close(fds[0]);
      hold_ = fds[1];
    } else {
      char* argv[] = {const_cast<char*>("cat"), nullptr};
      int fds[2];
      if (::pipe(fds) != 0) return;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
      posix_spawn_file_actions_addclose(&actions, fds[1]);
      ::posix_spawnp(&pid_, "cat", &actions, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&actions);
      ::close(fds[0]);
      hold_ = fds[1];
    }
  }
  ~Child() {
    if (hold_ >= 0) ::close(hold_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  // Waits until the child's name is what it will stay (a spawned program has exec'd).
  std::string Text_When_Named(const std::string& name) {
    for (int i = 0; i < 2000; ++i) {
      auto n = DetectDuplicates::Process_Name(pid_);
      if (n && *n == name) return *DetectDuplicates::Process_Text(pid_);
      ::usleep(1000);
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
};

// Runs this test binary again as a second copy of the application; answers its verdict.
int Second_Copy_Verdict() {
  std::string self = "/proc/self/exe";
  char buf[4096];
  ssize_t n = ::readlink(self.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return -1;
  std::string exe(buf, static_cast<size_t>(n));
  ::setenv("SAL_SECOND_COPY", "1", 1);
  auto r = sal_test::Run_Program({exe});
  ::unsetenv("SAL_SECOND_COPY");
  std::string out = fnd::stringOf(r.output);
  if (out.find("VERDICT:YES") != std::string::npos) return 1;
  if (out.find("VERDICT:NO") != std::string::npos) return 0;
  return -1;
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    sal_test::Install_Main_Bundle(root.Path() + "/airdeck.app", sal_test::Standard_Info());
    ::setenv("SAL_TEST_BUNDLE", (root.Path() + "/airdeck.app").c_str(), 1);
    std::string folder;
    ASSERT_TRUE(Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(
        &folder, Global_Shared_Registry_Helper_Code::kApplicationSupport));
    // A name of this test's own, so parallel tests never share one.
    controller.serial = "TEST-" + std::to_string(::getpid()) + "-" + root.Path().substr(root.Path().size() - 6);
    ::setenv("SAL_TEST_SERIAL", controller.serial.c_str(), 1);
    marker = *DetectDuplicates::Marker_Path();
  }
  sal_test::Private_Root root;
  sal_test::Recording_Controller controller;
  std::string marker;
};

}  // namespace

// The second copy's side: when this binary is started by Second_Copy_Verdict it answers the check
// before any test runs and ends.
namespace {
struct Second_Copy_Mode {
  Second_Copy_Mode() {
    if (!std::getenv("SAL_SECOND_COPY")) return;
    int verdict;
    {
      sal_test::Recording_Controller controller;
      controller.serial = std::getenv("SAL_TEST_SERIAL") ? std::getenv("SAL_TEST_SERIAL") : "";
      if (const char* bundle = std::getenv("SAL_TEST_BUNDLE")) fnd::Bundle::setMainBundlePath(bundle);
      verdict = DetectDuplicates::isAlreadyRunning() ? 1 : 0;
    }
    std::printf("VERDICT:%s\n", verdict ? "YES" : "NO");
    std::fflush(stdout);
    std::_Exit(0);
  }
} g_second_Copy_Mode;
}  // namespace

TEST_F(SingleInstance, FirstCopyWritesTheMarkerAndASecondCopyIsRefused) {
  EXPECT_EQ(marker, root.Path() + "/root/var/lib/airdeck/airdeck_ostrowave");
  EXPECT_FALSE(DetectDuplicates::isAlreadyRunning());
  EXPECT_EQ(sal_test::Read_Text(marker), DetectDuplicates::This_Process_Text());
  EXPECT_FALSE(DetectDuplicates::isAlreadyRunning()) << "the marker naming this very process";
  struct stat st;
  ASSERT_EQ(::stat(marker.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  // A real second process of the same program finds this one.
  EXPECT_EQ(Second_Copy_Verdict(), 1);
  EXPECT_EQ(sal_test::Read_Text(marker), DetectDuplicates::This_Process_Text()) << "the marker is left unchanged";
}

TEST_F(SingleInstance, MarkerNamingOtherProcesses) {
  {
    Child same(true);
    std::string text = same.Text_When_Named(*DetectDuplicates::Process_Name(::getpid()));
    ASSERT_FALSE(text.empty());
    sal_test::Write_Text(marker, text);
    EXPECT_TRUE(DetectDuplicates::isAlreadyRunning());
    EXPECT_EQ(sal_test::Read_Text(marker), text);
  }
  {
    Child other(false);
    std::string text = other.Text_When_Named("cat");
    ASSERT_FALSE(text.empty());
    sal_test::Write_Text(marker, text);
    EXPECT_FALSE(DetectDuplicates::isAlreadyRunning());
    EXPECT_EQ(sal_test::Read_Text(marker), DetectDuplicates::This_Process_Text());
    // No name was registered: it is still free.
    EXPECT_TRUE(DetectDuplicates::Register_Port_Name(DetectDuplicates::Port_Name() + " probe"));
  }
}

TEST_F(SingleInstance, StaleMarkerRegistersTheNameThatASecondCopyThenFinds) {
  // A process id that is gone (or reused: its start time differs).
  const std::string stale = "1:" + std::to_string(::getpid());
  for (const std::string& text : {stale, std::string("garbage"), std::string("7:999999999")}) {
    sal_test::Write_Text(marker, text);
    if (text == stale) {
      EXPECT_FALSE(DetectDuplicates::isAlreadyRunning());
    } else {
      // This process already holds the name: the second registration fails.
      EXPECT_TRUE(DetectDuplicates::isAlreadyRunning()) << text;
    }
  }
  // A second copy that finds a stale marker cannot take the name this process holds.
  sal_test::Write_Text(marker, stale);
  EXPECT_EQ(Second_Copy_Verdict(), 1);
}

TEST_F(SingleInstance, ACopyBelowAnotherRootIsNoDuplicate) {
  // This copy ended uncleanly before: its marker names a process that is gone. It takes the name.
  const std::string stale = "1:" + std::to_string(::getpid());
  sal_test::Write_Text(marker, stale);
  EXPECT_FALSE(DetectDuplicates::isAlreadyRunning());
  // A copy of another installation (another run root) that also ended uncleanly starts: this
  // copy's name is not its own.
  const char* own_Root = std::getenv("AIRDECK_ROOT");
  ASSERT_NE(own_Root, nullptr);
  const std::string saved_Root = own_Root;
  const std::string other_Root = root.Path() + "/other-root";
  const std::string other_Marker = other_Root + marker.substr(saved_Root.size());
  ASSERT_EQ(marker.substr(0, saved_Root.size()), saved_Root);
  std::filesystem::create_directories(std::filesystem::path(other_Marker).parent_path());
  sal_test::Write_Text(other_Marker, stale);
  ::setenv("AIRDECK_ROOT", other_Root.c_str(), 1);
  int verdict = Second_Copy_Verdict();
  ::setenv("AIRDECK_ROOT", saved_Root.c_str(), 1);
  EXPECT_EQ(verdict, 0);
  // Below this copy's own root the name is held.
  sal_test::Write_Text(marker, stale);
  EXPECT_EQ(Second_Copy_Verdict(), 1);
}

TEST_F(SingleInstance, PortNameKeepsItsLast63Characters) {
  controller.serial = "01234567-89AB-CDEF-0123-456789ABCDEF";
  EXPECT_EQ(DetectDuplicates::Port_Name(), "airdeck 01234567-89AB-CDEF-0123-456789ABCDEF");
  controller.serial = std::string(70, 'x') + "END";
  std::string name = DetectDuplicates::Port_Name();
  EXPECT_EQ(name.size(), 63u);
  EXPECT_EQ(name, std::string(60, 'x') + "END");
}
