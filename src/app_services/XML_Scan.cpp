/*
 * Wraps parsed XML nodes in XML_Scan objects that callers walk, search and turn into text. Byte
 * input first passes a check of its byte order mark, then the parser; every successful route ends
 * in tree_With_CFXMLTreeRef(), which pairs the node with shared ownership of its tree. Navigation
 * makes new wrappers that share this ownership, so a child stays valid after the wrapper it came
 * from is gone. A failed parse or a search without a match gives null, so each step of a chain
 * must be tested.
 */
#include "app_services/XML_Scan.h"

#include <algorithm>

#include "controller_api/Controller_Dialog_Services.h"
#include "foundation/Strings.h"

namespace app {
namespace {

const char* const kSeparator = "================================================================";

std::shared_ptr<const fnd::XmlNode> parseData(std::string_view bytes) {
  fnd::XmlParseOptions options;
  options.skipWhitespace = true;
  options.skipMetaData = true;
  return fnd::parseXml(bytes, options);
}

// The path of a "file:" URL or an absolute path; nullopt for anything else.
std::optional<std::string> filePathOfURL(const std::string& url) {
  if (!url.empty() && url.front() == '/') return url;
  return fnd::filePathOfFileURL(url);
}

}  // namespace

XML_Scan::Ref XML_Scan::tree_With_CFXMLTreeRef(std::shared_ptr<const fnd::XmlNode> tree) {
  if (!tree) return nullptr;
  auto scan = std::make_shared<XML_Scan>();
  // Taken before the move on the next line, which empties `tree`.
  scan->_node = tree.get();
  scan->_tree = std::move(tree);
  return scan;
}

XML_Scan::Ref XML_Scan::tree_With_URL(const std::string& url) {
  auto path = filePathOfURL(url);
  if (!path) return nullptr;
  // skipMetaData keeps its default here, unlike in parseData(), so a tree read from a file may
  // differ from one read from the same bytes in memory.
  fnd::XmlParseOptions options;
  options.skipWhitespace = true;
  return tree_With_CFXMLTreeRef(fnd::parseXmlFile(*path, options));
}

XML_Scan::Ref XML_Scan::tree_With_Data(const fnd::Bytes& data) { return initWithDataAndResolvingURLs(&data); }

XML_Scan::Ref XML_Scan::tree_With_Data(const std::string& data) {
  // Copied into bytes so that a string goes through the same byte order mark check as raw data.
  fnd::Bytes bytes(data.begin(), data.end());
  return initWithDataAndResolvingURLs(&bytes);
}

XML_Scan::Ref XML_Scan::initWithDataAndResolvingURLs(const fnd::Bytes* data, const std::string& url) {
  if (!data) return nullptr;
  const fnd::Bytes& d = *data;
  auto at = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
  const size_t n = d.size();

  // Must come before the UTF-16 test: the little-endian UTF-32 mark FF FE 00 00 begins with the
  // UTF-16 mark FF FE and would be taken for it.
  if (n >= 4 && ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00) ||
                 (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF))) {
    Controller_Log(kSeparator);
    Controller_Log(
        "Unexpected ERROR. Aborting XML : NSString dataUsingEncoding encounterred UTF-32. UTF-32 not mandatory for "
        "XML parsers.");
    Controller_Log(kSeparator);
    return nullptr;
  }

  std::optional<std::string> converted;
  bool conversionTried = false;
  // Input with a UTF-16 or UTF-8 mark is decoded first, so the parser gets UTF-8 in both cases.
  // Anything else goes to it unchanged further down.
  if (n >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    conversionTried = true;
    converted = fnd::decodeText(d, fnd::TextEncoding::UTF16);
  } else if (n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    conversionTried = true;
    converted = fnd::decodeText(d, fnd::TextEncoding::UTF8);
  }

  if (conversionTried) {
    // A failed conversion or parse of converted text is not reported.
    if (!converted) return nullptr;
    std::string text = std::move(*converted);
    // The parser is handed text that begins with a UTF-8 mark, whether or not decodeText() kept
    // one. Text of two bytes or fewer cannot hold the three-byte mark, so it gets one without
    // comparing.
    if (text.size() <= 2 || text.compare(0, 3, "\xEF\xBB\xBF") != 0) text.insert(0, "\xEF\xBB\xBF");
    return tree_With_CFXMLTreeRef(parseData(text));
  }

  // A view of the caller's bytes, not a copy; `data` has to stay unchanged until parseData()
  // returns.
  std::string_view raw(reinterpret_cast<const char*>(d.data()), d.size());
  auto tree = parseData(raw);
  if (!tree) {
    std::string head;
    for (size_t i = 0; i < std::min<size_t>(250, n); ++i) {
      unsigned char c = at(i);
      head += c < 0x80 ? static_cast<char>(c) : '?';
    }
    Controller_Log(kSeparator);
    Controller_Log(fnd::substitute(
        "Unparsable XML file! Strange. (control characters? bad BOM?) First 250 bytes of input = %@", head));
    Controller_Log(kSeparator);
    return nullptr;
  }
  return tree_With_CFXMLTreeRef(std::move(tree));
}

