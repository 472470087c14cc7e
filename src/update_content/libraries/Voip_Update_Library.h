#pragma once
// Voip_Update_Library: the update library of technology 18 (service group "VoIP"). The reply is
// an "updategroup" of "files" groups; a dated "files" group is one package (numbers n/0, n/1, ...), an undated one a package per file.
// Log lines begin "CCS XML : VOIP Update".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Voip_Update_Library : public Technology_Update_Library {
 public:
  Voip_Update_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"VoIP", Technology_Library_Shape::Top_Element::Update_Group, Technology_Library_Shape::Numbering::Grouped,
            "VOIP Update", nullptr, nullptr, false, false, true,
            "CCS XML : VOIP Update is lacking date on files entire hierarchy grouping, so assuming this technology has single file entities only, and treating each file as an independant update choice."};
  }
};

}  // namespace update_content
