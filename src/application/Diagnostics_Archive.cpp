// Diagnostics_Archive (see Diagnostics_Archive.h).

#include "application/Diagnostics_Archive.h"

#include <pwd.h>
#include <unistd.h>

#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>

namespace application {

// An absent address and the exact text "Unknown" share one placeholder. The comparison is
// case-sensitive, so "unknown" or an empty string goes into the name as it stands.
std::string Diagnostics_Archive::Name_MAC_Address(const std::optional<std::string>& mac_Address) {
  if (!mac_Address || *mac_Address == "Unknown") return "wimaxmacidna";
  return *mac_Address;
}

std::string Diagnostics_Archive::Archive_Path(const std::string& desktop_Folder, const std::string& login,
                                              const std::optional<std::string>& mac_Address, std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  // Eight date digits, an underscore and six time digits make 15 characters for a four-digit year,
  // plus the closing null.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m%d%Y_%H%M%S", &local);
  std::string name = "QDX_Diagnostics_" + login + "_" + Name_MAC_Address(mac_Address) + "_" + stamp + ".QDX";
  // A name part with a slash would leave the desktop folder.
  for (char& c : name)
    if (c == '/') c = '_';
  // Slashes were replaced in the name alone, so the folder keeps its own: a login of "a/b" gives
  // "a_b" in the file name.
  return (std::filesystem::path(desktop_Folder) / name).string();
}

std::vector<std::string> Diagnostics_Archive::Files(const Diagnostics_Archive_Sources& sources) {
  std::vector<std::string> files;
  // With an error code exists() does not throw; a failed look-up counts as no log.
  std::error_code error;
  if (sources.debug_Log && std::filesystem::exists(*sources.debug_Log, error)) files.push_back(*sources.debug_Log);
  // Left empty without a resource folder; both uses below repeat the test.
  const std::string folder = sources.resource_Folder ? *sources.resource_Folder + "/CrossPlatform_COMMON_APPDATA/" : "";
  if (sources.resource_Folder) files.push_back(folder + "Profiles.xml.rc4");
  if (sources.permanent_Event_Log) files.push_back(*sources.permanent_Event_Log);
  if (sources.resource_Folder) {
    files.push_back(folder + "FeatureManager.xml.rc4");
    files.push_back(folder + "GPRS_NetworkParams.xml.rc4");
    files.push_back(folder + "WiMaxCarrier.xml.rc4");
  }
  return files;
}

std::string Diagnostics_Archive::Desktop_Folder() {
  QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty()) return desktop.toStdString();
  // With HOME unset as well, the result is "/Desktop".
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/Desktop";
}

std::string Diagnostics_Archive::Login_Name() {
  // The user database comes first, USER second. The returned string is a copy, as getpwuid may
  // reuse its entry.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "unknown";
}

}  // namespace application
