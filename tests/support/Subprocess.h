#pragma once
// Runs another program from a test (an outside oracle such as python3 or openssl, or one of our own
// executables): argument vector only, never a shell. Standard input is fed from a string; standard
// output and standard error are collected separately.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProcessResult {
  bool started = false;  // false: the program could not be started at all
  int exitCode = -1;     // -1 when it did not exit normally (a signal)
  std::string out;
  std::string err;
  bool ok() const { return started && exitCode == 0; }
};

// Runs argv[0] (looked up on PATH when it has no slash) with argv, `input` on its standard input and
// `extraEnv` ("NAME=value") added to the environment, and waits for it.
inline ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                                const std::vector<std::string>& extraEnv = {}) {
  ProcessResult r;
  if (argv.empty()) return r;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return r;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]); ::close(in[1]);
    return r;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]); ::close(out[0]); ::close(err[0]);
    return r;
  }
  r.started = true;
  // Feed stdin and drain both outputs together so that no pipe fills up and blocks the child.
  size_t written = 0;
  int inFd = in[1];
  if (input.empty()) { ::close(inFd); inFd = -1; }
  else ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  int outFd = out[0], errFd = err[0];
  char buf[65536];
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        if (written >= input.size()) { ::close(inFd); inFd = -1; }
      } else {
        ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        if (got > 0) {
          (fds[i].fd == outFd ? r.out : r.err).append(buf, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          ::close(fds[i].fd);
          if (fds[i].fd == outFd) outFd = -1; else errFd = -1;
        }
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The processes whose command line (its arguments, each ended by a NUL) holds `text`, by process
// number. A process that ends while it is looked at is left out: reading its command line then
// fails (ESRCH), which a stream would throw for.
inline std::vector<pid_t> processesWhoseCommandLineHolds(const std::string& text) {
  std::vector<pid_t> pids;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string cmdline;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) cmdline.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0) continue;
    if (cmdline.find(text) != std::string::npos) pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

}  // namespace testsupport
