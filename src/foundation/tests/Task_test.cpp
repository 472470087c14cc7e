/*
 * Launches real system programs through Task and checks their streams, environment, exit status
 * and launch errors. A task is configured first and launched once; its pipes are then read or
 * written, and waitUntilExit or a RunLoop passed to launch brings in the end of the process. Until
 * then, and after a launch that failed, terminationStatus is -1. The last test forks a whole
 * program, because it has to see what becomes of a child when its parent is killed.
 */
#include "foundation/Task.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "foundation/NotificationCenter.h"

using namespace fnd;

namespace {

// The process id in the name keeps test runs going on at the same time from using each other's
// files.
std::string tempPath(const char* name) {
  const char* home = std::getenv("HOME");
  std::string dir = home ? home : "/tmp";
  std::filesystem::create_directories(dir);
  return dir + "/" + name + "." + std::to_string(::getpid());
}

}  // namespace

TEST(Task, EchoToPipe) {
  auto t = Task::create();
  t->setLaunchPath("/bin/echo");
  t->setArguments({"hello", "two words", "$HOME;|"});  // no shell: nothing is expanded
  t->setStandardOutput(Task::Io::pipe());
  ASSERT_TRUE(t->launch());
  // Reads to the end before waiting: a child that fills the pipe blocks until someone reads, so
  // waiting first could hang with larger output.
  EXPECT_EQ(stringOf(t->readStandardOutputToEnd()), "hello two words $HOME;|\n");
  t->waitUntilExit();
  EXPECT_FALSE(t->isRunning());
  EXPECT_EQ(t->terminationStatus(), 0);
  EXPECT_EQ(t->terminationReason(), Task::TerminationReason::Exit);
}

TEST(Task, CatReadsStdinFromPipeAndNullByDefault) {
  auto t = Task::create();
  t->setLaunchPath("/bin/cat");
  t->setStandardInput(Task::Io::pipe());
  t->setStandardOutput(Task::Io::pipe());
  ASSERT_TRUE(t->launch());
  ASSERT_TRUE(t->writeStandardInput(bytesOf("abc\n")));
  // cat copies until its input ends. Without this close, reading its output to the end would wait
  // forever.
  t->closeStandardInput();
  EXPECT_EQ(stringOf(t->readStandardOutputToEnd()), "abc\n");
  t->waitUntilExit();
  EXPECT_EQ(t->terminationStatus(), 0);

  auto quiet = Task::create();  // standard input is /dev/null: cat ends at once
  quiet->setLaunchPath("/bin/cat");
  quiet->setStandardOutput(Task::Io::pipe());
  ASSERT_TRUE(quiet->launch());
  EXPECT_EQ(stringOf(quiet->readStandardOutputToEnd()), "");
  quiet->waitUntilExit();
  EXPECT_EQ(quiet->terminationStatus(), 0);
}

TEST(Task, OutputToFileErrorToOutputAndEnvironment) {
  const std::string out = tempPath("task-out");
  ::unlink(out.c_str());
  auto t = Task::create();
  t->setLaunchPath("/usr/bin/env");
  // The given variables replace the inherited environment and are not added to it, which is why
  // env must print exactly this one line.
  t->setEnvironment({{"AIRDECK_ONLY", "1"}});
  t->setStandardOutput(Task::Io::file(out));
  t->setStandardError(Task::Io::sameAsOutput());
  ASSERT_TRUE(t->launch());
  t->waitUntilExit();
  Bytes content;
  ASSERT_TRUE(files::readFile(out, content));
  EXPECT_EQ(stringOf(content), "AIRDECK_ONLY=1\n");
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The output file has to be created for its owner alone, whatever the umask of the test run.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::unlink(out.c_str());
}

