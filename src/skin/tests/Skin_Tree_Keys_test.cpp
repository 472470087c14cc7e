// Item keys of the skin tree: kinds, groupings and their states, extra state names, duplicates,
// "os" filtering and letter case, hardwired texts, redirects, art remaps and the grouping history.
#include <gtest/gtest.h>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Text_Skin_Object.h"
#include "support/Skin_Tree_Builder.h"

using skintest::Build_Tree;
using skintest::Description;

namespace {

// No id here, because Button() supplies it. The z-order of 1 is the base for the draw-order
// checks, which add the depth of the mode to it.
const char* const kButton = R"(x="10" y="20" w="50" h="30" file="b.png" zorder="1")";

// Builds one imagebutton element. Both arguments go into the XML unescaped, and extra follows the
// fixed attributes, so it must not repeat one of them: XML allows an attribute once per element.
// Button("Win", R"(os="win")") ends in zorder="1" os="win"/>.
std::string Button(const std::string& id, const std::string& extra = {}) {
  return "<imagebutton id=\"" + id + "\" " + kButton + " " + extra + "/>";
}

// The last argument of Build_Tree is the mode here. Whole key lists are compared, so an unexpected
// additional item fails the test just as a missing one does.
TEST(SkinItemKeys, WindowBackgroundIsBackdropAndImageOnlyInModeZero) {
  skintest::Fake_Controller controller;
  auto full = Build_Tree(controller, Description(Button("Connect")), 0);
  EXPECT_TRUE(full.attached);
  // Items outside a named grouping get the group key "cdma grouping". The expected list must be in
  // ascending order: ":2" sorts before "imagebutton" because ':' is smaller than 'b'.
  EXPECT_EQ(full.Keys(), (std::vector<std::string>{"image:cdma grouping:Background", "image:cdma grouping:Background:2",
                                                   "imagebutton:cdma grouping:Connect"}));
  // Both background items want the same key. Type 1 is attached first and takes the plain key, so
  // type 2 ends up under ":2".
  EXPECT_EQ(full.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Background")->Get_Type_Of_Item(), 1u);
  EXPECT_EQ(full.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Background:2")->Get_Type_Of_Item(), 2u);

  auto mini = Build_Tree(controller, Description(Button("Connect")), 1);
  EXPECT_EQ(mini.Keys(), (std::vector<std::string>{"image:cdma grouping:Background", "imagebutton:cdma grouping:Connect"}));
  // With a single background there is no clash, so type 2 now has the plain key. The same key
  // therefore names a different type of item in each mode.
  EXPECT_EQ(mini.Get<skin::Bitmap_Skin_Object>("image:cdma grouping:Background")->Get_Type_Of_Item(), 2u);
  // Mode 1: depth 2 for the window's items, so the button's z-order is 1 + 2.
  EXPECT_EQ(mini.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Connect")->Get_Draw_Z_Order(), 3u);
  // Mode 0: the background's depth 1.
  EXPECT_EQ(full.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Connect")->Get_Draw_Z_Order(), 2u);
}

// Checks how nested groupings build up a key: kind, then "GR$$_" plus id and "GV==_" plus state
// name for each level, then the group key, then the item's own id.
TEST(SkinItemKeys, GroupingSegmentsOutermostFirst) {
  skintest::Fake_Controller controller;
  const std::string body =
      R"(<grouping id="outer" name="og"><groupingstate name="s1">)"
      R"(<grouping id="inner" name="ig"><groupingstate name="s2">)" + Button("Deep") +
      R"(</groupingstate></grouping></groupingstate></grouping>)"
      R"(<grouping><groupingstate name="gprs grouping"><grouping id="gprs subgrouping"><groupingstate name="normal">)"
      R"(<texts><text id="gprs Time" x="1" y="2" w="30" h="10" size="9" zorder="1" colorRed="1" colorGreen="2" colorBlue="3" face="Helvetica"/></texts>)"
      R"(<timer><scrollingtext id="gprs Status" x="1" y="2" w="30" h="10" size="9" zorder="1" colorRed="1" colorGreen="2" colorBlue="3" face="Helvetica"/></timer>)"
      R"(</groupingstate></grouping></groupingstate></grouping>)";
  auto b = Build_Tree(controller, Description(body));
  EXPECT_TRUE(b.attached);
  // The group key "ig:s2" comes from the innermost grouping alone. The outer name "og" appears
  // nowhere, while the outer id and state are still there as path segments.
  EXPECT_TRUE(b.Has("imagebutton:GR$$_outer:GV==_s1:GR$$_inner:GV==_s2:ig:s2:Deep")) << ::testing::PrintToString(b.Keys());
  // The outer grouping has no id and so adds no "GR$$_" segment, only its state. The inner one has
  // an id but no name, and the text falls back to "cdma grouping".
  EXPECT_TRUE(b.Has("text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal:cdma grouping:gprs Time"))
      << ::testing::PrintToString(b.Keys());
  // Same position in the tree as the text above, but inside a timer element the group key is the
  // empty grouping name, a colon and the state. That gives ":normal", hence the double colon in
  // the full key.
  EXPECT_TRUE(b.Has("scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Status"))
      << ::testing::PrintToString(b.Keys());
}

// The content of a state is attached once under its own name and once more for each extra name
// taken from the list. Each copy has the name in both the path segment and the group key.
TEST(SkinItemKeys, ExtraStateNamesAttachTheStateAgain) {
  skintest::Fake_Controller controller;
  // The rows fix how the list is split: an empty part ends it, so "idle;;busy" yields idle but not
  // busy, and a value without a semicolon, such as "abc", yields no extra name at all.
  struct Case {
    const char* extranames;
    std::vector<std::string> states;
  } cases[] = {
      {"idle;busy", {"on", "idle", "busy"}},
      {"idle;;busy", {"on", "idle"}},
      {"abc", {"on"}},
      {"", {"on"}},
  };
  for (const auto& c : cases) {
    const std::string body = std::string(R"(<grouping id="g" name="grp"><groupingstate name="on" extranames=")") +
                             c.extranames + "\">" + Button("B") + "</groupingstate></grouping>";
    auto b = Build_Tree(controller, Description(body));
    std::vector<std::string> expected{"image:cdma grouping:Background", "image:cdma grouping:Background:2"};
    for (const auto& s : c.states) expected.push_back("imagebutton:GR$$_g:GV==_" + s + ":grp:" + s + ":B");
    // The states are listed in the order on, idle, busy, which is not key order, so the expected
    // keys are sorted before they are compared with Keys().
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(b.Keys(), expected) << c.extranames;
    // The history of open groupings must be empty after the walk, so the repeated passes over a
    // state have to pop whatever they push.
    EXPECT_TRUE(b.tree->Get_Current_XML_Parser_Alias_Path().empty());
  }
}

// A grouping without id and a state without name add no text to the path, yet a colon for the path
// remains. The key is "imagebutton::cdma grouping:B", whereas a button directly in the window has
// a single colon there.
TEST(SkinItemKeys, StateWithoutNamesPassesTheIncomingGroupKey) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description("<grouping><groupingstate>" + Button("B") + "</groupingstate></grouping>"));
  EXPECT_TRUE(b.Has("imagebutton::cdma grouping:B")) << ::testing::PrintToString(b.Keys());
}

// Shows that the keyed dictionary and the hit-region list differ: a replaced item loses its key
// but keeps its place in the list.
TEST(SkinItemKeys, DuplicatesGetColonTwoAndAThirdReplacesTheSecond) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(Button("Dup", R"(tooltip="first")") + Button("Dup", R"(tooltip="second")") +
                                              Button("Dup", R"(tooltip="third")")));
  // Two background items plus all three buttons. The buttons stand at indexes 2, 3 and 4, though
  // only two keys exist for them.
  EXPECT_EQ(b.tree->Get_Window_Hit_Region_Items().size(), 5u);
  auto* first = b.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Dup");
  auto* second = b.Get<skin::Bitmap_Skin_Object>("imagebutton:cdma grouping:Dup:2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(b.tree->Get_Window_Hit_Region_Items()[2].get(), first);
  // Index 4 is the third button, which now owns the ":2" key. The button at index 3 can no longer
  // be found by key.
  EXPECT_EQ(b.tree->Get_Window_Hit_Region_Items()[4].get(), second);
  EXPECT_FALSE(b.Has("imagebutton:cdma grouping:Dup:2:2"));
}

// In a walk, "win" is filtered out, "MAC" is accepted whatever its letter case, and an empty os
// value counts as no filter. A lookup of one particular element is stricter, as the second half
// shows.
TEST(SkinItemKeys, OsFilterWalksVersusLookups) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(Button("Win", R"(os="win")") + Button("Mac", R"(os="MAC")") +
                                              Button("Any", R"(os="")")));
  EXPECT_FALSE(b.Has("imagebutton:cdma grouping:Win"));
  EXPECT_TRUE(b.Has("imagebutton:cdma grouping:Mac"));
  EXPECT_TRUE(b.Has("imagebutton:cdma grouping:Any"));

