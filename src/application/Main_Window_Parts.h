#pragma once
// Main_Window_Parts: what the controller's window placement, zoom, web areas, status menu and
// connect toggles ask of the objects around the main window: its view (Window_Backpanel_View) and
// back panel (Window_Backpanel), the launch drawer, the device manager with the interface tree and
// the GPS manager, the settings store and the desktop's system tray. The controller decides what
// happens and in which order; these operations only carry it out.
//
// Every operation has a harmless default: no view, no drawer, no device, no tray, nothing stored.
// Linux_Main_Window_Parts is the real one; tests use a recording fake.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "skin/Skin_Geometry.h"

namespace application {

// A device as the connect toggles see it.
struct Toggle_Device_State {
  bool present = false;
  std::string category;  // `getHardwareCatagory` ("CDMA Devices", "WiMAX", ...)
  bool connected = false;
};

// The attached device of one category as the 3G/4G in-use toggles see it.
struct Attached_Device_State {
  bool present = false;
  bool dual_Mode = false;         // `supportsDualMode`
  bool has_Node = false;          // a node in the interface tree
  bool node_In_Use = false;       // the node's `isChildInUse`
  bool disabled_Setting = false;  // `isDeviceDisabledSettingSet`
  bool sleeping = false;          // `isSleeping`
};

class Main_Window_Parts {
 public:
  virtual ~Main_Window_Parts() = default;

  // ---------------------------------------------------------------- the main window view
  virtual bool Has_View() = 0;
  // `Get_Encompasing_Unscaled_Window_Shape_Size`; nullopt without a view.
  virtual std::optional<skin::Skin_Size> View_Unscaled_Window_Shape_Size() = 0;
  virtual void View_Reset_Tracking_Rect(bool assume_Inside) = 0;
  virtual void View_Store_Exact_Minimum_Contents(skin::Skin_Size size) = 0;
  virtual void View_Reset_Content_Size(skin::Skin_Size size) = 0;
  virtual void View_Reset_Bounds_Rect_To_Superview(int how) = 0;
  virtual void View_Set_Redisplay_Needed() = 0;
  virtual void View_Redisplay() = 0;
  virtual bool View_Remain_Hidden() = 0;
  virtual void View_Set_Remain_Hidden(bool hidden) = 0;

  // ---------------------------------------------------------------- the launch drawer
  virtual bool Has_Drawer_Manager() = 0;
  virtual bool Drawer_Attached() = 0;
  virtual void Drawer_Set_Bottom_Offsets() = 0;
  virtual void Drawer_Change_Window_Opacity(float opacity) = 0;
  virtual void Drawer_Reset_Content_Size() = 0;
  virtual void Drawer_Set_Redisplay_Needed() = 0;

  // ---------------------------------------------------------------- the web sections of the back panel
  virtual bool Shows_Middle_Window_Section() = 0;
  virtual bool Shows_Bottom_Window_Section() = 0;
  virtual void Set_Shows_Middle_Window_Section(bool show) = 0;
  virtual void Set_Shows_Bottom_Window_Section(bool show) = 0;
  virtual void Connect_Web_View_Items() = 0;
  // `Reposition_Skin_Service_Panels_For_Window_Reshape` then
  // `Change_State_Via_Enum_For_All_Service_Panels`.
  virtual void Reposition_And_Restate_Service_Panels() = 0;
  // `refreshAdvertWebViewItem:`.
  virtual void Refresh_Advert_Web_View_Item(bool show) = 0;

  // ---------------------------------------------------------------- devices
  // The device manager's current device.
  virtual Toggle_Device_State Current_Device() = 0;
  // `userConnect` (with its refusals), `userDisconnect:`, `setUserConnectPending:`.
  virtual void User_Connect() = 0;
  virtual void User_Disconnect() = 0;
  virtual void Set_User_Connect_Pending(const std::string& category) = 0;
  // The connect button's action (`userConnect:`); false without a device manager.
  virtual bool Connect_Button_Action() = 0;
  // The device manager's attached device of `category` (`findAttachedDeviceForTechnology:`, which
  // also knows a sleeping one); with `without_Dual_Mode` none when that device is dual-mode.
  virtual Attached_Device_State Attached_Device(const std::string& category, bool without_Dual_Mode) = 0;
  // Whether a dual-mode device serves `category` (`findAttachedDualModeDeviceForTechnology:`).
  virtual bool Dual_Mode_Device_Serves(const std::string& category) = 0;
  // Sets the in-use flag of that device's node (`setChildInUse:`).
  virtual void Set_Attached_Device_In_Use(const std::string& category, bool without_Dual_Mode, bool in_Use) = 0;
  virtual void Wake_Attached_Device(const std::string& category) = 0;
  // The GPS manager's `setCurrentGPSDevice:` (true) or `clearCurrentGPSDevice:` (false) with that device.
  virtual void Set_Attached_Device_As_GPS_Device(const std::string& category, bool without_Dual_Mode, bool current) = 0;
  // The interface tree's `anyValidConnectionCheckingCurrentTechnology:checkDisabledInterfaces:` YES, YES.
  virtual bool Any_Valid_Connection() = 0;

  // ---------------------------------------------------------------- settings store
  virtual void changeWindowZoom(float zoom) = 0;
  virtual void changeWindowTranslucency(float translucency) = 0;
  virtual void changeWindowDesiredLocation(float offset_X, float offset_Y) = 0;

  // ---------------------------------------------------------------- desktop
  // Whether the desktop shows a system tray (the status bar's place here).
  virtual bool System_Tray_Available() = 0;
  // The user's "Show Status In Menubar" setting (absent: shown).
  virtual bool Status_Item_Wanted() = 0;
  // Opens an http or https address in the browser; false when it could not be opened.
  virtual bool Open_Web_Address(const std::string& url) = 0;
};

}  // namespace application
