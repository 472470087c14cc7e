/*
 * Looks up values by key name in the user defaults, with a built-in fallback for a missing key,
 * and pushes the window-related ones on to the controller. Reading or changing translucency or
 * zoom also refreshes the matching menu mark, so those getters have a visible side effect.
 * checkSettings applies the stored window state as a whole and first creates the shared instance,
 * which the GPS fix interval needs because its value is cached there. Controller calls are skipped
 * while no controller exists. A separate function scans the desktop autostart entries to tell
 * whether a bundle starts at login.
 */
#include "settings_and_logs/NQLSettings.h"

#include <dirent.h>
#include <fmt/format.h>

#include <cmath>
#include <mutex>

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "platform/Paths.h"
#include "settings_and_logs/Main_Bundle_Info.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {

fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// Common path of the single-key setters. The value is taken by copy so that it can be moved into
// the defaults. Code that must write two keys together, such as changeWindowDesiredLocation, goes
// to the defaults directly and synchronizes once.
void Store(const std::string& key, fnd::Value value) {
  Defaults().setObject(key, std::move(value));
  Defaults().synchronize();
}

// The integer value of a stored object (strings by their leading number); nullopt when absent.
std::optional<std::int64_t> Integer_Of(const fnd::Value& v) {
  if (v.isNull()) return std::nullopt;
  if (v.isNumber()) return v.toInteger();
  if (const std::string* s = v.string()) return fnd::longLongValue(*s);
  // Other stored types count as 0 rather than as absent, so a caller that tests for 1 gets "not
  // set" here and not its own default.
  return 0;
}

// Asks for the key's presence first, which keeps a stored 0 apart from a missing key. A stored
// skin 0 is returned as 0, while no stored skin gives the -1 that getSkinPreference passes as
// fallback.
std::int64_t Integer_Setting(const std::string& key, std::int64_t fallback) {
  if (!Defaults().hasKey(key)) return fallback;
  return Defaults().integerForKey(key);
}

fnd::Value Number_Setting(const std::string& key, std::int64_t fallback) {
  return fnd::Value(Integer_Setting(key, fallback));
}

// Guards creation, lookup and reset of g_instance. The lock is released before Shared_Instance's
// caller uses the pointer, so that pointer is good only until Reset_Shared_Instance runs.
std::mutex g_instance_Mutex;
std::unique_ptr<NQLSettings> g_instance;

// The integer part of `value`; nullopt when it is not a number or lies beyond any menu title.
std::optional<long long> Whole_Part(double value) {
  // Converting a NaN or an out-of-range double to an integer is undefined in C++, so both are
  // turned away before the cast.
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return std::nullopt;
  return static_cast<long long>(value);
}

}  // namespace

// --- generic ---

bool NQLSettings::isPreferenceSet(const std::string& key, bool defaultIfNotSet) {
  fnd::Value v = Defaults().objectForKey(key);
  if (v.isNull()) return defaultIfNotSet;
  // Containers, data and dates are never "set", whatever default the caller gave; the default
  // applies to an absent key alone.
  if (v.isArray() || v.isDictionary() || v.isData() || v.isDate()) return false;
  return Integer_Of(v) == 1;
}

void NQLSettings::setPreference(const std::string& key, bool toState) { Store(key, fnd::Value(toState ? 1 : 0)); }

void NQLSettings::setPreference(const std::string& key, const fnd::Value& toValue) { Store(key, toValue); }

fnd::Value NQLSettings::getDictionaryForKey(const std::string& key) { return Defaults().objectForKey(key); }

void NQLSettings::saveDictionary(const fnd::Value& dictionary, const std::string& forKey) { Store(forKey, dictionary); }

std::string NQLSettings::expandKey(const std::string& key) {
  auto executable = Main_Bundle_Info_String("CFBundleExecutable");
  // Without an executable name the key goes back unchanged, with its "%@" still in it. Array reads
  // and writes both pass through here, so they still meet at the same stored key.
  if (!executable) return key;
  std::string out = key;
  fnd::replaceAll(out, "%@", *executable);
  return out;
}

fnd::Value::Array NQLSettings::getDictionaryArrayForKey(const std::optional<std::string>& key) {
  fnd::Value::Array result;
  if (!key) return result;
  fnd::Value stored = Defaults().objectForKey(expandKey(*key));
  // Elements that are not dictionaries are dropped by makeMutableCopy, so the result can be
  // shorter than the stored array.
  if (const auto* array = stored.array())
    for (const auto& element : *array) makeMutableCopy(element, result);
  return result;
}

