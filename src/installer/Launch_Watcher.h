#pragma once
// The workspace's launch and termination notifications on Linux: the list of launched
// applications is looked at on a repeating timer of the run loop, and a change of the running
// processes is told as one notification.

#include <functional>
#include <memory>
#include <set>

#include "foundation/RunLoop.h"
#include "installer/Launched_Applications.h"

namespace installer {

class Launch_Watcher {
 public:
  static constexpr double kInterval = 0.5;

  Launch_Watcher(fnd::RunLoop& loop, Launched_Applications& workspace, std::function<void()> notify)
      : loop_(loop), workspace_(workspace), notify_(std::move(notify)) {}
  ~Launch_Watcher() { stop(); }

  void start();
  void stop();
  bool isWatching() const { return timer_ != nullptr; }
  // One look: notifies when the running processes differ from the last look.
  void check();

 private:
  std::set<pid_t> running();

  fnd::RunLoop& loop_;
  Launched_Applications& workspace_;
  std::function<void()> notify_;
  std::shared_ptr<fnd::Timer> timer_;
  std::set<pid_t> last_;
};

}  // namespace installer
