#pragma once
// What the main window's buttons, mode selection and menus ask of the device manager
// (`NQLDeviceManager`), the GPS manager and the profile manager beyond Backpanel_Device_Source:
// technology switching, connect and disconnect, the networks menus, the GPS and NMEA state, the GPS
// search combo box's items and choices. Every
// operation has a harmless default (nothing allowed, no menu, nothing streaming). The adapter over
// the shared managers belongs with the controller's wiring; tests use a fake.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>

namespace main_window {

class Backpanel_Window_Device_Source {
 public:
  virtual ~Backpanel_Window_Device_Source() = default;

  // --- technology and panels
  // `allowSwitchTechnology` (may ask the user).
  virtual bool allowSwitchTechnology() = 0;
  // `selectDeviceWithIcon:switchPanel:`.
  virtual void selectDeviceWithIcon(int technology, bool switch_Panel) = 0;
  virtual void checkUI() = 0;
  virtual void checkFastUI() = 0;
  // The current device exists / `isEnabled` / `isConnected`.
  virtual bool Has_Current_Device() = 0;
  virtual bool Current_Device_isEnabled() = 0;
  virtual bool Current_Device_isConnected() = 0;
  // `getConnectionMode` of the current ready device (2 = EVDO only); 0 without one.
  virtual int Current_Device_getConnectionMode() = 0;
  // `getRoamingLegend:` of the current device's `getERI`; nullopt-like "" without a current device.
  virtual std::string Current_Device_Roaming_Legend() = 0;
  virtual void setAutoConnect(bool on) = 0;
  virtual void connect() = 0;
  virtual void disconnect() = 0;
  virtual void clearLastERI() = 0;

  // --- menus (owned by the caller; nullptr for none)
  // `createProfileMenuForCurrentDeviceTechnology`.
  virtual std::unique_ptr<QMenu> createProfileMenuForCurrentDeviceTechnology() = 0;
  // `NQLProfileManager sharedProfileManager` `createProfileMenuForTechnology:`.
  virtual std::unique_ptr<QMenu> createProfileMenuForTechnology(int technology) = 0;

  // --- GPS (`GPSManager sharedGPSManager`)
  virtual bool Has_GPS_Manager() = 0;
  // `getIconState`.
  virtual int GPS_getIconState() = 0;
  // The GPS manager's `currentGPSDevice` exists / `supportsNMEA`.
  virtual bool GPS_Has_Current_Device() = 0;
  virtual bool GPS_Current_Device_supportsNMEA() = 0;
  virtual bool GPS_isGPSEnabled() = 0;
  virtual void GPS_stopGPS() = 0;
  // The current device's NMEA stream (`isNMEAStreamingOn`, `startNMEAStreamGPS:`, `stopNMEAStreamGPS`).
  virtual bool Current_Device_isNMEAStreamingOn() = 0;
  virtual void Current_Device_startNMEAStreamGPS(bool start) = 0;
  virtual void Current_Device_stopNMEAStreamGPS() = 0;
  // The actions of the GPS menu: `doGPS_Off:`, `doGPS_On:`, `doGPS_NMEA:` (0, 1, 2).
  virtual void GPS_Do_Mode(int mode) = 0;

  // --- the GPS search combo box (the shared `NQLGPSAppsDataSource`)
  // The list is about to open (`comboBoxWillPopUp:`); the items it then shows, in order.
  virtual void GPS_Search_Will_Pop_Up() = 0;
  virtual std::vector<std::string> GPS_Search_Items() = 0;
  // The user chose item `index` (`comboBoxSelectionDidChange:`); `set_Text` later puts the entry's
  // search term into the box.
  virtual void GPS_Search_Chosen(long index, std::function<void(const std::string&)> set_Text) = 0;
  // The user typed `text` (`fieldHasBeenChanged:`).
  virtual void GPS_Search_Typed(const std::string& text) = 0;
};

}  // namespace main_window
