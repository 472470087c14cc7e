/*
 * Parses small documents and fixtures, flattens each resulting tree into one line of text with
 * dump(), and compares that line with the expected one, so a single string checks kinds, order,
 * attributes and nesting together. Other tests cover failures, where the parser returns null and
 * fills an XmlParseError, and the limits on depth, entity growth and external entities. The last
 * ones write trees back to XML and check how long nodes live. parsed() is the shortcut for input
 * that has to succeed.
 */
#include "foundation/XmlTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "support/TempFolder.h"

using namespace fnd;

namespace {

const char* kindName(XmlNodeKind k) {
  switch (k) {
    case XmlNodeKind::Document: return "doc";
    case XmlNodeKind::Element: return "el";
    case XmlNodeKind::ProcessingInstruction: return "pi";
    case XmlNodeKind::Comment: return "comment";
    case XmlNodeKind::Text: return "text";
    case XmlNodeKind::CData: return "cdata";
    case XmlNodeKind::EntityReference: return "ref";
    case XmlNodeKind::DocumentType: return "doctype";
    case XmlNodeKind::Whitespace: return "ws";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check enum switches can point out a newly added kind.
  return "?";
}

// A compact picture of a tree: kind(string attr=value ...)[children].
std::string dump(const XmlNode& n) {
  std::string out = kindName(n.kind());
  out += "(";
  std::string s = n.string();
  // Newlines become '|' to keep the picture on one line; tabs and spaces stay as they are, so
  // expected strings have to contain them exactly.
  for (char& c : s)
    if (c == '\n') c = '|';
  out += s;
  for (const auto& a : n.attributes()) out += " " + a.name + "=" + a.value;
  // The " :" is written even when the data is empty, so <?x?> shows as pi(x :).
  if (n.kind() == XmlNodeKind::ProcessingInstruction) out += " :" + n.data();
  out += ")";
  if (n.childCount()) {
    out += "[";
    // Recursion writes the children in document order. A node without children gets no brackets at
    // all, as in el(empty).
    for (size_t i = 0; i < n.childCount(); ++i) out += (i ? "," : "") + dump(*n.child(i));
    out += "]";
  }
  return out;
}

// Without the environment variable the path is relative, so the tests then have to be started from
// the directory that contains src/foundation.
std::string fixture(const std::string& name) {
  const char* area = std::getenv("AIRDECK_TEST_AREA_DIR");
  return std::string(area ? area : "src/foundation") + "/tests/fixtures/xml/" + name;
}

std::shared_ptr<XmlNode> parsed(std::string_view text, XmlParseOptions options = {}) {
  XmlParseError e;
  auto doc = parseXml(text, options, &e);
  // EXPECT records the failure but lets the function go on, because ASSERT cannot be used in a
  // function that returns a value. The result can therefore be null.
  EXPECT_TRUE(doc) << e.message << "\n" << text;
  return doc;
}

}  // namespace

TEST(XmlTree, FixturesInEveryEncodingGiveOneTree) {
  XmlParseError e;
  auto utf8 = parseXmlFile(fixture("sample-utf8.xml"), {}, &e);
  ASSERT_TRUE(utf8) << e.message;
  EXPECT_EQ(utf8->encoding(), "UTF-8");
  // The UTF-8 tree is checked against the literal first and then serves as the reference for the
  // other encodings. Note that &lt; in text stays a node of its own, while a reference in an
  // attribute is already replaced, as in "Signal & état".
  const std::string expected = dump(*utf8);
  EXPECT_EQ(expected,
            "doc()[comment( skin description ),el(skin name=Défaut os=mac version=2)[ws(|  ),"
            "el(item id=1 label=Signal & état)[text(Prix : 5 € ),ref(lt),text(moins),ref(gt)],ws(|  ),"
            "el(item id=2)[cdata(raw <b>&amp;</b>)],ws(|  ),el(empty),ws(|)]]");

  struct Case {
    const char* file;
    const char* encoding;
  } cases[] = {{"sample-utf16le-bom.xml", "UTF-16"}, {"sample-utf16be-bom.xml", "UTF-16"}};
  // Both byte orders report plain "UTF-16"; encoding() does not tell them apart.
  for (const auto& c : cases) {
    auto doc = parseXmlFile(fixture(c.file), {}, &e);
    ASSERT_TRUE(doc) << c.file << ": " << e.message;
    EXPECT_EQ(dump(*doc), expected) << c.file;
    EXPECT_EQ(doc->encoding(), c.encoding);
  }

  auto latin1 = parseXmlFile(fixture("sample-latin1.xml"), {}, &e);
  ASSERT_TRUE(latin1) << e.message;
  EXPECT_EQ(latin1->encoding(), "ISO-8859-1");
  // ISO-8859-1 has no euro sign, so that fixture spells it EUR and the expected text is adjusted
  // to match. The length passed is the sign's size in bytes, which is more than one in UTF-8.
  std::string withEuroSpelled = expected;
  withEuroSpelled.replace(withEuroSpelled.find("€"), std::string("€").size(), "EUR");
  EXPECT_EQ(dump(*latin1), withEuroSpelled);
}

TEST(XmlTree, NavigationAndText) {
  auto doc = parseXmlFile(fixture("sample-utf8.xml"), {.skipWhitespace = true, .skipMetaData = true});
  ASSERT_TRUE(doc);
  // The comment before the root is dropped by skipMetaData, which leaves the root element as the
  // document's only child.
  ASSERT_EQ(doc->childCount(), 1u);
  const XmlNode* skin = doc->rootElement();
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->parent(), doc.get());
  EXPECT_EQ(skin->attributes(), (std::vector<XmlAttribute>{{"name", "Défaut"}, {"os", "mac"}, {"version", "2"}}));
  EXPECT_EQ(*skin->attribute("os"), "mac");
  EXPECT_EQ(skin->attribute("OS"), nullptr);
  EXPECT_EQ(skin->childCount(), 3u);
  EXPECT_EQ(skin->elements("item").size(), 2u);
  const XmlNode* item = skin->firstElement("item");
  ASSERT_TRUE(item);
  // textContent() joins the text pieces and resolves the references between them: "Prix : 5 € ",
  // lt, "moins", gt. In the CDATA section of the second item, &amp; is literal and stays as
  // written.
  EXPECT_EQ(item->textContent(), "Prix : 5 € <moins>");
  EXPECT_EQ(skin->elements("item")[1]->textContent(), "raw <b>&amp;</b>");
  EXPECT_EQ(skin->firstElement("Item"), nullptr);  // case-sensitive
  EXPECT_EQ(skin->child(3), nullptr);
  // Lines and columns count from 1. The item is indented by two spaces, so its tag starts in
  // column 3.
  EXPECT_EQ(item->line(), 4);
  EXPECT_EQ(item->column(), 3);
}

