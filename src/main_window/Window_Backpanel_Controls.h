#pragma once
// The state that the back panel's window buttons, mode selection, toggles, popup menus, layout and
// reshaping keep (Window_Backpanel::Window_Controls), and the main window's view they act on.
//
// Main thread only.

#include <QComboBox>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "main_window/Backpanel_Window_Device_Source.h"
#include "main_window/Backpanel_Window_Without_Managers.h"
#include "main_window/Window_Backpanel.h"
#include "skin/Skin_Geometry.h"
#include "skin/Skinnable_Window_View.h"

class QMenu;

namespace main_window {

class Drawer_Manager;

struct Window_Backpanel::Window_Controls {
  // The view that shows the main window (not owned; null while there is none: every operation on
  // items then does nothing and answers false).
  QPointer<skin::Skinnable_Window_View> view;
  // The device, GPS and profile managers as the buttons and menus reach them (not owned; null:
  // none yet, Backpanel_Window_Without_Managers).
  Backpanel_Window_Device_Source* devices = nullptr;
  // Shows a popup menu at a point of the view (view coordinates, origin bottom left) with a font
  // size; the default opens it there modally. Tests record instead.
  std::function<void(QMenu& menu, skin::Skin_Point at, float font_Size)> menu_Presenter;

  // Internet connectivity paths: 0 the system's own devices, 1 the managed device, 2 unused.
  std::array<devices::DeviceController*, 3> internet_Pathway_Device{};
  std::array<bool, 3> internet_Pathway_Valid{};
  std::array<std::uint64_t, 3> internet_Pathway_Valid_Transition_Time{};
  bool internet_Connectivity_For_Recent_Gui_Layout_Ready = false;
  bool internet_Connectivity_For_Recent_Gui_Layout_Value = false;
  bool has_Attached_Network_Gui_Buttons = false;
  std::uint64_t g_Timer_Start_Last_Data_Source_Recheck = 0;
  std::uint64_t g_Timer_Start_Last_TCPIP_Revalidation = 0;

  // Mode selection clocks.
  std::optional<fnd::Date> timer_For_Non_Auto_Antennae_Swap_Request;
  std::optional<fnd::Date> timer_For_Device_Detaching;

  // The launch drawer's manager (not owned); null: the controller's `Get_Dropdown_Drawer_Manager`.
  Drawer_Manager* drawer = nullptr;
  Drawer_Manager* Drawer();
  std::uint32_t debug_Block_GPS_Drawer_Button_Check_Counter = 0;
  std::shared_ptr<fnd::Timer> nmea_Button_Timer;

  // The location-services combo box and its cover view (children of the view).
  QPointer<QComboBox> mGPSComboBox;
  QPointer<QWidget> mGPSComboBox_Cover;
  bool combobox_Is_Initialised_mGPSComboBox = false;

  // Stackable sections.
  bool shows_Middle_Window_Section = false;
  bool shows_Bottom_Window_Section = false;
  bool skin_Alphamask_Created = false;

  ~Window_Controls() {
    if (nmea_Button_Timer) nmea_Button_Timer->invalidate();
  }

  Backpanel_Window_Device_Source& Devices() {
    static Backpanel_Window_Without_Managers none;
    return devices ? *devices : none;
  }
};

// Places the location-services combo box and its cover over "imagebutton:LBS.Area:RE.LBSServices"
// of the view (at the item's present position); false while that item is missing or not placed.
bool Place_LBS_Combo_Box(skin::Skinnable_Window_View& v, QWidget& combo, QWidget* cover);

}  // namespace main_window
