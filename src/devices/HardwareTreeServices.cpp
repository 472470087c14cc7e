/*
 * Links the network-interface tree to the device controllers by walking
 * supportedVenderControllers() afresh on each call and skipping null entries. Lookups by service
 * key go through findDeviceWithInterfaceKey, except the "referenced" query, which searches the
 * saved preferences instead. The last two methods act on the controllers, clearing their nodes or
 * having them created.
 */
#include "devices/HardwareTreeServices.h"

#include "app_services/Resource_Path.h"
#include "devices/DeviceController.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "privhelper/CommandSet.h"

namespace devices {

std::optional<std::string> HardwareTreeServices::findCatagoryForManufacturer(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  for (DeviceController* c : supportedVenderControllers()) {
    if (!c) continue;
    std::string prefix = c->shortManufactererName();
    // Cut to "4G WiMAX (en" so that the placeholder X matches real interface names such as "4G
    // WiMAX (en1)".
    if (prefix == "4G WiMAX (enX)") prefix = prefix.substr(0, 12);
    if ((!prefix.empty() && name->compare(0, prefix.size(), prefix) == 0) || c->supportedManufacturer(*name))
      return c->getHardwareCatagory();
  }
  return std::nullopt;
}

DeviceController* HardwareTreeServices::findDeviceWithInterfaceKey(const std::optional<std::string>& serviceID) {
  if (!serviceID) return nullptr;
  DeviceController* detached = nullptr;
  for (DeviceController* c : supportedVenderControllers()) {
    if (!c || c->savedServiceID() != serviceID) continue;
    if (c->isDeviceAttached()) return c;
    // Several controllers may share a service ID: an attached one wins, and the first detached one
    // is returned only when none is attached.
    if (!detached) detached = c;
  }
  return detached;
}

bool HardwareTreeServices::isDeviceUsingServiceKeyAttached(const std::string& serviceID) {
  DeviceController* c = findDeviceWithInterfaceKey(serviceID);
  return c && c->isDeviceAttached();
}

bool HardwareTreeServices::isDeviceUsingServiceKeyCurrentDevice(const std::string& serviceID) {
  DeviceController* c = findDeviceWithInterfaceKey(serviceID);
  return c && c == currentDevice();
}

bool HardwareTreeServices::isDeviceUsingServiceKeyReferenced(const std::string& serviceID) {
  std::string domain = privhelper::kBundleIdentifier;
  if (auto bundle = app::NS_Bundle_Approve::mainBundle(); bundle && !bundle->bundleIdentifier().empty())
    domain = bundle->bundleIdentifier();
  auto values = fnd::UserDefaults::persistentDomainForName(domain);
  if (!values) return false;
  // Compares values under every key, but only top-level strings; an ID nested in an array or
  // dictionary is not found.
  for (const auto& [key, value] : *values)
    if (const std::string* s = value.string(); s && *s == serviceID) return true;
  return false;
}

void HardwareTreeServices::clearNodeForAllDevices() {
  for (DeviceController* c : supportedVenderControllers())
    if (c) c->setNodeForDevice(nullptr);
}

void HardwareTreeServices::checkDevicesInHardwareDataSource() {
  DeviceController* current = currentDevice();
  // Controllers whose SDK has not started get no node; the argument tells each whether it is the
  // current device.
  for (DeviceController* c : supportedVenderControllers())
    if (c && c->isSDKStarted()) c->createHardwareNodeIfNeeded(c == current);
}

}  // namespace devices