TEST(XmlTree, NodeKinds) {
  // The rows fix what becomes a node. In text, predefined entities such as &amp; stay separate ref
  // nodes, while character references and entities declared in the document merge into the text
  // around them. Whitespace is a ws node only when it is the whole run, so " x " remains text.
  // Skipping a comment also joins its neighbours: x, y and z become one text node "xyz" instead of
  // several.
  struct Case {
    const char* xml;
    XmlParseOptions options;
    const char* tree;
  } cases[] = {
      {"<a>x &amp; y</a>", {}, "doc()[el(a)[text(x ),ref(amp),text( y)]]"},
      {"<a>&lt;&gt;&quot;&apos;</a>", {}, "doc()[el(a)[ref(lt),ref(gt),ref(quot),ref(apos)]]"},
      {"<a>&#38;&#x3C;b</a>", {}, "doc()[el(a)[text(&<b)]]"},
      {"<a t='&amp;&#9;&lt;'/>", {}, "doc()[el(a t=&\t<)]"},
      {"<a> <b/>\n\t<c/> x </a>", {}, "doc()[el(a)[ws( ),el(b),ws(|\t),el(c),text( x )]]"},
      {"<a> <b/>\n\t<c/> x </a>", {.skipWhitespace = true}, "doc()[el(a)[el(b),el(c),text( x )]]"},
      {"<a><![CDATA[  ]]></a>", {.skipWhitespace = true}, "doc()[el(a)[cdata(  )]]"},
      {"<a><![CDATA[]]></a>", {}, "doc()[el(a)[cdata()]]"},
      {"<?pi one two?><!--c--><a><?x?></a>", {}, "doc()[pi(pi :one two),comment(c),el(a)[pi(x :)]]"},
      {"<?pi one two?><!--c--><a><?x?><!--d--></a>", {.skipMetaData = true}, "doc()[el(a)]"},
      {"<a>x<!--c-->y<?p?>z</a>", {.skipMetaData = true}, "doc()[el(a)[text(xyz)]]"},
      {"<a>x<!--c-->y</a>", {}, "doc()[el(a)[text(x),comment(c),text(y)]]"},
      {"<!DOCTYPE a><a/>", {}, "doc()[doctype(a),el(a)]"},
      {"<!DOCTYPE a [<!ENTITY co 'Ostro &amp; Co'>]><a>&co;!</a>", {}, "doc()[doctype(a),el(a)[text(Ostro & Co!)]]"},
      {"<!DOCTYPE a [<!ATTLIST a k CDATA 'dflt'>]><a j='1'/>", {.skipMetaData = true}, "doc()[el(a j=1 k=dflt)]"},
      {"<a b='1' a='2' c='3'/>", {}, "doc()[el(a b=1 a=2 c=3)]"},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", {}, "doc()[el(a)[text(é)]]"},
      {"<a>x\r\ny</a>", {}, "doc()[el(a)[text(x|y)]]"},
  };
  for (const auto& c : cases) {
    auto doc = parsed(c.xml, c.options);
    // A failed parse has already been recorded by parsed(), so the loop just moves on to the next
    // row.
    if (doc) EXPECT_EQ(dump(*doc), c.tree) << c.xml;
  }
}

