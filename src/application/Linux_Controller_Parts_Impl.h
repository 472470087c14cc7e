#pragma once
// The objects Linux_Controller_Parts keeps, shared by the files that make up the class (one file per
// group of operations). Private to src/application.

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_services/Resource_Path.h"
#include "application/Application_Icon_Giver.h"
#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Device_Update_Parts.h"
#include "application/Main_Menu.h"
#include "application/Session_Bus_Connection.h"
#include "application/System_Sleep_Stages.h"
#include "devices/Hardware_Registration_Callbacks.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/RunLoop.h"
#include "devices/Modem_SDK_Driver_Checks.h"
#include "main_window/Drawer_Backpanel_View.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Skinnable_View_Drawer_Surface.h"
#include "main_window/User_App_Icons_Main.h"
#include "main_window/Variable_String_Replacement.h"
#include "main_window/drawer_adapters/Drawer_Device_Source_NQL.h"
#include "settings_and_logs/Global_Shared_Registry_File_Create.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"
#include "skin/Custom_Skin_Unzipper.h"
#include "main_window/Monitored_Launches.h"
#include "main_window/NQL_Backpanel_Device_Source.h"
#include "main_window/Skinnable_View_Backpanel_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_View.h"
#include "main_window/drawer_adapters/NQL_Backpanel_Window_Device_Source.h"
#include "profiles_and_gps/adapters/Update_Manager_Registry_For_Profiles.h"
#include "settings_and_logs/Device_History_Log.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "sim/ccs/Simulated_CCS_Server_Process.h"
#include "sim/wimaxapi/Simulated_WiMAX_World.h"
#include "skin/Custom_Window.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Animation_List.h"
#include "skin/User_Preference_Skin_Choices.h"
#include "main_window/Drawer_Manager.h"
#include "update_client/Update_Manager.h"
#include "update_content/Embedded_Updates_Installer.h"
#include "update_content/Update_Manager_Receipts.h"
// the controller's roles
#include "main_window/Drawer_Manager.h"
#include "main_window/Variable_String_Replacement.h"
#include "platform/Sound_Player.h"
#include "profiles_and_gps/Window_Backpanel_Services.h"

namespace application {

struct Linux_Controller_Parts::Impl {
  fnd::RunLoop& loop;
  // Made from the start of the launch (Make_Resource_Path); Release_All waits for it.
  Session_Bus_Connection session_Bus;
  TarvelCMAppDelegate* controller = nullptr;
  std::unique_ptr<app::Resource_Path> resource_Path;
  std::unique_ptr<sal::Diagnostics_Logs> diagnostics_Logs;
  std::unique_ptr<sal::Event_Text_Logs> event_Log;
  std::unique_ptr<update_client::Update_Manager> update_Manager;
  std::unique_ptr<skin::Interface_Skin_Loading> skin_Engine;
  std::shared_ptr<skin::Skin_Animation_List> animation_List = std::make_shared<skin::Skin_Animation_List>();
  std::unique_ptr<main_window::Window_Backpanel> backpanel;
  std::unique_ptr<skin::Custom_Window> window;
  main_window::Window_Backpanel_View* view = nullptr;  // owned by the window
  // Whether the window has been revealed once (its first frame comes before the launch's follow-up).
  bool window_Revealed = false;
  // The bundle's icon for every window, given after that first frame.
  std::unique_ptr<Application_Icon_Giver> icon_Giver;
  std::unique_ptr<main_window::Skinnable_View_Backpanel_Surface> surface;
  std::unique_ptr<main_window::NQL_Backpanel_Device_Source> device_Source;
  // The device, GPS and profile managers as the main window's buttons and menus reach them.
  std::unique_ptr<main_window::NQL_Backpanel_Window_Device_Source> window_Device_Source;
  devices::NQLDeviceManager* device_Manager = nullptr;
  std::unique_ptr<devices::Hardware_Registration_Callbacks> usb;
  std::unique_ptr<System_Sleep_Stages> sleep;
  // The simulated WiMAX network of the scenario (AIRDECK_SCENARIO with a "WiMAX" section), from
  // before the first device arrives until exit.
  std::unique_ptr<sim::wimax::Simulated_WiMAX_World> wimax_World;
  // Its start while it is prepared beside the launch (Begin_Simulated_WiMAX_World).
  std::future<sim::wimax::Simulated_WiMAX_World::Prepared_Start> wimax_World_Preparing;
  // The simulated configuration server of the scenario ("Update Server" section).
  std::unique_ptr<sim::ccs::Simulated_CCS_Server_Process> ccs_Server;
  // Its start while it goes on beside the launch (Begin_Simulated_CCS_Server): the server and the
  // start's problems.
  struct CCS_Server_Start {
    std::unique_ptr<sim::ccs::Simulated_CCS_Server_Process> server;
    std::vector<std::string> problems;
  };
  std::future<CCS_Server_Start> ccs_Server_Starting;
  // The update manager's registry as the connection profiles read it (made on first ask).
  std::unique_ptr<pgs::Update_Manager_Registry_For_Profiles> profile_Registry;
  update_content::Update_Manager_Registry* profile_Registry_Of = nullptr;
  bool profile_Services_Registered = false;

