// The update windows the controller opens: the manual PRL and ERI windows from the menu, the
// configuration-server override dialog and the debugging reveal of the updates-found dialog and the
// selection window.

#include <memory>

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

}  // namespace

// The device of the PRL and ERI file windows: the current device when there is one that takes PRL
// updates and is not connected; otherwise the alert that says why not, and nullptr.
std::shared_ptr<devices::DeviceController> Linux_Controller_Parts::PRL_File_Window_Device() {
  devices::DeviceController* current = d->device_Manager ? d->device_Manager->currentDevice() : nullptr;
  if (!current) {
    Display_Alert("Device Not Found", "No device was found or selected yet for this command.", false, false);
    return nullptr;
  }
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
  std::shared_ptr<devices::DeviceController> device = PRL_File_Window_Device();
  if (!device || update_content::NQLDownloaderWindowController::isDownloaderWindowOpen()) return;
  // The ERI file changes how the device names its roaming state: the master lock's code first.
  pgs::Device_Dialogs* dialogs = Get_Device_Dialogs();
  if (!dialogs || dialogs->doMasterLockModal(device.get()) != 0) return;
  update_content::NQLDownloaderWindowController::sharedERIWindowController(device);
}

void Linux_Controller_Parts::Reveal_CCS_Override_Dialog() {
  update_content::Update_Manager_Dialog_CCS_Override dialog;
  dialog.Run_Dialog();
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
