// Linux_Controller_Parts: the settings dialog, the event history window and the WiMAX device
// settings window, as the controller's menu actions open them.

#include "app_services/Not_Available.h"
#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "main_window/Window_Backpanel.h"
#include "settings_and_logs/NQLEventHistoryManagerWindowController.h"
#include "settings_and_logs/NQLSettingsWindowController.h"
#include "wimax/NQLDeviceSettingsWiMAX.h"
#include "wimax/WiMAXDeviceController.h"

namespace application {

void Linux_Controller_Parts::Open_Settings_Window() {
  std::shared_ptr<devices::DeviceController> device;
  if (d->backpanel && d->device_Manager)
    if (devices::DeviceController* current = d->device_Manager->currentDevice()) device = current->shared_from_this();
  sal::NQLSettingsWindowController::sharedWindowController_withAppDelegate(device);
  // The panels follow what the dialog changed.
  if (d->backpanel) d->backpanel->Change_State_Via_Enum_For_All_Service_Panels();
}

void Linux_Controller_Parts::Open_Event_History_Window() {
  sal::NQLEventHistoryManagerWindowController::sharedWindowController();
}

}  // namespace application
