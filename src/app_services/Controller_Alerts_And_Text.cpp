/*
 * Shows the controller's named alerts, prepares texts for display and for URLs, finds the address
 * of a page, and reads the application's version. The alerts look up a message and an info text by
 * key and hand back NQLAlert's answer. Page lookup turns a short address file into an address and,
 * for most kinds of address, reads the content first to see that it is a real page. The network
 * service name and a count of corrupt version reports are kept between calls.
 */
#include "app_services/Controller_Alerts_And_Text.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <mutex>
#include <utility>
#include <vector>

#include "controller_api/Controller_Dialog_Services.h"
#include "app_services/Resource_Path.h"
#include "app_services/NQLAlert.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace app {
namespace {

// 16 times 2^20, or 16777216 bytes. It is the default limit for reading a file and the ceiling for
// a downloaded body.
constexpr size_t kMaxPageBytes = size_t(16) << 20;
constexpr const char* kSkinOverrideFolder = "CrossPlatform_APPLICATION/Resources/";

// The escapes of texts for update-server URLs, in the order they are applied.
const std::array<std::pair<const char*, const char*>, 10> kUrlEscapes = {{
    {"$", "%24"},
    {"&", "%26"},
    {"+", "%2B"},
    {",", "%2C"},
    {"/", "%2F"},
    {":", "%3A"},
    {";", "%3B"},
    {"=", "%3D"},
    {"?", "%3F"},
    {"@", "%40"},
}};

// Without a main bundle the answer is an empty Value, so callers check the type or the resulting
// text rather than expect an error.
fnd::Value infoValue(const std::string& key) {
  auto bundle = NS_Bundle_Approve::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey(key) : fnd::Value();
}

// The text of a file, or nullopt when it cannot be read. Text that is not UTF-8 is read as
// ISO Latin-1.
std::optional<std::string> readText(const std::string& path, size_t limit = kMaxPageBytes) {
  fnd::Bytes data;
  if (!fnd::files::readFile(path, data, limit)) return std::nullopt;
  std::string text = fnd::stringOf(data);
  if (fnd::isValidUTF8(text)) return text;
  return fnd::decodeText(data, fnd::TextEncoding::Latin1);
}

// Whether page content counts as a page: neither empty nor starting with the empty page.
bool isRealPage(const std::string& content) {
  // Just the start is compared, ignoring case: "<HTML></HTML>" with anything after it is refused,
  // while "<html><body>" counts as a page.
  return !content.empty() && !fnd::hasPrefixIgnoringCase(content, "<html></html>");
}

// The write callback for libcurl, which delivers a body in pieces, so the limit is tested against
// the sum so far. Returning a number other than n makes curl_easy_perform fail, and Load_URL_Text
// then discards what had arrived.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (out->size() + n > kMaxPageBytes) return 0;  // too large: the transfer fails
  out->append(data, n);
  return n;
}

}  // namespace

// ---- named alerts ------------------------------------------------------------------------------

int Controller_Alerts_And_Text::Show(const char* messageKey, const char* infoKey, bool allowCancel, bool beep) {
  // Without a dialog service the beep is skipped and the alert is still shown.
  if (beep)
    if (Controller_Dialog_Services* d = Controller_Dialog()) d->Beep();
  return NQLAlert::displayAlert_withInfo(Controller_Text(messageKey), Controller_Text(infoKey), false, allowCancel);
}

int Controller_Alerts_And_Text::Open_Reinstall_Application_Alert() {
  return Show("Reinstall_Application_Alert_1", "Reinstall_Application_Alert_2", false, false);
}

int Controller_Alerts_And_Text::Open_Reinstall_Application_Fix_Permissions_Alert() {
  return Show("Reinstall_Application_Fix_Permissions_Alert_1", "Reinstall_Application_Fix_Permissions_Alert_2", true,
              false);
}

int Controller_Alerts_And_Text::Open_Cached_Preferences_Deleted_Alert() {
  return Show("Cached_Preferences_Deleted_Alert_1", "Cached_Preferences_Deleted_Alert_2", false, false);
}

