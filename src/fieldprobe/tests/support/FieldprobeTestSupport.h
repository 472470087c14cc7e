#pragma once
// Helpers of fieldprobe's tests: files, child processes, the local diagnostics server.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace fptest {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
};

// Runs `argv` (argument vector, no shell) in `cwd`, with standard output captured.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& cwd);

// A started child whose standard output is read later; stopped with SIGTERM.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& cwd);
  ~Child();
  // Sends SIGTERM and waits; the exit status, or -1.
  int terminate();
  std::string readAllOutput();  // after terminate()

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
};

// The local diagnostics server (diag_server.py) on 127.0.0.1 and a free port. `answers` is the
// JSON list of answers.
class DiagServer {
 public:
  explicit DiagServer(const std::string& answersJson);
  ~DiagServer();
  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Number of POSTs received so far, and their bodies and paths.
  int posts() const;
  std::string body(int n) const;
  std::string path(int n) const;

 private:
  testsupport::TempFolder dir_{"fieldprobe-test"};
  pid_t pid_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

// Waits (polling every few milliseconds) until `predicate` holds or `seconds` have passed.
template <class P>
bool waitFor(P predicate, double seconds = 20.0);
bool waitForImpl(bool (*fn)(void*), void* ctx, double seconds);
template <class P>
bool waitFor(P predicate, double seconds) {
  return waitForImpl([](void* c) { return (*static_cast<P*>(c))(); }, &predicate, seconds);
}

}  // namespace fptest
