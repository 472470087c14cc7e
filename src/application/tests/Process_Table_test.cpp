// GetAllPIDsForProcessName over a small process table of our own.

#include "application/Process_Table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/TempFolder.h"

namespace {

using namespace std::string_literals;

using application::GetAllPIDsForProcessName;
using application::Is_Own_Leftover;

// The tests build a small tree shaped like /proc in a temporary folder, one directory per process
// ID, and hand its path to the lookups as their last argument. Entries written by the first
// fixture feed the search by command name, which answers with a result code, a count and an error
// number. The second fixture writes richer entries, from which Is_Own_Leftover decides whether one
// process may be treated as an abandoned service. One test searches the machine's real table for
// its own process instead.
class AppControllerProcessTable : public ::testing::Test {
 protected:
  testsupport::TempFolder root;
  void Process(long pid, const std::string& comm, char state = 'S') {
    std::string dir = root.path() + "/" + std::to_string(pid);
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/comm") << comm << "\n";
    // The state letter follows the closing parenthesis of the name. For "a (b) c" the line reads
    // "105 (a (b) c) S 1 ...", so a reader that stops at the first ")" would take the wrong field
    // as the state.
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
  // 101 and 102 match, while "fieldprober" only shares the beginning and the zombie is left out,
  // which makes 2. With room for one ID the call returns -5 and still reports the 1 it stored; no
  // match at all gives -1 with a count of 0.
  for (Case c : {Case{"fieldprobe", 100, 0, 2}, Case{"fieldprobe", 1, -5, 1}, Case{"nothing", 100, -1, 0},
                 Case{"a (b) c", 10, 0, 1}}) {
    SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
    pid_t pids[100];
    // Both start at values that no case expects, so the checks below prove that the call writes
    // them even when it finds nothing.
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
  // A table that cannot be opened gives -3 and a nonzero error, which sets it apart from a search
  // without a match, where the error stays 0.
  EXPECT_EQ(GetAllPIDsForProcessName("x", pids, 4, &count, &error, root.path() + "/missing"), -3);
  EXPECT_NE(error, 0);
}

TEST_F(AppControllerProcessTable, FindsThisProcessInTheRealTable) {
  std::string comm;
  // The name is read back from the kernel, which cuts it to 15 characters, so the program's file
  // name might not match.
  std::getline(std::ifstream("/proc/self/comm"), comm);
  pid_t pids[100];
  unsigned count = 0;
  int error = 0;
  ASSERT_EQ(GetAllPIDsForProcessName(comm.c_str(), pids, 100, &count, &error), 0);
  // Other processes may carry the same name, so the test looks for its own ID among the results
  // and expects no particular count.
  EXPECT_NE(std::find(pids, pids + count, ::getpid()), pids + count);
}

// Leftovers over a table whose entries carry the owner, the parent and the executable link the
// kernel shows; this process's own executable is "airdeck".
class AppControllerLeftovers : public ::testing::Test {
 protected:
  testsupport::TempFolder root;
  testsupport::TempFolder files{"airdeck-leftover-files"};
  std::string service = files.path() + "/fieldprobe";
  std::string other_Service = files.path() + "/other/fieldprobe";
  std::string program = files.path() + "/airdeck";

  void SetUp() override {
    std::filesystem::create_directories(files.path() + "/other");
    // Two files share the name fieldprobe in different folders, so only the full path can tell
    // them apart.
    for (const std::string& f : {service, other_Service, program}) std::ofstream(f) << "#";
    Entry("self", program, 1, ::getuid());
  }
  // `environment`: the NUL-separated entries of the process's environ; nullopt leaves it unreadable.
  void Entry(const std::string& pid, const std::string& exe, long parent, long uid,
             std::optional<std::string> environment = "HOME=/h\0AIRDECK_ROOT=/run/root\0"s) {
    std::string dir = root.path() + "/" + pid;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/status") << "Name:\tfieldprobe\nPPid:\t" << parent << "\nUid:\t" << uid << "\t" << uid
                                   << "\t" << uid << "\t" << uid << "\n";
    // A symbolic link needs no existing target, so an entry can point to a program that is not
    // installed or to a path ending in " (deleted)".
    std::filesystem::create_symlink(exe, dir + "/exe");
    if (environment) std::ofstream(dir + "/environ", std::ios::binary) << *environment;
  }
};

TEST_F(AppControllerLeftovers, OnlyThisUsersOrphansOfThisServiceAreLeftovers) {
  const long me = ::getuid();
  // 200 is another running copy of this program; 300 some other program.
  Entry("200", program, 1, me);
  Entry("300", "/usr/bin/bash", 1, me);
  // The s suffix keeps the NUL inside the string; as a plain C string the text would end before it
  // and the entry would lack its terminator.
  const std::string ours = "AIRDECK_ROOT=/run/root\0"s;
  struct Case {
    const char* what;
    const char* pid;
    std::string exe;
    long parent;
    long uid;
    std::optional<std::string> environment;
    bool leftover;
  };
  // Most rows change one thing from the first. 104 and 105 differ only in the parent: 200 has the
  // same executable as "self", so its service is still in use, while 300 is a shell and its child
  // counts as abandoned. For 106 the kernel's " (deleted)" suffix must not hide the match. 108 and
  // 111 show that the root is compared whole, apart from a trailing slash: /run/root/ matches and
  // /run/roots does not.
  const Case cases[] = {
      {"an orphan of this user", "101", service, 1, me, ours, true},
      {"another user's orphan", "102", service, 1, me + 1, ours, false},
      {"another program of the same name", "103", other_Service, 1, me, ours, false},
      {"the service of another running copy", "104", service, 200, me, ours, false},
      {"left to another program", "105", service, 300, me, ours, true},
      {"a service whose file was replaced since", "106", service + " (deleted)", 1, me, ours, true},
      {"a child of this process", "107", service, static_cast<long>(::getpid()), me, ours, true},
      {"the same root written with a trailing slash", "108", service, 1, me,
       "AIRDECK_ROOT=/run/root/\0"s, true},
      {"an orphan of another root", "109", service, 1, me, "AIRDECK_ROOT=/run/other\0"s, false},
      {"an orphan of the system's root", "110", service, 1, me, "PATH=/bin\0"s, false},
      {"a root that only begins like ours", "111", service, 1, me, "AIRDECK_ROOT=/run/roots\0"s,
       false},
      {"an environment that cannot be read", "112", service, 1, me, std::nullopt, false},
  };
  // The parents 200 and 300 and all the cases are in the table before the first question, since an
  // answer can depend on the parent's entry too.
  for (const Case& c : cases) Entry(c.pid, c.exe, c.parent, c.uid, c.environment);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Is_Own_Leftover(std::atoi(c.pid), service, "/run/root", root.path()), c.leftover);
  }
  // The program on the system's own root takes an orphan without a root of its own.
  EXPECT_TRUE(Is_Own_Leftover(110, service, "", root.path()));
  // This is the entry accepted above for /run/root; asked about with a different root, it is
  // refused.
  EXPECT_FALSE(Is_Own_Leftover(101, service, "", root.path()));
  // A process that has gone, or a table entry without its files.
  EXPECT_FALSE(Is_Own_Leftover(999, service, "/run/root", root.path()));
}

}  // namespace
