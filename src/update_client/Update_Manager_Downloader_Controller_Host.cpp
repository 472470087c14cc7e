/*
 * Carries the downloader's requests to the rest of the application: dialogs, texts, settings, the
 * web browser and the controller. Each controller call looks up the role it needs at that moment
 * and keeps no pointer, so a controller may appear or go away between calls. When the role is
 * missing, questions get a fixed answer chosen per method, and reports or commands are dropped
 * silently. Progress and failure data are copied field by field into the application's own
 * structures before they are handed over.
 */
#include "update_client/Update_Manager_Downloader_Controller_Host.h"

#include "app_services/Commandline_Task_Runner.h"
#include "app_services/NQLAlert.h"
#include "app_services/Not_Available.h"
#include "controller_api/Controller_CCS_Request_Services.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Check_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Bundle.h"
#include "settings_and_logs/NQLSettings.h"

namespace update_client {

using app::Commandline_Task_Runner;

// Returns the dialog's integer answer unchanged, so its meaning is set by NQLAlert. The two flags
// are adjacent booleans, and exchanging them would compile without complaint.
int Update_Manager_Downloader_Controller_Host::Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                                             bool allow_Cancel, const std::string& default_Button,
                                                             const std::string& other_Button) {
  return app::NQLAlert::displayDialogAlert(message, info, allow_Ignore, allow_Cancel, default_Button, other_Button);
}

std::string Update_Manager_Downloader_Controller_Host::Text(const std::string& key) { return app::Controller_Text(key); }

bool Update_Manager_Downloader_Controller_Host::Determine_All_Modems_Offline() {
  auto* controller = app::Controller_Role<app::Controller_Main_Window_View_Services>();
  // Without a controller the answer is true, so the modems count as offline. This is the opposite
  // default to the device mark query below, which answers false.
  return !controller || controller->Determine_All_Modems_Offline();
}

void Update_Manager_Downloader_Controller_Host::Set_All_Active_Modems_Offline() {
  if (auto* controller = app::Controller_Role<app::Controller_Update_Services>()) controller->Set_All_Active_Modems_Offline();
}

// The controller shows the report: in the selection window's rows or in the download progress window.
void Update_Manager_Downloader_Controller_Host::Update_Download_Progress_Window(const Progress_Bar_List_Item& item) {
  // Builds a separate report so that the controller side does not need the downloader's record
  // types. A field added to Progress_Record reaches the window only if it is also copied here.
  auto* controller = app::Controller_Role<app::Controller_Update_Check_Services>();
  if (!controller) return;
  const Progress_Record& p = item.progress;
  app::Update_Check_Progress_Item report;
  report.semi_Unique_Identifier = p.semi_Unique_Identifier;
  // The server's file name may be missing in the record. The report has a plain string, so a
  // missing name and an empty one look the same to the window.
  report.server_Filename = p.server_Filename.value_or(std::string());
  report.user_Descriptive_Download_Type = p.user_Descriptive_Download_Type;
  report.current_Total_Bytes = p.current_Total_Bytes;
  report.expected_Total_Bytes = p.expected_Total_Bytes;
  report.expected_Content_Length = p.expected_Content_Length;
  report.expected_Content_Length_Valid = p.expected_Content_Length_Valid;
  report.update_Mode = p.update_Mode;
  report.needs_Window_Addition = p.needs_Window_Addition;
  report.disable_Separate_Progress_Dialogs = p.disable_Separate_Progress_Dialogs;
  report.item_Service_ID = p.item_Service_ID;
  // The package id is split into its main and offset parts, here and in the failure report, so
  // both describe a package in the same way.
  report.item_Package_Main = p.item_Package_Id.main;
  report.item_Package_Offset = p.item_Package_Id.offset;
  report.item_Serial_Number = p.item_Serial_Number;
  report.item_Serial_Number_Timestamp = p.item_Serial_Number_Timestamp;
  // These values come from the list item around the progress record, not from the record itself.
  report.is_Final_Call = item.is_Final_Call;
  report.is_Final_Call_Receive_Status = item.is_Final_Call_Receive_Status;
  report.total_Seconds = static_cast<float>(item.total_Seconds);
  controller->Update_Download_Progress_Window(report);
}

