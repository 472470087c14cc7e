/*
 * Turns XML bytes into a tree of XmlNode objects and writes such a tree back as text. Loading goes
 * from file bytes through conversion to UTF-8 and on to a single-use builder, whose static
 * callbacks run while expat works through the text. The builder keeps a stack of open nodes and
 * hangs new nodes under its top; character data is first gathered in a buffer, so callbacks inside
 * an element flush that buffer before they add, open or close anything. A failed parse gives a
 * null pointer and, if asked for, an XmlParseError. Writing and text extraction are separate
 * recursive walks over the finished tree.
 */
#include "foundation/XmlTree.h"

#include <expat.h>

#include <fmt/format.h>

#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace fnd {

// ---- nodes -------------------------------------------------------------------------------------

const std::string* XmlNode::attribute(std::string_view name) const {
  // Names are short: the length and the first byte settle most candidates without a memcmp call.
  for (const auto& a : attributes_)
    if (a.name.size() == name.size() && (name.empty() || (a.name[0] == name[0] && a.name == name))) return &a.value;
  return nullptr;
}

// A name already present keeps its place and gets the new value, so the written order stays
// stable; a new name goes to the end.
void XmlNode::setAttribute(std::string name, std::string value) {
  for (auto& a : attributes_) {
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  }
  attributes_.push_back({std::move(name), std::move(value)});
}

// Takes ownership; `node` must not be null, since its parent link is set first. The returned
// reference survives later appends, because growing the vector moves the owning pointers and not
// the nodes. The parser's stack of raw pointers depends on that.
XmlNode& XmlNode::append(std::unique_ptr<XmlNode> node) {
  node->parent_ = this;
  children_.push_back(std::move(node));
  return *children_.back();
}

const XmlNode* XmlNode::firstElement(std::string_view name) const {
  for (const auto& c : children_)
    if (c->kind_ == XmlNodeKind::Element && c->string_ == name) return c.get();
  return nullptr;
}

std::vector<const XmlNode*> XmlNode::elements(std::string_view name) const {
  std::vector<const XmlNode*> out;
  for (const auto& c : children_)
    if (c->kind_ == XmlNodeKind::Element && (name.empty() || c->string_ == name)) out.push_back(c.get());
  return out;
}

// Looks at direct children and does not check the node's own kind, so on an element it gives the
// first child element.
const XmlNode* XmlNode::rootElement() const {
  for (const auto& c : children_)
    if (c->kind_ == XmlNodeKind::Element) return c.get();
  return nullptr;
}

