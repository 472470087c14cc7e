/*
 * A stateless null implementation of the window's device side: queries answer false, zero, empty
 * or null, and commands do nothing. Since no call leaves a trace, the answers stay fixed; after
 * connect(), Current_Device_isConnected() still says false. A double in which a command should
 * have an effect must override both the command and the query that reports it.
 */
#pragma once
// Test base: Backpanel_Window_Device_Source with the harmless answer of every operation (nothing allowed, no menu, nothing streaming), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "main_window/Backpanel_Window_Device_Source.h"

namespace main_window {

class Backpanel_Window_Device_Source_Defaults : public Backpanel_Window_Device_Source {
 public:
  bool allowSwitchTechnology() override { return false; }
  void selectDeviceWithIcon(int technology, bool switch_Panel) override {}
  void checkUI() override {}
  void checkFastUI() override {}
  bool Has_Current_Device() override { return false; }
  bool Current_Device_isEnabled() override { return false; }
  bool Current_Device_isConnected() override { return false; }
  int Current_Device_getConnectionMode() override { return 0; }
  std::string Current_Device_Roaming_Legend() override { return {}; }
  void setAutoConnect(bool on) override {}
  void connect() override {}
  void disconnect() override {}
  void clearLastERI() override {}
  // Null means no menu, so code under test that asks for one has to check the pointer before using
  // it.
  std::unique_ptr<QMenu> createProfileMenuForCurrentDeviceTechnology() override { return nullptr; }
  std::unique_ptr<QMenu> createProfileMenuForTechnology(int technology) override { return nullptr; }
  bool Has_GPS_Manager() override { return false; }
  int GPS_getIconState() override { return 0; }
  bool GPS_Has_Current_Device() override { return false; }
  bool GPS_Current_Device_supportsNMEA() override { return false; }
  bool GPS_isGPSEnabled() override { return false; }
  void GPS_stopGPS() override {}
  bool Current_Device_isNMEAStreamingOn() override { return false; }
  void Current_Device_startNMEAStreamGPS(bool start) override {}
  void Current_Device_stopNMEAStreamGPS() override {}
  void GPS_Do_Mode(int mode) override {}
  void GPS_Search_Will_Pop_Up() override {}
  std::vector<std::string> GPS_Search_Items() override { return {}; }
  // set_Text is dropped without being called, so a test that expects the chosen text to arrive
  // must override this.
  void GPS_Search_Chosen(long index, std::function<void(const std::string&)> set_Text) override {}
  void GPS_Search_Typed(const std::string& text) override {}
};

}  // namespace main_window
