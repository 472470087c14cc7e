#pragma once
// Test base: GPSManagerServices with the harmless answer of every operation (nothing done), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/GPSManagerServices.h"

namespace devices {

class GPSManagerServices_Defaults : public GPSManagerServices {
 public:
  void clearCurrentGPSDevice(DeviceController* device) override {}
  void setCurrentGPSDevice(DeviceController* device) override {}
  void updateUI() override {}
  void deviceDisconnected(DeviceController* device) override {}
};

}  // namespace devices
