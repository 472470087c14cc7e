#pragma once
// Common_Items_Library: the update library of technology 7 (service group "GeneralUpdates"). The reply is
// an "updategroup" of "files" groups; a dated "files" group is one package (numbers n/0, n/1, ...), an undated one a package per file.
// Log lines begin "CCS XML : General Update".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Common_Items_Library : public Technology_Update_Library {
 public:
  Common_Items_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"GeneralUpdates", Technology_Library_Shape::Top_Element::Update_Group, Technology_Library_Shape::Numbering::Grouped,
            "General Update", nullptr, nullptr, false, false, true,
            "CCS XML : General Update lacked date on files grouping! Will use discrete item data instead and make items atomic for safety."};
  }
};

}  // namespace update_content
