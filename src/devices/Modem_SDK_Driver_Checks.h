#pragma once
// The modem driver-check object the application controller makes at launch (creating it checks
// nothing), with its two driver tests, and the empty panic-shutdown object.

namespace devices {

class Modem_SDK_Driver_Checks {
 public:
  Modem_SDK_Driver_Checks() = default;
  // YES unless the lookup ran and found no instance of the maker's driver on a USB device (a
  // failed lookup also answers YES).
  bool Detect_Minimum_Compatible_Corlind_Driver();
  bool Detect_Minimum_Compatible_Sierra_Driver();
};

class Modem_SDK_Panic_Shutdowns {
 public:
  Modem_SDK_Panic_Shutdowns() = default;
};

}  // namespace devices