TEST(XmlTree, EncodingDetection) {
  const std::string body = "<a k='\xC3\xA9'>\xE2\x82\xAC</a>";
  // Turns UTF-8 text into the raw bytes of another encoding. The result of encodeText is
  // dereferenced unchecked, so the input must be encodable.
  auto utf16 = [](std::string_view s, TextEncoding e) { return stringOf(*encodeText(s, e)); };
  struct Case {
    const char* name;
    std::string data;
    const char* encoding;
  } cases[] = {
      {"UTF-16LE without mark", utf16("<?xml version='1.0' encoding='UTF-16'?>" + body, TextEncoding::UTF16LE), "UTF-16"},
      {"UTF-16BE without mark", utf16("<?xml version='1.0' encoding='UTF-16'?>" + body, TextEncoding::UTF16BE), "UTF-16"},
      {"UTF-16 mark, no declaration", utf16(body, TextEncoding::UTF16), "UTF-16"},
      {"UTF-8 declared lower case", "<?xml version='1.0' encoding='utf-8'?>" + body, "UTF-8"},
      {"no declaration", body, "UTF-8"},
  };
  for (const auto& c : cases) {
    XmlParseError e;
    auto doc = parseXml(c.data, {}, &e);
    ASSERT_TRUE(doc) << c.name << ": " << e.message;
    EXPECT_EQ(doc->encoding(), c.encoding) << c.name;
    EXPECT_EQ(dump(*doc), "doc()[el(a k=é)[text(€)]]") << c.name;
  }
  auto ascii = parsed("<?xml version='1.0' encoding='US-ASCII'?><a>plain</a>");
  ASSERT_TRUE(ascii);
  EXPECT_EQ(ascii->encoding(), "US-ASCII");
  // The declared name is the alias "latin1", and the single byte E9 has to come out as a two-byte
  // UTF-8 é.
  auto latin = parsed("<?xml version=\"1.0\" encoding=\"latin1\"?><a>\xE9</a>");
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->rootElement()->textContent(), "é");
}

