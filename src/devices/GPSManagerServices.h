#pragma once
// What a device controller asks of the GPS manager (`GPSManager` `sharedGPSManager`). The GPS
// manager registers itself with setShared() when it is made; shared() answers nullptr before.
//
// Main thread only.

#include <atomic>

namespace devices {

class DeviceController;

class GPSManagerServices {
 public:
  virtual ~GPSManagerServices() = default;

  // `clearCurrentGPSDevice:`: the device stops being the GPS device when it is that device.
  virtual void clearCurrentGPSDevice(DeviceController* device) = 0;
  // `setCurrentGPSDevice:` (nullptr allowed): makes the device the GPS device when the manager
  // accepts it. `updateUI`: refreshes the GPS views from the current device's fix.
  virtual void setCurrentGPSDevice(DeviceController* device) = 0;
  virtual void updateUI() = 0;

  // >>> added with the device manager
  // `deviceDisconnected:`: the device has gone down or away.
  virtual void deviceDisconnected(DeviceController* device) = 0;
  // <<<

  static GPSManagerServices* shared() { return instance().load(std::memory_order_acquire); }
  static void setShared(GPSManagerServices* manager) { instance().store(manager, std::memory_order_release); }

 private:
  static std::atomic<GPSManagerServices*>& instance() {
    static std::atomic<GPSManagerServices*> the{nullptr};
    return the;
  }
};

}  // namespace devices
