// Text items: what creation makes of the description's size and rect, fonts by face with the
// "Helvetica" fallback, the size rounding, the one attach entry (waiting strings, blank contents,
// redraws only on change), hiding offscreen and invisibility, resizes while parked, the font
// following the rect's height, and the tooltip rule of view-backed items.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include "skin/Text_Skin_NSTextView.h"
#include "skin/Text_Skin_Object.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"

using skin::Skin_Rect;
using skin::Text_Skin_Object;

namespace {

// Tests make an item with Make and attach it to the 400 x 300 host view, whose dirty list shows
// what was asked to redraw. The controller decides whether the window may show text yet.
class TextItems : public ::testing::Test {
 protected:
  void SetUp() override { skintest::Qt_App(); }
  // The defaults give a plain white item of size 16 with the tooltip "Tip" and no text. The result
  // of the initialization is checked with EXPECT because the ASSERT macros return without a value
  // and cannot be used in a function that returns one.
  std::shared_ptr<Text_Skin_Object> Make(Skin_Rect rect, std::uint32_t size = 16, int face = 4,
                                         std::optional<std::string> initial = std::nullopt, bool scrolling = false) {
    auto t = Text_Skin_Object::Create();
    Text_Skin_Object::Init in;
    in.id = "T";
    in.location_Rect = rect;
    in.font_Size = size;
    in.font_Number = face;
    in.red = 255, in.green = 255, in.blue = 255;
    in.initial_Text = initial;
    in.is_Animated_Text = scrolling;
    in.tool_Tip_Info = std::string("Tip");
    EXPECT_TRUE(t->Initialize_Text_Skin_Object(in));
    return t;
  }
  skintest::Fake_Controller controller;
  skintest::Test_Host_View view{400, 300, true};
};

// The description's size is converted to a smaller font size, with 1 as the result for 0, so no
// font of size zero comes out. The rect's adjustment is the same for each size tried: y 20 becomes
// 18 and height 12 becomes 15.
TEST_F(TextItems, CreationConvertsSizeAndWidensTheRect) {
  struct Case {
    std::uint32_t size;
    std::uint32_t font_Size;
  };
  for (const Case& c : std::vector<Case>{{16, 13}, {12, 10}, {11, 9}, {0, 1}, {40, 31}}) {
    auto t = Make({10, 20, 100, 12}, c.size);
    EXPECT_EQ(t->Get_Font_Size(), c.font_Size) << c.size;
    EXPECT_EQ(t->Get_Location_Rect(), (Skin_Rect{10, 18, 100, 15})) << "pixel sizes: 3 higher, 2 lower";
  }
  // A scrolling text reports that it draws beneath the view; a plain one with the same rect does
  // not.
  auto scrolling = Make({0, 0, 100, 12}, 16, 4, std::nullopt, true);
  EXPECT_TRUE(scrolling->Is_Item_Drawing_Beneath_Invisible_Above());
  EXPECT_FALSE(Make({0, 0, 100, 12})->Is_Item_Drawing_Beneath_Invisible_Above());
}

TEST_F(TextItems, SizesNearWholePixelsSnap) {
  struct Case {
    float in, out;
  };
  // This build's anti-alias threshold is 10: sizes up to it are rounded first.
  for (const Case& c :
       std::vector<Case>{{12.15f, 12}, {12.25f, 12.25f}, {9.4f, 9}, {13.9f, 14}, {8.85f, 9}, {15.5f, 15.5f}})
    EXPECT_FLOAT_EQ(Text_Skin_Object::Round_to_Screen_Font_Pixel_Align(c.in), c.out) << c.in;
}

TEST_F(TextItems, MissingFacesFallBackToHelveticaForTheLifeOfTheItem) {
  auto t = Make({0, 0, 100, 12}, 16, 8);  // Tahoma: not installed here
  auto font = t->Get_Cached_Font_Selector(8, 13);
  ASSERT_TRUE(font);
  // QFont::family() gives the name that was asked for, not the face the system picked, so this
  // holds even where Helvetica is itself substituted.
  EXPECT_EQ(font->family(), "Helvetica");
  // The item remembers, per face number, that the face was not found.
  EXPECT_TRUE(t->Get_Missing_Font_Expected(8));
  EXPECT_FALSE(controller.Logged_Containing("HELVETICA failed"));
  // An installed family is found by name, the style after a dash.
  auto bold = Text_Skin_Object::Load_Scaled_Font("DejaVu Sans-Bold", 20);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->family(), "DejaVu Sans");
  EXPECT_TRUE(bold->bold());
  // Load_Scaled_Font has no fallback of its own and returns nothing for an unknown family. The
  // change to Helvetica seen above comes from Get_Cached_Font_Selector.
  EXPECT_FALSE(Text_Skin_Object::Load_Scaled_Font("No Such Family", 12));
  // Sizes are pixels.
  EXPECT_EQ(QFontInfo(*Text_Skin_Object::Load_Scaled_Font("DejaVu Sans", 20)).pixelSize(), 20);
}

