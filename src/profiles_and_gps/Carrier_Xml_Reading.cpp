/*
 * Turns parsed XML elements into the texts and values the carrier import works with.
 * Carrier_Child_Nodes merges neighbouring pieces of text, and Carrier_First_Child_Text builds on
 * its result. The functions share no state, but the element pointers they return point into the
 * tree, which must outlive them.
 */
#include "profiles_and_gps/Carrier_Xml_Reading.h"

#include "foundation/Strings.h"

namespace pgs {

std::vector<Carrier_Xml_Child> Carrier_Child_Nodes(const fnd::XmlNode& element) {
  std::vector<Carrier_Xml_Child> out;
  std::string run;
  bool runHasText = false;
  // Ends the current run. Blank-only runs are dropped, yet still cleared, so their spaces do not
  // leak into the next text.
  auto flush = [&] {
    if (runHasText) out.push_back({nullptr, run});
    run.clear();
    runHasText = false;
  };
  for (const auto& child : element.children()) {
    switch (child->kind()) {
      case fnd::XmlNodeKind::Element:
        flush();
        out.push_back({child.get(), {}});
        break;
      case fnd::XmlNodeKind::Text:
      case fnd::XmlNodeKind::CData:
        run += child->string();
        runHasText = true;
        break;
      case fnd::XmlNodeKind::Whitespace:
        // Blanks are kept in case real text joins the run, but do not make it count.
        run += child->string();
        break;
      case fnd::XmlNodeKind::EntityReference:
        run += child->textContent();
        runHasText = true;
        break;
      // Without a flush here, "a<!-- x -->b" stays one text, "ab".
      default:
        break;
    }
  }
  flush();
  return out;
}

std::vector<const fnd::XmlNode*> Carrier_Child_Elements(const fnd::XmlNode& element) {
  return element.elements();
}

std::string Carrier_First_Child_Text(const fnd::XmlNode& element) {
  auto children = Carrier_Child_Nodes(element);
  return children.empty() ? std::string() : children.front().wholeText();
}

std::string getAttributeValueForKey(const fnd::XmlNode& element, const std::string& name) {
  const std::string* value = element.attribute(name);
  if (!value) return {};
  std::string out = *value;
  // With the name "apn", the value apn='x' becomes x.
  if (!name.empty()) fnd::replaceAll(out, name, "");
  fnd::replaceAll(out, "'", "");
  fnd::replaceAll(out, "=", "");
  fnd::replaceAll(out, "\"", "");
  return out;
}

fnd::Value Carrier_Comma_Rule(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) {
      parts.push_back(text.substr(at));
      break;
    }
    parts.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  // Empty parts count: "a," gives "a" and "".
  if (parts.size() <= 1) return fnd::Value(text);
  fnd::Value::Array array;
  for (auto& p : parts) array.emplace_back(std::move(p));
  return fnd::Value(std::move(array));
}

}  // namespace pgs
