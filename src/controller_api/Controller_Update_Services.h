#pragma once
// What the update client and the update content ask of the controller beyond logging: the update
// manager it owns, the cached application version, the user's rights at launch and the build-time
// edition tests these subsystems read. Reached with Controller_Role<Controller_Update_Services>().

#include <optional>
#include <string>

namespace update_client {
class Update_Manager;
}

namespace app {

class Controller_Update_Services {
 public:
  virtual ~Controller_Update_Services() = default;

  // `Get_Update_Manager`: the update manager the controller owns; nullptr before it is made.
  virtual update_client::Update_Manager* Get_Update_Manager() = 0;
  // `Get_Application_Bundle_Version_Cached:`: with true the external (internal-build) version of
  // the Info.plist key `Bundle_Internal_Version`, with false the main version; nullopt when the
  // bundle lacks it.
  virtual std::optional<std::string> Get_Application_Bundle_Version_Cached(bool external) = 0;
  // `Get_Had_Admin_Privileges_At_Launch`.
  virtual bool Get_Had_Admin_Privileges_At_Launch() = 0;
  // `Is_Product_Using_Discrete_Gps_Launcher_Defaults` (NO in this edition).
  virtual bool Is_Product_Using_Discrete_Gps_Launcher_Defaults() = 0;
  // `Inform_Gui_Possible_Connectivity_Change_Result:`: an internet reachability probe's result;
  // the controller only stores it (and that it changed) for its main-thread timer.
  virtual void Inform_Gui_Possible_Connectivity_Change_Result(bool result) = 0;
};

}  // namespace app
