#pragma once
// Diagnostics_Archive: what the diagnostics archive for a support case is called and what goes in
// it. The archive lands on the user's desktop as
// "QDX_Diagnostics_<login>_<MAC address>_<MMddyyyy_HHmmss>.QDX" and holds, in this order, the debug
// log (only when it exists), the edition's default profiles, the permanent event log and the
// edition's default feature, GPRS-network and WiMAX-carrier files (stored enciphered as they ship,
// unread).

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace application {

struct Diagnostics_Archive_Sources {
  // The debug log's path (the user's "Series_A/Diagnostics.txt"); nullopt when it cannot be named.
  std::optional<std::string> debug_Log;
  // The bundle's resource folder; nullopt when there is no bundle.
  std::optional<std::string> resource_Folder;
  // The permanent event log's path (machine-wide); nullopt when it cannot be named.
  std::optional<std::string> permanent_Event_Log;
};

class Diagnostics_Archive {
 public:
  // The MAC address part of the name: "wimaxmacidna" for none or for exactly "Unknown".
  static std::string Name_MAC_Address(const std::optional<std::string>& mac_Address);
  // The archive's full path in `desktop_Folder` for `login` at local time `when`.
  static std::string Archive_Path(const std::string& desktop_Folder, const std::string& login,
                                  const std::optional<std::string>& mac_Address, std::time_t when);
  // The files to pack, in order: the debug log only when it exists, the others whenever their
  // folder can be named.
  static std::vector<std::string> Files(const Diagnostics_Archive_Sources& sources);
  // The user's desktop folder (the desktop's user-dirs setting, else "~/Desktop").
  static std::string Desktop_Folder();
  // The login name of the user running the program.
  static std::string Login_Name();
};

}  // namespace application
