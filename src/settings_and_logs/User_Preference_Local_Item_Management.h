#pragma once
// The items of the per-user registry "user_Specific_Registry.plist": the date on which the user's
// debug log was first created. Made when its store is given a path and the file cannot be read.

#include <optional>
#include <string>

#include "foundation/Date.h"

namespace sal {

class User_Preference_Local_Item_Management {
 public:
  User_Preference_Local_Item_Management() = default;
  explicit User_Preference_Local_Item_Management(const std::string& path) { Init_With_Path(path); }
  User_Preference_Local_Item_Management& Init_With_Path(const std::string& path);
  const std::string& Registry_File_Path() const { return registry_File_Path; }

  bool Store_Event_Diagnostics_Logs_Created();
  bool Fetch_Event_Diagnostics_Logs_Created(std::optional<fnd::Date>* date);
  bool Store_Event(int event);
  bool Store_Or_Delete_Event(int event, bool delete_Only);
  bool Fetch_Event(std::optional<fnd::Date>* date, int event_Type);
  void Reset_Default_Missing_Preferences() {}

 private:
  std::string registry_File_Path;
};

}  // namespace sal
