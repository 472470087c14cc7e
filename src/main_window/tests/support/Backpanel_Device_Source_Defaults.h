/*
 * Gives device source operations fixed answers that depend on neither their arguments nor earlier
 * calls. Queries return false, zero, null or an empty value, apart from the animation one, and
 * requests are dropped. A derived double replaces chosen answers and inherits the rest, so an
 * operation it leaves alone cannot influence its test.
 */
#pragma once
// Test base: Backpanel_Device_Source with the harmless answer of every operation (no device, nothing scanning, the open-SDK animation blocking), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "main_window/Backpanel_Device_Source.h"

namespace main_window {

// Holds no state, so a setter has no effect on its getter: after setAirplaneMode(true),
// getAirplaneMode() still says false unless a derived class overrides both.
class Backpanel_Device_Source_Defaults : public Backpanel_Device_Source {
 public:
  Six_Statuses Get_Enabled_Communications_Status() override { return {}; }
  // nullopt means there is no state string at all, which a caller can tell from an empty one.
  std::optional<std::string> connectionStateStringForDeviceOfTechnology(int technology) override { return std::nullopt; }
  bool Is_Wimax_Technology_Probably_Scanning() override { return false; }
  bool Modified_Is_Wimax_Technology_Probably_Scanning() override { return false; }
  bool isBlockingOpenSdkAnimation() override { return true; }
  bool isDeviceResetting() override { return false; }
  bool isDeviceResettingDualDevice() override { return false; }
  bool isWaitingForWiMAX() override { return false; }
  bool Is_Any_Wimax_Technology_Dual_Mode() override { return false; }
  bool getAirplaneMode() override { return false; }
  void setAirplaneMode(bool on) override {}
  void setAutoConnect(bool on) override {}
  bool Has_Attached_Device_For_Technology(const std::string& catagory) override { return false; }
  // No device is offered, and the per-device queries below never touch the pointer they receive,
  // so null or an opaque handle can be passed to them.
  devices::DeviceController* currentDevice() override { return nullptr; }
  devices::DeviceController* currentReadyDevice() override { return nullptr; }
  int Determine_Service(devices::DeviceController* device) override { return 0; }
  std::string getHardwareCatagory(devices::DeviceController* device) override { return {}; }
  bool isModemLocked(devices::DeviceController* device) override { return false; }
  bool isSDKStarted(devices::DeviceController* device) override { return false; }
  bool isConnected(devices::DeviceController* device) override { return false; }
  std::uint32_t getConnectTime(devices::DeviceController* device) override { return 0; }
  int connectionState(devices::DeviceController* device) override { return 0; }
  bool isRoaming(devices::DeviceController* device) override { return false; }
  int getERI(devices::DeviceController* device) override { return 0; }
  std::optional<std::string> Profile_Name_For_Device(devices::DeviceController* device) override { return std::nullopt; }
  Six_Bars getCachedPreviousPowerBars() override { return {}; }
  Six_Bars getCachedPreviousMaxPowerBars() override { return {}; }
  unsigned previousPowerbarsDebugTotal() override { return 0; }
  void resetPowerBarsDebugCounts() override {}
  void setCachedEriNeedsRedrawFlush(bool flush) override {}
  // Both flags are ignored: no combination of them reports a valid connection.
  bool anyValidConnectionCheckingCurrentTechnology(bool checking_Current, bool check_Disabled) override { return false; }
  void setAllowDevicesToStart(bool allow) override {}
  void checkUI() override {}
  void userConnect() override {}
  void userDisconnect() override {}
};

}  // namespace main_window
