// Run-time operations on a built item tree: hiding and showing by group key and by list, the
// group-key cache, default hidden states, the global offset, attaching on demand and detaching,
// and the hit test in z-order.
#include <gtest/gtest.h>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Slider_Skin_Object.h"
#include "skin/Text_Skin_Object.h"
#include "skin/Webkit_Skin_Object.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Tree_Builder.h"
#include "support/WebView_Defaults.h"

using skin::Bitmap_Skin_Object;
using skin::Skin_Point;
using skin::Skin_Rect;
using skin::Text_Skin_Object;
using skin::Webkit_Skin_Object;

namespace {

// Builds one text element. The geometry string is inserted as it stands and must hold the complete
// x, y, w and h attributes; z is a string so that it can be joined directly.
std::string Text(const std::string& id, const std::string& geometry, const std::string& z) {
  return R"(<text id=")" + id + "\" " + geometry + R"( size="11" zorder=")" + z +
         R"(" face="Helvetica" colorRed="1" colorGreen="2" colorBlue="3"/>)";
}

// GoogleTest makes a new fixture for each test, so hidden states, caches and attachments do not
// carry over. Trees are locals of the test body and are destroyed before the controller, bundle
// and view declared here.
class SkinTreeRuntime : public ::testing::Test {
 protected:
  // The two images give the file names b.png and c.png something to load when a bitmap item is
  // attached. They lie in the Skins/T folder of the bundle.
  void SetUp() override {
    skintest::Qt_App();
    bundle.Write_Image("Skins/T/b.png", skintest::Solid(50, 30, Qt::blue));
    bundle.Write_Image("Skins/T/c.png", skintest::Solid(50, 30, Qt::red));
  }
  skintest::Built_Tree Build(const std::string& body) {
    return skintest::Build_Tree(controller, skintest::Description(body));
  }
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  // The view that items are attached to. Hit tests must be given the same one, because items
  // attached to one view are not found through another.
  skintest::Test_Host_View view;
};

// The group key is searched for as a substring of the full item key. "re.wimax.area" occurs in the
// keys of the button and the text in the panel, but not in that of "Other".
TEST_F(SkinTreeRuntime, HideAndShowByGroupKeyMatchesAnyPartOfTheKeyInAnyCase) {
  const std::string panel =
      R"(<UIPanel id="RE.WiMax.Area" zorder="1" x="0" y="0" w="100" h="50" xstart="0" ystart="0" xend="100" yend="50">)"
      R"(<imagebutton id="RE.WiMax.Button" x="0" y="0" w="50" h="30" file="b.png" zorder="1"/>)" +
      Text("RE.WiMax.Text", R"(x="0" y="30" w="100" h="12")", "1") + R"(</UIPanel>)";
  auto b = Build(R"(<imagebutton id="Other" x="200" y="0" w="50" h="30" file="c.png" zorder="1"/>)" + panel);
  ASSERT_TRUE(b.attached) << ::testing::PrintToString(controller.debug);
  auto* button = b.Get<Bitmap_Skin_Object>("imagebutton:RE.WiMax.Area:RE.WiMax.Button");
  auto* text = b.Get<Text_Skin_Object>("text:RE.WiMax.Area:RE.WiMax.Text");
  auto* other = b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:Other");
  ASSERT_TRUE(button && text && other) << ::testing::PrintToString(b.Keys());
  button->Attach_To_View_And_Load_If_Needed(&view);

  // The last argument is the new hidden state: true hides and false shows. The text was never
  // attached, yet its state changes as well.
  EXPECT_TRUE(b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "re.wimax.area", false, true));
  EXPECT_TRUE(button->Get_Hidden_From_Drawing_Status());
  // The two kinds record hiding differently: a bitmap is left out of drawing, while a text becomes
  // invisible and is also marked as moved offscreen. Both marks must be undone on showing.
  EXPECT_TRUE(text->Get_Invisible());
  EXPECT_TRUE(text->Get_Item_Hidden_Offscreen());
  EXPECT_FALSE(other->Get_Hidden_From_Drawing_Status());

  EXPECT_TRUE(b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "re.wimax.area", true, false));
  EXPECT_FALSE(button->Get_Hidden_From_Drawing_Status());
  EXPECT_FALSE(text->Get_Invisible());
  EXPECT_FALSE(text->Get_Item_Hidden_Offscreen());
  // Nothing matches an empty key; the operations still succeed.
  EXPECT_TRUE(b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "", false, true));
  // An empty string is a substring of every key, so without a special case this call would have
  // hidden the whole window.
  EXPECT_FALSE(button->Get_Hidden_From_Drawing_Status());
  EXPECT_TRUE(b.tree->Change_Hidden_Status_For_List_Items(&view, nullptr, false, true));
}