  // A window element marked "MAC" is passed over by the lookup of that particular element.
  std::string xml = Description("");
  // The 10 is the length of "<window id", so just that text is replaced. If it were not in the
  // description, replace() would throw on the npos position.
  xml.replace(xml.find(R"(<window id)"), 10, R"(<window os="MAC" id)");
  // The final false is passed by tests that need only the parsed tree, or that attach items
  // themselves afterwards.
  auto looked = Build_Tree(controller, xml, 0, false);
  EXPECT_EQ(looked.tree->Get_Our_Window_XML_Root(), nullptr);
  // Without a "skin" root of os "mac" the first "skin" anywhere is the root, even one without a window.
  auto nested = Build_Tree(controller,
                           R"(<doc><skin id="first"/><skin os="mac"><window id="MultiMode Panel" x="0" y="0" w="1" h="1"/></skin></doc>)",
                           0, false);
  // The second skin element does hold a matching window, so a null result shows that the first one
  // was taken as the root and the search did not go on.
  EXPECT_EQ(nested.tree->Get_Our_Window_XML_Root(), nullptr);
  auto anyCase = Build_Tree(controller, R"(<skin><window id="multimode PANEL" x="0" y="0" w="1" h="1"/></skin>)", 0, false);
  EXPECT_NE(anyCase.tree->Get_Our_Window_XML_Root(), nullptr) << "identifying values of lookups ignore letter case";
}

