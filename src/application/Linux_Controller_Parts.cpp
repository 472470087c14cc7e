// Linux_Controller_Parts: the real objects behind the controller.

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "update_client/Update_Manager_Support_Engine.h"
#include "application/Linux_Main_Window_Parts.h"  // window placement, zoom, status and dock menus

#include <sys/stat.h>

#include <system_error>

#include <QMessageBox>
#include <QPushButton>

#include "app_services/Controller_Alerts_And_Text.h"
#include "app_services/NQLAlert.h"
#include "app_services/NQLWindowController.h"
#include "app_services/Resource_Path.h"
#include "application/Logind_Power_Source.h"
#include "application/Splash_Screen.h"
#include "application/X11_Window_Raiser.h"
#include "application/ZVArchiverWindowController.h"
#include "application/System_Sleep_Stages.h"
#include "application/TarvelCMAppDelegate.h"
#include "devices/DeviceControllerFactory.h"
#include "devices/Hardware_Registration_Callbacks.h"
#include "devices/NQLDeviceManager.h"
#include "devices/SierraDeviceController.h"
#include "foundation/PropertyList.h"
#include "foundation/QtBridge.h"
#include "platform/NetworkConnectionSimulated.h"
#include "platform/UsbMonitor.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "platform/UsbMonitorSimulated.h"
#include "foundation/Bundle.h"
#include "main_window/NQL_Backpanel_Device_Source.h"
#include "main_window/Skinnable_View_Backpanel_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "main_window/Window_Backpanel_View.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "profiles_and_gps/adapters/Device_Subsystem_Services.h"
#include "profiles_and_gps/device_windows/Device_Dialog_Actions.h"
#include "profiles_and_gps/device_windows/Gps_Windows_UI.h"
#include "profiles_and_gps/device_windows/NQLListWindowController.h"
#include "profiles_and_gps/device_windows/TalkSessionWindow.h"
#include "profiles_and_gps/adapters/Update_Manager_Registry_For_Profiles.h"
#include "settings_and_logs/AnalyticsReporter_Program_Host.h"
#include "settings_and_logs/DetectDuplicates.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Md5.h"
#include "settings_and_logs/NQLSettings.h"
#include "sim/wimaxapi/Simulated_WiMAX_World.h"
#include "skin/Custom_Window.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Animation_List.h"
#include "skin/Skin_Window_Multimode.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Downloader_Controller_Host.h"
#include "update_client/Update_Manager_File_Downloader.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"
#include "update_content/Update_Manager_Registry.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Trust_Anchors.h"
// menus, window callbacks and event records
#include <QApplication>
#include <QPointer>

#include "application/Main_Menu.h"
#include "application/Main_Window_Events.h"
#include "devices/HardwareNodeServices.h"
#include "devices/NQLHardwareDataSource.h"
#include "devices/ProfileManagerServices.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
// device state hooks and launched programs
#include <signal.h>

#include <QApplication>
#include <cerrno>

#include "main_window/Drawer_Device_Source.h"
#include "main_window/Monitored_Launches.h"
#include "main_window/drawer_adapters/Drawer_Device_Source_NQL.h"
#include "profiles_and_gps/GPSManager.h"
#include "settings_and_logs/Device_History_Log.h"
#include "application/History_Device_Of_Controller.h"