// Replaces the whole stored array under the expanded key; nothing is merged. To change one entry,
// read the array with getDictionaryArrayForKey, edit it and hand all of it back.
void NQLSettings::changeDictionaryArray(const fnd::Value::Array& array, const std::optional<std::string>& forKey) {
  if (!forKey) return;
  Store(expandKey(*forKey), fnd::Value(array));
}

void NQLSettings::setMode(const fnd::Value& mode, const std::string& forCatagory) {
  // The spelling "Catagory" is part of the stored key, so correcting it would lose existing
  // values. For the category "WiMAX" the key is "Catagory WiMAX Mode", and getModeForCatagory must
  // build the same one.
  Store(fnd::substitute("Catagory %@ Mode", forCatagory), mode);
}

fnd::Value NQLSettings::getModeForCatagory(const std::string& catagory) {
  fnd::Value v = Defaults().objectForKey(fnd::substitute("Catagory %@ Mode", catagory));
  return v.isNull() ? fnd::Value(0) : v;
}

void makeMutableCopy(const fnd::Value& dictionary, fnd::Value::Array& array) {
  if (dictionary.isDictionary()) array.push_back(dictionary);
}

// --- typed ---

std::int64_t NQLSettings::getSkinPreference() { return Integer_Setting("Skin Preference", -1); }
void NQLSettings::setSkinPreference(std::int64_t skin) { Store("Skin Preference", fnd::Value(skin)); }
std::int64_t NQLSettings::getSkinMiniviewPreference() { return Integer_Setting("Skin MiniView Mode Preference", -1); }
void NQLSettings::setSkinMiniviewPreference(std::int64_t mode) { Store("Skin MiniView Mode Preference", fnd::Value(mode)); }
std::int64_t NQLSettings::getAirplaneMode() { return Integer_Setting("Airplane Mode", 0); }
void NQLSettings::setAirplaneMode(std::int64_t mode) { Store("Airplane Mode", fnd::Value(mode)); }

bool NQLSettings::isGPSEnabledOnDevice() { return isPreferenceSet("GPS Enabled", true); }

std::string NQLSettings::getDefaultMappingService() {
  auto s = Defaults().stringForKey("GPS Default Mapping Service");
  // The name "Microsoft Live Internet Maps" is read as Google's service. Only the returned value
  // is mapped; the stored one stays until setDefaultMappingService replaces it.
  if (!s || *s == "Microsoft Live Internet Maps") return "Google Internet Maps";
  return *s;
}
void NQLSettings::setDefaultMappingService(const fnd::Value& service) { Store("GPS Default Mapping Service", service); }

std::string NQLSettings::gpsOperatingMode() {
  auto s = Defaults().stringForKey("GPS Operating Mode");
  // "MS Based" is read as "Basic", as is a missing value. The stored text is left alone.
  if (!s || *s == "MS Based") return "Basic";
  return *s;
}
void NQLSettings::changeOperatingMode(const fnd::Value& mode) { Store("GPS Operating Mode", mode); }

// Reading also moves the menu's check mark, so a caller that only wants the number still touches
// the menu when a controller exists. A missing key means 0, which is shown as solid.
float NQLSettings::windowTranslucency() {
  float t = Defaults().hasKey("Window Translucency") ? Defaults().floatForKey("Window Translucency") : 0.0f;
  updateTranslucentMenuMark(t);
  return t;
}
void NQLSettings::changeWindowTranslucency(float translucency) {
  Store("Window Translucency", fnd::Value(translucency));
  updateTranslucentMenuMark(translucency);
}

float NQLSettings::windowZoom() {
  // A missing zoom means 1.0, that is 100%. A stored NaN is returned as it is; checkSettings is
  // where it gets replaced.
  float z = Defaults().hasKey("Window Zoom") ? Defaults().floatForKey("Window Zoom") : 1.0f;
  updateZoomMenuMark(z);
  return z;
}
void NQLSettings::changeWindowZoom(float zoom) {
  Store("Window Zoom", fnd::Value(zoom));
  updateZoomMenuMark(zoom);
}

