/*
 * Lets the GPS code work with device controllers through the GPS_Device interface. One
 * process-wide map holds an adapter per controller, created the first time For is asked for it,
 * and the adapter's methods pass each call straight to its controller. Device_Manager_GPS_Adapter
 * joins the chain at the top by wrapping whatever device the manager currently reports. Callers
 * borrow the returned pointers and must not delete them.
 */
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"

#include <map>
#include <memory>

#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"

namespace pgs {
namespace {

std::map<devices::DeviceController*, std::unique_ptr<DeviceController_GPS_Device>>& Adapters() {
  static std::map<devices::DeviceController*, std::unique_ptr<DeviceController_GPS_Device>> adapters;
  return adapters;
}

}  // namespace

DeviceController_GPS_Device* DeviceController_GPS_Device::For(devices::DeviceController* controller) {
  if (!controller) return nullptr;
  // Indexing inserts an empty slot for an unknown controller, which the next line fills; later
  // calls find it filled and return the same adapter, so pointers for one controller can be
  // compared.
  auto& adapter = Adapters()[controller];
  if (!adapter) adapter = std::make_unique<DeviceController_GPS_Device>(controller);
  return adapter.get();
}

// Uses find rather than indexing so that a mere query leaves no empty slot behind. A null
// controller gives nullptr, since For never stores that key.
DeviceController_GPS_Device* DeviceController_GPS_Device::Existing(devices::DeviceController* controller) {
  auto it = Adapters().find(controller);
  return it == Adapters().end() ? nullptr : it->second.get();
}

// The forwarders do not check controller_, so the controller has to be alive whenever one is
// called; For never builds an adapter around null.
bool DeviceController_GPS_Device::isModemLocked() { return controller_->isModemLocked(); }
bool DeviceController_GPS_Device::isActivated() { return controller_->isActivated(); }
bool DeviceController_GPS_Device::isEnabled() { return controller_->isEnabled(); }
bool DeviceController_GPS_Device::isNaiValid() { return controller_->isNaiValid(); }
bool DeviceController_GPS_Device::isRoaming() { return controller_->isRoaming(); }
bool DeviceController_GPS_Device::isGPSSupported() { return controller_->isGPSSupported(); }
bool DeviceController_GPS_Device::isGPSEnabled() { return controller_->isGPSEnabled(); }
void DeviceController_GPS_Device::enableGPS() { controller_->enableGPS(); }
void DeviceController_GPS_Device::disableGPS() { controller_->disableGPS(); }
void DeviceController_GPS_Device::startGPS() { controller_->startGPS(); }
void DeviceController_GPS_Device::stopGPS() { controller_->stopGPS(); }
void DeviceController_GPS_Device::setGPS_Mode(int mode) { controller_->setGPS_Mode(mode); }
void DeviceController_GPS_Device::setFixNeeded() { controller_->setFixNeeded(); }
fnd::Value DeviceController_GPS_Device::getCurrentFixGPS() { return controller_->getCurrentFixGPS(); }
fnd::Value DeviceController_GPS_Device::getCurrentFixGPS_WithoutStartingFix() {
  return controller_->getCurrentFixGPS_WithoutStartingFix();
}
fnd::Date DeviceController_GPS_Device::getCurrentFixTimeStamp() { return controller_->getCurrentFixTimeStamp(); }
bool DeviceController_GPS_Device::isNMEAStreamingOn() { return controller_->isNMEAStreamingOn(); }
// The controller takes the mode as a fnd::Value, so the plain int is wrapped here.
void DeviceController_GPS_Device::startNMEAStreamGPS(int mode) { controller_->startNMEAStreamGPS(fnd::Value(mode)); }
void DeviceController_GPS_Device::stopNMEAStreamGPS() { controller_->stopNMEAStreamGPS(); }

// No manager and no current device both come out as nullptr, the second through the null check in
// For.
GPS_Device* Device_Manager_GPS_Adapter::currentDevice() {
  return manager_ ? DeviceController_GPS_Device::For(manager_->currentDevice()) : nullptr;
}

}  // namespace pgs