namespace application {


// Just the holder is made here. The objects in it follow step by step through the Make_, Begin_
// and Start_ methods, so most methods below must cope with a part that is still null.
Linux_Controller_Parts::Linux_Controller_Parts(fnd::RunLoop& loop) : d(std::make_unique<Impl>(loop)) {}

// Left to the members' own destructors, the parts would go in reverse order of declaration, with
// observers and process-wide pointers still set. Release_All fixes the order and clears those
// first.
Linux_Controller_Parts::~Linux_Controller_Parts() { Release_All(); }

// Hands over whatever logs and paths exist by now. The Make_ methods do the same from their side
// when the controller came first, so either order ends with the controller holding them. A null
// controller just clears the pointer; the logging pointers are withdrawn in Release_All.
void Linux_Controller_Parts::Set_Controller(TarvelCMAppDelegate* controller) {
  d->controller = controller;
  if (!controller) return;
  controller->Get_Controller_Logging().Set_Resource_Path(d->resource_Path.get());
  controller->Get_Controller_Logging().Set_Diagnostics_Logs(d->diagnostics_Logs.get());
  controller->Get_Controller_Logging().Set_Event_Log(d->event_Log.get());
}

// The order matters. Raw pointers and observers that lead into an object are cleared before that
// object goes, as with the sleep stages, the card's reset observer, the controller's logs and the
// redirected resource path. Parts that were not made are null, and resetting them does nothing.
void Linux_Controller_Parts::Release_All() {
  // Make_Resource_Path began this work; it is waited for before anything is taken down.
  d->session_Bus.Wait();
  Release_Monitored_Launches();  // device state hooks and launched programs
  d->device_History_Log.reset();
  // The controller holds a plain pointer to the sleep stages, so it is told to drop it before the
  // next line destroys them.
  if (d->controller) d->controller->Set_System_Sleep_Stages(nullptr);
  d->sleep.reset();
  // The observer holds a plain pointer to the simulated bus, so it is removed before the bus goes
  // with d->usb. Dropping the link afterwards turns pull-outs and replugs that are already queued
  // into no-ops.
  sim::swimac::SimulatedSierraCard::instance().setResetObserver(nullptr);
  d->card_Reset_Link.reset();
  d->usb.reset();
  platform::NetworkConnectionSimulated::setLinkObserver(nullptr);
  if (d->device_Manager) {
    // The process-wide GPS manager and interface tree let go of the controllers before they go.
    pgs::GPSManager::sharedGPSManager().setCurrentGPSDevice(nullptr);
    // Asked first, so the teardown turns to the interface tree only when there is one.
    if (devices::NQLHardwareDataSource::sharedExists())
      devices::NQLHardwareDataSource::sharedHardwareDataSource().forgetDeviceControllers();
    // The manager is a process-wide object, not owned by d. It is released here, and
    // d->device_Manager is set to null below so that later calls find no manager.
    devices::NQLDeviceManager::releaseShared();
  }
  if (d->profile_Services_Registered) pgs::Device_Subsystem_Services::Withdraw();
  Withdraw_Profile_Window_Services();
  d->profile_Services_Registered = false;
  d->device_Manager = nullptr;
  // The network goes after the device manager has closed the modem's SDK.
  if (d->wimax_World) {
    // The anchor names a certificate file of the simulated world, so it is withdrawn before the
    // world is destroyed.
    wimax::WiMAX_Trust_Anchors::clearSimulatedWorldAnchors();
    d->wimax_World.reset();
  }
  if (d->wimax_World_Preparing.valid()) d->wimax_World_Preparing.get();  // never taken: its hostapd goes
  if (d->ccs_Server_Starting.valid()) d->ccs_Server_Starting.get();  // a start never taken: its server goes
  d->ccs_Server.reset();
  d->device_Source.reset();
  d->drawer_Manager.reset();
  d->drawer_Surface.reset();
  d->drawer_View.reset();
  d->variable_String_Replacement.reset();
  d->drawer_Device_Source.reset();
  d->icon_Giver.reset();
  d->window.reset();
  // The diagnostics archive window keeps a timer on the loop these objects share.
  ZVArchiverWindowController::releaseShared();
  // A plain pointer that does not own the view. With it cleared, calls such as Backpanel_Redisplay
  // do nothing after the window has gone.
  d->view = nullptr;
  d->surface.reset();
  d->backpanel.reset();
  d->skin_Engine.reset();
  // The controller keeps plain pointers to the logs and to the resource path; all three are
  // cleared before the objects are destroyed a few lines on.
  if (d->controller) {
    d->controller->Get_Controller_Logging().Set_Diagnostics_Logs(nullptr);
    d->controller->Get_Controller_Logging().Set_Event_Log(nullptr);
    d->controller->Get_Controller_Logging().Set_Resource_Path(nullptr);
  }
  // This pointer is process-wide, so look-ups of resources must stop using it before resource_Path
  // goes.
  app::NS_Bundle_Approve::Set_Redirect_Resource_Path(nullptr);
  d->event_Log.reset();
  d->diagnostics_Logs.reset();
  // The adapter refers to a registry that belongs to the update manager, so the adapter goes
  // first.
  d->profile_Registry.reset();
  d->profile_Registry_Of = nullptr;
  d->update_Manager.reset();
  d->resource_Path.reset();
}

// ------------------------------------------------------------------ resources and logs

std::optional<std::string> Linux_Controller_Parts::Get_Application_Version(bool internal) {
  app::Controller_Alerts_And_Text texts;
  return texts.Get_Application_Bundle_Version(internal, true);
}

// Returns true when the path exists already or has just been made, so repeated calls are cheap and
// the read-ahead work below starts once. False means no version could be read or the path could
// not be set up from it.
bool Linux_Controller_Parts::Make_Resource_Path() {
  if (d->resource_Path) return true;
  std::optional<std::string> version = Get_Application_Version(true);
  if (!version) return false;
  // Built in a local pointer first: if init_With_Version fails, d->resource_Path stays null and a
  // later call tries again from the beginning.
  auto path = std::make_unique<app::Resource_Path>();
  if (!path->init_With_Version(*version)) return false;
  d->resource_Path = std::move(path);
  app::NS_Bundle_Approve::Set_Redirect_Resource_Path(d->resource_Path.get());
  if (d->controller) d->controller->Get_Controller_Logging().Set_Resource_Path(d->resource_Path.get());
  // The main window shows the application's icon: its files are decoded while the launch goes on.
  app::NQLWindowController::beginReadingApplicationIcon();
  // The launch decrypts the updatable files with a key made by MD5: the digest is readied meanwhile.
  sal::Prepare_Md5_Ahead();
  // The first frame's search box and the status-bar menu ask the toolkit for the session bus.
  d->session_Bus.Begin();
  return true;
}

// The candidate names are tried in their given order, and the first that both resolves to a
// resource path and passes the file check is returned. Nullopt means that there is no splash image
// to show.
std::optional<std::string> Linux_Controller_Parts::Find_Splash_Image() {
  for (const std::string& name : Splash_Screen::Splash_Candidate_Names())
    if (std::optional<std::string> p = app::Controller_Resource_Path("CrossPlatform_APPLICATION/Resources/", name))
      if (app::Resource_Path::Validate_File_Path(*p)) return p;
  return std::nullopt;
}

// Made once. The controller gets the pointer here if it is already set, otherwise in
// Set_Controller; Make_Event_Log follows the same pattern.
void Linux_Controller_Parts::Make_Diagnostics_Logs() {
  if (d->diagnostics_Logs) return;
  d->diagnostics_Logs = std::make_unique<sal::Diagnostics_Logs>();
  if (d->controller) d->controller->Get_Controller_Logging().Set_Diagnostics_Logs(d->diagnostics_Logs.get());
}

void Linux_Controller_Parts::Make_Event_Log() {
  if (d->event_Log) return;
  d->event_Log = std::make_unique<sal::Event_Text_Logs>();
  if (d->controller) d->controller->Get_Controller_Logging().Set_Event_Log(d->event_Log.get());
}

// False also when the logs have not been made yet, so this can be asked at any point of the
// launch.
bool Linux_Controller_Parts::Logging_Active() { return d->diagnostics_Logs && d->diagnostics_Logs->Is_Logging_Active(); }
void Linux_Controller_Parts::Flush_Debug_Log() {
  if (d->diagnostics_Logs) d->diagnostics_Logs->Flush_Debug_Log_Buffer();
}
void Linux_Controller_Parts::Flush_Event_Log() {
  if (d->event_Log) d->event_Log->Flush_Debug_Log_Buffer();
}
sal::Diagnostics_Logs* Linux_Controller_Parts::Get_Diagnostics_Logs() { return d->diagnostics_Logs.get(); }
sal::Event_Text_Logs* Linux_Controller_Parts::Get_Event_Log() { return d->event_Log.get(); }

void Linux_Controller_Parts::Console(const std::string& line) { app::Console_Log(line); }

// ------------------------------------------------------------------ update manager and content

bool Linux_Controller_Parts::Make_Update_Manager() {
  if (!d->update_Manager) {
    // The file downloader answers the user through the controller; its host lives with the factory.
    update_client::Update_Manager::Worker_Factories factories;
    factories.built_In_Libraries = update_content::Built_In_Update_Libraries::Make;
    // The factory below captures the loop's address by value and not this object, so it does not
    // depend on the object being there when the update manager calls it.
    fnd::RunLoop* loop = &d->loop;
    factories.make_Support = [loop]() { return std::make_unique<update_client::Update_Manager_Support_Engine>(loop); };
    auto host = std::make_shared<update_client::Update_Manager_Downloader_Controller_Host>();
    // The downloader receives a plain pointer to the host. The shared pointer captured in the
    // lambda keeps the host alive for as long as a copy of the factory exists.
    factories.make_Downloader = [host] { return std::make_unique<update_client::Update_Manager_File_Downloader>(host.get()); };
    d->update_Manager = std::make_unique<update_client::Update_Manager>(&d->loop, std::move(factories));
  }
  return d->update_Manager != nullptr;
}

// Internet reachability: the update manager's two probes.
void Linux_Controller_Parts::Start_Internet_Reachable_At_Launch() {
  if (d->update_Manager) d->update_Manager->Start_Internet_Reachable_At_Launch_If_Needed();
}

// Reports three things: the path, whether it is a directory, and whether this user can work in it.
// Each later answer depends on the one before, and a failed look-up returns the state as
// constructed.
Support_Folder_State Linux_Controller_Parts::Check_Support_Folder() {
  Support_Folder_State state;
  std::string path;
  if (!sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(&path, 14, true)) return state;
  // Set before the folder is examined, so the caller can name the path even when the folder turns
  // out to be missing.
  state.path = path;
  struct stat st {};
  // stat follows symbolic links, so a link that leads to a directory counts as a proper folder,
  // while a plain file of that name does not.
  state.proper = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The shared folder is made by setup with the product group; writable for this user is what
  // the program needs.
  state.permissions_Good = state.proper && ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
  return state;
}

// False both when there is no update manager and when the manager could not make the directories;
// the caller cannot tell the two apart.
bool Linux_Controller_Parts::Create_Library_Directories() {
  return d->update_Manager && d->update_Manager->Create_Best_Location_New_Empty_Library_Directories();
}

// Wraps the update manager's registry for the profile code. The adapter is kept between calls and
// made anew when the manager returns a different registry, because the old one refers to the
// previous registry. A pointer taken before such a change is no longer valid, so callers should
// ask again rather than store it.
pgs::Profile_Update_Registry* Linux_Controller_Parts::Get_Profile_Update_Registry() {
  update_content::Update_Manager_Registry* registry = Get_Update_Manager_Registry();
  if (!registry) return nullptr;
  if (!d->profile_Registry || d->profile_Registry_Of != registry) {
    d->profile_Registry = std::make_unique<pgs::Update_Manager_Registry_For_Profiles>(*registry);
    d->profile_Registry_Of = registry;
  }
  return d->profile_Registry.get();
}

update_content::Update_Manager_Registry* Linux_Controller_Parts::Get_Update_Manager_Registry() {
  return d->update_Manager ? d->update_Manager->Get_Update_Manager_Registry() : nullptr;
}
update_client::Update_Manager* Linux_Controller_Parts::Get_Update_Manager() { return d->update_Manager.get(); }

void Linux_Controller_Parts::Connect_For_Deferred_Update_Check() {
  if (!d->device_Manager) return;
  // Set before the connect is posted, so the flag is in place by the time connect() runs.
  d->device_Manager->setDeferredUpdate(true);
  fnd::RunLoop& loop = d->loop;
  // The connect runs on a later pass of the loop. Release_All may come in between and set the
  // manager to null, which is why it is tested again inside.
  loop.post([this]() {
    if (d->device_Manager) d->device_Manager->connect();
  });
}

void Linux_Controller_Parts::Abort_Pending_Update_Traffic() {
  // The check engine's request and every transfer of the file downloader.
  if (!d->update_Manager) return;
  // Null when the manager has no check engine; the file downloader below is still dealt with.
  if (update_client::Update_Manager_Support* engine = d->update_Manager->Get_Update_Manager_Support())
    engine->Abort_Pending_Download_If_Possible(true, 0);
  // The abort is called on the concrete downloader type, so another kind of downloader, or none,
  // gives a null cast and is skipped.
  if (auto* downloader = dynamic_cast<update_client::Update_Manager_File_Downloader*>(d->update_Manager->Get_Update_Manager_Downloader()))
    downloader->Abort_Pending_Download_If_Possible(true, 0);
}

// Internet reachability: the update manager's two probes (no manager: not reachable, not pending).
bool Linux_Controller_Parts::Was_Internet_Reachable_At_Launch(bool* pending) {
  if (d->update_Manager) return d->update_Manager->Was_Internet_Reachable_At_Launch(pending);
  // Callers that do not care may pass null. Otherwise the flag is written here too, so that they
  // do not read an old value when there is no manager.
  if (pending) *pending = false;
  return false;
}
bool Linux_Controller_Parts::Was_Internet_Reachable_Reconfirmation(bool* pending) {
  if (d->update_Manager) return d->update_Manager->Was_Internet_Reachable_Reconfirmation(pending);
  if (pending) *pending = false;
  return false;
}
void Linux_Controller_Parts::Start_Internet_Reachable_Reconfirmation() {
  if (d->update_Manager) d->update_Manager->Start_Internet_Reachable_Reconfirmation_If_Needed();
}

// ------------------------------------------------------------------ power

void Linux_Controller_Parts::Make_System_Sleep_Stages() {
  // Without a controller nothing is made, and a later call can still do it. With the stages
  // present the call does nothing, so the notifications are registered once.
  if (d->sleep || !d->controller) return;
  d->sleep = std::make_unique<System_Sleep_Stages>(d->controller, std::make_unique<Logind_Power_Source>());
  // The controller learns of the stages before the notifications start, so a sleep notice that
  // comes at once finds them in place.
  d->controller->Set_System_Sleep_Stages(d->sleep.get());
  // Registered at once, so that the sleep negotiation takes part from the start.
  d->sleep->Initialize_Notifications();
}

std::shared_ptr<skin::Skin_Animation_List> Linux_Controller_Parts::Get_Animation_Timer_Skin_Item_List() {
  return d->animation_List;
}
// Repaints when the list reports a change and otherwise leaves the view alone, so an animation
// tick with nothing to move costs no drawing.
bool Linux_Controller_Parts::Animate_Skin_Items() {
  bool changed = d->animation_List->Mark_All_For_Animation_Update();
  if (changed && d->view) d->view->update();
  return changed;
}

// ------------------------------------------------------------------ main window

void Linux_Controller_Parts::Make_Main_Window() {
  if (d->window) return;
  // The size used when no skin engine is loaded or the skin has no current window. Otherwise the
  // skin's own window size replaces it.
  skin::Skin_Size size{442, 290};
  if (d->skin_Engine)
    if (skin::Skin_Window_Multimode* tree = d->skin_Engine->Get_Main_Window_Ref()->Current())
      size = tree->Get_Encompasing_Window_Size();
  // Made before the window and the view because the view takes a pointer to it.
  d->backpanel = std::make_unique<main_window::Window_Backpanel>(nullptr, &d->loop);
  // Set before the window is made, since the desktop uses this name to match the program's windows
  // with its launcher entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("airdeck"));
  d->window = std::make_unique<skin::Custom_Window>(200, 200, size.width, size.height);
  // Every window of the program (and the desktop's entry for it) shows the bundle's icon, from the
  // main window's first frame on (or from the first other window that shows before it).
  if (QApplication::windowIcon().isNull())
    d->icon_Giver = std::make_unique<Application_Icon_Giver>(d->window.get(), [] { return app::NQLWindowController::applicationIcon(); });
  // The view ties the panel and the window together, so both must exist here. d->view is a plain
  // pointer that Release_All clears after the window has gone.
  d->view = new main_window::Window_Backpanel_View(d->backpanel.get(), d->window.get());
  d->view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
  d->surface = std::make_unique<main_window::Skinnable_View_Backpanel_Surface>(*d->view);
  // The surface is the link through which the panel reaches the view. It is set before the panel's
  // Initialize, and the view's own Initialize comes last.
  d->backpanel->Set_Skin_Surface(d->surface.get());
  d->backpanel->Initialize();
  d->view->Initialize();
  // Returns without effect when the window is missing, so it has to come after the window is made.
  // It also needs the controller to be set by now.
  Watch_Main_Window_Events();  // window callbacks
  Make_Drawer_Manager();
}

bool Linux_Controller_Parts::Has_Window() { return d->window != nullptr; }
bool Linux_Controller_Parts::Has_Backpanel() { return d->backpanel != nullptr; }
QWidget* Linux_Controller_Parts::Main_Window_Widget() { return d->window.get(); }
QWidget* Linux_Controller_Parts::Main_Window_View() { return d->view; }

// The first of three handshakes that follow the launch. This one and the next ask the panel
// whether they are already done, so calling them again is harmless. The final one has no such
// test: Backpanel_Needs_More_Handshakes tells the caller whether another is wanted.
void Linux_Controller_Parts::Backpanel_Nib_Handshake() {
  if (d->backpanel && !d->backpanel->Get_Has_Finished_Awake_From_Nib_Handshake())
    d->backpanel->Init_From_File_Owner_Nib_Handshake(d->controller, d->drawer_Manager.get());
}
void Linux_Controller_Parts::Backpanel_Will_Finish_Handshake() {
  if (d->backpanel && !d->backpanel->Get_Has_Finished_App_Will_Finish_Launching_Handshake())
    d->backpanel->Init_From_App_Will_Finish_Launching_Handshake(d->controller, d->drawer_Manager.get());
}
bool Linux_Controller_Parts::Backpanel_Needs_More_Handshakes() {
  return d->backpanel && d->backpanel->Get_Needs_More_Finish_Launching_Handshakes();
}
void Linux_Controller_Parts::Backpanel_Final_Handshake() {
  if (d->backpanel) d->backpanel->Init_From_App_Final_Launching_Handshakes(d->controller, d->drawer_Manager.get());
}

void Linux_Controller_Parts::Window_Order_Out() {
  if (d->window) d->window->hide();
}
void Linux_Controller_Parts::Window_Make_Key_And_Order_Front() {
  if (!d->window) return;
  d->window->Set_Window_Almost_Ready_To_Reveal(true);
  d->window->makeKeyAndOrderFront();
  // Its first reveal: the launch goes on once the window has drawn its first frame (it waits up to
  // 50 ms for it), and what the launch has posted (the device manager's start and the first
  // devices, the status checks) runs after that frame, within 200 ms.
  if (!d->window_Revealed) {
    // Set before the waiting below, so a second call, even one that arrives during the wait, skips
    // the one-time work.
    d->window_Revealed = true;
    // A loop with another driver gives null here; the window then shows without the hold and the
    // wait, and the launch simply goes on.
    if (auto* bridge = dynamic_cast<fnd::QtBridge*>(d->loop.driver())) {
      // The hold is placed before the wait, so work already posted to the loop does not get in
      // ahead of the first frame. The two limits differ: the launch stands still for at most 50
      // ms, while posted work may be held back for up to 200 ms.
      bridge->holdPassesUntilFirstFrame(d->window.get(), 200);
      bridge->waitForFirstFrame(50);
    }
    // Null when the application already had an icon as the window was made; there is nothing to
    // give then.
    if (d->icon_Giver) d->icon_Giver->Give();
    Get_Main_Menu();  // the menu bar's menus and the window's shortcuts, made after the first frame
  }
}
void Linux_Controller_Parts::Backpanel_Redisplay() {
  if (d->view) d->view->update();
}
void Linux_Controller_Parts::Backpanel_Notify_Starting_Quit() {
  if (d->backpanel) d->backpanel->Notify_Starting_Quit();
}
void Linux_Controller_Parts::Backpanel_Animation_Tick() {
  if (d->backpanel) d->backpanel->Update_Connection_Tickcount_Time_Super_Fast();
}
bool Linux_Controller_Parts::Skin_Items_Could_Animate() { return d->animation_List->Any_Could_Animate(); }
// Nullopt means that no step is due: either there is no panel or its connection clock has none to
// announce.
std::optional<double> Linux_Controller_Parts::Backpanel_Animation_Next_Step() {
  return d->backpanel ? d->backpanel->Connection_Clock_Next_Step_Uptime() : std::nullopt;
}
void Linux_Controller_Parts::Backpanel_Slow_Periodic_Tasks() {
  if (d->view) d->view->Perform_Slow_Periodic_Tasks();
}
void Linux_Controller_Parts::Backpanel_Set_Internet_Connectivity(bool valid_Tcpip_Result) {
  if (d->backpanel) d->backpanel->Set_GUI_States_Internet_Connectivity(true, valid_Tcpip_Result);
}
void Linux_Controller_Parts::Backpanel_Set_Internet_Connectivity_Possible(bool possible) {
  if (d->backpanel) d->backpanel->Set_GUI_States_Internet_Connectivity_Possible_OS_Devices(possible);
}
// The panel itself serves as the device manager's window. The pointer is null before
// Make_Main_Window and after Release_All.
devices::Device_Manager_Window* Linux_Controller_Parts::Get_Device_Manager_Window() { return d->backpanel.get(); }

// ------------------------------------------------------------------ devices

void Linux_Controller_Parts::Backpanel_Initialize_Post_Launch() {
  // The vendor table is built when the manager is first made: the controller classes first.
  if (!devices::DeviceControllerFactory::isRegistered("WiMAXDeviceController"))
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController", [](fnd::RunLoop* loop) {
      // Controllers are made under a shared_ptr, and History_Device_Of_Controller depends on that:
      // its weak pointer has something to refer to only when such an owner exists. The cast
      // changes the type and keeps the same ownership.
      return std::static_pointer_cast<devices::DeviceController>(std::make_shared<wimax::WiMAXDeviceController>(loop));
    });
  if (!devices::DeviceControllerFactory::isRegistered("SierraDeviceController"))
    devices::SierraDeviceController::registerClass();
  // The device controllers find their connection profiles (the carrier's WiMAX profile among
  // them) through the profile manager's services.
  if (!d->profile_Services_Registered) pgs::Device_Subsystem_Services::Register();
  // Remembered so that a second call does not register again and Release_All withdraws the
  // services only if they were registered here.
  d->profile_Services_Registered = true;
  // The GPS manager asks its consents, verification and warning with their windows; the service
  // command list hands the chosen command to the controller's dispatcher.
  pgs::Profiles_And_Gps_UI::Install(std::make_shared<pgs::Gps_Windows_UI>());
  pgs::NQLListWindowController::Set_Dispatcher([](const std::string& code) {
    // The controller is looked up at each command and not captured, so the dispatcher left in
    // place holds no pointer to a controller that has gone.
    if (auto* controller = app::Controller_Skin_Window()) controller->Dispatch_Service_Code(code);
  });
  // Each conversation of the GPS data stream client gets its window.
  pgs::TalkSessionWindow::Install_Window_Opener();
  // From here on the methods that test d->device_Manager begin to have an effect, and the deferred
  // device source of the monitored launches begins to give real answers.
  d->device_Manager = &devices::NQLDeviceManager::sharedDeviceManager();
  d->device_Source = std::make_unique<main_window::NQL_Backpanel_Device_Source>(*d->device_Manager);
  d->window_Device_Source = std::make_unique<main_window::NQL_Backpanel_Window_Device_Source>(*d->device_Manager);
  // Without a panel the manager and both sources are still made; just the connection to the window
  // is left out.
  if (d->backpanel) {
    // The controls receive a plain pointer to a source that d owns. It is set before the panel's
    // post-launch step, so that step runs with the device source in place.
    d->backpanel->Controls().devices = d->window_Device_Source.get();
    d->backpanel->Initialize_Post_Launch(d->device_Source.get());
  }
}

