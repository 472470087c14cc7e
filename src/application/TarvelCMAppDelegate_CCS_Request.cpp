// TarvelCMAppDelegate: what the CCS request builder asks of the controller.
#include "app_services/Not_Available.h"
#include "application/TarvelCMAppDelegate.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"

namespace application {

std::string TarvelCMAppDelegate::Get_Md5_GUI_Product_Claimed_Install_Date() {
  sal::Installation_Global_Id_Fingerprint* identity = Get_Installation_Eternal_Global_Registry();
  std::optional<std::string> claimed;
  if (!identity || !identity->Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(nullptr, &claimed, nullptr)) return {};
  return claimed.value_or("");
}

sal::Installation_Global_Id_Fingerprint* TarvelCMAppDelegate::Get_Installation_Eternal_Global_Registry() {
  if (!installation_Identity) installation_Identity = std::make_shared<sal::Installation_Global_Id_Fingerprint>();
  return installation_Identity.get();
}

std::optional<std::string> TarvelCMAppDelegate::Get_Current_Active_Device_Model_Driver_Version_String() {
  app::Not_Available_In_This_Build("Device driver versions", "Get_Current_Active_Device_Model_Driver_Version_String", false);
  return std::nullopt;
}

bool TarvelCMAppDelegate::Get_CCS_Update_Installed_Technology_Good_Date(std::uint32_t, const std::optional<std::string>&,
                                                                        std::optional<std::string>*,
                                                                        std::optional<fnd::Date>*) {
  app::Not_Available_In_This_Build("Receipts database", "Get_CCS_Update_Installed_Technology_Good_Date", false);
  return false;
}

}  // namespace application