namespace {

// Shared by text extraction and parsing. Names match case-sensitively; null means the name is not
// one of the five predefined entities.
const char* predefinedText(std::string_view name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  return nullptr;
}

// Visits the children of `n` but not `n` itself, in document order, appending to one shared
// string. Recursion goes one call deeper per element level.
void collectText(const XmlNode& n, std::string& out) {
  for (const auto& c : n.children()) {
    switch (c->kind()) {
      case XmlNodeKind::Text:
      case XmlNodeKind::Whitespace:
      case XmlNodeKind::CData:
        out += c->string();
        break;
      case XmlNodeKind::EntityReference:
        // References to other entities carry no replacement text in the tree, so they add nothing.
        if (const char* t = predefinedText(c->string())) out += t;
        break;
      case XmlNodeKind::Element:
        collectText(*c, out);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Leaf kinds are answered here because collectText looks at children only. For
// <a>x&amp;<b>y</b></a> the children give "x", "&" and then "y" from the nested element, so the
// result is "x&y".
std::string XmlNode::textContent() const {
  if (kind_ == XmlNodeKind::Text || kind_ == XmlNodeKind::Whitespace || kind_ == XmlNodeKind::CData) return string_;
  if (kind_ == XmlNodeKind::EntityReference) {
    const char* t = predefinedText(string_);
    return t ? t : "";
  }
  std::string out;
  collectText(*this, out);
  return out;
}

// '>' is escaped everywhere, which keeps "]]>" out of written text. CR becomes a reference in
// content too, since an XML reader turns a literal CR into LF. Bytes of multi-byte UTF-8
// characters match no case and pass through unchanged.
std::string xmlEscape(std::string_view text, bool forAttribute) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '"':
        if (forAttribute) out += "&quot;";
        else out += c;
        break;
      case '\t':
        if (forAttribute) out += "&#9;";
        else out += c;
        break;
      case '\n':
        if (forAttribute) out += "&#10;";
        else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

void XmlNode::writeTo(std::string& out) const {
  switch (kind_) {
    case XmlNodeKind::Document:
      if (hasDeclaration_) {
        // The encoding is written as UTF-8 whatever the source used, because the tree's strings
        // are UTF-8. A node with no recorded version gets 1.0.
        out += "<?xml version=\"" + xmlEscape(version_.empty() ? "1.0" : version_, true) + "\" encoding=\"UTF-8\"";
        if (standalone_ >= 0) out += standalone_ ? " standalone=\"yes\"" : " standalone=\"no\"";
        out += "?>\n";
      }
      for (const auto& c : children_) c->writeTo(out);
      break;
    case XmlNodeKind::Element:
      out += '<';
      out += string_;
      for (const auto& a : attributes_) out += " " + a.name + "=\"" + xmlEscape(a.value, true) + "\"";
      // An element without children is written in the short form, so <a></a> comes back as <a/>.
      if (children_.empty()) {
        out += "/>";
      } else {
        out += '>';
        for (const auto& c : children_) c->writeTo(out);
        out += "</" + string_ + ">";
      }
      break;
    case XmlNodeKind::Text:
    case XmlNodeKind::Whitespace:
      out += xmlEscape(string_);
      break;
    case XmlNodeKind::CData: {
      out += "<![CDATA[";
      std::string_view s = string_;
      // "]]>" would end the section early, so it is split between two sections. For "a]]>b" the
      // first pass writes "a]]", closes and reopens, and leaves ">b", giving
      // <![CDATA[a]]]]><![CDATA[>b]]>. Read back, that is two CData nodes with the same joined
      // text.
      for (size_t p; (p = s.find("]]>")) != std::string_view::npos; s.remove_prefix(p + 2)) {
        out += s.substr(0, p + 2);
        out += "]]><![CDATA[";
      }
      out += s;
      out += "]]>";
      break;
    }
    case XmlNodeKind::Comment:
      out += "<!--" + string_ + "-->";
      break;
    case XmlNodeKind::ProcessingInstruction:
      out += "<?" + string_ + (data_.empty() ? "" : " " + data_) + "?>";
      break;
    case XmlNodeKind::EntityReference:
      // The name can be empty when onExternal could not recover it from the source; nothing is
      // written then.
      if (!string_.empty()) out += "&" + string_ + ";";
      break;
    case XmlNodeKind::DocumentType:
      out += "<!DOCTYPE " + string_;
      if (!publicId_.empty()) out += " PUBLIC \"" + publicId_ + "\" \"" + systemId_ + "\"";
      else if (!systemId_.empty()) out += " SYSTEM \"" + systemId_ + "\"";
      out += ">";
      break;
  }
}

std::string XmlNode::toXml() const {
  std::string out;
  writeTo(out);
  return out;
}

// ---- reading -----------------------------------------------------------------------------------

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where (1-based line and column, in characters) byte `offset` of UTF-8 `text` lies.
std::pair<int, int> positionOf(std::string_view text, size_t offset) {
  int line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size();) {
    if (text[i] == '\n') {
      ++line, column = 1, ++i;
    } else {
      nextCodePoint(text, i);
      ++column;
    }
  }
  return {line, column};
}

XmlParseError makeError(std::string reason, int line = 0, int column = 0) {
  XmlParseError e;
  e.line = line;
  e.column = column;
  e.message = line > 0 ? fmt::format("line {}, column {}: {}", line, column, reason) : std::move(reason);
  return e;
}

// Reads encoding="..." from an XML declaration at the start of single-byte data.
std::optional<std::string> declaredEncoding(std::string_view d) {
  // A missing or malformed declaration gives nullopt, which the caller treats as UTF-8. The search
  // ends at "?>", so the word "encoding" later in the document is not picked up.
  if (d.substr(0, 5) != "<?xml") return std::nullopt;
  size_t end = d.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view decl = d.substr(0, end);
  size_t p = decl.find("encoding");
  if (p == std::string_view::npos) return std::nullopt;
  p += 8;
  while (p < decl.size() && isXmlSpace(decl[p])) ++p;
  if (p >= decl.size() || decl[p] != '=') return std::nullopt;
  ++p;
  while (p < decl.size() && isXmlSpace(decl[p])) ++p;
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return std::nullopt;
  // The closing quote must be the same character as the opening one; encoding='latin1' gives
  // latin1.
  char q = decl[p++];
  size_t close = decl.find(q, p);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(decl.substr(p, close - p));
}

// Converts the data to UTF-8 following the byte-order mark or the declaration.
bool toUTF8(std::string_view d, std::string& out, std::string& encodingName, XmlParseError& error) {
  // Data shorter than the prefix compares unequal. Patterns containing zero bytes need the sv
  // suffix, since a plain literal would be cut at the first zero.
  auto starts = [&](std::string_view p) { return d.substr(0, p.size()) == p; };
  using namespace std::string_view_literals;
  // This test must come before the UTF-16 marks: FF FE 00 00 also starts with FF FE and would
  // otherwise be taken for little-endian UTF-16.
  if (starts("\x00\x00\xFE\xFF"sv) || starts("\xFF\xFE\x00\x00"sv) || starts("\x00\x00\x00\x3C"sv) ||
      starts("\x3C\x00\x00\x00"sv)) {
    error = makeError("UTF-32 data is not supported");
    return false;
  }
  auto utf16 = [&](std::string_view body, bool bigEndian) {
    encodingName = "UTF-16";
    auto text = decodeText(body, bigEndian ? TextEncoding::UTF16BE : TextEncoding::UTF16LE);
    if (!text) {
      // The strict decoding gave no text, so a second, lossy one serves to find the place: the
      // first replacement character (EF BF BD in UTF-8) marks the reported position.
      std::string lossy = *decodeText(body, bigEndian ? TextEncoding::UTF16BE : TextEncoding::UTF16LE, true);
      auto [line, column] = positionOf(lossy, lossy.find("\xEF\xBF\xBD"));
      error = makeError("malformed UTF-16 data", line, column);
      return false;
    }
    out = std::move(*text);
    return true;
  };
  if (starts("\xEF\xBB\xBF")) {
    encodingName = "UTF-8";
    out.assign(d.substr(3));
    return true;
  }
  if (starts("\xFE\xFF")) return utf16(d.substr(2), true);
  if (starts("\xFF\xFE")) return utf16(d.substr(2), false);
  // Without a mark, "<?" in two-byte units shows the byte order. There is nothing to strip, so the
  // whole input is decoded.
  if (starts("\x00\x3C\x00\x3F"sv)) return utf16(d, true);
  if (starts("\x3C\x00\x3F\x00"sv)) return utf16(d, false);

  std::string declared = declaredEncoding(d).value_or("UTF-8");
  std::string name = uppercased(declared);
  if (name == "UTF-8" || name == "UTF8") {
    encodingName = "UTF-8";
    out.assign(d);  // expat checks the UTF-8 itself and names the place of a bad byte
    return true;
  }
  if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "ISO_8859-1" || name == "LATIN1" || name == "LATIN-1" ||
      name == "L1") {
    encodingName = "ISO-8859-1";
    // Every byte value is a Latin-1 character, so the result is used without a test.
    out = *decodeText(d, TextEncoding::Latin1);
    return true;
  }
  if (name == "US-ASCII" || name == "ASCII") {
    encodingName = "US-ASCII";
    for (size_t i = 0; i < d.size(); ++i) {
      // The cast matters where char is signed: 0xE9 would be negative there and pass the
      // comparison.
      if (static_cast<unsigned char>(d[i]) > 0x7F) {
        auto [line, column] = positionOf(d, i);
        error = makeError("byte above 127 in US-ASCII data", line, column);
        return false;
      }
    }
    out.assign(d);
    return true;
  }
  // Prefix tests, so UTF-16LE and UTF-16BE are caught too. Real UTF-16 data with a mark or a
  // leading "<?" has already returned above.
  if (name.rfind("UTF-16", 0) == 0 || name.rfind("UTF16", 0) == 0) {
    error = makeError("the declaration says " + declared + " but the data is not UTF-16", 1, 1);
    return false;
  }
  error = makeError("unsupported encoding \"" + declared + "\"", 1, 1);
  return false;
}

}  // namespace

// Builds one document from one run of expat and is not reusable. The options are held by reference
// and the input as a view, so both must outlive run(). The bottom of the stack is the document and
// the entries above it are the open elements, which makes stack size minus one the current depth.
class XmlBuilder {
 public:
  XmlBuilder(const XmlParseOptions& options, std::string_view input)
      : options_(options), input_(input), doc_(std::make_shared<XmlNode>(XmlNodeKind::Document, "")) {
    stack_.push_back(doc_.get());
  }

