/*
 * Answers the device controllers' calls on the two service interfaces by handing them to the
 * shared profile manager or the shared GPS manager. Profile calls go through almost unchanged,
 * while GPS calls that name a controller first swap it for its GPS_Device adapter. A single static
 * object serves both interfaces and keeps no state of its own, so Withdraw() can recognise it by
 * address.
 */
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
  // Each slot is emptied only while it still holds this instance, so another service object
  // installed after Register() stays in place.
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

void Device_Subsystem_Services::setCurrentProfile(const fnd::Value& profile) {
  NQLProfileManager::sharedProfileManager().setCurrentProfile(profile);
}

fnd::Value Device_Subsystem_Services::profilesForTechnology(const std::string& technology) {
  fnd::Value::Array profiles = NQLProfileManager::sharedProfileManager().profilesForTechnology(technology);
  if (profiles.empty()) return {};
  return fnd::Value(std::move(profiles));
}

void Device_Subsystem_Services::handleConnectionOptionsForCurrentProfile() {
  NQLProfileManager::sharedProfileManager().handleConnectionOptionsForCurrentProfile();
}

void Device_Subsystem_Services::clearCurrentGPSDevice(devices::DeviceController* device) {
  // Existing() makes no adapter, so clearing a controller that has none stops here and does not
  // reach the GPS manager.
  if (DeviceController_GPS_Device* adapter = DeviceController_GPS_Device::Existing(device))
    GPSManager::sharedGPSManager().clearCurrentGPSDevice(adapter);
}

void Device_Subsystem_Services::setCurrentGPSDevice(devices::DeviceController* device) {
  // For() returns the same adapter for a controller every time, which lets a later clear or
  // disconnect name the very object that was set here. A null controller gives a null adapter,
  // which is passed on.
  GPSManager::sharedGPSManager().setCurrentGPSDevice(DeviceController_GPS_Device::For(device));
}

void Device_Subsystem_Services::updateUI() { GPSManager::sharedGPSManager().updateUI(); }

void Device_Subsystem_Services::deviceDisconnected(devices::DeviceController* device) {
  // A device the GPS manager never saw has no adapter and is nobody's GPS device.
  if (DeviceController_GPS_Device* adapter = DeviceController_GPS_Device::Existing(device))
    GPSManager::sharedGPSManager().deviceDisconnected(adapter);
}

}  // namespace pgs
