/*
 * Polls the workspace on a repeating timer and calls notify_ when the set of process ids differs
 * from the last look.
 */
#include "installer/Launch_Watcher.h"

namespace installer {

std::set<pid_t> Launch_Watcher::running() {
  std::set<pid_t> pids;
  for (const Launched_Application& app : workspace_.launchedApplications()) pids.insert(app.processIdentifier);
  return pids;
}

void Launch_Watcher::start() {
  if (timer_) return;
  // Taken before the timer starts, so applications already running cause no notification.
  last_ = running();
  timer_ = loop_.scheduleTimer(kInterval, true, [this](fnd::Timer&) { check(); }, fnd::Mode::Common());
}

void Launch_Watcher::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void Launch_Watcher::check() {
  std::set<pid_t> now = running();
  if (now == last_) return;
  last_ = std::move(now);
  if (notify_) notify_();
}

}  // namespace installer
