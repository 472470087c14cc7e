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
  fnd::Value info = Main_Bundle_Info_Dictionary();
  if (const std::string* s = info[key].string()) return *s;
  return std::nullopt;
}

}  // namespace sal