  std::shared_ptr<XmlNode> run(const std::string& encodingName, XmlParseError* error) {
    // Naming the encoding here overrides the document's own declaration. The text is already
    // converted, so following a declared ISO-8859-1 would decode it a second time.
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) {
      if (error) *error = makeError("out of memory");
      return nullptr;
    }
    parser_ = p;
    XML_SetUserData(p, this);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(p, &XmlBuilder::onStart, &XmlBuilder::onEnd);
    XML_SetCharacterDataHandler(p, &XmlBuilder::onText);
    XML_SetCommentHandler(p, &XmlBuilder::onComment);
    XML_SetProcessingInstructionHandler(p, &XmlBuilder::onPI);
    XML_SetCdataSectionHandler(p, &XmlBuilder::onCDataStart, &XmlBuilder::onCDataEnd);
    XML_SetXmlDeclHandler(p, &XmlBuilder::onDecl);
    XML_SetStartDoctypeDeclHandler(p, &XmlBuilder::onDoctype);
    XML_SetSkippedEntityHandler(p, &XmlBuilder::onSkipped);
    XML_SetExternalEntityRefHandler(p, &XmlBuilder::onExternal);
    XML_SetExternalEntityRefHandlerArg(p, this);

    // XML_Parse takes an int length, so large input goes in pieces of 2^30 bytes. An input of 2.5
    // * 2^30 bytes takes three calls, and only the third is flagged as last.
    const size_t chunk = size_t(1) << 30;
    XML_Status status = XML_STATUS_OK;
    size_t done = 0;
    do {
      size_t n = std::min(chunk, input_.size() - done);
      bool last = done + n == input_.size();
      status = XML_Parse(p, input_.data() + done, static_cast<int>(n), last);
      done += n;
    } while (status == XML_STATUS_OK && done < input_.size());

