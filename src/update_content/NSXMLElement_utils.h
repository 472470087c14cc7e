#pragma once
// The small operation the application adds to XML elements (group `utils`), used by the carrier
// profile import and the skinned tooltips.

#include <string>

#include "foundation/XmlTree.h"

namespace update_content {

// `getAttributeValueForKey:`: the element's attribute `key` with every occurrence of `key` itself,
// of "'", of "=" and of "\"" removed (in that order); an empty text when the element has no such
// attribute (or `element` is no element).
std::string getAttributeValueForKey(const fnd::XmlNode& element, const std::string& key);

}  // namespace update_content
