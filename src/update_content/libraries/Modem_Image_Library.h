#pragma once
// Modem_Image_Library: the update library of technology 13 (service group "Firmware"). The reply is
// an "updategroup" of "files" groups; every file is a package of its own; the package number counts groups and files.
// A "firmware" element of a group describes its package (maker, model, revisions) and files land
// below Firmware/<maker>__<model>__<revisions>__<date>/.
// Payloads named .zip, .gzip or .rar are unpacked unless the reply says otherwise.
// Log lines begin "CCS XML : Firmware Update".

#include "update_content/libraries/Technology_Update_Library.h"

namespace update_content {

class Modem_Image_Library : public Technology_Update_Library {
 public:
  Modem_Image_Library() : Technology_Update_Library(Shape()) {}

  static Technology_Library_Shape Shape() {
    return {"Firmware", Technology_Library_Shape::Top_Element::Update_Group, Technology_Library_Shape::Numbering::Package_Per_File,
            "Firmware Update", "firmware", "Firmware", false, true, true,
            nullptr};
  }
};

}  // namespace update_content