// The first use of a group key stores the list of matching items, and later uses work from that
// list without searching the tree again.
TEST_F(SkinTreeRuntime, SecondHideOfAGroupKeyUsesTheItemsFoundTheFirstTime) {
  auto b = Build(R"(<imagebutton id="Grp.One" x="0" y="0" w="50" h="30" file="b.png" zorder="1"/>)");
  ASSERT_TRUE(b.attached);
  EXPECT_TRUE(b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "Grp.", false, true));
  ASSERT_TRUE(b.tree->Get_Window_Items_Keyed_Cache());
  // The entry is stored under the key as the caller spelled it. at() throws if the entry is
  // missing, so this also checks that it exists.
  EXPECT_EQ(b.tree->Get_Window_Items_Keyed_Cache()->at("Grp.").size(), 1u);
  // A group key that matched nothing is not cached.
  b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "nothing here", false, true);
  EXPECT_EQ(b.tree->Get_Window_Items_Keyed_Cache()->count("nothing here"), 0u);

  // An item that appears later under the same group key is not reached by the cached key.
  const size_t before = b.tree->Get_Window_Items_Keyed().size();
  // Attaches the same window elements a second time. Their keys are already taken, so the new
  // button goes in as "Grp.One:2".
  b.tree->Attach_Objects_To_Main_Dictionary_Recursively(0, 0, b.tree->Get_Our_Window_XML_Root(), {0, 0, 400, 300}, 0,
                                                        "", 0, 0, "cdma grouping");
  ASSERT_GT(b.tree->Get_Window_Items_Keyed().size(), before) << ::testing::PrintToString(b.Keys());
  auto* late = b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:Grp.One:2");
  ASSERT_TRUE(late) << ::testing::PrintToString(b.Keys());
  EXPECT_TRUE(b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "Grp.", false, true));
  EXPECT_TRUE(b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:Grp.One")->Get_Hidden_From_Drawing_Status());
  // The late item's key does contain "Grp." and a new search would find it. That it stays visible
  // shows that the stored list was used. Code that attaches items later cannot count on a group
  // key already in use to reach them.
  EXPECT_FALSE(late->Get_Hidden_From_Drawing_Status());
}

// Uses 352 different group keys, two more than the cache accepts. K0_ to K349_ fill it, and K350_
// and K351_ are left out.
TEST_F(SkinTreeRuntime, CacheTakesNoNewKeysOnceItHolds350) {
  std::string body;
  // The underscore ends each id so that a key matches one button only: "K1" would also match K10_
  // and K100_, but "K1_" does not.
  for (int i = 0; i < 352; ++i)
    body +=
        "<imagebutton id=\"K" + std::to_string(i) + "_\" x=\"0\" y=\"0\" w=\"5\" h=\"5\" file=\"b.png\" zorder=\"1\"/>";
  auto b = Build(body);
  for (int i = 0; i < 352; ++i)
    b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "K" + std::to_string(i) + "_", false, true);
  EXPECT_EQ(b.tree->Get_Window_Items_Keyed_Cache()->size(), 350u);
  // Keys beyond the limit are matched afresh every time, and still work.
  EXPECT_TRUE(b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:K351_")->Get_Hidden_From_Drawing_Status());
  // Showing the item again through a key that is not stored proves that such a key works in both
  // directions.
  b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "K351_", false, false);
  EXPECT_FALSE(b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:K351_")->Get_Hidden_From_Drawing_Status());
}