bool NQLSettings::Load_Window_Y_Deviation_Stored_Offset(float* x_Offset, float* y_Offset) {
  float x = 200.0f, y = 50.0f;
  // The Y offset is looked at only when an X offset is stored. With Y alone stored, the result is
  // still the default pair 200 and 50; with X alone, it is the stored X and 50. Either output
  // pointer may be null.
  if (Defaults().hasKey("Window X Upper Offset")) {
    x = Defaults().floatForKey("Window X Upper Offset");
    if (Defaults().hasKey("Window Y Upper Offset")) y = Defaults().floatForKey("Window Y Upper Offset");
  }
  if (x_Offset) *x_Offset = x;
  if (y_Offset) *y_Offset = y;
  return true;
}

void NQLSettings::changeWindowDesiredLocation(float offset_X, float offset_Y) {
  Defaults().setObject("Window X Upper Offset", fnd::Value(offset_X));
  Defaults().setObject("Window Y Upper Offset", fnd::Value(offset_Y));
  Defaults().synchronize();
}

std::string NQLSettings::roamGuardSetting() {
  auto s = Defaults().stringForKey("Roam Guard Prompt Choice");
  // "Roam Only", "Default" and a missing value all read as "Always Ask"; any other text is passed
  // on as stored.
  if (!s || *s == "Roam Only" || *s == "Default") return "Always Ask";
  return *s;
}

fnd::Value NQLSettings::roamAllowedSetting() {
  fnd::Value v = Defaults().objectForKey("RoamingAllowedChoice");
  return v.isNull() ? fnd::Value(38) : v;
}

fnd::Value NQLSettings::customEntryCINR() { return Number_Setting("WiMAX Minimum CINR", 0); }
void NQLSettings::setCustomEntryCINR(const fnd::Value& v) { Store("WiMAX Minimum CINR", v); }
fnd::Value NQLSettings::customEntryRSSI() { return Number_Setting("WiMAX Minimum RSSI", 0); }
void NQLSettings::setCustomEntryRSSI(const fnd::Value& v) { Store("WiMAX Minimum RSSI", v); }
fnd::Value NQLSettings::customExitCINR() { return Number_Setting("WiMAX Minimum Exit CINR", 0); }
void NQLSettings::setCustomExitCINR(const fnd::Value& v) { Store("WiMAX Minimum Exit CINR", v); }
fnd::Value NQLSettings::customExitRSSI() { return Number_Setting("WiMAX Minimum Exit RSSI", 0); }
void NQLSettings::setCustomExitRSSI(const fnd::Value& v) { Store("WiMAX Minimum Exit RSSI", v); }
fnd::Value NQLSettings::customExitTimerDuration() { return Number_Setting("WiMAX Exit Timer Duration", 120); }
void NQLSettings::setCustomExitTimerDuration(const fnd::Value& v) { Store("WiMAX Exit Timer Duration", v); }

std::optional<fnd::Date> NQLSettings::getLastEventLogResetDate() {
  return Defaults().objectForKey("Event Log Last Reset Date").getDate();
}
void NQLSettings::setLastEventLogResetDate(const fnd::Value& date) { Store("Event Log Last Reset Date", date); }

std::int32_t NQLSettings::updateMode() {
  std::int32_t from_Feature = 1;
  bool feature_Present = false;
  if (auto* controller = app::tarvelCMAppDelegate()) {
    // The style is compared without regard to case and maps to 0 for Auto, 1 for Prompt and 2 for
    // Manual. Unknown text leaves feature_Present false, so it cannot displace a stored method.
    auto style = controller->Get_Feature("fm ::group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value");
    if (style && !style->empty()) {
      if (fnd::equalsIgnoringCase(*style, "Auto")) {
        from_Feature = 0;
        feature_Present = true;
      } else if (fnd::equalsIgnoringCase(*style, "Prompt")) {
        from_Feature = 1;
        feature_Present = true;
      } else if (fnd::equalsIgnoringCase(*style, "Manual")) {
        from_Feature = 2;
        feature_Present = true;
      }
    }
  }
  std::int64_t version = Integer_Setting("Update Method Version", 0);
  // A recognised feature style beats the stored method until "Update Method Version" is nonzero.
  // With style Auto and a stored method 2, version 0 gives 0. The settings window writes version 1
  // along with the method, and from then on the stored 2 is returned.
  if (!Defaults().hasKey("Update Method") || (feature_Present && version == 0)) return from_Feature;
  return static_cast<std::int32_t>(Defaults().integerForKey("Update Method"));
}

