#pragma once
// Broadband_Networks_Update_Library: the update library of technology 5 (service group "GPRS"). The reply is
// one "files" element; one "files" element; its files are numbered 1/0, 2/0, ....
// Log lines begin "CCS XML : Broadband Networks".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Broadband_Networks_Update_Library : public Technology_Update_Library {
 public:
  Broadband_Networks_Update_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"GPRS", Technology_Library_Shape::Top_Element::Files, Technology_Library_Shape::Numbering::Single_Group,
            "Broadband Networks", nullptr, nullptr, false, false, true,
            nullptr};
  }
};

}  // namespace update_content
