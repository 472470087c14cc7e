#pragma once
// What the main window's back panel reads from and asks of the device manager (`NQLDeviceManager`)
// and its device controllers. Devices are handed around as `devices::DeviceController*` and only
// compared or passed back here, so the back panel never needs the controller classes themselves.
// NQL_Backpanel_Device_Source adapts the shared device manager; tests use a fake. Every operation
// has a harmless default (no device, nothing scanning).
//
// Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace devices {
class DeviceController;
}

namespace main_window {

// Six values in the order WiMAX, cell modem 1, cell modem 2, Wi-Fi, Ethernet, dial-up.
using Six_Statuses = std::array<std::uint32_t, 6>;
using Six_Bars = std::array<std::int32_t, 6>;

class Backpanel_Device_Source {
 public:
  virtual ~Backpanel_Device_Source() = default;

  // `Get_Enabled_Communications_Status:...`: the raw group statuses (0 none ... 7 connected).
  virtual Six_Statuses Get_Enabled_Communications_Status() = 0;
  // `connectionStateStringForDeviceOfTechnology:` (1 or 2): a `Device_State_Key` or nullopt.
  virtual std::optional<std::string> connectionStateStringForDeviceOfTechnology(int technology) = 0;
  virtual bool Is_Wimax_Technology_Probably_Scanning() = 0;
  virtual bool Modified_Is_Wimax_Technology_Probably_Scanning() = 0;
  virtual bool isBlockingOpenSdkAnimation() = 0;
  virtual bool isDeviceResetting() = 0;
  virtual bool isDeviceResettingDualDevice() = 0;
  virtual bool isWaitingForWiMAX() = 0;
  virtual bool Is_Any_Wimax_Technology_Dual_Mode() = 0;
  virtual bool getAirplaneMode() = 0;
  virtual void setAirplaneMode(bool on) = 0;
  virtual void setAutoConnect(bool on) = 0;
  // `findAttachedDeviceForTechnology:ignoringNodes:` with YES answers a device.
  virtual bool Has_Attached_Device_For_Technology(const std::string& catagory) = 0;

  // --- devices
  virtual devices::DeviceController* currentDevice() = 0;
  virtual devices::DeviceController* currentReadyDevice() = 0;
  // `Determine_Service:` (1 WiMAX, 2 CDMA or GSM, 4 Wi-Fi, 5 Ethernet, 0 other).
  virtual int Determine_Service(devices::DeviceController* device) = 0;
  virtual std::string getHardwareCatagory(devices::DeviceController* device) = 0;
  virtual bool isModemLocked(devices::DeviceController* device) = 0;
  virtual bool isSDKStarted(devices::DeviceController* device) = 0;
  virtual bool isConnected(devices::DeviceController* device) = 0;
  // `getConnectTime`: ticks of 1/60 s since the connection came up.
  virtual std::uint32_t getConnectTime(devices::DeviceController* device) = 0;
  // `connectionState` (0 idle, 1 connecting, 2 connected, ... 8 authentication, 9 getting IP).
  virtual int connectionState(devices::DeviceController* device) = 0;
  virtual bool isRoaming(devices::DeviceController* device) = 0;
  virtual int getERI(devices::DeviceController* device) = 0;
  // The "Veldra Profile Name" of the profile for the device's category, nullopt for none.
  virtual std::optional<std::string> Profile_Name_For_Device(devices::DeviceController* device) = 0;

  // --- signal
  virtual Six_Bars getCachedPreviousPowerBars() = 0;
  virtual Six_Bars getCachedPreviousMaxPowerBars() = 0;
  virtual unsigned previousPowerbarsDebugTotal() = 0;
  virtual void resetPowerBarsDebugCounts() = 0;
  virtual void setCachedEriNeedsRedrawFlush(bool flush) = 0;
  // `NQLHardwareDataSource` `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:`.
  virtual bool anyValidConnectionCheckingCurrentTechnology(bool checking_Current, bool check_Disabled) = 0;

  // --- requests
  virtual void setAllowDevicesToStart(bool allow) = 0;
  virtual void checkUI() = 0;
  // `userConnect:`: the connect action of the connect buttons.
  virtual void userConnect() = 0;
  virtual void userDisconnect() = 0;
};

}  // namespace main_window