  // device state hooks and launched programs: the watched launches (made at start-up when the
  // update manager exists), the DHCP answer's way to the device manager, the device history.
  std::unique_ptr<main_window::Monitored_Launch_Hotspot_Importer> launch_Hotspot_Importer;
  std::unique_ptr<main_window::Monitored_Launch_Tidewell> launch_Tidewell;
  std::unique_ptr<main_window::Drawer_Device_Source> dhcp_Reply_Source;
  std::unique_ptr<main_window::Monitored_Launch_Get_DHCP_IP> launch_Get_DHCP_IP;
  std::unique_ptr<sal::Device_History_Log> device_History_Log;
  // firmware and PRL updates: the devices, the task runner, the PRL window and the history.
  std::unique_ptr<Linux_Device_Update_Parts> device_Updates;
  // The simulated card's reset link (Start_Simulated_Card_Reset_Link) while it holds.
  std::shared_ptr<int> card_Reset_Link;

  // menus, window callbacks and event records
  // Made once the main window has drawn its first frame, or when something asks for it before.
  std::unique_ptr<Main_Menu> main_Menu;
  // What was asked of the menu before it was made: menus left out (by their title's key in the
  // localized tables), the settings' last mark of each of their menus (the checked title and
  // whether it is on), and its shortcuts for the main window once that watches its events.
  std::vector<std::string> menus_Removed_Before_Made;
  std::map<int, std::pair<std::string, bool>> menu_Marks_Before_Made;
  bool shortcuts_For_Window = false;
  std::unique_ptr<sal::Registry_Eternal_Item_Management> eternal_Registry;

  // start-up steps: the registries, the installation identity and its registry cache, the window
  // helpers, the launch drawer, the skin archives and the driver checks.
  std::unique_ptr<sal::Registry_Item_Management> machine_Registry;
  std::unique_ptr<sal::User_Preference_Local_Item_Management> user_Registry;
  std::unique_ptr<sal::Installation_Global_Id_Fingerprint> installation_Identity;
  std::unique_ptr<sal::Global_Shared_Registry_File_Create> shared_Registry_File_Create;
  std::unique_ptr<main_window::Drawer_Device_Source_NQL> drawer_Device_Source;
  std::unique_ptr<main_window::Variable_String_Replacement> variable_String_Replacement;
  std::unique_ptr<main_window::User_App_Icons_Main> user_App_Icons_Main;
  std::unique_ptr<main_window::Drawer_Backpanel_View> drawer_View;
  std::unique_ptr<main_window::Skinnable_View_Drawer_Surface> drawer_Surface;
  std::unique_ptr<main_window::Drawer_Manager> drawer_Manager;
  std::unique_ptr<skin::Custom_Skin_Unzipper> custom_Skin_Unzipper;
  std::unique_ptr<devices::Modem_SDK_Driver_Checks> modem_SDK_Driver_Checks;
  // the first-run embedded updates and the update receipts database
  std::unique_ptr<update_content::Embedded_Updates_Installer> embedded_Updates_Installer;
  std::string receipts_Path;
  std::shared_ptr<update_content::Update_Manager_Receipts> receipts;
  // skin choice, skin loading and attach phases: the per-user skin-choice file (made by each skin
  // choice).
  std::unique_ptr<skin::User_Preference_Skin_Choices> skin_Choices;
  // the controller's roles: the main window view as the GPS manager sees it, and the sound output.
  std::unique_ptr<pgs::Window_Backpanel_Services> backpanel_Services;
  std::unique_ptr<platform::Sound_Player> sound_Player;
  bool sound_Failure_Logged = false;

  explicit Impl(fnd::RunLoop& l) : loop(l) {}
};

}  // namespace application
