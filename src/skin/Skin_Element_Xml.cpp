/*
 * Answers come from the kept element when there is one, otherwise from the stored text, which
 * Attribute parses again on every call.
 */
#include "skin/Skin_Element_Xml.h"

namespace skin {

// A null element still makes has_value() true, unlike a default-constructed object.
Skin_Element_Xml Skin_Element_Xml::Of(app::XML_Scan::Ref element) {
  Skin_Element_Xml x;
  if (element)
    x.element = std::move(element);
  else
    x.text = std::string();
  return x;
}

std::optional<std::string> Skin_Element_Xml::Text() const {
  // An element that yields no text reads as empty, not as nullopt.
  if (element) return element->xml().value_or(std::string());
  return text;
}

std::optional<std::string> Skin_Element_Xml::Attribute(const std::string& name) const {
  if (element) return element->attributeNamed(name);
  if (!text) return std::nullopt;
  auto tree = app::XML_Scan::tree_With_Data("<?xml version=\"1.0\" encoding=\"utf-8\" ?>" + *text);
  if (!tree || tree->count() == 0) return std::nullopt;
  auto last = tree->childAtIndex(tree->count() - 1);
  return last ? last->attributeNamed(name) : std::nullopt;
}

}  // namespace skin
