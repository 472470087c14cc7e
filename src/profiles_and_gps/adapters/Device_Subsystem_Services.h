#pragma once
// What the device controllers ask of the profile manager and the GPS manager, answered by the
// shared managers of this subsystem (each made on first use). Register() installs them for the
// device controllers; Withdraw() takes them away again.

#include "devices/GPSManagerServices.h"
#include "devices/ProfileManagerServices.h"

namespace pgs {

class Device_Subsystem_Services : public devices::ProfileManagerServices, public devices::GPSManagerServices {
 public:
  // The one instance, which the shared managers register.
  static Device_Subsystem_Services& instance();
  static void Register();
  static void Withdraw();

  // `findProfileForTechnology:ignoreMode:`: `ignoreMode` true skips "Manual" profiles (an
  // automatic connection), false takes the first usable profile.
  fnd::Value findProfileForTechnology(const std::string& technology, bool ignoreMode) override;
  fnd::Value getCurrentProfile() override;
  void setCurrentProfile(const fnd::Value& profile) override;
  // The stored profiles of the category as an array; null when there is none.
  fnd::Value profilesForTechnology(const std::string& technology) override;
  void handleConnectionOptionsForCurrentProfile() override;

  // The GPS manager's device is the controller's adapter (DeviceController_GPS_Device).
  void clearCurrentGPSDevice(devices::DeviceController* device) override;
  void setCurrentGPSDevice(devices::DeviceController* device) override;
  void updateUI() override;
  void deviceDisconnected(devices::DeviceController* device) override;
};

}  // namespace pgs
