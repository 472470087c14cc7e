#include "profiles_and_gps/adapters/Device_Subsystem_Services.h"

#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/NQLProfileManager.h"

namespace pgs {

Device_Subsystem_Services& Device_Subsystem_Services::instance() {
  static Device_Subsystem_Services services;
  return services;
}

void Device_Subsystem_Services::Register() {
  devices::ProfileManagerServices::setShared(&instance());
  devices::GPSManagerServices::setShared(&instance());
}

void Device_Subsystem_Services::Withdraw() {
  if (devices::ProfileManagerServices::shared() == &instance()) devices::ProfileManagerServices::setShared(nullptr);
  if (devices::GPSManagerServices::shared() == &instance()) devices::GPSManagerServices::setShared(nullptr);
}

fnd::Value Device_Subsystem_Services::findProfileForTechnology(const std::string& technology, bool ignoreMode) {
  return NQLProfileManager::sharedProfileManager().findProfileForTechnology(
      technology, ignoreMode ? std::optional<std::string>("Manual") : std::nullopt);
}

fnd::Value Device_Subsystem_Services::getCurrentProfile() {
  return NQLProfileManager::sharedProfileManager().getCurrentProfile();
}

void Device_Subsystem_Services::clearCurrentGPSDevice(devices::DeviceController* device) {
  if (DeviceController_GPS_Device* adapter = DeviceController_GPS_Device::Existing(device))
    GPSManager::sharedGPSManager().clearCurrentGPSDevice(adapter);
}

}  // namespace pgs
