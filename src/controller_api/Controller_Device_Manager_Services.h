#pragma once
// What the device manager (`NQLDeviceManager`) asks of the application controller beyond
// Controller_Services and Controller_Device_Services: the main window's back panel, the device
// state hooks, the quit hand-shake, the update and launch-drawer hand-overs after a connection
// comes up, feature nodes, skin texts and the edition tests the manager reads. Reached with
// Controller_Role<Controller_Device_Manager_Services>(); every operation is answered by the controller
// itself (test fakes take their defaults from tests/support/Controller_Role_Defaults.h).

#include <string>
#include <vector>

#include "controller_api/Feature_File_Strings_Rec.h"

namespace devices {
class DeviceController;
class Device_Manager_Window;
}  // namespace devices

namespace app {

class Controller_Device_Manager_Services {
 public:
  virtual ~Controller_Device_Manager_Services() = default;

  // `Get_Current_Window_Backpanel` as the device manager drives it; nullptr early in start-up.
  virtual devices::Device_Manager_Window* Get_Device_Manager_Window() = 0;

  // --- device state hooks
  // `Acknowledge_Device_Connecting:active_Device:`.
  virtual void Acknowledge_Device_Connecting(bool connecting, devices::DeviceController* active_Device) = 0;
  virtual void Set_Main_Window_Dominate_Auto_Technology(int technology) = 0;
  virtual bool Determine_Updating_Firmware_Or_Prl() = 0;
  virtual void connectionEvent() = 0;
  virtual void refreshAdvertOnConnectDisconnect() = 0;

  // --- quitting
  virtual void Abort_All_Pending_Network_Data_For_Termination() = 0;
  virtual void Flush_Debug_Log_Buffer() = 0;
  // `replyToApplicationShouldTerminate:`: a deferred quit goes ahead (true) or not.
  virtual void replyToApplicationShouldTerminate(bool shouldTerminate) = 0;

  // --- after a connection comes up
  // The update manager's `Fetch_CCS_XML_Update_List:sent_From_Automatic_Check:` with the main
  // window view and NO.
  virtual void Start_Deferred_Update_Check() = 0;
  // Whether there is a launch drawer manager (`Get_Dropdown_Drawer_Manager`), and its launches of
  // queued programs that waited for the network.
  virtual bool Has_Dropdown_Drawer_Manager() = 0;
  virtual void Perform_Action_Programmable_Apps_Icons_Network_Ready(int index) = 0;
  virtual void Perform_Action_Programmable_Gps_Icons_Network_Ready(int index) = 0;

  // --- resources, texts and menus
  // The texts of the children of a feature node (`Get_Feature_Node:`), in order; empty when the
  // node is missing.
  virtual std::vector<std::string> Get_Feature_Node_Texts(const std::string& path) = 0;
  // `Get_Feature_File_Strings_Rec`: the controller's own record of feature-file texts (not a copy;
  // it lives as long as the controller).
  virtual const Feature_File_Strings_Rec* Get_Feature_File_Strings_Rec() = 0;
  virtual std::string Get_Zero_Seconds_String_For_Loaded_Skin() = 0;
  virtual std::string Get_Disconnected_Total_Bytes_String_For_Loaded_Skin() = 0;
  // `Get_Multilanguage_String_Insert_Network_Service:`.
  virtual std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) = 0;
  virtual void Close_Splash_Screen() = 0;
  // Plays a sound file once.
  virtual void Play_Sound_File(const std::string& path) = 0;
  // The item with `tag` of the main menu's "Tools" submenu taken out (false) or put back (true).
  virtual void Set_Tools_Menu_Item_Present(int tag, bool present) = 0;
  // Whether the controller has its "my networks" pop-up menu (`getMyNetworksPopupMenu`).
  virtual bool Has_My_Networks_Popup_Menu() = 0;
  // `ZVNotificationWindowController showNotification:`.
  virtual void showNotification(const std::string& text) = 0;
  // `NQLMasterLockWindowController doMasterLockModal:`: 0 when the user passed the master lock.
  virtual int doMasterLockModal(devices::DeviceController* device) = 0;

  // --- edition tests
  virtual bool Is_Skin_Choice_Using_Fractional_Powerbars() = 0;
  virtual bool Is_Skin_Choice_With_Flashing_Roaming_String() = 0;
  virtual bool Is_Skin_Choice_With_Any_Roaming_String() = 0;
  virtual bool Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Bytes_Field() = 0;
  virtual bool Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Time_Field() = 0;
  virtual bool Is_Skin_Choice_Product_Fenwick_Cellular() = 0;
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() = 0;
};

}  // namespace app
