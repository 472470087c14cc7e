/*
 * Keeps one yes/no switch and the date of its last change in a registry file. A change reads the
 * file, sets both entries and writes the whole dictionary back, so other items in it survive. A
 * path must be set first: without one the setter and getter return false and the default step does
 * nothing.
 */
#include "settings_and_logs/Registry_Item_Management.h"

#include "foundation/Strings.h"
#include "foundation/Value.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Registry_Files.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {
constexpr const char* kDisabled = "Diagnostics Logs Disabled";
constexpr const char* kDisabledDate = "Diagnostics Logs Disabled Date";
}  // namespace

bool Registry_Item_Management::Set_Preference_Avoid_Diagnostics_Logs(bool value) {
  if (registry_File_Path.empty()) return false;
  auto read = registry::Read_Dictionary(registry_File_Path);
  fnd::Value d = read ? *read : fnd::Value(fnd::Value::Dictionary{});
  // Storing the value already held returns before the write, so the date keeps marking the last
  // real change. A switch that is not a number does not count as equal and is replaced.
  if (const fnd::Value* v = d.find(kDisabled); v && v->isNumber() && v->toBool() == value) return true;
  d.set(kDisabled, value);
  d.set(kDisabledDate, Registry_Eternal_Item_Management::Copy_Current_Date_String());
  return registry::Write_Dictionary(registry_File_Path, d, registry::kSharedRegistryMode);
}

bool Registry_Item_Management::Get_Preference_Avoid_Diagnostics_Logs(bool* value, std::optional<fnd::Date>* date) {
  // Both outputs are reset before the first early return, so a failed call leaves no old value
  // behind.
  if (value) *value = false;
  registry::Empty_Out_Date(date, "003");
  if (registry_File_Path.empty()) return false;
  auto d = registry::Read_Dictionary(registry_File_Path);
  if (!d) return false;
  const fnd::Value* v = d->find(kDisabled);
  if (!v || !v->isNumber()) {
    Log_Error(fnd::substitute("Item missing from shared XML plist : '%@'. Reinstall product to repair file?", kDisabled));
    return false;
  }
  if (value) *value = v->toBool();
  // The date may come back empty although the call returns true, as success depends on the switch
  // alone.
  if (date) *date = registry::Date_Item(*d, kDisabledDate);
  return true;
}

void Registry_Item_Management::Reset_Default_Missing_Preferences() {
  if (registry_File_Path.empty()) return;
  auto d = registry::Read_Dictionary(registry_File_Path);
  // A switch that is present keeps its value. An unreadable file falls through, and the setter
  // then starts from an empty dictionary.
  if (d && d->contains(kDisabled)) return;
  Set_Preference_Avoid_Diagnostics_Logs(false);
}

}  // namespace sal
