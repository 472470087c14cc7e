// The task runner with real child processes: argument vectors, captured output, exit status,
// polling, the private output file, and a child that never ends being ended and collected.

#include "app_services/Commandline_Task_Runner.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "support/Scoped_Environment.h"
#include "support/TempFolder.h"

namespace {

using app::Commandline_Task_Record;
using app::Commandline_Task_Runner;
using Arguments = std::optional<std::string>[7];

// Polls until the poll that sees the end (at most a minute, so a hang fails instead of blocking).
bool Wait_For_End(Commandline_Task_Record& record) {
  // Call this once per launch. The poll that sees the end answers false, but later polls answer
  // true again while is_Executable_Launched is set, so a second call would run into the time
  // limit.
  const auto give_Up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Commandline_Task_Runner::Is_Task_Still_Launched(&record)) {
    if (std::chrono::steady_clock::now() > give_Up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string Output_Of(const Commandline_Task_Record& record) {
  fnd::Bytes bytes;
  // The marker keeps an unreadable file from passing for a program that printed nothing, which
  // several cases expect.
  if (!fnd::files::readFile(record.temp_File_Location, bytes)) return "<unreadable>";
  return std::string(bytes.begin(), bytes.end());
}

// One launch and its expected result. `arguments` has the fixed seven slots the runner takes, and
// those not listed stay nullopt.
struct Run_Case {
  const char* name;
  const char* program;
  std::optional<std::string> arguments[7];
  int status;
  const char* output;
};

TEST(Commandline_Task_Runner, RunsTheProgramWithTheNonEmptyArgumentsAndCapturesItsOutputAndStatus) {
  // Null and empty slots are left out, not passed as empty arguments: the first case runs printf
  // with "<%s>" and "x y" alone. In the second, printf reuses its format "%s." for each of the six
  // remaining arguments.
  const Run_Case cases[] = {
      {"third and fifth only", "/usr/bin/printf", {std::nullopt, "", "<%s>", "", "x y", std::nullopt, std::nullopt}, 0, "<x y>"},
      {"all seven", "/usr/bin/printf", {"%s.", "1", "2", "3", "4", "5", "6"}, 0, "1.2.3.4.5.6."},
      {"no output, failure status", "/bin/false", {}, 1, ""},
      {"exit status passed on", "/usr/bin/test", {"3", "-gt", "4"}, 1, ""},
      {"success", "/bin/true", {}, 0, ""},
  };
  for (const Run_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Commandline_Task_Record record;
    ASSERT_TRUE(Commandline_Task_Runner::Launch_Commandline_Task(&record, c.program, c.arguments, false));
    EXPECT_TRUE(record.is_Executable_Launched);
    // -1 stands until the end has been seen, which keeps a running child apart from one that ended
    // with status 0.
    EXPECT_EQ(record.termination_Status, -1);
    ASSERT_TRUE(Wait_For_End(record));
    EXPECT_FALSE(record.is_Executable_Running);
    EXPECT_EQ(record.termination_Status, c.status);
    EXPECT_EQ(Output_Of(record), c.output);
    // After the end the record answers "still launched" until the caller has collected it.
    EXPECT_TRUE(Commandline_Task_Runner::Is_Task_Still_Launched(&record));
    // The path is copied because the deletion also clears it in the record.
    const std::string file = record.temp_File_Location;
    Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&record);
    EXPECT_FALSE(fnd::files::exists(file));
    EXPECT_TRUE(record.temp_File_Location.empty());
    // Clearing this flag is the caller's part of the protocol; only then do polls of a finished
    // task answer false.
    record.is_Executable_Launched = false;
    EXPECT_FALSE(Commandline_Task_Runner::Is_Task_Still_Launched(&record));
  }
}

TEST(Commandline_Task_Runner, RefusesWhatCannotStartAndAnswersNoForRecordsNeverLaunched) {
  // The output files go to a temporary folder of the test's own, which must stay empty.
  const testsupport::TempFolder temporary{"task-runner-refused"};
  // Declared after the folder, so it is destroyed before the folder is.
  const testsupport::Scoped_Environment_Variable private_Temporary{"TMPDIR", temporary.path()};
  Commandline_Task_Record record;
  Arguments none;
  EXPECT_FALSE(Commandline_Task_Runner::Is_Task_Still_Launched(&record));
  EXPECT_FALSE(Commandline_Task_Runner::Is_Task_Still_Launched(nullptr));
  EXPECT_FALSE(Commandline_Task_Runner::Launch_Commandline_Task(nullptr, "/bin/true", none, false));
  EXPECT_FALSE(Commandline_Task_Runner::Launch_Commandline_Task(&record, "", none, false));
  // The launch call itself must report a program that cannot be started, instead of starting a
  // child that then ends with a failure status.
  EXPECT_FALSE(Commandline_Task_Runner::Launch_Commandline_Task(&record, "/nonexistent/program", none, false));
  EXPECT_FALSE(record.is_Executable_Launched);
  EXPECT_FALSE(Commandline_Task_Runner::Is_Task_Still_Launched(&record));
  // A program name is never handed to a shell.
  EXPECT_FALSE(Commandline_Task_Runner::Launch_Commandline_Task(&record, "/bin/true; touch /tmp/x", none, false));
  // A launch that failed leaves no output file behind.
  std::vector<std::string> left;
  fnd::files::enumerate(temporary.path(), false, left);
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(left.empty()) << left.front();
  // The record must be back to holding no file: no path, nothing to delete and no open handle.
  EXPECT_TRUE(record.temp_File_Location.empty());
  EXPECT_FALSE(record.needs_Temp_File_Delete);
  EXPECT_EQ(record.temp_File_Handle, -1);
}

TEST(Commandline_Task_Runner, OutputFilesArePrivateFreshEachLaunchAndTheOldOneIsDeleted) {
  Commandline_Task_Record record;
  Arguments say = {"first"};
  ASSERT_TRUE(Commandline_Task_Runner::Launch_Commandline_Task(&record, "/bin/echo", say, false));
  ASSERT_TRUE(Wait_For_End(record));
  const std::string first = record.temp_File_Location;
  struct stat info {};
  // lstat does not follow a symbolic link, so the mode and owner belong to the entry at that path
  // itself.
  ASSERT_EQ(::lstat(first.c_str(), &info), 0);
  // The mask removes the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, ::getuid());
  Arguments again = {"second"};
  // The record is reused without deleting its output first, so removing the old file falls to the
  // launch.
  ASSERT_TRUE(Commandline_Task_Runner::Launch_Commandline_Task(&record, "/bin/echo", again, false));
  EXPECT_FALSE(fnd::files::exists(first));
  EXPECT_NE(record.temp_File_Location, first);
  ASSERT_TRUE(Wait_For_End(record));
  EXPECT_EQ(Output_Of(record), "second\n");
  Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&record);
}

TEST(Commandline_Task_Runner, AChildThatNeverEndsIsEndedAndCollected) {
  struct Case {
    const char* name;
    const char* program;
    std::optional<std::string> arguments[7];
    // The signal expected to end the child, which the record reports as its termination status.
    int signal;
  };
  // Each child says "ready" once it has set itself up; the second ignores SIGTERM and needs SIGKILL.
  const Case cases[] = {
      {"ends on SIGTERM", "/usr/bin/python3", {"-c", "import time; print('ready', flush=True); time.sleep(1000)"}, SIGTERM},
      {"ignores SIGTERM", "/usr/bin/python3",
       {"-c", "import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); print('ready', flush=True); time.sleep(1000)"},
       SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Commandline_Task_Record record;
    ASSERT_TRUE(Commandline_Task_Runner::Launch_Commandline_Task(&record, c.program, c.arguments, false));
    // Kept for the waitpid check after the child has been ended.
    const pid_t pid = record.executable_Serial_Number;
    ASSERT_GT(pid, 0);
    const auto give_Up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Waiting for "ready" makes sure the second child already ignores SIGTERM. Ended any earlier,
    // it could die from that signal and the expected SIGKILL would not show. The children flush
    // the word because Python buffers output that goes to a file.
    while (Output_Of(record) != "ready\n" && std::chrono::steady_clock::now() < give_Up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Commandline_Task_Runner::Is_Task_Still_Launched(&record));
    EXPECT_TRUE(record.is_Executable_Running);
    EXPECT_TRUE(Commandline_Task_Runner::Terminate_Commandline_Task(&record, 0.3));
    EXPECT_FALSE(record.is_Executable_Running);
    EXPECT_EQ(record.termination_Status, c.signal);
    // Collected: no zombie is left behind.
    int status = 0;
    // For a child already collected, waitpid fails with ECHILD. A result of 0 would mean it still
    // runs, and its pid would mean that this call had to collect it.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&record);
  }
}

}  // namespace
