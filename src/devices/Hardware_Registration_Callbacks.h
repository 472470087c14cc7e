#pragma once
// Hardware_Registration_Callbacks: the USB arrival and removal watcher. It watches the computer's
// USB bus through a platform::UsbMonitor (udev, or the simulated device world) and hands every
// supported modem that arrives or leaves to the device manager as a `Device_Param_Array`, through
// a post to the main loop (never from inside the notification itself):
//   arrival: vendor id, product id, USB product name ("Unknown" when the device has none), location
//            id, YES (a real USB event);
//   removal: vendor id, product id, location id, YES.
// The devices already plugged in when the watcher starts are reported first, then every later
// arrival and removal. In one batch of arrivals the 3G devices come first (the last one found
// first) and the WiMAX devices after them in the order found.
//
// Made once at the end of launching with the shared device manager as delegate; kept for the run.
// Main thread only (the monitor reports on the watcher's loop).
//
// On the simulated source the watcher also stands in for the serial-port lookup: while a simulated
// device is plugged in, the ports of its scenario ("Device" dictionary, "Serial Ports": array of
// dictionaries "Base Name", "Suffix", optional "Node" for its tty node) are what
// Find_BSD_Device_Files reports, each with the device's USB product name. The lookup goes back to
// sysfs when the watcher ends.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Value.h"
#include "platform/UsbMonitor.h"

namespace fnd {
class RunLoop;
}

namespace devices {

class DeviceManagerDelegate;

class Hardware_Registration_Callbacks {
 public:
  // `initWithDelegate:` (nullptr: `init`, nothing is handed on): keeps the delegate and registers
  // the notifications at once (Setup_Registration_Callbacks). The monitor defaults to the one the
  // environment selects (platform::UsbMonitor::defaultSource()); posts go to `loop` (the main loop
  // when null).
  explicit Hardware_Registration_Callbacks(DeviceManagerDelegate* delegate,
                                           std::unique_ptr<platform::UsbMonitor> monitor = nullptr,
                                           fnd::RunLoop* loop = nullptr);
  ~Hardware_Registration_Callbacks();
  Hardware_Registration_Callbacks(const Hardware_Registration_Callbacks&) = delete;
  Hardware_Registration_Callbacks& operator=(const Hardware_Registration_Callbacks&) = delete;

  void setDelegate(DeviceManagerDelegate* delegate) { _delegate = delegate; }
  // YES when the notifications are armed.
  bool Setup_Registration_Callbacks();
  bool isArmed() const { return _armed; }
  platform::UsbMonitor* monitor() const { return _monitor.get(); }

  // One batch of arrivals or removals, as the monitor reports it.
  void Device_Appeared(const platform::UsbMonitor::Batch& devices);
  void Device_Disappeared(const platform::UsbMonitor::Batch& devices);
  // Vendor 0x1410 with product 0x6021 is handled as vendor 0x0489; every other pair stays.
  static void Remap_Vendor(std::uint16_t* vendor, std::uint16_t* product);

 private:
  void handOn(bool appeared, fnd::Value params);
  void rememberSimulatedPorts(const platform::UsbDevice& device, bool present);

  // The serial ports of the simulated devices plugged in now, by device key; read by the lookup on
  // any thread.
  struct Simulated_Ports {
    std::mutex mu;
    std::map<std::string, std::vector<fnd::Value>> byDevice;
  };
  std::shared_ptr<Simulated_Ports> _simulatedPorts;

  std::unique_ptr<platform::UsbMonitor> _monitor;
  fnd::RunLoop* _loop;
  DeviceManagerDelegate* _delegate = nullptr;
  bool _armed = false;
  std::shared_ptr<int> _alive;
};

}  // namespace devices