    std::shared_ptr<XmlNode> result;
    // Our own failure comes first: after a stop, expat's error code merely says that parsing was
    // aborted. Expat counts columns from 0, hence the + 1. The error details must be read before
    // the parser is freed.
    if (status != XML_STATUS_OK || failed_) {
      if (error) {
        if (failed_) *error = failure_;
        else
          *error = makeError(XML_ErrorString(XML_GetErrorCode(p)), static_cast<int>(XML_GetCurrentLineNumber(p)),
                             static_cast<int>(XML_GetCurrentColumnNumber(p)) + 1);
      }
    } else {
      doc_->encoding_ = encodingName;
      result = doc_;
    }
    XML_ParserFree(p);
    return result;
  }

 private:
  static XmlBuilder& self(void* data) { return *static_cast<XmlBuilder*>(data); }

  // Uses the position of the event being reported, so it is meaningful only inside a callback.
  void place(XmlNode& n) {
    n.line_ = static_cast<int>(XML_GetCurrentLineNumber(parser_));
    n.column_ = static_cast<int>(XML_GetCurrentColumnNumber(parser_)) + 1;
  }

  XmlNode& add(XmlNodeKind kind, std::string s) {
    XmlNode& n = stack_.back()->append(std::make_unique<XmlNode>(kind, std::move(s)));
    place(n);
    return n;
  }

  // Expat may deliver one run of text in several calls, so the pieces are joined here into a
  // single node. skipWhitespace drops a run only if all of it is blank; blanks beside other
  // characters stay.
  void flushText() {
    if (!hasText_) return;
    hasText_ = false;
    bool blank = true;
    for (char c : text_) blank = blank && isXmlSpace(c);
    if (!(blank && options_.skipWhitespace)) {
      // Appended directly and not through add(), because the parser has already moved on to the
      // next event; the position saved with the first piece is used.
      XmlNode& n = stack_.back()->append(
          std::make_unique<XmlNode>(blank ? XmlNodeKind::Whitespace : XmlNodeKind::Text, std::move(text_)));
      n.line_ = textLine_;
      n.column_ = textColumn_;
    }
    // Needed both after the move, which leaves the string's content unspecified, and after a
    // dropped blank run, which would otherwise leak into the next node.
    text_.clear();
  }

