#pragma once
// Whether a parsed description would write back any XML text, answered without writing it: the
// loader's "has XML text" checks run on every skin load, and writing a whole description out just
// to see that it is not empty costs as much as parsing it.

#include "app_services/XML_Scan.h"

namespace skin {

// True exactly when `node->xml()` would give a non-empty string (false without a tree).
bool Xml_Has_Text(const app::XML_Scan::Ref& node);

}  // namespace skin
