#pragma once
// What the network-interface tree (NQLHardwareDataSource) asks of the device manager and of the
// main window. The device manager implements it and registers itself with setShared(); without
// one the tree works on its own (no device owns a service, nothing is attached or current).
//
// The operations with a body here are the manager's own algorithms over its vendor table
// (`findCatagoryForManufacturer:`, `findDeviceWithInterfaceKey:`, the "using service key" tests,
// `clearNodeForAllDevices`, `checkDevicesInHardwareDataSource`); a manager only has to answer
// supportedVenderControllers() and the current devices to get them.
//
// Main thread only.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace devices {

class DeviceController;

class HardwareTreeServices {
 public:
  virtual ~HardwareTreeServices() = default;

  // The `Supported_Vendor_Table`'s controllers, in the table's order of values.
  virtual std::vector<DeviceController*> supportedVenderControllers() = 0;
  virtual DeviceController* currentDevice() = 0;
  // The current device when its SDK runs, its firmware is known and its node (if any) is in use.
  virtual DeviceController* currentReadyDevice() = 0;
  virtual void availableNetworksChanged() = 0;
  virtual void shouldBeConnected() = 0;
  virtual void selectDeviceWithInterfaceKey(const std::string& serviceID) = 0;
  // `setCurrentDeviceWithMenuItem:` for a menu item of that title.
  virtual void setCurrentDeviceWithMenuItem(const std::string& title) = 0;

  // The main window's back panel: whether one exists, and its refreshes.
  virtual bool hasBackPanel() = 0;
  virtual void Change_State_Via_Enum_For_All_Service_Panels() = 0;
  virtual void Set_GUI_States_Internet_Connectivity() = 0;

  // `findCatagoryForManufacturer:`: the category of the first controller whose short
  // manufacturer name begins the service name (a name equal to "4G WiMAX (enX)" counts by its first
  // 12 characters) or whose `supportedManufacturer:` accepts it; nil for none.
  virtual std::optional<std::string> findCatagoryForManufacturer(const std::optional<std::string>& name);
  // `findDeviceWithInterfaceKey:`: the controller whose saved service ID is `serviceID`, an
  // attached one first; nullptr for none.
  virtual DeviceController* findDeviceWithInterfaceKey(const std::optional<std::string>& serviceID);
  virtual bool isDeviceUsingServiceKeyAttached(const std::string& serviceID);
  virtual bool isDeviceUsingServiceKeyCurrentDevice(const std::string& serviceID);
  // Some text value of the application's preferences equals the ID.
  virtual bool isDeviceUsingServiceKeyReferenced(const std::string& serviceID);
  // Every controller forgets its node (before a rebuild).
  virtual void clearNodeForAllDevices();
  // Every controller whose SDK runs adds its node (YES for the current device).
  virtual void checkDevicesInHardwareDataSource();

  static HardwareTreeServices* shared() { return instance().load(std::memory_order_acquire); }
  static void setShared(HardwareTreeServices* services) { instance().store(services, std::memory_order_release); }

 private:
  static std::atomic<HardwareTreeServices*>& instance() {
    static std::atomic<HardwareTreeServices*> the{nullptr};
    return the;
  }
};

}  // namespace devices
