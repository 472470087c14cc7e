// The description walks and item construction: positions in view coordinates, depths, panels and
// their offsets and backdrops, timer groups, texts, web views, animation records, faults and their
// messages, and the global shift.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Slider_Skin_Object.h"
#include "skin/Text_Skin_Object.h"
#include "skin/Webkit_Skin_Object.h"
#include "support/Skin_Tree_Builder.h"

using skin::Skin_Rect;
using skintest::Build_Tree;
using skintest::Description;

namespace {

// Builds whole item trees from short skin descriptions and checks what the walks register. In most
// tests Build_Tree runs the main walk at once and its answer is in attached; passing false leaves
// the tree unwalked, so the test can call one particular walk itself. Items are then looked up by
// a key made of element, group and id, and their rects, depths, states and types are compared. XML
// places items from the top left while view rects count y from the bottom, so many expected values
// start from the window height of 300.
const char* const kColour = R"(colorRed="1" colorGreen="2" colorBlue="3")";

// Supplies everything a text needs apart from its geometry, so a test varies only the position.
// The size of 11 matters to the callers, because the walk uses it as the height when the XML gives
// none.
std::string Text(const std::string& element, const std::string& id, const std::string& geometry,
                 const std::string& extra = {}) {
  return "<" + element + " id=\"" + id + "\" " + geometry + " size=\"11\" zorder=\"1\" face=\"Helvetica\" " + kColour +
         " " + extra + "/>";
}

TEST(SkinWalks, WindowItemsInViewCoordinates) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller,
                      Description(R"(<imagebutton id="B" x="10" y="20" w="50" h="30" file="b.png" zorder="1"/>)" +
                                  Text("text", "OnlyXY", R"(x="5" y="6")") +
                                  Text("text", "HeightOne", R"(x="5" y="6" w="70" h="1")")));
  EXPECT_TRUE(b.attached);
  // The y is flipped from the top edge to the bottom one: 300 - 20 - 30 = 250.
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:B")->Get_Location_Rect(),
            (Skin_Rect{10, 300 - 20 - 30, 50, 30}));
  // Texts: the rect the walk hands over (the item widens it for its font).
  EXPECT_EQ(b.Get<skin::Text_Skin_Object>("text:cdma grouping:OnlyXY")->Get_Text_Init().location_Rect,
            (Skin_Rect{5, 300 - 6 - 11, 400, 11}));
  // A height of 1 is treated like a missing one and replaced by the font size, while the given
  // width of 70 is kept.
  EXPECT_EQ(b.Get<skin::Text_Skin_Object>("text:cdma grouping:HeightOne")->Get_Text_Init().location_Rect,
            (Skin_Rect{5, 300 - 6 - 11, 70, 11}));
  EXPECT_TRUE(b.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:B")->Has_Mouse_Press_Interaction());
}

// Walks one panel holding a button, a "texts" group and a timer with another "texts" group inside
// it. The panel's id becomes the group part of its children's keys, and its start position is
// added to theirs.
TEST(SkinWalks, PanelsTakeTheirIdOffsetsAndCappedDepth) {
  skintest::Fake_Controller controller;
  const std::string panel =
      R"(<UIPanel id="P1" zorder="9" x="100" y="50" w="200" h="100" xstart="100" ystart="50" xend="300" yend="150">)"
      R"(<imagebutton id="B" x="10" y="20" w="50" h="30" file="b.png" zorder="1"/>)"
      R"(<texts><scrollingtext id="S" x="1" y="2" w="30" h="10" size="9" zorder="0" face="Helvetica" colorRed="1" colorGreen="2" colorBlue="3"/></texts>)"
      R"(<timer><text id="T1" x="1" y="2" w="30" h="10" size="9" zorder="0" face="Helvetica" colorRed="1" colorGreen="2" colorBlue="3"/>)"
      R"(<texts><text id="T2" x="1" y="2" w="30" h="10" size="9" zorder="0" face="Helvetica" colorRed="1" colorGreen="2" colorBlue="3"/></texts></timer>)"
      R"(</UIPanel>)";
  auto b = Build_Tree(controller, Description(panel));
  EXPECT_TRUE(b.attached) << ::testing::PrintToString(controller.console);
  auto* button = b.Get<skin::Bitmap_Skin_Object>("imagebutton:P1:B");
  ASSERT_TRUE(button) << ::testing::PrintToString(b.Keys());
  // The panel's start of 100, 50 is added to the button's 10, 20, which gives x = 110 and y = 300
  // - 20 - 30 - 50 = 200.
  EXPECT_EQ(button->Get_Location_Rect(), (Skin_Rect{110, 300 - 20 - 30 - 50, 50, 30}));
  EXPECT_EQ(button->Get_Draw_Z_Order(), 5u);
  // A scrolling text of a panel's "texts" is a plain text.
  EXPECT_TRUE(b.Has("text:P1:S"));
  EXPECT_FALSE(b.Get<skin::Text_Skin_Object>("text:P1:S")->Get_Is_Animated_Text());
  // A "texts" group nested in a timer loses the panel's offsets.
  EXPECT_EQ(b.Get<skin::Text_Skin_Object>("text:P1:T1")->Get_Location_Rect().x, 101);
  EXPECT_EQ(b.Get<skin::Text_Skin_Object>("text:P1:T2")->Get_Location_Rect().x, 1);
  // The panel itself is registered too, with its own id as both group and id.
  auto* slider = b.Get<skin::Slider_Skin_Object>("UIPanel:P1:P1");
  ASSERT_TRUE(slider);
  // The four are the button, the scrolling text and both timer texts, so items from nested groups
  // are attached to the panel as well.
  EXPECT_EQ(slider->Get_Attached_Items_List().size(), 4u);
  // The panel asks for depth 9 and ends up at 5, the same depth as its button.
  EXPECT_EQ(slider->Get_Draw_Z_Order(), 5u);
  EXPECT_EQ(slider->Get_Location_Rect(), (Skin_Rect{100, 300 - 50 - 100, 200, 100}));
  EXPECT_TRUE(slider->Get_Panel_Already_Moved());
}