  // The raw text of the event being reported, when it lies in the data itself.
  std::string_view rawEvent() const {
    // Byte indexes count from the start of the whole input, across chunks, and so index input_
    // directly. Expat gives a count of 0 for events inside an internal entity's expansion; the
    // answer is then empty.
    XML_Index at = XML_GetCurrentByteIndex(parser_);
    int count = XML_GetCurrentByteCount(parser_);
    if (at < 0 || count <= 0 || static_cast<size_t>(at) + static_cast<size_t>(count) > input_.size()) return {};
    return input_.substr(static_cast<size_t>(at), static_cast<size_t>(count));
  }

  // Keeps the first failure. Expat may still make a few callbacks after being stopped, so the
  // builder's state must stay usable until XML_Parse returns.
  void stop(XmlParseError e) {
    if (!failed_) {
      failed_ = true;
      failure_ = std::move(e);
    }
    XML_StopParser(parser_, XML_FALSE);
  }

  static void onStart(void* d, const XML_Char* name, const XML_Char** atts) {
    XmlBuilder& b = self(d);
    // Text before the tag belongs to the enclosing element, so it must be flushed before the new
    // node is added and pushed.
    b.flushText();
    XmlNode& n = b.add(XmlNodeKind::Element, name);
    // The array alternates names and values and ends with a null, so two attributes give a count
    // of 4.
    size_t count = 0;
    while (atts[count]) count += 2;
    n.attributes_.reserve(count / 2);
    // No search for an existing name is needed, since expat rejects an element that repeats an
    // attribute.
    for (size_t i = 0; i < count; i += 2) n.attributes_.push_back(XmlAttribute{atts[i], atts[i + 1]});
    b.stack_.push_back(&n);
    // With maxDepth 2, a third nested element makes the stack 4 long, and 3 > 2 stops the parse.
    if (b.stack_.size() - 1 > b.options_.maxDepth)
      b.stop(makeError(fmt::format("elements nested deeper than {}", b.options_.maxDepth), n.line_, n.column_));
  }

  static void onEnd(void* d, const XML_Char*) {
    XmlBuilder& b = self(d);
    // Must precede the pop, or trailing text would land in the parent.
    b.flushText();
    b.stack_.pop_back();
  }

  static void onText(void* d, const XML_Char* s, int len) {
    XmlBuilder& b = self(d);
    std::string_view data(s, static_cast<size_t>(len));
    // References are not recognised inside CDATA, so the data is gathered as it comes.
    if (b.inCData_) {
      b.cdata_ += data;
      return;
    }
    // Expat reports a predefined reference as its single replacement character, so the source text
    // decides: a literal '>' has the raw text ">", a reference has "&gt;". Raw text starting with
    // "&#" is a character reference and stays in the run. "a&amp;b" thus becomes Text "a",
    // EntityReference "amp", Text "b".
    if (len == 1) {
      std::string_view raw = b.rawEvent();
      if (raw.size() > 2 && raw.front() == '&' && raw[1] != '#' && raw.back() == ';') {
        std::string_view entity = raw.substr(1, raw.size() - 2);
        const char* t = predefinedText(entity);
        if (t && data == t) {
          b.flushText();
          b.add(XmlNodeKind::EntityReference, std::string(entity));
          return;
        }
      }
    }
    // Only the first piece of a run sets its position.
    if (!b.hasText_) {
      b.hasText_ = true;
      b.textLine_ = static_cast<int>(XML_GetCurrentLineNumber(b.parser_));
      b.textColumn_ = static_cast<int>(XML_GetCurrentColumnNumber(b.parser_)) + 1;
    }
    b.text_ += data;
  }

  static void onComment(void* d, const XML_Char* s) {
    XmlBuilder& b = self(d);
    if (b.options_.skipMetaData) return;  // text around a skipped comment stays one node
    b.flushText();
    b.add(XmlNodeKind::Comment, s);
  }

  static void onPI(void* d, const XML_Char* target, const XML_Char* data) {
    XmlBuilder& b = self(d);
    if (b.options_.skipMetaData) return;
    b.flushText();
    b.add(XmlNodeKind::ProcessingInstruction, target).data_ = data ? data : "";
  }

  // The position is saved now because the parser is past the section's start when the node is made
  // in onCDataEnd.
  static void onCDataStart(void* d) {
    XmlBuilder& b = self(d);
    b.flushText();
    b.inCData_ = true;
    b.cdata_.clear();
    b.cdataLine_ = static_cast<int>(XML_GetCurrentLineNumber(b.parser_));
    b.cdataColumn_ = static_cast<int>(XML_GetCurrentColumnNumber(b.parser_)) + 1;
  }

