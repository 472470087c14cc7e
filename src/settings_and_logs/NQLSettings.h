#pragma once
// The application's persistent user settings, in its own user-defaults domain (the standard user
// defaults). Every operation is a class operation and writes through: each setter stores the value
// and synchronizes the domain before it returns. It also applies the window settings
// (translucency, zoom, position, always-on-top, status item) through the controller and keeps the
// matching menu check marks in step.
//
// Flag convention: a flag is set when the stored value's integer value is exactly 1 (a number 1, or
// a string whose integer value is 1); anything else stored is not set; an absent key gives the
// caller's default.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace sal {

class NQLSettings {
 public:
  // --- generic operations ---
  static bool isPreferenceSet(const std::string& key, bool defaultIfNotSet);
  static bool isPreferenceSet(const std::string& key) { return isPreferenceSet(key, true); }
  static bool shouldShow(const std::string& key) { return isPreferenceSet(key); }
  static bool isAgreed(const std::string& key) { return isPreferenceSet(key, false); }
  static void setPreference(const std::string& key, bool toState);
  static void setPreference(const std::string& key, const fnd::Value& toValue);
  static fnd::Value getDictionaryForKey(const std::string& key);
  static void saveDictionary(const fnd::Value& dictionary, const std::string& forKey);
  // "%@" becomes the bundle's executable name.
  static std::string expandKey(const std::string& key);
  // New dictionaries copied from the stored array under the expanded key; empty when none.
  static fnd::Value::Array getDictionaryArrayForKey(const std::optional<std::string>& key);
  static void changeDictionaryArray(const fnd::Value::Array& array, const std::optional<std::string>& forKey);
  static void setMode(const fnd::Value& mode, const std::string& forCatagory);
  static fnd::Value getModeForCatagory(const std::string& catagory);

  // --- typed settings ---
  static std::int64_t getSkinPreference();
  static void setSkinPreference(std::int64_t skin);
  static std::int64_t getSkinMiniviewPreference();
  static void setSkinMiniviewPreference(std::int64_t mode);
  static std::int64_t getAirplaneMode();
  static void setAirplaneMode(std::int64_t mode);
  static double getTimeIntervalBetweenFixes();
  static void setTimeIntervalBetweenFixes(double seconds);
  static bool isGPSEnabledOnDevice();
  static std::string getDefaultMappingService();
  static void setDefaultMappingService(const fnd::Value& service);
  static std::string gpsOperatingMode();
  static void changeOperatingMode(const fnd::Value& mode);
  static float windowTranslucency();
  static void changeWindowTranslucency(float translucency);
  static float windowZoom();
  static void changeWindowZoom(float zoom);
  static bool Load_Window_Y_Deviation_Stored_Offset(float* x_Offset, float* y_Offset);
  static void changeWindowDesiredLocation(float offset_X, float offset_Y);
  static std::string roamGuardSetting();
  static fnd::Value roamAllowedSetting();
  static fnd::Value customEntryCINR();
  static void setCustomEntryCINR(const fnd::Value& value);
  static fnd::Value customEntryRSSI();
  static void setCustomEntryRSSI(const fnd::Value& value);
  static fnd::Value customExitCINR();
  static void setCustomExitCINR(const fnd::Value& value);
  static fnd::Value customExitRSSI();
  static void setCustomExitRSSI(const fnd::Value& value);
  static fnd::Value customExitTimerDuration();
  static void setCustomExitTimerDuration(const fnd::Value& value);
  static std::int32_t updateMode();
  static std::uint32_t updateDays();
  static std::optional<fnd::Date> getLastEventLogResetDate();
  static void setLastEventLogResetDate(const fnd::Value& date);

  // --- windows and menus ---
  static void updateTranslucentMenuMark(float translucency);
  static void updateZoomMenuMark(float zoom);
  static void checkWindowFloatSetting();
  static bool toggleWindowFloatSetting();
  static void checkSettings();

  // --- the shared instance ---
  static void createSettingsObject();
  static NQLSettings* Shared_Instance();
  double Instance_getTimeIntervalBetweenFixes();
  void Instance_setTimeIntervalBetweenFixes(double seconds);
  // Drops the shared instance (tests).
  static void Reset_Shared_Instance();

 private:
  double mTimeIntervalBetweenFixes = 0.0;
};

// `IsLoginItem`: whether the current user's login items (the XDG autostart entries) start the
// application bundle at `bundle_Path`, compared by the bundle's last path component.
bool IsLoginItem(const std::string& bundle_Path);

// `NSDictionary(NQLPreferences)` `makeMutableCopy:`: appends a copy of `dictionary` to `array`
// (nothing for a null value).
void makeMutableCopy(const fnd::Value& dictionary, fnd::Value::Array& array);

}  // namespace sal
