#pragma once
// The main window's back panel (`Window_Backpanel`) as the device manager drives it: the per-
// technology status and service texts, connect-button art, roaming banner, signal meter, connection
// time and byte counts it pushes, and the few answers it pulls back. The main window implements it;
// the manager finds it through the controller (Controller_Device_Manager_Services::
// Get_Device_Manager_Window) at set-up, or is handed one with setUIDelegate(). Every operation has a
// harmless default.
//
// Main thread only.

#include <string>

#include "devices/Device_Status_Texts.h"

namespace devices {

class DeviceController;

class Device_Manager_Window {
 public:
  virtual ~Device_Manager_Window() = default;

  virtual void initSkinStates() = 0;
  virtual void Recognize_Possibly_New_Device_States_And_Reorg_Views() = 0;
  virtual void showInfoString(const std::string& line) = 0;
  virtual void Inform_GUI_Modem_Attempting_Connect() = 0;
  virtual void Inform_GUI_Modem_Attempting_Disconnect() = 0;
  virtual void Inform_GUI_Update_PRL_Result(int result) = 0;
  virtual void Display_WWAN_Grouping_Items_Over_Wimax(bool flag) = 0;
  virtual void Display_Wimax_Grouping_Items_Over_WWAN(bool flag) = 0;
  virtual bool Allow_Panel_Swap_From_Auto_3g_4g() = 0;
  virtual bool Is_Probably_Showing_4G_Panel_Items() = 0;
  virtual void Change_State_Via_Enum_For_All_Service_Panels() = 0;
  virtual void Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, int desired_State) = 0;
  virtual void Set_GUI_States_Internet_Connectivity() = 0;
  virtual void Open_Attached_Bottom_Drawer_For_GPS_Panel() = 0;
  virtual void Check_MNEA_Button_State() = 0;

  // --- status, signal and roaming
  virtual void Change_State_Connection_Status_Images_Cdma_Grouping(int state) = 0;
  virtual int Get_Maximum_Enum_For_Signal_Strength(int technology) = 0;
  virtual void Change_State_With_Fraction_For_Signal_Strength(double fraction, int desired_Original_Bars,
                                                             int technology_Icon) = 0;
  virtual void Change_State_Via_Enum_For_Signal_Strength_Cdma_Grouping(int bars) = 0;
  virtual void Update_Textfield_Cdma_SignalValue(const std::string& text) = 0;
  virtual void Change_State_Via_Enum_For_GPRS_Roaming_Indicator(int state) = 0;
  virtual void Update_Textfield_Cdma_Roaming_Banner(const std::string& text, bool periodic_Flash) = 0;
  // Whether the window has a signal image for the category (`currentSignalStrengthImageForTechnology:`).
  virtual bool currentSignalStrengthImageForTechnology(const std::string& catagory) = 0;

  // --- connection figures
  virtual void Update_Connection_Time_Text(const std::string& text, int technology_Icon) = 0;
  virtual void Update_Connection_Tickcount_Time(DeviceController* device, int technology_Icon) = 0;
  virtual void Update_Textfield_Cdma_BytesSent(const std::string& text) = 0;
  virtual void Update_Textfield_Cdma_BytesReceived(const std::string& text) = 0;
  virtual void Update_Textfield_Cdma_Bytes_Total(const std::string& text) = 0;
  virtual void Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) = 0;
  virtual void Update_Cdma_Connection_Type_Fields(const std::string& text, int icon_Type, int technology_Icon) = 0;
  virtual void Change_State_Connection_Time_Icon(int state) = 0;
  virtual void Change_State_Connection_Status_Icon(int state) = 0;

  // --- the per-device status push (Device_Status_Texts)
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

}  // namespace devices
