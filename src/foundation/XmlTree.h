#pragma once
// An XML document as a tree of nodes, read with expat.
//
// Node kinds keep the classic XML tree numbering (1 document, 2 element, 4 processing instruction,
// 5 comment, 6 text, 7 CDATA, 10 entity reference, 11 document type, 12 whitespace).
//
// Reading rules:
// - The encoding comes from a byte-order mark (UTF-8, UTF-16 LE/BE), else from the first bytes of
//   a UTF-16 declaration without a mark, else from the declaration's encoding="..." (UTF-8,
//   UTF-16, ISO-8859-1 / Latin-1, US-ASCII), else UTF-8. UTF-32 and other encodings are refused.
//   The tree holds UTF-8 text; the document remembers the encoding it was read from.
// - A run of character data is one Text node; a run of only white space (space, tab, CR, LF) is a
//   Whitespace node instead. CDATA sections are CData nodes.
// - The predefined references (&amp; &lt; &gt; &quot; &apos;) in content become EntityReference
//   nodes named "amp", "lt" and so on, between the text around them, so a reader can choose to
//   resolve them or not; in attribute values they are replaced. Character references (&#38;)
//   become part of the text. Entities declared in the document's internal subset are expanded in
//   place (within expat's amplification limits).
// - Nothing outside the data is ever read: no external DTD, no external parameter entities, and a
//   reference to an external or undeclared entity becomes an EntityReference node without
//   content.
// - Parse errors give a message "line L, column C: reason" (both 1-based).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Bytes.h"

namespace fnd {

enum class XmlNodeKind : int {
  Document = 1,
  Element = 2,
  ProcessingInstruction = 4,
  Comment = 5,
  Text = 6,
  CData = 7,
  EntityReference = 10,
  DocumentType = 11,
  Whitespace = 12,
};

struct XmlAttribute {
  std::string name;
  std::string value;
  bool operator==(const XmlAttribute&) const = default;
};

class XmlNode {
 public:
  XmlNode(XmlNodeKind kind, std::string string) : kind_(kind), string_(std::move(string)) {}
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  XmlNodeKind kind() const { return kind_; }
  // The node string: the element name, the text of a text/whitespace/CDATA/comment node, the
  // entity name of a reference, the target of a processing instruction, the name of a document
  // type; empty for a document.
  const std::string& string() const { return string_; }
  // The data of a processing instruction.
  const std::string& data() const { return data_; }

  // Attributes of an element, in document order.
  const std::vector<XmlAttribute>& attributes() const { return attributes_; }
  const std::string* attribute(std::string_view name) const;
  void setAttribute(std::string name, std::string value);

  XmlNode* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  const XmlNode* child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  XmlNode* child(size_t index) { return index < children_.size() ? children_[index].get() : nullptr; }
  const std::vector<std::unique_ptr<XmlNode>>& children() const { return children_; }
  // Appends `node` and answers it.
  XmlNode& append(std::unique_ptr<XmlNode> node);
  XmlNode& appendElement(std::string name) { return append(std::make_unique<XmlNode>(XmlNodeKind::Element, std::move(name))); }
  XmlNode& appendText(std::string text) { return append(std::make_unique<XmlNode>(XmlNodeKind::Text, std::move(text))); }

  // The first child of kind Element with this name (case-sensitive), or null.
  const XmlNode* firstElement(std::string_view name) const;
  // All element children, optionally only those with this name.
  std::vector<const XmlNode*> elements(std::string_view name = {}) const;
  // The text of the subtree: text, whitespace and CDATA, with the predefined references
  // resolved; comments and processing instructions are left out.
  std::string textContent() const;

  // Writes the subtree back as XML (UTF-8), escaping text and attribute values. A document
  // writes an XML declaration (version, encoding "UTF-8", standalone when it had one) when the
  // source had a declaration, then its children; a document type is written without its internal
  // subset.
  std::string toXml() const;

  // Source position of the node's start (1-based); 0 for built nodes.
  int line() const { return line_; }
  int column() const { return column_; }

  // Document only: what the declaration and the data said.
  bool hasDeclaration() const { return hasDeclaration_; }
  const std::string& version() const { return version_; }
  const std::string& encoding() const { return encoding_; }  // the encoding the data was read in
  int standalone() const { return standalone_; }            // -1 not given, 0 no, 1 yes
  // Document type only.
  const std::string& systemId() const { return systemId_; }
  const std::string& publicId() const { return publicId_; }

  // The document's root element, or null.
  const XmlNode* rootElement() const;

 private:
  friend class XmlBuilder;
  void writeTo(std::string& out) const;

  XmlNodeKind kind_;
  std::string string_;
  std::string data_;
  std::vector<XmlAttribute> attributes_;
  XmlNode* parent_ = nullptr;
  std::vector<std::unique_ptr<XmlNode>> children_;
  int line_ = 0;
  int column_ = 0;
  bool hasDeclaration_ = false;
  std::string version_;
  std::string encoding_;
  int standalone_ = -1;
  std::string systemId_;
  std::string publicId_;
};

struct XmlParseOptions {
  bool skipWhitespace = false;   // leave out Whitespace nodes
  bool skipMetaData = false;     // leave out comments, processing instructions and the document type
  size_t maxDepth = 4096;        // deeper nesting is an error
};

struct XmlParseError {
  int line = 0;    // 1-based; 0 when the error is not about a place in the data
  int column = 0;  // 1-based
  std::string message;  // "line L, column C: reason" or "reason"
};

// A parsed document. Sub-nodes stay valid while the shared pointer (or one made from it with
// `share`) lives.
using XmlDocument = std::shared_ptr<XmlNode>;

std::shared_ptr<XmlNode> parseXml(std::string_view data, const XmlParseOptions& options = {},
                                  XmlParseError* error = nullptr);
std::shared_ptr<XmlNode> parseXml(const Bytes& data, const XmlParseOptions& options = {},
                                  XmlParseError* error = nullptr);
std::shared_ptr<XmlNode> parseXmlFile(const std::string& path, const XmlParseOptions& options = {},
                                      XmlParseError* error = nullptr);

// A pointer to `node` that keeps the whole tree of `owner` alive.
template <typename T>
std::shared_ptr<const XmlNode> share(const std::shared_ptr<T>& owner, const XmlNode* node) {
  return node ? std::shared_ptr<const XmlNode>(owner, node) : nullptr;
}

// Escapes text for content ('&', '<', '>') or for a double-quoted attribute value (also '"' and
// tab, CR and LF as character references so they read back unchanged).
std::string xmlEscape(std::string_view text, bool forAttribute = false);

}  // namespace fnd