// An absent skip list is not the same as an empty one. Here, with nullopt, the group part of the
// keys stays empty, as in "image::I"; ContainersBesideTheWindow passes an empty vector and gets
// its id in the key.
TEST(SkinWalks, NilSkipListLeavesPanelNamesEmpty) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller,
                      Description(R"(<UIPanel id="P" zorder="1" x="0" y="0" w="9" h="9" xstart="0" ystart="0" xend="9" yend="9">)"
                                  R"(<image id="I" x="1" y="1" w="2" h="2" file="i.png" zorder="0"/></UIPanel>)"),
                      0, false);
  EXPECT_TRUE(b.tree->Attach_Arbitrary_UIPanel_Objects_To_Main_Dictionary(0, 0, std::nullopt, false));
  EXPECT_TRUE(b.Has("image::I")) << ::testing::PrintToString(b.Keys());
  EXPECT_TRUE(b.Has("UIPanel::P"));
}

// The first panel has x, y, w and h but none of the start and end attributes that give its place.
// The walk stops there and answers false, so the complete panel after it is not reached and its
// image is never registered. The order of the two panels is what makes this test work.
TEST(SkinWalks, PanelWithoutPositionEndsTheWalk) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller,
                      Description(R"(<UIPanel id="Lost" zorder="1" x="0" y="0" w="9" h="9"/>)"
                                  R"(<UIPanel id="After" zorder="1" x="0" y="0" w="9" h="9" xstart="0" ystart="0" xend="9" yend="9">)"
                                  R"(<image id="I" x="1" y="1" w="2" h="2" file="i.png" zorder="0"/></UIPanel>)"));
  EXPECT_FALSE(b.attached);
  EXPECT_TRUE(controller.Logged("Bad XML! undefined pixel location of panel : Lost"));
  EXPECT_FALSE(b.Has("image:After:I"));
}

// Calls the drawer walk for one named panel, telling it which image is the backdrop and how far to
// shift the items, here -1 across and 0 up. Unlike the general panel walk, it does not need start
// and end attributes on the panel.
TEST(SkinWalks, DrawerPanelBackdropDepthAndOffsets) {
  skintest::Fake_Controller controller;
  const std::string panel =
      R"(<UIPanel id="Apps.Slider" zorder="2" x="0" y="0" w="409" h="72">)"
      R"(<image id="Applications_Background" x="0" y="0" w="409" h="60" file="apps.png" zorder="3"/>)"
      R"(<imagebutton id="Go" x="10" y="10" w="20" h="20" file="go.png" zorder="1"/>)"
      R"(<skinbrowser id="Web" x="10" y="10" w="20" h="20" zorder="0"/>)"
      R"(</UIPanel>)";
  auto b = Build_Tree(controller, Description(panel), 0, false);
  // The tree was built with its main walk switched off, so everything found below was registered
  // by this call.
  EXPECT_TRUE(b.tree->Attach_UIPanel_Window_Objects_To_Main_Dictionary(0, 0, "Apps.Slider", "Applications_Background", -1,
                                                                       0, false))
      << ::testing::PrintToString(controller.console);
  auto* backdrop = b.Get<skin::Bitmap_Skin_Object>("image:Apps.Slider:Applications_Background");
  ASSERT_TRUE(backdrop) << ::testing::PrintToString(b.Keys());
  // The backdrop is registered twice from a single element: under its plain key as type 1, and
  // under the same key with ":2" as type 2.
  EXPECT_EQ(backdrop->Get_Type_Of_Item(), 1u);
  EXPECT_EQ(backdrop->Get_Draw_Z_Order(), 4u);
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("image:Apps.Slider:Applications_Background:2")->Get_Type_Of_Item(), 2u);
  // The pane takes the backdrop's height of 60, not the 72 written on the panel. Items are flipped
  // against this height, so changing the art's h moves them all.
  EXPECT_EQ(b.tree->Get_Encompasing_Apps_Window_Rect(), (Skin_Rect{0, 0, 409, 60}));
  // The pane is the backdrop (height 60); the drawer offsets move bitmaps but not web views.
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("imagebutton:Apps.Slider:Go")->Get_Location_Rect(), (Skin_Rect{9, 30, 20, 20}));
  EXPECT_EQ(b.Get<skin::Webkit_Skin_Object>("skinbrowser:Apps.Slider:Web")->Get_Location_Rect(), (Skin_Rect{10, 30, 20, 20}));
}