// The kind at the front of a key is the element name as the skin spells it, not a normalised form.
// The element is written out by hand because Button() always uses lower case.
TEST(SkinItemKeys, ElementNamesOfWalksIgnoreCaseAndKindsKeepTheirSpelling) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(R"(<ImageButton id="B" )" + std::string(kButton) + "/>"));
  EXPECT_TRUE(b.Has("ImageButton:cdma grouping:B")) << ::testing::PrintToString(b.Keys());
}

// The same description is built twice with only the controller's flag changed. The flag must be
// set before the build, since keys are formed while items are attached.
TEST(SkinItemKeys, TechFilterSegmentsOnlyInEditionsThatUseThem) {
  skintest::Fake_Controller controller;
  const std::string body = R"(<grouping techfilter="4G" id="g" name="n"><groupingstate name="s">)" +
                           Button("B", R"(techfilter="wimax")") + "</groupingstate></grouping>";
  EXPECT_TRUE(Build_Tree(controller, Description(body)).Has("imagebutton:GR$$_g:GV==_s:n:s:B"));
  controller.techfilters = true;
  auto b = Build_Tree(controller, Description(body));
  // All "TF$$_" segments precede the grouping path, outermost first. The button's own "wimax"
  // therefore comes before "GR$$_g", although the button lies inside that grouping.
  EXPECT_TRUE(b.Has("imagebutton:TF$$_4G:TF$$_wimax:GR$$_g:GV==_s:n:s:B")) << ::testing::PrintToString(b.Keys());
}

