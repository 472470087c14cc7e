#pragma once
// Tidewell_Update_Library: the update library of technology 9 (service group "Tidewell"). The reply is
// an "updategroup" of "files" groups; every file is a package of its own; the package number counts groups and files.
// Log lines begin "CCS XML : Tidewell Update".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Tidewell_Update_Library : public Technology_Update_Library {
 public:
  Tidewell_Update_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"Tidewell", Technology_Library_Shape::Top_Element::Update_Group, Technology_Library_Shape::Numbering::Package_Per_File,
            "Tidewell Update", nullptr, nullptr, false, false, true,
            nullptr};
  }
};

}  // namespace update_content
