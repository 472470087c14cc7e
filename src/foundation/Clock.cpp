/*
 * Gives run loops their time, either from the system or from a virtual clock that moves only when
 * told. The virtual clock stores an uptime and a wall offset, both under one mutex, and the wall
 * date is their sum. Advancing collects the calling thread's loops, moves to their next due timer
 * and pumps them, again and again until the target is reached.
 */
#include "foundation/Clock.h"

#include <time.h>

#include <algorithm>
#include <limits>

namespace fnd {

std::shared_ptr<Clock> Clock::real() {
  static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
  return clock;
}

Date RealClock::now() const { return Date::now(); }

double RealClock::uptime() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// uptime_ is declared before wallOffset_, so it already holds 1000 here: a start of 0 gives an
// offset of -1000.
ManualClock::ManualClock(Date start) : wallOffset_(start.sinceReference() - uptime_) {}

Date ManualClock::now() const {
  std::lock_guard lock(mu_);
  return Date::fromReference(uptime_ + wallOffset_);
}

double ManualClock::uptime() const {
  std::lock_guard lock(mu_);
  return uptime_;
}

void ManualClock::setDate(Date date) {
  std::lock_guard lock(mu_);
  wallOffset_ = date.sinceReference() - uptime_;
}

void ManualClock::moveTo(double uptime) {
  std::lock_guard lock(mu_);
  if (uptime > uptime_) uptime_ = uptime;
}

void ManualClock::attach(TimerPump& loop) {
  std::lock_guard lock(mu_);
  loops_.push_back(&loop);
}

void ManualClock::detach(TimerPump& loop) {
  std::lock_guard lock(mu_);
  loops_.erase(std::remove(loops_.begin(), loops_.end(), &loop), loops_.end());
}

std::vector<TimerPump*> ManualClock::loopsOfThisThread() {
  std::lock_guard lock(mu_);
  std::vector<TimerPump*> mine;
  for (TimerPump* l : loops_)
    if (l->isOwnerThread()) mine.push_back(l);
  return mine;
}

void ManualClock::runDue(const std::vector<TimerPump*>& loops) {
  // Runs without mu_ held, because a timer callback may read or change this clock and the mutex is
  // not recursive.
  for (TimerPump* l : loops) l->pumpDue();
}

void ManualClock::advance(double seconds) {
  // Written as a negation so that NaN, like a negative value, becomes 0.
  if (!(seconds >= 0)) seconds = 0;
  const double target = uptime() + seconds;
  const auto loops = loopsOfThisThread();
  // A callback that keeps rescheduling itself to "now" would never let time move on; give up on
  // such a step after a generous number of passes.
  int stalled = 0;
  for (;;) {
    double next = std::numeric_limits<double>::infinity();
    for (TimerPump* l : loops) next = std::min(next, l->nextDueUptime());
    // A timer due exactly at the target still fires.
    if (next > target) break;
    if (next > uptime()) {
      moveTo(next);
      stalled = 0;
    } else if (++stalled > 100000) {
      break;
    }
    runDue(loops);
  }
  moveTo(target);
  runDue(loops);
}

void ManualClock::jump(double seconds) {
  if (!(seconds >= 0)) seconds = 0;
  moveTo(uptime() + seconds);
  runDue(loopsOfThisThread());
}

}  // namespace fnd
