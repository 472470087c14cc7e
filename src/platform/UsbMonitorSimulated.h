#pragma once
// platform::UsbMonitorSimulated: the USB monitor's simulated source. It plays the USB part of the
// simulated device world: which modems are plugged in at start and which are plugged in or pulled
// out later, on timers of the monitor's run loop (tests advance them with the manual clock).
//
// Scenario: the "USB Devices" array of the scenario property list named by the environment
// variable AIRDECK_SCENARIO (or setScenario()). Each entry is a dictionary:
//   "Vendor ID", "Product ID"   numbers (required; entries without them are skipped)
//   "Product Name"              text; absent: the device has no product name
//   "Location ID"               number; default 0x14000000 plus the entry's index times 0x10000
//   "TTY Nodes"                 array of texts (default none)
//   "Plugged In At"             seconds after start() (default 0: present at start)
//   "Unplugged At"              seconds after start(); absent: stays plugged in
//   "Device"                    dictionary describing what the simulated device itself does; the
//                               device makers' stand-ins read it (UsbDevice::simulation)
// Entries present at start form the first batch of arrivals; each later event is a batch of its own.
//
// Tests may also plug devices in and pull them out directly (plugIn, pullOut); those events are
// reported in a later pass of the loop, in order.

#include <map>
#include <memory>
#include <vector>

#include "foundation/Value.h"
#include "platform/UsbMonitor.h"

namespace fnd {
class Timer;
}

namespace platform {

class UsbMonitorSimulated : public UsbMonitor {
 public:
  explicit UsbMonitorSimulated(fnd::RunLoop& loop);
  ~UsbMonitorSimulated() override;

  Source source() const override { return Source::Simulated; }
  bool start(Handlers handlers) override;
  void stop() override;

  // Replaces the scenario's "USB Devices" array for monitors started later (null: read
  // AIRDECK_SCENARIO again).
  static void setScenario(const fnd::Value& usbDevices);
  // The "USB Devices" array in force.
  static fnd::Value scenario();
  // One scenario entry as a device (nullopt when it lacks its ids); `index` gives the default
  // location.
  static std::optional<UsbDevice> deviceFromEntry(const fnd::Value& entry, size_t index);

  // A device arrives (its key defaults to a text made from its location); reported later.
  void plugIn(UsbDevice device);
  // The device with `key` leaves; nothing when it is not plugged in.
  void pullOut(const std::string& key);
  // The devices plugged in now.
  std::vector<UsbDevice> pluggedIn() const;

 private:
  void arrive(UsbDevice device);
  void leave(const std::string& key);

  fnd::RunLoop& loop_;
  Handlers handlers_;
  bool running_ = false;
  std::shared_ptr<int> alive_;
  std::vector<std::shared_ptr<fnd::Timer>> timers_;
  std::map<std::string, UsbDevice> plugged_;
};

}  // namespace platform
