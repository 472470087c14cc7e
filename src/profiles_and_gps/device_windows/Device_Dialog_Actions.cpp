/*
 * Turns an action name from the controller into the matching maintenance window, after the checks
 * that the action calls for. Perform_Window_Action() fetches the current device once and then
 * follows a chain of branches, each with its own refusals. A refusal shows an alert or simply
 * returns, and the master lock dialog comes after the other checks, so the user is not asked for a
 * code in vain. Devices come from source_ where its functions are set, otherwise from the shared
 * device manager.
 */
#include "profiles_and_gps/device_windows/Device_Dialog_Actions.h"

#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "profiles_and_gps/device_windows/Dialog_Alerts.h"
#include "profiles_and_gps/device_windows/NQLApplyPRLUpdateWindowController.h"
#include "profiles_and_gps/device_windows/NQLChangeAKeyWindowController.h"
#include "profiles_and_gps/device_windows/NQLDataWindowController.h"
#include "profiles_and_gps/device_windows/NQLDebugWindowController.h"
#include "profiles_and_gps/device_windows/NQLGPSWindowController.h"
#include "profiles_and_gps/device_windows/NQLIPWindowController.h"
#include "profiles_and_gps/device_windows/NQLListWindowController.h"
#include "profiles_and_gps/device_windows/NQLLockUnlockWindowController.h"
#include "profiles_and_gps/device_windows/NQLMasterLockWindowController.h"
#include "profiles_and_gps/device_windows/NQLMobileInfoWindowController.h"
#include "profiles_and_gps/device_windows/NQLPRIWindowController.h"
#include "profiles_and_gps/device_windows/NQLPasswordWindowController.h"
#include "profiles_and_gps/device_windows/NQLPrivacyWindowController.h"
#include "profiles_and_gps/device_windows/NQLRTNWindowController.h"
#include "wimax/NQLDeviceSettingsWiMAX.h"
#include "wimax/WiMAXDeviceController.h"

