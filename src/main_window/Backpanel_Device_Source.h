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
  virtual Six_Statuses Get_Enabled_Communications_Status() { return {}; }
  // `connectionStateStringForDeviceOfTechnology:` (1 or 2): a `Device_State_Key` or nullopt.
  virtual std::optional<std::string> connectionStateStringForDeviceOfTechnology(int technology) { return std::nullopt; }
  virtual bool Is_Wimax_Technology_Probably_Scanning() { return false; }
  virtual bool Modified_Is_Wimax_Technology_Probably_Scanning() { return false; }
  virtual bool isBlockingOpenSdkAnimation() { return true; }
  virtual bool isDeviceResetting() { return false; }
  virtual bool isDeviceResettingDualDevice() { return false; }
  virtual bool isWaitingForWiMAX() { return false; }
  virtual bool Is_Any_Wimax_Technology_Dual_Mode() { return false; }
  virtual bool getAirplaneMode() { return false; }
  virtual void setAirplaneMode(bool on) {}
  virtual void setAutoConnect(bool on) {}
  // `findAttachedDeviceForTechnology:ignoringNodes:` with YES answers a device.
  virtual bool Has_Attached_Device_For_Technology(const std::string& catagory) { return false; }

  // --- devices
  virtual devices::DeviceController* currentDevice() { return nullptr; }
  virtual devices::DeviceController* currentReadyDevice() { return nullptr; }
  // `Determine_Service:` (1 WiMAX, 2 CDMA or GSM, 4 Wi-Fi, 5 Ethernet, 0 other).
  virtual int Determine_Service(devices::DeviceController* device) { return 0; }
  virtual std::string getHardwareCatagory(devices::DeviceController* device) { return {}; }
  virtual bool isModemLocked(devices::DeviceController* device) { return false; }
  virtual bool isSDKStarted(devices::DeviceController* device) { return false; }
  virtual bool isConnected(devices::DeviceController* device) { return false; }
  // `getConnectTime`: ticks of 1/60 s since the connection came up.
  virtual std::uint32_t getConnectTime(devices::DeviceController* device) { return 0; }
  // `connectionState` (0 idle, 1 connecting, 2 connected, ... 8 authentication, 9 getting IP).
  virtual int connectionState(devices::DeviceController* device) { return 0; }
  virtual bool isRoaming(devices::DeviceController* device) { return false; }
  virtual int getERI(devices::DeviceController* device) { return 0; }
  // The "Veldra Profile Name" of the profile for the device's category, nullopt for none.
  virtual std::optional<std::string> Profile_Name_For_Device(devices::DeviceController* device) { return std::nullopt; }

  // --- signal
  virtual Six_Bars getCachedPreviousPowerBars() { return {}; }
  virtual Six_Bars getCachedPreviousMaxPowerBars() { return {}; }
  virtual unsigned previousPowerbarsDebugTotal() { return 0; }
  virtual void resetPowerBarsDebugCounts() {}
  virtual void setCachedEriNeedsRedrawFlush(bool flush) {}
  // `NQLHardwareDataSource` `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:`.
  virtual bool anyValidConnectionCheckingCurrentTechnology(bool checking_Current, bool check_Disabled) { return false; }

  // --- requests
  virtual void setAllowDevicesToStart(bool allow) {}
  virtual void checkUI() {}
  // `userConnect:`: the connect action of the connect buttons.
  virtual void userConnect() {}
  virtual void userDisconnect() {}
};

}  // namespace main_window
