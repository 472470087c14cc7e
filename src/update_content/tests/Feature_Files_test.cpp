// The feature file and the feature-manager settings file: the shapes their structural tests accept
// and refuse, the key strings they keep, the queries and the GPS mapping services.
#include <gtest/gtest.h>

#include "support/Content_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"

using namespace update_content;

namespace {

// The reload calls take optional bytes, and this wraps a text as data that is present.
std::optional<fnd::Bytes> Data(const std::string& text) { return fnd::bytesOf(text); }

// The features end up in a single group. Tests that need a second group or another root element
// write out the document themselves.
std::string Fm(const std::string& features) { return "<?xml version=\"1.0\"?><fm><group>" + features + "</group></fm>"; }
const std::string kHelp_With_Phone =
    "<feature id=\"HelpAbout\"><setting id=\"SupportPhoneNumber\"><value>1-800-555-0142</value></setting></feature>";
const std::string kHelp_Without_Phone = "<feature id=\"HelpAbout\"><setting id=\"Other\">x</setting></feature>";
// The adapter's name is the text of the setting itself, while the phone number above sits in a
// value element inside its setting.
const std::string kAdapter = "<feature id=\"WiMax\"><setting id=\"WiMaxAdapterName\">Ostro Adapter</setting></feature>";

// A HelpAbout feature in the first group decides about acceptance. The phone number becomes the
// key if there is one, otherwise the WiMax adapter name, otherwise the file is accepted without a
// key. An adapter name does not make up for missing help, nor does help that stands in a second
// group or is marked for another system.
TEST(Feature_File, AcceptedAndRefusedShapes) {
  struct Case {
    const char* what;
    std::string document;
    bool accepted;
    // An absent key does not mean refusal: help without a phone or adapter name is accepted and
    // has none. The two results are therefore checked separately.
    std::optional<std::string> key;
    std::string line;
  };
  const std::string refusal = "Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName'  =  FAILED ";
  const Case cases[] = {
      {"support phone number", Fm(kHelp_With_Phone + kAdapter), true, "1-800-555-0142",
       "Get 'fm' ->'group' id='feature' -> 'HelpAbout' =  SupportPhoneNumber :  value = 1-800-555-0142"},
      {"help without a phone, with an adapter name", Fm(kHelp_Without_Phone + kAdapter), true, "Ostro Adapter",
       "Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName' :  value = Ostro Adapter"},
      {"help without a phone or an adapter name", Fm(kHelp_Without_Phone), true, std::nullopt,
       "Get 'fm' ->'group' id='feature' -> 'HelpAbout' = exists (no help phone number)"},
      {"adapter name without help", Fm(kAdapter), false, std::nullopt, refusal},
      {"help in a second group", "<fm><group>" + kAdapter + "</group><group>" + kHelp_With_Phone + "</group></fm>", false,
       std::nullopt, refusal},
      {"no fm element", "<features><group>" + kHelp_With_Phone + "</group></features>", false, std::nullopt, refusal},
      {"help of another system", Fm("<feature id=\"HelpAbout\" os=\"win\"><setting id=\"SupportPhoneNumber\"><value>1</value></setting></feature>"),
       false, std::nullopt, refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Controller and registry are new for each case, so neither a logged line nor a filled slot
    // can come from the case before.
    content_test::Recording_Controller controller;
    Update_Manager_Registry registry;
    EXPECT_EQ(registry.Reload_FeatureManager_File_From_RAM(Data(c.document), std::nullopt), c.accepted);
    EXPECT_TRUE(controller.Logged(c.line));
    const Content_Slot& slot = registry.Get_Content_Slot(Content_Slot_Id::FeatureManager);
    EXPECT_EQ(slot.needs_Release, c.accepted);
    // The slot's lastupdate_Str holds the key text the structural test settled on, here a phone
    // number or an adapter name.
    EXPECT_EQ(slot.lastupdate_Str, c.key);
    // The feature file's refusal has no header line of its own.
    EXPECT_FALSE(controller.Logged("Reload_Cached_FeatureManager_File ..."));
  }
}

// In a query " ::" steps down a level, and ":>" with ":=" picks the element by an attribute and
// its value. The group step stops at the first group, so a feature of the second one is not found.
TEST(Feature_File, QueriesReadTheFirstGroupAndWimaxNamesWiMax) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  ASSERT_TRUE(registry.Reload_FeatureManager_File_From_RAM(
      Data("<fm><group>" + kHelp_With_Phone + kAdapter +
           "<feature id=\"Update\"><setting id=\"UpdateInterval\">no value element</setting></feature></group>"
           "<group><feature id=\"Later\"><setting id=\"X\">later</setting></feature></group></fm>"),
      std::nullopt));
  // The document has WiMax, and asking for WiMAX reaches the same feature.
  EXPECT_EQ(registry.Get_Feature("fm ::group ::feature :>id :=WiMAX ::setting :>id :=WiMaxAdapterName"), "Ostro Adapter");
  EXPECT_EQ(registry.Get_Feature("fm ::group ::feature :>id :=WiMax ::setting :>id :=WiMaxAdapterName"), "Ostro Adapter");
  EXPECT_FALSE(registry.Get_Feature("fm ::group ::feature :>id :=Later ::setting :>id :=X"));
  // The setting has bare text and no value element. The last step finds nothing, and the setting's
  // own text is not given in its place.
  EXPECT_FALSE(registry.Get_Feature("fm ::group ::feature :>id :=Update ::setting :>id :=UpdateInterval ::value"));
  // This query returns the element as markup, tags and attributes included, where Get_Feature
  // returns the text.
  EXPECT_EQ(registry.Get_Feature_XML("fm ::group ::feature :>id :=WiMax ::setting"),
            "<setting id=\"WiMaxAdapterName\">Ostro Adapter</setting>");
  auto node = registry.Get_Feature_Node("fm ::group ::feature :>id :=WiMax");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->attributeNamed("id"), "WiMax");
}

