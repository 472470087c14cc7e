// Linux_Controller_Parts: the real objects behind the controller.

#include "application/Linux_Controller_Parts.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app_services/Controller_Alerts_And_Text.h"
#include "app_services/NQLAlert.h"
#include "app_services/Resource_Path.h"
#include "application/Logind_Power_Source.h"
#include "application/System_Sleep_Stages.h"
#include "application/TarvelCMAppDelegate.h"
#include "devices/DeviceControllerFactory.h"
#include "devices/Hardware_Registration_Callbacks.h"
#include "devices/NQLDeviceManager.h"
#include "devices/SierraDeviceController.h"
#include "foundation/Bundle.h"
#include "main_window/NQL_Backpanel_Device_Source.h"
#include "main_window/Skinnable_View_Backpanel_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_View.h"
#include "profiles_and_gps/adapters/Device_Subsystem_Services.h"
#include "profiles_and_gps/adapters/Update_Manager_Registry_For_Profiles.h"
#include "settings_and_logs/DetectDuplicates.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/NQLSettings.h"
#include "sim/wimaxapi/Simulated_WiMAX_World.h"
#include "skin/Custom_Window.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Animation_List.h"
#include "skin/Skin_Window_Multimode.h"
#include "update_client/Update_Manager.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Registry.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Trust_Anchors.h"

namespace application {

struct Linux_Controller_Parts::Impl {
  fnd::RunLoop& loop;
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
  std::unique_ptr<main_window::Skinnable_View_Backpanel_Surface> surface;
  std::unique_ptr<main_window::NQL_Backpanel_Device_Source> device_Source;
  devices::NQLDeviceManager* device_Manager = nullptr;
  std::unique_ptr<devices::Hardware_Registration_Callbacks> usb;
  std::unique_ptr<System_Sleep_Stages> sleep;
  // The simulated WiMAX network of the scenario (AIRDECK_SCENARIO with a "WiMAX" section), from
  // before the first device arrives until exit.
  std::unique_ptr<sim::wimax::Simulated_WiMAX_World> wimax_World;
  // The update manager's registry as the connection profiles read it (made on first ask).
  std::unique_ptr<pgs::Update_Manager_Registry_For_Profiles> profile_Registry;
  update_content::Update_Manager_Registry* profile_Registry_Of = nullptr;
  bool profile_Services_Registered = false;

  explicit Impl(fnd::RunLoop& l) : loop(l) {}
};

Linux_Controller_Parts::Linux_Controller_Parts(fnd::RunLoop& loop) : d(std::make_unique<Impl>(loop)) {}

Linux_Controller_Parts::~Linux_Controller_Parts() { Release_All(); }

void Linux_Controller_Parts::Set_Controller(TarvelCMAppDelegate* controller) {
  d->controller = controller;
  if (!controller) return;
  controller->Get_Controller_Logging().Set_Resource_Path(d->resource_Path.get());
  controller->Get_Controller_Logging().Set_Diagnostics_Logs(d->diagnostics_Logs.get());
  controller->Get_Controller_Logging().Set_Event_Log(d->event_Log.get());
}

void Linux_Controller_Parts::Release_All() {
  if (d->controller) d->controller->Set_System_Sleep_Stages(nullptr);
  d->sleep.reset();
  d->usb.reset();
  if (d->device_Manager) devices::NQLDeviceManager::releaseShared();
  if (d->profile_Services_Registered) pgs::Device_Subsystem_Services::Withdraw();
  d->profile_Services_Registered = false;
  d->device_Manager = nullptr;
  // The network goes after the device manager has closed the modem's SDK.
  if (d->wimax_World) {
    wimax::WiMAX_Trust_Anchors::clearSimulatedWorldAnchors();
    d->wimax_World.reset();
  }
  d->device_Source.reset();
  d->window.reset();
  d->view = nullptr;
  d->surface.reset();
  d->backpanel.reset();
  d->skin_Engine.reset();
  if (d->controller) {
    d->controller->Get_Controller_Logging().Set_Diagnostics_Logs(nullptr);
    d->controller->Get_Controller_Logging().Set_Event_Log(nullptr);
    d->controller->Get_Controller_Logging().Set_Resource_Path(nullptr);
  }
  app::NS_Bundle_Approve::Set_Redirect_Resource_Path(nullptr);
  d->event_Log.reset();
  d->diagnostics_Logs.reset();
  d->profile_Registry.reset();
  d->profile_Registry_Of = nullptr;
  d->update_Manager.reset();
  d->resource_Path.reset();
}

// ------------------------------------------------------------------ resources and logs

std::optional<std::string> Linux_Controller_Parts::Get_Application_Version() {
  app::Controller_Alerts_And_Text texts;
  return texts.Get_Application_Bundle_Version(true, true);
}

bool Linux_Controller_Parts::Make_Resource_Path() {
  if (d->resource_Path) return true;
  std::optional<std::string> version = Get_Application_Version();
  if (!version) return false;
  auto path = std::make_unique<app::Resource_Path>();
  if (!path->init_With_Version(*version)) return false;
  d->resource_Path = std::move(path);
  app::NS_Bundle_Approve::Set_Redirect_Resource_Path(d->resource_Path.get());
  if (d->controller) d->controller->Get_Controller_Logging().Set_Resource_Path(d->resource_Path.get());
  return true;
}

std::optional<std::string> Linux_Controller_Parts::Find_Splash_Image() {
  for (const char* name : {"splash_mac.png", "tgsplash_mac.png", "trsplash_mac.png", "tbsplash_mac.png"})
    if (std::optional<std::string> p = app::Controller_Resource_Path("CrossPlatform_APPLICATION/Resources/", name))
      if (app::Resource_Path::Validate_File_Path(*p)) return p;
  return std::nullopt;
}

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
  if (!d->update_Manager) d->update_Manager = std::make_unique<update_client::Update_Manager>(&d->loop);
  return d->update_Manager != nullptr;
}

