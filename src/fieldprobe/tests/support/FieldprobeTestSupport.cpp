/*
 * Helpers for tests that need files, child processes or a local HTTP server. Processes are started
 * through one fork-and-exec routine that hands back the read end of a pipe on the child's standard
 * output; runProcess() reads it to the end and collects the exit status, while Child and
 * DiagServer keep the process running and end it with SIGTERM in their destructors. DiagServer
 * exchanges data with its Python process through a temporary folder: the answers go in as a JSON
 * file, and the received requests come back as numbered files.
 */
#include "support/FieldprobeTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fptest {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

namespace {

// execv does not search PATH, so argv[0] must be a path. A failed chdir or exec ends the child
// with status 127. The caller owns the descriptor returned in outFd.
pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, int* outFd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The copy made by dup2 does not inherit close-on-exec, so standard output stays open in the
    // new program while both pipe descriptors close.
    dup2(fds[1], STDOUT_FILENO);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  // While the parent held this end open, reading the pipe would never reach its end.
  close(fds[1]);
  *outFd = fds[0];
  return pid;
}

std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Gives the exit code, or -1 if the process was ended by a signal or could not be waited for.
int waitStatus(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& cwd) {
  int fd = -1;
  pid_t pid = spawn(argv, cwd, &fd);
  ProcessResult r;
  // The output is read before the wait, because a child that fills the pipe would block and never
  // exit.
  r.out = drain(fd);
  close(fd);
  r.status = waitStatus(pid);
  return r;
}

Child::Child(const std::vector<std::string>& argv, const std::string& cwd) { pid_ = spawn(argv, cwd, &outFd_); }

Child::~Child() {
  if (pid_ > 0) terminate();
  if (outFd_ >= 0) close(outFd_);
}

int Child::terminate() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int st = waitStatus(pid_);
  // Marks the process as collected, so a second call or the destructor sends no signal to a number
  // that may be in use again.
  pid_ = -1;
  return st;
}

// Blocks until the child's output is closed. The descriptor is then given up, so a second call
// returns empty text.
std::string Child::readAllOutput() {
  if (outFd_ < 0) return {};
  std::string out = drain(outFd_);
  close(outFd_);
  outFd_ = -1;
  return out;
}

DiagServer::DiagServer(const std::string& answersJson) {
  const char* area = getenv("AIRDECK_TEST_AREA_DIR");
  if (!area) throw std::runtime_error("AIRDECK_TEST_AREA_DIR is not set");
  writeFile(dir_.file("answers.json"), answersJson);
  std::filesystem::create_directory(dir_.file("posts"));
  int fd = -1;
  pid_ = spawn({"/usr/bin/python3", std::string(area) + "/tests/support/diag_server.py", "--record",
                dir_.file("posts"), "--answers", dir_.file("answers.json")},
               "", &fd);
  // The server prints its port as the first line. Waiting for that line also keeps the test from
  // connecting too early, and if the process dies first, the empty line gives port 0 and the
  // exception below.
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  close(fd);
  port_ = atoi(line.c_str());
  if (port_ <= 0) throw std::runtime_error("diagnostics server did not start");
}

DiagServer::~DiagServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitStatus(pid_);
  }
}

// Counts upwards from post-0 and stops at the first number without a file.
int DiagServer::posts() const {
  int n = 0;
  while (fileExists(dir_.file("posts/post-" + std::to_string(n) + ".xml"))) ++n;
  return n;
}

std::string DiagServer::body(int n) const { return readFile(dir_.file("posts/post-" + std::to_string(n) + ".xml")); }
std::string DiagServer::path(int n) const { return readFile(dir_.file("posts/post-" + std::to_string(n) + ".path")); }

int closedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname() then reads back.
  a.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  close(s);  // bound but never listening: connections are refused
  return port;
}

bool waitForImpl(bool (*fn)(void*), void* ctx, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (fn(ctx)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check after the deadline catches a condition that became true during the final sleep,
  // and means that `fn` runs at least once even with a limit of 0.
  return fn(ctx);
}

}  // namespace fptest