void Update_Manager_Downloader_Controller_Host::Set_Window_For_CCS_User_Selection_Failed(const Progress_Record& progress,
                                                                                        std::uint32_t transfer_State,
                                                                                        std::uint64_t total_Bytes_Received,
                                                                                        const Other_Results_Rec& other_Results,
                                                                                        bool user_Abort) {
  // The download progress window marks the failed line itself (its final report); an update whose
  // progress shows in the selection window's rows is marked there.
  auto* controller = app::Controller_Role<app::Controller_Update_Check_Services>();
  if (!controller || !progress.disable_Separate_Progress_Dialogs) return;
  app::Update_Selection_Failure failure;
  // The identifier, serial number, timestamp and package id are the same values that the progress
  // reports carry, so a failure can be matched to the update whose progress was shown earlier.
  failure.semi_Unique_Identifier = progress.semi_Unique_Identifier;
  failure.item_Serial_Number = progress.item_Serial_Number;
  failure.item_Serial_Number_Timestamp = progress.item_Serial_Number_Timestamp;
  failure.item_Package_Main = progress.item_Package_Id.main;
  failure.item_Package_Offset = progress.item_Package_Id.offset;
  failure.item_Service_Id = static_cast<std::uint32_t>(progress.item_Service_ID);
  failure.transfer_State = transfer_State;
  failure.total_Bytes_Received = total_Bytes_Received;
  failure.initial_HTTP_Result_Set = other_Results.initial_HTTP_Result_Set;
  failure.initial_HTTP_Result = other_Results.initial_HTTP_Result;
  failure.final_HTTP_Response = other_Results.final_HTTP_Response;
  failure.user_Abort = user_Abort;
  controller->Set_Window_For_CCS_User_Selection_Failed(failure);
}

// Names no update: the call carries no data, and choosing the affected rows is left to the
// controller.
void Update_Manager_Downloader_Controller_Host::Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() {
  if (auto* controller = app::Controller_Role<app::Controller_Update_Check_Services>())
    controller->Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted();
}

// Without a controller the first-launch rule does not apply: answered as contacted before.
bool Update_Manager_Downloader_Controller_Host::Get_Has_Ever_Contacted_CCS_Before() {
  auto* controller = app::Controller_Role<app::Controller_Update_Check_Services>();
  return !controller || controller->Get_Has_Ever_Contacted_CCS_Before();
}

// The device marks are the current device's own, through the controller (nothing without one).
bool Update_Manager_Downloader_Controller_Host::Is_Device_Marked_Updating() {
  auto* controller = app::Controller_Role<app::Controller_Update_Services>();
  // The null test comes first, so a missing controller gives false and the device counts as not
  // updating.
  return controller && controller->Get_Current_Device_Marked_Updating();
}

void Update_Manager_Downloader_Controller_Host::Mark_Device_Updating(bool updating) {
  if (auto* controller = app::Controller_Role<app::Controller_Update_Services>())
    controller->Set_Current_Device_Marked_Updating(updating);
}

bool Update_Manager_Downloader_Controller_Host::Is_Skin_Choice_Product_Ostrowave() {
  auto* controller = app::Controller_Role<app::Controller_CCS_Request_Services>();
  // Answers false when no controller can be asked.
  return controller && controller->Is_Skin_Choice_Product_Ostrowave();
}

std::uint32_t Update_Manager_Downloader_Controller_Host::Update_Mode() {
  // A negative setting is raised to 0 before the conversion. Without that, -1 would become
  // 4294967295 as an unsigned mode.
  return static_cast<std::uint32_t>(std::max(0, sal::NQLSettings::updateMode()));
}

// Takes the executable's name from the main bundle. A missing bundle and an empty name both give
// "Unknown", so the caller never receives an empty string.
std::string Update_Manager_Downloader_Controller_Host::Application_Name() {
  auto bundle = fnd::Bundle::mainBundle();
  if (!bundle) return "Unknown";
  const std::string name = bundle->objectForInfoDictionaryKey("CFBundleExecutable").toString();
  return name.empty() ? "Unknown" : name;
}

bool Update_Manager_Downloader_Controller_Host::Open_Web_Page(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  // Only the first of the seven slots is filled; the other six are missing values. The URL travels
  // as one argument of its own and is not joined into a command string.
  const std::optional<std::string> arguments[7] = {url};
  // The task record is not a local, so it outlives this call, and each new page uses the same
  // record. The result is the runner's answer to the launch and says nothing about whether the
  // page loaded.
  return Commandline_Task_Runner::Launch_Commandline_Task(&browser_Task, "/usr/bin/xdg-open", arguments, true);
}

// Without a controller this does nothing and returns, so code after the call must not assume that
// the application has ended.
void Update_Manager_Downloader_Controller_Host::Terminate_Application() {
  if (auto* controller = app::Controller_Role<app::Controller_Dialog_Services>()) controller->Terminate_Application();
}

}  // namespace update_client
