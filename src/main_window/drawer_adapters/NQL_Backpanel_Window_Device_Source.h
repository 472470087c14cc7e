#pragma once
// The main window's buttons, mode selection and menus over the shared device manager
// (`NQLDeviceManager`) and its current device, the shared GPS manager (`GPSManager`) and the shared
// profile manager (`NQLProfileManager`); library main_window_drawer_devices.
//
// Menus: the "my networks" menu connects with the chosen item's profile on its device (the
// controller's `doConnectionForProfile:`: the device becomes the current device when it is not
// the current ready one, then `connectWithProfile:userInvoked:usingTechnology:` with YES and the
// device's category); the profile manager's menu moves the chosen profile to the front
// (`changeProfilePriority:` with the item's tag).
//
// Main thread only.

#include "main_window/Backpanel_Window_Device_Source.h"
#include "foundation/Value.h"

namespace devices {
class DeviceController;
class NQLDeviceManager;
}  // namespace devices

namespace main_window {

class NQL_Backpanel_Window_Device_Source : public Backpanel_Window_Device_Source {
 public:
  // The manager outlives the source (and every menu the source made).
  explicit NQL_Backpanel_Window_Device_Source(devices::NQLDeviceManager& manager) : manager(manager) {}

  bool allowSwitchTechnology() override;
  void selectDeviceWithIcon(int technology, bool switch_Panel) override;
  void checkUI() override;
  void checkFastUI() override;
  bool Has_Current_Device() override;
  bool Current_Device_isEnabled() override;
  bool Current_Device_isConnected() override;
  int Current_Device_getConnectionMode() override;
  std::string Current_Device_Roaming_Legend() override;
  void setAutoConnect(bool on) override;
  void connect() override;
  void disconnect() override;
  void clearLastERI() override;

  std::unique_ptr<QMenu> createProfileMenuForCurrentDeviceTechnology() override;
  // Technology 0: every stored profile; otherwise the profiles of the technology's category.
  std::unique_ptr<QMenu> createProfileMenuForTechnology(int technology) override;

  bool Has_GPS_Manager() override;
  int GPS_getIconState() override;
  bool GPS_Has_Current_Device() override;
  bool GPS_Current_Device_supportsNMEA() override;
  bool GPS_isGPSEnabled() override;
  void GPS_stopGPS() override;
  bool Current_Device_isNMEAStreamingOn() override;
  void Current_Device_startNMEAStreamGPS(bool start) override;
  void Current_Device_stopNMEAStreamGPS() override;
  void GPS_Do_Mode(int mode) override;
  void GPS_Search_Will_Pop_Up() override;
  std::vector<std::string> GPS_Search_Items() override;
  void GPS_Search_Chosen(long index, std::function<void(const std::string&)> set_Text) override;
  void GPS_Search_Typed(const std::string& text) override;

  // `doConnectionForProfile:` of a "my networks" item.
  void Connect_With_Profile(const fnd::Value& profile, devices::DeviceController* device);

 private:
  devices::NQLDeviceManager& manager;
};

}  // namespace main_window
