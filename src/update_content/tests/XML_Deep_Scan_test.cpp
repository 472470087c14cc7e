// The path scanner: tokens of the path language, path resolution against a small document, and the
// attribute reading of the XML element utilities.
#include <gtest/gtest.h>

#include "update_content/NSXMLElement_utils.h"
#include "update_content/XML_Deep_Scan.h"

using update_content::XML_Deep_Scan;

namespace {

// Commands in the table are 1 for a word, 2 for two colons, 3 for a colon and a greater-than sign,
// and 4 for a colon and an equals sign. A separator takes in one blank on either side.
TEST(XML_Deep_Scan_Tokens, LengthAndCommandOfTheTokenAtAnOffset) {
  struct Case {
    const char* path;
    std::size_t start;
    // Counted from start, not from the beginning of the path, so start plus length is where the
    // next token begins.
    std::size_t length;
    int command;
  };
  // In "fm ::  group" the separator at 2 is a blank, two colons and a blank, 4 units, so the next
  // token starts at 6. What remains is a blank and "group", a word of 6 units with the blank as
  // part of the name.
  const Case cases[] = {
      {"fm ::group", 0, 2, 1},
      {"fm ::group", 2, 3, 2},        // blank and two colons
      {"fm :: group", 2, 4, 2},       // one blank after a separator belongs to it
      {"fm ::  group", 6, 6, 1},      // a second blank starts the next word
      {"fm::group", 2, 2, 2},
      {"a:>b", 1, 2, 3},
      {"a :>b", 1, 3, 3},
      {"a:=b", 1, 2, 4},
      {"a := b", 1, 4, 4},
      {"a:::b", 0, 5, 1},             // three colons belong to the word
      {"a :::b", 0, 6, 1},            // a blank and three colons as well
      {"a:b", 0, 3, 1},               // a colon before another character belongs to the word
      {"Tarvel 4G", 0, 9, 1},         // a blank inside a word
      {"name ", 0, 5, 1},             // a blank at the very end belongs to the word
      {"name:", 0, 5, 1},             // and so does a colon
      {"a ::", 1, 3, 2},              // two colons at the end are a separator
      {"abc", 3, 0, 1},               // nothing left
      {"", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.path << "' at " << c.start);
    // No case expects 0, so a command that was never written shows up as a failure.
    int command = 0;
    EXPECT_EQ(XML_Deep_Scan::Get_Unicode_16_Token_End(std::string(c.path), c.start, &command), c.length);
    EXPECT_EQ(command, c.command);
  }
}

TEST(XML_Deep_Scan_Tokens, OffsetsCountUtf16Units) {
  // "é" is one UTF-16 unit (two UTF-8 bytes); "𝄞" is two units.
  int command = 0;
  // The four letters take five bytes but four units, so a result of 5 would mean bytes were
  // counted. A blank follows the hex escape on purpose: a digit or a letter from a to f there
  // would be read as part of it.
  EXPECT_EQ(XML_Deep_Scan::Get_Unicode_16_Token_End(std::string("caf\xC3\xA9 ::x"), 0, &command), 4u);
  // Offset 2 lies just past the first character, which takes two units; the two colons after it
  // are the token.
  EXPECT_EQ(XML_Deep_Scan::Get_Unicode_16_Token_End(std::string("\xF0\x9D\x84\x9E::x"), 2, &command), 2u);
  EXPECT_EQ(command, 2);
}

// Holds the awkward cases the paths need: two features with the same id, one marked for another
// system, a second group, networks whose first id is 2, and a name with a blank in it.
const char* kDocument = R"(<?xml version="1.0"?>
<root>
  <fm>
    <group>
      <feature id="Update"><setting id="UpdateStyle"><value>Auto</value></setting></feature>
      <feature id="WiMax"><setting id="SigStrWeightingFactor"><value>1.5</value></setting></feature>
      <feature id="Other" os="win"><setting id="X"><value>windows</value></setting></feature>
      <feature id="Other"><setting id="X"><value>mac &amp; more</value></setting></feature>
    </group>
    <group><feature id="Second"><setting id="S">second</setting></feature></group>
  </fm>
  <gprs>
    <network id="2"><apn>two</apn></network>
    <network id="1"><apn>one</apn><operator>Op</operator></network>
  </gprs>
  <profiles><profile name="Tarvel 4G">t4g</profile></profiles>
</root>)";