void Linux_Controller_Parts::Start_Internet_Reachable_At_Launch() {}

Support_Folder_State Linux_Controller_Parts::Check_Support_Folder() {
  Support_Folder_State state;
  std::string path;
  if (!sal::Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(&path, 14, true)) return state;
  state.path = path;
  struct stat st {};
  state.proper = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The shared folder is made by setup with the product group; writable for this user is what
  // the program needs.
  state.permissions_Good = state.proper && ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
  return state;
}

bool Linux_Controller_Parts::Create_Library_Directories() {
  return d->update_Manager && d->update_Manager->Create_Best_Location_New_Empty_Library_Directories();
}

void Linux_Controller_Parts::Reload_Updatable_Files() {
  update_content::Update_Manager_Registry* registry = Get_Update_Manager_Registry();
  if (!registry) return;
  using namespace update_content;
  for (Supported_File_Enum kind : {k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER, k_SUPPORTED_FILE_UPDATABLE_VENDOR_NET_CARRIER,
                                   k_SUPPORTED_FILE_UPDATABLE_PROFILES, k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGERSETTINGS,
                                   k_SUPPORTED_FILE_UPDATABLE_GPRS_NETWORK, k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK}) {
    if (!registry->Reload_Encrypted_File_From_Best_Cache(kind))
      app::Controller_Log(Supported_File_Enum_Name(kind) + " Storage item could not be loaded.");
  }
}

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

void Linux_Controller_Parts::Abort_Pending_Update_Traffic() {}
bool Linux_Controller_Parts::Was_Internet_Reachable_At_Launch(bool* pending) {
  if (pending) *pending = false;
  return false;
}
bool Linux_Controller_Parts::Was_Internet_Reachable_Reconfirmation(bool* pending) {
  if (pending) *pending = false;
  return false;
}
void Linux_Controller_Parts::Start_Internet_Reachable_Reconfirmation() {}

// ------------------------------------------------------------------ power

void Linux_Controller_Parts::Make_System_Sleep_Stages() {
  if (d->sleep || !d->controller) return;
  d->sleep = std::make_unique<System_Sleep_Stages>(d->controller, std::make_unique<Logind_Power_Source>());
  d->controller->Set_System_Sleep_Stages(d->sleep.get());
  // Registered at once, so that the sleep negotiation takes part from the start.
  d->sleep->Initialize_Notifications();
}

// ------------------------------------------------------------------ skins

bool Linux_Controller_Parts::Skin_Description_Exists(std::uint32_t skin) {
  std::optional<std::string> p = app::Controller_Resource_Path("Defaults_Encrypted/Skins/", skin::Skin_Picker_File(skin).substr(std::string("Defaults_Encrypted/Skins/").size()));
  return p && app::Resource_Path::Validate_File_Path(*p);
}
int Linux_Controller_Parts::getSkinPreference() { return static_cast<int>(sal::NQLSettings::getSkinPreference()); }
void Linux_Controller_Parts::setSkinPreference(int skin) { sal::NQLSettings::setSkinPreference(skin); }
int Linux_Controller_Parts::getSkinMiniviewPreference() {
  return static_cast<int>(sal::NQLSettings::getSkinMiniviewPreference());
}
void Linux_Controller_Parts::setSkinMiniviewPreference(int miniview) { sal::NQLSettings::setSkinMiniviewPreference(miniview); }
void Linux_Controller_Parts::checkSettings() { sal::NQLSettings::checkSettings(); }

