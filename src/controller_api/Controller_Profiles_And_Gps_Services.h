#pragma once
// What the connection profiles and the GPS manager ask of the controller beyond logging, features
// and registries: the update manager's registry of cached files, the main window's back panel and
// the launch drawer's manager (as far as profiles and GPS use them), and the one edition predicate
// they read that the core roles lack.
//
// The controller takes this role next to Controller_Services; the profile and GPS code reaches it
// with Controller_Role<Controller_Profiles_And_Gps_Services>(). Every operation has a harmless
// default: without the role the profile store works without carrier files and the GPS manager
// pushes no window state.

#include "controller_api/Controller_Services.h"

namespace pgs {
class Profile_Update_Registry;
class Window_Backpanel_Services;
class Drawer_Manager_Services;
}  // namespace pgs

namespace app {

class Controller_Profiles_And_Gps_Services {
 public:
  virtual ~Controller_Profiles_And_Gps_Services() = default;

  // `Get_Update_Manager` then `Get_Update_Manager_Registry`, as far as profiles use the registry;
  // nullptr while there is no update manager or no registry. Not owned by the caller.
  virtual pgs::Profile_Update_Registry* Get_Profile_Update_Registry() = 0;
  // `Get_Current_Window_Backpanel`; nullptr early in start-up. Not owned by the caller.
  virtual pgs::Window_Backpanel_Services* Get_Current_Window_Backpanel() = 0;
  // `Get_Dropdown_Drawer_Manager`; nullptr when there is none. Not owned by the caller.
  virtual pgs::Drawer_Manager_Services* Get_Dropdown_Drawer_Manager() = 0;
  // Edition predicate `Is_Skin_Choice_Product_Classic_Tarvel` (NO in this edition).
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() = 0;
};

inline Controller_Profiles_And_Gps_Services* Controller_Profiles_And_Gps() {
  return Controller_Role<Controller_Profiles_And_Gps_Services>();
}

}  // namespace app
