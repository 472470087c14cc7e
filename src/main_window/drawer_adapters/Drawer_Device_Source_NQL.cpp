/*
 * Answers the launch drawer's questions about the modem, the network and GPS by forwarding them to
 * the objects that know. Device questions go through Ready(), which asks Manager() for the manager
 * and then for its ready device, looking both up afresh on every call and keeping no device
 * between calls. With no manager or no ready device, the answer is a neutral one: nullopt, false,
 * an empty value or a date in the distant past. Airplane mode and the app queues need only the
 * manager, and the GPS_ methods go straight to the shared GPS manager.
 */
#include "main_window/drawer_adapters/Drawer_Device_Source_NQL.h"

#include <algorithm>

#include "devices/DeviceController.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/NQLDeviceManager.h"
#include "devices/NQLHardwareDataSource.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"

namespace main_window {

namespace {
// Gives both arms of the `d ? ... : std::nullopt` expressions a common type, which a plain
// std::string would not have. An empty string from the device stays a present value, so callers
// can tell it from having no device.
std::optional<std::string> Text(const std::string& s) { return s; }
}  // namespace

// The sharedExists() test comes first so that a mere question does not ask for the shared manager
// before it has been made. The result is not stored in manager_, so a source made without a
// manager picks up the shared one on the first call after it appears.
devices::NQLDeviceManager* Drawer_Device_Source_NQL::Manager() {
  if (manager_) return manager_;
  return devices::NQLDeviceManager::sharedExists() ? &devices::NQLDeviceManager::sharedDeviceManager() : nullptr;
}

devices::DeviceController* Drawer_Device_Source_NQL::Ready() {
  devices::NQLDeviceManager* manager = Manager();
  return manager ? manager->currentReadyDevice() : nullptr;
}

// The pointer serves as a token: Set_Info_String_DHCP_IP later compares it with the attached
// devices. It is null when no device is ready.
const void* Drawer_Device_Source_NQL::Ready_Device_Identity() { return Ready(); }

std::optional<std::string> Drawer_Device_Source_NQL::getNai() {
  auto* d = Ready();
  return d ? d->getNai() : std::nullopt;
}
std::optional<std::string> Drawer_Device_Source_NQL::MDN_Without_Dashes() {
  auto* d = Ready();
  return d ? Text(d->MDNwithDashes(false)) : std::nullopt;
}
std::optional<std::string> Drawer_Device_Source_NQL::MEID() {
  auto* d = Ready();
  return d ? Text(d->MEID()) : std::nullopt;
}
std::optional<std::string> Drawer_Device_Source_NQL::ESN() {
  auto* d = Ready();
  return d ? Text(d->ESN()) : std::nullopt;
}
std::optional<std::string> Drawer_Device_Source_NQL::manufacturer() {
  auto* d = Ready();
  return d ? Text(d->manufacturer()) : std::nullopt;
}
std::optional<std::string> Drawer_Device_Source_NQL::deviceModel() {
  auto* d = Ready();
  return d ? d->deviceModel() : std::nullopt;
}
std::optional<std::string> Drawer_Device_Source_NQL::sharedNMEAPort() {
  auto* d = Ready();
  return d ? Text(d->sharedNMEAPort()) : std::nullopt;
}
// The device's value may hold text or a number. Text is returned as it is, a number as its decimal
// digits (4 becomes "4"), and any other kind counts as no answer.
std::optional<std::string> Drawer_Device_Source_NQL::getPreferredNetworkType() {
  auto* d = Ready();
  if (!d) return std::nullopt;
  fnd::Value v = d->getPreferredNetworkType();
  if (v.isString()) return v.toString();
  if (v.isNumber()) return std::to_string(v.toInteger());
  return std::nullopt;
}
// In this group false means either that the device says no or that no device is ready; the &&
// keeps a null device from being called.
bool Drawer_Device_Source_NQL::isEnabled() { auto* d = Ready(); return d && d->isEnabled(); }
bool Drawer_Device_Source_NQL::isActivated() { auto* d = Ready(); return d && d->isActivated(); }
bool Drawer_Device_Source_NQL::isNaiValid() { auto* d = Ready(); return d && d->isNaiValid(); }
bool Drawer_Device_Source_NQL::isConnected() { auto* d = Ready(); return d && d->isConnected(); }
bool Drawer_Device_Source_NQL::isModemLocked() { auto* d = Ready(); return d && d->isModemLocked(); }
bool Drawer_Device_Source_NQL::isGPSEnabled() { auto* d = Ready(); return d && d->isGPSEnabled(); }
bool Drawer_Device_Source_NQL::isSDKStarted() { auto* d = Ready(); return d && d->isSDKStarted(); }
void Drawer_Device_Source_NQL::connectUsingDelegate() {
  if (auto* d = Ready()) d->connectUsingDelegate();
}
fnd::Value Drawer_Device_Source_NQL::Device_Current_Fix() {
  auto* d = Ready();
  return d ? d->getCurrentFixGPS() : fnd::Value();
}
// Without a device the stamp is the distant past, so a comparison by age treats it as very old
// rather than as a fresh fix.
fnd::Date Drawer_Device_Source_NQL::getCurrentFixTimeStamp() {
  auto* d = Ready();
  return d ? d->getCurrentFixTimeStamp() : fnd::Date::distantPast();
}
bool Drawer_Device_Source_NQL::Get_M_Gps_Data_Needs_Draw() { auto* d = Ready(); return d && d->Get_M_Gps_Data_Needs_Draw(); }
void Drawer_Device_Source_NQL::Set_M_Gps_Data_Needs_Draw(bool needs) {
  if (auto* d = Ready()) d->Set_M_Gps_Data_Needs_Draw(needs);
}
// Asked of the manager, so it can be true with no device ready. Any nonzero state counts as on.
bool Drawer_Device_Source_NQL::getAirplaneMode() {
  devices::NQLDeviceManager* manager = Manager();
  return manager && manager->getAirplaneMode() != 0;
}
// Prefers the interface tree the manager holds and falls back to the shared one when there is no
// manager or it has no tree, so the question is answered even before a manager exists. Both paths
// pass the same arguments and must be kept alike.
bool Drawer_Device_Source_NQL::Any_Valid_Connection() {
  devices::NQLDeviceManager* manager = Manager();
  if (devices::Device_Manager_Tree* tree = manager ? manager->hardwareDataSource() : nullptr)
    return tree->anyValidConnectionCheckingCurrentTechnology(true, true);
  return devices::NQLHardwareDataSource::sharedHardwareDataSource().anyValidConnectionCheckingCurrentTechnology(true, true);
}
void Drawer_Device_Source_NQL::queueOpenApp(std::uint32_t index) {
  if (devices::NQLDeviceManager* manager = Manager()) manager->queueOpenApp(static_cast<int>(index));
}
void Drawer_Device_Source_NQL::queueOpenGPSApp(std::uint32_t index) {
  if (devices::NQLDeviceManager* manager = Manager()) manager->queueOpenGPSApp(static_cast<int>(index));
}
// Returns true only if the address was handed to the device. The identity may be stale by the time
// the answer arrives, so it is only compared by address and never dereferenced; the call goes
// through the pointer found in the attached list.
bool Drawer_Device_Source_NQL::Set_Info_String_DHCP_IP(const void* identity, const std::string& address) {
  devices::NQLDeviceManager* manager = Manager();
  if (!manager) return false;
  for (devices::DeviceController* d : manager->attachedDeviceArray()) {
    if (d != identity) continue;
    // A device that is still attached but whose SDK is not started gets no address, and the search
    // ends here because no other entry can be the same device.
    if (!d->isSDKStarted()) return false;
    d->Set_Info_String_DHCP_IP(address);
    return true;
  }
  return false;
}
fnd::Value Drawer_Device_Source_NQL::GPS_getCurrentFixGPS() { return pgs::GPSManager::sharedGPSManager().getCurrentFixGPS(); }
fnd::Value Drawer_Device_Source_NQL::GPS_getCurrentFixGPS_WithoutStartingFix() {
  return pgs::GPSManager::sharedGPSManager().getCurrentFixGPS_WithoutStartingFix();
}
bool Drawer_Device_Source_NQL::GPS_isGPSEnabled() { return pgs::GPSManager::sharedGPSManager().isGPSEnabled(); }
int Drawer_Device_Source_NQL::GPS_getGPS_Mode() { return pgs::GPSManager::sharedGPSManager().getGPS_Mode(); }
void Drawer_Device_Source_NQL::GPS_setFixNeeded() { pgs::GPSManager::sharedGPSManager().setFixNeeded(); }
void Drawer_Device_Source_NQL::GPS_enableAndStartGPS() {
  // A ready device is wrapped as a GPS device for the manager; without one the manager is still
  // called, with a null device.
  auto* d = Ready();
  pgs::GPSManager::sharedGPSManager().enableAndStartGPS(d ? pgs::DeviceController_GPS_Device::For(d) : nullptr, true);
}

}  // namespace main_window
