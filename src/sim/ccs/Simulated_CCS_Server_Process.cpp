/*
 * Runs the configuration server as a child process and talks to it in text lines over its standard
 * input and output. Start launches the child, reads its greeting into the object's fields and
 * hands the object out only after "ready", so the accessors read settled values. Later counts are
 * asked for under the lock, since question, answer and pending_ are shared between callers. Both
 * exchanges take their lines through Read_Line.
 */
#include "sim/ccs/Simulated_CCS_Server_Process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "foundation/Task.h"

namespace sim::ccs {

std::unique_ptr<Simulated_CCS_Server_Process> Simulated_CCS_Server_Process::Start(const std::string& program,
                                                                                 std::vector<std::string>* problems,
                                                                                 fnd::RunLoop* loop, double seconds) {
  auto problem = [problems](std::string text) {
    if (problems) problems->push_back(std::move(text));
  };
  std::unique_ptr<Simulated_CCS_Server_Process> process(new Simulated_CCS_Server_Process);
  process->task_ = fnd::Task::create();
  fnd::Task& task = *process->task_;
  task.setLaunchPath(program);
  task.setArguments({"--world"});
  task.setStandardInput(fnd::Task::Io::pipe());
  task.setStandardOutput(fnd::Task::Io::pipe());
  // The server ends with the program however the program ends.
  task.setEndsWithProgram(true);
  if (fnd::Status launched = task.launch(loop); !launched) {
    problem(launched.message);
    return nullptr;
  }
  // One deadline covers the whole greeting: with the default 60 seconds, a line that took 2 leaves
  // 58 for the rest.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (std::string line;;) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (const Read read = process->Read_Line(line, left); read != Read::Line) {
      problem(read == Read::Timed_Out ? "the server did not say where it serves in time" : "the server ended before it served");
      return nullptr;  // its end is waited for as the process goes
    }
    const std::string_view text(line);
    const std::size_t space = text.find(' ');
    const std::string_view key = text.substr(0, space);
    // "ready" has no space, so it needs the npos case: npos + 1 wraps to 0 and would make the
    // whole line the value. "keyring " gives an empty value.
    const std::string value(space == std::string_view::npos ? std::string_view() : text.substr(space + 1));
    if (key == "ready") break;
    if (key == "none") return nullptr;
    if (key == "problem") problem(value);
    else if (key == "host") process->host_ = value;
    else if (key == "url") process->url_ = value;
    else if (key == "ca") process->ca_ = value;
    else if (key == "keyring") process->keyring_ = value;
  }
  return process;
}

Simulated_CCS_Server_Process::~Simulated_CCS_Server_Process() {
  // A failed launch in Start also ends here, with no child to stop or wait for.
  if (!task_ || !task_->isLaunched()) return;
  task_->closeStandardInput();
  task_->terminate();
  task_->waitUntilExit();
}

std::uint16_t Simulated_CCS_Server_Process::Port() const {
  const std::size_t colon = host_.rfind(':');
  if (colon == std::string::npos) return 0;
  const long port = std::strtol(host_.c_str() + colon + 1, nullptr, 10);
  return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

std::size_t Simulated_CCS_Server_Process::Requests_Received() const {
  std::lock_guard hold(lock_);
  if (!task_->writeStandardInput(fnd::Bytes{'r', 'e', 'q', 'u', 'e', 's', 't', 's', '\n'})) return 0;
  // Lines of other kinds are skipped, and each read gets a fresh 10 seconds.
  for (std::string line; Read_Line(line, 10.0) == Read::Line;)
    if (line.rfind("requests ", 0) == 0) return static_cast<std::size_t>(std::strtoull(line.c_str() + 9, nullptr, 10));
  return 0;
}

Simulated_CCS_Server_Process::Read Simulated_CCS_Server_Process::Read_Line(std::string& line, double seconds) const {
  const int fd = task_->standardOutputFd();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Buffered lines come first, so one already received is returned even when the time is up or
    // the child has ended.
    if (const std::size_t at = pending_.find('\n'); at != std::string::npos) {
      line.assign(pending_, 0, at);
      pending_.erase(0, at + 1);
      return Read::Line;
    }
    if (fd < 0) return Read::Ended;
    // Rounded up, so 0.4 ms left polls for 1 ms instead of counting as timed out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return Read::Timed_Out;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Read::Ended;
    if (ready == 0) return Read::Timed_Out;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // At end of output, an unfinished last line stays in pending_ and is not returned.
    if (n <= 0) return Read::Ended;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace sim::ccs