namespace pgs {

namespace {

// These strings are compared with getHardwareCatagory() and must match its values exactly.
constexpr const char* k_CDMA = "CDMA Devices";
constexpr const char* k_GSM = "GSM Devices";

// The refusals of the actions that need a device that is not connected.
bool Refuse_Without_Idle_Device(devices::DeviceController* device) {
  // Returns true when the action must stop, with the alert already shown. The null test comes
  // first because the connection test uses the device.
  if (!device) {
    Show_Dialog_Alert({"Device Not Found", "No device was found or selected yet for this command."});
    return true;
  }
  if (device->isConnected()) {
    Show_Dialog_Alert({"The device is currently connected.",
                       "This function only works when there is no active connection. Please click the Disconnect "
                       "button and try again."});
    return true;
  }
  return false;
}

bool Is_Category(devices::DeviceController* device, const char* category) {
  // A null device belongs to no category, so callers may pass one.
  return device && device->getHardwareCatagory() == category;
}

}  // namespace

Device_Dialog_Actions& Device_Dialog_Actions::shared() {
  // Allocated once and not deleted, so the object remains usable while other static objects are
  // destroyed at exit.
  static Device_Dialog_Actions* actions = new Device_Dialog_Actions();
  return *actions;
}

bool Device_Dialog_Actions::hasManager() const {
  // Each function of source_ is tested by itself, so a caller may replace one and leave the others
  // on the shared manager.
  if (source_.has_Manager) return source_.has_Manager();
  return devices::NQLDeviceManager::sharedExists();
}

devices::DeviceController* Device_Dialog_Actions::current() const {
  if (source_.current) return source_.current();
  // The manager's existence is checked before it is asked for, and without one the answer is
  // nullptr.
  return hasManager() ? devices::NQLDeviceManager::sharedDeviceManager().currentDevice() : nullptr;
}

devices::DeviceController* Device_Dialog_Actions::currentReady() const {
  if (source_.current_Ready) return source_.current_Ready();
  return hasManager() ? devices::NQLDeviceManager::sharedDeviceManager().currentReadyDevice() : nullptr;
}

bool Device_Dialog_Actions::runModal_GPS_FUNC_PCA() { return NQLPrivacyWindowController::runModal_GPS_FUNC_PCA(); }
bool Device_Dialog_Actions::runModal_NMEA_PCA() { return NQLPrivacyWindowController::runModal_NMEA_PCA(); }
bool Device_Dialog_Actions::runModal_GPS_APPS_PCA() { return NQLPrivacyWindowController::runModal_GPS_APPS_PCA(); }

int Device_Dialog_Actions::doMasterLockModal(devices::DeviceController* device) {
  return NQLMasterLockWindowController::doMasterLockModal(device);
}

bool Device_Dialog_Actions::Perform_Window_Action(const std::string& a) {
  static const char* const k_Actions[] = {"openListWindow:",       "openIDWindow:",        "openChangeAKeyWindow:",
                                          "openRTNWindow:",        "openDataWindow:",      "openGPSWindow:",
                                          "openDebugWindow:",      "openPRIWindow:",       "openIPWindow:",
                                          "openLockUnlockWindow:", "openMobileInfoWindow:", "openUpdatePRLWindow:"};
  bool known = false;
  for (const char* name : k_Actions) known = known || a == name;
  // The result tells whether the name is one of these actions, not whether a window opened. An
  // unknown name gives false, while a known one gives true even if it is refused or there is no
  // manager. A new action needs both an entry in the table and a branch below.
  if (!known) return false;
  if (!hasManager()) return true;
  devices::DeviceController* device = current();

  if (a == "openListWindow:") {
    // No check is made here, so the list window is also opened with a null device.
    NQLListWindowController::sharedWindowController(device);
  } else if (a == "openIDWindow:") {
    // A result of 0 from the master lock lets the window open; any other value ends the action
    // without an alert from here.
    if (doMasterLockModal(device) == 0) NQLPasswordWindowController::sharedWindowController(device);
  } else if (a == "openChangeAKeyWindow:") {
    // The device is used directly further down, so this refusal must come before it: it guarantees
    // a device that is not null and not connected.
    if (Refuse_Without_Idle_Device(device)) return true;
    if (doMasterLockModal(device) != 0) return true;
    NQLChangeAKeyWindowController::sharedWindowController(device);
    // Reached only after the lock dialog returned 0. A device without a saved MSL passes an empty
    // string.
    device->changeMSLLock(device->getSavedMSL().value_or(""), true);
  } else if (a == "openRTNWindow:" || a == "openDataWindow:") {
    // Only the data window has its own message for a missing device. With no device,
    // openRTNWindow: skips the category test as well and gets the general "Device Not Found" alert
    // from Refuse_Without_Idle_Device().
    if (!device && a == "openDataWindow:") {
      Show_Dialog_Alert({"Note :", "openDataWindow: No device was found or selected yet for this command."});
      return true;
    }
    // A device of another kind is told so (even while connected), by the window's service command.
    if (device && !Is_Category(device, k_CDMA)) {
      const std::string command = a == "openRTNWindow:" ? "##GWB" : "##FOLK";
      Show_Dialog_Alert({command + " Window Not Supported.", "This function does not work on this device in this mode."});
      return true;
    }
    // For openDataWindow: the device is known to exist by now, so only the connected case can
    // still refuse it.
    if (Refuse_Without_Idle_Device(device)) return true;
    if (doMasterLockModal(device) != 0) return true;
    if (a == "openRTNWindow:") NQLRTNWindowController::sharedWindowController(device);
    else NQLDataWindowController::sharedWindowController(device);
  } else if (a == "openGPSWindow:") {
    // The missing and connected cases are tested here and not through the shared helper, because
    // this window words both alerts differently.
    if (!device) {
      Show_Dialog_Alert({"Device Not Found", "##GPS requires a device in order to function."});
      return true;
    }
    if (device->isConnected()) {
      Show_Dialog_Alert({"Feature not available", "This feature is not available while the device is connected."});
      return true;
    }
    if (doMasterLockModal(device) == 0) NQLGPSWindowController::sharedWindowController(device);
  } else if (a == "openDebugWindow:") {
    // A device that is neither CDMA nor GSM opens nothing and shows no alert.
    if (!device) Show_Dialog_Alert({"Device Not Found", "##WOVEN requires a device in order to function."});
    else if (Is_Category(device, k_CDMA) || Is_Category(device, k_GSM)) NQLDebugWindowController::sharedWindowController(device);
  } else if (a == "openPRIWindow:") {
    if (device) NQLPRIWindowController::sharedWindowController(device);
    else Show_Dialog_Alert({"Device Not Found", "##TOH requires a device in order to function."});
  } else if (a == "openIPWindow:") {
    NQLIPWindowController::sharedWindowController(device);
  } else if (a == "openLockUnlockWindow:") {
    // The flag is the opposite of the present state: a locked modem passes false, an unlocked one
    // true. Without a device nothing happens.
    if (device) NQLLockUnlockWindowController::sharedWindowController(device, !device->isModemLocked());
  } else if (a == "openMobileInfoWindow:") {
    // This branch works on the ready device, which may be null even when the current device is
    // not; it then returns without an alert.
    devices::DeviceController* ready = currentReady();
    if (!ready) return true;
    if (Is_Category(ready, k_CDMA)) {
      NQLMobileInfoWindowController::sharedWindowController(ready);
    } else if (auto wimax = std::dynamic_pointer_cast<wimax::WiMAXDeviceController>(ready->shared_from_this())) {
      // The cast yields null for a controller of another class, so such a device opens nothing.
      // The shared pointer keeps the controller alive while the dialog runs.
      wimax::NQLDeviceSettingsWiMAX::doModalWithDevice(wimax);
    }
  } else if (a == "openUpdatePRLWindow:") {
    if (!device) return true;
    // The window is looked up by product name and not by device, with an empty string when the
    // device reports no name.
    NQLApplyPRLUpdateWindowController::sharedWindowController(device->productName().value_or(""))->showWindow();
  }
  return true;
}

}  // namespace pgs