void Linux_Controller_Parts::Start_Device_Manager() {
  // Backpanel_Initialize_Post_Launch sets this too; whichever runs first fetches the same shared
  // manager.
  if (!d->device_Manager) d->device_Manager = &devices::NQLDeviceManager::sharedDeviceManager();
  // The simulated world comes with the hardware callbacks, a few steps on; its configuration
  // server and its WiMAX network's RADIUS server get ready meanwhile.
  if (!d->usb) Begin_Simulated_CCS_Server();
  // d->usb is made at the very end of the simulated start. Once it is there the world has been
  // dealt with, and nothing needs preparing ahead.
  if (!d->usb) Begin_Simulated_WiMAX_World();
}

void Linux_Controller_Parts::Make_Hardware_Registration_Callbacks() {
  // These steps share one test. As d->usb is made after them, they all run in the first call that
  // finds a device manager and none runs again. The simulated card, network and server are started
  // before the hardware callbacks exist, so the devices that the callbacks announce find them
  // there.
  if (!d->usb && d->device_Manager) Start_Simulated_Sierra_Card();
  if (!d->usb && d->device_Manager) Start_Simulated_WiMAX_World();
  if (!d->usb && d->device_Manager) Start_Simulated_CCS_Server();
  if (!d->usb && d->device_Manager) Start_Simulated_Card_Call_Link();
  // The analytics reporter exists before the first device library starts: it records each start.
  if (!d->usb && d->device_Manager) sal::Start_Analytics_Reporter();
  if (!d->usb && d->device_Manager) {
    d->usb = std::make_unique<devices::Hardware_Registration_Callbacks>(d->device_Manager, nullptr, &d->loop);
    // Must follow the line above, because it asks d->usb for its monitor.
    Start_Simulated_Card_Reset_Link();
  }
}