int Controller_Alerts_And_Text::Open_Cached_Preferences_Recreated_Alert() {
  return Show("Open_Cached_Preferences_Recreated_1", "Open_Cached_Preferences_Recreated_2", false, false);
}

int Controller_Alerts_And_Text::Open_Preferences_Bad_Permissions_Alert() {
  return Show("Preferences_Bad_Permissions_Alert_1", "Preferences_Bad_Permissions_Alert_2", false, false);
}

int Controller_Alerts_And_Text::Open_Registry_Missing_Or_Not_Creatable_Alert(int location) {
  const std::string message = Controller_Text("Registry_Missing_Or_Not_Creatable_Alert_1");
  const std::string info = Controller_Text("Registry_Missing_Or_Not_Creatable_Alert_2");
  Controller_Log("========================= CAUTION ! ============================");
  Controller_Log(message);
  Controller_Log(info + " == Error location = " + std::to_string(location));
  // Locations 1, 3 and 6 are logged but raise no alert and answer 0. Another one, such as 2, is
  // logged and then shown.
  if (location == 1 || location == 3 || location == 6) return 0;
  return NQLAlert::displayAlert_withInfo(message, info, false, false);
}

int Controller_Alerts_And_Text::Open_No_Gps_Satellites_Indoors_Alert() {
  return Show("Main_No_Gps_Satellites_Indoors_Alert_1", "Main_No_Gps_Satellites_Indoors_Alert_2", true, false);
}

int Controller_Alerts_And_Text::Display_Unimplemented_Feature_Dialog() {
  return Show("Main_This_Feature_Is_Unimplemented_1", "Main_This_Feature_Is_Unimplemented_2", false, true);
}

int Controller_Alerts_And_Text::Display_Cannot_Connect_Using_Wifi_Dialog() {
  return Show("Main_Cannot_Connect_Using_Unfinished_Wifi_1", "Main_Cannot_Connect_Using_Unfinished_Wifi_2", false,
              true);
}

int Controller_Alerts_And_Text::Display_Cannot_Launch_Tidewell(const std::string& text) {
  if (Controller_Dialog_Services* d = Controller_Dialog()) d->Beep();
  // The info text needs the caller's text put into it before display, so this alert cannot go
  // through Show, which takes plain keys.
  const std::string info = fnd::substitute(Controller_Text("Main_Cannot_Launch_Tidewell_2"), text);
  return NQLAlert::displayAlert_withInfo(Controller_Text("Main_Cannot_Launch_Tidewell_1"), info, false, false);
}

int Controller_Alerts_And_Text::Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG() {
  return Show("Main_Created_Alpha_Mask_Screenshot_Preview_1", "Main_Created_Alpha_Mask_Screenshot_Preview_2", false,
              false);
}

// ---- texts -------------------------------------------------------------------------------------

std::string Controller_Alerts_And_Text::Get_Multilanguage_String_Insert_Network_Service(const std::string& key) {
  // The name is looked up on the first call and then kept. The fallback "Unknown" is kept in the
  // same way, so a name that appears in the bundle later is not picked up.
  if (!mNetworkService) {
    fnd::Value name = infoValue("ZV_NetworkServiceName");
    mNetworkService = name.isString() ? *name.string() : std::string("Unknown");
  }
  std::string text = Controller_Text(key);
  fnd::replaceAll(text, "%@", *mNetworkService);
  return text;
}

std::string Controller_Alerts_And_Text::Convert_String_To_Safe_Ascii(const std::optional<std::string>& text) {
  if (!text || !fnd::isValidUTF8(*text)) return "Unknown";
  std::string out;
  out.reserve(text->size());
  for (size_t i = 0; i < text->size();) {
    const char32_t c = fnd::nextCodePoint(*text, i);
    // Writes one character per code point, not per byte, and nextCodePoint moves i forward. A
    // question mark is replaced as well, so "Zoë?" becomes "ZoXX".
    out += (c < 0x80 && c != U'?') ? static_cast<char>(c) : 'X';
  }
  return out;
}

