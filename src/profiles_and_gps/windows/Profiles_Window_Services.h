#pragma once
// What the profiles window, the profile editor and the launcher entry editors ask of the device
// manager and the main window: connecting with a profile, re-arming automatic connection, the
// current device's network service, the back panel's service panels and the launch drawer's
// buttons.
//
// One instance is installed for the program (Install); tests install fakes. Without an installed
// instance there is no device manager and no main window: connecting reports that nothing started
// and every other request is dropped. Main thread only.

#include <memory>
#include <string>

#include "foundation/Value.h"

namespace pgs {

class Profiles_Window_Services {
 public:
  virtual ~Profiles_Window_Services() = default;

  // The installed instance, or nullptr.
  static Profiles_Window_Services* shared();
  // Installs `services` (nullptr removes it).
  static void Install(std::shared_ptr<Profiles_Window_Services> services);

  // Whether the controller has a main-window back panel (connecting needs one).
  virtual bool Has_Window_Backpanel() = 0;
  // `connectWithProfile:userInvoked:usingTechnology:` of the device manager; true when the
  // connection attempt started.
  virtual bool connectWithProfile(const fnd::Value& profile, bool userInvoked, const std::string& usingTechnology) = 0;
  // `checkAutoConnectTimer:` of the device manager.
  virtual void checkAutoConnectTimer(double seconds) = 0;
  // `refreshService` of the device manager's current device (nothing without one).
  virtual void refreshService() = 0;
  // `Change_State_Via_Enum_For_All_Service_Panels` of the back panel (nothing without one).
  virtual void Change_State_Via_Enum_For_All_Service_Panels() = 0;

  // The launch drawer (nothing without one): refresh the buttons of "Regular Applications" or of
  // "GPS Applications" after the list changed, and launch an entry as its button would.
  virtual void Swap_Programmable_Apps_Icons_If_User_Defined() = 0;
  virtual void Swap_Programmable_Gps_Icons_If_User_Defined() = 0;
  virtual void Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                                       long button_Index, bool is_Gps_drawer) = 0;
};

}  // namespace pgs