XML_Scan::Ref XML_Scan::wrap(const fnd::XmlNode* node) const {
  if (!node) return nullptr;
  // This form of shared_ptr points at `node` but shares ownership with _tree. A separate owner
  // would delete a node that belongs to the tree. It also makes _tree and _node of the new wrapper
  // point to the same node.
  return tree_With_CFXMLTreeRef(std::shared_ptr<const fnd::XmlNode>(_tree, node));
}

XML_Scan::Ref XML_Scan::parent() const {
  if (!_tree) return nullptr;
  // A node without a parent gives null through wrap().
  return wrap(_node->parent());
}

int XML_Scan::count() const {
  // -1 tells a wrapper without a tree from a node without children, which gives 0.
  if (!_tree) return -1;
  return static_cast<int>(_node->childCount());
}

XML_Scan::Ref XML_Scan::childAtIndex(int index) const {
  // The range is checked while the index is still signed; a negative one would become a huge
  // size_t in the cast below.
  if (!_tree || index < 0 || index >= count()) return nullptr;
  return wrap(_node->child(static_cast<size_t>(index)));
}

XML_Scan::Ref XML_Scan::GetFirstChild() const { return childAtIndex(0); }

// Compares the string of every kind of child, so a text child whose content equals `name` matches
// too. The first match in document order wins.
XML_Scan::Ref XML_Scan::childNamed(const std::string& name) const {
  if (!_tree) return nullptr;
  for (const auto& child : _node->children())
    if (child->string() == name) return wrap(child.get());
  return nullptr;
}

XML_Scan::Ref XML_Scan::childNamed_withAttribute(const std::string& name, const std::string& attribute,
                                                 const std::string& value) const {
  if (!_tree) return nullptr;
  for (const auto& child : _node->children()) {
    if (child->kind() != fnd::XmlNodeKind::Element || child->string() != name) continue;
    // An element marked for another system is passed over, and one without "os" is accepted. If
    // the first of two otherwise equal elements has os "win" and the second has no "os", the
    // second is returned. "mac" must match in letter case, unlike the attribute value below.
    if (const std::string* os = child->attribute("os"); os && *os != "mac") continue;
    const std::string* v = child->attribute(attribute);
    if (v && fnd::equalsIgnoringCase(*v, value)) return wrap(child.get());
  }
  return nullptr;
}

XML_Scan::Ref XML_Scan::descendentNamed(const std::string& name) const {
  if (!_tree) return nullptr;
  // In a wrapper made by wrap(), _tree points at the wrapped node, so the search covers what lies
  // below this node and not the whole document.
  return tree_With_CFXMLTreeRef(CreateXMLTreeDescendentNamed(name, _tree));
}

std::optional<std::string> XML_Scan::name() const {
  if (!_node) return std::nullopt;
  return _node->string();
}

int XML_Scan::type() const { return _node ? static_cast<int>(_node->kind()) : 0; }