// The second argument of Description puts the container next to the window instead of inside it,
// and the final true makes the walk look for containers instead of panels.
TEST(SkinWalks, ContainersBesideTheWindow) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description("", R"(<container id="C" zorder="5" x="10" y="20" w="30"/>)"), 0, false);
  EXPECT_TRUE(b.tree->Attach_Arbitrary_UIPanel_Objects_To_Main_Dictionary(0, 0, std::vector<std::string>{}, true));
  auto* c = b.Get<skin::Slider_Skin_Object>("container:C:C");
  ASSERT_TRUE(c) << ::testing::PrintToString(b.Keys());
  // The missing h is filled in as 20, so y is 300 - 20 - 20 = 260. The walk still answers true,
  // although the missing height is logged.
  EXPECT_EQ(c->Get_Location_Rect(), (Skin_Rect{10, 300 - 20 - 20, 30, 20}));
  // The depth of 5 in the XML comes out as 3.
  EXPECT_EQ(c->Get_Draw_Z_Order(), 3u);
  EXPECT_TRUE(controller.Logged("the XML id lacking specific height = C"));
}

// The misplaced timer is reported and stepped over: the text after it is registered and the walk
// still answers true. Contrast this with the faults further down, which turn the answer to false.
TEST(SkinWalks, TimerInsideWindowTextsIsLoggedButNotAFault) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description("<texts><timer/>" + Text("text", "T", R"(x="1" y="1" w="5" h="5")") + "</texts>"));
  EXPECT_TRUE(b.attached);
  EXPECT_TRUE(controller.Logged(
      "ERROR XML : texts text element not extractable. UNEXPECTED TIMER GROUP INSIDE A TEXTS GROUP! (it must be at peer level) !"));
  EXPECT_TRUE(b.Has("text:cdma grouping:T"));
}

// The stored delay is twice ticksperframe, so 5 gives 10 and 60 gives 120. Zero becomes 1, and 61,
// just past the range, becomes 60. With the attribute missing, the reader's default of 8 gives 16.
// Leaving out frames or ticksperframe is a fault, yet the item is still registered with its
// record.
TEST(SkinWalks, AnimationRecords) {
  skintest::Fake_Controller controller;
  struct Case {
    const char* attributes;
    std::uint32_t delay;
    bool cycle, loop, fault;
  } cases[] = {
      {R"(frames="4" ticksperframe="0")", 1, false, true, false},
      {R"(frames="4" ticksperframe="60")", 120, false, true, false},
      {R"(frames="4" ticksperframe="61")", 60, false, true, false},
      {R"(frames="4" ticksperframe="5" cycle="false" loop="false")", 10, true, false, false},
      {R"(frames="4" ticksperframe="5" cycle="maybe")", 10, false, true, false},
      {R"(frames="4")", 16, false, true, true},
      {R"(ticksperframe="2")", 4, false, true, true},
  };
  for (const auto& c : cases) {
    controller.console.clear();
    auto b = Build_Tree(controller, Description(std::string(R"(<animatedimage id="A" x="0" y="0" w="8" h="8" file="a.png" zorder="0" )") +
                                                c.attributes + "/>"));
    auto* a = b.Get<skin::Bitmap_Skin_Object>("animatedimage:cdma grouping:A");
    ASSERT_TRUE(a) << c.attributes;
    ASSERT_TRUE(a->Get_Animation_Info()) << c.attributes;
    EXPECT_EQ(a->Get_Type_Of_Item(), 4u);
    EXPECT_EQ(a->Get_Animation_Info()->frame_Delay, c.delay) << c.attributes;
    // The record's cycle is true only in the row that writes cycle="false"; a missing or
    // unreadable word leaves it false. Loop is the other way round: true unless "false" is
    // written.
    EXPECT_EQ(a->Get_Animation_Info()->cycle, c.cycle) << c.attributes;
    EXPECT_EQ(a->Get_Animation_Info()->loop, c.loop) << c.attributes;
    EXPECT_EQ(b.attached, !c.fault) << c.attributes;
  }
}