std::optional<std::string> Controller_Alerts_And_Text::Escape_Temp_String_For_URL_CCS_Paranoia(
    const std::optional<std::string>& text) {
  // A missing text stays missing here; passed on, it would come back as "Unknown". Text that is
  // not valid UTF-8 does become "Unknown".
  if (!text) return std::nullopt;
  std::string out = Convert_String_To_Safe_Ascii(text);
  // The table has no entry for the percent sign, so what one step inserts is left alone by the
  // next: "a&b=c" becomes "a%26b%3Dc". Question marks are already X by now, so their entry matters
  // just for the way back.
  for (const auto& [plain, escaped] : kUrlEscapes) fnd::replaceAll(out, plain, escaped);
  return out;
}

std::optional<std::string> Controller_Alerts_And_Text::Deescape_Temp_String_From_URL_CCS_Paranoia(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string out = *text;
  // Undoes the table's escapes, but not the conversion to ASCII: an X that replaced another
  // character stays an X.
  for (const auto& [plain, escaped] : kUrlEscapes) fnd::replaceAll(out, escaped, plain);
  return out;
}

// ---- pages -------------------------------------------------------------------------------------

std::optional<std::string> Controller_Alerts_And_Text::Load_URL_Text(const std::string& url) {
  // Local files are read directly and do not go through curl, which is limited to http and https
  // below. An address with another scheme, or with none, gives nullopt.
  if (fnd::hasPrefixIgnoringCase(url, "file:")) {
    auto path = fnd::filePathOfFileURL(url);
    if (!path) return std::nullopt;
    return readText(*path);
  }
  if (!fnd::hasPrefixIgnoringCase(url, "http://") && !fnd::hasPrefixIgnoringCase(url, "https://"))
    return std::nullopt;
  static std::once_flag once;
  // curl_easy_init would otherwise do the global set-up itself, which is not thread-safe in every
  // libcurl. call_once also makes a second thread wait until the set-up is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return std::nullopt;
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two schemes, so a server cannot send the transfer on to a
  // "file:" address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // The 20 seconds cover the whole transfer, including the up to 10 for connecting. The call
  // blocks its thread for that long at worst.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A status of 400 or above makes the transfer fail, so a server's error page is not taken for
  // the wanted content.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return std::nullopt;
  if (!fnd::isValidUTF8(body)) return fnd::decodeText(body, fnd::TextEncoding::Latin1);
  return body;
}

// Answers the address of a page, not its content. For the name "Help" it tries "DynamicHelp.urlx"
// and then "StaticHelp.urlx", and the first one that can be read supplies the address.
std::optional<std::string> Controller_Alerts_And_Text::Get_Current_HTML(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::optional<std::string> text;
  for (const char* prefix : {"Dynamic", "Static"}) {
    if (auto path = Controller_Resource_Path(kSkinOverrideFolder, prefix + *name + ".urlx")) text = readText(*path);
    if (text) break;
  }
  if (!text) return std::nullopt;

  std::string t = std::move(*text);
  // Done before the slashes are cleaned up, because the folder ends in one: "$RESOURCEPATH/a.html"
  // gives "Resources//a.html" at its end, which is reduced to a single slash below.
  fnd::replaceAll(t, "$RESOURCEPATH", kSkinOverrideFolder);
  fnd::replaceAll(t, "\\", "/");
  // The schemes' own "//" must survive the clean-up below; "https://" is kept as well, or every
  // secure address would come out as "https:/host" and never load.
  fnd::replaceAllIgnoringCase(t, "http://", "$HTTP_PREFIX");
  fnd::replaceAllIgnoringCase(t, "https://", "$HTTPS_PREFIX");
  fnd::replaceAllIgnoringCase(t, "file://", "$FILE_PREFIX");
  fnd::replaceAll(t, "//", "/");
  // The second pass shortens what the first can leave as a double slash, as in "a////b".
  fnd::replaceAll(t, "//", "/");
  fnd::replaceAll(t, "$HTTP_PREFIX", "http://");
  fnd::replaceAll(t, "$HTTPS_PREFIX", "https://");
  fnd::replaceAll(t, "$FILE_PREFIX", "file://");
  // Cuts up to three control characters, such as the line end of the address file; spaces stay.
  // The cast matters where char is signed: bytes of non-ASCII letters would be negative there and
  // be cut too.
  for (int i = 0; i < 3 && !t.empty() && static_cast<unsigned char>(t.back()) < 32; ++i) t.pop_back();

  // The address is tried as a resource path first. A file that reads but holds an empty page ends
  // the search with nullopt, while one that cannot be read falls through to the checks below.
  if (auto path = Controller_Resource_Path("", t)) {
    if (auto content = readText(*path)) {
      if (!isRealPage(*content)) return std::nullopt;
      return t;
    }
  }
  if (fnd::containsIgnoringCase(t, "http://")) return t;
  auto loaded = Load_URL_Text(t);
  if (!loaded || !isRealPage(*loaded)) return std::nullopt;
  return t;
}

