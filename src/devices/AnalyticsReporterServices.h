#pragma once
// What a device controller asks of the usage-analytics reporter (`AnalyticsReporter`
// `sharedAnalyticsReporter`). The reporter registers itself with setShared() when it is made;
// shared() answers nullptr before, and always when the analytics library is missing or the user
// switched analytics off: then nothing is reported.
//
// Main thread only.

#include <atomic>

namespace devices {

class DeviceController;

class AnalyticsReporterServices {
 public:
  virtual ~AnalyticsReporterServices() = default;

  // `logDeviceInsertion:`: a device whose SDK started.
  virtual void logDeviceInsertion(DeviceController* device) = 0;

  static AnalyticsReporterServices* shared() { return instance().load(std::memory_order_acquire); }
  static void setShared(AnalyticsReporterServices* reporter) { instance().store(reporter, std::memory_order_release); }

 private:
  static std::atomic<AnalyticsReporterServices*>& instance() {
    static std::atomic<AnalyticsReporterServices*> the{nullptr};
    return the;
  }
};

}  // namespace devices