// Each row breaks one thing and expects the walk to answer false with a particular message. Faults
// fall into two groups. Without an id or a usable place the item is dropped, while a missing file,
// depth, colour or font size still leaves it registered. The key column records which group a row
// belongs to.
TEST(SkinWalks, FaultyItemsAreLoggedAndTheWalkAnswersNo) {
  skintest::Fake_Controller controller;
  struct Case {
    std::string body;
    std::string key;     // registered anyway (empty: nothing registered)
    std::string message; // one line the fault writes
  } cases[] = {
      {R"(<imagebutton x="1" y="1" w="2" h="2" file="b.png" zorder="0"/>)", "",
       "SERIOUS WARNING : Unexpected XML : bitmap image element not fully extractable (0)."},
      {R"(<imagebutton id="NoFile" x="1" y="1" w="2" h="2" zorder="0"/>)", "imagebutton:cdma grouping:NoFile",
       "SERIOUS WARNING : Bad XML : missing file specifier for image"},
      {R"(<image id="NoPlace" x="1" y="1" file="b.png" zorder="0"/>)", "", "SERIOUS WARNING : Bad XML : placement_Rect"},
      {R"(<image id="NoDepth" x="1" y="1" w="2" h="2" file="b.png"/>)", "image:cdma grouping:NoDepth",
       "SERIOUS WARNING : Bad XML : Extract_Z_Order_From_XML_Element"},
      {R"(<text id="NoColour" x="1" y="1" w="2" h="2" size="9" zorder="0" face="Helvetica"/>)", "text:cdma grouping:NoColour",
       "Bad XML : Extract_Rgb_Colors : missing discrete color RGB fields : item =  <text id=\"NoColour\" x=\"1\" y=\"1\" w=\"2\" h=\"2\" size=\"9\" zorder=\"0\" face=\"Helvetica\"/>"},
      {R"(<text id="NoSize" x="1" y="1" w="2" h="2" zorder="0" face="Helvetica" colorRed="1" colorGreen="1" colorBlue="1"/>)",
       "text:cdma grouping:NoSize", "SERIOUS WARNING : Bad XML : Extract_Font_Size_From_XML_Element"},
      {R"(<text id="Lost" size="9" zorder="0" face="Helvetica" colorRed="1" colorGreen="1" colorBlue="1"/>)", "",
       "Bad XML : result_Rect : SERIOUS ISSUE : lacks location on screen"},
      {R"(<timer><text id="Lost" size="9"/></timer>)", "", "SERIOUS WARNING : Bad XML : texts text element not extractable. (2-A)"},
  };
  for (const auto& c : cases) {
    // Both logs are emptied so that the message must come from this row's own walk.
    controller.debug.clear(), controller.console.clear();
    auto b = Build_Tree(controller, Description(c.body));
    EXPECT_FALSE(b.attached) << c.body;
    EXPECT_TRUE(controller.Logged(c.message)) << c.body << "\n" << ::testing::PrintToString(controller.debug)
                                              << ::testing::PrintToString(controller.console);
    // Two keys are there in any case, the background image and its ":2" twin that come with
    // Description. A faulty item that is kept makes three, and a dropped one leaves two.
    EXPECT_EQ(b.Keys().size(), c.key.empty() ? 2u : 3u) << c.body;
    if (!c.key.empty()) {
      EXPECT_TRUE(b.Has(c.key)) << c.body;
    }
  }
  // A missing or unknown face is logged but is no fault.
  controller.debug.clear();
  // The face is the one text attribute here whose absence does not change the answer. The item is
  // kept with the face name "unspecified".
  auto faceless = Build_Tree(controller, Description(R"(<text id="NoFace" x="1" y="1" w="2" h="2" size="9" zorder="0" colorRed="1" colorGreen="1" colorBlue="1"/>)"));
  EXPECT_TRUE(faceless.attached);
  EXPECT_TRUE(controller.Logged("SERIOUS WARNING : Bad XML : attributeNamed face"));
  EXPECT_EQ(faceless.Get<skin::Text_Skin_Object>("text:cdma grouping:NoFace")->Get_Face_Name(), "unspecified");
  // A face that is named but not known is also tolerated: the walk picks a default font and logs a
  // caution with the wanted name.
  auto unknown = Build_Tree(controller, Description(R"(<text id="U" x="1" y="1" w="2" h="2" size="9" zorder="0" face="Wingdings" colorRed="1" colorGreen="1" colorBlue="1"/>)"));
  EXPECT_TRUE(unknown.attached);
  EXPECT_TRUE(controller.Logged("Caution : XML wants unknown font face, selecting a good font default. Font desired = Wingdings"));
}

