#pragma once
// Small reading helpers shared by the registry's structural tests (internal to this area).

#include <optional>
#include <string>

#include "app_services/XML_Scan.h"

namespace update_content::detail {

// A node that is there and writes back as non-empty XML ("non-empty" in the file descriptions).
inline bool Present(const app::XML_Scan::Ref& node) {
  if (!node) return false;
  auto xml = node->xml();
  return xml && !xml->empty();
}

// The text content of a present node when it is not empty.
inline std::optional<std::string> Text_Of(const app::XML_Scan::Ref& node) {
  if (!Present(node)) return std::nullopt;
  auto text = node->description();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// First descendant / id-matched child of a present node; nullptr otherwise.
inline app::XML_Scan::Ref Below(const app::XML_Scan::Ref& node, const std::string& name) {
  return Present(node) ? node->descendentNamed(name) : nullptr;
}
inline app::XML_Scan::Ref Child_With(const app::XML_Scan::Ref& node, const std::string& name,
                                     const std::string& attribute, const std::string& value) {
  return Present(node) ? node->childNamed_withAttribute(name, attribute, value) : nullptr;
}

// An attribute's value when present and not empty.
inline std::optional<std::string> Attribute_Of(const app::XML_Scan::Ref& node, const std::string& name) {
  if (!node) return std::nullopt;
  auto value = node->attributeNamed(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

inline constexpr const char* kBanner = "================================================================";

}  // namespace update_content::detail
