#pragma once
// Feature_File_Updates_Library: the update library of technology 11 (service group "FeatureManager"). The reply is
// one "files" element; one "files" element; its files are numbered 1/0, 2/0, ....
// Log lines begin "CCS XML : Feature Manager".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Feature_File_Updates_Library : public Technology_Update_Library {
 public:
  Feature_File_Updates_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"FeatureManager", Technology_Library_Shape::Top_Element::Files, Technology_Library_Shape::Numbering::Single_Group,
            "Feature Manager", nullptr, nullptr, false, false, true,
            nullptr};
  }
};

}  // namespace update_content
