#pragma once
// What the main window's buttons, mode selection and menus find while no device, GPS or profile
// manager has been handed to the window (Window_Backpanel::Window_Controls::devices is null, as
// before the application has finished launching): no current device, no GPS manager, no menu,
// nothing to switch to; requests have nobody to go to and are dropped.
//
// Main thread only.

#include "main_window/Backpanel_Window_Device_Source.h"

namespace main_window {

class Backpanel_Window_Without_Managers : public Backpanel_Window_Device_Source {
 public:
  bool allowSwitchTechnology() override { return false; }
  void selectDeviceWithIcon(int, bool) override {}
  void checkUI() override {}
  void checkFastUI() override {}
  bool Has_Current_Device() override { return false; }
  bool Current_Device_isEnabled() override { return false; }
  bool Current_Device_isConnected() override { return false; }
  int Current_Device_getConnectionMode() override { return 0; }
  std::string Current_Device_Roaming_Legend() override { return {}; }
  void setAutoConnect(bool) override {}
  void connect() override {}
  void disconnect() override {}
  void clearLastERI() override {}
  std::unique_ptr<QMenu> createProfileMenuForCurrentDeviceTechnology() override { return nullptr; }
  std::unique_ptr<QMenu> createProfileMenuForTechnology(int) override { return nullptr; }
  bool Has_GPS_Manager() override { return false; }
  int GPS_getIconState() override { return 0; }
  bool GPS_Has_Current_Device() override { return false; }
  bool GPS_Current_Device_supportsNMEA() override { return false; }
  bool GPS_isGPSEnabled() override { return false; }
  void GPS_stopGPS() override {}
  bool Current_Device_isNMEAStreamingOn() override { return false; }
  void Current_Device_startNMEAStreamGPS(bool) override {}
  void Current_Device_stopNMEAStreamGPS() override {}
  void GPS_Do_Mode(int) override {}
  void GPS_Search_Will_Pop_Up() override {}
  std::vector<std::string> GPS_Search_Items() override { return {}; }
  void GPS_Search_Chosen(long, std::function<void(const std::string&)>) override {}
  void GPS_Search_Typed(const std::string&) override {}
};

}  // namespace main_window
