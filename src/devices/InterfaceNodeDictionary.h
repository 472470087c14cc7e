#pragma once
// The operations on an `Interface_Node_Dictionary` (one network service as the interface tree
// reads it): its enabled and in-use marks, its self-assigned address test, and its addition to
// the tree.
//
// Keys: "Hardware", "Type", "SubType", "UserDefinedName", "DeviceName", "Interface Key",
// "Enabled", "Attached", "Current Device", "Referenced", "In Use", "VPN" (texts "Yes"/"No" where
// they are flags). The "Device Controller" of a dictionary a device controller adds travels beside
// it (a property-list value cannot hold the controller).

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace platform {
class DynamicStore;
}

namespace devices {

class DeviceController;
class HardwareTreeServices;
class NQLHardwareNode;

class InterfaceNodeDictionary {
 public:
  InterfaceNodeDictionary() = delete;

  // `markEnabled:`: the service `setupKey` of `services` gets "Enabled" from its IPv4 state (read
  // through `store`), its "Interface Key", and "Attached", "Current Device" and "Referenced" from
  // the device manager (which also tells the device using the service that its IPv4 state changed).
  static void markEnabled(const std::string& setupKey, fnd::Value& services, platform::DynamicStore& store,
                          HardwareTreeServices* manager);
  // The IPv4 state key of a service's Setup:/State: Interface key.
  static std::string interfaceKeyFor(const std::string& interfaceEntityKey);
  // `markInUse:`: "In Use" from the in-use setting, else by kind (3G and VPN services start not in
  // use); a VPN service also gets "VPN" "Yes".
  static void markInUse(fnd::Value& node, const fnd::Value& inUseSetting);
  // `nodeHasSelfAssignedIP`: the first IPv4 state address begins with "169.254.".
  static bool nodeHasSelfAssignedIP(const fnd::Value& node, platform::DynamicStore& store);
  // `collectInterfaceNames:`: "Enabled" under the dictionary's "InterfaceName".
  static void collectInterfaceNames(const fnd::Value& node, fnd::Value& names);
  // `addToNode:`: adds the service under its category node of `root` (made when missing).
  static void addToNode(const fnd::Value& node, DeviceController* controller, NQLHardwareNode& root,
                        platform::DynamicStore& store, HardwareTreeServices* manager);
};

}  // namespace devices
