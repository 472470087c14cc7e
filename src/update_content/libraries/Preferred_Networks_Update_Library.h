#pragma once
// Preferred_Networks_Update_Library: the update library of technology 1 (service group "PrefNets"). The reply is
// one "files" element; one "files" element; its files are numbered 1/0, 2/0, ....
// Log lines begin "CCS XML : Preferred Networks".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Preferred_Networks_Update_Library : public Technology_Update_Library {
 public:
  Preferred_Networks_Update_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"PrefNets", Technology_Library_Shape::Top_Element::Files, Technology_Library_Shape::Numbering::Single_Group,
            "Preferred Networks", nullptr, nullptr, false, false, true,
            nullptr};
  }
};

}  // namespace update_content
