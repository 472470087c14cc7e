// TarvelCMAppDelegate: what the CCS request builder asks of the controller.
#include "app_services/Not_Available.h"
#include "application/TarvelCMAppDelegate.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"
#include "update_content/Update_Manager_Receipts.h"

namespace application {

std::string TarvelCMAppDelegate::Get_Md5_GUI_Product_Claimed_Install_Date() {
  return md5_GUI_Product_Claimed_Install_Date.value_or(std::string());
}

sal::Installation_Global_Id_Fingerprint* TarvelCMAppDelegate::Get_Installation_Eternal_Global_Registry() {
  return parts.Get_Installation_Eternal_Global_Registry();
}

std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Model_Driver_Version_String() {
  app::Not_Available_In_This_Build("Device driver versions", "Get_Current_Active_Device_Model_Driver_Version_String", false);
  return std::nullopt;
}

bool TarvelCMAppDelegate::Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t technology,
                                                                        const std::optional<std::string>& alias,
                                                                        std::optional<std::string>* server_Date,
                                                                        std::optional<fnd::Date>* date_Of_Last_Change) {
  if (server_Date) server_Date->reset();
  if (date_Of_Last_Change) date_Of_Last_Change->reset();
  update_content::Update_Manager_Receipts* receipts = parts.Get_Update_Manager_Receipts();
  return receipts && receipts->Get_CCS_Update_Installed_Technology_Good_Date(technology, alias, server_Date, date_Of_Last_Change);
}

}  // namespace application
