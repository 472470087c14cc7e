#include "sim/wimaxapi/Network_Time_Driver.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace sim::wimax {

struct Network_Time_Driver::Schedule {
  std::mutex mutex;  // held while a tick is planned
  std::shared_ptr<fnd::Timer> timer;  // null once the driver has gone
  fnd::RunLoop* loop = nullptr;
  double start = 0;
  double tick = 0.5;

  double now() const { return loop->clock().uptime() - start; }
  // The first tick strictly after network time `seconds` (a time on the schedule counts as on it
  // despite the rounding of its sum: a millionth of a tick), and the first one at or after it.
  double tickAfter(double seconds) const { return (std::floor(seconds / tick + 1e-6) + 1) * tick; }
  double tickAtOrAfter(double seconds) const { return std::max(1.0, std::ceil(seconds / tick - 1e-6)) * tick; }
  // With `mutex` held: the timer's next fire at network time `at` (nothing: none).
  void fireAt(std::optional<double> at) {
    if (!at) timer->setFireDate(fnd::Date::distantFuture());
    else timer->setFireDate(loop->now().adding(*at - now()));
  }
  // With `mutex` held: the planned tick in network time; nullopt when resting.
  std::optional<double> planned() const {
    const fnd::Date date = timer->fireDate();
    if (date >= fnd::Date::distantFuture()) return std::nullopt;
    return now() + date.since(loop->now());
  }
};

Network_Time_Driver::Network_Time_Driver(std::shared_ptr<SimulatedNetwork> network, fnd::RunLoop& loop, double tick,
                                         double tolerance)
    : mNetwork(std::move(network)), mLoop(&loop), mStart(loop.clock().uptime()) {
  if (!mNetwork) return;
  std::shared_ptr<fnd::Clock> clock = loop.clockShared();
  const double start = mStart;
  mNetwork->setTimeSource([clock, start] { return clock->uptime() - start; });
  mTimer = loop.scheduleTimer(
      tick, true,
      [this](fnd::Timer&) {
        step(mSchedule->now());
        plan();
      },
      fnd::Mode::Common());
  mTimer->setTolerance(tolerance);
  mSchedule = std::make_shared<Schedule>();
  mSchedule->timer = mTimer;
  mSchedule->loop = &loop;
  mSchedule->start = mStart;
  mSchedule->tick = tick;
  // The host's period request: the next tick sees it (unless an earlier one is planned).
  mNetwork->setStatisticsPeriodObserver([schedule = mSchedule] {
    std::lock_guard<std::mutex> lock(schedule->mutex);
    if (!schedule->timer || !schedule->timer->isValid()) return;
    const double next = schedule->tickAfter(schedule->now());
    const std::optional<double> planned = schedule->planned();
    if (!planned || next < *planned) schedule->fireAt(next);
  });
  plan();
}

Network_Time_Driver::~Network_Time_Driver() {
  if (mSchedule) {
    std::lock_guard<std::mutex> lock(mSchedule->mutex);
    mSchedule->timer.reset();
  }
  if (mTimer) mTimer->invalidate();
  if (mNetwork) {
    mNetwork->setStatisticsPeriodObserver(nullptr);
    mNetwork->setTimeSource(nullptr);
  }
}

void Network_Time_Driver::step(double seconds) {
  if (!mNetwork) return;
  mNetwork->setTime(seconds);
  const uint32_t period = mNetwork->statisticsPeriod();
  if (period == 0) {
    mPeriod = 0;
    mNextReport.reset();
    return;
  }
  const double every = period / 1000.0;
  if (period != mPeriod || !mNextReport) {
    mPeriod = period;
    mNextReport = seconds + every;
    return;
  }
  if (seconds < *mNextReport) return;
  mNetwork->emitStatistics();
  // One report however many periods a stalled loop let pass, then on from now.
  *mNextReport += every;
  if (*mNextReport <= seconds) *mNextReport = seconds + every;
}

std::optional<double> Network_Time_Driver::nextTick() const {
  if (!mSchedule) return std::nullopt;
  std::lock_guard<std::mutex> lock(mSchedule->mutex);
  if (!mSchedule->timer || !mSchedule->timer->isValid()) return std::nullopt;
  return mSchedule->planned();
}

void Network_Time_Driver::plan() {
  if (!mSchedule) return;
  std::lock_guard<std::mutex> lock(mSchedule->mutex);
  if (!mSchedule->timer || !mSchedule->timer->isValid()) return;
  const double now = mSchedule->now();
  const uint32_t period = mNetwork->statisticsPeriod();
  if (period == 0) {
    // What the next tick would do: forget the period. Then nothing until the host sets one.
    mPeriod = 0;
    mNextReport.reset();
    mSchedule->fireAt(std::nullopt);
    return;
  }
  if (period != mPeriod || !mNextReport) mSchedule->fireAt(mSchedule->tickAfter(now));  // the tick that sees it
  else mSchedule->fireAt(std::max(mSchedule->tickAfter(now), mSchedule->tickAtOrAfter(*mNextReport)));
}

}  // namespace sim::wimax
