#pragma once
// Device_Dialog_Actions: the controller's actions that open the GPS and device maintenance
// dialogs, with the checks each makes first (a device, its category, not connected, the master
// lock), and the consents and the master lock for the controller. The device is the device
// manager's current device (the current ready device for the information window); every action
// does nothing while there is no device manager.
//
// Actions: openListWindow:, openIDWindow:, openChangeAKeyWindow:, openRTNWindow:, openDataWindow:,
// openGPSWindow:, openDebugWindow:, openPRIWindow:, openIPWindow:, openLockUnlockWindow:,
// openMobileInfoWindow:, openUpdatePRLWindow:. Main thread only.

#include <functional>
#include <string>

#include "profiles_and_gps/Device_Dialogs.h"

namespace pgs {

class Device_Dialog_Actions : public Device_Dialogs {
 public:
  static Device_Dialog_Actions& shared();

  // Where the devices come from (tests); by default the shared device manager's, while it exists.
  struct Device_Source {
    std::function<bool()> has_Manager;
    std::function<devices::DeviceController*()> current;
    std::function<devices::DeviceController*()> current_Ready;
  };
  void Set_Device_Source(Device_Source source) { source_ = std::move(source); }

  bool runModal_GPS_FUNC_PCA() override;
  bool runModal_NMEA_PCA() override;
  bool runModal_GPS_APPS_PCA() override;
  int doMasterLockModal(devices::DeviceController* device) override;
  bool Perform_Window_Action(const std::string& action) override;

 private:
  bool hasManager() const;
  devices::DeviceController* current() const;
  devices::DeviceController* currentReady() const;

  Device_Source source_;
};

}  // namespace pgs
