#pragma once
// fnd::Task: NSTask. Runs a program from its path with an argument vector -- never through a
// shell -- with standard input from /dev/null unless told otherwise, and standard output and error
// inherited, sent to a pipe, to a file, or to nothing. Launch failures (no path, a missing or
// non-executable program, an output file that cannot be opened) come back as a Status.
//
// When the child ends, the run loop the task was launched from (in its common modes) posts
// "NSTaskDidTerminateNotification" with the task as object to the default notification center
// and calls the termination handler. isRunning(), waitUntilExit() and terminationStatus() work
// without a running loop as well.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"

namespace fnd {

class Task : public std::enable_shared_from_this<Task> {
 public:
  static constexpr const char* kDidTerminateNotification = "NSTaskDidTerminateNotification";

  // Where one of the standard streams goes.
  struct Io {
    enum class Kind { Inherit, Null, Pipe, File, Fd, SameAsOutput };
    Kind kind = Kind::Inherit;
    std::string path;
    bool append = false;
    int fd = -1;
    static Io inherit() { return {}; }
    static Io null() { return {Kind::Null, {}, false, -1}; }
    static Io pipe() { return {Kind::Pipe, {}, false, -1}; }
    // An output file is created (mode 0600, never through a symbolic link) or truncated, or
    // appended to; an input file is read.
    static Io file(std::string path, bool append = false) { return {Kind::File, std::move(path), append, -1}; }
    // A descriptor of the caller's, duplicated into the child (the caller keeps and closes it).
    static Io descriptor(int fd) { return {Kind::Fd, {}, false, fd}; }
    // Standard error only: into the same place as standard output.
    static Io sameAsOutput() { return {Kind::SameAsOutput, {}, false, -1}; }
  };

  enum class TerminationReason { None, Exit, UncaughtSignal };

  static std::shared_ptr<Task> create();
  // launchedTaskWithLaunchPath:arguments: -- made and launched from the current thread's loop;
  // nullptr with `error` set when the launch failed.
  static std::shared_ptr<Task> launched(const std::string& path, const std::vector<std::string>& arguments,
                                        Status* error = nullptr);

  ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  void setLaunchPath(std::string path) { launchPath_ = std::move(path); }
  const std::string& launchPath() const { return launchPath_; }
  // The arguments after the program name (argv[0] is the launch path).
  void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  const std::vector<std::string>& arguments() const { return arguments_; }
  // The child's whole environment; unset means the parent's.
  void setEnvironment(std::map<std::string, std::string> environment) { environment_ = std::move(environment); }
  void setCurrentDirectoryPath(std::string path) { currentDirectory_ = std::move(path); }
  void setStandardInput(Io io) { stdin_ = std::move(io); }
  void setStandardOutput(Io io) { stdout_ = std::move(io); }
  void setStandardError(Io io) { stderr_ = std::move(io); }
  void setTerminationHandler(std::function<void(Task&)> handler) { terminationHandler_ = std::move(handler); }
  // A child that ends with this program however the program ends (a crash or SIGKILL included):
  // the kernel sends it SIGTERM when this process goes. It gets a process group of its own, so a
  // terminal's Ctrl+C reaches the program only, which then ends the child in its own order.
  void setEndsWithProgram(bool ends) { endsWithProgram_ = ends; }
  bool endsWithProgram() const { return endsWithProgram_; }

  // Starts the child once. The termination is reported through `loop` (the current thread's by
  // default).
  Status launch(RunLoop* loop = nullptr);

  bool isLaunched() const { return pid_ > 0; }
  bool isRunning();
  pid_t processIdentifier() const { return pid_; }
  // Blocks until the child has ended (the notification still comes through the run loop).
  void waitUntilExit();
  // The exit code, or the signal number when a signal ended the child; -1 while running.
  int terminationStatus();
  TerminationReason terminationReason();

  // SIGTERM, SIGINT, SIGSTOP, SIGCONT; false when the child is not running.
  bool terminate();
  bool interrupt();
  bool suspend();
  bool resume();

  // The parent's ends of pipes (-1 when that stream is not a pipe). The task owns and closes them.
  int standardInputFd() const { return stdinPipe_; }
  int standardOutputFd() const { return stdoutPipe_; }
  int standardErrorFd() const { return stderrPipe_; }
  // Reads a pipe to its end (blocking) and closes it.
  Bytes readStandardOutputToEnd() { return readToEnd(stdoutPipe_); }
  Bytes readStandardErrorToEnd() { return readToEnd(stderrPipe_); }
  // Writes to the standard-input pipe; closeStandardInput() sends end-of-file.
  Status writeStandardInput(const Bytes& data);
  void closeStandardInput();

 private:
  Task() = default;
  bool signal(int sig);
  bool reap(bool block);
  void onExited();
  static Bytes readToEnd(int& fd);

  std::string launchPath_;
  std::vector<std::string> arguments_;
  std::optional<std::map<std::string, std::string>> environment_;
  std::string currentDirectory_;
  Io stdin_ = Io::null();
  Io stdout_;
  Io stderr_;
  std::function<void(Task&)> terminationHandler_;
  bool endsWithProgram_ = false;

  std::mutex mu_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  bool reaped_ = false;
  bool notified_ = false;
  int rawStatus_ = 0;
  TerminationReason reason_ = TerminationReason::None;
  int stdinPipe_ = -1;
  int stdoutPipe_ = -1;
  int stderrPipe_ = -1;
  std::shared_ptr<FdSource> exitSource_;
  std::shared_ptr<Timer> exitPoll_;
};

}  // namespace fnd