TEST(XmlTree, ErrorsGivePlace) {
  using namespace std::string_literals;
  // The data is a std::string with s literals because the UTF-16 and UTF-32 rows contain zero
  // bytes, at which a plain C string would end. Places point at the offending character: in "
  // <b></a>" the wrong name follows "</" in column 8. The bytes FF FE 00 00 also begin with the
  // UTF-16LE mark, so UTF-32 has to be ruled out before UTF-16 is chosen. In the last row 00 D8 is
  // a high surrogate with no partner.
  struct Case {
    std::string data;
    const char* message;
  } cases[] = {
      {"<a>\n  <b></a>", "line 2, column 8: mismatched tag"},
      {"<a>", "line 1, column 4: no element found"},
      {"", "line 1, column 1: no element found"},
      {"<a>\n<b>\xC3\x28</b></a>", "line 2, column 4: not well-formed (invalid token)"},
      {"<a>&undefined;</a>", "line 1, column 4: undefined entity"},
      {"<a/><b/>", "line 1, column 5: junk after document element"},
      {"<a x='1' x='2'/>", "line 1, column 10: duplicate attribute"},
      {"<?xml version='1.0' encoding='US-ASCII'?>\n<a>\xE9</a>", "line 2, column 4: byte above 127 in US-ASCII data"},
      {"<?xml version='1.0' encoding='Shift_JIS'?><a/>", "line 1, column 1: unsupported encoding \"Shift_JIS\""},
      {"<?xml version='1.0' encoding='UTF-16'?><a/>", "line 1, column 1: the declaration says UTF-16 but the data is not UTF-16"},
      {"\xFF\xFE\0\0<\0\0\0"s, "UTF-32 data is not supported"},
      {"\0\0\xFE\xFF\0\0\0<"s, "UTF-32 data is not supported"},
      {"\xFF\xFE<\0a\0>\0\n\0\x00\xD8<\0/\0a\0>\0"s, "line 2, column 1: malformed UTF-16 data"},
  };
  for (const auto& c : cases) {
    XmlParseError e;
    EXPECT_FALSE(parseXml(c.data, {}, &e)) << c.message;
    EXPECT_EQ(e.message, c.message);
  }
  XmlParseError e;
  EXPECT_FALSE(parseXml(std::string_view("<a>\n\n  <b x=1/></a>"), {}, &e));
  // The same place is available as numbers. Column 8 is the unquoted 1 in "  <b x=1/>".
  EXPECT_EQ(e.line, 3);
  EXPECT_EQ(e.column, 8);
  EXPECT_FALSE(parseXmlFile("/nonexistent/config.xml", {}, &e));
  EXPECT_NE(e.message.find("/nonexistent/config.xml"), std::string::npos);
}

TEST(XmlTree, DepthLimit) {
  XmlParseError e;
  EXPECT_TRUE(parseXml(std::string_view("<a><b><c/></b></a>"), {.maxDepth = 3}, &e)) << e.message;
  // The limit is inclusive: three nested elements pass, and the fourth is refused where its tag
  // starts, in column 10 after the nine characters of "<a><b><c>".
  EXPECT_FALSE(parseXml(std::string_view("<a><b><c><d/></c></b></a>"), {.maxDepth = 3}, &e));
  EXPECT_EQ(e.message, "line 1, column 10: elements nested deeper than 3");
}

TEST(XmlTree, ExternalEntitiesAreNeverRead) {
  testsupport::TempFolder folder("xmltree", std::getenv("HOME") ? std::getenv("HOME") : "");
  const std::string dir = folder.path();
  const std::string secret = dir + "/secret.txt";
  ASSERT_TRUE(files::writeAtomically(secret, bytesOf("TOPSECRET"), 0600));
  // The DTD offers the marker in two ways: leak needs a second file, while inner holds it
  // directly. Reading the DTD alone would thus be enough to make a row fail.
  ASSERT_TRUE(files::writeAtomically(dir + "/evil.dtd",
                                     bytesOf("<!ENTITY leak SYSTEM 'file://" + secret + "'><!ENTITY inner 'TOPSECRET'>"),
                                     0600));
  // An entity that was not read stays in the tree as a ref node and the parse still succeeds. That
  // differs from the "undefined entity" error in a document without a DOCTYPE, since here the
  // declaration could be in the external part.
  struct Case {
    std::string xml;
    const char* tree;
  } cases[] = {
      {"<!DOCTYPE r [<!ENTITY ext SYSTEM 'file://" + secret + "'>]><r>a&ext;b</r>",
       "doc()[doctype(r),el(r)[text(a),ref(ext),text(b)]]"},
      {"<!DOCTYPE r [<!ENTITY ext SYSTEM '" + secret + "'>]><r>&ext;</r>", "doc()[doctype(r),el(r)[ref(ext)]]"},
      {"<!DOCTYPE r [<!ENTITY ext SYSTEM 'secret.txt'>]><r>&ext;</r>", "doc()[doctype(r),el(r)[ref(ext)]]"},
      {"<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + dir + "/evil.dtd'> %p;]><r>&leak;&inner;</r>",
       "doc()[doctype(r),el(r)[ref(leak),ref(inner)]]"},
      {"<!DOCTYPE r SYSTEM 'file://" + dir + "/evil.dtd'><r>&inner;</r>", "doc()[doctype(r),el(r)[ref(inner)]]"},
  };
  for (const auto& c : cases) {
    // From data and from a file beside the secret (so relative ids would resolve there).
    const std::string path = dir + "/doc.xml";
    ::unlink(path.c_str());
    ASSERT_TRUE(files::writeAtomically(path, bytesOf(c.xml), 0600));
    XmlParseError e;
    for (auto doc : {parseXml(c.xml, {}, &e), parseXmlFile(path, {}, &e)}) {
      ASSERT_TRUE(doc) << e.message << "\n" << c.xml;
      EXPECT_EQ(dump(*doc), c.tree) << c.xml;
      // The written form must not contain the marker either. File names in the DOCTYPE cannot
      // trigger this by themselves, as "secret.txt" is in lower case.
      EXPECT_EQ(doc->toXml().find("TOPSECRET"), std::string::npos);
    }
  }
}

