#pragma once
// The launch drawer's device source over the shared device manager (`NQLDeviceManager`), its
// current ready device, the interface tree (`NQLHardwareDataSource`) and the GPS manager
// (`GPSManager`). A device identity handed out here is the device controller itself; the DHCP
// answer reaches it only while the device manager still holds that controller.
//
// Made without a manager, the source follows the shared device manager: the launch drawer exists
// from the main window's start, before the device manager is first made, and answers as with no
// device until then.

#include "main_window/Drawer_Device_Source.h"

namespace devices {
class DeviceController;
class NQLDeviceManager;
}  // namespace devices

namespace main_window {

class Drawer_Device_Source_NQL : public Drawer_Device_Source {
 public:
  explicit Drawer_Device_Source_NQL(devices::NQLDeviceManager& manager) : manager_(&manager) {}
  Drawer_Device_Source_NQL() = default;

  const void* Ready_Device_Identity() override;
  std::optional<std::string> getNai() override;
  std::optional<std::string> MDN_Without_Dashes() override;
  std::optional<std::string> MEID() override;
  std::optional<std::string> ESN() override;
  std::optional<std::string> manufacturer() override;
  std::optional<std::string> deviceModel() override;
  std::optional<std::string> sharedNMEAPort() override;
  std::optional<std::string> getPreferredNetworkType() override;
  bool isEnabled() override;
  bool isActivated() override;
  bool isNaiValid() override;
  bool isConnected() override;
  bool isModemLocked() override;
  bool isGPSEnabled() override;
  bool isSDKStarted() override;
  void connectUsingDelegate() override;
  fnd::Value Device_Current_Fix() override;
  fnd::Date getCurrentFixTimeStamp() override;
  bool Get_M_Gps_Data_Needs_Draw() override;
  void Set_M_Gps_Data_Needs_Draw(bool needs) override;
  bool getAirplaneMode() override;
  bool Any_Valid_Connection() override;
  void queueOpenApp(std::uint32_t index) override;
  void queueOpenGPSApp(std::uint32_t index) override;
  bool Set_Info_String_DHCP_IP(const void* identity, const std::string& address) override;
  fnd::Value GPS_getCurrentFixGPS() override;
  fnd::Value GPS_getCurrentFixGPS_WithoutStartingFix() override;
  bool GPS_isGPSEnabled() override;
  int GPS_getGPS_Mode() override;
  void GPS_setFixNeeded() override;
  void GPS_enableAndStartGPS() override;

 private:
  devices::DeviceController* Ready();
  // The manager handed in, else the shared one once it exists; nullptr before that.
  devices::NQLDeviceManager* Manager();
  devices::NQLDeviceManager* manager_ = nullptr;
};

}  // namespace main_window
