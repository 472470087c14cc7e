// Scrolling texts drawn through the off-screen image: a string that fits stands still, one that
// does not waits 3 s and then scrolls left 33 pixels a second (checked on the drawn pixels in
// virtual time), its start re-enters from the right and the offset wraps; blank strings draw
// nothing; the image follows the rect's height.
#include <gtest/gtest.h>

#include "skin/Text_Skin_Object.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"

using skin::Skin_Rect;
using skin::Text_Skin_Object;

namespace {

const std::string kLong = "Connected to the Ostrowave network, roaming partner at full signal";

// The columns of `rect` (view coordinates) that hold dark ink on the white canvas.
std::vector<bool> Ink_Columns(const QImage& canvas, Skin_Rect rect, float view_Height) {
  std::vector<bool> ink(size_t(rect.width), false);
  const int top = int(view_Height - rect.y - rect.height);
  for (int x = 0; x < int(rect.width); ++x)
    for (int y = top; y < top + int(rect.height); ++y)
      if (QColor(canvas.pixel(int(rect.x) + x, y)).lightness() < 128) ink[size_t(x)] = true;
  return ink;
}

int Count(const std::vector<bool>& v) { return int(std::count(v.begin(), v.end(), true)); }

class BufferedText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(clock.ok);
    skintest::Qt_App();
  }
  std::shared_ptr<Text_Skin_Object> Scrolling(Skin_Rect rect, const std::string& string) {
    auto t = Text_Skin_Object::Create();
    Text_Skin_Object::Init in;
    in.id = "Marquee";
    in.location_Rect = rect;
    in.font_Size = 16;
    in.font_Number = 4;
    in.is_Animated_Text = true;
    EXPECT_TRUE(t->Initialize_Text_Skin_Object(in));
    t->Attach_String_And_Redraw_If_Needed(t->Get_Resized_Location_Rect(), string, &view);
    return t;
  }
  QImage Draw(Text_Skin_Object& t) {
    return view.Paint([&] { t.Draw_In_Rect(t.Get_Resized_Location_Rect(), t.Get_Cached_String(), &view); });
  }
  skintest::Manual_Main_Clock clock;
  skintest::Fake_Controller controller;
  skintest::Test_Host_View view{400, 60};
};

TEST_F(BufferedText, LongStringPausesThenScrollsAt33PixelsASecond) {
  auto t = Scrolling({20, 20, 100, 14}, kLong);
  ASSERT_TRUE(controller.animation_List->Contains(t.get()));
  const Skin_Rect r = t->Get_Resized_Location_Rect();
  // Each animation tick redraws the item when it asks for it, as the window does.
  QImage last;
  int redraws = 0;
  controller.animation_List->Start_Animation_Timer(fnd::RunLoop::main(), nullptr, [&] {
    last = Draw(*t);
    ++redraws;
  });
  const QImage first = Draw(*t);
  first.save(QString::fromStdString(skintest::Screenshot_Dir() + "/scrolling_text_start.png"));
  EXPECT_GT(t->Get_Redraw_Buffer_Actual_Bounds().width, r.width) << "the string does not fit";
  EXPECT_TRUE(t->Get_Scroll_Clock_Running());

  clock.Advance(2.9);
  EXPECT_GT(redraws, 80) << "the opening pause asks for a frame on every tick";
  EXPECT_EQ(t->Get_Text_Scroll_Buffer_Offset(), 0);
  EXPECT_EQ(Ink_Columns(last, r, 60), Ink_Columns(first, r, 60)) << "nothing moves during the pause";

  clock.Advance(0.2);  // the pause ends
  const float start = t->Get_Text_Scroll_Buffer_Offset();
  clock.Advance(1.0);
  const float moved = t->Get_Text_Scroll_Buffer_Offset() - start;
  EXPECT_NEAR(moved, 33, 2);
  last.save(QString::fromStdString(skintest::Screenshot_Dir() + "/scrolling_text_after_1s.png"));
  // The drawn text is the first drawing moved left by the offset.
  const auto before = Ink_Columns(first, r, 60), after = Ink_Columns(last, r, 60);
  const int shift = int(t->Get_Text_Scroll_Buffer_Offset());
  int same = 0, compared = 0;
  for (size_t x = 0; x + size_t(shift) < before.size(); ++x, ++compared) same += after[x] == before[x + size_t(shift)];
  EXPECT_GT(compared, 50);
  EXPECT_GE(same, compared - 2);
  EXPECT_NE(after, before);
  controller.animation_List->Stop_Animation_Timer();
}

