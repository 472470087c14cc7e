// TarvelCMAppDelegate: what the CCS request builder asks of the controller.
#include "application/TarvelCMAppDelegate.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"
#include "update_content/Update_Manager_Receipts.h"

namespace application {

// An unset date comes back as an empty string, so the caller cannot tell it from a stored empty
// one.
std::string TarvelCMAppDelegate::Get_Md5_GUI_Product_Claimed_Install_Date() {
  return md5_GUI_Product_Claimed_Install_Date.value_or(std::string());
}

sal::Installation_Global_Id_Fingerprint* TarvelCMAppDelegate::Get_Installation_Eternal_Global_Registry() {
  return parts.Get_Installation_Eternal_Global_Registry();
}

// Gives manufacturer, model and driver version joined by "%7C", the URL form of a vertical bar.
// Manufacturer and version must both be non-empty, but a missing model only leaves its field
// empty: "Acme", no model and "1.2" give "Acme%7C%7C1.2" before the escaping step.
std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Model_Driver_Version_String() {
  Device_Update_Parts* updates = parts.Get_Device_Update_Parts();
  if (!updates) return std::nullopt;
  const Update_Device_Facts device = updates->Update_Device(Update_Device_Role::Ready);
  if (!device.present || !device.driver_Version || device.driver_Version->empty() || !device.manufacturer ||
      device.manufacturer->empty())
    return std::nullopt;
  return Escape_Temp_String_For_URL_CCS_Paranoia(*device.manufacturer + "%7C" + device.model.value_or(std::string()) +
                                                 "%7C" + *device.driver_Version);
}

bool TarvelCMAppDelegate::Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t technology,
                                                                        const std::optional<std::string>& alias,
                                                                        std::optional<std::string>* server_Date,
                                                                        std::optional<fnd::Date>* date_Of_Last_Change) {
  // Both outputs are cleared before the lookup, so after a false answer the caller holds no dates
  // from an earlier call. Either pointer may be null.
  if (server_Date) server_Date->reset();
  if (date_Of_Last_Change) date_Of_Last_Change->reset();
  update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
  // Without a receipts manager the answer is false and the outputs stay cleared.
  return receipts && receipts->Get_CCS_Update_Installed_Technology_Good_Date(technology, alias, server_Date, date_Of_Last_Change);
}

}  // namespace application