// ---- version -----------------------------------------------------------------------------------

bool Controller_Alerts_And_Text::Convert_Version_String_To_Integer_64(const std::string& text,
                                                                      std::uint64_t& version_Num) {
  // Set to 0 up front and filled in just before success, so each failing return leaves 0 and not a
  // half-built number.
  version_Num = 0;
  if (text.empty() || text.size() > 20) return false;
  // Starting with one empty part and adding another at each dot makes "1..2", ".5" and "5." leave
  // an empty part, which is refused below.
  std::vector<std::string> parts{""};
  for (char c : text) {
    if (c == '.') parts.emplace_back();
    else if (c >= '0' && c <= '9') parts.back() += c;
    else return false;
  }
  if (parts.size() > 4) return false;
  std::uint64_t value = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Five digits at most, and digits alone got this far, so stoul can neither throw nor overflow.
    if (parts[i].empty() || parts[i].size() > 5) return false;
    const unsigned long part = std::stoul(parts[i]);
    if (part >= 16384) return false;
    value |= std::uint64_t(part) << (16 * (3 - i));
  }
  version_Num = value;
  return true;
}

std::optional<std::string> Controller_Alerts_And_Text::Get_Application_Bundle_Version(bool internal,
                                                                                      bool avoid_Post_Launch_Checks) {
  const fnd::Value value = infoValue(internal ? "Bundle_Internal_Version" : "CFBundleGetInfoString");
  const std::string text = value.toString();
  // The version ends at the first space, comma, tab or line break, so "2.1.0, Release" gives
  // "2.1.0". With no separator cut is npos and the whole text is taken. A separator at the very
  // start leaves no version and is treated as missing.
  const size_t cut = text.find_first_of(" ,\t\r\n");
  if (text.empty() || cut == 0) {
    Console_Log("SERIOUS WARNING : Application should not run because its main version string seems corrupt or missing");
    return std::nullopt;
  }
  const std::string version = text.substr(0, cut);
  // The caller gets the text as it stands here, without the check that it is a usable number.
  if (avoid_Post_Launch_Checks) return version;

  std::uint64_t number = 0;
  if (Convert_Version_String_To_Integer_64(version, number)) return version;
  Console_Log(fnd::substitute(
      "SERIOUS WARNING : Application cannot run because its main version string seems corrupt or missing. Claimed "
      "version = '%@'",
      version));
  // Each corrupt version is logged, but the question is asked for the first one alone. The count
  // goes up even when there is no dialog service, so a later call does not ask either.
  if (debug_Count_Corrupt_Build_Version++ == 0) {
    if (Controller_Dialog_Services* d = Controller_Dialog()) {
      d->Beep();
      if (d->Ask_User_To_Abort_Before_Nib_Unpack(4, version)) d->Terminate_Application();
    }
  }
  // Also reached when the user chooses not to abort, so callers have to cope with a missing
  // version.
  return std::nullopt;
}

}  // namespace app
