// Slider panels: alignment against reference panels in passes (late references, circles, missing
// ones, corner words), moves that carry the panel's items, a slide in virtual time, the point
// panel, and the hidden place-holder view.
#include <gtest/gtest.h>

#include <QWidget>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Slider_Skin_Object.h"
#include "skin/Slider_Skin_View.h"
#include "skin/Text_Skin_Object.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Tree_Builder.h"

using skin::Skin_Rect;
using skin::Slider_Skin_Object;

namespace {

// A panel at a rect given in view coordinates of a 400 x 300 window (converted to the
// description's top-down y), with optional alignment attributes and a 10 x 10 button at (5, 5).
std::string Panel(const std::string& id, Skin_Rect view, const std::string& alignment = {}) {
  // Skin_Rect counts y upwards from the bottom while the description counts it downwards, so the
  // panel's top edge is measured from the window's top. For the rect {200, 100, 80, 40} this gives
  // 300 - 100 - 40 = 160, and yend becomes 160 + 40 = 200.
  const float y = 300 - view.y - view.height;
  // The cast drops any fraction, so callers must pass whole numbers or the built panel won't match
  // the rect they compare it with.
  auto n = [](float v) { return std::to_string(int(v)); };
  return "<UIPanel id=\"" + id + "\" zorder=\"1\" x=\"" + n(view.x) + "\" y=\"" + n(y) + "\" w=\"" + n(view.width) +
         "\" h=\"" + n(view.height) + "\" xstart=\"" + n(view.x) + "\" ystart=\"" + n(y) + "\" xend=\"" +
         n(view.x + view.width) + "\" yend=\"" + n(y + view.height) + "\" " + alignment + ">" + "<imagebutton id=\"" +
         id + ".B\" x=\"5\" y=\"5\" w=\"10\" h=\"10\" file=\"b.png\" zorder=\"1\"/></UIPanel>";
}

// Tests describe panels as XML, build a tree from it, and look panels and buttons up by key.
// Panel() fixes the button's id as the panel's id plus ".B", and Button() relies on that.
class SliderPanels : public ::testing::Test {
 protected:
  // The fixture's controller goes into each tree, so messages from several trees built in one test
  // gather in the same log. A test that checks or counts messages per tree has to clear
  // controller.debug between builds.
  skintest::Built_Tree Build(const std::string& body) {
    return skintest::Build_Tree(controller, skintest::Description(body));
  }
  // A key is the tag, the id of the panel and the id of the item. A panel is its own item, which
  // is why its id appears twice, as in "UIPanel:P:P".
  Slider_Skin_Object* Get(skintest::Built_Tree& b, const std::string& id) {
    return b.Get<Slider_Skin_Object>("UIPanel:" + id + ":" + id);
  }
  skin::Bitmap_Skin_Object* Button(skintest::Built_Tree& b, const std::string& id) {
    return b.Get<skin::Bitmap_Skin_Object>("imagebutton:" + id + ":" + id + ".B");
  }
  skintest::Fake_Controller controller;
};

// Each case names a corner of P and a corner of the reference, and the panel must move so that the
// two meet. A new tree is built per case, so no earlier move carries over.
TEST_F(SliderPanels, AlignCornersOntoTheReferenceIncludingLateReferences) {
  const Skin_Rect R{200, 100, 80, 40};
  struct Case {
    const char* what;
    std::string alignment;
    // P starts at (0, 0), so the move is also its final origin. With right/bottom of P onto
    // left/top, x 50 goes to 200 (move 150) and y 0 goes to 140 (move 140). With P's left/top onto
    // right/bottom, x 0 goes to 280 and y 20 goes to 100, a move of 80.
    float dx, dy;  // expected move
  };
  // Panel P = (0, 0, 50, 20): its corners are x 0 / 50 and y 20 (top) / 0 (bottom); the
  // reference's x 200 / 280 and y 140 / 100.
  const std::vector<Case> cases = {
      {"left/top onto left/top", R"(refidstart="Ref")", 200, 120},
      {"words in capitals", R"(refidstart="ref" ref-x-alignstart="LEFT" ref-y-alignstart="Top")", 200, 120},
      {"right/bottom of P onto left/top", R"(refidstart="Ref" ref-x-alignstart="right" ref-y-alignstart="bottom")", 150,
       140},
      {"base words when both align words are missing", R"(refidstart="Ref" x-basestart="right" y-basestart="bottom")",
       150, 140},
      {"P onto the reference's right/bottom", R"(refidstart="Ref" ref-x-basestart="right" ref-y-basestart="bottom")",
       280, 80},
  };
  for (const auto& c : cases) {
    // The reference is declared after the panel: the panel waits one pass.
    auto b = Build(Panel("P", {0, 0, 50, 20}, c.alignment) + Panel("Ref", R));
    ASSERT_TRUE(b.attached) << c.what << ::testing::PrintToString(controller.debug);
    // Alignment happens here and not while the tree is built; true means that no panel was left
    // waiting on a circle.
    EXPECT_TRUE(b.tree->Realign_All_Pending_Slider_Panels(0, 0)) << c.what;
    auto* p = Get(b, "P");
    ASSERT_TRUE(p) << ::testing::PrintToString(b.Keys());
    EXPECT_TRUE(p->Get_Panel_Already_Moved());
    EXPECT_EQ(p->Get_Location_Rect(), (Skin_Rect{c.dx, c.dy, 50, 20})) << c.what;
    // The button's y is 5 from the panel's top in the description, so from the bottom it is 20 - 5
    // - 10 = 5. Added to the first case's move this gives (205, 125), which shows that the button
    // travels with its panel.
    EXPECT_EQ(Button(b, "P")->Get_Location_Rect(), (Skin_Rect{5 + c.dx, 20 - 5 - 10 + c.dy, 10, 10})) << c.what;
    EXPECT_EQ(Get(b, "Ref")->Get_Location_Rect(), R) << "the reference stays";
  }
}

// A panel can only be placed once its reference has its own final place. If C were aligned to B
// before B had moved, it would end up next to B's old position at (0, 0).
TEST_F(SliderPanels, ChainsResolveOverSeveralPasses) {
  // C follows B, B follows A, declared in reverse order.
  auto b =
      Build(Panel("C", {0, 0, 10, 10}, R"(refidstart="B" ref-y-basestart="bottom")") +
            Panel("B", {0, 0, 10, 10}, R"(refidstart="A" ref-y-basestart="bottom")") + Panel("A", {100, 200, 10, 10}));
  ASSERT_TRUE(b.attached);
  EXPECT_TRUE(b.tree->Realign_All_Pending_Slider_Panels(0, 0));
  // Each panel's top-left goes to the bottom-left of the one before it.
  EXPECT_EQ(Get(b, "B")->Get_Location_Rect(), (Skin_Rect{100, 190, 10, 10}));
  // A's bottom-left is (100, 200). B is 10 high and hangs its top there, so its origin is y 190; C
  // hangs from 190 in the same way and lands at 180.
  EXPECT_EQ(Get(b, "C")->Get_Location_Rect(), (Skin_Rect{100, 180, 10, 10}));
  // Waiting for a reference that is still to move is normal and must not be reported as a circle.
  EXPECT_FALSE(controller.Logged_Containing("circular"));
}

// Only a circle makes the realign answer false. A missing reference is logged but still counts as
// settled, and the word "none" in any case is treated as having no reference, without a message.
TEST_F(SliderPanels, FaultsLeavePanelsWhereTheSkinPutThem) {
  struct Case {
    const char* what;
    std::string body;
    bool answer;
    // An empty string means no message is looked for; the test then checks that the panel is
    // marked as already moved.
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"panels naming each other",
       Panel("X", {0, 0, 10, 10}, R"(refidstart="Y")") + Panel("Y", {50, 50, 10, 10}, R"(refidstart="X")"), false,
       "Bad XML : Move_Panel_And_All_Items_If_Possible failed to calculate reposition for every item (circular "
       "definition?)"},
      {"a reference that does not exist", Panel("X", {0, 0, 10, 10}, R"(refidstart="Nowhere")"), true,
       "XML Error : the gui lacks a dependant panel object. X wants missing Nowhere !"},
      {"NONE is no reference", Panel("X", {0, 0, 10, 10}, R"(refidstart="none")"), true, ""},
  };
  for (const auto& c : cases) {
    // Without this, a message left by the case before could satisfy the check for this one.
    controller.debug.clear();
    auto b = Build(c.body);
    ASSERT_TRUE(b.attached) << c.what;
    EXPECT_EQ(b.tree->Realign_All_Pending_Slider_Panels(0, 0), c.answer) << c.what;
    EXPECT_EQ(Get(b, "X")->Get_Location_Rect(), (Skin_Rect{0, 0, 10, 10})) << c.what;
    if (!c.logged.empty())
      EXPECT_TRUE(controller.Logged(c.logged)) << c.what << ::testing::PrintToString(controller.debug);
    else
      EXPECT_TRUE(Get(b, "X")->Get_Panel_Already_Moved()) << c.what;
  }
  // The circle is looked at 101 times.
  controller.debug.clear();
  auto b = Build(cases[0].body);
  b.tree->Realign_All_Pending_Slider_Panels(0, 0);
  // Both panels of the circle fail once in each of the 101 passes, which makes 202 messages. The
  // log was cleared just before, and the closing message says "every item" instead of "an item",
  // so it does not add to the count.
  EXPECT_EQ(
      controller.Count("Bad XML : Move_Panel_And_All_Items_If_Possible failed to calculate reposition for an item"),
      2 * 101);
}

