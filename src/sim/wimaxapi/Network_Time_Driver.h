#pragma once
// Runs the simulated WiMAX network in the time of a run loop, as the world of ./run needs it: the
// network takes its time from the loop's clock (the seconds since the driver started) whenever it
// is asked or answers, so that the scenario's signal changes happen and the synced link carries its
// traffic, and, while the chip's statistics reports are on (a period set by the host,
// SimulatedNetwork::statisticsPeriod in milliseconds), a repeating timer of the loop (common modes,
// so it keeps running under modal windows) sends one report each period as the chip does. The
// network's own answers (the record answering the period request) are unchanged.
//
// The timer ticks every `tick` seconds (its first fire plus whole ticks) but only on the ticks
// that have work: the tick after the host set a period (the network's period observer, on the
// API's thread, plans it) and the ticks that send a report; in between it rests, so an idle
// network wakes nobody.
//
// With a tolerance the timer may fire up to that many seconds late (fnd::Timer::setTolerance), so
// that a report shares a wake-up of the loop's thread with the host's own timers; the reports keep
// their period.
//
// Tests run the loop on a manual clock and advance it; step() is a tick's work at a given network
// time.

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/RunLoop.h"
#include "sim/wimaxapi/SimulatedNetwork.h"

namespace sim::wimax {

class Network_Time_Driver {
 public:
  // Starts driving `network` from `loop` (the calling thread's loop) every `tick` seconds, each
  // tick at most `tolerance` seconds late.
  Network_Time_Driver(std::shared_ptr<SimulatedNetwork> network, fnd::RunLoop& loop, double tick = 0.5,
                      double tolerance = 0);
  // Stops the timer and the network's time; the network keeps its time and counters.
  ~Network_Time_Driver();
  Network_Time_Driver(const Network_Time_Driver&) = delete;
  Network_Time_Driver& operator=(const Network_Time_Driver&) = delete;

  // One step at `seconds` of network time: sets the network's time, then sends the statistics
  // report when one is due. The first report of a period comes one period after the step that
  // first saw it (the host got a record with its request); a changed period starts over from the
  // step that saw it, and a period of 0 stops the reports.
  void step(double seconds);
  // The network time of the next tick planned; nullopt while the timer rests.
  std::optional<double> nextTick() const;

 private:
  // After a tick, or when the host set a period: the next tick with work, or none.
  void plan();
  // What the timer's planners (the loop's thread and the API's) share.
  struct Schedule;

  std::shared_ptr<SimulatedNetwork> mNetwork;
  fnd::RunLoop* mLoop = nullptr;
  std::shared_ptr<fnd::Timer> mTimer;
  std::shared_ptr<Schedule> mSchedule;
  double mStart = 0;             // the loop clock's uptime at start
  uint32_t mPeriod = 0;          // the reporting period last seen, milliseconds
  std::optional<double> mNextReport;  // network time of the next report
};

}  // namespace sim::wimax
