/*
 * Declares the adapter through which the back panel reaches devices by way of the
 * Backpanel_Device_Source interface. Its only member is a reference to the manager, so the object
 * is cheap to make and its calls depend on no earlier call to it. Device pointers it returns can
 * be passed back into its per-device queries.
 */
#pragma once
// The back panel's device source over the shared device manager (`NQLDeviceManager`) and its
// device controllers; library main_window_devices.

#include "main_window/Backpanel_Device_Source.h"

namespace devices {
// A forward declaration is enough because only a reference is held; the source file includes the
// full definition.
class NQLDeviceManager;
}

namespace main_window {

class NQL_Backpanel_Device_Source : public Backpanel_Device_Source {
 public:
  // The manager outlives the source.
  explicit NQL_Backpanel_Device_Source(devices::NQLDeviceManager& manager) : manager(manager) {}

  Six_Statuses Get_Enabled_Communications_Status() override;
  // Holds a non-empty string or nullopt, never an empty string.
  std::optional<std::string> connectionStateStringForDeviceOfTechnology(int technology) override;
  bool Is_Wimax_Technology_Probably_Scanning() override;
  bool Modified_Is_Wimax_Technology_Probably_Scanning() override;
  bool isBlockingOpenSdkAnimation() override;
  bool isDeviceResetting() override;
  bool isDeviceResettingDualDevice() override;
  bool isWaitingForWiMAX() override;
  bool Is_Any_Wimax_Technology_Dual_Mode() override;
  bool getAirplaneMode() override;
  void setAirplaneMode(bool on) override;
  void setAutoConnect(bool on) override;
  bool Has_Attached_Device_For_Technology(const std::string& catagory) override;
  // The raw pointer carries no ownership and may be null; the queries below that take a device
  // accept null.
  devices::DeviceController* currentDevice() override;
  devices::DeviceController* currentReadyDevice() override;
  int Determine_Service(devices::DeviceController* device) override;
  std::string getHardwareCatagory(devices::DeviceController* device) override;
  bool isModemLocked(devices::DeviceController* device) override;
  bool isSDKStarted(devices::DeviceController* device) override;
  bool isConnected(devices::DeviceController* device) override;
  std::uint32_t getConnectTime(devices::DeviceController* device) override;
  int connectionState(devices::DeviceController* device) override;
  bool isRoaming(devices::DeviceController* device) override;
  int getERI(devices::DeviceController* device) override;
  // nullopt covers both a null device and a category without a profile dictionary.
  std::optional<std::string> Profile_Name_For_Device(devices::DeviceController* device) override;
  Six_Bars getCachedPreviousPowerBars() override;
  Six_Bars getCachedPreviousMaxPowerBars() override;
  unsigned previousPowerbarsDebugTotal() override;
  void resetPowerBarsDebugCounts() override;
  void setCachedEriNeedsRedrawFlush(bool flush) override;
  bool anyValidConnectionCheckingCurrentTechnology(bool checking_Current, bool check_Disabled) override;
  void setAllowDevicesToStart(bool allow) override;
  void checkUI() override;
  void userConnect() override;
  void userDisconnect() override;

 private:
  // Being a reference, it cannot be pointed at another manager later, and the class cannot be
  // copy-assigned.
  devices::NQLDeviceManager& manager;
};

}  // namespace main_window