// The fallback applies per axis: only the x word is wrong here, so the message speaks of left or
// right. Taking "middle" as right puts P's right edge, x 50, on the reference's left edge at 200,
// so P starts at 150.
TEST_F(SliderPanels, AnUnknownCornerWordCountsAsRightAndIsLogged) {
  auto b = Build(Panel("P", {0, 0, 50, 20}, R"(refidstart="Ref" ref-x-alignstart="middle" ref-y-alignstart="top")") +
                 Panel("Ref", {200, 100, 80, 40}));
  EXPECT_TRUE(b.tree->Realign_All_Pending_Slider_Panels(0, 0));
  EXPECT_TRUE(controller.Logged(
      "XML Error : the gui lacks a definite setting for left or right. P wants undefined value middle !"));
  EXPECT_EQ(Get(b, "P")->Get_Location_Rect().x, 200 - 50);
}

TEST_F(SliderPanels, MovesAddUpAndCarryTheItems) {
  auto b = Build(Panel("P", {20, 30, 50, 20}));
  auto* p = Get(b, "P");
  auto* button = Button(b, "P");
  // The button starts at (25, 35): the panel's origin (20, 30) plus 5 on each axis. Later
  // positions are compared with this one, so the check is about the distance moved.
  const Skin_Rect b0 = button->Get_Location_Rect();
  // With false as the last argument the call is a plain relative move that leaves the realign
  // offset alone. Two calls of 10 take the panel from y 30 to 50.
  p->Move_Slider_Panel_Before_Attach(0, 10, false);
  p->Move_Slider_Panel_Before_Attach(0, 10, false);
  EXPECT_EQ(p->Get_Location_Rect(), (Skin_Rect{20, 50, 50, 20}));
  EXPECT_EQ(button->Get_Location_Rect(), (Skin_Rect{b0.x, b0.y + 20, 10, 10}));
  // A first move adds to the realign offset and moves by the whole offset.
  p->Move_Slider_Panel_Before_Attach(5, 0, true);
  // The offset holds only this move. Had the two plain moves been added to it, it would read {5,
  // 20} and the panel would have jumped to y 70 instead of staying at 50.
  EXPECT_EQ(p->Get_Realign_Offset(), (skin::Skin_Point{5, 0}));
  EXPECT_EQ(p->Get_Location_Rect(), (Skin_Rect{25, 50, 50, 20}));
}

