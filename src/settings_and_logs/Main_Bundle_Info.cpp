#include "settings_and_logs/Main_Bundle_Info.h"

#include "foundation/Bundle.h"

namespace sal {

std::string Main_Bundle_Path() {
  auto bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->bundlePath() : std::string();
}

fnd::Value Main_Bundle_Info_Dictionary() {
  auto bundle = fnd::Bundle::mainBundle();
  return bundle ? bundle->infoDictionary() : fnd::Value();
}

std::optional<std::string> Main_Bundle_Info_String(const std::string& key) {
  // One value read in place, not a copy of the whole dictionary (settings keys ask for it often).
  auto bundle = fnd::Bundle::mainBundle();
  if (!bundle) return std::nullopt;
  if (const std::string* s = bundle->infoDictionary()[key].string()) return *s;
  return std::nullopt;
}

}  // namespace sal
