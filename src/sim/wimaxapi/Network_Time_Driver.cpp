#include "sim/wimaxapi/Network_Time_Driver.h"

namespace sim::wimax {

Network_Time_Driver::Network_Time_Driver(std::shared_ptr<SimulatedNetwork> network, fnd::RunLoop& loop, double tick)
    : mNetwork(std::move(network)), mStart(loop.clock().uptime()) {
  fnd::RunLoop* driving = &loop;
  mTimer = loop.scheduleTimer(
      tick, true, [this, driving](fnd::Timer&) { step(driving->clock().uptime() - mStart); }, fnd::Mode::Common());
}

Network_Time_Driver::~Network_Time_Driver() {
  if (mTimer) mTimer->invalidate();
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

}  // namespace sim::wimax
