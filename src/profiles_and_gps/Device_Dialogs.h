#pragma once
// What the application controller asks of the GPS and device maintenance dialogs: the three GPS
// consents, the master lock, and the controller's actions that open the dialogs (the menu items
// and the typed service commands). The program's dialogs implement it; the controller reaches it
// through its parts.

#include <string>

namespace devices {
class DeviceController;
}

namespace pgs {

class Device_Dialogs {
 public:
  virtual ~Device_Dialogs() = default;

  // The consents (`NQLPrivacyWindowController`); each answers whether it is given.
  virtual bool runModal_GPS_FUNC_PCA() = 0;
  virtual bool runModal_NMEA_PCA() = 0;
  virtual bool runModal_GPS_APPS_PCA() = 0;
  // The master lock dialog for `device`: 0 when the device accepted the code.
  virtual int doMasterLockModal(devices::DeviceController* device) = 0;
  // Performs the controller action `action` ("openGPSWindow:", "openListWindow:", ...) with its
  // checks; false when `action` is not one of the dialogs' actions.
  virtual bool Perform_Window_Action(const std::string& action) = 0;
};

}  // namespace pgs
