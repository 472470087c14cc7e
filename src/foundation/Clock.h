#pragma once
// The time source of the run loops. A clock gives two readings:
//   now()     the wall-clock date (what NSDate would say), which the user or NTP may move;
//   uptime()  steadily increasing seconds, which timers are scheduled on, so that setting the
//             system clock never stalls or floods them.
// The program uses the real clock. Tests inject a ManualClock: time stands still until the test
// advances it, and advancing fires the due timers of the run loops that use the clock, one fire
// date after the other, so timer-driven state machines are tested in virtual time.
//
// A run loop meets its clock through two small interfaces: it reads the clock and reports itself
// and its idle waits to it (Clock), and a clock that drives time itself asks the loop for its next
// due timer and has it serve what is due (TimerPump).

#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Date.h"

namespace fnd {

// A run loop as a clock that drives virtual time sees it.
class TimerPump {
 public:
  // The uptime of the next timer due in the mode the loop is in; infinity when there is none.
  virtual double nextDueUptime() const = 0;
  // One pass without blocking in that mode: the posts and the timers that are due.
  virtual void pumpDue() = 0;
  // Whether the calling thread is the one the loop belongs to.
  virtual bool isOwnerThread() const = 0;

 protected:
  ~TimerPump() = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
  virtual double uptime() const = 0;
  // Whether time moves only when told (virtual time). A loop on the real clock sleeps until its
  // next timer on a kernel timer; a loop on a manual clock never sleeps for a timer.
  virtual bool isManual() const = 0;
  // A run loop starts or stops using the clock.
  virtual void attach(TimerPump& loop) = 0;
  virtual void detach(TimerPump& loop) = 0;
  // A loop on this clock had nothing to do until `uptime` and waited for it: virtual time moves
  // there (never backwards); real time got there by itself.
  virtual void idleUntil(double uptime) = 0;

  // The shared real clock (CLOCK_MONOTONIC for uptime, the system time for now()).
  static std::shared_ptr<Clock> real();
};

class RealClock final : public Clock {
 public:
  Date now() const override;
  double uptime() const override;
  bool isManual() const override { return false; }
  void attach(TimerPump&) override {}
  void detach(TimerPump&) override {}
  void idleUntil(double) override {}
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

  // Moves uptime (and the wall date with it) to `uptime` without firing anything; never moves
  // backwards.
  void moveTo(double uptime);

  void attach(TimerPump& loop) override;
  void detach(TimerPump& loop) override;
  void idleUntil(double uptime) override { moveTo(uptime); }

 private:
  std::vector<TimerPump*> loopsOfThisThread();
  static void runDue(const std::vector<TimerPump*>& loops);

  mutable std::mutex mu_;
  double uptime_ = 1000.0;
  double wallOffset_;  // wall (seconds since reference) minus uptime
  std::vector<TimerPump*> loops_;
};

}  // namespace fnd