TEST_F(SliderPanels, PanelSlidesItsContentsInVirtualTime) {
  // The clock is advanced by hand below, so the timer's ticks depend on Advance and not on how
  // fast the test runs.
  skintest::Manual_Main_Clock clock;
  ASSERT_TRUE(clock.ok);
  auto b = Build(Panel("Drawer", {0, 0, 100, 40}));
  auto* p = Get(b, "Drawer");
  auto* button = Button(b, "Drawer");
  // A drawer that slides down 8 points every 0.1 s until it has gone 40.
  float moved = 0;
  // The callback refers to p and moved, both locals of this test, so the timer must not fire after
  // they are gone.
  auto timer = fnd::RunLoop::main().scheduleTimer(0.1, true, [&](fnd::Timer& t) {
    p->Move_Slider_Panel_Before_Attach(0, -8, false);
    moved += 8;
    // Five ticks of 8 reach 40, and the repeating timer then stops itself from inside its own
    // callback.
    if (moved >= 40) t.invalidate();
  });
  std::vector<float> ys;
  // Seven steps are two more than the slide needs; the extra ones show that nothing moves after
  // the timer has stopped.
  for (int i = 0; i < 7; ++i) {
    clock.Advance(0.1);
    ys.push_back(button->Get_Location_Rect().y);
  }
  // The button starts at 40 - 5 - 10 = 25 and drops by 8 per tick: 17, 9, 1, -7, -15. Whole
  // numbers of this size are exact in float, so comparing for equality is fine.
  EXPECT_EQ(ys, (std::vector<float>{17, 9, 1, -7, -15, -15, -15}));
  EXPECT_EQ(p->Get_Location_Rect().y, -40);
  // Stops the timer even when a failed expectation above means it had not reached 40 by itself.
  timer->invalidate();
}

