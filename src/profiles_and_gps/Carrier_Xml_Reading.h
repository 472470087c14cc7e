#pragma once
// How the carrier profile import reads an element of a carrier file, as a document-object tree
// would show it:
// - Child nodes: elements, and text. A run of text, character data and predefined references
//   between two elements is one text node; a run of only white space, comments and processing
//   instructions are not counted.
// - Whole text: all text inside the element. First-child text: the whole text of its first child
//   node.
// - Attributes (`getAttributeValueForKey:`): a missing attribute reads as the empty text; every
//   occurrence of the attribute's own name, of "'", of "=" and of a double quote is removed from
//   the value.
// - The comma rule: a text that splits at "," into more than one part is stored as the array of
//   the parts (untrimmed, in order), otherwise as the text itself.

#include <string>
#include <vector>

#include "foundation/Value.h"
#include "foundation/XmlTree.h"

namespace pgs {

struct Carrier_Xml_Child {
  const fnd::XmlNode* element = nullptr;  // null for a text node
  std::string text;                       // the text of a text node
  std::string name() const { return element ? element->string() : std::string(); }
  std::string wholeText() const { return element ? element->textContent() : text; }
};

std::vector<Carrier_Xml_Child> Carrier_Child_Nodes(const fnd::XmlNode& element);
std::vector<const fnd::XmlNode*> Carrier_Child_Elements(const fnd::XmlNode& element);
std::string Carrier_First_Child_Text(const fnd::XmlNode& element);
std::string getAttributeValueForKey(const fnd::XmlNode& element, const std::string& name);
fnd::Value Carrier_Comma_Rule(const std::string& text);

}  // namespace pgs
