#include "update_client/Update_Manager_Downloader_Controller_Host.h"

#include "app_services/NQLAlert.h"
#include "app_services/Not_Available.h"
#include "controller_api/Controller_CCS_Request_Services.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Bundle.h"
#include "settings_and_logs/NQLSettings.h"
#include "update_client/Commandline_Task_Runner.h"

namespace update_client {

int Update_Manager_Downloader_Controller_Host::Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                                             bool allow_Cancel, const std::string& default_Button,
                                                             const std::string& other_Button) {
  return app::NQLAlert::displayDialogAlert(message, info, allow_Ignore, allow_Cancel, default_Button, other_Button);
}

std::string Update_Manager_Downloader_Controller_Host::Text(const std::string& key) { return app::Controller_Text(key); }

bool Update_Manager_Downloader_Controller_Host::Determine_All_Modems_Offline() {
  auto* controller = app::Controller_Role<app::Controller_Main_Window_View_Services>();
  return !controller || controller->Determine_All_Modems_Offline();
}

void Update_Manager_Downloader_Controller_Host::Set_All_Active_Modems_Offline() {
  if (auto* controller = app::Controller_Role<app::Controller_Update_Services>()) controller->Set_All_Active_Modems_Offline();
}

void Update_Manager_Downloader_Controller_Host::Update_Download_Progress_Window(const Progress_Bar_List_Item& item) {
  if (!progress_Window) progress_Window = std::make_unique<update_client::Update_Download_Progress_Window>();
  progress_Window->Update_Download_Progress(item);
}

void Update_Manager_Downloader_Controller_Host::Set_Window_For_CCS_User_Selection_Failed(const Progress_Record& progress,
                                                                                        std::uint32_t, std::uint64_t,
                                                                                        const Other_Results_Rec&, bool) {
  // The download progress window marks the failed line itself (its final report); the selection
  // window belongs to the permission dialogs.
  app::Not_Available_In_This_Build("Update permission dialogs", "Set_Window_For_CCS_User_Selection_Failed", false);
}

void Update_Manager_Downloader_Controller_Host::Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() {
  app::Not_Available_In_This_Build("Update permission dialogs", "Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted", false);
}

bool Update_Manager_Downloader_Controller_Host::Get_Has_Ever_Contacted_CCS_Before() { return true; }

bool Update_Manager_Downloader_Controller_Host::Is_Skin_Choice_Product_Ostrowave() {
  auto* controller = app::Controller_Role<app::Controller_CCS_Request_Services>();
  return controller && controller->Is_Skin_Choice_Product_Ostrowave();
}

std::uint32_t Update_Manager_Downloader_Controller_Host::Update_Mode() {
  return static_cast<std::uint32_t>(std::max(0, sal::NQLSettings::updateMode()));
}

std::string Update_Manager_Downloader_Controller_Host::Application_Name() {
  auto bundle = fnd::Bundle::mainBundle();
  if (!bundle) return "Unknown";
  const std::string name = bundle->objectForInfoDictionaryKey("CFBundleExecutable").toString();
  return name.empty() ? "Unknown" : name;
}

bool Update_Manager_Downloader_Controller_Host::Open_Web_Page(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  const std::optional<std::string> arguments[7] = {url};
  return Commandline_Task_Runner::Launch_Commandline_Task(&browser_Task, "/usr/bin/xdg-open", arguments, true);
}

void Update_Manager_Downloader_Controller_Host::Terminate_Application() {
  if (auto* controller = app::Controller_Role<app::Controller_Dialog_Services>()) controller->Terminate_Application();
}

}  // namespace update_client
