#pragma once
// What the main window's buttons, mode selection and menus ask of the device manager
// (`NQLDeviceManager`), the GPS manager and the profile manager beyond Backpanel_Device_Source:
// technology switching, connect and disconnect, the networks menus, the GPS and NMEA state. Every
// operation has a harmless default (nothing allowed, no menu, nothing streaming). The adapter over
// the shared managers belongs with the controller's wiring; tests use a fake.
//
// Main thread only.

#include <memory>
#include <string>

#include <QMenu>

namespace main_window {

class Backpanel_Window_Device_Source {
 public:
  virtual ~Backpanel_Window_Device_Source() = default;

  // --- technology and panels
  // `allowSwitchTechnology` (may ask the user).
  virtual bool allowSwitchTechnology() { return false; }
  // `selectDeviceWithIcon:switchPanel:`.
  virtual void selectDeviceWithIcon(int technology, bool switch_Panel) {}
  virtual void checkUI() {}
  virtual void checkFastUI() {}
  // The current device exists / `isEnabled` / `isConnected`.
  virtual bool Has_Current_Device() { return false; }
  virtual bool Current_Device_isEnabled() { return false; }
  virtual bool Current_Device_isConnected() { return false; }
  // `getConnectionMode` of the current ready device (2 = EVDO only); 0 without one.
  virtual int Current_Device_getConnectionMode() { return 0; }
  // `getRoamingLegend:` of the current device's `getERI`; nullopt-like "" without a current device.
  virtual std::string Current_Device_Roaming_Legend() { return {}; }
  virtual void setAutoConnect(bool on) {}
  virtual void connect() {}
  virtual void disconnect() {}
  virtual void clearLastERI() {}

  // --- menus (owned by the caller; nullptr for none)
  // `createProfileMenuForCurrentDeviceTechnology`.
  virtual std::unique_ptr<QMenu> createProfileMenuForCurrentDeviceTechnology() { return nullptr; }
  // `NQLProfileManager sharedProfileManager` `createProfileMenuForTechnology:`.
  virtual std::unique_ptr<QMenu> createProfileMenuForTechnology(int technology) { return nullptr; }

  // --- GPS (`GPSManager sharedGPSManager`)
  virtual bool Has_GPS_Manager() { return false; }
  // `getIconState`.
  virtual int GPS_getIconState() { return 0; }
  // The GPS manager's `currentGPSDevice` exists / `supportsNMEA`.
  virtual bool GPS_Has_Current_Device() { return false; }
  virtual bool GPS_Current_Device_supportsNMEA() { return false; }
  virtual bool GPS_isGPSEnabled() { return false; }
  virtual void GPS_stopGPS() {}
  // The current device's NMEA stream (`isNMEAStreamingOn`, `startNMEAStreamGPS:`, `stopNMEAStreamGPS`).
  virtual bool Current_Device_isNMEAStreamingOn() { return false; }
  virtual void Current_Device_startNMEAStreamGPS(bool start) {}
  virtual void Current_Device_stopNMEAStreamGPS() {}
  // The actions of the GPS menu: `doGPS_Off:`, `doGPS_On:`, `doGPS_NMEA:` (0, 1, 2).
  virtual void GPS_Do_Mode(int mode) {}
};

}  // namespace main_window