// The cached string and the text on screen are separate. While the window may not show text, an
// attach only replaces the cached string, here "Initial" by "Searching", and creates no text
// object.
TEST_F(TextItems, StringsWaitUntilTheWindowMayShowText) {
  auto t = Make({10, 20, 100, 12}, 16, 4, std::string("Initial"));
  EXPECT_EQ(t->Get_Cached_String(), "Initial");
  controller.window_Trusted = false;
  t->Attach_String_And_Redraw_If_Needed(t->Get_Resized_Location_Rect(), "Searching", &view);
  EXPECT_FALSE(t->Get_This_View_Already_Attached());
  EXPECT_EQ(t->Get_Cached_String(), "Searching");
  controller.window_Trusted = true;
  // The waiting string is attached from the cache, so the latest text is shown and not the initial
  // one. The cache is an optional and must hold a value here; the attach above filled it.
  t->Attach_String_And_Redraw_If_Needed(t->Get_Resized_Location_Rect(), *t->Get_Cached_String(), &view);
  ASSERT_TRUE(t->Get_This_View_Already_Attached());
  ASSERT_TRUE(t->Get_Text_Object());
  EXPECT_EQ(t->Get_Text_Object()->Get_String(), "Searching");
  EXPECT_EQ(t->Get_Text_Object()->parentWidget(), view.widget.get());
  EXPECT_FALSE(t->Get_Text_Object()->Is_Hidden());
  EXPECT_EQ(t->Get_Text_Object()->Get_Color(), QColor(Qt::white));
}

TEST_F(TextItems, RedrawsOnlyWhatChanged) {
  auto t = Make({10, 20, 100, 12});
  const Skin_Rect r = t->Get_Resized_Location_Rect();
  t->Attach_String_And_Redraw_If_Needed(r, "Connected", &view);
  // Drops the redraws of the first attach, so that what follows shows only the effect of repeating
  // the same string.
  view.dirty.clear();
  t->Attach_String_And_Redraw_If_Needed(r, "Connected", &view);
  EXPECT_TRUE(view.dirty.empty()) << "same string, same rect";
  t->Attach_String_And_Redraw_If_Needed(r, "Disconnected", &view);
  EXPECT_FALSE(view.dirty.empty());
  EXPECT_EQ(t->Get_Text_Object()->Get_String(), "Disconnected");
  // A blank counts as invisible contents: stored, but the text object hides and no tooltip shows.
  t->Attach_String_And_Redraw_If_Needed(r, " ", &view);
  EXPECT_EQ(t->Get_String_Data(), " ");
  // Invisible contents is a state of the text and not of the item: the next visible string ends
  // it, with no call to Set_Invisible.
  EXPECT_TRUE(t->Get_Invisible_Contents());
  EXPECT_TRUE(t->Get_Text_Object()->Is_Hidden());
  EXPECT_FALSE(t->Reveal_Tooltip(&view));
  t->Attach_String_And_Redraw_If_Needed(r, "Back", &view);
  EXPECT_FALSE(t->Get_Text_Object()->Is_Hidden());
  EXPECT_EQ(t->Reveal_Tooltip(&view), "Tip");
}