// The panel is attached by name with number 0, which brings in the built-in texts. The panel
// element itself has no children, so every text found comes from the code and not from the skin.
TEST(SkinItemKeys, HardwiredGpsTextsOfTheNamedDrawerPanel) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(R"(<UIPanel id="GPS.Slider" zorder="0" x="0" y="0" w="10" h="10" xstart="0" ystart="0" xend="10" yend="10"/>)"), 0,
                      false);
  EXPECT_TRUE(b.tree->Attach_UIPanel_Objects_To_Main_Dictionary(0, 0, "GPS.Slider", false));
  int hardwired = 0;
  // rfind with position 0 tests for a prefix only, and the resulting bool adds 0 or 1 to the
  // count.
  for (const auto& k : b.Keys()) hardwired += k.rfind("text:hardwired:GPS.Slider:", 0) == 0;
  EXPECT_EQ(hardwired, 17);
  auto* status = b.Get<skin::Text_Skin_Object>("text:hardwired:GPS.Slider:GPS.Status");
  ASSERT_TRUE(status);
  // The y value is 98 - 5 - 12 = 81, which turns a top offset of 5 into a bottom-up coordinate for
  // a text 12 high. The panel here is only 10 high, so the 98 is not read from the XML.
  EXPECT_EQ(status->Get_Text_Init().location_Rect, (skin::Skin_Rect{57, 98 - 5 - 12, 120, 12}));
  auto* title = b.Get<skin::Text_Skin_Object>("text:hardwired:GPS.Slider:GPS Panel description");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Get_Face_Name(), "Arial Bold");
  EXPECT_EQ(title->Get_Text_Init().font_Size, 14u);
  std::uint32_t r, g, bl;
  // The fourth output is not wanted here, so null is passed for it.
  title->Get_Region_Skin_Object()->Get_Integer_RGBA(&r, &g, &bl, nullptr);
  EXPECT_EQ((std::vector<std::uint32_t>{r, g, bl}), (std::vector<std::uint32_t>{255, 255, 0}));
  EXPECT_TRUE(b.Has("UIPanel:GPS.Slider:GPS.Slider"));

  // The same panel reached by the walk over every panel keeps number 9999: no hardwired texts.
  auto every = Build_Tree(controller, Description(R"(<UIPanel id="GPS.Slider" zorder="0" x="0" y="0" w="10" h="10" xstart="0" ystart="0" xend="10" yend="10"/>)"));
  for (const auto& k : every.Keys()) EXPECT_EQ(k.find("hardwired"), std::string::npos) << k;
}