// Builds overlapping items of several kinds, attaches them to one view and asks which is hit. The
// answer depends on depth, on kind, on whether it is a click or a hover, and on the view.
TEST_F(SkinTreeRuntime, HitTestHonoursDepthKindAndMode) {
  // At depth 2 a button, a web view over it and a fallthrough web view; a text at depth 3 covers
  // the button; a depth-9 button counts as depth 5.
  auto b = Build(
      R"(<UIPanel id="Hit.Area" zorder="0" x="0" y="0" w="400" h="300" xstart="0" ystart="0" xend="400" yend="300">)"
      R"(<imagebutton id="Btn" x="10" y="10" w="50" h="30" file="b.png" zorder="2"/>)"
      R"(<skinbrowser id="Web" x="10" y="10" w="50" h="30" zorder="2"/>)"
      R"(<skinbrowser id="Fall" x="100" y="10" w="50" h="30" zorder="2" fallthrough="true"/>)"
      R"(<skinbrowser id="Hot" x="200" y="10" w="50" h="30" zorder="2"/>)" +
      Text("Label", R"(x="10" y="10" w="50" h="30")", "3") +
      R"(<imagebutton id="Top" x="300" y="10" w="20" h="20" file="c.png" zorder="9"/></UIPanel>)");
  ASSERT_TRUE(b.attached) << ::testing::PrintToString(controller.debug);
  // The factory is set through a free function and not on the tree, so one left over from
  // elsewhere could still be in force. It is cleared here and again after use, to keep the tests
  // independent.
  skin::Set_Web_View_Factory(nullptr);
  // These are shared pointers because the hit test returns one, and the results are compared by
  // identity.
  auto btn = b.tree->Get_Window_Item_By_Key("imagebutton:Hit.Area:Btn");
  auto web = b.tree->Get_Window_Item_By_Key("skinbrowser:Hit.Area:Web");
  auto fall = b.tree->Get_Window_Item_By_Key("skinbrowser:Hit.Area:Fall");
  auto hot = b.tree->Get_Window_Item_By_Key("skinbrowser:Hit.Area:Hot");
  auto label = b.tree->Get_Window_Item_By_Key("text:Hit.Area:Label");
  auto top = b.tree->Get_Window_Item_By_Key("imagebutton:Hit.Area:Top");
  ASSERT_TRUE(btn && web && fall && hot && label && top) << ::testing::PrintToString(b.Keys());
  // Bitmaps must be attached to the view before they can be hit, which the check with a second
  // view confirms later.
  for (auto* bitmap :
       {b.Get<Bitmap_Skin_Object>("imagebutton:Hit.Area:Btn"), b.Get<Bitmap_Skin_Object>("imagebutton:Hit.Area:Top")})
    bitmap->Attach_To_View_And_Load_If_Needed(&view);
  // View-backed items count as attached once they have shown something.
  for (const char* key : {"skinbrowser:Hit.Area:Web", "skinbrowser:Hit.Area:Fall", "skinbrowser:Hit.Area:Hot"}) {
    // The factory must be in place before the URL is attached below, since that is when the item
    // needs its web view.
    skin::Set_Web_View_Factory([](skin::WebView::Delegate& d) -> std::unique_ptr<skin::WebView> {
      // A web view that does nothing. Load requests are dropped, so the test needs no browser
      // engine or network, only items that count as attached.
      struct Null_View : skin::WebView_Defaults {
        using WebView_Defaults::WebView_Defaults;
        void Load_Main_Frame_Request(const std::string&) override {}
        bool Can_Make_Text_Smaller() const override { return false; }
        void Make_Text_Smaller() override {}
        void Set_Background_Color(const QColor&) override {}
        void Set_Allows_Scrolling(bool) override {}
        void Set_Needs_Display() override {}
      };
      return std::make_unique<Null_View>(d);
    });
    auto* w = b.Get<Webkit_Skin_Object>(key);
    w->Attach_Url_And_Redraw_If_Needed(w->Get_Resized_Location_Rect(), "", &view, false);
  }
  skin::Set_Web_View_Factory(nullptr);
  auto* text = b.Get<Text_Skin_Object>("text:Hit.Area:Label");
  // A text without a string stays unattached and could not be hit, so it needs some content to
  // cover the button.
  text->Attach_String_And_Redraw_If_Needed(text->Get_Resized_Location_Rect(), "covering", &view);
  // Positions in the skin count from the top and rectangles from the bottom: 300 - 10 - 30 = 260.
  // The probes at y = 270 therefore lie inside the 30-high items, which reach from 260 to 290.
  const Skin_Rect r = btn->Get_Location_Rect();  // (10, 260, 50, 30)

  struct Case {
    const char* what;
    Skin_Point at;
    bool click;
    std::shared_ptr<skin::Skin_Item_Protocol> expected;
  };
  // A click passes over texts and fallthrough web views, while a hover can find both. At equal
  // depth the button wins over the web view. Edges belong to the item: x = 60 and y = 290 still
  // hit the button, x = 60.5 does not.
  const std::vector<Case> cases = {
      {"click on button under web view and text: the button", {30, 270}, true, btn},
      {"hover there: the text at depth 3", {30, 270}, false, label},
      {"click on the right edge of the button", {r.x + r.width, 270}, true, btn},
      {"click on the top edge of the button", {30, r.y + r.height}, true, btn},
      {"click just right of the button: nothing clickable", {r.x + r.width + 0.5f, 270}, true, nullptr},
      {"click on a fallthrough web view: nothing", {120, 270}, true, nullptr},
      {"hover on a fallthrough web view: found in pass 1", {120, 270}, false, fall},
      {"click on a web view: the web view", {220, 270}, true, hot},
      {"click on a depth-9 button: found first", {310, 280}, true, top},
      {"click outside every item", {390, 10}, true, nullptr},
  };
  // Exactly one of the click and hover flags is set in each call, and the same point is given for
  // both positions.
  for (const auto& c : cases)
    EXPECT_EQ(b.tree->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order(c.at, c.at, c.click, !c.click, &view),
              c.expected)
        << c.what;

  // A view that refuses the button passes it over (the web view beneath takes the click); a view
  // the items are not attached to finds none of them; without a view no bitmap qualifies.
  view.refused = btn.get();
  EXPECT_EQ(b.tree->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order({30, 270}, {}, true, false, &view), web);
  // Lifted at once, so that the next checks depend only on which view is passed.
  view.refused = nullptr;
  skintest::Test_Host_View stranger;
  EXPECT_EQ(b.tree->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order({30, 270}, {}, true, false, &stranger),
            nullptr);
  // With a null view the button drops out but the web view still qualifies, so the result is the
  // same as when the button is refused.
  EXPECT_EQ(b.tree->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order({30, 270}, {}, true, false, nullptr), web);
  // Hidden items are never hit.
  b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "Hit.Area:Btn", false, true);
  // "Hit.Area:Btn" occurs in one key only, so just the button is hidden and the click reaches the
  // web view at the same depth.
  EXPECT_EQ(b.tree->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order({30, 270}, {}, true, false, &view), web);
  b.tree->Change_Hidden_Status_For_Item_Grouping(&view, "Hit.Area:Web", false, true);
  // The text still covers this point, but a click does not stop at texts, so nothing is left to
  // hit.
  EXPECT_EQ(b.tree->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order({30, 270}, {}, true, false, &view),
            nullptr);
}

