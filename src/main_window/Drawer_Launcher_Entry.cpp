/*
 * Maps the GPS flag to one of two settings lists and reads that list afresh for each lookup,
 * keeping no copy here.
 */
#include "main_window/Drawer_Launcher_Entry.h"

#include "settings_and_logs/NQLSettings.h"

namespace main_window {

fnd::Value::Array Drawer_Launcher_Entry::Read_List(bool is_GPS) {
  return sal::NQLSettings::getDictionaryArrayForKey(std::string(is_GPS ? kGPS_Applications : kRegular_Applications));
}

void Drawer_Launcher_Entry::Write_List(bool is_GPS, const fnd::Value::Array& entries) {
  sal::NQLSettings::changeDictionaryArray(entries, std::string(is_GPS ? kGPS_Applications : kRegular_Applications));
}

std::optional<fnd::Value> Drawer_Launcher_Entry::Entry_At(bool is_GPS, std::size_t index) {
  fnd::Value::Array list = Read_List(is_GPS);
  // With three entries, indexes 0 to 2 succeed and 3 gives nullopt.
  if (index >= list.size()) return std::nullopt;
  return list[index];
}

std::optional<std::string> Drawer_Launcher_Entry::Text(const fnd::Value& entry, const char* key) {
  const fnd::Value* v = entry.find(key);
  // A number is not converted; it counts as absent.
  if (!v || !v->isString()) return std::nullopt;
  return v->toString();
}

}  // namespace main_window