// Whether an image takes mouse presses depends on its states: a single state with an action is
// enough, as in "Act". "Still" has the same two states without one and remains a plain picture.
TEST(SkinWalks, ImagesWithActionStatesBecomeButtons) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(R"(<image id="Act" x="0" y="0" w="4" h="4" file="a.png" zorder="0" initialstate="off">)"
                                              R"(<state name="off" action="toggle"/><state name="on"/></image>)"
                                              R"(<image id="Still" x="0" y="0" w="4" h="4" file="a.png" zorder="0" initialstate="on">)"
                                              R"(<state name="off"/><state name="on"/></image>)"));
  auto* act = b.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Act");
  auto* still = b.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Still");
  ASSERT_TRUE(act && still);
  EXPECT_TRUE(act->Has_Mouse_Press_Interaction());
  EXPECT_FALSE(still->Has_Mouse_Press_Interaction());
  // The initial state is looked up by name, and "on" is the second of the two states, so its index
  // is 1.
  EXPECT_EQ(still->Get_Current_Abstract_State_Enum(), 1u);
  EXPECT_EQ(still->Get_Total_Abstract_States(), 2u);
}

// With overridelanguage set, the language code goes in before the extension, turning logo.png into
// logo.frc.png. Only "fr" exactly has this effect; "fr-CA" keeps the plain name. The backslash in
// the path becomes a slash in every case.
TEST(SkinWalks, FrenchArtNamesOnlyForPlainFrench) {
  skintest::Fake_Controller controller;
  const std::string body = R"(<image id="F" x="0" y="0" w="4" h="4" file="art\logo.png" overridelanguage="TRUE" zorder="0"/>)";
  struct Case {
    const char* language;
    const char* file;
  } cases[] = {{"fr", "art/logo.frc.png"}, {"fr-CA", "art/logo.png"}, {"en", "art/logo.png"}};
  for (const auto& c : cases) {
    // The preference is set before the build because the file name is settled while the item is
    // made.
    fnd::Bundle::setPreferredLanguages({c.language});
    auto b = Build_Tree(controller, Description(body));
    EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:F")->Get_File_Name(), c.file) << c.language;
  }
  // The preference belongs to the whole process, so it is cleared again to keep it from reaching
  // later tests.
  fnd::Bundle::setPreferredLanguages({});
}

// Shifts the whole tree 19 to the right. The button goes from 10 to 29 and the text from 5 to 24,
// while both background entries stay at 0, so the window's art does not slide along with its
// contents.
TEST(SkinWalks, GlobalShiftMovesAllButBackdrops) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(R"(<imagebutton id="B" x="10" y="20" w="50" h="30" file="b.png" zorder="1"/>)" +
                                              Text("text", "T", R"(x="5" y="6" w="7" h="8")")));
  EXPECT_TRUE(b.tree->Reposition_All_Non_Background_Items_Globally_Using_Offset(0, 0, 19.0, 0.0));
  // The button is checked on its original rect, which shows that the shift changes the stored
  // starting position as well.
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:B")->Get_Original_Location_Rect().x, 29);
  EXPECT_EQ(b.Get<skin::Text_Skin_Object>("text:cdma grouping:T")->Get_Location_Rect().x, 24);
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Background")->Get_Location_Rect().x, 0);
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Background:2")->Get_Location_Rect().x, 0);
}

}  // namespace

