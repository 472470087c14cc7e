#pragma once
// The time source of the run loops. A clock gives two readings:
//   now()     the wall-clock date (what NSDate would say), which the user or NTP may move;
//   uptime()  steadily increasing seconds, which timers are scheduled on, so that setting the
//             system clock never stalls or floods them.
// The program uses the real clock. Tests inject a ManualClock: time stands still until the test
// advances it, and advancing fires the due timers of the run loops that use the clock, one fire
// date after the other, so timer-driven state machines are tested in virtual time.

#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Date.h"

namespace fnd {

class RunLoop;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
  virtual double uptime() const = 0;
  virtual bool isManual() const { return false; }

  // The shared real clock (CLOCK_MONOTONIC for uptime, the system time for now()).
  static std::shared_ptr<Clock> real();
};

class RealClock final : public Clock {
 public:
  Date now() const override;
  double uptime() const override;
};

class ManualClock final : public Clock, public std::enable_shared_from_this<ManualClock> {
 public:
  // Starts at `start` (wall) with uptime 1000 s.
  explicit ManualClock(Date start = Date::fromReference(0.0));
  static std::shared_ptr<ManualClock> make(Date start = Date::fromReference(0.0)) {
    return std::make_shared<ManualClock>(start);
  }

  Date now() const override;
  double uptime() const override;
  bool isManual() const override { return true; }

  // Moves time forward by `seconds`, stepping to every timer fire date on the way: the run loops
  // of the calling thread that use this clock fire their due timers (in the mode they run, or the
  // default mode when idle) in fire-date order, and handle pending posts. A repeating timer thus
  // fires once per interval covered.
  void advance(double seconds);
  // Moves time forward by `seconds` at once and then fires what is due, as after a stalled thread
  // or a sleeping machine: a repeating timer fires only once however many intervals passed.
  void jump(double seconds);
  // Sets the wall date only (the user setting the system clock); timers are not affected.
  void setDate(Date date);

  // Used by the run loops: moves uptime (and the wall date with it) to `uptime` without firing
  // anything; never moves backwards.
  void moveTo(double uptime);

 private:
  friend class RunLoop;
  void attach(RunLoop* loop);
  void detach(RunLoop* loop);
  std::vector<RunLoop*> loopsOfThisThread();
  void runDue(const std::vector<RunLoop*>& loops);

  mutable std::mutex mu_;
  double uptime_ = 1000.0;
  double wallOffset_;  // wall (seconds since reference) minus uptime
  std::vector<RunLoop*> loops_;
};

}  // namespace fnd
