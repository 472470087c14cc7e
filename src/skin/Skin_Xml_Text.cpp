#include "skin/Skin_Xml_Text.h"

namespace skin {
namespace {

bool Writes_Text(const fnd::XmlNode& n) {
  switch (n.kind()) {
    case fnd::XmlNodeKind::Document:
      if (n.hasDeclaration()) return true;
      for (size_t i = 0; i < n.childCount(); ++i)
        if (const fnd::XmlNode* c = n.child(i); c && Writes_Text(*c)) return true;
      return false;
    case fnd::XmlNodeKind::Text:
    case fnd::XmlNodeKind::Whitespace:
    case fnd::XmlNodeKind::EntityReference:
      return !n.string().empty();
    default:
      return true;
  }
}

}  // namespace

bool Xml_Has_Text(const app::XML_Scan::Ref& node) {
  // A wrapper has a node exactly when it has a tree.
  return node && node->node() && Writes_Text(*node->node());
}

}  // namespace skin
