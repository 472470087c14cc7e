#pragma once
// Linux_Main_Window_Parts: the real objects behind Main_Window_Parts: the main window's view and
// back panel made by Linux_Controller_Parts, the shared device manager with its interface tree,
// the GPS manager, the settings store and the desktop (system tray, browser). This edition has no
// launch drawer: the drawer operations answer that none is attached.
//
// Main thread only.

#include "application/Main_Window_Parts.h"

namespace devices {
class DeviceController;
class NQLDeviceManager;
}  // namespace devices
namespace main_window {
class Window_Backpanel;
class Window_Backpanel_View;
}  // namespace main_window

namespace application {

class Linux_Controller_Parts;

class Linux_Main_Window_Parts : public Main_Window_Parts {
 public:
  // `parts` (which makes the main window) outlives this object.
  explicit Linux_Main_Window_Parts(Linux_Controller_Parts& parts) : parts(parts) {}

  bool Has_View() override;
  std::optional<skin::Skin_Size> View_Unscaled_Window_Shape_Size() override;
  void View_Reset_Tracking_Rect(bool assume_Inside) override;
  void View_Store_Exact_Minimum_Contents(skin::Skin_Size size) override;
  void View_Reset_Content_Size(skin::Skin_Size size) override;
  void View_Reset_Bounds_Rect_To_Superview(int how) override;
  void View_Set_Redisplay_Needed() override;
  void View_Redisplay() override;
  bool View_Remain_Hidden() override;
  void View_Set_Remain_Hidden(bool hidden) override;

  // This edition makes no launch drawer (no drawer manager): no drawer is attached and there is
  // nothing to place, fade, size or redraw.
  bool Has_Drawer_Manager() override { return false; }
  bool Drawer_Attached() override { return false; }
  void Drawer_Set_Bottom_Offsets() override {}
  void Drawer_Change_Window_Opacity(float) override {}
  void Drawer_Reset_Content_Size() override {}
  void Drawer_Set_Redisplay_Needed() override {}

  bool Shows_Middle_Window_Section() override;
  bool Shows_Bottom_Window_Section() override;
  void Set_Shows_Middle_Window_Section(bool show) override;
  void Set_Shows_Bottom_Window_Section(bool show) override;
  void Connect_Web_View_Items() override;
  void Reposition_And_Restate_Service_Panels() override;
  void Refresh_Advert_Web_View_Item(bool show) override;

  Toggle_Device_State Current_Device() override;
  void User_Connect() override;
  void User_Disconnect() override;
  void Set_User_Connect_Pending(const std::string& category) override;
  bool Connect_Button_Action() override;
  Attached_Device_State Attached_Device(const std::string& category, bool without_Dual_Mode) override;
  bool Dual_Mode_Device_Serves(const std::string& category) override;
  void Set_Attached_Device_In_Use(const std::string& category, bool without_Dual_Mode, bool in_Use) override;
  void Wake_Attached_Device(const std::string& category) override;
  void Set_Attached_Device_As_GPS_Device(const std::string& category, bool without_Dual_Mode, bool current) override;
  bool Any_Valid_Connection() override;

  void changeWindowZoom(float zoom) override;
  void changeWindowTranslucency(float translucency) override;
  void changeWindowDesiredLocation(float offset_X, float offset_Y) override;

  bool System_Tray_Available() override;
  bool Status_Item_Wanted() override;
  bool Open_Web_Address(const std::string& url) override;

 private:
  main_window::Window_Backpanel_View* View();
  main_window::Window_Backpanel* Backpanel();
  // The shared device manager when it has been made (never made here).
  devices::NQLDeviceManager* Device_Manager();
  devices::DeviceController* Find_Attached(const std::string& category, bool without_Dual_Mode);

  Linux_Controller_Parts& parts;
};

}  // namespace application