// Follows items from unattached to attached and finally to detached for good. The steps build on
// one another, because one tree and one view are used throughout.
TEST_F(SkinTreeRuntime, AttachOnDemandByViewName) {
  const std::string drawer =
      R"(<UIPanel id="GPS.Slider" zorder="1" x="0" y="0" w="409" h="98" xstart="0" ystart="0" xend="409" yend="98">)"
      R"(<imagebutton id="Find" x="10" y="10" w="50" h="30" file="b.png" zorder="1"/>)" +
      Text("Where", R"(x="10" y="50" w="100" h="12")", "1") + R"(</UIPanel>)";
  // The main window and the drawer each get a button and a text, so that loading by view name can
  // be seen to pick one group and leave the other.
  auto b = Build(R"(<imagebutton id="Main" x="10" y="10" w="50" h="30" file="b.png" zorder="1"/>)" +
                 Text("Status", R"(x="10" y="50" w="100" h="12")", "1") + drawer);
  ASSERT_TRUE(b.attached);
  auto* main = b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:Main");
  auto* find = b.Get<Bitmap_Skin_Object>("imagebutton:GPS.Slider:Find");
  auto* panel = b.Get<skin::Slider_Skin_Object>("UIPanel:GPS.Slider:GPS.Slider");
  ASSERT_TRUE(main && find && panel) << ::testing::PrintToString(b.Keys());

  struct Case {
    std::optional<std::string> view_Name;
    bool main_Attached, find_Attached;
  };
  // The order of the rows matters, since attachments accumulate. The drawer pass attaches only
  // Find, and the window pass then adds Main while Find stays attached. In reverse order the first
  // row would expect Main alone.
  for (const Case& c : std::vector<Case>{{"Drawer_Backpanel", false, true}, {"Window_Backpanel", true, true}}) {
    b.tree->Force_Load_And_Attach_Of_All_Visible_Window_Items(&view, c.view_Name);
    EXPECT_EQ(main->Get_This_View_Already_Attached(), c.main_Attached) << *c.view_Name;
    EXPECT_EQ(find->Get_This_View_Already_Attached(), c.find_Attached) << *c.view_Name;
  }
  // Slider panels have no group key: a named view never takes them; any view does.
  EXPECT_FALSE(panel->Get_This_View_Already_Attached());
  // No view name means no filter by view, so the panel is taken this time.
  b.tree->Force_Load_And_Attach_Of_All_Visible_Window_Items(&view, std::nullopt);
  EXPECT_TRUE(panel->Get_This_View_Already_Attached());

  // Texts attach when their window may show text, with the string that waited.
  auto* status = b.Get<Text_Skin_Object>("text:cdma grouping:Status");
  controller.window_Trusted = false;
  // The string arrives while the controller does not allow the window to show text. It is kept
  // with the item, and the deferred attach below uses it once the flag is set.
  status->Attach_String_And_Redraw_If_Needed(status->Get_Resized_Location_Rect(), "Ready", &view);
  EXPECT_FALSE(status->Get_This_View_Already_Attached());
  controller.window_Trusted = true;
  b.tree->Attach_Deferred_Skin_View_Items(&view);
  EXPECT_TRUE(status->Get_This_View_Already_Attached());
  EXPECT_EQ(status->Get_String_Data(), "Ready");
  // A text without any string stays unattached.
  EXPECT_FALSE(b.Get<Text_Skin_Object>("text:GPS.Slider:Where")->Get_This_View_Already_Attached());

  // Detaching for a skin close blocks every later attach.
  b.tree->Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close();
  // The flag still permits text at this point, so only the close can have stopped this call. The
  // old string remains, which shows that the new one was not even stored.
  status->Attach_String_And_Redraw_If_Needed(status->Get_Resized_Location_Rect(), "Other", &view);
  EXPECT_EQ(status->Get_String_Data(), "Ready");
}