void Linux_Controller_Parts::Start_Simulated_Sierra_Card() {
  // On the simulated bus the card stays as it is, and there is nothing to do. The work of this
  // method is for the real bus, where the simulated card is switched off.
  if (platform::UsbMonitor::defaultSource() == platform::UsbMonitor::Source::Simulated) return;
  // Real devices: no stand-in answers for a real card.
  sim::swimac::SimulatedSierraCard::instance().setPresent(false);
  if (d->controller) d->controller->Log_Error("Real USB bus: the simulated 3G card is off", "");
}

void Linux_Controller_Parts::Start_Simulated_Card_Reset_Link() {
  // Null on a real bus, or while the hardware callbacks have not been made; a card reset then
  // needs no simulated replug.
  auto* monitor = d->usb ? dynamic_cast<platform::UsbMonitorSimulated*>(d->usb->monitor()) : nullptr;
  if (!monitor) return;
  // The world's Sierra card (vendor 0x1199) as the simulated bus knows it.
  const fnd::Value devices = platform::UsbMonitorSimulated::scenario();
  std::optional<platform::UsbDevice> card;
  // The loop ends at the first entry with the card's vendor number, so with two such cards in the
  // scenario only the first is replugged. The index goes into deviceFromEntry along with the
  // entry.
  for (size_t i = 0; i < devices.size() && !card; ++i)
    if (auto device = platform::UsbMonitorSimulated::deviceFromEntry(devices[i], i); device && device->vendorID == 0x1199)
      card = device;
  if (!card) return;
  // Local copies for the lambdas below, which then capture neither this object nor d.
  fnd::RunLoop* loop = &d->loop;
  platform::UsbMonitorSimulated* bus = monitor;
  // A copy by value: the observer outlives this method and needs the whole record to plug the same
  // card in again.
  const platform::UsbDevice device = *card;
  // The bus goes with Release_All; a replug still on its way then finds the link gone.
  d->card_Reset_Link = std::make_shared<int>(0);
  // The number behind the pointer has no meaning; its lifetime is the signal. When Release_All
  // drops the one strong reference, expired() turns true in the lambdas still waiting, and they
  // leave the bus alone.
  std::weak_ptr<int> link = d->card_Reset_Link;
  sim::swimac::SimulatedSierraCard::instance().setResetObserver([loop, bus, device, link] {
    // Reported on the main loop: the card leaves the bus and is back a second later.
    loop->post([loop, bus, device, link] {
      // Tested on the main loop just before the bus is touched, since the bus may have gone
      // between the reset and this pass.
      if (link.expired()) return;
      bus->pullOut(device.key);
      // The delay gives Release_All another chance to run, so the link is tested a second time
      // before the card is plugged in.
      loop->performAfterDelay(1.0, [bus, device, link] {
        if (!link.expired()) bus->plugIn(device);
      });
    });
  });
}

// Prepares the simulated network on a thread of its own while the launch goes on. Just the
// preparation happens there; Start_Simulated_WiMAX_World takes the result and does the actual
// start. If that never happens, Release_All collects the result.
void Linux_Controller_Parts::Begin_Simulated_WiMAX_World() {
  // The future stays valid until its result is taken, so a second call during the preparation does
  // not begin another.
  if (d->wimax_World || d->wimax_World_Preparing.valid()) return;
  try {
    // The async policy is given because the default one may put the work off until get(), which
    // would gain nothing. The lambda captures the loop's address and not this object.
    d->wimax_World_Preparing = std::async(std::launch::async, [loop = &d->loop] {
      return sim::wimax::Simulated_WiMAX_World::prepareFromEnvironment(loop);
    });
  } catch (const std::system_error&) {
    // No thread: Start_Simulated_WiMAX_World makes the whole start itself.
  }
}

void Linux_Controller_Parts::Start_Simulated_WiMAX_World() {
  if (d->wimax_World) return;
  std::vector<std::string> problems;
  using World = sim::wimax::Simulated_WiMAX_World;
  // get() waits for a preparation still under way and leaves the future invalid, so Release_All
  // does not wait for it again. Without a preparation the other overload does both stages here.
  if (d->wimax_World_Preparing.valid())
    d->wimax_World = World::startFromEnvironment(d->wimax_World_Preparing.get(), &problems);
  else
    d->wimax_World = World::startFromEnvironment(&problems);
  // No world means no log line and no trust anchor; the rest of the launch goes on without a
  // simulated network.
  if (!d->wimax_World) return;
  // These lines are notes on the start, not all of them errors; they use Log_Error to reach the
  // log and are dropped when there is no controller.
  auto log = [this](const std::string& line) {
    if (d->controller) d->controller->Log_Error(line, "");
  };
  log("Simulated WiMAX network started");
  for (const std::string& problem : problems) log("Simulated WiMAX network: " + problem);
  // Lets the WiMAX code accept the certificates of the simulated network. Release_All clears the
  // anchor again before the world goes.
  if (!d->wimax_World->caPath().empty()) wimax::WiMAX_Trust_Anchors::addSimulatedWorldAnchor(d->wimax_World->caPath());
}

sim::wimax::Simulated_WiMAX_World* Linux_Controller_Parts::Get_Simulated_WiMAX_World() { return d->wimax_World.get(); }

void Linux_Controller_Parts::Start_Simulated_Card_Call_Link() {
  if (platform::UsbMonitor::defaultSource() != platform::UsbMonitor::Source::Simulated) return;
  const char* path = std::getenv("AIRDECK_SCENARIO");
  fnd::Value world;
  // An unset or empty variable and a file that cannot be read all end the same way: no observer is
  // set, and the simulated card does not follow the dialer.
  if (!path || !*path || !fnd::plist::readFile(path, world).ok) return;
  // The scenario has to ask for this; a missing key counts as false.
  if (!world["Sierra Card"]["Follows Dialer"].toBool(false)) return;
  // The lambda captures nothing and fetches the shared card at each event, so it depends on no
  // object of this class. Release_All removes it all the same.
  platform::NetworkConnectionSimulated::setLinkObserver(
      [](const std::string&, platform::NetworkConnectionSimulated::Link_Event event) {
        sim::swimac::SimulatedSierraCard& card = sim::swimac::SimulatedSierraCard::instance();
        // Translates the dialer's link events into the notifications of the card: dialing gives
        // connecting, up gives connected, and down gives a call status of 0. The connection name,
        // the first argument, is not used.
        switch (event) {
          case platform::NetworkConnectionSimulated::Link_Event::Dialing:
            card.notify(SWI_NOTIFY_CallConnecting);
            break;
          case platform::NetworkConnectionSimulated::Link_Event::Up:
            card.notifyU32(SWI_NOTIFY_CallConnected, 0x40);  // the call is active
            break;
          case platform::NetworkConnectionSimulated::Link_Event::Down:
            card.notifyU32(SWI_NOTIFY_CallStatus, 0);  // the call has ended
            break;
        }
      });
  if (d->controller) d->controller->Log_Error("Simulated 3G card follows the simulated dialer", "");
}

