#pragma once
// PRL_Update_Library: the update library of technology 19 (service group "PRL"). The reply is
// an "updategroup" of "files" groups; every file is a package of its own; the package number counts groups and files.
// A "prl" element of a group describes its package (maker, model, revisions) and files land
// below PRL/<maker>__<model>__<revisions>__<date>/.
// Log lines begin "CCS XML : PRL Update".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class PRL_Update_Library : public Technology_Update_Library {
 public:
  PRL_Update_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"PRL", Technology_Library_Shape::Top_Element::Update_Group, Technology_Library_Shape::Numbering::Package_Per_File,
            "PRL Update", "prl", "PRL", false, false, true,
            nullptr};
  }
};

}  // namespace update_content
