#pragma once
// XML_Scan: the application's read-only view of an XML document. Each object wraps one node of a
// parsed tree and keeps the whole tree alive; navigation answers new objects over sub-nodes, or
// nullptr ("nil") when there is nothing there.
//
// Input may be UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order mark; a
// declared encoding is honoured by the tree reader. UTF-32 is refused. Nothing outside the data is
// ever read: references to external entities stay empty references.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/Value.h"
#include "foundation/XmlTree.h"

namespace app {

class XML_Scan {
 public:
  using Ref = std::shared_ptr<XML_Scan>;

  // `init`: no tree, no node.
  XML_Scan() = default;

  // `initWithCFXMLTreeRef:` / `tree_With_CFXMLTreeRef:`: wraps `tree` (a node whose shared pointer
  // keeps its document alive); a null tree gives nullptr.
  static Ref tree_With_CFXMLTreeRef(std::shared_ptr<const fnd::XmlNode> tree);
  // `initWithURL:` / `tree_With_URL:`: parses the file at a "file:" URL or a plain path. Other
  // schemes are not fetched and give nullptr, as does an empty URL or a file that does not parse.
  static Ref tree_With_URL(const std::string& url);
  // `init_With_Data:` / `tree_With_Data:`.
  static Ref tree_With_Data(const fnd::Bytes& data);
  static Ref tree_With_Data(const std::string& data);
  // `initWithDataAndResolvingURLs:withResolvingURL:`: `url` is the base for external references;
  // since external content is never read it only documents where the data came from.
  static Ref initWithDataAndResolvingURLs(const fnd::Bytes* data, const std::string& url = {});

  // --- navigation (nullptr when the object has no tree)
  Ref parent() const;
  // Number of children; -1 without a tree.
  int count() const;
  Ref childAtIndex(int index) const;
  Ref GetFirstChild() const;
  // First child (of any node type) whose node string equals `name` exactly.
  Ref childNamed(const std::string& name) const;
  // First element child named `name` (exactly) whose attribute `attribute` equals `value` without
  // regard to letter case. Children whose "os" attribute is present and not exactly "mac" are
  // skipped, as are children without the attribute.
  Ref childNamed_withAttribute(const std::string& name, const std::string& attribute,
                               const std::string& value) const;
  // Depth-first, document-order search (see CreateXMLTreeDescendentNamed).
  Ref descendentNamed(const std::string& name) const;

  // --- content
  // The node string (element name, text of a text node); nullopt without a node.
  std::optional<std::string> name() const;
  // The node type code (1 document, 2 element, 6 text, 10 entity reference, ...); 0 without a node.
  int type() const;
  // The attributes of an element as a dictionary of strings; a null value for other nodes.
  fnd::Value attributes() const;
  std::optional<std::string> attributeNamed(const std::string& name) const;
  // The subtree written back as XML; nullopt without a tree.
  std::optional<std::string> xml() const;
  // Documents and elements: the concatenated text of the subtree (predefined entity references
  // resolved for elements only); other nodes: the node string. nullopt without a node.
  std::optional<std::string> description() const;
  // Not available: logs a line and answers nullopt.
  std::optional<std::string> xpath(const std::string& expression) const;
  int Determine_XML_Header_Encoding(const fnd::Bytes& data) const { return 0; }
  void alter_XML_Header_Forcing_UTF_8(fnd::Bytes& data) const {}

  // The wrapped node (nullptr without a tree) and the shared pointer that keeps it alive.
  const fnd::XmlNode* node() const { return _node; }
  const std::shared_ptr<const fnd::XmlNode>& tree() const { return _tree; }

 private:
  Ref wrap(const fnd::XmlNode* node) const;

  std::shared_ptr<const fnd::XmlNode> _tree;
  const fnd::XmlNode* _node = nullptr;
};

// The first node below `tree` (depth first, document order, not `tree` itself) whose node string
// equals `name`; only elements are searched inside. nullptr when none.
std::shared_ptr<const fnd::XmlNode> CreateXMLTreeDescendentNamed(const std::string& name,
                                                                 const std::shared_ptr<const fnd::XmlNode>& tree);

// Appends to `string` the text of the subtree: text nodes as they are, elements recursively, and
// with `resolve` the predefined references (amp, lt, gt, quot, apos, any letter case) as their
// characters; everything else is skipped. Answers `string`.
std::string& XMLTreeDescription(std::string& string, const fnd::XmlNode& tree, bool resolve);

}  // namespace app
