#pragma once
// Starts the real privhelper in foreground mode on a socket in a test's private folder and stops
// it again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Task.h"

namespace privtest {

class HelperProcess {
 public:
  // `extra`: access options (--allow-uid, --admin-group, ...).
  HelperProcess(const std::string& socketPath, std::vector<std::string> extra) : socket_(socketPath) {
    const char* bundle = std::getenv("AIRDECK_BUNDLE_DIR");
    std::string program = std::string(bundle ? bundle : "") + "/Contents/MacOS/privhelper";
    std::vector<std::string> args = {"--foreground", "--socket", socketPath, "--idle-timeout", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    task_ = fnd::Task::create();
    task_->setLaunchPath(program);
    task_->setArguments(args);
    task_->setStandardOutput(fnd::Task::Io::pipe());
    fnd::Status st = task_->launch();
    EXPECT_TRUE(st.ok) << st.message;
    if (!st) return;
    // The tool prints one line once it listens.
    std::string line;
    char c;
    while (::read(task_->standardOutputFd(), &c, 1) == 1 && c != '\n') line += c;
    ready_ = line.find("listening on") != std::string::npos;
    EXPECT_TRUE(ready_) << "privhelper did not start: " << line;
  }
  ~HelperProcess() {
    if (task_ && task_->isRunning()) {
      task_->terminate();
      task_->waitUntilExit();
      // SIGTERM ends the tool normally with status 0; a crash or a leak report (LeakSanitizer
      // checks the tool at its exit) shows here.
      EXPECT_EQ(task_->terminationReason(), fnd::Task::TerminationReason::Exit) << "privhelper did not exit";
      EXPECT_EQ(task_->terminationStatus(), 0) << "privhelper did not end cleanly";
    }
  }
  bool ready() const { return ready_; }
  const std::string& socket() const { return socket_; }

 private:
  std::string socket_;
  std::shared_ptr<fnd::Task> task_;
  bool ready_ = false;
};

}  // namespace privtest