TEST_F(BufferedText, StartReentersFromTheRightAndTheOffsetWraps) {
  auto t = Scrolling({20, 20, 100, 14}, kLong);
  Draw(*t);
  const float aw = t->Get_Redraw_Buffer_Actual_Bounds().width;
  const Skin_Rect r = t->Get_Resized_Location_Rect();
  // Just before the gap after the end reaches half the rect: only the end of the string shows.
  t->Set_Text_Scroll_Buffer_Offset(aw - 100 + 40);
  clock.Advance(3.5);
  Draw(*t);  // ends the pause (offset 0); set the offset again
  t->Set_Text_Scroll_Buffer_Offset(aw - r.width / 2 + 20);
  QImage reentering = Draw(*t);
  reentering.save(QString::fromStdString(skintest::Screenshot_Dir() + "/scrolling_text_reentering.png"));
  auto ink = Ink_Columns(reentering, r, 60);
  // The right 20 columns hold the start of the string again; a gap lies before them.
  const std::vector<bool> right(ink.end() - 18, ink.end());
  const std::vector<bool> gap(ink.end() - 45, ink.end() - 25);
  EXPECT_GT(Count(right), 3);
  EXPECT_EQ(Count(gap), 0);
  // Past aw + w/2 the offset wraps to the start.
  t->Set_Text_Scroll_Buffer_Offset(aw + r.width / 2 - 0.5f);
  clock.Advance(2.0 / 33);
  Draw(*t);
  EXPECT_LT(t->Get_Text_Scroll_Buffer_Offset(), 5);
}

TEST_F(BufferedText, FittingStringStandsStillAndBlankDrawsNothing) {
  auto t = Scrolling({20, 20, 200, 14}, "Ready");
  const Skin_Rect r = t->Get_Resized_Location_Rect();
  QImage a = Draw(*t);
  EXPECT_FALSE(t->Get_Scroll_Clock_Running());
  EXPECT_FALSE(t->Mark_For_Animation_Update_If_In_Active_View());
  clock.Advance(10);
  QImage b = Draw(*t);
  EXPECT_EQ(t->Get_Text_Scroll_Buffer_Offset(), 0);
  EXPECT_GT(Count(Ink_Columns(a, r, 60)), 10);
  EXPECT_EQ(Ink_Columns(a, r, 60), Ink_Columns(b, r, 60));

  t->Attach_String_And_Redraw_If_Needed(r, " ", &view);
  QImage blank = Draw(*t);
  EXPECT_EQ(Count(Ink_Columns(blank, r, 60)), 0);
  EXPECT_FALSE(t->Get_Offscreen_Buffer_Still_Valid());
}

TEST_F(BufferedText, ImageFollowsTheRectHeight) {
  auto t = Scrolling({0, 0, 100, 14}, "Ready");
  struct Step {
    float height;
    float image_Height;  // 0: no image
  };
  // need = round(max(h, font height 13)) + 27; remade when taller or more than 20 lower.
  for (const Step& s : std::vector<Step>{{15, 42}, {40, 67}, {15, 42}, {30, 57}, {25, 57}, {10000, 0}}) {
    t->Draw_In_Rect({0, 0, 100, s.height}, std::string("Ready"), &view);
    EXPECT_EQ(t->Get_Redraw_Buffer_Size().height, s.image_Height) << s.height;
    if (s.image_Height > 0) EXPECT_EQ(t->Get_Redraw_Buffer_Size().width, 2048);
  }
  EXPECT_FALSE(t->Get_Redraw_Buffer());
  EXPECT_TRUE(controller.debug.empty()) << ::testing::PrintToString(controller.debug);
}

}  // namespace