namespace {

// Loads the large fixture from the directory named in the environment, so the variable must be set
// before the tests run. If the file cannot be opened the result is an empty string, and the
// failure shows up in the test that uses it.
std::string Rich() {
  std::ifstream in(std::string(std::getenv("AIRDECK_TEST_AREA_DIR")) + "/tests/fixtures/rich_config.xml");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs one large description through the walk and compares the complete set of registered keys,
// then spot-checks details that come from attributes of the fixture. Adding an element to the
// fixture means adding its key to the table.
TEST(SkinWalks, EveryElementKindOfARichDescription) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Rich());
  EXPECT_TRUE(b.attached) << ::testing::PrintToString(controller.console);
  // Inside this test, Text names the enumerator and hides the helper function of the same name
  // above.
  enum Kind { Bitmap, Text, Web, Panel };
  struct Expected {
    const char* key;
    Kind kind;
  } expected[] = {
      {"UIPanel:GPS.Slider:GPS.Slider", Panel},
      {"UIPanel:RE.WiMax.Area:RE.WiMax.Area", Panel},
      {"animatedimage:cdma grouping:Spinner", Bitmap},
      {"groupingbutton:cdma grouping:Mode", Bitmap},
      // A state without "name" in a grouping named "technology": group key "technology:cdma grouping".
      {"image:GR$$_tech:technology:cdma grouping:Plain", Bitmap},
      {"image:GV==_on:meter:on:Bars", Bitmap},
      {"image:RE.WiMax.Area:Panel_Background", Bitmap},
      {"image:cdma grouping:Background", Bitmap},
      {"image:cdma grouping:Background:2", Bitmap},
      {"image:cdma grouping:Signal", Bitmap},
      {"imagebutton:GR$$_tech:GV==_busy:technology:busy:Go", Bitmap},
      {"imagebutton:GR$$_tech:GV==_idle:technology:idle:Go", Bitmap},
      {"imagebutton:GR$$_tech:GV==_wimax:technology:wimax:Go", Bitmap},
      {"imagebutton:RE.WiMax.Area:RE.WiMax.Button", Bitmap},
      {"imagebutton:cdma grouping:Connect", Bitmap},
      {"scrollingtext:cdma grouping:Marquee", Text},
      {"scrollingtext:cdma grouping:Ticker", Text},
      {"skinbrowser:RE.WiMax.Area:Theatre", Web},
      // The inner state's alias is looked up against the outer grouping: its extra names give the
      // same key again, so the second pass lands on ":2" and the third replaces it.
      {"text:GR$$_tech:GV==_wimax:GR$$_sub:GV==_normal:cdma grouping:Deep", Text},
      {"text:GR$$_tech:GV==_wimax:GR$$_sub:GV==_normal:cdma grouping:Deep:2", Text},
      {"text:RE.WiMax.Area:Label", Text},
      {"text:cdma grouping:Nested", Text},
      {"text:cdma grouping:Status", Text},
      {"text:cdma grouping:Time", Text},
  };
  // Collected in table order and compared with the tree's list below, so the table must stay in
  // the order Keys returns: byte order, with capitals before small letters.
  std::vector<std::string> keys;
  for (const auto& e : expected) {
    keys.push_back(e.key);
    auto item = b.tree->Get_Window_Item_By_Key(e.key);
    // Fatal on purpose: later lines use the results of Get without a null check, so the test must
    // end here if an item is missing.
    ASSERT_TRUE(item) << e.key;
    // The pointer form of dynamic_cast gives null for a different type, so this checks the class
    // that was built and not only that something is registered under the key.
    bool right = e.kind == Bitmap  ? dynamic_cast<skin::Bitmap_Skin_Object*>(item.get()) != nullptr
                 : e.kind == Text  ? dynamic_cast<skin::Text_Skin_Object*>(item.get()) != nullptr
                 : e.kind == Web   ? dynamic_cast<skin::Webkit_Skin_Object*>(item.get()) != nullptr
                                   : dynamic_cast<skin::Slider_Skin_Object*>(item.get()) != nullptr;
    EXPECT_TRUE(right) << e.key;
  }
  // Comparing whole lists also catches extra items, which the loop above would not notice.
  EXPECT_EQ(b.Keys(), keys);

