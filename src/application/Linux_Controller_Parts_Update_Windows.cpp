// The update windows the controller opens: the manual PRL and ERI windows from the menu, the
// configuration-server override dialog, the updates-found dialog and the update selection window of
// a check's permission step, and the debugging reveal of those two.

#include <memory>

#include "foundation/RunLoop.h"

#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_File_Downloader.h"

#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "profiles_and_gps/Device_Dialogs.h"
#include "update_content/windows/NQLDownloaderWindowController.h"
#include "update_content/windows/Update_Manager_Dialog_CCS_Accept.h"
#include "update_content/windows/Update_Manager_Dialog_CCS_Override.h"
#include "update_content/windows/Update_Manager_Window_CCS_Select.h"

namespace application {

namespace {

// The selection window of the debugging reveal: kept until the next reveal replaces it (it is not
// modal). Never deleted at exit, when the application object may already be gone.
update_content::Update_Manager_Window_CCS_Select* g_debug_Select_Window = nullptr;

// The selection window of the running check, kept after its result until the check closes it (the
// downloads' progress shows in its rows); the same rule at exit. Its automatic close is tested
// every second while armed.
update_content::Update_Manager_Window_CCS_Select* g_select_Window = nullptr;
std::shared_ptr<fnd::Timer> g_autoclose_Timer;

void Forget_Select_Window() {
  if (g_autoclose_Timer) g_autoclose_Timer->invalidate();
  g_autoclose_Timer.reset();
  if (!g_select_Window) return;
  g_select_Window->Delete_Window_Structures();
  delete g_select_Window;
  g_select_Window = nullptr;
}

}  // namespace

int Linux_Controller_Parts::Run_CCS_User_Accept_Dialog(std::uint32_t invisible_Update_Packages,
                                                       std::uint32_t visible_Update_Packages) {
  update_content::Update_Manager_Dialog_CCS_Accept dialog;
  // The counts first: loading the window shows them.
  dialog.Set_Visible_Update_Packages(visible_Update_Packages);
  dialog.Set_Invisible_Update_Packages(invisible_Update_Packages);
  if (!dialog.window()) return -1;
  return dialog.Run_Dialog();
}

void Linux_Controller_Parts::Open_CCS_User_Selection_Window(std::uint32_t invisible_Update_Packages,
                                                            std::uint32_t visible_Update_Packages) {
  Forget_Select_Window();
  g_select_Window = new update_content::Update_Manager_Window_CCS_Select();
  g_select_Window->Prepare_Window_To_Reveal(true, invisible_Update_Packages, visible_Update_Packages);
  g_select_Window->showWindow();
}

bool Linux_Controller_Parts::Has_CCS_User_Selection_Window() { return g_select_Window != nullptr; }

update_content::Update_Manager_Window_CCS_Select* Linux_Controller_Parts::Get_CCS_User_Selection_Window() const {
  return g_select_Window;
}

void Linux_Controller_Parts::Close_CCS_User_Selection_Window() { Forget_Select_Window(); }

void Linux_Controller_Parts::Set_CCS_User_Selection_Window_Closeable(bool closeable) {
  if (g_select_Window) g_select_Window->Set_Close_Window_User_Safe(closeable);
}

void Linux_Controller_Parts::Set_CCS_User_Selection_Window_Cancelable(bool cancelable) {
  if (g_select_Window) g_select_Window->Set_Cancel_Window_User_Safe(cancelable);
}

void Linux_Controller_Parts::Set_CCS_User_Selection_Window_Autoclose_Timer(double seconds) {
  if (!g_select_Window) return;
  g_select_Window->Set_Window_Autoclose_Timer(seconds);
  if (g_autoclose_Timer) g_autoclose_Timer->invalidate();
  g_autoclose_Timer = fnd::Timer::scheduled(1.0, true, [](fnd::Timer&) {
    if (g_select_Window && g_select_Window->Needs_Autoclose_Window_Now()) {
      g_select_Window->Close_Window_Really();
      Forget_Select_Window();
    }
  });
}

bool Linux_Controller_Parts::Get_CCS_User_Selection_Window_Is_Autoclosing_Soon() {
  return g_select_Window && g_select_Window->Get_Window_Is_Autoclosing_Soon();
}

void Linux_Controller_Parts::Mark_CCS_User_Selection_Window_Items_Aborted() {
  if (g_select_Window) g_select_Window->Mark_All_Abortable_Items_Aborted();
}

bool Linux_Controller_Parts::Show_CCS_User_Selection_Window_Progress(double percentage,
                                                                    const app::Update_Check_Progress_Item& report) {
  if (!g_select_Window || !g_select_Window->Get_Our_Window()) return false;
  g_select_Window->Update_Progress_Bar_Percentage(percentage, report.semi_Unique_Identifier, report.is_Final_Call,
                                                  report.is_Final_Call_Receive_Status, report.item_Serial_Number,
                                                  report.item_Serial_Number_Timestamp,
                                                  {report.item_Package_Main, report.item_Package_Offset},
                                                  static_cast<std::uint32_t>(report.item_Service_ID), false, 0, 0, nullptr, false);
  return g_select_Window->Get_User_Wants_Full_Abort();
}

void Linux_Controller_Parts::Abort_Update_Transfers(std::uint64_t semi_Unique_Identifier) {
  update_client::Update_Manager* manager = d->update_Manager.get();
  if (!manager) return;
  if (auto* downloader = dynamic_cast<update_client::Update_Manager_File_Downloader*>(manager->Get_Update_Manager_Downloader())) {
    downloader->Abort_Pending_Download_If_Possible(false, semi_Unique_Identifier);
    downloader->Abort_Pending_Download_If_Possible(true, 0);
  }
  if (update_client::Update_Manager_Support* engine = manager->Get_Update_Manager_Support())
    engine->Abort_Pending_Download_If_Possible(true, 0);
}

bool Linux_Controller_Parts::Show_CCS_User_Selection_Window_Failure(const app::Update_Selection_Failure& failure) {
  if (!g_select_Window || !g_select_Window->Get_Our_Window()) return false;
  update_content::Transfer_Result_Flags flags;
  flags.initial_HTTP_Result_Set = failure.initial_HTTP_Result_Set;
  flags.initial_HTTP_Result = failure.initial_HTTP_Result;
  flags.final_HTTP_Response = failure.final_HTTP_Response;
  g_select_Window->Update_Progress_Bar_Percentage(0.0, failure.semi_Unique_Identifier, true, false, failure.item_Serial_Number,
                                                  failure.item_Serial_Number_Timestamp,
                                                  {failure.item_Package_Main, failure.item_Package_Offset},
                                                  failure.item_Service_Id, true, failure.transfer_State,
                                                  failure.total_Bytes_Received, &flags, failure.user_Abort);
  return g_select_Window->Get_User_Wants_Full_Abort();
}

// The device of the PRL and ERI file windows: the current device when there is one that takes PRL
// updates and is not connected; otherwise the alert that says why not, and nullptr.
devices::DeviceController* Linux_Controller_Parts::Current_Device_Or_Alert() {
  devices::DeviceController* current = d->device_Manager ? d->device_Manager->currentDevice() : nullptr;
  if (!current) Display_Alert("Device Not Found", "No device was found or selected yet for this command.", false, false);
  return current;
}

std::shared_ptr<devices::DeviceController> Linux_Controller_Parts::PRL_File_Window_Device() {
  devices::DeviceController* current = Current_Device_Or_Alert();
  if (!current) return nullptr;
  if (!current->supportsUpdatePRL()) {
    Display_Alert("Unsupported Device.",
                  "This device or mode does not support PRL updates. If this is a Dual-Mode device, please switch to 3G "
                  "mode and try again.",
                  false, false);
    return nullptr;
  }
  if (current->isConnected()) {
    Display_Alert("The device is currently connected.",
                  "This function only works when there is no active connection. Please click the Disconnect button and "
                  "try again.",
                  false, false);
    return nullptr;
  }
  return current->weak_from_this().lock();
}

void Linux_Controller_Parts::Open_Update_PRL_Window() {
  std::shared_ptr<devices::DeviceController> device = PRL_File_Window_Device();
  if (!device || update_content::NQLDownloaderWindowController::isDownloaderWindowOpen()) return;
  update_content::NQLDownloaderWindowController::sharedPRLWindowController(device);
}

void Linux_Controller_Parts::Open_ERI_Window() {
  // Only the master lock guards the ERI file; without a device no code can pass it, so the user is
  // told that instead of being asked for one.
  devices::DeviceController* current = Current_Device_Or_Alert();
  if (!current) return;
  std::shared_ptr<devices::DeviceController> device = current->weak_from_this().lock();
  if (!device || update_content::NQLDownloaderWindowController::isDownloaderWindowOpen()) return;
  // The ERI file changes how the device names its roaming state: the master lock's code first.
  pgs::Device_Dialogs* dialogs = Get_Device_Dialogs();
  if (!dialogs || dialogs->doMasterLockModal(device.get()) != 0) return;
  update_content::NQLDownloaderWindowController::sharedERIWindowController(device);
}

int Linux_Controller_Parts::Reveal_CCS_Override_Dialog() {
  update_content::Update_Manager_Dialog_CCS_Override dialog;
  return dialog.Run_Dialog();
}

void Linux_Controller_Parts::Reveal_Debug_CCS_User_Accept_Windows() {
  update_content::Update_Manager_Dialog_CCS_Accept dialog;
  dialog.Set_Visible_Update_Packages(8);
  dialog.Set_Invisible_Update_Packages(0);
  if (dialog.Run_Dialog() != update_content::Update_Manager_Dialog_CCS_Accept::kResult_Custom) return;
  delete g_debug_Select_Window;
  g_debug_Select_Window = new update_content::Update_Manager_Window_CCS_Select();
  g_debug_Select_Window->Set_Use_Synthetic_Debug_Data(true);
  g_debug_Select_Window->Prepare_Window_To_Reveal(false, 0, 8);
  g_debug_Select_Window->showWindow();
}

}  // namespace application