// Three shapes are accepted: an update time in a value element, a usage meter under EventHistory,
// or an installation choice. An EventHistory without the usage meter ends the search, so the
// installation choice after it does not help. The update time must be in a value element; bare
// text is refused.
TEST(Feature_Settings_File, AcceptedAndRefusedShapes) {
  struct Case {
    const char* what;
    std::string document;
    std::optional<std::string> key;
  };
  const std::string usage = "<setting id=\"UsageMeter.ShowOverusage\">Yes</setting>";
  const std::string choice = "<feature id=\"ActiveTechnologies\"><setting id=\"SetInstallationChoice\">Both</setting></feature>";
  const Case cases[] = {
      {"update shape", Fm("<feature id=\"Update\"><setting id=\"LastUpdateTime\"><value>2026-12-01</value></setting></feature>"),
       "2026-12-01"},
      {"imported usage meter", Fm("<feature id=\"EventHistory\">" + usage + "</feature>"), "Yes"},
      {"imported installation choice", Fm(choice), "Both"},
      {"event history without the usage meter, even with an installation choice",
       Fm("<feature id=\"EventHistory\"><setting id=\"Other\">x</setting></feature>" + choice), std::nullopt},
      {"update time without a value", Fm("<feature id=\"Update\"><setting id=\"LastUpdateTime\">bare</setting></feature>"),
       std::nullopt},
      {"empty group", Fm(""), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    content_test::Recording_Controller controller;
    Update_Manager_Registry registry;
    // Acceptance and key go together here, unlike in the feature file, so one optional expresses
    // both.
    EXPECT_EQ(registry.Reload_FeatureManagerSettings_File_From_RAM(Data(c.document), std::nullopt), c.key.has_value());
    EXPECT_EQ(registry.Get_Content_Slot(Content_Slot_Id::FeatureManagerSettings).lastupdate_Str, c.key);
    // A refusal logs two lines, the header and the failure at the last level, where the feature
    // file's refusal has no such header.
    if (!c.key) {
      EXPECT_TRUE(controller.Logged("Reload_Cached_FeatureManagerSettings_File ..."));
      EXPECT_TRUE(controller.Logged("Get (imported user settings xml) FAILED at last level"));
    }
  }
}

// The whole display name must match, with case ignored, so the shorter "Google Maps" finds
// nothing. A name without a match, the empty one included, gives no key and the number 9999.
TEST(Feature_GPS, MappingServiceKeysByDisplayName) {
  struct Case {
    const char* name;
    std::optional<std::string> key;
    std::uint32_t number;
  };
  const Case cases[] = {
      {"Google Internet Maps", "GoogleMaps.Search", 0},
      {"mapquest internet maps", "MapQuestMaps.Search", 1},
      {"Yahoo! local Internet Maps", "YahooMaps.Search", 2},
      {"MICROSOFT LIVE INTERNET MAPS", "MicrosoftLive.Search", 3},
      {"Google Maps", std::nullopt, 9999},
      {"", std::nullopt, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Differs from every expected number, 9999 included, so a call that leaves it alone is
    // noticed.
    std::uint32_t number = 12345;
    EXPECT_EQ(Update_Manager_Registry::Get_Feature_GPS_Real_Key_For_Name_Key(c.name, &number), c.key);
    EXPECT_EQ(number, c.number);
  }
}

TEST(Feature_GPS, UrlTemplateOfAServiceKey) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  // Without a loaded feature file there is no answer and also no log line. The complaints about
  // bad XML further down need a document to complain about.
  EXPECT_FALSE(registry.Get_Feature_GPS_Root_URL_For_Name("GoogleMaps.Search"));
  EXPECT_TRUE(controller.lines.empty());

  ASSERT_TRUE(registry.Reload_FeatureManager_File_From_RAM(
      Data(Fm(kHelp_With_Phone +
              "<feature id=\"GPS\"><setting id=\"LocationServices\">"
              "<value id=\"GoogleMaps.Search\">http://maps.example/?q=$Searchtype&amp;ll=$Latitude</value>"
              "</setting></feature>")),
      std::nullopt));
  // Loading logs lines of its own. They are cleared so that the next checks see what the lookup
  // itself logs.
  controller.lines.clear();
  // The service key is matched without regard to case. The parser has turned the escaped ampersand
  // into a plain one, while $Searchtype and $Latitude stay in the text for the caller to fill in.
  EXPECT_EQ(registry.Get_Feature_GPS_Root_URL_For_Name("googlemaps.search"), "http://maps.example/?q=$Searchtype&ll=$Latitude");
  EXPECT_TRUE(controller.lines.empty());
  EXPECT_FALSE(registry.Get_Feature_GPS_Root_URL_For_Name("YahooMaps.Search"));
  // A service missing from a loaded file logs exactly two lines in this order, first for the value
  // element and then for its text.
  EXPECT_EQ(controller.lines, (std::vector<std::string>{"Bad XML : Get_GPS_Root_URL_For_Name value element bad",
                                                        "Bad XML : Get_GPS_Root_URL_For_Name : texts text element bad"}));
}

}  // namespace
