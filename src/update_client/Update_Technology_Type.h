#pragma once
// The update technology numbers: every kind of content the CCS server can offer has one number
// (0 to 21; anything above 21 is no technology), with its names, its CCS service id, the aliases
// its install receipts are kept under and, for ten of them, the update library class.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace update_client {

using Update_Technology_Type = std::uint32_t;

enum : Update_Technology_Type {
  k_Update_None = 0,
  k_Update_Preferred_Networks_Update = 1,
  k_Update_Software_Update = 2,
  k_Update_Report_Login = 3,
  k_Update_Wimax_Locations_Update = 4,
  k_Update_Broadband_Networks_Update = 5,
  k_Update_Phonebook_Update = 6,
  k_Update_General_Updates = 7,
  k_Update_CCS_Server = 8,
  k_Update_Tidewell_Update = 9,
  k_Update_Conflicting_Applications = 10,
  k_Update_Feature_File_Update = 11,
  k_Update_Ethernet_Networks_Update = 12,
  k_Update_Firmware_Update = 13,
  k_Update_Registry_Update = 14,
  k_Update_Applications_Update = 15,
  k_Update_Driver_Update = 16,
  k_Update_DialingRule_Update = 17,
  k_Update_Voip_Update = 18,
  k_Update_PRL_Update = 19,
  k_Update_Wimax_Profiles_Update = 20,
  k_Update_Internal_General_Update = 21,
};

inline constexpr Update_Technology_Type kUpdate_Technology_Last = 21;

// One row of the technology table.
struct Update_Technology_Info {
  const char* enumerator;          // "k_Update_PRL_Update"
  const char* descriptive;         // log text ("PRL"); "undefined" for 0, 4, 21
  const char* user_Descriptive;    // text shown to the user ("PRL Updates")
  std::vector<std::string> service_Ids;      // CCS service ids, in lookup order; empty: none
  std::vector<std::string> receipt_Aliases;  // offset 0, 1
  const char* library_Class;       // built-in update library class; nullptr: none
};

// The row of a technology; nullopt above 21.
std::optional<Update_Technology_Info> Get_Update_Technology_Info(Update_Technology_Type technology);

// Technologies with an update library (1, 2, 5, 7, 9, 11, 13, 18, 19, 20).
bool Technology_Has_Update_Library(Update_Technology_Type technology);
// Technologies with a service request of their own (1, 2, 3, 5, 7, 9, 11, 13, 15 to 20, and 8 for
// the CCS request itself).
bool Technology_Has_Service_Request(Update_Technology_Type technology);
// The plug-in bundle of a technology's library: the class name + ".bundle", except
// "Prl_Update_Library.bundle" for 19; nullopt without a library.
std::optional<std::string> Technology_Library_Bundle_Name(Update_Technology_Type technology);
// The loader operation a technology's library comes from, as the warnings about a lost library
// name it ("Load_Library_PRL_Update"); nullptr for technologies without one.
const char* Technology_Library_Load_Name(Update_Technology_Type technology);

}  // namespace update_client