TEST(XmlTree, EntityExpansionIsBounded) {
  std::string xml = "<!DOCTYPE r [<!ENTITY e0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
  // Each entity refers ten times to the one before it, so e11 would expand to 10^11 copies of e0
  // from a very short document. The parser has to stop during expansion, not after it.
  for (int i = 1; i < 12; ++i)
    xml += "<!ENTITY e" + std::to_string(i) + " '" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&e" + std::to_string(i - 1) + ";";
      return s;
    }() + "'>";
  xml += "]><r>&e11;</r>";
  XmlParseError e;
  EXPECT_FALSE(parseXml(xml, {}, &e));
  EXPECT_NE(e.message.find("amplification"), std::string::npos) << e.message;
}

TEST(XmlTree, SerializationEscapesAndReadsBack) {
  // "]]>" would end a CDATA section, so the first document splits it over two. Its &#9;, &#10; and
  // &#13; have to be written back as references: raw, a reader would turn the first two into
  // spaces inside an attribute and the carriage return into a newline.
  const char* docs[] = {
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--c--><a x=\"q&quot;t&#9;n&#10;&lt;&amp;\">t &amp; &lt;u&gt;<b/>"
      "<![CDATA[x]]]]><![CDATA[>y]]><?p d?>&#13;</a>",
      "<a>&amp;</a>",
      "<!DOCTYPE a PUBLIC \"-//X//Y\" \"y.dtd\"><a/>",
  };
  for (const char* xml : docs) {
    auto doc = parsed(xml);
    ASSERT_TRUE(doc);
    const std::string out = doc->toXml();
    auto again = parsed(out);
    ASSERT_TRUE(again) << out;
    // Trees are compared, not text, because writing may change quotes, the declared encoding and
    // the form of empty elements.
    EXPECT_EQ(dump(*again), dump(*doc)) << out;
  }
  // Output is declared as UTF-8 whatever the source said, while standalone is kept.
  EXPECT_EQ(parsed("<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><a  b = 'x'>&amp;<c></c></a>")->toXml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a b=\"x\">&amp;<c/></a>");
  // An element writes only its own subtree, without a declaration. The temporary document lives
  // until the end of the full expression, which keeps the raw pointers into it valid.
  EXPECT_EQ(parsed("<r><a>1</a><b/></r>")->rootElement()->firstElement("a")->toXml(), "<a>1</a>");

  XmlNode built(XmlNodeKind::Element, "root");
  // appendElement returns a reference to the new node inside built, so later changes through child
  // show up in the root's output.
  XmlNode& child = built.appendElement("item");
  child.setAttribute("v", "a\"b<c>&\n");
  child.appendText("1 < 2 & 3 > 2 ]]>");
  EXPECT_EQ(built.toXml(), "<root><item v=\"a&quot;b&lt;c&gt;&amp;&#10;\">1 &lt; 2 &amp; 3 &gt; 2 ]]&gt;</item></root>");
  auto back = parsed(built.toXml());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->rootElement()->firstElement("item")->attribute("v"), "a\"b<c>&\n");
  EXPECT_EQ(back->rootElement()->textContent(), "1 < 2 & 3 > 2 ]]>");
}

TEST(XmlTree, SharedNodeKeepsTreeAlive) {
  std::shared_ptr<const XmlNode> item;
  {
    auto doc = parsed("<a><b>kept</b></a>");
    ASSERT_TRUE(doc);
    // The handle from share() has to keep the whole tree alive, because doc goes out of scope at
    // the end of this block.
    item = share(doc, doc->rootElement()->firstElement("b"));
  }
  EXPECT_EQ(item->textContent(), "kept");
  // The parent is still reachable, so the ancestors are kept as well and not just the shared
  // node's subtree.
  EXPECT_EQ(item->parent()->string(), "a");
  // A null node gives a null handle even though the owner is alive, so a failed lookup can be
  // passed straight in.
  EXPECT_EQ(share(item, item->firstElement("none")), nullptr);
}
