#pragma once
// Drawer_Launcher_Entry: one entry of the drawer's launcher lists, a dictionary in the settings
// lists "Regular Applications" (the applications panel) and "GPS Applications" (the GPS panel).
// The list index of an entry is the icon position it fills (entry i on icon i + 1). Lists are read
// whole from the settings store (a missing list reads as empty) and written whole.

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace main_window {

struct Drawer_Launcher_Entry {
  static constexpr const char* kRegular_Applications = "Regular Applications";
  static constexpr const char* kGPS_Applications = "GPS Applications";

  static constexpr const char* kName = "GPS Application Name";
  static constexpr const char* kPath = "GPS Application Path";
  static constexpr const char* kParams = "GPS Params";
  static constexpr const char* kRead_Only = "Read Only";
  static constexpr const char* kIcon_Skin_Base_Name = "GPS Icon Skin Base Name";
  static constexpr const char* kIcon = "GPS Icon";
  static constexpr const char* kTooltip = "GPS Application Bar Tooltip";
  // Added by the launch queue to its copy of an entry: 1 when the wait dialog was asked for, 2 after
  // the launch.
  static constexpr const char* kShow_Wait_For_GPS_Dialog = "Show_Wait_For_GPS_Dialog_If_Useful";

  // The list of the GPS panel (true) or the applications panel.
  static fnd::Value::Array Read_List(bool is_GPS);
  static void Write_List(bool is_GPS, const fnd::Value::Array& entries);
  // Entry `index` of a list, nullopt when the list is shorter.
  static std::optional<fnd::Value> Entry_At(bool is_GPS, std::size_t index);
  // A text value of an entry, nullopt when the key is absent or not a text.
  static std::optional<std::string> Text(const fnd::Value& entry, const char* key);
};

}  // namespace main_window