// A rect without size is taken as a centre point: 15 is taken off each coordinate, so (100, 50)
// becomes the origin (85, 35). The panel still remembers that its width was given as zero, since
// the grown rect no longer shows it.
TEST(SliderPanelObject, PointPanelBecomesA30Square) {
  skintest::Fake_Controller controller;
  auto p = Slider_Skin_Object::Create();
  Slider_Skin_Object::Init in;
  in.id = "Dot";
  in.location_Rect = {100, 50, 0, 0};
  ASSERT_TRUE(p->Initialize_Slider_Skin_Object(in));
  EXPECT_EQ(p->Get_Location_Rect(), (Skin_Rect{85, 35, 30, 30}));
  EXPECT_TRUE(p->Get_Raw_Initial_Location_Rect_Was_Zero_Width());
  EXPECT_FALSE(p->Item_Has_Mouse_Hit_Interraction());
}

TEST(SliderPanelObject, ContainerFirstMoveTakesTheDrawerTweaks) {
  skintest::Fake_Controller controller;
  auto bitmap = skin::Bitmap_Skin_Object::Create();
  skin::Bitmap_Skin_Object::Init b;
  b.clipping_Rect = {10, 10, 20, 20};
  bitmap->Initialize_Bitmap_Skin_Object(b);
  auto text = skin::Text_Skin_Object::Create();
  skin::Text_Skin_Object::Init t;
  t.id = "T";
  t.location_Rect = {10, 40, 50, 12};
  text->Initialize_Text_Skin_Object(t);
  // Read after creation because a text item changes the rect it is given, so the expected place
  // has to start from the adjusted rect and not from {10, 40, 50, 12}.
  const Skin_Rect t0 = text->Get_Location_Rect();
  auto p = Slider_Skin_Object::Create();
  Slider_Skin_Object::Init in;
  in.id = "C";
  in.location_Rect = {0, 0, 100, 100};
  // The items are handed over directly, without a tree, so the test can mix a bitmap and a text
  // and see that they move differently.
  in.attached_Items = {bitmap, text};
  in.alignment.slider_Is_Container = true;
  in.alignment.alignment_Tweak_X = -1;
  in.alignment.alignment_Tweak_Y = 1;
  ASSERT_TRUE(p->Initialize_Slider_Skin_Object(in));
  // A container's first move loses the x tweak; its texts move by the tweaks on top.
  p->Move_Tweaked_Slider_Panel_Before_Attach(5, 0, true);
  // The x tweak of -1 is taken away from the move: 5 - (-1) = 6. The y tweak is not, so y stays 0.
  // Panel and bitmap both move by this (6, 0).
  EXPECT_EQ(p->Get_Realign_Offset(), (skin::Skin_Point{6, 0}));
  EXPECT_EQ(p->Get_Location_Rect(), (Skin_Rect{6, 0, 100, 100}));
  EXPECT_EQ(bitmap->Get_Location_Rect(), (Skin_Rect{16, 10, 20, 20}));
  // The text gets the container's move plus both tweaks: 6 + (-1) = 5 in x and 0 + 1 = 1 in y. In
  // x the tweak cancels out, so the text ends up moved by the 5 that was asked for.
  EXPECT_EQ(text->Get_Location_Rect(), (Skin_Rect{t0.x + 5, t0.y + 1, t0.width, t0.height}));
}