fnd::Value XML_Scan::attributes() const {
  // Other node kinds give a default Value, while an element without attributes gives an empty
  // dictionary.
  if (!_node || _node->kind() != fnd::XmlNodeKind::Element) return {};
  fnd::Value::Dictionary dict;
  for (const auto& a : _node->attributes()) dict[a.name] = fnd::Value(a.value);
  return fnd::Value(std::move(dict));
}

std::optional<std::string> XML_Scan::attributeNamed(const std::string& name) const {
  if (!_tree) return std::nullopt;
  const std::string* v = _node->attribute(name);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::string> XML_Scan::xml() const {
  if (!_tree) return std::nullopt;
  return _node->toXml();
}

std::optional<std::string> XML_Scan::description() const {
  if (!_node) return std::nullopt;
  const auto kind = _node->kind();
  // A leaf such as a text node answers with its own string; only documents and elements collect
  // text from below.
  if (kind != fnd::XmlNodeKind::Document && kind != fnd::XmlNodeKind::Element) return _node->string();
  std::string text;
  // Entity references become characters for an element and are left out for a document.
  return XMLTreeDescription(text, *_node, kind == fnd::XmlNodeKind::Element);
}

std::optional<std::string> XML_Scan::xpath(const std::string&) const {
  Controller_Log("The xpath function is still being developed. It doesn't work yet. Sorry.");
  return std::nullopt;
}

// The start node itself is not tested. A child is compared before its own descendants, and these
// before its next sibling, so a match deep in the first branch wins over a shallow one in the
// second.
std::shared_ptr<const fnd::XmlNode> CreateXMLTreeDescendentNamed(const std::string& name,
                                                                 const std::shared_ptr<const fnd::XmlNode>& tree) {
  if (!tree) return nullptr;
  // Iterative depth-first walk, so very deep documents cannot exhaust the stack.
  struct Frame {
    const fnd::XmlNode* node;
    size_t next;
  };
  std::vector<Frame> stack{{tree.get(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A finished node is dropped, and its parent goes on from the position kept in its own frame.
    if (f.next >= f.node->childCount()) {
      stack.pop_back();
      continue;
    }
    // `next` is advanced before the push below, which may move the vector's storage and leave `f`
    // dangling; `f` must not be used after it.
    const fnd::XmlNode* child = f.node->child(f.next++);
    // Shares ownership with `tree`, so the result keeps the tree alive by itself.
    if (child->string() == name) return std::shared_ptr<const fnd::XmlNode>(tree, child);
    if (child->kind() == fnd::XmlNodeKind::Element) stack.push_back({child, 0});
  }
  return nullptr;
}

// Appends to `string` in document order and returns the same reference; text already in it stays.
// With `resolve`, a text "x", an element holding "y", a reference "amp" and a text "z" add "xy&z";
// without it they add "xyz".
std::string& XMLTreeDescription(std::string& string, const fnd::XmlNode& tree, bool resolve) {
  struct Frame {
    const fnd::XmlNode* node;
    size_t next;
  };
  // The five entities that XML defines without a declaration. A reference to another name adds
  // nothing to the text.
  static const std::pair<const char*, const char*> kPredefined[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
  std::vector<Frame> stack{{&tree, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.node->childCount()) {
      stack.pop_back();
      continue;
    }
    const fnd::XmlNode* child = f.node->child(f.next++);
    switch (child->kind()) {
      case fnd::XmlNodeKind::Element:
        // The element's text is collected on the following rounds, before the parent's next child,
        // which keeps the document order. `f` is not valid after this push.
        stack.push_back({child, 0});
        break;
      case fnd::XmlNodeKind::Text:
        string += child->string();
        break;
      case fnd::XmlNodeKind::EntityReference:
        if (resolve) {
          for (const auto& [entity, text] : kPredefined)
            if (fnd::equalsIgnoringCase(child->string(), entity)) {
              string += text;
              break;
            }
        }
        break;
      default:
        break;
    }
  }
  return string;
}

}  // namespace app
