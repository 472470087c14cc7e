// The item location record: the single-image-swap id rule, the resized rect, oval hit regions,
// the fallthrough attribute, offsets, tooltips and the assignment rules of the item protocol.
#include <gtest/gtest.h>

#include "app_services/XML_Scan.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Region_Skin_Object.h"
#include "skin/Skin_Host_View.h"
#include "support/Skin_Test_Support.h"

using skin::Region_Skin_Object;
using skin::Skin_Rect;

namespace {

// Checks the location record of a skin item and then the item protocol built around it: hit
// testing, scaling, attributes read from XML, offsets, tooltips and the assignment of items to
// views. Records and items can only be created while a controller exists, so nearly all tests
// first put a Fake_Controller on the stack. This helper builds a bare record from an id, a rect
// and optional XML, and Item further down builds a complete bitmap item. Expected values are
// mostly kept in small case tables that a loop runs through.
std::unique_ptr<Region_Skin_Object> Record(const std::string& id, Skin_Rect rect = {0, 0, 100, 50},
                                           skin::Skin_Element_Xml xml = std::nullopt) {
  auto r = Region_Skin_Object::Create();
  EXPECT_TRUE(r);
  r->Initialize_Region_Skin_Object(id, xml, rect, 2, 1, 2, 3, 0, 0, false);
  return r;
}

// No Fake_Controller is alive here, which is why Create returns null. Adding one to this test
// would defeat it.
TEST(RegionSkinObject, NeedsAController) { EXPECT_EQ(Region_Skin_Object::Create(), nullptr); }

TEST(RegionSkinObject, SingleImageSwapOnlyForIdsStartingWithDollar) {
  skintest::Fake_Controller controller;
  struct Case {
    const char* id;
    bool swap;
  } cases[] = {{"$AppBar.Mail", true}, {"App$Bar", false}, {"", false}, {"$", true}};
  // The dollar sign counts only as the first character; an empty id is valid input and gives
  // false.
  for (const auto& c : cases) EXPECT_EQ(Record(c.id)->Get_No_Clip_States_Is_One_Single_Image_Swap(), c.swap) << c.id;
}

TEST(RegionSkinObject, OvalHitRegion) {
  skintest::Fake_Controller controller;
  auto r = Record("x");
  r->Specify_Needs_Ovaloid_Inner_Hit_Region(true, 1.0f, 1.0f);
  // The oval fills the 100 by 50 rect, with its centre at (50, 25) and half axes of 50 and 25. For
  // (95, 40) the sum is 0.81 + 0.36 = 1.17, above 1 and so outside, although the point is inside
  // the rect. On the rim the expectations differ: (100, 25) hits and (50, 50) does not.
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{50, 25, true}, {99, 25, true}, {100, 25, true}, {95, 40, false}, {0, 0, false}, {50, 50, false},
               {101, 25, false}};
  for (const auto& c : cases) EXPECT_EQ(r->Detect_Point_Inside_Item({c.x, c.y}), c.hit) << c.x << "," << c.y;
  // Switching the oval off again restores the plain rect test, edges included.
  r->Specify_Needs_Ovaloid_Inner_Hit_Region(false, 1.0f, 1.0f);
  EXPECT_TRUE(r->Detect_Point_Inside_Item({0, 0}));
  EXPECT_TRUE(r->Detect_Point_Inside_Item({100, 50}));
  EXPECT_FALSE(r->Detect_Point_Inside_Item({100.5f, 50}));
}

TEST(RegionSkinObject, MarginRatiosAreClamped) {
  skintest::Fake_Controller controller;
  auto r = Record("x");
  // Both ratios lie outside the accepted range. The upper limit is 1.25, and the lower one stays
  // just above zero, so a negative ratio never becomes 0.
  r->Specify_Needs_Ovaloid_Inner_Hit_Region(true, 2.0f, -1.0f);
  EXPECT_FLOAT_EQ(r->Get_Inner_Hit_Margin_Ratio_X(), 1.25f);
  EXPECT_FLOAT_EQ(r->Get_Inner_Hit_Margin_Ratio_Y(), 0.00001f);
}

TEST(RegionSkinObject, ResizedRectFollowsStoredFactorsPerAxis) {
  skintest::Fake_Controller controller;
  auto r = Record("x");
  // A factor of 0 means the axis is not scaled and reads back as 1. With 2 on x, position and
  // width both double, so x 10 and w 20 become 20 and 40 while y and h stay. The factors also
  // apply to a rect that is set later.
  r->Store_Resized_Location_Scale(2.0f, 0);
  r->Set_Location_Rect({10, 10, 20, 20});
  EXPECT_EQ(r->Get_Resized_Location_Rect(), (Skin_Rect{20, 10, 40, 20}));
  float sx = 0, sy = 0;
  r->Get_Resized_Location_Scale(&sx, &sy);
  EXPECT_FLOAT_EQ(sx, 2.0f);
  EXPECT_FLOAT_EQ(sy, 1.0f);
}

