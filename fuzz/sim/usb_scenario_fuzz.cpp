// The simulated world's scenario file, USB part: the property list is read as the USB monitor's
// simulated source reads AIRDECK_SCENARIO, its "USB Devices" array put in force, and a monitor
// started on a loop whose manual clock then runs through the plug-in and pull-out times.
//
// Input: the scenario property list (XML or binary).
#include <cstddef>
#include <cstdint>

#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "platform/UsbMonitorSimulated.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fnd::Value world;
  if (!fnd::plist::parse(fnd::Bytes(data, data + size), world)) return 0;
  // An absent array still counts as a scenario in force (an empty one).
  fnd::Value devices = world["USB Devices"];
  platform::UsbMonitorSimulated::setScenario(devices.isNull() ? fnd::Value::arrayOf({}) : devices);
  auto clock = fnd::ManualClock::make(fnd::Date::fromReference(1000.0));
  fnd::RunLoop loop{clock};
  {
    platform::UsbMonitorSimulated monitor(loop);
    size_t present = 0;
    platform::UsbMonitor::Handlers handlers;
    handlers.appeared = [&](const platform::UsbMonitor::Batch& batch) { present += batch.size(); };
    handlers.disappeared = [&](const platform::UsbMonitor::Batch& batch) {
      if (batch.size() > present) __builtin_trap();  // only devices that arrived can leave
      present -= batch.size();
    };
    monitor.start(handlers);
    for (double step : {0.01, 1.0, 10.0, 100.0, 1e4, 1e7}) clock->advance(step);
    (void)monitor.pluggedIn();
    monitor.stop();
  }
  platform::UsbMonitorSimulated::setScenario(fnd::Value());
  return 0;
}