bool Linux_Controller_Parts::Make_Skin_Engine(std::uint32_t) {
  d->skin_Engine = skin::Interface_Skin_Loading::Create();
  return d->skin_Engine != nullptr;
}
void Linux_Controller_Parts::Release_Skin_Engine() { d->skin_Engine.reset(); }
bool Linux_Controller_Parts::Load_All_Supported_Skin_Panels() {
  return d->skin_Engine && d->skin_Engine->Load_All_Supported_Skin_Panels_From_XML();
}
skin::Interface_Skin_Loading* Linux_Controller_Parts::Get_Interface_Skin_Loading() { return d->skin_Engine.get(); }
std::shared_ptr<skin::Skin_Animation_List> Linux_Controller_Parts::Get_Animation_Timer_Skin_Item_List() {
  return d->animation_List;
}
bool Linux_Controller_Parts::Animate_Skin_Items() {
  bool changed = d->animation_List->Mark_All_For_Animation_Update();
  if (changed && d->view) d->view->update();
  return changed;
}

// ------------------------------------------------------------------ main window

void Linux_Controller_Parts::Make_Main_Window() {
  if (d->window) return;
  skin::Skin_Size size{442, 290};
  if (d->skin_Engine)
    if (skin::Skin_Window_Multimode* tree = d->skin_Engine->Get_Main_Window_Ref()->Current())
      size = tree->Get_Encompasing_Window_Size();
  d->backpanel = std::make_unique<main_window::Window_Backpanel>(nullptr, &d->loop);
  d->window = std::make_unique<skin::Custom_Window>(200, 200, size.width, size.height);
  d->view = new main_window::Window_Backpanel_View(d->backpanel.get(), d->window.get());
  d->view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
  d->surface = std::make_unique<main_window::Skinnable_View_Backpanel_Surface>(*d->view);
  d->backpanel->Set_Skin_Surface(d->surface.get());
  d->backpanel->Initialize();
  d->view->Initialize();
}

bool Linux_Controller_Parts::Has_Window() { return d->window != nullptr; }
bool Linux_Controller_Parts::Has_Backpanel() { return d->backpanel != nullptr; }
QWidget* Linux_Controller_Parts::Main_Window_Widget() { return d->window.get(); }
QWidget* Linux_Controller_Parts::Main_Window_View() { return d->view; }

void Linux_Controller_Parts::Backpanel_Nib_Handshake() {
  if (d->backpanel && !d->backpanel->Get_Has_Finished_Awake_From_Nib_Handshake())
    d->backpanel->Init_From_File_Owner_Nib_Handshake(d->controller, nullptr);
}
void Linux_Controller_Parts::Backpanel_Will_Finish_Handshake() {
  if (d->backpanel && !d->backpanel->Get_Has_Finished_App_Will_Finish_Launching_Handshake())
    d->backpanel->Init_From_App_Will_Finish_Launching_Handshake(d->controller, nullptr);
}
bool Linux_Controller_Parts::Backpanel_Needs_More_Handshakes() {
  // This edition has no drawer manager: the back panel's wish for one is not a reason to ask again.
  return false;
}
void Linux_Controller_Parts::Backpanel_Final_Handshake() {
  if (d->backpanel) d->backpanel->Init_From_App_Final_Launching_Handshakes(d->controller, nullptr);
}

void Linux_Controller_Parts::Backpanel_Attach_Phase(int phase) {
  main_window::Window_Backpanel* b = d->backpanel.get();
  main_window::Window_Backpanel_View* v = d->view;
  if (!b || !v) return;
  switch (phase) {
    case 0:
      b->Detach_Other_Buttons_Skin_Version_2();
      b->Detach_Close_Zoom_Minimize_Window_Buttons();
      break;
    case 2:
      b->Set_Mac_Specific_Realignment_For_Known_Window_Items();
      b->Set_Default_Hidden_Object_States_For_Known_Window_Items();
      break;
    case 3:
      b->Initialize_Window_Dynamic_Shape_Skin_V1();
      b->Attach_Close_Zoom_Minimize_Window_Buttons();
      b->Attach_Other_Buttons_Skin_Version_2();
      v->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::string("Window_Backpanel"));
      v->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
      b->Set_GUI_States_Internet_Connectivity();
      break;
    case 4:
      b->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
      v->Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap();
      break;
    case 5:
      v->Attach_Deferred_Skin_View_Items();
      b->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
      break;
    case 6:
      b->Change_State_Via_Enum_For_All_Service_Panels();
      b->initSkinStates();
      break;
    default:
      break;
  }
}