  auto* connect = b.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Connect");
  EXPECT_EQ(connect->Get_File_Name(), "btn/connect.png") << "backslashes become slashes";
  EXPECT_EQ(connect->Get_Total_Abstract_States(), 4u);
  EXPECT_TRUE(connect->Get_Has_Possible_Transparent_Mask());
  auto* signal = b.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Signal");
  EXPECT_EQ(signal->Get_Draw_Z_Order(), 3u) << "\"$2\" plus the background's depth 1";
  EXPECT_EQ(signal->Get_Current_Abstract_State_Enum(), 1u);
  auto* spinner = b.Get<skin::Bitmap_Skin_Object>("animatedimage:cdma grouping:Spinner");
  EXPECT_EQ(spinner->Get_Animation_Info()->frame_Delay, 6u);
  EXPECT_FALSE(spinner->Get_Animation_Info()->cycle);
  auto* status = b.Get<skin::Text_Skin_Object>("text:cdma grouping:Status");
  EXPECT_EQ(status->Get_Alignment(), 1u);
  EXPECT_EQ(status->Get_Text_Init().initial_Text, "Ready");
  // The font reader gives 11 for bold Lucida Grande when that style is installed. The 5 here is
  // Helvetica bold, taken as its substitute.
  EXPECT_EQ(status->Get_Text_Init().font_Number, 5) << "bold Lucida Grande is not installed here";
  std::uint32_t r, g, bl;
  // The alpha output may be null when the caller does not want it.
  status->Get_Region_Skin_Object()->Get_Integer_RGBA(&r, &g, &bl, nullptr);
  EXPECT_EQ((std::vector<std::uint32_t>{r, g, bl}), (std::vector<std::uint32_t>{255, 204, 0}));
  EXPECT_TRUE(b.Get<skin::Text_Skin_Object>("scrollingtext:cdma grouping:Marquee")->Get_Is_Animated_Text());
  EXPECT_EQ(b.Get<skin::Text_Skin_Object>("scrollingtext:cdma grouping:Marquee")->Get_Text_Init().location_Rect.height, 11);
  auto* gps = b.Get<skin::Slider_Skin_Object>("UIPanel:GPS.Slider:GPS.Slider");
  // A panel aligned to other items cannot be placed during the walk, so it is not yet marked as
  // moved. The panel checked further down, which refers to none, is marked at once.
  EXPECT_TRUE(gps->Get_Alignment().is_Aligned_To_Others);
  EXPECT_FALSE(gps->Get_Panel_Already_Moved());
  EXPECT_EQ(gps->Get_Alignment().xml_Ref_y_basestart, "bottom");
  auto* area = b.Get<skin::Slider_Skin_Object>("UIPanel:RE.WiMax.Area:RE.WiMax.Area");
  EXPECT_TRUE(area->Get_Panel_Already_Moved()) << "refidstart NONE";
  EXPECT_EQ(area->Get_Attached_Items_List().size(), 5u);
}

}  // namespace

