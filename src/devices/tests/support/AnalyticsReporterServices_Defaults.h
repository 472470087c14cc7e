#pragma once
// Test base: AnalyticsReporterServices with the harmless answer of every operation (nothing reported), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/AnalyticsReporterServices.h"

namespace devices {

class AnalyticsReporterServices_Defaults : public AnalyticsReporterServices {
 public:
  void logDeviceInsertion(DeviceController* device) override {}
};

}  // namespace devices
