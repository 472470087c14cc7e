/*
 * Lets the device code run without a window: requests to change the display are dropped, and the
 * few questions get one fixed answer. No state is kept and no method calls another, so calls may
 * come in whatever order and number the code under test makes them. A double that needs to see a
 * call, or needs a different answer, overrides that method and does its own recording.
 */
#pragma once
// Test base: Device_Manager_Window with the harmless answer of every operation (nothing shown, NO, five signal states), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/Device_Manager_Window.h"

namespace devices {

// Holds no fields, so there is nothing to reset between tests. With `override` on the methods, a
// signature changed in the interface fails to compile here instead of leaving a stale answer
// behind.
class Device_Manager_Window_Defaults : public Device_Manager_Window {
 public:
  void initSkinStates() override {}
  void Recognize_Possibly_New_Device_States_And_Reorg_Views() override {}
  void showInfoString(const std::string& line) override {}
  void Inform_GUI_Modem_Attempting_Connect() override {}
  void Inform_GUI_Modem_Attempting_Disconnect() override {}
  void Inform_GUI_Update_PRL_Result(int result) override {}
  void Display_WWAN_Grouping_Items_Over_Wimax(bool flag) override {}
  void Display_Wimax_Grouping_Items_Over_WWAN(bool flag) override {}
  // False here and in the next method sends code that branches on the panel down its "no" path; a
  // test of the other path must override them.
  bool Allow_Panel_Swap_From_Auto_3g_4g() override { return false; }
  bool Is_Probably_Showing_4G_Panel_Items() override { return false; }
  void Change_State_Via_Enum_For_All_Service_Panels() override {}
  void Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, int desired_State) override {}
  void Set_GUI_States_Internet_Connectivity() override {}
  void Open_Attached_Bottom_Drawer_For_GPS_Panel() override {}
  void Check_MNEA_Button_State() override {}
  void Change_State_Connection_Status_Images_Cdma_Grouping(int state) override {}
  // The same count for whichever technology is asked about. It is not zero, so code that scales a
  // level against the maximum still has a range to work with.
  int Get_Maximum_Enum_For_Signal_Strength(int technology) override { return 5; }
  void Change_State_With_Fraction_For_Signal_Strength(double fraction, int desired_Original_Bars,
                                                             int technology_Icon) override {}
  void Change_State_Via_Enum_For_Signal_Strength_Cdma_Grouping(int bars) override {}
  void Update_Textfield_Cdma_SignalValue(const std::string& text) override {}
  void Change_State_Via_Enum_For_GPRS_Roaming_Indicator(int state) override {}
  void Update_Textfield_Cdma_Roaming_Banner(const std::string& text, bool periodic_Flash) override {}
  bool currentSignalStrengthImageForTechnology(const std::string& catagory) override { return false; }
  void Update_Connection_Time_Text(const std::string& text, int technology_Icon) override {}
  // The device pointer is neither read nor kept, here and in the other methods that take one, so a
  // test may pass nullptr or a device that is about to go away.
  void Update_Connection_Tickcount_Time(DeviceController* device, int technology_Icon) override {}
  void Update_Textfield_Cdma_BytesSent(const std::string& text) override {}
  void Update_Textfield_Cdma_BytesReceived(const std::string& text) override {}
  void Update_Textfield_Cdma_Bytes_Total(const std::string& text) override {}
  void Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) override {}
  void Update_Cdma_Connection_Type_Fields(const std::string& text, int icon_Type, int technology_Icon) override {}
  void Change_State_Connection_Time_Icon(int state) override {}
  void Change_State_Connection_Status_Icon(int state) override {}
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