namespace {

// Covers the older layout, where the window's items sit partly in a grouping state and partly
// directly in the window, and where the walk also visits the GPS and Apps drawers by itself. The
// XML is written out in full because Description builds the other kind of window.
TEST(SkinWalks, ClassicTarvelLayout) {
  skintest::Fake_Controller controller;
  // Must be set before Build_Tree, which runs the walk that depends on it.
  controller.classic = true;
  const std::string xml =
      R"(<skin os="mac"><window id="MultiMode Panel" x="0" y="0" w="400" h="300">)"
      R"(<region id="Window_Region" x="400" y="300" file="back.png"/>)"
      R"(<grouping name="technology grouping"><groupingstate name="cdma grouping">)"
      R"(<image id="Background" x="0" y="0" w="400" h="300" file="bg.png" zorder="1"/>)"
      R"(<imagebutton id="Signal" x="1" y="1" w="5" h="5" file="s.png" zorder="0"/>)"
      R"(</groupingstate></grouping>)"
      R"(<imagebutton id="GPS.Button" x="1" y="1" w="5" h="5" file="g.png" zorder="0"/>)"
      R"(<UIPanel id="GPS.Slider" zorder="1" x="0" y="0" w="409" h="98">)"
      R"(<image id="GPS_Background" x="0" y="0" w="409" h="98" file="gps.png" zorder="0"/>)"
      R"(<imagebutton id="Find" x="10" y="10" w="20" h="20" file="f.png" zorder="0"/></UIPanel>)"
      R"(<UIPanel id="Apps.Slider" zorder="1" x="0" y="0" w="409" h="72">)"
      R"(<image id="Applications_Background" x="0" y="0" w="409" h="72" file="apps.png" zorder="0"/></UIPanel>)"
      R"(</window></skin>)";
  auto b = Build_Tree(controller, xml);
  EXPECT_TRUE(b.attached) << ::testing::PrintToString(controller.console);
  // Items of the "cdma grouping" state carry that state's grouping segment; the window's own items,
  // walked in the second pass, have the group key "MultiMode Panel".
  EXPECT_TRUE(b.Has("image:GV==_cdma grouping:cdma grouping:Background")) << ::testing::PrintToString(b.Keys());
  EXPECT_FALSE(b.Has("image:GV==_cdma grouping:cdma grouping:Background:2")) << "the classic layout skips the background image itself";
  EXPECT_TRUE(b.Has("imagebutton:GV==_cdma grouping:cdma grouping:Signal"));
  EXPECT_TRUE(b.Has("imagebutton:MultiMode Panel:GPS.Button"));
  // Neither of these two texts appears in the XML above. The classic walk adds them itself, under
  // keys that carry a "hardwired" part.
  EXPECT_TRUE(b.Has("text:hardwired:cdma grouping:GPRS Big Status"));
  EXPECT_TRUE(b.Has("text:hardwired:GPS.Slider:GPS.Latitude"));
  EXPECT_TRUE(b.Has("image:GPS.Slider:GPS_Background"));
  // Drawer backdrops get no ":2" twin here, unlike the one in DrawerPanelBackdropDepthAndOffsets.
  EXPECT_FALSE(b.Has("image:GPS.Slider:GPS_Background:2"));
  // Drawer offsets (-1, 1) inside the GPS backdrop's pane of height 98.
  EXPECT_EQ(b.Get<skin::Bitmap_Skin_Object>("imagebutton:GPS.Slider:Find")->Get_Location_Rect(),
            (Skin_Rect{9, 98 - 10 - 20 + 1, 20, 20}));
  EXPECT_TRUE(b.Has("image:Apps.Slider:Applications_Background"));
  EXPECT_FALSE(b.loader->Determine_Skin_Uses_Chromakey());
}

// The height is made up of the region's height plus the footer image's. With a footer present, the
// art's height takes the place of a region height that disagrees with it.
TEST(SkinLoaderStackableHeight, FooterHeightAndDoubleSizeArt) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  // At 800 by 500 the art is twice the window's width of 400, so it counts as double size and its
  // height is taken as 500 / 2 = 250.
  bundle.Write_Image("Skins/T/double.png", skintest::Solid(800, 500, Qt::gray));
  auto loader = skin::Interface_Skin_Loading::Create_With_Fonts({});
  // Wraps the row's elements in a window and returns that element, which is what the function
  // under test expects, rather than the tree around it.
  auto window = [](const std::string& inner) {
    return app::XML_Scan::tree_With_Data(R"(<window id="MultiMode Panel" x="0" y="0" w="400" h="300">)" + inner +
                                         "</window>")
        ->childAtIndex(0);
  };
  const std::string footer =
      R"(<UIPanel id="Footer.Slider"><image id="Background_Footer" h="30"/></UIPanel>)";
  struct Case {
    std::string inner;
    std::string art;
    bool answer;
    std::uint32_t height, footerHeight;
    std::string note;
  } cases[] = {
      {R"(<region id="Window_Region" x="400" y="250"/>)" + footer, "/Skins/T/double.png", true, 280, 30, ""},
      {R"(<region id="Window_Region" x="400" y="260"/>)" + footer, "/Skins/T/double.png", true, 280, 30,
       "Abnormal xml : Window region height is different than artwork height. Window = 260, art = 250"},
      {R"(<region id="Window_Region" x="400" y="260"/>)", "/Skins/T/double.png", true, 260, 0, ""},
      {R"(<region id="Other" x="400" y="240"/>)", "", true, 240, 0,
       "Error in xml : Calculate_V2_Expanding_Window_Height could not find region for Window_Region, instead will use : Other"},
      {"", "", false, 0, 0, "SERIOUS WARNING : Bad XML : region element missing for a window"},
  };
  // Region 250 plus footer 30 gives 280. With region 260 the art's 250 is used instead, so the
  // answer is again 280 and the difference is logged. Without a footer the region's 260 stands. If
  // the named region is missing, another region is used and logged; with no region at all the
  // answer is false.
  for (const auto& c : cases) {
    controller.debug.clear(), controller.console.clear();
    // Starting both at 99 shows that they are written in every row, including the failing one,
    // which sets them to 0.
    std::uint32_t footerHeight = 99, height = 99;
    skin::Skin_Rect outer;
    EXPECT_EQ(loader->Calculate_V2_Expanding_Window_Height(window(c.inner), "Window_Region", c.art, !c.art.empty(),
                                                           {0, 0, 400, 300}, &outer, &footerHeight, &height),
              c.answer)
        << c.inner;
    EXPECT_EQ(height, c.height) << c.inner;
    EXPECT_EQ(footerHeight, c.footerHeight) << c.inner;
    // The outer rect is the window rect passed in, whatever the height calculation answers.
    EXPECT_EQ(outer, (Skin_Rect{0, 0, 400, 300}));
    // An empty note means the row makes no claim about messages, not that nothing was logged.
    if (!c.note.empty()) {
      EXPECT_TRUE(controller.Logged(c.note)) << c.note;
    }
  }
  // A null window is refused with false before any output is written, so null output pointers are
  // accepted here.
  EXPECT_FALSE(loader->Calculate_V2_Expanding_Window_Height(nullptr, "Window_Region", "", false, {}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(controller.Logged("Error in xml : nil xml"));
}

}  // namespace
