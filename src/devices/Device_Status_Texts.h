#pragma once
// The device status push of the device manager (`NQLDeviceManager` `showDeviceStatus:`): turns the
// state of one device controller into what the main window shows for its technology: connection
// and service status texts, the connect button's target/action and graphic state, the LED light,
// whether internet connectivity is possible and the locked look. Also the reader of one line of
// the roaming-indicator list (`recordRoamingState:`).
//
// The manager implements Device_Status_Host: the state it keeps, its own operations the push
// uses, and the back panel the outputs go to. Every operation has a default, so a host only
// answers what it keeps; the texts default to the "InfoPlist" table (default "No translation")
// and the controller's Get_Multilanguage_String.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace devices {

class DeviceController;

// The actions the connect button can be bound to.
enum class Connect_Button_Action { None, UserConnect, UserDisconnect, CancelOMA, DoDeviceSelfActivation };

class Device_Status_Host {
 public:
  virtual ~Device_Status_Host() = default;

  // --- the manager's state (`mAirplaneMode`, `mDisconnectedStatusMessage`, ...)
  virtual bool airplaneMode() = 0;
  virtual std::optional<std::string> disconnectedStatusMessage() = 0;
  virtual void setDisconnectStatusMessage(const std::optional<std::string>& message) = 0;
  // The interface tree's `getInterfaceStatus:` of a category; nullopt when there is no tree.
  virtual std::optional<int> interfaceStatus(const std::string& catagory) = 0;
  virtual bool displayOMAMessage() = 0;
  virtual std::uint32_t displayOMAMessageType() = 0;
  virtual bool deviceResetting() = 0;
  virtual bool resettingAfterOMA() = 0;
  virtual bool resettingBeforeOMA() = 0;
  virtual bool quickCancelConnect() = 0;
  virtual bool isWaitingForWiMAX() = 0;
  virtual bool isWaitingFor3g() = 0;
  virtual bool isWaitingForReset() = 0;
  virtual bool appQuitting() = 0;
  // NQLSettings `getAirplaneMode` (row 5 asks the setting, not the manager's field).
  virtual bool airplaneModeSetting();
  // `findProfileForTechnology:ignoreMode:` of the profile manager.
  virtual fnd::Value findProfileForTechnology(const std::string& catagory, bool ignoreMode);

  // --- the manager's operations
  // `Determine_Service:`: the technology icon index of the device (the last one for none).
  virtual int Determine_Service(DeviceController* device);
  // `remapDeviceConnectState:`.
  virtual int remapDeviceConnectState(int state);
  // `resettingMessage`.
  virtual std::string resettingMessage();
  virtual void updateApplicationIcon(int number) = 0;

  // --- editions
  virtual bool Is_Skin_Choice_Product_Ostrowave();
  virtual bool Is_Skin_Choice_Product_Q_Lattice() = 0;
  virtual bool Is_Skin_Choice_Product_Q_Lattice_Pre_2_04() = 0;
  virtual bool Is_Skin_Choice_Product_2_28_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() = 0;
  // The GPRS-ready status text of the feature file, when it has one.
  virtual std::optional<std::string> featureFileReadyText() = 0;

  // --- texts
  virtual std::string infoPlistText(const std::string& key);
  virtual std::string multilanguageText(const std::string& key);
  virtual std::string vendorText(const std::string& key);
  // Info.plist "ZV_NetworkServiceName", "Unknown" when missing.
  virtual std::string networkServiceName();

  // --- the back panel (`mUIDelegate`); nothing happens without one
  virtual void Update_Connection_Status_Text(const std::string& text, int technology_Icon) = 0;
  virtual void Update_Service_Status_Text(const std::string& text, int technology_Icon) = 0;
  virtual void Connect_Action_And_Target_For_Connect_Button_Grouping(DeviceController* target,
                                                                     Connect_Button_Action action,
                                                                     int technology_Icon) = 0;
  virtual void Change_Connection_Status_13_State_Graphics(int state, int technology_Icon) = 0;
  virtual void Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(int state) = 0;
  virtual void Set_GUI_States_Internet_Connectivity_Possible(bool possible, DeviceController* device) = 0;
  virtual void Change_State_Indicating_Idle_Device_Locked(int technology_Icon) = 0;
};

class Device_Status_Texts {
 public:
  Device_Status_Texts() = delete;

  // `showDeviceStatus:` for `device` (may be null).
  static void showDeviceStatus(DeviceController* device, Device_Status_Host& host);
  // The OMA phase's text key ("" for none) and whether the phase is running.
  static std::string omaPhaseKey(std::int64_t phase, bool& running);
  // `recordRoamingState:`: a line of exactly five comma-separated fields is stored in `roaming`
  // under its first field as the array of the five fields; other lines are ignored.
  static void recordRoamingState(const std::string& line, fnd::Value& roaming);
};

}  // namespace devices
