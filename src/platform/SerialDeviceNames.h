#pragma once
// platform::SerialDeviceNames: the names the modems' serial ports have on the original platform
// ("usbmodem1d11", "sierraModem0"; as device files "/dev/cu.<name>") mapped to their tty nodes
// here ("/dev/ttyACM0"). The serial-port lookup records every port it finds; the network
// services keep the original names (as their "DeviceName") and the dialer resolves them.
//
// Process-wide, thread-safe.

#include <string>

namespace platform {

class SerialDeviceNames {
 public:
  SerialDeviceNames() = delete;

  // Records `name` (without "/dev/cu.") for the tty node `devnode`.
  static void record(const std::string& name, const std::string& devnode);
  // The tty node of "name" or "/dev/cu.name"; empty when unknown.
  static std::string resolve(const std::string& nameOrPath);
  static void clear();
};

}  // namespace platform