TEST(RegionSkinObject, FallthroughAttribute) {
  skintest::Fake_Controller controller;
  // "yes" and "true" count in any letter case, while "1" does not. An element that is never closed
  // gives false even though the attribute is in its text.
  struct Case {
    const char* xml;
    bool fallthrough;
  } cases[] = {{R"(<image id="a" fallthrough="Yes"/>)", true},
               {R"(<image id="a" FALLTHROUGH="true" fallthrough="TRUE"/>)", true},
               {R"(<image id="a" fallthrough="1"/>)", false},
               {R"(<image id="a" fallthrough="true")", false},
               {R"(<image id="a"/>)", false},
               // Markup with characters beyond ASCII is searched just the same.
               {R"(<image id="a" tip="Débit reçu" fallthrough="yes"/>)", true},
               {R"(<image id="Débit" fallthrough="no"/>)", false},
               {R"(<image id="Débit"/>)", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Record("a", {}, std::string(c.xml))->Get_Has_Attribute_Mouse_Fallthrough(), c.fallthrough) << c.xml;
    // Made from the parsed element (as the skin load makes items), the answer is the same, and
    // the element's text is written when it is asked for.
    auto tree = app::XML_Scan::tree_With_Data(std::string(c.xml));
    // Text that does not parse has no element, so only the check on the raw string applies to it.
    if (!tree) continue;
    auto element = tree->childAtIndex(0);
    ASSERT_TRUE(element) << c.xml;
    auto r = Record("a", {}, skin::Skin_Element_Xml::Of(element));
    EXPECT_EQ(r->Get_Has_Attribute_Mouse_Fallthrough(), c.fallthrough) << c.xml;
    // The text handed out must be identical to what the element itself writes.
    EXPECT_EQ(r->Get_Detailed_Xml_Element_Str(), element->xml()) << c.xml;
  }
  EXPECT_EQ(Record("a", {}, skin::Skin_Element_Xml::Of(nullptr))->Get_Detailed_Xml_Element_Str(), std::string())
      << "an item made without an element keeps an empty text";
  // A record made without any XML has no text at all, which is different from the empty string
  // above.
  EXPECT_EQ(Record("a")->Get_Detailed_Xml_Element_Str(), std::nullopt);
}

TEST(RegionSkinObject, DebugLocationNames) {
  EXPECT_EQ(Region_Skin_Object::Get_Debug_Location_Name(0), "Unknown_Location");
  EXPECT_EQ(Region_Skin_Object::Get_Debug_Location_Name(2), "Set_Item_Location_Offset_X_Y_Redraw_If_Changed");
  // A number past the known locations gets its own name, distinct from the one for 0.
  EXPECT_EQ(Region_Skin_Object::Get_Debug_Location_Name(5), "Undefined_Location");
}

// A bitmap item over `rect` with `states`.
std::shared_ptr<skin::Bitmap_Skin_Object> Item(Skin_Rect rect, const std::string& xml = "<image id=\"i\"/>",
                                               std::uint32_t states = 0, std::optional<std::string> group = std::nullopt) {
  auto item = skin::Bitmap_Skin_Object::Create();
  skin::Bitmap_Skin_Object::Init in;
  in.detailed_Xml = xml;
  auto tree = app::XML_Scan::tree_With_Data(xml);
  // The node is the root element of the parsed text, or null when the text does not parse.
  in.xml_Node = tree ? tree->childAtIndex(0) : nullptr;
  in.clipping_Rect = rect;
  in.total_States = states;
  in.mouse_Hover_Interactive = true;
  in.item_Key_ID = "i";
  in.optional_Group_Key_ID = group;
  item->Initialize_Bitmap_Skin_Object(in);
  return item;
}

TEST(SkinItemProtocol, OffsetsCountFromTheInitialRect) {
  skintest::Fake_Controller controller;
  auto item = Item({10, 10, 5, 5});
  item->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(10, 0, nullptr);
  // The second offset replaces the first: x becomes 10 + 5 = 15, not 25.
  item->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(5, 0, nullptr);
  EXPECT_EQ(item->Get_Location_Rect(), (Skin_Rect{15, 10, 5, 5}));
  // This call changes the original rect itself, to x 10 - 3.7 = 6.3 and y 10 + 2 = 12, again
  // counted from the initial position. The integer getter below drops the fraction and gives 6.
  item->Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(-3.7f, 2);
  EXPECT_EQ(item->Get_Original_Location_Rect(), (Skin_Rect{6.3f, 12, 5, 5}));
  int x = 0, y = 0;
  EXPECT_TRUE(item->Get_Original_X_Y_Offset_Of_Panel_Item(&x, &y));
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 12);
}