// Without a manager or a ready device the state is returned as constructed, so callers look at
// present before they rely on the other two fields.
Ready_Device_State Linux_Controller_Parts::Ready_Device() {
  Ready_Device_State state;
  if (!d->device_Manager) return state;
  devices::DeviceController* ready = d->device_Manager->currentReadyDevice();
  if (!ready) return state;
  state.present = true;
  state.connected = ready->isConnected();
  state.hidden_Connection = ready->isHiddenConnection();
  return state;
}
bool Linux_Controller_Parts::Ready_Device_SDK_Started() {
  devices::DeviceController* ready = d->device_Manager ? d->device_Manager->currentReadyDevice() : nullptr;
  return ready && ready->isSDKStarted();
}
bool Linux_Controller_Parts::Ready_Device_Ready_For_Usage() {
  devices::DeviceController* ready = d->device_Manager ? d->device_Manager->currentReadyDevice() : nullptr;
  // Without the history log there is nobody to judge readiness, so the answer is no.
  if (!ready || !d->device_History_Log) return false;
  // The log works on the history's view of a device, not on the controller itself. A wrapper on
  // the stack is enough for this single call; Add_To_Device_History_List hands over a shared one
  // because the log receives it to add to its list.
  History_Device_Of_Controller device(*ready);
  return d->device_History_Log->Determine_Device_Ready_For_Usage(&device);
}
std::optional<fnd::Date> Linux_Controller_Parts::Ready_Device_Recent_Connect_Time() {
  devices::DeviceController* ready = d->device_Manager ? d->device_Manager->currentReadyDevice() : nullptr;
  return ready ? ready->getRecentConnectTime() : std::nullopt;
}
bool Linux_Controller_Parts::Current_Device_SDK_Started() {
  devices::DeviceController* current = d->device_Manager ? d->device_Manager->currentDevice() : nullptr;
  return current && current->isSDKStarted();
}
bool Linux_Controller_Parts::Any_Technology_Probably_Connected() {
  return d->device_Manager && d->device_Manager->Is_WWAN_Or_Wimax_Technology_Probably_Connected();
}
bool Linux_Controller_Parts::Any_Technology_Truly_Connected() {
  return d->device_Manager && d->device_Manager->Is_Any_WWAN_Or_Wimax_Technology_Truly_Connected();
}
int Linux_Controller_Parts::Device_Manager_Ready_To_Terminate() {
  // Without a manager there is no device to wait for, and the answer is 1.
  return d->device_Manager ? d->device_Manager->readyToTerminate() : 1;
}
bool Linux_Controller_Parts::Device_Manager_Resetting() { return d->device_Manager && d->device_Manager->isDeviceResetting(); }
void Linux_Controller_Parts::Device_Manager_Periodic_Task() {
  if (d->device_Manager) d->device_Manager->periodicTask();
}
void Linux_Controller_Parts::Device_Manager_Check_UI() {
  if (d->device_Manager) d->device_Manager->checkUI();
}
void Linux_Controller_Parts::Device_Manager_Check_Fast_UI() {
  if (d->device_Manager) d->device_Manager->checkFastUI();
}
void Linux_Controller_Parts::Device_Manager_Show_Device_Status() {
  if (d->device_Manager) d->device_Manager->showDeviceStatus();
}
void Linux_Controller_Parts::Stop_All_SDKs() {
  if (d->device_Manager) d->device_Manager->stopSDK();
}

bool Linux_Controller_Parts::Is_Already_Running() { return sal::DetectDuplicates::isAlreadyRunning(); }

// ------------------------------------------------------------------ alerts

bool Linux_Controller_Parts::Run_Startup_Alert(unsigned, const std::string& message, const std::string& informative,
                                               bool with_Continue) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("airdeck"), QString::fromStdString(message));
  box.setInformativeText(QString::fromStdString(informative));
  // Remembered so that the clicked button can be compared with it below: true means Quit and false
  // means Continue.
  QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  // As the only button with the reject role, Continue is also what Escape chooses, which gives
  // false. Without it Quit is the single button, and Escape counts as Quit.
  if (with_Continue) box.addButton(QStringLiteral("Continue"), QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == quit;
}

int Linux_Controller_Parts::Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                          bool allow_Cancel) {
  return app::NQLAlert::displayAlert_withInfo(message, info, allow_Ignore, allow_Cancel);
}

void Linux_Controller_Parts::Run_Abort_Panel(const std::string& text) {
  // Returns once the box is closed and reports nothing; ending the program is left to the caller.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Alert"), QString::fromStdString(text));
  box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  box.exec();
}

void Linux_Controller_Parts::Registry_Alert(const std::string& which, int number) {
  app::Controller_Alerts_And_Text alerts;
  // The alert is picked by its exact name, and an unknown name shows nothing. The number matters
  // for the last alert alone.
  if (which == "Open_Reinstall_Application_Alert") alerts.Open_Reinstall_Application_Alert();
  else if (which == "Open_Cached_Preferences_Deleted_Alert") alerts.Open_Cached_Preferences_Deleted_Alert();
  else if (which == "Open_Preferences_Bad_Permissions_Alert") alerts.Open_Preferences_Bad_Permissions_Alert();
  else if (which == "Open_Registry_Missing_Or_Not_Creatable_Alert") alerts.Open_Registry_Missing_Or_Not_Creatable_Alert(number);
}

// ------------------------------------------------------------------ edition

std::string Linux_Controller_Parts::Diagnostics_Service_Path() {
  // An empty path is the answer when there is no main bundle, so callers test for an empty text.
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->pathForAuxiliaryExecutable("fieldprobe") : std::string();
}

// No null test is needed: Get_Main_Window_Parts makes the object on first use.
bool Linux_Controller_Parts::Any_Valid_Connection() { return Get_Main_Window_Parts()->Any_Valid_Connection(); }

bool Linux_Controller_Parts::Open_URL(const std::string& url) { return Get_Main_Window_Parts()->Open_Web_Address(url); }

// ------------------------------------------------------------------ device state hooks, splash and launched programs

namespace {

// The launch drawer's device source over the device manager, for the monitored launches (the DHCP
// answer goes to the manager's device through it). The manager is made after the launches, so
// every call looks the manager up when it is made; until then there is no device, no network and
// no GPS, and requests are dropped.
class Deferred_Device_Source : public main_window::Drawer_Device_Source {
 public:
  using Text = std::optional<std::string>;
  // Takes a reference to the pointer and not the pointer's value. The manager is null when this
  // object is made; through the reference each call sees it once it is set, and sees null again
  // after Release_All.
  explicit Deferred_Device_Source(devices::NQLDeviceManager*& manager) : manager_(manager) {}