// A subpane number selects a drawer, here 0 for GPS and 1 for Apps. Hiding applies to the text,
// which has a view of its own, and leaves the button's drawing state alone.
TEST_F(SkinTreeRuntime, DrawerSubpanesHideTheirViewBackedItemsOnly) {
  const std::string drawer =
      R"(<UIPanel id="Apps.Slider" zorder="1" x="0" y="0" w="409" h="72" xstart="0" ystart="0" xend="409" yend="72">)"
      R"(<imagebutton id="Go" x="10" y="10" w="50" h="30" file="b.png" zorder="1"/>)" +
      Text("Name", R"(x="10" y="50" w="100" h="12")", "1") + R"(</UIPanel>)";
  auto b = Build(drawer);
  auto* text = b.Get<Text_Skin_Object>("text:Apps.Slider:Name");
  auto* go = b.Get<Bitmap_Skin_Object>("imagebutton:Apps.Slider:Go");
  ASSERT_TRUE(text && go) << ::testing::PrintToString(b.Keys());
  // Number 2 matches no drawer and is reported as a failure. Number 0 succeeds even though this
  // skin has no GPS drawer, so a true result does not mean that anything was hidden.
  EXPECT_FALSE(b.tree->Hide_Subview_Window_Objects_In_Subpane(2, true));
  EXPECT_TRUE(b.tree->Hide_Subview_Window_Objects_In_Subpane(0, true));
  EXPECT_FALSE(text->Get_Invisible()) << "subpane 0 is the GPS drawer";
  EXPECT_TRUE(b.tree->Hide_Subview_Window_Objects_In_Subpane(1, true));
  EXPECT_TRUE(text->Get_Invisible());
  EXPECT_FALSE(go->Get_Hidden_From_Drawing_Status());
  // The second argument is the hidden state, so false brings the text back.
  b.tree->Hide_Subview_Window_Objects_In_Subpane(1, false);
  EXPECT_FALSE(text->Get_Invisible());
}