// Parking and invisibility are two independent reasons not to show, and ending one must not undo
// the other. The same text object survives throughout: it is taken out of its parent while parked
// and put back later.
TEST_F(TextItems, ParkingOffscreenAndInvisibility) {
  auto t = Make({10, 20, 100, 12});
  const Skin_Rect r = t->Get_Resized_Location_Rect();
  t->Attach_String_And_Redraw_If_Needed(r, "Text", &view);
  auto* object = t->Get_Text_Object();
  // Parked twice, it leaves its view once; back twice, it returns once.
  t->Set_Item_Hidden_Offscreen(true);
  t->Set_Item_Hidden_Offscreen(true);
  EXPECT_EQ(object->parentWidget(), nullptr);
  EXPECT_EQ(t->Get_Item_Hidden_Offscreen_Pixels(), 4000.0f);
  t->Set_Invisible(true);
  // A resize while parked changes nothing on screen.
  const Skin_Rect bigger{r.x, r.y, r.width + 50, r.height};
  // Two different sizes arrive while parked, so the test can tell that the last one wins: the
  // width must end at 80 more, not 50 more.
  t->Set_Resized_Location_Rect(bigger, 1);
  t->Set_Resized_Location_Rect({r.x, r.y, r.width + 80, r.height}, 1);
  EXPECT_EQ(object->Get_Frame(), r);
  // Shown again while still parked: nothing shows yet.
  t->Set_Invisible(false);
  // Ending invisibility must neither put the text back into the view nor apply the waiting rect,
  // because the item is still parked.
  EXPECT_EQ(object->parentWidget(), nullptr);
  EXPECT_EQ(object->Get_Frame(), r);
  // Back: the last waiting rect is applied once.
  t->Set_Item_Hidden_Offscreen(false);
  t->Set_Item_Hidden_Offscreen(false);
  EXPECT_EQ(object->parentWidget(), view.widget.get());
  // Leaving the parked state is what applies the waiting rect, and the second call must not change
  // the result.
  EXPECT_EQ(object->Get_Frame(), (Skin_Rect{r.x, r.y, r.width + 80, r.height}));
}

// The font size is tied to the rect's height: size 16 gives a 13 pixel font in the created rect of
// 15, so a rect of 30 must give 26. The width of the string is measured as well, to show that the
// font in use has really grown.
TEST_F(TextItems, FontFollowsTheRectHeight) {
  auto t = Make({10, 20, 200, 12}, 16);
  const Skin_Rect r = t->Get_Resized_Location_Rect();
  t->Attach_String_And_Redraw_If_Needed(r, "Connected 00:12:34", &view);
  // A copy, so it keeps the old size after the resize below changes the item's font.
  const QFont small = t->Get_Text_Object()->Get_Font();
  EXPECT_FLOAT_EQ(t->Get_Cached_Font_Height(), 13);
  // The window doubles in height: the text's rect does too, and so does its font.
  t->Set_Resized_Location_Rect({r.x, r.y, r.width * 2, r.height * 2}, 1);
  const QFont large = t->Get_Text_Object()->Get_Font();
  EXPECT_FLOAT_EQ(t->Get_Cached_Font_Height(), 26);
  const double ratio = QFontMetricsF(large).horizontalAdvance("Connected 00:12:34") /
                       QFontMetricsF(small).horizontalAdvance("Connected 00:12:34");
  // Glyph widths are fitted to pixels and need not double exactly, hence the tolerance.
  EXPECT_NEAR(ratio, 2.0, 0.15);

  // The host keeps its own height beside the widget's, so both have to be changed together.
  view.widget->resize(400, 120);
  view.height = 120;
  t->Set_Resized_Location_Rect({10, 10, 380, 100}, 1);
  QPalette pal = view.widget->palette();
  pal.setColor(QPalette::Window, QColor(20, 40, 90));
  view.widget->setPalette(pal);
  // A child widget does not paint its palette's window colour unless it is told to fill its
  // background; without this the blue might be absent from the picture.
  view.widget->setAutoFillBackground(true);
  const QImage shot = view.widget->grab().toImage();
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/text_item_scaled.png"));
  // White text pixels on the blue background.
  int white = 0;
  // The background (20, 40, 90) has a lightness of (90 + 20) / 2 = 55 and pure white 255, so a
  // limit of 200 counts the letters and their brightest edges but not the blue.
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) white += QColor(shot.pixel(x, y)).lightness() > 200;
  EXPECT_GT(white, 200);
}