// The link points at a file that does not exist. An ordinary open for writing would create that
// target through the link, so besides the failed launch the test checks that no target has
// appeared.
TEST(Task, OutputFileNeverFollowsALink) {
  const std::string link = tempPath("task-link");
  const std::string target = tempPath("task-target");
  ::unlink(link.c_str());
  ::unlink(target.c_str());
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  auto t = Task::create();
  t->setLaunchPath("/bin/echo");
  t->setStandardOutput(Task::Io::file(link));
  Status s = t->launch();
  EXPECT_FALSE(s);
  EXPECT_FALSE(t->isLaunched());
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
  ::unlink(link.c_str());
}

TEST(Task, FalseExitsWithOne) {
  // Receives the reason if the shortcut, which creates and launches in one call, returns no task.
  Status err;
  auto t = Task::launched("/bin/false", {}, &err);
  ASSERT_TRUE(t) << err.message;
  t->waitUntilExit();
  EXPECT_EQ(t->terminationStatus(), 1);
}

TEST(Task, LaunchErrorsAreReturned) {
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const std::vector<Case> cases = {
      {"missing program", "/nonexistent/airdeck-tool", ENOENT},
      {"a directory", "/", EACCES},
      {"no path", "", EINVAL},
  };
  // Both ways of launching must report the same errno, and report it from launch itself and not as
  // an exit status of the child.
  for (bool endsWithProgram : {false, true})
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (endsWithProgram ? ", ends with the program" : ""));
    auto t = Task::create();
    t->setLaunchPath(c.path);
    t->setEndsWithProgram(endsWithProgram);
    Status s = t->launch();
    EXPECT_FALSE(s);
    EXPECT_EQ(s.error, c.error);
    EXPECT_FALSE(t->isRunning());
    EXPECT_EQ(t->terminationStatus(), -1);
  }
  auto twice = Task::create();
  twice->setLaunchPath("/bin/true");
  ASSERT_TRUE(twice->launch());
  // A task can be launched once. The second call is refused with EBUSY even if /bin/true has ended
  // in the meantime, since nothing has been waited for yet.
  EXPECT_EQ(twice->launch().error, EBUSY);
  twice->waitUntilExit();
}

TEST(Task, TerminateSleepAndTerminationNotificationOnTheRunLoop) {
  RunLoop loop;
  auto t = Task::create();
  t->setLaunchPath("/bin/sleep");
  t->setArguments({"30"});
  const void* notifiedObject = nullptr;
  bool handlerRan = false;
  // The observer and the handler are in place before launch, so the end of the process cannot slip
  // by unseen. The observer stops the loop, which is what ends runMode below.
  auto token = NotificationCenter::defaultCenter().addObserver(
      Task::kDidTerminateNotification, t.get(), [&](const Notification& n) {
        notifiedObject = n.object;
        loop.stop();
      });
  t->setTerminationHandler([&](Task&) { handlerRan = true; });
  ASSERT_TRUE(t->launch(&loop));
  EXPECT_TRUE(t->isRunning());
  EXPECT_GT(t->processIdentifier(), 0);
  EXPECT_EQ(t->terminationStatus(), -1);
  EXPECT_TRUE(t->terminate());
  // Stopped shows that the notification ended the loop; the 60 seconds are merely a limit that
  // keeps a lost notification from hanging the test.
  EXPECT_EQ(loop.runMode(Mode::Default(), Date::now().adding(60)), RunResult::Stopped);
  NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(notifiedObject, t.get());
  EXPECT_TRUE(handlerRan);
  EXPECT_FALSE(t->isRunning());
  EXPECT_EQ(t->terminationReason(), Task::TerminationReason::UncaughtSignal);
  // After an uncaught signal the status holds the signal number and not an exit code, so
  // terminationReason has to be looked at first.
  EXPECT_EQ(t->terminationStatus(), SIGTERM);
  EXPECT_FALSE(t->terminate());  // already ended
}

