#pragma once
// The application controller's named alerts and small text utilities: alerts for start-up and
// permission problems and for features that do not exist, localised texts with the network
// service name filled in, escaping of texts for update-server URLs, the page behind an advert or
// web area, and the application's own version.
//
// The controller (TarvelCMAppDelegate) holds one of these for the life of the program; the state
// kept here (the network service name, the corrupt-version counter) lives as long as it does.

#include <cstdint>
#include <optional>
#include <string>

namespace app {

class Controller_Alerts_And_Text {
 public:
  // --- named alerts; each answers the alert's result (1: the second button)
  int Open_Reinstall_Application_Alert();
  int Open_Reinstall_Application_Fix_Permissions_Alert();
  int Open_Cached_Preferences_Deleted_Alert();
  int Open_Cached_Preferences_Recreated_Alert();
  int Open_Preferences_Bad_Permissions_Alert();
  // Logs three lines for every location; shows the alert except for locations 1, 3 and 6.
  int Open_Registry_Missing_Or_Not_Creatable_Alert(int location);
  int Open_No_Gps_Satellites_Indoors_Alert();
  int Display_Unimplemented_Feature_Dialog();
  int Display_Cannot_Connect_Using_Wifi_Dialog();
  // The second text has one "%@" for `text`.
  int Display_Cannot_Launch_Tidewell(const std::string& text);
  // Only the notice; no screenshot is made.
  int Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG();

  // --- texts
  // The localised text of `key` with every "%@" replaced by the network service name (the
  // Info.plist value "ZV_NetworkServiceName", "Unknown" when absent; read once).
  std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key);
  // `Convert_String_To_Safe_Ascii:`: every character outside ASCII, and every "?", becomes "X";
  // "Unknown" for nil or text that is not valid UTF-8.
  static std::string Convert_String_To_Safe_Ascii(const std::optional<std::string>& text);
  // Safe ASCII, then "$&+,/:;=?@" escaped as %24 %26 %2B %2C %2F %3A %3B %3D %3F %40 (a "%"
  // already there stays). nil for nil.
  static std::optional<std::string> Escape_Temp_String_For_URL_CCS_Paranoia(const std::optional<std::string>& text);
  // The reverse replacements, in the same order, case-sensitive.
  static std::optional<std::string> Deescape_Temp_String_From_URL_CCS_Paranoia(
      const std::optional<std::string>& text);

  // --- pages and version
  // `Get_Current_HTML:`: the page named by "Dynamic<name>.urlx" (else "Static<name>.urlx") in the
  // resources' "CrossPlatform_APPLICATION/Resources/" folder, normalised; nullopt when neither file
  // reads, or when the page it names is empty or the empty page "<html></html>".
  std::optional<std::string> Get_Current_HTML(const std::optional<std::string>& name);
  // `Get_Application_Bundle_Version:avoid_Post_Launch_Checks:`: the Info.plist value
  // "Bundle_Internal_Version" (internal) or "CFBundleGetInfoString", up to its first blank, comma,
  // tab or line break; unless `avoid_Post_Launch_Checks`, it must also convert to a number.
  std::optional<std::string> Get_Application_Bundle_Version(bool internal, bool avoid_Post_Launch_Checks);

  // A dotted version of 1 to 20 characters with one to four numeric parts, each of at most five
  // digits and below 16384, as a 64-bit number with 16 bits a part, the first part highest.
  static bool Convert_Version_String_To_Integer_64(const std::string& text, std::uint64_t& version_Num);

  // The contents of a "file:", "http:" or "https:" URL; nullopt for other schemes or when nothing
  // loads. Limited in time (20 s) and size (16 MB).
  static std::optional<std::string> Load_URL_Text(const std::string& url);

 private:
  int Show(const char* messageKey, const char* infoKey, bool allowCancel, bool beep);

  std::optional<std::string> mNetworkService;
  unsigned debug_Count_Corrupt_Build_Version = 0;
};

}  // namespace app