// The button has five states and starts in "a", which is not its hidden state, so it is visible at
// first. The icon declares no states and is hidden straight away.
TEST_F(SkinTreeRuntime, DefaultHiddenStatesOfKnownItems) {
  auto b =
      Build(R"(<imagebutton id="GPRS Bookmarks" x="0" y="0" w="50" h="30" file="b.png" zorder="1" initialstate="a">)"
            R"(<state name="a"/><state name="b"/><state name="c"/><state name="d"/><state name="e"/></imagebutton>)"
            R"(<image id="GPRS timeicon" x="0" y="0" w="50" h="30" file="b.png" zorder="1"/>)"
            R"(<imagebutton id="WiFi Minimize" x="0" y="0" w="50" h="30" file="b.png" zorder="1"/>)");
  b.tree->Set_Default_Hidden_Object_States_For_Known_Window_Items();
  auto* bookmarks = b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:GPRS Bookmarks");
  auto* timeicon = b.Get<Bitmap_Skin_Object>("image:cdma grouping:GPRS timeicon");
  ASSERT_TRUE(bookmarks && timeicon) << ::testing::PrintToString(b.Keys());
  // Hidden exactly while in the default hidden state.
  EXPECT_TRUE(timeicon->Get_Hidden_From_Drawing_Status());
  EXPECT_FALSE(bookmarks->Get_Hidden_From_Drawing_Status());
  // Counting from 0, state 4 is the fifth one, "e". Entering it is enough to hide the button, with
  // no separate call to hide it.
  EXPECT_TRUE(bookmarks->Set_Item_State_Via_Enum_With_Redraw(4, &view));
  EXPECT_TRUE(bookmarks->Get_Hidden_From_Drawing_Status());
}

// The offset is applied to the rectangle each item had at first, not to its current one, so it
// replaces the previous offset instead of adding to it.
TEST_F(SkinTreeRuntime, GlobalOffsetMovesEveryItemFromItsInitialRect) {
  auto b = Build(R"(<imagebutton id="B" x="10" y="20" w="50" h="30" file="b.png" zorder="1"/>)" +
                 Text("T", R"(x="10" y="60" w="100" h="12")", "1"));
  auto* button = b.Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:B");
  auto* text = b.Get<Text_Skin_Object>("text:cdma grouping:T");
  const Skin_Rect b0 = button->Get_Location_Rect(), t0 = text->Get_Location_Rect();
  // The second round repeats the same offset and must change nothing: x stays at b0.x + 7, where
  // an accumulating move would give b0.x + 14.
  for (int round = 0; round < 2; ++round) {
    b.tree->Reposition_Every_Skin_Item_If_Needed(7, 5, &view);
    // A positive vertical offset lowers y, because rectangles count from the bottom: an offset of
    // 5 moves the item 5 down. Width and height stay the same.
    EXPECT_EQ(button->Get_Location_Rect(), (Skin_Rect{b0.x + 7, b0.y - 5, b0.width, b0.height}));
    EXPECT_EQ(text->Get_Location_Rect(), (Skin_Rect{t0.x + 7, t0.y - 5, t0.width, t0.height}));
  }
  std::int32_t x = 0, y = 0;
  b.tree->Get_Every_Skin_Item_Reposition_Offset(&x, &y);
  EXPECT_EQ(x, 7);
  // The stored offset is returned with the sign it was given, 5 and not -5, although it is
  // subtracted from y.
  EXPECT_EQ(y, 5);
}

}  // namespace