  const void* Ready_Device_Identity() override { return With<const void*>(nullptr, [](auto& s) { return s.Ready_Device_Identity(); }); }
  Text getNai() override { return With<Text>({}, [](auto& s) { return s.getNai(); }); }
  Text MDN_Without_Dashes() override { return With<Text>({}, [](auto& s) { return s.MDN_Without_Dashes(); }); }
  Text MEID() override { return With<Text>({}, [](auto& s) { return s.MEID(); }); }
  Text ESN() override { return With<Text>({}, [](auto& s) { return s.ESN(); }); }
  Text manufacturer() override { return With<Text>({}, [](auto& s) { return s.manufacturer(); }); }
  Text deviceModel() override { return With<Text>({}, [](auto& s) { return s.deviceModel(); }); }
  Text sharedNMEAPort() override { return With<Text>({}, [](auto& s) { return s.sharedNMEAPort(); }); }
  Text getPreferredNetworkType() override { return With<Text>({}, [](auto& s) { return s.getPreferredNetworkType(); }); }
  bool isEnabled() override { return With(false, [](auto& s) { return s.isEnabled(); }); }
  bool isActivated() override { return With(false, [](auto& s) { return s.isActivated(); }); }
  bool isNaiValid() override { return With(false, [](auto& s) { return s.isNaiValid(); }); }
  bool isConnected() override { return With(false, [](auto& s) { return s.isConnected(); }); }
  bool isModemLocked() override { return With(false, [](auto& s) { return s.isModemLocked(); }); }
  bool isGPSEnabled() override { return With(false, [](auto& s) { return s.isGPSEnabled(); }); }
  bool isSDKStarted() override { return With(false, [](auto& s) { return s.isSDKStarted(); }); }
  void connectUsingDelegate() override { Do([](auto& s) { s.connectUsingDelegate(); }); }
  fnd::Value Device_Current_Fix() override { return With<fnd::Value>({}, [](auto& s) { return s.Device_Current_Fix(); }); }
  fnd::Date getCurrentFixTimeStamp() override {
    // A date in the distant past makes the missing fix older than any real one, so it cannot pass
    // for a fresh position.
    return With(fnd::Date::distantPast(), [](auto& s) { return s.getCurrentFixTimeStamp(); });
  }
  bool Get_M_Gps_Data_Needs_Draw() override { return With(false, [](auto& s) { return s.Get_M_Gps_Data_Needs_Draw(); }); }
  void Set_M_Gps_Data_Needs_Draw(bool needs) override { Do([needs](auto& s) { s.Set_M_Gps_Data_Needs_Draw(needs); }); }
  bool getAirplaneMode() override { return With(false, [](auto& s) { return s.getAirplaneMode(); }); }
  bool Any_Valid_Connection() override { return With(false, [](auto& s) { return s.Any_Valid_Connection(); }); }
  void queueOpenApp(std::uint32_t index) override { Do([index](auto& s) { s.queueOpenApp(index); }); }
  void queueOpenGPSApp(std::uint32_t index) override { Do([index](auto& s) { s.queueOpenGPSApp(index); }); }
  bool Set_Info_String_DHCP_IP(const void* identity, const std::string& address) override {
    // Capturing by reference is fine here because With runs the lambda before it returns. False
    // tells the caller that the address was not delivered.
    return With(false, [&](auto& s) { return s.Set_Info_String_DHCP_IP(identity, address); });
  }
  fnd::Value GPS_getCurrentFixGPS() override { return With<fnd::Value>({}, [](auto& s) { return s.GPS_getCurrentFixGPS(); }); }
  fnd::Value GPS_getCurrentFixGPS_WithoutStartingFix() override {
    return With<fnd::Value>({}, [](auto& s) { return s.GPS_getCurrentFixGPS_WithoutStartingFix(); });
  }
  bool GPS_isGPSEnabled() override { return With(false, [](auto& s) { return s.GPS_isGPSEnabled(); }); }
  int GPS_getGPS_Mode() override { return With(0, [](auto& s) { return s.GPS_getGPS_Mode(); }); }
  void GPS_setFixNeeded() override { Do([](auto& s) { s.GPS_setFixNeeded(); }); }
  void GPS_enableAndStartGPS() override { Do([](auto& s) { s.GPS_enableAndStartGPS(); }); }

 private:
  // `f` on the source over the manager, or `none` while there is no manager.
  template <typename T, typename F>
  T With(T none, F f) {
    if (!manager_) return none;
    // A new source is built on the stack for each call from the manager of that moment, so no
    // source is left behind that refers to a released manager.
    main_window::Drawer_Device_Source_NQL source(*manager_);
    return f(source);
  }
  template <typename F>
  void Do(F f) {
    if (!manager_) return;
    main_window::Drawer_Device_Source_NQL source(*manager_);
    f(source);
  }

  // Refers to the pointer inside Impl, so this object must go before Impl does;
  // Release_Monitored_Launches sees to that.
  devices::NQLDeviceManager*& manager_;
};

constexpr int kProc_Not_Found = -600;      // no such process
constexpr int kNo_Raisable_Window = -609;  // no window of the process can be raised (yet)

}  // namespace

void Linux_Controller_Parts::Make_Monitored_Launches() {
  // Each launch has its own test, so a repeated call makes just what is missing and leaves a
  // launch in progress alone.
  if (!d->launch_Hotspot_Importer) d->launch_Hotspot_Importer = std::make_unique<main_window::Monitored_Launch_Hotspot_Importer>();
  if (!d->launch_Tidewell) d->launch_Tidewell = std::make_unique<main_window::Monitored_Launch_Tidewell>();
  if (!d->launch_Get_DHCP_IP) {
    // The DHCP launch receives a plain pointer to this source, so the source is made first and
    // released last.
    d->dhcp_Reply_Source = std::make_unique<Deferred_Device_Source>(d->device_Manager);
    d->launch_Get_DHCP_IP = std::make_unique<main_window::Monitored_Launch_Get_DHCP_IP>(d->dhcp_Reply_Source.get());
  }
}

void Linux_Controller_Parts::Advance_Monitored_Launches() {
  if (d->launch_Hotspot_Importer) d->launch_Hotspot_Importer->Advance_State();
  if (d->launch_Tidewell) d->launch_Tidewell->Advance_State();
  if (d->launch_Get_DHCP_IP) d->launch_Get_DHCP_IP->Advance_State();
}

void Linux_Controller_Parts::Release_Monitored_Launches() {
  d->launch_Hotspot_Importer.reset();
  d->launch_Tidewell.reset();
  d->launch_Get_DHCP_IP.reset();
  // After the DHCP launch, which still points to it until it is destroyed.
  d->dhcp_Reply_Source.reset();
}

void Linux_Controller_Parts::Make_Device_History_Log() {
  if (!d->device_History_Log) d->device_History_Log = std::make_unique<sal::Device_History_Log>(&d->loop);
}

std::optional<std::string> Linux_Controller_Parts::Read_Ready_Device_Modem_Versions() {
  devices::DeviceController* ready = d->device_Manager ? d->device_Manager->currentReadyDevice() : nullptr;
  if (!ready) return std::nullopt;
  (void)ready->manufacturer();
  (void)ready->deviceModel();
  // Only the PRL version is handed back; the manufacturer and the model are queried, but their
  // values go no further.
  return ready->PRLVersion();
}

bool Linux_Controller_Parts::Device_Is_Modem_Locked(devices::DeviceController* device) {
  return device && device->isModemLocked();
}

void Linux_Controller_Parts::Add_To_Device_History_List(devices::DeviceController* device) {
  // Both are tested because the reference below needs a real device. The entry holds the
  // controller weakly, so the history does not keep an unplugged device alive.
  if (d->device_History_Log && device)
    d->device_History_Log->Add_To_Device_History_List(std::make_shared<History_Device_Of_Controller>(*device));
}

void Linux_Controller_Parts::Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel() {
  if (d->backpanel) d->backpanel->Close_Attached_Bottom_Drawer_For_GPS_Panel(false);
}
void Linux_Controller_Parts::Backpanel_Notify_Device_Connecting(bool attached, devices::DeviceController* device) {
  if (d->backpanel) d->backpanel->Notify_Device_Connecting(attached, device);
}
void Linux_Controller_Parts::Backpanel_Inform_Enterring_Disconnect_State() {
  if (d->backpanel) d->backpanel->Inform_GUI_Skin_Enterring_Disconnect_State();
}
std::uint32_t Linux_Controller_Parts::Backpanel_GPS_Button_Check_Counter() {
  return d->backpanel ? d->backpanel->Get_Debug_Block_GPS_Drawer_Button_Check_Counter() : 0;
}
void Linux_Controller_Parts::Backpanel_Set_GPS_Button_Check_Counter(std::uint32_t counter) {
  if (d->backpanel) d->backpanel->Set_Debug_Block_GPS_Drawer_Button_Check_Counter(counter);
}
void Linux_Controller_Parts::Backpanel_Show_Modem_Locked(bool locked) {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  // The apps button, the lock icon's visibility and the lock icon's state all follow the one flag
  // and are changed together, so that the panel shows one consistent answer.
  b->Change_State_Apps_Button_Cdma_Grouping(locked ? 3 : 0);
  if (locked) b->Show_Device_Lock_Status_Icon_Cdma_Grouping();
  else b->Hide_Device_Lock_Status_Icon_Cdma_Grouping();
  b->Change_Device_Lock_Status_Icon(locked ? 1 : 0);
}
void Linux_Controller_Parts::Backpanel_Dim_GPS_Button() {
  if (d->backpanel) d->backpanel->Change_State_GPS_Button_Cdma_Grouping(99, 0);
}
void Linux_Controller_Parts::GPS_Manager_Update_UI() { pgs::GPSManager::sharedGPSManager().updateUI(); }
bool Linux_Controller_Parts::GPS_Manager_Has_Current_Device() {
  return pgs::GPSManager::sharedGPSManager().currentGPSDevice() != nullptr;
}

void Linux_Controller_Parts::Launch_DHCP_Server_Query(devices::DeviceController* device,
                                                      const std::optional<std::string>& interface_Name) {
  main_window::Monitored_Launch_Get_DHCP_IP* launch = d->launch_Get_DHCP_IP.get();
  if (!launch) return;
  // The interface and the device that gets the answer are set before the task is launched, since
  // the task works with both. The step after the launch is taken at once, without waiting for the
  // next Advance_Monitored_Launches.
  launch->Set_Network_EN0_String(interface_Name);
  launch->Set_Device_To_Reply_Into(device);
  launch->Launch_Task_If_Possible();
  launch->Advance_State();
}

void Linux_Controller_Parts::Abort_DHCP_Server_Query() {
  if (d->launch_Get_DHCP_IP) d->launch_Get_DHCP_IP->Abort_Task_If_Possible();
}

