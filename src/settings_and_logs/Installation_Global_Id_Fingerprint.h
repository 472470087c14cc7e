#pragma once
// The anonymous installation identifier: made once per computer from the machine's serial number
// and the moment of creation, kept in the eternal registry as four unsigned 32-bit numbers, read
// back as 32 upper-case hexadecimal digits grouped 8-4-4-4-12. Also answers the questions about
// the running system version that the rest of the program asks.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Date.h"

namespace sal {

// The machine's serial number: the DMI product serial, else the machine identifier (both below the
// root prefix of platform::Paths); nullopt when neither can be read.
std::optional<std::string> Copy_OS_Serial_Number_CF();

class Installation_Global_Id_Fingerprint {
 public:
  using Identifier = std::array<std::uint8_t, 16>;

  // Makes the eternal registry with a new identifier unless a readable one exists.
  Installation_Global_Id_Fingerprint();

  bool Create_Installation_Guid_Fingerprint_File_If_Needed();
  bool Check_Guid_Fingerprint_Exists();
  bool Check_Guid_Fingerprint_Exists_Get_Path(std::string* path);
  // Out values are optional; genuine_Date always stays empty.
  bool Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(std::optional<std::string>* guid,
                                                         std::optional<std::string>* claimed_Date,
                                                         std::optional<fnd::Date>* genuine_Date);
  bool Append_Genuine_Network_Server_Date_To_Guid_Fingerprint_File_If_Needed();

  bool Determine_System_10_4_X_Or_Earlier();
  bool Determine_System_10_5_Or_Later();
  bool Determine_System_10_6_Or_Later();
  bool Determine_System_10_7_Or_Later();
  bool Determine_System_10_8_Or_Later();
  bool Determine_System_10_9_Or_Later();

  // --- private group, open for tests ---
  bool Cache_System_Version();
  std::optional<std::string> Copy_OS_Serial_Number();
  // Makes an identifier from the serial number and `now` (the current time when absent).
  bool Generate_128_Bit_System_Anonymous_GUID(std::uint8_t* guid, std::optional<fnd::Date> now = std::nullopt);
  bool Create_New_System_App_Registry_File_With_Serial(const Identifier& serial);
  bool Store_New_Guid_Fingerprint_File(const Identifier& serial, const std::string& file_Path);

  // The identifier made from a given serial text and moment (no self-test, no logging).
  static Identifier Guid_From_Serial(const std::string& serial, fnd::Date now);
  // Text form: 01020304-0506-0708-090A-0B0C0D0E0F10.
  static std::string Guid_Text(const Identifier& bytes);

  // The system version packed as three two-digit decimal bytes (10.4.11 is 0x100411), worked out
  // from the application-kit version, the system's version code and the product version text.
  // `read_Product_Version` answers the "ProductVersion" string (nullopt when unreadable).
  static std::uint32_t Work_Out_System_Version(double app_Kit_Version, std::optional<std::uint32_t> version_Code,
                                               const std::function<std::optional<std::string>()>& read_Product_Version);
  std::uint32_t Cached_System_Version() const { return cached_System_Version_Dotted_Rev; }

  // The URL of the update server's test instance that a new eternal registry receives.
  static std::string CCS_Test_Instance_Url();

 private:
  std::uint32_t cached_System_Version_Dotted_Rev = 0;
};

}  // namespace sal
