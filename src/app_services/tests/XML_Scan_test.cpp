#include "app_services/XML_Scan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/tests/PythonOracle.h"
#include "support/Dialog_Test_Controller.h"

using app::XML_Scan;
using app::testing::Dialog_Test_Controller;

namespace {

std::string fixture(const std::string& name) {
  return std::string(std::getenv("AIRDECK_TEST_AREA_DIR")) + "/tests/fixtures/xml/" + name;
}

fnd::Bytes readFixture(const std::string& name) {
  fnd::Bytes data;
  EXPECT_TRUE(fnd::files::readFile(fixture(name), data).ok) << name;
  return data;
}

std::string attributesText(const XML_Scan& e) {
  std::string out;
  fnd::Value attrs = e.attributes();
  if (auto* d = attrs.dictionary())
    for (const auto& [k, v] : *d) out += k + "=" + v.toString() + ";";
  return out;
}

// One line per element in document order: name, sorted attributes, the subtree's text.
void dump(const XML_Scan& e, std::string& out) {
  if (e.type() == 2) out += *e.name() + "|" + attributesText(e) + "|" + *e.description() + "\n";
  for (int i = 0; i < e.count(); ++i) dump(*e.childAtIndex(i), out);
}

// The same dump made by Python's xml.etree from the raw bytes (whitespace-only pieces left out,
// as the reader skips whitespace).
const char* kEtreeDump = R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.buffer.read())
out = []
for e in root.iter():
    attrs = ''.join(k + '=' + v + ';' for k, v in sorted(e.attrib.items()))
    text = ''.join(t for t in e.itertext() if t.strip())
    out.append(e.tag + '|' + attrs + '|' + text + '\n')
sys.stdout.buffer.write(''.join(out).encode('utf-8'))
)PY";

std::string etreeDump(const fnd::Bytes& data) {
  auto r = oracle::runPython(kEtreeDump, fnd::stringOf(data));
  EXPECT_TRUE(r.has_value());
  return r.value_or("");
}

}  // namespace

TEST(XML_Scan, EncodingsReadLikePythonEtree) {
  const std::string reference = etreeDump(readFixture("features.xml"));
  ASSERT_NE(reference.find("setting|id=Label;|Café <fast>-\"quoted\"-'single'"), std::string::npos) << reference;
  for (const char* name : {"features.xml", "features-utf8-bom.xml", "features-utf16le.xml", "features-utf16be.xml",
                           "features-latin1.xml"}) {
    SCOPED_TRACE(name);
    fnd::Bytes data = readFixture(name);
    auto doc = XML_Scan::tree_With_Data(data);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->type(), 1);
    auto root = doc->childNamed("fm");
    ASSERT_TRUE(root);
    std::string ours;
    dump(*root, ours);
    EXPECT_EQ(ours, etreeDump(data));
    EXPECT_EQ(ours, reference);
  }
}

TEST(XML_Scan, Utf32IsRefusedWithThreeLogLines) {
  Dialog_Test_Controller controller;
  EXPECT_FALSE(XML_Scan::tree_With_Data(readFixture("features-utf32.xml")));
  const std::string sep = "================================================================";
  EXPECT_EQ(controller.logs,
            (std::vector<std::string>{sep,
                                      "Unexpected ERROR. Aborting XML : NSString dataUsingEncoding encounterred "
                                      "UTF-32. UTF-32 not mandatory for XML parsers.",
                                      sep}));
  // Big-endian UTF-32 as well.
  controller.logs.clear();
  EXPECT_FALSE(XML_Scan::tree_With_Data(std::string("\0\0\xFE\xFF\0\0\0<", 8)));
  EXPECT_EQ(controller.logs.size(), 3u);
}

