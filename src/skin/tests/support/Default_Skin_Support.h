#pragma once
// Loading the default skin of the application bundle built in the build tree (its art is drawn at
// build time) the way the controller's attach phase does, and showing one technology panel of it
// in a skinnable view, as the main window's panel choice leaves it.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Bundle.h"
#include "skin/Custom_Window.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Main_Window_Item_Keys.h"
#include "skin/Skin_Window_Multimode.h"
#include "support/Skin_Window_Test_Support.h"

namespace skintest {

// The bundle of the build tree (AIRDECK_BUNDLE_DIR) as the main bundle while it lives.
struct Built_Bundle {
  Built_Bundle() {
    const char* dir = std::getenv("AIRDECK_BUNDLE_DIR");
    path = dir ? dir : "";
    fnd::Bundle::setMainBundlePath(path);
  }
  ~Built_Bundle() { fnd::Bundle::setMainBundlePath(""); }
  std::string path;
};

// A skinnable view over the loaded skin, the size of the default skin, in `window` (which owns it),
// with every visible item attached.
inline Test_Skin_View* Default_Skin_View(skin::Custom_Window& window) {
  auto* view = new Test_Skin_View(&window);
  view->resize(442, 290);
  view->Initialize();
  view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
  return view;
}

enum class Technology_Panel { Panel_4G, Panel_3G, Panel_Automatic, No_Device };

// Hides what the main window hides for `panel` and gives the shown items plausible values.
inline void Show_Technology_Panel(skin::Skinnable_Window_View& view, Technology_Panel panel) {
  namespace k = skin::main_window_keys;
  // The attach phase gives the known items their hidden states first.
  if (skin::Skin_Window_Multimode* tree = view.Current_Skin_Window()) tree->Set_Default_Hidden_Object_States_For_Known_Window_Items();
  std::vector<std::string> hide = {"GV==_wifi grouping", "GV==_connectedwifi:", ":GR$$_GPRSRadioState:GV==_off:",
                                   ":GR$$_wimaxRadioState:GV==_off:"};
  const bool show_4g = panel == Technology_Panel::Panel_4G || panel == Technology_Panel::Panel_Automatic;
  if (!show_4g) hide.push_back("GV==_wimaxui grouping");
  if (panel != Technology_Panel::Panel_3G) hide.push_back("GV==_gprs grouping");
  if (panel != Technology_Panel::No_Device) hide.push_back("GV==_nodevice grouping");
  if (panel == Technology_Panel::Panel_Automatic) hide.push_back("GV==_normal:");
  else hide.push_back("GV==_connectedgprs:");
  if (panel == Technology_Panel::Panel_3G) hide.push_back("GV==_connectedwimax:");
  for (const auto& h : hide) view.Change_Hidden_Status_For_Item_Grouping(h, true, true);
  const bool wimax = show_4g, gprs = panel == Technology_Panel::Panel_3G || panel == Technology_Panel::Panel_Automatic;
  view.Change_Image_Hidden_Status_Lightweight_Style(std::string(k::k_Wimax_Tab), !wimax);
  view.Change_Image_Hidden_Status_Lightweight_Style(std::string(k::k_Gprs_Tab_Top), !(gprs && !wimax));
  view.Change_Image_Hidden_Status_Lightweight_Style(std::string(k::k_Gprs_Tab_Bottom), !(gprs && wimax));
  view.Change_Image_Hidden_Status_Lightweight_Style(std::string(k::k_Top_Tab_Background), !(gprs || wimax));
  view.Change_Image_Hidden_Status_Lightweight_Style(std::string(k::k_Bottom_Tab_Background), !(gprs && wimax));
  // The driving technology's tab shows 6 (7 when connected), the other tab 0.
  if (wimax) view.Change_State_Via_Enum_For_Image_In_Panel(std::string(k::k_Wimax_Tab), panel == Technology_Panel::Panel_4G ? 7 : 6);
  if (gprs)
    view.Change_State_Via_Enum_For_Image_In_Panel(std::string(wimax ? k::k_Gprs_Tab_Bottom : k::k_Gprs_Tab_Top),
                                                  panel == Technology_Panel::Panel_3G ? 6 : 0);
  for (auto key : {k::k_Close, k::k_Minimize}) view.Change_State_Via_Enum_For_Image_In_Panel(std::string(key), 1);
  view.Change_State_Via_Enum_For_Image_In_Panel(std::string(k::k_Maximize), 3);
  view.Change_State_Via_Enum_For_Image_In_Panel(std::string(k::k_My_Account), panel == Technology_Panel::Panel_4G ? 1 : 0);
  view.Change_State_Via_Enum_For_Image_In_Panel(std::string(k::k_Fuel_Guage), panel == Technology_Panel::Panel_4G ? 1 : 0);
  // The connected 4G panel's button offers to disconnect (state 9, as the main window sets it).
  for (auto key : k::k_Wimax_Connect)
    view.Change_State_Via_Enum_For_Image_In_Panel(std::string(key), panel == Technology_Panel::Panel_4G ? 9 : 1);
  for (auto key : k::k_Gprs_Connect)
    view.Change_State_Via_Enum_For_Image_In_Panel(std::string(key), panel == Technology_Panel::No_Device ? 0 : 1);
  std::string meter;
  if (view.Get_Visible_Item_Via_Partial_End_Key(std::string(wimax ? k::k_Wimax_Signal_End : k::k_Gprs_Signal_End), &meter, 0))
    view.Change_State_Via_Enum_For_Visible_Image_In_Panel(meter, panel == Technology_Panel::Panel_4G ? 4 : 3);
  const char* status = panel == Technology_Panel::Panel_4G   ? "Connected to OstroWave 4G"
                       : panel == Technology_Panel::Panel_3G ? "Ready to connect (3G)"
                       : panel == Technology_Panel::No_Device ? "Insert your modem"
                                                              : "4G and 3G ready";
  for (auto key : k::k_Wimax_Status) view.Update_Textfield_In_Panel(status, std::string(key));
  for (auto key : k::k_Gprs_Status) view.Update_Textfield_In_Panel(status, std::string(key));
  // The connected WiMAX modem: the clock icon shows (state 1) and the byte counts go to the WiMAX
  // texts, as the device manager pushes them.
  view.Change_State_Via_Enum_For_Image_In_Panel(std::string(k::k_Time_Icon), panel == Technology_Panel::Panel_4G ? 1 : 0);
  if (panel == Technology_Panel::Panel_4G) {
    view.Update_Textfield_In_Panel("01:23:45", std::string(k::k_Wimax_Time));
    view.Update_Textfield_In_Panel("12.4 MB", std::string(k::k_Wimax_Bytes_Received));
    view.Update_Textfield_In_Panel("1.9 MB", std::string(k::k_Wimax_Bytes_Sent));
    view.Update_Textfield_In_Panel("14.3 MB", std::string(k::k_Wimax_Bytes_Total));
    view.Update_Textfield_In_Panel("-71 dBm", std::string(k::k_Signal_Value));
  }
  if (panel == Technology_Panel::Panel_3G) view.Update_Textfield_In_Panel("Roaming", std::string(k::k_Roaming));
}

}  // namespace skintest