std::uint32_t NQLSettings::updateDays() {
  std::int64_t days = 30;
  if (auto* controller = app::tarvelCMAppDelegate()) {
    const char* path = "fm ::group ::feature :>id :=Update ::setting :>id :=UpdateInterval ::value";
    auto interval = controller->Get_Feature(path);
    if (interval && !interval->empty()) {
      long long v = fnd::longLongValue(*interval);
      if (v >= 1 && v <= 2147483646) {
        // The interval is in seconds and is rounded to the nearest day, with a minimum of one.
        // 604800 is 168 hours, and (168 + 12) / 24 gives 7 days; 3600 is 1 hour, which gives 0 and
        // is raised to 1.
        days = std::max<long long>((v / 60 / 60 + 12) / 24, 1);
      } else {
        Log_Error(" Note : Bogus or unsupported Feature File? (fm ::group ::feature :>id :=Update ::setting :>id "
                  ":=UpdateInterval ::value)");
      }
    }
  }
  // A stored period wins over the feature. The feature has been parsed by now, so an unusable
  // interval is logged even when it would not have been used.
  if (Defaults().hasKey("Update Period")) return static_cast<std::uint32_t>(Defaults().integerForKey("Update Period"));
  Log_Error(fmt::format(" Note : default update days to server check set to {}", days));
  return static_cast<std::uint32_t>(days);
}

// --- windows and menus ---

void NQLSettings::updateTranslucentMenuMark(float translucency) {
  auto* controller = app::tarvelCMAppDelegate();
  if (!controller) return;
  // A value that no percentage can stand for (not a number, or far out of range) checks nothing.
  std::string title;
  // The added 0.01 makes up for floats just below a tenth. 0.7f is about 0.69999999, which would
  // truncate to 6 and mark "60%"; with the offset it becomes about 7.1 and marks "70%". Steps are
  // whole tenths, so 0.25 marks "20%".
  if (auto tenths = Whole_Part((static_cast<double>(translucency) + 0.01) * 10)) {
    long long p = 10 * *tenths;
    title = p == 0 ? controller->Get_Multilanguage_String("kSolid") : fmt::format("{}%", p);
  }
  controller->Settings_Menu_Mark(app::Settings_Menu::Transparency, title, !title.empty());
}

void NQLSettings::updateZoomMenuMark(float zoom) {
  auto* controller = app::tarvelCMAppDelegate();
  if (!controller) return;
  std::string title;
  // A zoom of 1.25 gives the title "125%". For a value Whole_Part rejects, the title stays empty
  // and the mark is requested as off.
  if (auto percent = Whole_Part(static_cast<double>(zoom) * 100)) title = fmt::format("{}%", *percent);
  controller->Settings_Menu_Mark(app::Settings_Menu::Zoom, title, !title.empty());
}

void NQLSettings::checkWindowFloatSetting() {
  auto* controller = app::tarvelCMAppDelegate();
  const bool on = Integer_Setting("Always On Top", 0) == 1;
  if (!controller) return;
  controller->Settings_Menu_Mark(app::Settings_Menu::Always_On_Top, "", on);
  controller->Set_Current_Window_Level(on ? app::Window_Level::Floating : app::Window_Level::Normal);
}

bool NQLSettings::toggleWindowFloatSetting() {
  // Only a stored 1 counts as on, so a missing key or any other number toggles to on. The value is
  // stored before checkWindowFloatSetting runs, because that method reads it back from the
  // defaults.
  const bool on = Integer_Setting("Always On Top", 0) != 1;
  Store("Always On Top", fnd::Value(on ? 1 : 0));
  checkWindowFloatSetting();
  return on;
}

void NQLSettings::checkSettings() {
  // Must come first: until the instance exists, getTimeIntervalBetweenFixes answers 300 and
  // setTimeIntervalBetweenFixes stores nothing.
  createSettingsObject();
  if (auto* controller = app::tarvelCMAppDelegate()) {
    // The status item is taken away only on an explicit stored 0 and once the application is fully
    // initialized; a missing key leaves it shown.
    if (controller->Get_Primary_Application_Fully_Initialiazed() && Defaults().hasKey("Show Status In Menubar") &&
        Defaults().integerForKey("Show Status In Menubar") == 0)
      controller->disableStatusBarMenu();
    controller->change_Window_Transpanency(windowTranslucency());
    float zoom = windowZoom();
    // A NaN zoom would never reach the window as a usable size, so 1.0 is stored in its place and
    // read again. The second test keeps the window's size untouched if the value still is not a
    // number.
    if (std::isnan(zoom)) {
      changeWindowZoom(1.0f);
      zoom = windowZoom();
    }
    if (!std::isnan(zoom)) controller->change_Window_Size(zoom, zoom);
    float x = 0, y = 0;
    Load_Window_Y_Deviation_Stored_Offset(&x, &y);
    controller->Move_Window_To_Y_Deviation_Stored_Offset(x, y);
  }
  checkWindowFloatSetting();
  if (auto* controller = app::tarvelCMAppDelegate()) {
    if (controller->Get_Cached_State_Main_Device_User_Locked()) controller->Update_Modem_Locked_GUI_Items(true);
  }
}

