#pragma once
// What the GPS manager and the profile menu use of the main window's back panel
// (`Window_Backpanel`). The main window implements it; the controller hands the current one out
// through Controller_Profiles_And_Gps_Services::Get_Current_Window_Backpanel().

namespace pgs {

class Drawer_Manager_Services;

class Window_Backpanel_Services {
 public:
  virtual ~Window_Backpanel_Services() = default;

  // GPS button states: 0 off, 2 on, 4 NMEA, 99 unavailable.
  // Features: 1 the device has GPS hardware, 2 none.
  virtual void Change_State_GPS_Button_Cdma_Grouping(long state, long device_Has_Gps_Hardware) = 0;
  // Privacy state 0 not usable, 1 usable, 2 no device / locked / airplane mode.
  virtual void Change_State_GPS_Privacy_Icon(long state) = 0;
  // Closes the attached bottom drawer when it shows the GPS panel.
  virtual void Close_Attached_Bottom_Drawer_For_GPS_Panel(bool flag) = 0;
  // The back panel's drawer manager, or nullptr.
  virtual Drawer_Manager_Services* getDrawerManager() = 0;
};

}  // namespace pgs