// A program started by the update client is a process of its own. Its handle is its top-level
// window, found in the X11 window manager's client list once the program has mapped it (until
// then, as on a display where no other program's window can be found, the look-up fails and the
// controller tries again on the next slow tick).
int Linux_Controller_Parts::Get_Process_For_Pid(std::int32_t pid, std::uint64_t* process) {
  // Zero and negative numbers address process groups in kill(), so they must not reach the next
  // line as if they named one process.
  if (pid <= 0) return kProc_Not_Found;
  // Signal 0 sends nothing and just checks for the process. EPERM means that it exists but belongs
  // to another user, which still counts as found; ESRCH, for instance, gives kProc_Not_Found.
  if (::kill(pid, 0) != 0 && errno != EPERM) return kProc_Not_Found;
  X11_Window_Raiser raiser(X11_Window_Raiser::Qt_Connection());
  std::uint32_t window = raiser.Find_Window_For_Pid(pid);
  // The process is alive but has no window yet. The separate code lets the caller tell "try again
  // later" from "gone".
  if (!window) return kNo_Raisable_Window;
  // The window number is the handle that Set_Front_Process takes. A caller that just wants the
  // result code may pass null.
  if (process) *process = window;
  return 0;
}

int Linux_Controller_Parts::Set_Front_Process(std::uint64_t process) {
  // X11 window numbers have 32 bits, and zero names no window. Without the upper limit the cast
  // below would cut a larger value: 0x100000005 would become window 5.
  if (process == 0 || process > 0xFFFFFFFFull) return kNo_Raisable_Window;
  X11_Window_Raiser raiser(X11_Window_Raiser::Qt_Connection());
  return raiser.Activate_Window(static_cast<std::uint32_t>(process)) ? 0 : kNo_Raisable_Window;
}

}  // namespace application

