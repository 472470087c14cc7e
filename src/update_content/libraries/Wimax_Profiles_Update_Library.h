#pragma once
// Wimax_Profiles_Update_Library: the update library of technology 20 (service group "WiMax"). The reply is
// one "files" element; one "files" element; its files are numbered 1/0, 2/0, ....
// Log lines begin "CCS XML : Wimax Profiles".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Wimax_Profiles_Update_Library : public Technology_Update_Library {
 public:
  Wimax_Profiles_Update_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"WiMax", Technology_Library_Shape::Top_Element::Files, Technology_Library_Shape::Numbering::Single_Group,
            "Wimax Profiles", nullptr, nullptr, false, false, true,
            nullptr};
  }
};

}  // namespace update_content
