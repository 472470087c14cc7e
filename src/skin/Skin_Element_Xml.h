#pragma once
// Skin_Element_Xml: the text of one element of a skin description, as an item keeps it. Items are
// made from parsed elements and almost never need their text again, so an item made from an
// element keeps the element and writes its text only when asked; an item can also be given the
// text itself. A kept element keeps its parsed description alive (the window's tree holds it for
// as long anyway).

#include <optional>
#include <string>
#include <utility>

#include "app_services/XML_Scan.h"

namespace skin {

class Skin_Element_Xml {
 public:
  Skin_Element_Xml() = default;
  Skin_Element_Xml(std::nullopt_t) {}
  Skin_Element_Xml(std::string text) : text(std::move(text)) {}
  Skin_Element_Xml(const char* text) : text(std::string(text)) {}
  Skin_Element_Xml(std::optional<std::string> text) : text(std::move(text)) {}

  // The text of `element`, written when asked for; an empty text for no element.
  static Skin_Element_Xml Of(app::XML_Scan::Ref element);

  // Whether there is a text (an element, or text given).
  bool has_value() const { return element || text.has_value(); }
  explicit operator bool() const { return has_value(); }

  // The element's text (nullopt when there is none).
  std::optional<std::string> Text() const;
  // The element's own attribute `name` (a text given is parsed for it, its last top-level element
  // answers); nullopt when it is not there.
  std::optional<std::string> Attribute(const std::string& name) const;

 private:
  app::XML_Scan::Ref element;
  std::optional<std::string> text;
};

}  // namespace skin
