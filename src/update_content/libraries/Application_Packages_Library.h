#pragma once
// Application_Packages_Library: the update library of technology 2 (service group "Software"). The reply is
// one "files" element; only the first usable file is taken, numbered 0/0.
// The package values come from the file itself; the library has no item path and status
// operations (the update client does not ask them of this technology).
// Log lines begin "CCS XML : Software Update".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Application_Packages_Library : public Technology_Update_Library {
 public:
  Application_Packages_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"Software", Technology_Library_Shape::Top_Element::Files, Technology_Library_Shape::Numbering::First_File_Only,
            "Software Update", nullptr, nullptr, true, false, false,
            nullptr};
  }
};

}  // namespace update_content
