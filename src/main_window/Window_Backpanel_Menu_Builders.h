#pragma once
// The menus of the main window's popups, built as QMenus the caller owns: the file menu of the
// Ostrowave edition, the tools menu, the empty 3G/4G choice, the applications menu, the "Context"
// menu of the hard-wired popup region, and the preparation of the controller's GPS menu.
//
// Main thread only.

#include <memory>

class QMenu;

namespace main_window {

class Window_Backpanel;
class Backpanel_Window_Device_Source;

// A copy of `source`'s items into `target` (separators, titles, enabled and check states, submenus);
// choosing a copy triggers the original item.
void Add_Menu_Copy(QMenu& target, const QMenu& source);
// `Create_Ostrowave_Popup_File_Menu`: "Settings" with the airplane item, "Settings" (a copy of the
// main menu's "Tools" submenu) and "Quit"; the actions are the back panel's.
std::unique_ptr<QMenu> Create_Ostrowave_Popup_File_Menu(Window_Backpanel& panel, Backpanel_Window_Device_Source& d);
// `Create_Kestrel_Popup_Tools_Menu`: a copy of the submenu of the main-menu item titled by the
// localised "kToolsMenuItemTitle"; nullptr when something is missing.
std::unique_ptr<QMenu> Create_Kestrel_Popup_Tools_Menu();
// `Copy_Popup_Menu_3G_4G_Auto`: "Select Connection", no items.
std::unique_ptr<QMenu> Copy_Popup_Menu_3G_4G_Auto();
// The applications menu "applications" from the settings list "Regular Applications".
std::unique_ptr<QMenu> Create_Applications_Popup_Menu();
// The "Context" menu: copies of the Tools and Help submenus with a separator between them; the
// classic layout takes the items titled "Tools" and "Help", the others the localised
// "kToolsMenuItemTitle" and "kHelpMenuItemTitle".
std::unique_ptr<QMenu> Create_Context_Popup_Menu(bool classic_Layout);
// The GPS menu before it shows: items 0-2 unchecked and bound to the GPS modes, NMEA disabled for a
// GPS device without NMEA, the current mode's item checked and inert.
void Prepare_GPS_Popup_Menu(QMenu& menu, Backpanel_Window_Device_Source& d);

}  // namespace main_window
