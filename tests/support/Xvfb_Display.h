#pragma once
// An X server of its own for a test: starts Xvfb on a free display (argument vector only), waits
// until it serves and stops it again. Tests that need it skip with the reason when it cannot
// be started (no Xvfb installed, no free display).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// Starts `args` (looked up on PATH; argument vector only) with its output thrown away and, when
// `fd3` is not -1, that descriptor as its descriptor 3. Answers the process, -1 when it did not start.
inline pid_t Spawn_Quietly(std::vector<std::string> args, int fd3 = -1) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (fd3 != -1) ::posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Ends a process Spawn_Quietly started (SIGTERM) and waits for its end.
inline void Stop_Spawned(pid_t pid) {
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Starts `args` as Spawn_Quietly does, its descriptor 3 the writing end of a pipe, and reads the
// first line the program writes there (within 10 s; without its newline) into `line`. Answers the
// process, -1 when it did not start; a program that ended or wrote no line by then is stopped and
// answered as -1, with `line` empty.
inline pid_t Spawn_Reporting_Line(std::vector<std::string> args, std::string& line) {
  line.clear();
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  // The reading end is not inherited (close-on-exec), the writing end becomes descriptor 3.
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const pid_t pid = Spawn_Quietly(std::move(args), fds[1]);
  ::close(fds[1]);
  if (pid != -1) {
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      line += c;
    }
  }
  ::close(fds[0]);
  if (pid != -1 && line.empty()) {
    Stop_Spawned(pid);
    return -1;
  }
  return pid;
}

class Xvfb_Display {
 public:
  // Xvfb picks a free display number itself and reports it on a pipe (-displayfd), so tests
  // running side by side never race for one.
  Xvfb_Display() {
    std::string number;
    const pid_t pid =
        Spawn_Reporting_Line({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, number);
    if (pid == -1) {
      reason_ = "Xvfb could not be started or did not report a display (is the xvfb package installed?)";
      return;
    }
    pid_ = pid;
    display_ = ":" + number;
  }
  ~Xvfb_Display() {
    if (pid_ > 0) Stop_Spawned(pid_);
  }
  bool ok() const { return pid_ > 0; }
  const std::string& display() const { return display_; }
  const std::string& reason() const { return reason_; }

 private:
  pid_t pid_ = -1;
  std::string display_, reason_;
};

}  // namespace testsupport
