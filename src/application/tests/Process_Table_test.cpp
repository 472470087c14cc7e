// GetAllPIDsForProcessName over a small process table of our own.

#include "application/Process_Table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/TempFolder.h"

namespace {

using application::GetAllPIDsForProcessName;

class AppControllerProcessTable : public ::testing::Test {
 protected:
  testsupport::TempFolder root;
  void Process(long pid, const std::string& comm, char state = 'S') {
    std::string dir = root.path() + "/" + std::to_string(pid);
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/stat") << pid << " (" << comm << ") " << state << " 1 1 1 0 -1\n";
  }
};

TEST_F(AppControllerProcessTable, FindsProcessesByTheirCommandName) {
  Process(101, "fieldprobe");
  Process(102, "fieldprobe");
  Process(103, "fieldprober");
  Process(104, "bash");
  // A command name with blanks and parentheses is read whole.
  Process(105, "a (b) c");
  // Already exiting: sent SIGKILL (the ID is above any real process ID) and not counted.
  Process(99999999, "fieldprobe", 'Z');
  ::mkdir((root.path() + "/self").c_str(), 0700);
  struct Case {
    const char* name;
    unsigned capacity;
    int result;
    unsigned count;
  };
  for (Case c : {Case{"fieldprobe", 100, 0, 2}, Case{"fieldprobe", 1, -5, 1}, Case{"nothing", 100, -1, 0},
                 Case{"a (b) c", 10, 0, 1}}) {
    SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
    pid_t pids[100];
    unsigned count = 99;
    int error = -7;
    EXPECT_EQ(GetAllPIDsForProcessName(c.name, pids, c.capacity, &count, &error, root.path()), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(error, 0);
  }
}

TEST_F(AppControllerProcessTable, MissingArgumentsAndUnreadableTable) {
  pid_t pids[4];
  unsigned count = 0;
  int error = 0;
  EXPECT_EQ(GetAllPIDsForProcessName(nullptr, pids, 4, &count, &error), -2);
  EXPECT_EQ(GetAllPIDsForProcessName("x", nullptr, 4, &count, &error), -2);
  EXPECT_EQ(GetAllPIDsForProcessName("x", pids, 0, &count, &error), -2);
  EXPECT_EQ(GetAllPIDsForProcessName("x", pids, 4, nullptr, &error), -2);
  EXPECT_EQ(GetAllPIDsForProcessName("x", pids, 4, &count, &error, root.path() + "/missing"), -3);
  EXPECT_NE(error, 0);
}

TEST_F(AppControllerProcessTable, FindsThisProcessInTheRealTable) {
  std::string comm;
  std::getline(std::ifstream("/proc/self/comm"), comm);
  pid_t pids[100];
  unsigned count = 0;
  int error = 0;
  ASSERT_EQ(GetAllPIDsForProcessName(comm.c_str(), pids, 100, &count, &error), 0);
  EXPECT_NE(std::find(pids, pids + count, ::getpid()), pids + count);
}

}  // namespace