TEST(SkinItemProtocol, TooltipTextsOfStatesAndSources) {
  skintest::Fake_Controller controller;
  auto item = Item({0, 0, 10, 10},
                   R"(<image id="i"><state name="a" tooltip=" "/><state name="b" tooltip="  "/><state name="c" tooltip="Hi"/></image>)", 3);
  // A tooltip of one blank means no tooltip, while two blanks are returned as they are.
  struct Case {
    std::uint32_t state;
    std::optional<std::string> tip;
  } cases[] = {{0, std::nullopt}, {1, std::string("  ")}, {2, std::string("Hi")}};
  for (const auto& c : cases) {
    // The tooltip follows the current state, so the state has to be set before asking.
    item->Set_Item_State_Via_Enum_With_Unhide_Redraw(c.state, nullptr, true);
    EXPECT_EQ(item->Reveal_Tooltip(nullptr), c.tip) << c.state;
  }
  {
    // French users get the "Tooltips" table's translation, "No translation" for a text it lacks.
    skintest::Temp_Bundle bundle;
    bundle.Write("Tooltips.strings", "\"Hi\" = \"Salut\";\n");
    fnd::Bundle::setPreferredLanguages({"fr"});
    EXPECT_EQ(item->Reveal_Tooltip(nullptr), "Salut");
    // State 1 carries the two blanks, for which the table has no entry.
    item->Set_Item_State_Via_Enum_With_Unhide_Redraw(1, nullptr, true);
    EXPECT_EQ(item->Reveal_Tooltip(nullptr), "No translation");
    // Only plain "fr" switches to the table; "fr-CA" gets the untranslated text.
    fnd::Bundle::setPreferredLanguages({"fr-CA"});
    EXPECT_EQ(item->Reveal_Tooltip(nullptr), "  ");
    // The preferred languages are set through a static call, so they are put back to empty here;
    // later checks would otherwise still see French.
    fnd::Bundle::setPreferredLanguages({});
    item->Set_Item_State_Via_Enum_With_Unhide_Redraw(2, nullptr, true);
  }
  int target = 0;
  item->Set_Tooltip_Target(&target);
  // The action's answer takes precedence over the state's own text, which would be "Hi" here.
  item->Set_Tooltip_Action([](const void*, skin::Skin_Item_Protocol&) { return std::optional<std::string>("dynamic"); });
  EXPECT_EQ(item->Reveal_Tooltip(nullptr), "dynamic");
  item->Change_Image_Hidden_Status_Lightweight_Style(true, nullptr, false);
  // A hidden item shows no tooltip, even with an action installed.
  EXPECT_EQ(item->Reveal_Tooltip(nullptr), std::nullopt);
}

TEST(SkinItemProtocol, AssignmentByGroupKeyAndViewClass) {
  skintest::Fake_Controller controller;
  // The "cdma grouping" group belongs to the window back panel and the slider groups to the drawer
  // back panel, with letter case ignored in the matches. Without a view class the item is
  // assignable, but an item without a group is not.
  struct Case {
    std::optional<std::string> group, view;
    bool assignable;
  } cases[] = {
      {std::string("cdma grouping"), std::string("window_backpanel"), true},
      {std::string("CDMA Grouping"), std::string("Drawer_Backpanel"), false},
      {std::string("gps.slider"), std::string("Drawer_Backpanel"), true},
      {std::string("Apps.Slider"), std::string("DRAWER_BACKPANEL"), true},
      {std::string("Apps.Slider"), std::string("Other_View"), false},
      {std::string("x"), std::nullopt, true},
      {std::nullopt, std::string("Window_Backpanel"), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Item({0, 0, 1, 1}, "<image id=\"i\"/>", 0, c.group)->Determine_Assignable_To_This_View(c.view), c.assignable)
        << c.group.value_or("(none)") << " / " << c.view.value_or("(none)");
  auto item = Item({0, 0, 1, 1}, "<image id=\"i\"/>", 0, std::string("RE.WiMax.Area"));
  EXPECT_TRUE(item->Determine_Assignable_To_This_View_Panel_Name(std::string("re.wimax.area")));
  // A missing panel name is refused, the opposite of a missing view class in the table above.
  EXPECT_FALSE(item->Determine_Assignable_To_This_View_Panel_Name(std::nullopt));
}

}  // namespace