namespace application {

// ------------------------------------------------------------------ menus, window callbacks and event records

namespace {

// Copies the answers of one device into a plain record, so that the menu's rules can be worked out
// without calling the device. It is a snapshot and does not follow later changes. A null device
// gives the record as constructed, with present not set here.
Menu_Device_Facts Menu_Facts_Of(devices::NQLDeviceManager& manager, devices::DeviceController* device) {
  Menu_Device_Facts f;
  if (!device) return f;
  f.present = true;
  f.category = device->getHardwareCatagory();
  f.sdk_Started = device->isSDKStarted();
  f.connected = device->isConnected();
  f.enabled = device->isEnabled();
  f.activated = device->isActivated();
  f.performing_OMA = device->performingOMA();
  f.performing_IOTA = device->performingIOTA();
  f.performing_Activation = device->performingActivation();
  f.modem_Locked = device->isModemLocked();
  f.will_Be_Locked = device->willModemBeLocked();
  f.supports_Lock_Device = device->supportsLockDevice();
  f.supports_Auto_Lock = device->supportsAutoLock();
  f.auto_Lock_On = device->isAutoLockOn();
  f.sim_Ok = device->isSIMok();
  f.supports_Change_PIN = device->supportsChangePIN();
  f.require_PUK = device->requirePUK();
  f.supports_Dual_Mode = device->supportsDualMode();
  f.has_Sibling = device->siblingDeviceController() != nullptr;
  // USB vendor and product numbers have 16 bits, while the controller returns them in a wider
  // type. The mask keeps the low half: 0x00011199 becomes 0x1199.
  f.supports_DSA = manager.deviceSupportsDSA(static_cast<std::uint16_t>(device->venderID() & 0xFFFF),
                                             static_cast<std::uint16_t>(device->productID() & 0xFFFF));
  // Not every device has a node; without one, has_Node and node_In_Use keep their initial values.
  if (devices::HardwareNodeServices* node = device->getNodeForDevice()) {
    f.has_Node = true;
    f.node_In_Use = node->isChildInUse();
  }
  f.disabled_By_Setting = device->isDeviceDisabledSettingSet();
  // Uses f.category, so it has to stay after the line that fills it. Without an interface tree the
  // mode keeps its initial value.
  if (devices::NQLHardwareDataSource::sharedExists())
    f.mode_Of_Category = devices::NQLHardwareDataSource::sharedHardwareDataSource().getModeForCatagory(f.category);
  return f;
}

}  // namespace

// Makes the menu on first use, which may be well after other code has asked for changes to it.
// Those requests were stored in d, and they are applied here before the menu is handed out. The
// result is null for as long as there is no controller, so callers must test it.
Main_Menu* Linux_Controller_Parts::Get_Main_Menu() {
  if (!d->main_Menu && d->controller) {
    // The callbacks keep the address of Impl and read the controller at each call. If the
    // controller is cleared in the meantime, items validate as false, actions do nothing and texts
    // come back empty.
    Impl* impl = d.get();
    d->main_Menu = std::make_unique<Main_Menu>(
        [impl](Menu_Item& item) { return impl->controller ? impl->controller->validateMenuItem(item) : false; },
        [impl](const Menu_Item& item) {
          if (impl->controller) impl->controller->Perform_Menu_Action(item);
        },
        [impl](const std::string& key) {
          return impl->controller ? impl->controller->Get_Multilanguage_String(key) : std::string();
        });
    // Carries out the removals stored by Remove_Debug_Menu_Item. The titles are looked up now, as
    // the list holds keys and not texts.
    for (const std::string& key : d->menus_Removed_Before_Made) d->main_Menu->Remove_Menu(app::Controller_Text(key));
    // Emptied after use; from now on such requests go straight to the menu because main_Menu is
    // set.
    d->menus_Removed_Before_Made.clear();
    for (const auto& [which, mark] : d->menu_Marks_Before_Made)
      d->main_Menu->Mark(static_cast<app::Settings_Menu>(which), mark.first, mark.second);
    d->menu_Marks_Before_Made.clear();
    // Watch_Main_Window_Events sets the flag when the window is ready for shortcuts. If the menu
    // comes first, the flag is still false and that method installs them itself, so either order
    // works.
    if (d->shortcuts_For_Window && d->window) d->main_Menu->Install_Shortcuts(*d->window);
  }
  return d->main_Menu.get();
}

void Linux_Controller_Parts::Watch_Main_Window_Events() {
  // The events object takes references to both, so neither may be missing. A call without them has
  // no effect and leaves the shortcut flag unset.
  if (!d->window || !d->controller) return;
  // A child of the window: it goes with the window, before the controller.
  new Main_Window_Events(*d->controller, *d->window, true);
  // The menu's shortcuts reach the window when the menu is made (after the window's first frame,
  // or earlier when something asks for the menu); now if it is made already.
  d->shortcuts_For_Window = true;
  if (d->main_Menu) d->main_Menu->Install_Shortcuts(*d->window);
}

void Linux_Controller_Parts::Remove_Debug_Menu_Item() {
  // Making the whole menu for this alone took some 2 ms of the launch before the first frame. The
  // title, from the localized tables, is looked up when the menu is made.
  static constexpr const char* kTitle_Key = "kDebugMenuItemTitle";
  // With the menu present the item goes at once; otherwise its key waits in the list that
  // Get_Main_Menu works through.
  if (d->main_Menu) d->main_Menu->Remove_Menu(app::Controller_Text(kTitle_Key));
  else d->menus_Removed_Before_Made.push_back(kTitle_Key);
}

Menu_Validation_Facts Linux_Controller_Parts::Menu_Validation_State() {
  Menu_Validation_Facts facts;
  devices::NQLDeviceManager* m = d->device_Manager;
  // Before the manager exists the facts stay as constructed, so a menu opened early is judged as
  // having no devices.
  if (!m) return facts;
  // Three separate look-ups, and one controller may appear in more than one record, for example as
  // the current device and as the attached 3G device.
  facts.current = Menu_Facts_Of(*m, m->currentDevice());
  facts.attached_3G = Menu_Facts_Of(*m, m->findAttachedDeviceForTechnology(devices::kCatagoryCDMA));
  facts.attached_4G = Menu_Facts_Of(*m, m->findAttachedDeviceForTechnology(devices::kCatagoryWiMAX));
  facts.dual_Mode_Device_For_3G = m->findAttachedDualModeDeviceForTechnology(devices::kCatagoryCDMA) != nullptr;
  facts.switching_To_3g = m->isSwitchingTo3g();
  facts.waiting_For_WiMAX = m->isWaitingForWiMAX();
  facts.waiting_For_3g = m->isWaitingFor3g();
  facts.airplane_Mode = m->getAirplaneMode();
  // The modes, the interface states and the valid-connection flag come from the interface tree.
  // While there is none they keep their initial values, and the facts read from the manager above
  // still hold.
  if (devices::NQLHardwareDataSource::sharedExists()) {
    devices::NQLHardwareDataSource& tree = devices::NQLHardwareDataSource::sharedHardwareDataSource();
    facts.mode_3G = tree.getModeForCatagory(devices::kCatagoryCDMA);
    facts.mode_4G = tree.getModeForCatagory(devices::kCatagoryWiMAX);
    facts.interface_Status_3G = tree.getInterfaceStatus(devices::kCatagoryCDMA);
    facts.interface_Status_4G = tree.getInterfaceStatus(devices::kCatagoryWiMAX);
    facts.any_Valid_Connection = tree.anyValidConnectionCheckingCurrentTechnology(true, true);
  }
  return facts;
}

bool Linux_Controller_Parts::Key_Window_Is_Modal() {
  // Covers a modal window that is open but not active, as when the user has switched to another
  // program; the test below looks at the active window alone.
  if (QApplication::activeModalWidget()) return true;
  QWidget* key = QApplication::activeWindow();
  return key && key->isModal();
}

// The result tells whether there was an active window, not whether it closed. False means that no
// window of the program is active, and the caller may deal with the request in another way.
bool Linux_Controller_Parts::Close_Key_Window() {
  QWidget* key = QApplication::activeWindow();
  if (!key) return false;
  // A window without a close button is left open, so the keyboard cannot close what the mouse
  // could not. The method still returns true for it.
  if (key->windowFlags() & Qt::WindowCloseButtonHint) key->close();
  return true;
}

void Linux_Controller_Parts::Miniaturize_Main_Window() {
  if (d->window) d->window->showMinimized();
}

std::optional<std::pair<double, double>> Linux_Controller_Parts::Main_Window_Content_Size() {
  if (!d->window) return std::nullopt;
  // The toolkit's width and height leave out the window frame, so this is the content alone.
  return std::make_pair(static_cast<double>(d->window->width()), static_cast<double>(d->window->height()));
}

std::pair<double, double> Linux_Controller_Parts::Backpanel_Unscaled_Shape_Size() {
  // Zero by zero stands for a missing view; callers that scale by this size must test for it
  // before dividing.
  if (!d->view) return {0, 0};
  skin::Skin_Size size = d->view->Get_Encompasing_Unscaled_Window_Shape_Size();
  return {size.width, size.height};
}

void Linux_Controller_Parts::Backpanel_Reset_Content_Size(double width, double height) {
  if (d->view) d->view->reset_Content_Size({static_cast<float>(width), static_cast<float>(height)});
}

void Linux_Controller_Parts::Backpanel_Window_Did_Resign_Key() {
  if (d->view) d->view->Perform_windowDidResignKey();
}

void Linux_Controller_Parts::Backpanel_Application_Did_Become_Active() {
  // The hidden state belongs to the view; with no view, false is passed on.
  if (d->backpanel) d->backpanel->Perform_Application_Did_Become_Active(d->view && d->view->Get_Remain_Hidden_From_View());
}

void Linux_Controller_Parts::Backpanel_Application_Will_Resign_Active() {
  if (d->backpanel) d->backpanel->Perform_Application_Will_Resign_Active();
}

void Linux_Controller_Parts::Ready_Device_Stop_NMEA_Stream() {
  if (devices::DeviceController* ready = Current_Ready_Device_Controller()) ready->stopNMEAStreamGPS();
}

void Linux_Controller_Parts::Add_Windows_Item(const std::string& title) {
  // May make the menu as a side effect, with everything stored for it. It is null without a
  // controller, and then no item is added.
  Main_Menu* menu = Get_Main_Menu();
  if (!menu || !d->window) return;
  // An untitled window is listed under the program's display name, so that the menu does not get a
  // blank entry.
  std::string name = title.empty() ? QApplication::applicationDisplayName().toStdString() : title;
  // A guarded pointer, which turns null when the window is deleted. The menu item may still be
  // there after that, and choosing it then does nothing.
  QPointer<QWidget> window(d->window.get());
  menu->Add_Windows_Item(name, [window] {
    if (!window) return;
    // Three steps, as each does one part: showNormal brings the window back from the minimised
    // state, raise puts it above the others, and activateWindow asks for the keyboard focus.
    window->showNormal();
    window->raise();
    window->activateWindow();
  });
}

pgs::Device_Dialogs* Linux_Controller_Parts::Get_Device_Dialogs() { return &pgs::Device_Dialog_Actions::shared(); }

// The pointer is for use at once: the manager can have another ready device, or none, by the next
// call, so it should not be stored.
devices::DeviceController* Linux_Controller_Parts::Current_Ready_Device_Controller() {
  return d->device_Manager ? d->device_Manager->currentReadyDevice() : nullptr;
}

// Gathers what an event record says about a device in one go, so that the values belong to the
// same moment. A null device gives the record as constructed.
Event_Device_Facts Linux_Controller_Parts::Event_Device(devices::DeviceController* device) {
  Event_Device_Facts f;
  if (!device) return f;
  f.present = true;
  f.roaming_Status = device->roamingStatus();
  f.eri = device->getERI();
  f.system_ID = device->systemID();
  f.connect_Time = device->getConnectTime();
  // Fills two fields in one call: the bytes sent, then the bytes received, both through
  // references.
  device->getBytesSent(f.bytes_Sent, f.bytes_Received);
  f.category = device->getHardwareCatagory();
  f.model = device->deviceModel();
  f.firmware = device->firmwareVersion();
  f.mac_Address = device->MACAddress();
  f.meid = device->MEID();
  // An empty text counts as no ESN, so the field stays unset and the record does not carry a blank
  // number.
  if (std::string esn = device->ESN(); !esn.empty()) f.esn = esn;
  f.network_Name = device->networkName();
  // The services exist only while they are registered; without them the record simply has no
  // profile. The look-up uses the category that was read above.
  if (devices::ProfileManagerServices* profiles = devices::ProfileManagerServices::shared())
    f.profile = profiles->findProfileForTechnology(f.category, false);
  return f;
}

void Linux_Controller_Parts::Set_Recent_Connect_Time(devices::DeviceController* device) {
  if (device) device->setRecentConnectTime();
}

// Needs a path before anything else, and then a file that this user can use. The three outcomes
// tell the caller which of the two failed, if either did.
Registry_Outcome Linux_Controller_Parts::Make_Eternal_Registry() {
  std::string path;
  sal::Installation_Global_Id_Fingerprint identity;
  if (!identity.Check_Guid_Fingerprint_Exists_Get_Path(&path) || path.empty()) return Registry_Outcome::No_Path;
  // Made before the permissions are checked, so the object exists even when the outcome is
  // Bad_Permissions. A second call checks the permissions again but keeps the object.
  if (!d->eternal_Registry) d->eternal_Registry = std::make_unique<sal::Registry_Eternal_Item_Management>(path);
  if (!sal::Global_Shared_Registry_Helper_Code::Check_Permissions_Try_Repair(path, true, true))
    return Registry_Outcome::Bad_Permissions;
  return Registry_Outcome::Made;
}

// Null until Make_Eternal_Registry has found a path.
sal::Registry_Eternal_Item_Management* Linux_Controller_Parts::Get_Registry_Eternal_Item_Management() {
  return d->eternal_Registry.get();
}

QMenu* Linux_Controller_Parts::Main_Menu_Submenu(const std::string& title) {
  Main_Menu* menu = Get_Main_Menu();
  // Null without a menu; with one, the menu's own search by title decides.
  return menu ? menu->Submenu(title) : nullptr;
}

void Linux_Controller_Parts::Set_Tools_Menu_Item_Present(int tag, bool present) {
  if (Main_Menu* menu = Get_Main_Menu()) menu->Set_Tools_Item_Present(tag, present);
}

void Linux_Controller_Parts::Settings_Menu_Mark(int which, const std::string& checked_Title, bool on) {
  // The settings mark their items while the launch reads them, before the menu exists: each menu's
  // last mark is kept and given to the menu when it is made.
  if (!d->main_Menu) {
    // Assigning by menu number replaces an earlier entry: marking "A" and then "B" in the same
    // menu leaves "B" alone to be applied in Get_Main_Menu.
    d->menu_Marks_Before_Made[which] = {checked_Title, on};
    return;
  }
  // The number passed in is the value of a Settings_Menu entry; the stored marks are converted in
  // the same way.
  d->main_Menu->Mark(static_cast<app::Settings_Menu>(which), checked_Title, on);
}

void Linux_Controller_Parts::Device_Manager_Toggle_Airplane_Mode() {
  if (d->device_Manager) d->device_Manager->toggleAirplaneMode();
}
void Linux_Controller_Parts::Device_Manager_Set_Airplane_Mode(int mode) {
  if (d->device_Manager) d->device_Manager->setAirplaneMode(mode);
}
void Linux_Controller_Parts::Device_Manager_Set_Auto_Connect(bool on) {
  if (d->device_Manager) d->device_Manager->setAutoConnect(on);
}
void Linux_Controller_Parts::Device_Manager_Reset_Search_Message_Toggle() {
  if (d->device_Manager) d->device_Manager->resetSearchMessageToggle();
}

// ------------------------------------------------------------------ window placement, zoom, status and dock menus

Main_Window_Parts* Linux_Controller_Parts::Get_Main_Window_Parts() {
  // Made on first use and given this object to work through. It is a member of this class and not
  // of Impl, so Release_All leaves it in place and its users must still cope with parts that have
  // gone.
  if (!main_Window_Parts) main_Window_Parts = std::make_unique<Linux_Main_Window_Parts>(*this);
  return main_Window_Parts.get();
}

}  // namespace application
