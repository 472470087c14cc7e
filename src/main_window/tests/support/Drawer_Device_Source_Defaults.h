/*
 * A stateless null implementation of the drawer's device side, consistent in itself: there is no
 * ready device, so the identity is null, the device's texts are absent and its flags are false.
 * Setters and queue calls forget their arguments, so a double that overrides a setter must also
 * override the getter that reads the value back.
 */
#pragma once
// Test base: Drawer_Device_Source with the harmless answer of every operation (no device, no network, GPS off), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "main_window/Drawer_Device_Source.h"

namespace main_window {

class Drawer_Device_Source_Defaults : public Drawer_Device_Source {
 public:
  // The identity is an opaque pointer, and null says that no device is ready.
  const void* Ready_Device_Identity() override { return nullptr; }
  // Absent is not the same as an empty string here: nullopt says there is no value at all.
  std::optional<std::string> getNai() override { return std::nullopt; }
  std::optional<std::string> MDN_Without_Dashes() override { return std::nullopt; }
  std::optional<std::string> MEID() override { return std::nullopt; }
  std::optional<std::string> ESN() override { return std::nullopt; }
  std::optional<std::string> manufacturer() override { return std::nullopt; }
  std::optional<std::string> deviceModel() override { return std::nullopt; }
  std::optional<std::string> sharedNMEAPort() override { return std::nullopt; }
  std::optional<std::string> getPreferredNetworkType() override { return std::nullopt; }
  bool isEnabled() override { return false; }
  bool isActivated() override { return false; }
  bool isNaiValid() override { return false; }
  bool isConnected() override { return false; }
  bool isModemLocked() override { return false; }
  bool isGPSEnabled() override { return false; }
  bool isSDKStarted() override { return false; }
  void connectUsingDelegate() override {}
  fnd::Value Device_Current_Fix() override { return {}; }
  // The distant past makes the missing fix older than any real one, so it cannot pass for fresh.
  fnd::Date getCurrentFixTimeStamp() override { return fnd::Date::distantPast(); }
  bool Get_M_Gps_Data_Needs_Draw() override { return false; }
  void Set_M_Gps_Data_Needs_Draw(bool needs) override {}
  bool getAirplaneMode() override { return false; }
  bool Any_Valid_Connection() override { return false; }
  void queueOpenApp(std::uint32_t index) override {}
  void queueOpenGPSApp(std::uint32_t index) override {}
  // False reports that the address was not recorded.
  bool Set_Info_String_DHCP_IP(const void* identity, const std::string& address) override { return false; }
  fnd::Value GPS_getCurrentFixGPS() override { return {}; }
  fnd::Value GPS_getCurrentFixGPS_WithoutStartingFix() override { return {}; }
  bool GPS_isGPSEnabled() override { return false; }
  int GPS_getGPS_Mode() override { return 0; }
  void GPS_setFixNeeded() override {}
  void GPS_enableAndStartGPS() override {}
};

}  // namespace main_window