// waitUntilExit collects the exit status before the loop has run at all. The handler must still be
// called when the loop runs, and once only, so the count has to be exactly 1.
TEST(Task, NotificationStillComesAfterWaitUntilExit) {
  RunLoop loop;
  auto t = Task::create();
  t->setLaunchPath("/bin/true");
  int notified = 0;
  t->setTerminationHandler([&](Task&) {
    ++notified;
    loop.stop();
  });
  ASSERT_TRUE(t->launch(&loop));
  t->waitUntilExit();
  EXPECT_EQ(t->terminationStatus(), 0);
  loop.runMode(Mode::Default(), Date::now().adding(60));
  EXPECT_EQ(notified, 1);
}

TEST(Task, WorkingDirectoryAndInputFile) {
  const std::string in = tempPath("task-in");
  ASSERT_TRUE(files::writeAtomically(in, bytesOf("from a file\n")));
  auto cat = Task::create();
  cat->setLaunchPath("/bin/cat");
  cat->setStandardInput(Task::Io::file(in));
  cat->setStandardOutput(Task::Io::pipe());
  ASSERT_TRUE(cat->launch());
  EXPECT_EQ(stringOf(cat->readStandardOutputToEnd()), "from a file\n");
  cat->waitUntilExit();
  ::unlink(in.c_str());

  auto pwd = Task::create();
  pwd->setLaunchPath("/bin/pwd");
  pwd->setCurrentDirectoryPath("/");
  pwd->setStandardOutput(Task::Io::pipe());
  pwd->setStandardError(Task::Io::null());
  ASSERT_TRUE(pwd->launch());
  EXPECT_EQ(stringOf(pwd->readStandardOutputToEnd()), "/\n");
  pwd->waitUntilExit();
  EXPECT_EQ(pwd->terminationStatus(), 0);
}

namespace {

// Whether process `pid` still runs (a zombie has ended).
bool runs(pid_t pid) {
  std::string line;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!std::getline(stat, line)) return false;
  // The program name stands in parentheses and may itself hold spaces or a ')', so the last one is
  // searched for. In "123 (sleep) S" the state letter is two places after it.
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Polls every 10 ms for about ten seconds at most, then asks one last time, so the answer reflects
// the state at the end.
bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

}  // namespace

// A child made to end with the program: it outlives the short-lived thread that launched it, has
// a process group of its own, and ends when the program is killed outright.
TEST(Task, ChildEndsWithTheProgramHoweverItEnds) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The program: launches from a thread that ends at once, reports the child and waits.
    ::close(report[0]);
    // Stays -1 if the launch fails. It is reported all the same, so the test fails on the value
    // and does not wait for a message that never comes.
    pid_t child = -1;
    std::thread([&] {
      RunLoop loop;
      auto t = Task::create();
      t->setLaunchPath("/bin/sleep");
      t->setArguments({"60"});
      t->setEndsWithProgram(true);
      if (t->launch(&loop)) child = t->processIdentifier();
    }).join();
    [[maybe_unused]] auto n = ::write(report[1], &child, sizeof child);
    for (;;) ::pause();
  }
  ::close(report[1]);
  pid_t child = -1;
  // Blocks until the forked program has reported. The write end was closed on this side, so if
  // that program dies early the read returns 0 and the assertion fails instead of hanging.
  ASSERT_EQ(::read(report[0], &child, sizeof child), ssize_t(sizeof child));
  ::close(report[0]);
  ASSERT_GT(child, 0);
  // Leaves time for a child tied to the launching thread, which has ended by now, to be killed by
  // mistake before it is looked at.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(runs(child)) << "the child ended with the thread that launched it";
  // A process group whose id is the child's own pid means the child leads it, apart from the group
  // of the tests.
  EXPECT_EQ(::getpgid(child), child);
  EXPECT_NE(::getpgid(child), ::getpgid(0));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  EXPECT_TRUE(waitFor([&] { return !runs(child); }));
  // Cleans up if the check above failed, so that no sleep is left behind.
  if (runs(child)) ::kill(child, SIGKILL);
}
