#pragma once
// Runs the simulated WiMAX network in the time of a run loop, as the world of ./run needs it: a
// repeating timer of the loop (common modes, so it keeps running under modal windows) moves the
// network's time to the seconds since the driver started, so that the scenario's signal changes
// happen and the synced link carries its traffic, and, while the chip's statistics reports are on
// (a period set by the host, SimulatedNetwork::statisticsPeriod in milliseconds), sends one report
// each period as the chip does. The network's own answers (the record answering the period
// request) are unchanged.
//
// Tests run the loop on a manual clock and advance it; step() is the timer's work at a given
// network time.

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/RunLoop.h"
#include "sim/wimaxapi/SimulatedNetwork.h"

namespace sim::wimax {

class Network_Time_Driver {
 public:
  // Starts driving `network` from `loop` (the calling thread's loop) every `tick` seconds.
  Network_Time_Driver(std::shared_ptr<SimulatedNetwork> network, fnd::RunLoop& loop, double tick = 0.5);
  // Stops the timer; the network keeps its time and counters.
  ~Network_Time_Driver();
  Network_Time_Driver(const Network_Time_Driver&) = delete;
  Network_Time_Driver& operator=(const Network_Time_Driver&) = delete;

  // One step at `seconds` of network time: sets the network's time, then sends the statistics
  // report when one is due. The first report of a period comes one period after the step that
  // first saw it (the host got a record with its request); a changed period starts over from the
  // step that saw it, and a period of 0 stops the reports.
  void step(double seconds);

 private:
  std::shared_ptr<SimulatedNetwork> mNetwork;
  std::shared_ptr<fnd::Timer> mTimer;
  double mStart = 0;             // the loop clock's uptime at start
  uint32_t mPeriod = 0;          // the reporting period last seen, milliseconds
  std::optional<double> mNextReport;  // network time of the next report
};

}  // namespace sim::wimax
