/*
 * Holds one fixed row of names, ids and library class for each update technology number and
 * answers questions about a number from it. The library test and the bundle name read the row, so
 * they follow changes to the table. The service-request test and the loader names are separate
 * switches over the bare numbers and must be kept in step by hand. No function here changes any
 * state, and a number above the last one gives an empty, false or null answer.
 */
#include "update_client/Update_Technology_Type.h"

namespace update_client {

// Returns a copy of the row, vectors included, so callers may keep or alter it. The character
// pointers refer to string literals and stay valid after the copy is gone.
std::optional<Update_Technology_Info> Get_Update_Technology_Info(Update_Technology_Type technology) {
  // A row's position is its technology number: PRL must stay at index 19 because
  // k_Update_PRL_Update is 19. Inserting or reordering rows shifts the answers for the numbers
  // behind them.
  static const Update_Technology_Info rows[] = {
      {"k_Update_None", "undefined", "undefined", {}, {}, nullptr},
      {"k_Update_Preferred_Networks_Update", "Preferred Networks", "WiFi Profiles Updates", {"PrefNets"}, {"PrefNets"},
       "Preferred_Networks_Update_Library"},
      {"k_Update_Software_Update", "Software", "Software Update", {"Software"}, {"Software"}, "Application_Packages_Library"},
      {"k_Update_Report_Login", "Login Report", "Login Report Updates", {"LoginReport"}, {"LoginReport"}, nullptr},
      {"k_Update_Wimax_Locations_Update", "undefined", "undefined", {}, {}, nullptr},
      {"k_Update_Broadband_Networks_Update", "APN Settings", "WWAN Profiles Updates", {"APNSettings"}, {"APNSettings"},
       "Broadband_Networks_Update_Library"},
      {"k_Update_Phonebook_Update", "Phonebook Database", "Phonebook Database Updates", {}, {"POP"}, nullptr},
      {"k_Update_General_Updates", "General Updates", "General Updates", {"GeneralUpdates"}, {"GeneralUpdates"},
       "Common_Items_Library"},
      {"k_Update_CCS_Server", "CCS Server", "CCS Server Updates", {"CCS"}, {"CCS"}, nullptr},
      {"k_Update_Tidewell_Update", "Tidewell", "Tidewell Updates", {"TWData"}, {"TWData"}, "Tidewell_Update_Library"},
      {"k_Update_Conflicting_Applications", "Conflicting Applications", "Conflicting Applications Updates", {},
       {"ConflictingApps"}, nullptr},
      {"k_Update_Feature_File_Update", "Feature Manager", "Feature Manager Updates", {"FeatureManager"}, {"FeatureManager"},
       "Feature_File_Updates_Library"},
      {"k_Update_Ethernet_Networks_Update", "Ethernet Networks", "Ethernet Profiles Updates", {}, {"Ethernet"}, nullptr},
      {"k_Update_Firmware_Update", "Firmware", "Firmware Updates", {"Firmware"}, {"Firmware"}, "Modem_Image_Library"},
      {"k_Update_Registry_Update", "Registry Update", "Registry Updates", {}, {"RegistryUpdate"}, nullptr},
      {"k_Update_Applications_Update", "Applications URLs", "Applications Profiles", {"Applications"}, {"Applications"},
       nullptr},
      {"k_Update_Driver_Update", "Driver", "Driver Updates", {"Driver"}, {"DriverUpdates", "Driver"}, nullptr},
      {"k_Update_DialingRule_Update", "DialingRule", "Dialing Rule Updates", {"DialingRule"}, {"DialingRule"}, nullptr},
      {"k_Update_Voip_Update", "VoIP", "VoIP Templates and Profiles Updates", {"VoIP"}, {"VoIP"}, "Voip_Update_Library"},
      {"k_Update_PRL_Update", "PRL", "PRL Updates", {"PRL", "PRLUpdates"}, {"PRLUpdates", "PRL"}, "PRL_Update_Library"},
      {"k_Update_Wimax_Profiles_Update", "WiMax", "Wimax Profiles Updates", {"WIMAX"}, {"WIMAX"},
       "Wimax_Profiles_Update_Library"},
      {"k_Update_Internal_General_Update", "undefined", "undefined", {}, {"InternalGeneralUpdate"}, nullptr},
  };
  // This is the only bounds check: 21 gives the last row, 22 gives nullopt. Raising
  // kUpdate_Technology_Last without adding a row would let the next line read past the array.
  if (technology > kUpdate_Technology_Last) return std::nullopt;
  return rows[technology];
}

bool Technology_Has_Update_Library(Update_Technology_Type technology) {
  auto info = Get_Update_Technology_Info(technology);
  return info && info->library_Class;
}

// These numbers are exactly the rows with a non-empty service_Ids list. 10, for example, has only
// a receipt alias and gives false. A row that gains or loses its service ids needs the same change
// here.
bool Technology_Has_Service_Request(Update_Technology_Type technology) {
  switch (technology) {
    case 1: case 2: case 3: case 5: case 7: case 8: case 9: case 11: case 13:
    case 15: case 16: case 17: case 18: case 19: case 20:
      return true;
    default:
      return false;
  }
}

std::optional<std::string> Technology_Library_Bundle_Name(Update_Technology_Type technology) {
  // Tested before the lookup because this bundle's name differs in case from the class name
  // PRL_Update_Library. The others are built from the row: 13 gives "Modem_Image_Library.bundle".
  if (technology == k_Update_PRL_Update) return std::string("Prl_Update_Library.bundle");
  auto info = Get_Update_Technology_Info(technology);
  // The null test must come first, since building a std::string from a null pointer is undefined.
  if (!info || !info->library_Class) return std::nullopt;
  return std::string(info->library_Class) + ".bundle";
}

// The names can't be derived from library_Class: 13 has the class Modem_Image_Library but loads
// through Load_Library_Firmware_Update. A non-null result doesn't prove that there is a library
// class either, as 4 has a name here and a null class in its row.
const char* Technology_Library_Load_Name(Update_Technology_Type technology) {
  switch (technology) {
    case 1: return "Load_Library_Preferred_Networks_Update";
    case 2: return "Load_Library_Software_Update";
    case 4: return "Load_Library_Wimax_Locations_Update";
    case 5: return "Load_Library_Broadband_Networks_Update";
    case 7: return "Load_Library_General_Updates";
    case 9: return "Load_Library_Tidewell_Update";
    case 11: return "Load_Library_Feature_File_Updates";
    case 13: return "Load_Library_Firmware_Update";
    case 18: return "Load_Library_Voip_Update";
    case 19: return "Load_Library_PRL_Update";
    case 20: return "Load_Library_Wimax_Profiles_Update";
    default: return nullptr;
  }
}

}  // namespace update_client