void Linux_Controller_Parts::Window_Order_Out() {
  if (d->window) d->window->hide();
}
void Linux_Controller_Parts::Window_Make_Key_And_Order_Front() {
  if (!d->window) return;
  d->window->Set_Window_Almost_Ready_To_Reveal(true);
  d->window->makeKeyAndOrderFront();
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
void Linux_Controller_Parts::Backpanel_Slow_Periodic_Tasks() {
  if (d->view) d->view->Perform_Slow_Periodic_Tasks();
}
void Linux_Controller_Parts::Backpanel_Set_Internet_Connectivity(bool valid_Tcpip_Result) {
  if (d->backpanel) d->backpanel->Set_GUI_States_Internet_Connectivity(true, valid_Tcpip_Result);
}
void Linux_Controller_Parts::Backpanel_Set_Internet_Connectivity_Possible(bool possible) {
  if (d->backpanel) d->backpanel->Set_GUI_States_Internet_Connectivity_Possible_OS_Devices(possible);
}
devices::Device_Manager_Window* Linux_Controller_Parts::Get_Device_Manager_Window() { return d->backpanel.get(); }

// ------------------------------------------------------------------ devices

void Linux_Controller_Parts::Backpanel_Initialize_Post_Launch() {
  // The vendor table is built when the manager is first made: the controller classes first.
  if (!devices::DeviceControllerFactory::isRegistered("WiMAXDeviceController"))
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController", [](fnd::RunLoop* loop) {
      return std::static_pointer_cast<devices::DeviceController>(std::make_shared<wimax::WiMAXDeviceController>(loop));
    });
  if (!devices::DeviceControllerFactory::isRegistered("SierraDeviceController"))
    devices::SierraDeviceController::registerClass();
  // The device controllers find their connection profiles (the carrier's WiMAX profile among
  // them) through the profile manager's services.
  if (!d->profile_Services_Registered) pgs::Device_Subsystem_Services::Register();
  d->profile_Services_Registered = true;
  d->device_Manager = &devices::NQLDeviceManager::sharedDeviceManager();
  d->device_Source = std::make_unique<main_window::NQL_Backpanel_Device_Source>(*d->device_Manager);
  if (d->backpanel) d->backpanel->Initialize_Post_Launch(d->device_Source.get());
}

void Linux_Controller_Parts::Start_Device_Manager() {
  if (!d->device_Manager) d->device_Manager = &devices::NQLDeviceManager::sharedDeviceManager();
}

void Linux_Controller_Parts::Make_Hardware_Registration_Callbacks() {
  if (!d->usb && d->device_Manager) Start_Simulated_WiMAX_World();
  if (!d->usb && d->device_Manager)
    d->usb = std::make_unique<devices::Hardware_Registration_Callbacks>(d->device_Manager, nullptr, &d->loop);
}

void Linux_Controller_Parts::Start_Simulated_WiMAX_World() {
  if (d->wimax_World) return;
  std::vector<std::string> problems;
  d->wimax_World = sim::wimax::Simulated_WiMAX_World::startFromEnvironment(&problems);
  if (!d->wimax_World) return;
  auto log = [this](const std::string& line) {
    if (d->controller) d->controller->Log_Error(line, "");
  };
  log("Simulated WiMAX network started");
  for (const std::string& problem : problems) log("Simulated WiMAX network: " + problem);
  if (!d->wimax_World->caPath().empty()) wimax::WiMAX_Trust_Anchors::addSimulatedWorldAnchor(d->wimax_World->caPath());
}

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
  QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  if (with_Continue) box.addButton(QStringLiteral("Continue"), QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == quit;
}

int Linux_Controller_Parts::Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                          bool allow_Cancel) {
  return app::NQLAlert::displayAlert_withInfo(message, info, allow_Ignore, allow_Cancel);
}

void Linux_Controller_Parts::Run_Abort_Panel(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Alert"), QString::fromStdString(text));
  box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  box.exec();
}

void Linux_Controller_Parts::Registry_Alert(const std::string& which, int number) {
  app::Controller_Alerts_And_Text alerts;
  if (which == "Open_Reinstall_Application_Alert") alerts.Open_Reinstall_Application_Alert();
  else if (which == "Open_Cached_Preferences_Deleted_Alert") alerts.Open_Cached_Preferences_Deleted_Alert();
  else if (which == "Open_Preferences_Bad_Permissions_Alert") alerts.Open_Preferences_Bad_Permissions_Alert();
  else if (which == "Open_Registry_Missing_Or_Not_Creatable_Alert") alerts.Open_Registry_Missing_Or_Not_Creatable_Alert(number);
}

// ------------------------------------------------------------------ edition

std::string Linux_Controller_Parts::Diagnostics_Service_Path() {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->pathForAuxiliaryExecutable("fieldprobe") : std::string();
}

void Linux_Controller_Parts::Open_URL(const std::string& url) {
  QUrl u(QString::fromStdString(url));
  if (u.scheme() == QStringLiteral("http") || u.scheme() == QStringLiteral("https")) QDesktopServices::openUrl(u);
}

}  // namespace application
