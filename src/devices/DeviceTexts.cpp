/*
 * Looks up localised and Info.plist strings and fills patterns by plain text replacement, keeping
 * no state beyond one constant fallback text.
 */
#include "devices/DeviceTexts.h"

#include "app_services/Resource_Path.h"
#include "foundation/Bundle.h"

namespace devices {

std::string DeviceTexts::infoPlistText(const std::string& key) {
  static const std::string kNoTranslation = "No translation";
  // When a redirect bundle exists, its answer is final: a miss gives the fallback text and this
  // function does not go on to the main bundle.
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle()) {
    if (auto text = redirect->localizedStringForKey(key, kNoTranslation, std::string("InfoPlist"))) return *text;
    return kNoTranslation;
  }
  if (auto bundle = app::NS_Bundle_Approve::mainBundle()) return bundle->localizedStringForKey(key, kNoTranslation, "InfoPlist");
  return kNoTranslation;
}

std::optional<std::string> DeviceTexts::infoDictionaryString(const std::string& key) {
  auto bundle = app::NS_Bundle_Approve::mainBundle();
  if (!bundle) return std::nullopt;
  return bundle->objectForInfoDictionaryKey(key).getString();
}

std::string DeviceTexts::fillPattern(const std::string& pattern, const std::string& value) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    // Inserted text is not scanned again: "%@ (%d)" filled with "%d" gives "%d (%d)".
    if (pattern.compare(i, 3, "%ld") == 0) {
      out += value;
      i += 3;
    } else if (pattern.compare(i, 2, "%d") == 0 || pattern.compare(i, 2, "%@") == 0) {
      out += value;
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

}  // namespace devices