// The view takes no part in drawing or clicks: it is a hidden child that lets the mouse through
// and only tracks the panel's rect. The first attach creates it at 1 x 1, and a later attach gives
// it its real geometry.
TEST(SliderPanelObject, HiddenPlaceHolderViewFollowsThePanel) {
  skintest::Fake_Controller controller;
  skintest::Test_Host_View view(400, 300, true);
  auto p = Slider_Skin_Object::Create();
  Slider_Skin_Object::Init in;
  in.id = "P";
  in.location_Rect = {10.4f, 20.6f, 100, 50};
  ASSERT_TRUE(p->Initialize_Slider_Skin_Object(in));
  p->Attach_Slider_Skin_Object_And_Redraw_If_Needed(p->Get_Location_Rect(), &view);
  skin::Slider_Skin_View* v = p->Get_Os_View();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->parentWidget(), view.widget.get());
  EXPECT_TRUE(v->isHidden());
  EXPECT_TRUE(v->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(v->geometry().size(), QSize(1, 1));
  // The second attach gives it the rect rounded to whole points (y flipped for the widget).
  p->Attach_Slider_Skin_Object_And_Redraw_If_Needed(p->Get_Location_Rect(), &view);
  EXPECT_EQ(v->geometry(), QRect(10, 300 - 21 - 50, 100, 50));
  p->Set_Item_Hidden_Offscreen(true);
  // Hiding lowers the panel by 4000 points in upward coordinates, which the flip turns into a
  // larger widget y: 300 - (21 - 4000) - 50 = 4229, far below the 300 point window. The size is
  // kept, so coming back needs only the y restored.
  EXPECT_EQ(v->geometry().y(), 300 - (21 - 4000) - 50);
  p->Set_Item_Hidden_Offscreen(false);
  EXPECT_EQ(v->geometry(), QRect(10, 300 - 21 - 50, 100, 50));
  // Release drops both the view and the attached mark; v must not be used from here on.
  p->Release_Visible_Slider_Skin_Object();
  EXPECT_FALSE(p->Get_Os_View());
  EXPECT_FALSE(p->Get_This_View_Already_Attached());

  struct Colour {
    skin::Skin_Point origin;
    float r, g, b;
  };
  // The colour depends on the panel's origin, negative coordinates included, while the alpha stays
  // 0.4 in these cases. QColor stores channels as integers, so 0.5 may read back slightly off;
  // 0.01 leaves room for one step of 1/255, about 0.004.
  for (const Colour& c : std::vector<Colour>{{{0, 0}, 1, 0, 0}, {{1, 2}, 0, 0.5f, 0.5f}, {{-5, 3}, 0.5f, 0, 0.5f}}) {
    QColor colour = skin::Slider_Skin_View::Debug_Color_For_Origin(c.origin);
    EXPECT_NEAR(colour.redF(), c.r, 0.01);
    EXPECT_NEAR(colour.greenF(), c.g, 0.01);
    EXPECT_NEAR(colour.blueF(), c.b, 0.01);
    EXPECT_NEAR(colour.alphaF(), 0.4, 0.01);
  }
}

}  // namespace