// The text decides first: none at all or a blank one gives no tooltip, whatever the action would
// say. After that an action, if set, has the last word. Without one the text itself is shown,
// unless it is empty.
TEST_F(TextItems, TooltipRuleOfViewBackedItems) {
  struct Case {
    const char* what;
    // No value and an empty string are different cases: with the same action, the first gives
    // nothing and the second lets the action answer.
    std::optional<std::string> text;
    bool with_Action;
    std::optional<std::string> action_Answer;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"plain text", "Signal", false, {}, "Signal"},
      {"no text", std::nullopt, true, "From action", std::nullopt},
      {"empty text with an action", "", true, "From action", "From action"},
      {"empty text without an action", "", false, {}, std::nullopt},
      {"a blank text", " ", true, "From action", std::nullopt},
      {"an action that answers nothing has no fallback", "Signal", true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = Text_Skin_Object::Create();
    Text_Skin_Object::Init in;
    in.id = "T";
    in.location_Rect = {0, 0, 50, 10};
    in.tool_Tip_Info = c.text;
    ASSERT_TRUE(t->Initialize_Text_Skin_Object(in));
    // Serves only as an address for the target; the action below ignores the pointer it is given.
    int target = 0;
    if (c.with_Action) {
      t->Set_Tooltip_Target(&target);
      // The action refers to the current case, which lives as long as the loop's step.
      t->Set_Tooltip_Action([&c](const void*, skin::Skin_Item_Protocol&) { return c.action_Answer; });
    }
    EXPECT_EQ(t->Reveal_Tooltip(nullptr), c.expected) << c.what;
    // Invisibility overrides the whole table: even cases that had a tooltip a line earlier must
    // now give none.
    t->Set_Invisible(true);
    EXPECT_EQ(t->Reveal_Tooltip(nullptr), std::nullopt) << c.what;
  }
}

}  // namespace

namespace {

// Texts take hover (for their tooltips) unless they fall through, and never take a click.
TEST_F(TextItems, TakeHoverButNeverAClick) {
  struct Case {
    const char* xml;
    bool hover;
  } cases[] = {{R"(<text id="T"/>)", true}, {R"(<text id="T" fallthrough="true"/>)", false}};
  for (const auto& c : cases) {
    // Scrolling and plain texts must give the same answers, so the flag is crossed with both
    // descriptions.
    for (const bool scrolling : {false, true}) {
      auto t = Text_Skin_Object::Create();
      Text_Skin_Object::Init in;
      in.id = "T";
      // The fall-through setting is read from the item's XML and not from a field of Init, so the
      // test has to pass a text element. It turns off hover, while clicks are refused in all four
      // combinations.
      in.detailed_Xml = c.xml;
      in.location_Rect = {0, 0, 50, 10};
      in.is_Animated_Text = scrolling;
      ASSERT_TRUE(t->Initialize_Text_Skin_Object(in));
      EXPECT_EQ(t->Item_Has_Mouse_Hover_Interraction(), c.hover) << c.xml << " scrolling " << scrolling;
      EXPECT_FALSE(t->Item_Has_Mouse_Hit_Interraction()) << c.xml << " scrolling " << scrolling;
    }
  }
}

}  // namespace
