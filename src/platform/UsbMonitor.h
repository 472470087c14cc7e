#pragma once
// platform::UsbMonitor: USB devices arriving at and leaving the computer, in place of the I/O
// registry's first-match and terminate notifications for USB devices.
//
// A monitor has one source:
//   - Udev: the udev monitor (netlink) for "usb" devices of type "usb_device", plus the devices
//     already present when it starts (UsbMonitorUdev.h);
//   - Simulated: the USB part of the simulated device world's scenario, which plugs modems in and
//     pulls them out on the run loop's timers, so tests drive it with the manual clock
//     (UsbMonitorSimulated.h).
// UsbMonitor::make() picks the source from the environment: AIRDECK_USB_SOURCE=udev selects the
// real udev source, anything else the simulated one.
//
// Every report runs on the run loop given at start (the main loop in the program), as one batch per
// notification: start() reports the devices already present as the first batch of arrivals, then
// each later arrival or removal is a batch of its own. A report never runs inside start().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace fnd {
class RunLoop;
}

namespace platform {

// One USB device as the registry describes it.
struct UsbDevice {
  std::uint16_t vendorID = 0;   // "idVendor"
  std::uint16_t productID = 0;  // "idProduct"
  // "LocationID": the bus number in the top byte, then one hexadecimal digit per port of the path
  // from the root hub (the I/O registry's form); stable while the device stays in its socket.
  std::uint32_t locationID = 0;
  std::optional<std::string> productName;  // "USB Product Name"; none when the device has none
  // Serial device nodes below the device's interfaces, as far as they exist when the arrival is read
  // (udev may add a modem's tty nodes a moment after the device itself).
  std::vector<std::string> ttyNodes;
  std::string key;                         // the device's identity within its source (sysfs path)
  fnd::Value simulation;                   // simulated source only: what the device does (scenario)
};

class UsbMonitor {
 public:
  enum class Source { Udev, Simulated };
  using Batch = std::vector<UsbDevice>;
  struct Handlers {
    std::function<void(const Batch&)> appeared;
    std::function<void(const Batch&)> disappeared;
  };

  virtual ~UsbMonitor() = default;

  // The source the environment selects (AIRDECK_USB_SOURCE=udev: Udev; else Simulated).
  static Source defaultSource();
  // A monitor of `source` whose reports run on `loop` (the loop must outlive the monitor).
  static std::unique_ptr<UsbMonitor> make(Source source, fnd::RunLoop& loop);

  virtual Source source() const = 0;
  // Arms the notifications; false when they cannot be armed (nothing is then reported). The
  // devices already present are reported in a later pass of the loop.
  virtual bool start(Handlers handlers) = 0;
  // No report runs after stop().
  virtual void stop() = 0;

  // The I/O registry's location ID from a sysfs bus number and device path ("1-2.3": bus 1, ports
  // 2 and 3): 0x01230000. Ports above 15 keep their low four bits; at most six ports count.
  static std::uint32_t locationIDFromPath(unsigned busNumber, const std::string& devpath);
};

}  // namespace platform