  static void onCDataEnd(void* d) {
    XmlBuilder& b = self(d);
    b.inCData_ = false;
    // Made even when the section is empty or blank; skipWhitespace does not apply to CDATA.
    XmlNode& n = b.stack_.back()->append(std::make_unique<XmlNode>(XmlNodeKind::CData, std::move(b.cdata_)));
    n.line_ = b.cdataLine_;
    n.column_ = b.cdataColumn_;
    b.cdata_.clear();
  }

  static void onDecl(void* d, const XML_Char* version, const XML_Char* encoding, int standalone) {
    XmlBuilder& b = self(d);
    if (!version) return;  // a text declaration: only external entities have those
    b.doc_->hasDeclaration_ = true;
    b.doc_->version_ = version;
    b.doc_->standalone_ = standalone;
  }

  static void onDoctype(void* d, const XML_Char* name, const XML_Char* sysid, const XML_Char* pubid, int) {
    XmlBuilder& b = self(d);
    if (b.options_.skipMetaData) return;
    // No flush is needed: the document type comes before the root element, where expat reports no
    // character data.
    XmlNode& n = b.add(XmlNodeKind::DocumentType, name ? name : "");
    n.systemId_ = sysid ? sysid : "";
    n.publicId_ = pubid ? pubid : "";
  }

  static void onSkipped(void* d, const XML_Char* name, int isParameterEntity) {
    XmlBuilder& b = self(d);
    // Fewer than two stack entries means no element is open, so there is no content to put a
    // reference in.
    if (isParameterEntity || b.stack_.size() < 2) return;
    b.flushText();
    b.add(XmlNodeKind::EntityReference, name);
  }

  // External entities are never loaded: the reference stays as a node without content.
  // (The handler's first argument is the builder: see XML_SetExternalEntityRefHandlerArg.)
  static int onExternal(XML_Parser arg, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    XmlBuilder& b = self(arg);
    if (b.stack_.size() < 2) return XML_STATUS_OK;
    std::string_view raw = b.rawEvent();
    std::string name;
    // Without usable raw text the name stays empty, and the node still marks where the reference
    // stood.
    if (raw.size() > 2 && raw.front() == '&' && raw.back() == ';') name = raw.substr(1, raw.size() - 2);
    b.flushText();
    b.add(XmlNodeKind::EntityReference, std::move(name));
    // A nonzero answer tells expat the reference was dealt with; zero would end the parse with an
    // error.
    return XML_STATUS_OK;
  }

  const XmlParseOptions& options_;
  std::string_view input_;
  std::shared_ptr<XmlNode> doc_;
  // Borrowed pointers; the nodes are owned through doc_.
  std::vector<XmlNode*> stack_;
  XML_Parser parser_ = nullptr;
  std::string text_;
  bool hasText_ = false;
  int textLine_ = 0, textColumn_ = 0;
  bool inCData_ = false;
  std::string cdata_;
  int cdataLine_ = 0, cdataColumn_ = 0;
  bool failed_ = false;
  XmlParseError failure_;
};

// `error` is written only on failure. `text` is declared before the builder, which views it, and
// the nodes copy their strings, so the returned tree does not depend on it.
std::shared_ptr<XmlNode> parseXml(std::string_view data, const XmlParseOptions& options, XmlParseError* error) {
  std::string text;
  std::string encodingName;
  XmlParseError e;
  if (!toUTF8(data, text, encodingName, e)) {
    if (error) *error = e;
    return nullptr;
  }
  if (text.empty()) {
    if (error) *error = makeError("no element found", 1, 1);
    return nullptr;
  }
  XmlBuilder builder(options, text);
  return builder.run(encodingName, error);
}

std::shared_ptr<XmlNode> parseXml(const Bytes& data, const XmlParseOptions& options, XmlParseError* error) {
  return parseXml(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options, error);
}

std::shared_ptr<XmlNode> parseXmlFile(const std::string& path, const XmlParseOptions& options, XmlParseError* error) {
  Bytes data;
  Status st = files::readFile(path, data);
  if (!st) {
    if (error) *error = makeError(st.message);
    return nullptr;
  }
  XmlParseError e;
  auto doc = parseXml(data, options, &e);
  if (!doc && error) {
    *error = e;
    error->message = path + ": " + e.message;
  }
  return doc;
}

}  // namespace fnd
