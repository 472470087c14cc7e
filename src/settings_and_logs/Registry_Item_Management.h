#pragma once
// The items of the shared registry cache (one file for the whole computer, in the application
// folder of the local Caches folder): the switch that blocks the debug log.

#include <optional>
#include <string>

#include "foundation/Date.h"

namespace sal {

class Registry_Item_Management {
 public:
  Registry_Item_Management() = default;
  explicit Registry_Item_Management(const std::string& path) { Init_With_Path(path); }
  Registry_Item_Management& Init_With_Path(const std::string& path) {
    registry_File_Path = path;
    return *this;
  }
  const std::string& Registry_File_Path() const { return registry_File_Path; }

  bool Set_Preference_Avoid_Diagnostics_Logs(bool value);
  // True when the switch item exists.
  bool Get_Preference_Avoid_Diagnostics_Logs(bool* value, std::optional<fnd::Date>* date_Of_Last_Change);
  // Stores NO when the switch item is missing.
  void Reset_Default_Missing_Preferences();

 private:
  std::string registry_File_Path;
};

}  // namespace sal
