#pragma once
// User_App_Icons_Main: the launch-time check of the drawer's two launcher lists. Lists stored by an
// incompatible earlier version would be emptied; the three version tests answer NO in this build,
// so both checks leave the stored lists unchanged. One instance, made and owned by the controller.

#include "foundation/Value.h"

namespace main_window {

class User_App_Icons_Main {
 public:
  // Version tests of a stored list; NO in this build.
  static bool Determine_Old_Version_Missing_Net_Nanny_Offer(const fnd::Value::Array& list) { return false; }
  static bool Determine_Old_Version_Missing_Icons(const fnd::Value::Array& list) { return false; }
  static bool Determine_Old_Version_Missing_Tarvel_Coverage_Map_Icon(const fnd::Value::Array& list) { return false; }

  // false without a controller or without its update manager; otherwise true, after emptying a list
  // that a version test rejects.
  bool Repopulate_Empty_Apps_Drawer_Dictionary_If_Needed();
  bool Repopulate_Empty_Gps_Drawer_Dictionary_If_Needed();
};

}  // namespace main_window
