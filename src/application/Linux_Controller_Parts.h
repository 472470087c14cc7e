#pragma once
// Linux_Controller_Parts: the real long-lived objects of the program behind the controller: the
// resource lookup, the debug and event logs, the update manager with its registry of content
// files, the skin engine, the main window (a skinned window with its back panel), the device
// manager with the WiMAX and Sierra controllers and the USB watcher, the sleep watcher on logind,
// alerts through NQLAlert, and the diagnostics service's place in the bundle.
//
// Made before the controller (the controller only holds a reference) and destroyed after it.
// Main thread only.

#include <memory>
#include <string>

#include "application/Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "foundation/RunLoop.h"

namespace application {

class TarvelCMAppDelegate;

class Linux_Controller_Parts : public Controller_Parts, public Ostro_Edition_Parts {
 public:
  explicit Linux_Controller_Parts(fnd::RunLoop& loop);
  ~Linux_Controller_Parts() override;
  Linux_Controller_Parts(const Linux_Controller_Parts&) = delete;
  Linux_Controller_Parts& operator=(const Linux_Controller_Parts&) = delete;

  // The controller the logs and the sleep watcher report to (set once it exists).
  void Set_Controller(TarvelCMAppDelegate* controller);
  // Releases the window, the device manager's watcher and the engines before the controller goes.
  void Release_All();

  bool Make_Resource_Path() override;
  std::optional<std::string> Find_Splash_Image() override;
  void Close_Splash_Screen() override {}
  bool Make_Update_Manager() override;
  void Start_Internet_Reachable_At_Launch() override;
  Support_Folder_State Check_Support_Folder() override;
  bool Create_Library_Directories() override;
  void Make_Diagnostics_Logs() override;
  void Reload_Updatable_Files() override;
  void Make_Event_Log() override;
  void Make_System_Sleep_Stages() override;
  bool Skin_Description_Exists(std::uint32_t skin) override;
  int getSkinPreference() override;
  void setSkinPreference(int skin) override;
  int getSkinMiniviewPreference() override;
  void setSkinMiniviewPreference(int miniview) override;
  void checkSettings() override;
  bool Make_Skin_Engine(std::uint32_t skin) override;
  void Release_Skin_Engine() override;
  bool Load_All_Supported_Skin_Panels() override;

  bool Has_Window() override;
  bool Has_Backpanel() override;
  void Make_Main_Window() override;
  void Backpanel_Nib_Handshake() override;
  void Backpanel_Will_Finish_Handshake() override;
  bool Backpanel_Needs_More_Handshakes() override;
  void Backpanel_Final_Handshake() override;
  void Backpanel_Attach_Phase(int phase) override;
  void Window_Order_Out() override;
  void Window_Make_Key_And_Order_Front() override;
  void Backpanel_Redisplay() override;
  void Backpanel_Initialize_Post_Launch() override;
  void Backpanel_Notify_Starting_Quit() override;
  void Backpanel_Animation_Tick() override;
  bool Animate_Skin_Items() override;
  void Backpanel_Slow_Periodic_Tasks() override;
  void Backpanel_Set_Internet_Connectivity(bool valid_Tcpip_Result) override;
  void Backpanel_Set_Internet_Connectivity_Possible(bool possible) override;

  bool Is_Already_Running() override;
  std::optional<std::string> Get_Application_Version() override;

  void Start_Device_Manager() override;
  void Make_Hardware_Registration_Callbacks() override;
  Ready_Device_State Ready_Device() override;
  bool Current_Device_SDK_Started() override;
  bool Any_Technology_Probably_Connected() override;
  bool Any_Technology_Truly_Connected() override;
  int Device_Manager_Ready_To_Terminate() override;
  bool Device_Manager_Resetting() override;
  void Device_Manager_Periodic_Task() override;
  void Device_Manager_Check_UI() override;
  void Device_Manager_Check_Fast_UI() override;
  void Device_Manager_Show_Device_Status() override;
  void Stop_All_SDKs() override;

  bool Logging_Active() override;
  void Flush_Debug_Log() override;
  void Flush_Event_Log() override;
  void Abort_Pending_Update_Traffic() override;
  bool Was_Internet_Reachable_At_Launch(bool* pending) override;
  bool Was_Internet_Reachable_Reconfirmation(bool* pending) override;
  void Start_Internet_Reachable_Reconfirmation() override;
  update_content::Update_Manager_Registry* Get_Update_Manager_Registry() override;
  pgs::Profile_Update_Registry* Get_Profile_Update_Registry() override;
  update_client::Update_Manager* Get_Update_Manager() override;
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override;
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override;
  devices::Device_Manager_Window* Get_Device_Manager_Window() override;
  sal::Diagnostics_Logs* Get_Diagnostics_Logs() override;
  sal::Event_Text_Logs* Get_Event_Log() override;

  bool Run_Startup_Alert(unsigned kind, const std::string& message, const std::string& informative,
                         bool with_Continue) override;
  int Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                    bool allow_Cancel) override;
  void Run_Abort_Panel(const std::string& text) override;
  void Registry_Alert(const std::string& which, int number) override;
  void Console(const std::string& line) override;

  // Ostro_Edition_Parts
  std::string Diagnostics_Service_Path() override;
  void Open_URL(const std::string& url) override;

  // Starts the simulated WiMAX network when AIRDECK_SCENARIO names a scenario with a "WiMAX"
  // section (done before the device watcher starts; kept until Release_All) and trusts its CA.
  void Start_Simulated_WiMAX_World();

  // The main window's top-level widget and its skinned view (nullptr before they are made); for
  // tests and benchmarks.
  QWidget* Main_Window_Widget() override;
  QWidget* Main_Window_View();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace application