TEST(XML_Scan, UnparsableDataLogsItsHead) {
  Dialog_Test_Controller controller;
  std::string bad = "<a><b></a>" + std::string(300, 'x');
  EXPECT_FALSE(XML_Scan::tree_With_Data(bad));
  ASSERT_EQ(controller.logs.size(), 3u);
  EXPECT_EQ(controller.logs[1],
            "Unparsable XML file! Strange. (control characters? bad BOM?) First 250 bytes of input = " +
                bad.substr(0, 250));
  // Converted (UTF-16) text that does not parse gives nil without a line.
  controller.logs.clear();
  std::string utf16 = "\xFF\xFE<\0a\0>\0";
  EXPECT_FALSE(XML_Scan::tree_With_Data(utf16));
  EXPECT_TRUE(controller.logs.empty());
  EXPECT_FALSE(XML_Scan::initWithDataAndResolvingURLs(nullptr));
}

TEST(XML_Scan, OsRuleAndAttributeMatching) {
  auto doc = XML_Scan::tree_With_Data(readFixture("features.xml"));
  ASSERT_TRUE(doc);
  auto group = doc->descendentNamed("group");
  ASSERT_TRUE(group);
  struct Case {
    const char* value;
    const char* expected;  // text of the AuthTimeout setting, or "" for none
  };
  for (const Case& c : {Case{"WiMAX", "20"}, Case{"wimax", "20"}, Case{"WIMAX", "20"}, Case{"WiMax2", ""}}) {
    SCOPED_TRACE(c.value);
    auto f = group->childNamed_withAttribute("feature", "id", c.value);
    if (!*c.expected) {
      EXPECT_FALSE(f);
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->attributeNamed("os"), "mac");
    EXPECT_EQ(*f->childNamed_withAttribute("setting", "id", "AuthTimeout")->description(), c.expected);
  }
  // childNamed does not look at "os": the first WiMAX feature is the other system's.
  std::string xml = R"(<g><f id="x" os="win">1</f><f id="x">2</f><f id="y" os="MAC">3</f><f>4</f></g>)";
  auto g = XML_Scan::tree_With_Data(xml)->childNamed("g");
  EXPECT_EQ(*g->childNamed("f")->description(), "1");
  // A child without "os" is not skipped; "os" must be exactly "mac".
  EXPECT_EQ(*g->childNamed_withAttribute("f", "id", "X")->description(), "2");
  EXPECT_FALSE(g->childNamed_withAttribute("f", "id", "y"));
  // A child without the attribute is skipped; names are case-sensitive.
  EXPECT_FALSE(g->childNamed_withAttribute("F", "id", "x"));
  EXPECT_FALSE(g->childNamed_withAttribute("f", "ID", "x"));
}

TEST(XML_Scan, NavigationAndContent) {
  XML_Scan empty;
  EXPECT_EQ(empty.count(), -1);
  EXPECT_FALSE(empty.childAtIndex(0));
  EXPECT_FALSE(empty.GetFirstChild());
  EXPECT_FALSE(empty.childNamed("a"));
  EXPECT_FALSE(empty.descendentNamed("a"));
  EXPECT_FALSE(empty.parent());
  EXPECT_FALSE(empty.name());
  EXPECT_FALSE(empty.xml());
  EXPECT_FALSE(empty.attributeNamed("a"));

  auto doc = XML_Scan::tree_With_Data(std::string(
      "<r a=\"1\" b=\"x &amp; y\"><p>one<q>two</q>three</p><q>four</q><!-- c --><q>five</q></r>"));
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->parent());
  auto r = doc->GetFirstChild();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->count(), 3);  // comments are left out of data parses
  EXPECT_FALSE(r->childAtIndex(3));
  EXPECT_FALSE(r->childAtIndex(-1));
  EXPECT_EQ(r->attributeNamed("b"), "x & y");
  EXPECT_FALSE(r->attributeNamed("c"));
  EXPECT_EQ(r->attributes(), fnd::Value::dictionaryOf({{"a", "1"}, {"b", "x & y"}}));
  // Depth first: the q inside p comes before the later sibling q.
  EXPECT_EQ(*r->descendentNamed("q")->description(), "two");
  EXPECT_EQ(*r->childNamed("q")->description(), "four");
  EXPECT_FALSE(r->descendentNamed("zz"));
  // A text node answers its text as name and description; its parent is the element.
  auto text = r->GetFirstChild()->GetFirstChild();
  EXPECT_EQ(text->type(), 6);
  EXPECT_EQ(text->name(), "one");
  EXPECT_EQ(text->description(), "one");
  EXPECT_EQ(text->attributes(), fnd::Value());
  EXPECT_EQ(*text->parent()->name(), "p");
  // Navigation results keep the tree alive after the document object is gone.
  auto q = r->childNamed("q");
  doc.reset();
  r.reset();
  EXPECT_EQ(*q->parent()->childAtIndex(2)->description(), "five");
}

