#pragma once
// The GPS manager's view (GPS_Device) of a device controller of the device subsystem. One adapter
// per controller, made on first use and kept while the program runs (the device manager keeps its
// controllers for the whole run), so the GPS manager can compare devices by adapter.

#include "profiles_and_gps/GPS_Device.h"

namespace devices {
class DeviceController;
class DeviceManagerDelegate;
}  // namespace devices

namespace pgs {

class DeviceController_GPS_Device : public GPS_Device {
 public:
  // The adapter of `controller` (nullptr for nullptr), made on first use.
  static DeviceController_GPS_Device* For(devices::DeviceController* controller);
  // The adapter of `controller` when one was made, else nullptr.
  static DeviceController_GPS_Device* Existing(devices::DeviceController* controller);

  explicit DeviceController_GPS_Device(devices::DeviceController* controller) : controller_(controller) {}
  devices::DeviceController* Controller() const { return controller_; }

  bool isModemLocked() override;
  bool isActivated() override;
  bool isEnabled() override;
  bool isNaiValid() override;
  bool isRoaming() override;
  bool isGPSSupported() override;
  bool isGPSEnabled() override;
  void enableGPS() override;
  void disableGPS() override;
  void startGPS() override;
  void stopGPS() override;
  void setGPS_Mode(int mode) override;
  void setFixNeeded() override;
  fnd::Value getCurrentFixGPS() override;
  fnd::Value getCurrentFixGPS_WithoutStartingFix() override;
  fnd::Date getCurrentFixTimeStamp() override;
  bool isNMEAStreamingOn() override;
  void startNMEAStreamGPS(int mode) override;
  void stopNMEAStreamGPS() override;

 private:
  devices::DeviceController* controller_;
};

// The device manager (its delegate interface) as the GPS manager asks it.
class Device_Manager_GPS_Adapter : public GPS_Device_Manager {
 public:
  explicit Device_Manager_GPS_Adapter(devices::DeviceManagerDelegate* manager) : manager_(manager) {}
  GPS_Device* currentDevice() override;

 private:
  devices::DeviceManagerDelegate* manager_;
};

}  // namespace pgs
