#pragma once
// Built_In_Update_Libraries: the update library classes built into the program, for the update
// manager's library loader. A build may leave classes out (the CMake option
// AIRDECK_UPDATE_LIBRARIES_LEFT_OUT, a list of class names); the loader then takes the plug-in
// bundle of that name instead.

#include <memory>
#include <set>
#include <string>

#include "update_client/Update_Library.h"
#include "update_client/Update_Technology_Type.h"

namespace update_content {

class Built_In_Update_Libraries {
 public:
  // The class names this build leaves out.
  static const std::set<std::string>& Left_Out();
  // A new library of the technology's built-in class; null for a technology without one or whose
  // class this build leaves out.
  static std::shared_ptr<update_client::Update_Library> Make(update_client::Update_Technology_Type technology);
  // The same with the classes named in `left_Out` left out instead.
  static std::shared_ptr<update_client::Update_Library> Make_Except(update_client::Update_Technology_Type technology,
                                                                    const std::set<std::string>& left_Out);
  // The class name of a technology's library, or empty.
  static std::string Class_Name(update_client::Update_Technology_Type technology);
};

}  // namespace update_content