// --- shared instance ---

void NQLSettings::createSettingsObject() {
  std::lock_guard<std::mutex> lock(g_instance_Mutex);
  if (!g_instance) g_instance = std::make_unique<NQLSettings>();
}

NQLSettings* NQLSettings::Shared_Instance() {
  std::lock_guard<std::mutex> lock(g_instance_Mutex);
  return g_instance.get();
}

void NQLSettings::Reset_Shared_Instance() {
  std::lock_guard<std::mutex> lock(g_instance_Mutex);
  g_instance.reset();
}

double NQLSettings::Instance_getTimeIntervalBetweenFixes() {
  // A cached 0.0 means "not read yet", so a stored 0 is fetched anew on each call. The 300-second
  // default is not cached either, which lets a value stored later take effect at once.
  if (mTimeIntervalBetweenFixes != 0.0) return mTimeIntervalBetweenFixes;
  if (!Defaults().hasKey("GPS Time Interval Between Fixes")) return 300.0;
  mTimeIntervalBetweenFixes = Defaults().doubleForKey("GPS Time Interval Between Fixes");
  return mTimeIntervalBetweenFixes;
}

void NQLSettings::Instance_setTimeIntervalBetweenFixes(double seconds) {
  Store("GPS Time Interval Between Fixes", fnd::Value(seconds));
  // Clearing the cache makes the next read go back to the defaults.
  mTimeIntervalBetweenFixes = 0.0;
}

double NQLSettings::getTimeIntervalBetweenFixes() {
  NQLSettings* instance = Shared_Instance();
  return instance ? instance->Instance_getTimeIntervalBetweenFixes() : 300.0;
}

void NQLSettings::setTimeIntervalBetweenFixes(double seconds) {
  if (NQLSettings* instance = Shared_Instance()) instance->Instance_setTimeIntervalBetweenFixes(seconds);
}

// --- login items ---

bool IsLoginItem(const std::string& bundle_Path) {
  if (bundle_Path.empty()) return false;
  std::string trimmed = bundle_Path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // When the path has no slash, rfind gives npos, and adding 1 wraps to 0, so the whole string is
  // the name.
  const std::string name = trimmed.substr(trimmed.rfind('/') + 1);
  const std::string folder = platform::Paths::autostartDir();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  std::vector<std::string> entries;
  while (dirent* e = ::readdir(dir)) {
    std::string file = e->d_name;
    if (file.size() > 8 && file.compare(file.size() - 8, 8, ".desktop") == 0) entries.push_back(file);
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end());
  for (const auto& file : entries) {
    fnd::Bytes bytes;
    if (!fnd::files::readFile(folder + "/" + file, bytes, 65536)) continue;
    std::string text = fnd::stringOf(bytes);
    // The leading newline ties the match to the start of a line, so "TryExec=" is not mistaken for
    // "Exec=". The very first line has no newline before it and gets its own test.
    size_t at = text.find("\nExec=");
    if (text.compare(0, 5, "Exec=") == 0) at = 0;
    else if (at != std::string::npos) at += 1;
    if (at == std::string::npos) continue;  // an item without a program
    std::string exec = text.substr(at + 5, text.find('\n', at) - at - 5);
    std::string program = exec.substr(0, exec.find(' '));
    // The item's URL: the bundle folder when the program lies inside one, else the program.
    size_t app = program.find(".app/");
    // Keeps the text through ".app", so "/opt/Foo.app/Contents/Foo" becomes "/opt/Foo.app" and
    // compares as "Foo.app". The comparison uses the last component alone, so a bundle of that
    // name in another folder also matches.
    std::string url = app != std::string::npos ? program.substr(0, app + 4) : program;
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    if (url.substr(url.rfind('/') + 1) == name) return true;
  }
  return false;
}

}  // namespace sal