// A path without a value means the lookup must fail. Element names must match in case, while
// attribute values need not.
TEST(XML_Deep_Scan_Paths, ResolveAgainstADocument) {
  auto tree = app::XML_Scan::tree_With_Data(std::string(kDocument));
  ASSERT_TRUE(tree);
  struct Case {
    const char* what;
    const char* path;
    std::optional<std::string> text;
  };
  // In the id form, "gprs ::network :>id :=1 ::apn" passes over the first network, whose id is 2,
  // and gives "one". Without the id, "gprs ::network" takes the first network and gives "two".
  const Case cases[] = {
      {"update style", "fm ::group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value", "Auto"},
      {"values in another case", "fm ::group ::feature :>id :=update ::setting :>id :=updatestyle ::value", "Auto"},
      {"names in another case", "FM ::group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value", std::nullopt},
      {"WiMAX names WiMax", "fm::group::feature:>id:=WiMAX::setting:>id:=SigStrWeightingFactor::value", "1.5"},
      {"one blank after a separator", "fm :: group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value", "Auto"},
      {"two blanks after a separator", "fm ::  group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value", std::nullopt},
      {"ends after a name", "gprs ::network", "two"},
      {"ends after an attribute name", "gprs ::network :>id", std::nullopt},
      {"ends after an equals sign", "gprs ::network :>id :=", std::nullopt},
      {"id form", "gprs ::network :>id :=1 ::apn", "one"},
      {"id form without blanks", "gprs::network:>id:=1::operator", "Op"},
      {"starts with a separator", ":: fm", std::nullopt},
      {"trailing blank in a name", "gprs ::network ", std::nullopt},
      {"value with a blank", "profiles ::profile :>name :=Tarvel 4G", "t4g"},
      {"part of a value", "profiles ::profile :>name :=Tarvel", std::nullopt},
      {"other systems' elements are skipped", "fm ::group ::feature :>id :=Other ::setting :>id :=X ::value", "mac & more"},
      {"only the first group counts", "fm ::group ::feature :>id :=Second", std::nullopt},
      {"missing element", "fm ::nothing", std::nullopt},
      {"descending below text", "gprs ::apn ::x ::y", std::nullopt},
  };
  // One scanner serves all cases, so a case would also fail if an earlier path left something
  // behind.
  XML_Deep_Scan scan;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "untouched";
    const bool found = scan.Get_Item_String(tree, c.path, nullptr, &text);
    EXPECT_EQ(found, c.text.has_value());
    if (c.text) {
      EXPECT_EQ(text, *c.text);
    }
    // Starts as the tree, not as null, so the null check after a failed lookup proves that
    // Get_Item cleared it.
    app::XML_Scan::Ref node = tree;
    EXPECT_EQ(scan.Get_Item(tree, c.path, nullptr, &node), c.text.has_value());
    EXPECT_EQ(node != nullptr, c.text.has_value());
  }
}

TEST(XML_Deep_Scan_Paths, XmlFormAndFailureLocation) {
  auto tree = app::XML_Scan::tree_With_Data(std::string(kDocument));
  XML_Deep_Scan scan;
  std::string xml;
  // Starts at 7 so that the 0 checked below must have been written by the call; it is set to 7
  // again before the failing path, which also leaves 0.
  int fail_Location = 7;
  EXPECT_TRUE(scan.Get_Item_String_XML(tree, "gprs ::network :>id :=1 ::apn", &fail_Location, &xml));
  // The XML form keeps the element's own tags, where Get_Item_String gives the bare text "one" for
  // the same path.
  EXPECT_EQ(xml, "<apn>one</apn>");
  EXPECT_EQ(fail_Location, 0);
  fail_Location = 7;
  EXPECT_FALSE(scan.Get_Item_String_XML(tree, "gprs ::nothing", &fail_Location, &xml));
  EXPECT_EQ(fail_Location, 0);
  // A missing tree and an empty path must both return false, with null passed for the outputs.
  EXPECT_FALSE(scan.Get_Item(nullptr, "fm", nullptr, nullptr));
  EXPECT_FALSE(scan.Get_Item(tree, "", nullptr, nullptr));
}

TEST(NSXMLElement_utils, AttributeValueLosesItsOwnNameQuotesAndEqualsSigns) {
  fnd::XmlNode element(fnd::XmlNodeKind::Element, "profile");
  element.setAttribute("id", "a'b=c\"d");
  // The key's own name, the equals sign and both quotes are removed, leaving Ostro.
  element.setAttribute("name", "name=\"Ostro\"");
  // Removing "label" from the middle leaves "la" and "bel", which join into "label" again; a
  // repeated removal would end with an empty value.
  element.setAttribute("label", "lalabelbel");
  element.setAttribute("empty", "");
  EXPECT_EQ(update_content::getAttributeValueForKey(element, "id"), "abcd");
  EXPECT_EQ(update_content::getAttributeValueForKey(element, "name"), "Ostro");
  // One pass: an occurrence formed by a removal stays.
  EXPECT_EQ(update_content::getAttributeValueForKey(element, "label"), "label");
  EXPECT_EQ(update_content::getAttributeValueForKey(element, "empty"), "");
  // A missing attribute reads the same as an empty one, so a caller cannot tell them apart from
  // this result.
  EXPECT_EQ(update_content::getAttributeValueForKey(element, "missing"), "");
}

}  // namespace
