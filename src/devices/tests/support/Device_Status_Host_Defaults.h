#pragma once
// Test base: Device_Status_Host with the harmless answer of every operation (no state kept, nothing shown; the texts and the manager's operations keep the interface's own bodies), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/Device_Status_Texts.h"

namespace devices {

class Device_Status_Host_Defaults : public Device_Status_Host {
 public:
  bool airplaneMode() override { return false; }
  std::optional<std::string> disconnectedStatusMessage() override { return std::nullopt; }
  void setDisconnectStatusMessage(const std::optional<std::string>& message) override {}
  std::optional<int> interfaceStatus(const std::string& catagory) override { return std::nullopt; }
  bool displayOMAMessage() override { return false; }
  std::uint32_t displayOMAMessageType() override { return 0; }
  bool deviceResetting() override { return false; }
  bool resettingAfterOMA() override { return false; }
  bool resettingBeforeOMA() override { return false; }
  bool quickCancelConnect() override { return false; }
  bool isWaitingForWiMAX() override { return false; }
  bool isWaitingFor3g() override { return false; }
  bool isWaitingForReset() override { return false; }
  bool appQuitting() override { return false; }
  void updateApplicationIcon(int number) override {}
  bool Is_Skin_Choice_Product_Q_Lattice() override { return false; }
  bool Is_Skin_Choice_Product_Q_Lattice_Pre_2_04() override { return false; }
  bool Is_Skin_Choice_Product_2_28_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
  std::optional<std::string> featureFileReadyText() override { return std::nullopt; }
  void Update_Connection_Status_Text(const std::string& text, int technology_Icon) override {}
  void Update_Service_Status_Text(const std::string& text, int technology_Icon) override {}
  void Connect_Action_And_Target_For_Connect_Button_Grouping(DeviceController* target,
                                                                     Connect_Button_Action action,
                                                                     int technology_Icon) override {}
  void Change_Connection_Status_13_State_Graphics(int state, int technology_Icon) override {}
  void Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(int state) override {}
  void Set_GUI_States_Internet_Connectivity_Possible(bool possible, DeviceController* device) override {}
  void Change_State_Indicating_Idle_Device_Locked(int technology_Icon) override {}
};

}  // namespace devices
