#pragma once
// Test base: Main_Window_Parts with the harmless answer of every operation (no view, no drawer, no device, no tray, nothing stored), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "application/Main_Window_Parts.h"

namespace application {

class Main_Window_Parts_Defaults : public Main_Window_Parts {
 public:
  bool Has_View() override { return false; }
  std::optional<skin::Skin_Size> View_Unscaled_Window_Shape_Size() override { return std::nullopt; }
  void View_Reset_Tracking_Rect(bool assume_Inside) override {}
  void View_Store_Exact_Minimum_Contents(skin::Skin_Size size) override {}
  void View_Reset_Content_Size(skin::Skin_Size size) override {}
  void View_Reset_Bounds_Rect_To_Superview(int how) override {}
  void View_Set_Redisplay_Needed() override {}
  void View_Redisplay() override {}
  bool View_Remain_Hidden() override { return false; }
  void View_Set_Remain_Hidden(bool hidden) override {}
  bool Has_Drawer_Manager() override { return false; }
  bool Drawer_Attached() override { return false; }
  void Drawer_Set_Bottom_Offsets() override {}
  void Drawer_Change_Window_Opacity(float opacity) override {}
  void Drawer_Reset_Content_Size() override {}
  void Drawer_Set_Redisplay_Needed() override {}
  bool Shows_Middle_Window_Section() override { return false; }
  bool Shows_Bottom_Window_Section() override { return false; }
  void Set_Shows_Middle_Window_Section(bool show) override {}
  void Set_Shows_Bottom_Window_Section(bool show) override {}
  void Connect_Web_View_Items() override {}
  void Reposition_And_Restate_Service_Panels() override {}
  void Refresh_Advert_Web_View_Item(bool show) override {}
  Toggle_Device_State Current_Device() override { return {}; }
  void User_Connect() override {}
  void User_Disconnect() override {}
  void Set_User_Connect_Pending(const std::string& category) override {}
  bool Connect_Button_Action() override { return false; }
  Attached_Device_State Attached_Device(const std::string& category, bool without_Dual_Mode) override { return {}; }
  bool Dual_Mode_Device_Serves(const std::string& category) override { return false; }
  void Set_Attached_Device_In_Use(const std::string& category, bool without_Dual_Mode, bool in_Use) override {}
  void Wake_Attached_Device(const std::string& category) override {}
  void Set_Attached_Device_As_GPS_Device(const std::string& category, bool without_Dual_Mode, bool current) override {}
  bool Any_Valid_Connection() override { return false; }
  void changeWindowZoom(float zoom) override {}
  void changeWindowTranslucency(float translucency) override {}
  void changeWindowDesiredLocation(float offset_X, float offset_Y) override {}
  bool System_Tray_Available() override { return false; }
  bool Status_Item_Wanted() override { return true; }
  bool Open_Web_Address(const std::string& url) override { return false; }
};

}  // namespace application
