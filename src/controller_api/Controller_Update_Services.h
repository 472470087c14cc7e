#pragma once
// What the update client and the update content ask of the controller beyond logging: the update
// manager it owns, the cached application version, the user's rights at launch and the build-time
// edition tests these subsystems read. Reached with Controller_Role<Controller_Update_Services>().

#include <optional>
#include <string>

namespace update_client {
class Update_Manager;
}
namespace update_content {
class Update_Manager_Receipts;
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

  // `Get_Update_Manager_Receipts`: the receipts database; nullptr when it could not be opened.
  virtual update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() = 0;
  // The reload hooks the package installer calls after a good install of a technology.
  virtual void Recognize_New_Updated_Preferred_Networks_From_CCS() = 0;
  virtual void Recognize_New_Updated_Wimax_Locations_From_CCS() = 0;
  virtual void Recognize_New_Updated_Broadband_Networks_From_CCS() = 0;
  virtual void Recognize_New_General_Updates_From_CCS() = 0;
  virtual void Recognize_New_Updated_Hotspots_From_CCS() = 0;
  virtual void Recognize_New_Updated_Feature_File_From_CCS() = 0;
  virtual void Recache_Number_Of_Firmware_Updates_Dormant() = 0;
  virtual void Recognize_New_Updated_Wimax_Profiles_From_CCS() = 0;
  // The skin unzipper's (`Get_Custom_Skin_Unzipper`) `Get_Receipt_For_Skin_For_Skin_Recache:` for a
  // skin archive path: the receipt file whose removal makes the skin be cached again, or nullopt.
  virtual std::optional<std::string> Get_Receipt_For_Skin_For_Skin_Recache(const std::string& skin_Archive) = 0;
  // `Set_All_Active_Modems_Offline`: unless every modem is offline already (or there is no main
  // window), the device manager stops its device SDK, which drops the connection; true at once.
  virtual bool Set_All_Active_Modems_Offline() = 0;
  // The device manager's current device while there is a main window: whether it is marked as
  // updating firmware or PRL (`isProbablyUpdatingFirmwareOrPrl`); false without such a device.
  virtual bool Get_Current_Device_Marked_Updating() = 0;
  // Marks that device as updating PRL (`setUpdatingPRL`) or removes both marks
  // (`clearUpdatingFirmwareOrPRL`); nothing without such a device.
  virtual void Set_Current_Device_Marked_Updating(bool updating) = 0;
};

}  // namespace app