TEST(XML_Scan, DescriptionResolvesPredefinedEntitiesOnlyForElements) {
  auto doc = XML_Scan::tree_With_Data(std::string("<a>fish &amp; chips<b>&lt;&gt;</b></a>"));
  auto a = doc->childNamed("a");
  EXPECT_EQ(*a->description(), "fish & chips<>");
  // The document itself does not resolve references.
  EXPECT_EQ(*doc->description(), "fish  chips");
  // CDATA sections and comments are not part of the text.
  EXPECT_EQ(*XML_Scan::tree_With_Data(std::string("<a>x<![CDATA[y]]>z<!-- c --></a>"))->childNamed("a")->description(),
            "xz");
  // The reference node itself is a node of type 10 named after the entity.
  EXPECT_EQ(a->childAtIndex(1)->type(), 10);
  EXPECT_EQ(a->childAtIndex(1)->name(), "amp");
}

TEST(XML_Scan, ExternalEntitiesAreNeverRead) {
  std::string dir = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/xml_scan_entity_" +
                    std::to_string(::getpid());
  ASSERT_TRUE(fnd::files::createDirectories(dir).ok);
  const std::string secret = dir + "/secret.txt";
  ASSERT_TRUE(fnd::files::writeAtomically(secret, fnd::bytesOf("TOPSECRET")).ok);
  const std::string docText = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY x SYSTEM \"file://" + secret +
                              "\">\n<!ENTITY % p SYSTEM \"file://" + secret + "\">\n%p;\n]>\n<r>a&x;b</r>";
  auto doc = XML_Scan::tree_With_Data(docText);
  ASSERT_TRUE(doc);
  auto r = doc->childNamed("r");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->description(), "ab");
  EXPECT_EQ(r->xml()->find("TOPSECRET"), std::string::npos);
  // The same through a file URL.
  const std::string path = dir + "/doc.xml";
  ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::bytesOf(docText)).ok);
  auto fromFile = XML_Scan::tree_With_URL("file://" + path);
  ASSERT_TRUE(fromFile);
  // Parsed from a file the document type stays in the tree; it carries the root's name too.
  ASSERT_EQ(fromFile->count(), 2);
  EXPECT_EQ(fromFile->childNamed("r")->type(), 11);
  EXPECT_EQ(fromFile->childAtIndex(1)->type(), 2);
  EXPECT_EQ(*fromFile->childAtIndex(1)->description(), "ab");
  fnd::files::removeTree(dir);
}

TEST(XML_Scan, UrlsAndSerialisation) {
  EXPECT_FALSE(XML_Scan::tree_With_URL(""));
  EXPECT_FALSE(XML_Scan::tree_With_URL("http://127.0.0.1:1/features.xml"));
  EXPECT_FALSE(XML_Scan::tree_With_URL("file:///nonexistent/features.xml"));
  auto plain = XML_Scan::tree_With_URL(fixture("features-utf16le.xml"));
  ASSERT_TRUE(plain);
  auto url = XML_Scan::tree_With_URL("file://" + fixture("features.xml"));
  ASSERT_TRUE(url);
  // Written back and read by Python, the subtree is the same tree.
  auto fm = url->childNamed("fm");
  ASSERT_TRUE(fm);
  std::string written = *fm->xml();
  std::string ours;
  dump(*fm, ours);
  EXPECT_EQ(etreeDump(fnd::bytesOf(written)), ours);
  auto dialnum = fm->descendentNamed("dialnum");
  EXPECT_EQ(*dialnum->xml(), "<dialnum>#777</dialnum>");
  EXPECT_EQ(*plain->descendentNamed("operator")->description(), "Carrier Ünïcode");
}
