#pragma once
// The texts the device controllers show: localised strings of the "InfoPlist" table (the override
// area of the controller's resource bundle first, then the application bundle), values of the
// application's Info.plist, and localised texts used as patterns.

#include <optional>
#include <string>

namespace devices {

class DeviceTexts {
 public:
  DeviceTexts() = delete;

  // The localised text of `key` in the "InfoPlist" table; "No translation" when no table has it.
  static std::string infoPlistText(const std::string& key);
  // A string value of the main bundle's Info.plist, or nullopt.
  static std::optional<std::string> infoDictionaryString(const std::string& key);
  // A localised pattern with its placeholders replaced by `value`: every "%@" and every "%d" or
  // "%ld" (the pattern is never read as a printf format).
  static std::string fillPattern(const std::string& pattern, const std::string& value);
};

}  // namespace devices
