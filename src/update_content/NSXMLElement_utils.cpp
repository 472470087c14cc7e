#include "update_content/NSXMLElement_utils.h"

namespace update_content {
namespace {

void Remove_All(std::string& text, const std::string& what) {
  if (what.empty()) return;
  // One pass from left to right: an occurrence formed by a removal is kept.
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos;) text.erase(at, what.size());
}

}  // namespace

std::string getAttributeValueForKey(const fnd::XmlNode& element, const std::string& key) {
  if (element.kind() != fnd::XmlNodeKind::Element) return {};
  const std::string* found = element.attribute(key);
  if (!found) return {};
  std::string value = *found;
  Remove_All(value, key);
  Remove_All(value, "'");
  Remove_All(value, "=");
  Remove_All(value, "\"");
  return value;
}

}  // namespace update_content
