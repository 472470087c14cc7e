// TarvelCMAppDelegate: what the package installer asks of the controller after an install.
#include "application/TarvelCMAppDelegate.h"

#include "app_services/Not_Available.h"

namespace application {

update_content::Update_Manager_Receipts* TarvelCMAppDelegate::Get_Update_Manager_Receipts() {
  return parts.Get_Update_Manager_Receipts();
}

// The content reloads of the delivered files belong to the controller's content loading, which
// this build does not have yet; the files are in place and are read at the next start.
void TarvelCMAppDelegate::Recognize_New_Updated_Preferred_Networks_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_Updated_Preferred_Networks_From_CCS", false);
}
void TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Locations_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_Updated_Wimax_Locations_From_CCS", false);
}
void TarvelCMAppDelegate::Recognize_New_Updated_Broadband_Networks_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_Updated_Broadband_Networks_From_CCS", false);
}
void TarvelCMAppDelegate::Recognize_New_General_Updates_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_General_Updates_From_CCS", false);
}
void TarvelCMAppDelegate::Recognize_New_Updated_Hotspots_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_Updated_Hotspots_From_CCS", false);
}
void TarvelCMAppDelegate::Recognize_New_Updated_Feature_File_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_Updated_Feature_File_From_CCS", false);
}
void TarvelCMAppDelegate::Recache_Number_Of_Firmware_Updates_Dormant() {
  app::Not_Available_In_This_Build("Content reload", "Recache_Number_Of_Firmware_Updates_Dormant", false);
}
void TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Profiles_From_CCS() {
  app::Not_Available_In_This_Build("Content reload", "Recognize_New_Updated_Wimax_Profiles_From_CCS", false);
}

std::optional<std::string> TarvelCMAppDelegate::Get_Receipt_For_Skin_For_Skin_Recache(const std::string&) {
  app::Not_Available_In_This_Build("Skin unzipper", "Get_Receipt_For_Skin_For_Skin_Recache", false);
  return std::nullopt;
}

}  // namespace application