// Entries have the form "grouping:state" and depth 0 is the newest. Extraction returns the part
// after the colon if the part before it matches the expected grouping; without an expected name
// any grouping will do.
TEST(SkinItemKeys, GroupingHistoryStack) {
  skintest::Fake_Controller controller;
  auto b = Build_Tree(controller, Description(""), 0, false);
  auto& t = *b.tree;
  t.Push_Grouping_On_History_Stack("Outer:one");
  t.Push_Grouping_On_History_Stack(":two");
  t.Push_Grouping_On_History_Stack("a:b:c");
  // With three entries pushed, depth 0 is "a:b:c", depth 1 ":two" and depth 2 "Outer:one". Depth 3
  // is past the end and gives no answer. "OUTER" matches "Outer", so letter case is ignored.
  struct Case {
    std::uint32_t depth;
    std::optional<std::string> expected;
    std::optional<std::string> answer;
  } cases[] = {
      {0, std::nullopt, std::nullopt},   // two colons
      {1, std::nullopt, "two"},          {1, std::string("any"), "two"},  // empty grouping part matches all
      {2, std::string("OUTER"), "one"},  {2, std::string("other"), std::nullopt},
      {2, std::nullopt, "one"},          {3, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.Extract_Grouping_From_History_Stack(c.depth, c.expected), c.answer) << c.depth;
  // The name given matches the newest entry, so the pop is balanced and must log nothing.
  t.Pop_Grouping_Off_History_Stack(std::string("a:b:c"));
  EXPECT_FALSE(controller.Logged_Containing("Pop_Grouping_Off_History_Stack"));
  // The newest entry is now ":two". A wrong name is reported but the entry is removed all the
  // same, which leaves only "Outer:one".
  t.Pop_Grouping_Off_History_Stack(std::string("wrong"));
  EXPECT_TRUE(controller.Logged("Pop_Grouping_Off_History_Stack : push/pop not balanced !"));
  EXPECT_TRUE(controller.Logged("Pop_Grouping_Off_History_Stack : error !"));
  EXPECT_EQ(t.Get_Current_XML_Parser_Alias_Path(), (std::vector<std::string>{"Outer:one"}));
  t.Pop_Grouping_Off_History_Stack(std::nullopt);
  t.Pop_Grouping_Off_History_Stack(std::nullopt);
  // The total of three includes the mismatch above. A pop without a name reports an error even
  // when it removes an entry, and so does a pop on the empty stack.
  EXPECT_EQ(controller.Count("Pop_Grouping_Off_History_Stack : error !"), 3);
  EXPECT_TRUE(t.Get_Current_XML_Parser_Alias_Path().empty());
}

// "Old" exists only in the string table and "New" only in the tree, so finding an item for "Old"
// proves that the redirect was followed. A key with neither an item nor a redirect yields nothing.
TEST(SkinItemKeys, RedirectedKeysFromTheStringTable) {
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  bundle.Write("Skin_Redirect.strings", "\"imagebutton:cdma grouping:Old\" = \"imagebutton:cdma grouping:New\";\n");
  auto b = Build_Tree(controller, Description(Button("New")));
  EXPECT_TRUE(b.tree->Get_Window_Items_By_Key_And_Redirect("imagebutton:cdma grouping:Old"));
  EXPECT_EQ(b.tree->Get_Redirected_String("imagebutton:cdma grouping:Old"), "imagebutton:cdma grouping:New");
  EXPECT_FALSE(b.tree->Get_Window_Items_By_Key_And_Redirect("imagebutton:cdma grouping:Nothing"));
}

// Checks how a remap path is split. "$Skin_Main_XML" gives the skin folder plus a relative file,
// while "$ResourcePath" or no prefix gives no folder and sets the absolute flag. Backslashes come
// out as forward slashes.
TEST(SkinArtRemaps, LookupByNameAndState) {
  skintest::Fake_Controller controller;
  const std::string remaps =
      R"(<skin_Remappings>)"
      R"(<resource_Remap id="Signal"><state value="0" newpath="$Skin_Main_XML\art\sig0.png"/><state value="2" newpath="$ResourcePath\Shared\sig2.png"/></resource_Remap>)"
      R"(<resource_Remap id="plain"><state value="0" newpath="Common\plain.png"/></resource_Remap>)"
      R"(</skin_Remappings>)";
  auto b = Build_Tree(controller, Description("", remaps), 0, false);
  // Names match in any letter case and with a trailing comma dropped. State 1 is not defined for
  // "Signal", so the lookup uses state 0, still reports success and leaves a note in the log.
  struct Case {
    const char* name;
    std::uint32_t state;
    bool found;
    std::optional<std::string> folder, file;
    bool absolute;
    bool note;
  } cases[] = {
      {"Signal", 0, true, "/Skins/T/", "art/sig0.png", false, false},
      {"signal,", 2, true, std::nullopt, "Shared/sig2.png", true, false},
      {"SIGNAL", 1, true, "/Skins/T/", "art/sig0.png", false, true},
      {"Plain", 0, true, std::nullopt, "Common/plain.png", true, false},
      {"missing", 0, false, std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    // The log is emptied for each row, so a note can only come from the row being checked.
    controller.debug.clear();
    std::optional<std::string> folder, file;
    bool absolute = false;
    EXPECT_EQ(b.tree->Lookup_Resource_Path_Override(c.name, std::nullopt, std::nullopt, false, c.state, &folder, &file,
                                                    &absolute, nullptr),
              c.found)
        << c.name;
    EXPECT_EQ(folder, c.folder) << c.name;
    EXPECT_EQ(file, c.file) << c.name;
    EXPECT_EQ(absolute, c.absolute) << c.name;
    // The note contains the name without its trailing comma, so the expected text is trimmed in
    // the same way. Names in the table must not be empty, because back() needs a character.
    std::string trimmed = c.name;
    if (trimmed.back() == ',') trimmed.pop_back();
    EXPECT_EQ(controller.Logged("NOTE : missing state override for skin item, defaulting back to 0  : " + trimmed), c.note)
        << c.name;
  }
  // Relies on "missing" being the last row of the table: the log was cleared before it and still
  // holds its message.
  EXPECT_TRUE(controller.Logged("No redirect found for : missing"));
  // Folder and file are both compared without regard to letter case. A path that is present never
  // equals an absent one in these checks, and two absent paths are equal even when their flags
  // differ.
  EXPECT_TRUE(b.tree->Determine_File_Paths_Equal(std::string("/a/"), std::string("Art.PNG"), true, std::string("/A/"),
                                                 std::string("art.png"), true));
  EXPECT_FALSE(b.tree->Determine_File_Paths_Equal(std::string("/a/"), std::string("x.png"), true, std::nullopt,
                                                  std::nullopt, true));
  EXPECT_TRUE(b.tree->Determine_File_Paths_Equal(std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, false));
}

}  // namespace
