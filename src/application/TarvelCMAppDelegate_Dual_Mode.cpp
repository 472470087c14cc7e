// TarvelCMAppDelegate: switching a dual-mode modem between its 3G and WiMAX sides, service updates
// over the air (OMA, IOTA) after the user's confirmation, activation, and the main window view's
// forwarders of device states.

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Strings.h"

namespace application {

namespace {
// Technologies of the main window's automatic mode.
constexpr int kTechnology_WiMAX = 1;
// These values are handed to the panel as they are, both as modes and as preferred technologies,
// so they must keep matching its numbering.
constexpr int kTechnology_3G = 2;
}  // namespace

// --- switching a dual-mode modem -----------------------------------------------------------------

void TarvelCMAppDelegate::switchToCDMA() {
  // The device manager is told of the switch before the panel changes mode. switchToWiMAX has no
  // such step.
  parts.Device_Manager_Set_Switching_To_3g(true);
  // If the panel may leave automatic mode, the 3G mode is selected outright. Otherwise automatic
  // mode stays and only its preferred technology changes, which is recorded first and then
  // selected.
  if (parts.Backpanel_Allow_Panel_Swap_From_Auto_3g_4g()) {
    parts.Backpanel_Select_Mode(kTechnology_3G);
  } else {
    Set_Main_Window_Dominate_Auto_Technology(kTechnology_3G);
    parts.Backpanel_Select_Auto_Mode_Preferring(kTechnology_3G);
  }
}

void TarvelCMAppDelegate::switchToWiMAX() {
  if (parts.Backpanel_Allow_Panel_Swap_From_Auto_3g_4g()) {
    parts.Backpanel_Select_Mode(kTechnology_WiMAX);
  } else {
    Set_Main_Window_Dominate_Auto_Technology(kTechnology_WiMAX);
    parts.Backpanel_Select_Auto_Mode_Preferring(kTechnology_WiMAX);
  }
}

void TarvelCMAppDelegate::Recognize_New_Device_States_And_Reorg_Views() {
  if (parts.Has_Backpanel()) parts.Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views();
}

void TarvelCMAppDelegate::Set_Main_Window_Dominate_Auto_Technology(int technology) {
  if (parts.Has_Backpanel()) parts.Backpanel_Set_Dominate_Auto_Technology(technology);
}

// False means no panel or no count for this key, and *states is then left untouched. A null states
// pointer is allowed when only the answer matters.
bool TarvelCMAppDelegate::Get_Total_Abstract_States_For_Image_In_Panel(const std::string& item_Key, int32_t* states) {
  if (!parts.Has_Backpanel()) return false;
  std::optional<std::uint32_t> total = parts.Backpanel_Total_Abstract_States_For_Image(item_Key);
  if (!total) return false;
  if (states) *states = static_cast<int32_t>(*total);
  return true;
}

// --- service updates and activation --------------------------------------------------------------

bool TarvelCMAppDelegate::Confirm_Service_Update() {
  Close_Splash_Screen_If_Visible();
  const std::string text = Get_Multilanguage_String_Insert_Network_Service("SERVICE_UPDATE");
  // An alert result of 0 is taken as consent; any other result stops the update. The splash screen
  // is closed before the question is shown.
  return parts.Display_Alert("Update Notification", text, false, true) == 0;
}

void TarvelCMAppDelegate::doOMAType(unsigned type) {
  if (!Confirm_Service_Update()) return;
  parts.Device_Manager_Start_OMA_Type(type);
}

void TarvelCMAppDelegate::doIOTA(devices::DeviceController* device) {
  if (!Confirm_Service_Update()) return;
  parts.Device_Manager_Start_IOTA();
}

void TarvelCMAppDelegate::doManualActivateDevice(devices::DeviceController* device) {
  // The alert is only for a missing device. Called with a device this does nothing, so the calls
  // from doActivateDevice that pass one end quietly.
  if (device) return;
  const std::string title = fnd::substitute("%@ :", Get_Multilanguage_String("kNote"));
  parts.Display_Alert(title, Get_Multilanguage_String("kNoDeviceForCommandAlert"), false, false);
}

void TarvelCMAppDelegate::doDeviceSelfActivation(devices::DeviceController* device) {
  if (parts.Has_Backpanel() && device) {
    Device_Activation_Facts facts = parts.Device_Activation(device);
    parts.Device_Manager_Device_Supports_DSA(facts.vendor_ID, facts.product_ID);
  }
  doActivateDevice(device);
}

void TarvelCMAppDelegate::doActivateDevice(devices::DeviceController* device) {
  if (!parts.Has_Backpanel()) return;
  Device_Activation_Facts facts = parts.Device_Activation(device);
  // Passes nullptr on purpose, even for a device whose facts are not present, because only a null
  // device brings up the alert.
  if (!device || !facts.present) {
    doManualActivateDevice(nullptr);
    return;
  }
  if (Is_Skin_Choice_Kestrel_Canada()) {
    doManualActivateDevice(device);
    return;
  }
  // OMA comes before IOTA: a device that supports both is updated by OMA only, and a refusal by
  // the user does not lead on to IOTA.
  if (facts.supports_OMA) {
    if (Confirm_Service_Update()) parts.Device_Manager_Start_OMA_Type(1);
    return;
  }
  // With the value 24 the user is asked first. With any other value, IOTA starts without a
  // question if the device is already activated, and otherwise nothing is started.
  if (facts.supports_IOTA == 24) {
    if (Confirm_Service_Update()) parts.Device_Start_IOTA(device);
  } else if (facts.is_Activated) {
    parts.Device_Start_IOTA(device);
  } else {
    doManualActivateDevice(device);
  }
}

void TarvelCMAppDelegate::doEnableCurrentDevcie() {
  // The current device, ready or not: a disabled device is not ready, and it is the one to enable.
  devices::DeviceController* device = parts.Current_Device_Controller();
  if (!device) return;
  // The enabling call sits inside the log argument, so removing this log line would also stop the
  // device from being enabled. A true result is logged as 4G, a false one as 3G.
  Log_Error(parts.Device_Enable(device) ? "Enable 4G Device" : "Enable 3G Device", "");
}

void TarvelCMAppDelegate::Set_Prl_Update_Recent_Result(int result, bool from_Device_Manager) {
  prl_Update_Recent_Result = result;
  // The busy counter goes down only for a non-zero result from the device manager, and only if
  // there were marks to clear according to the call. The result itself is stored in every case.
  if (from_Device_Manager && result != 0 && parts.Device_Manager_Clear_Current_Device_Update_Marks())
    Decrement_Prl_Or_Firmware_Busy_Counter();
}

}  // namespace application
