// Animated image items: entering the animation list, frame delays, the 1/33 s timer marking due
// frames in virtual time, frame stepping (in a circle and up and down), the restart after a long
// pause, the items that never animate, and the items that wake the animation ticks.
#include <gtest/gtest.h>

#include "skin/Bitmap_Skin_Object.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"

using skin::Bitmap_Skin_Object;

namespace {

class AnimatedBitmaps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(clock.ok);
    loader = skin::Interface_Skin_Loading::Create_With_Fonts({});
    controller.loader = loader.get();
  }
  // A 10 x 10 animated item over art of `slices` slices.
  std::shared_ptr<Bitmap_Skin_Object> Make(std::uint32_t states, int art_Slices, std::uint32_t ticks, bool cycle) {
    bundle.Write_Image("Skins/T/anim.png", skintest::Solid(10, 10 * art_Slices, Qt::blue));
    auto item = Bitmap_Skin_Object::Create();
    Bitmap_Skin_Object::Init in;
    in.type_Of_Item = 4;
    in.clipping_Rect = {0, 0, 10, 10};
    in.total_States = states;
    in.file_Sub_Path = std::string("/Skins/T/");
    in.file_Name = std::string("anim.png");
    in.item_Key_ID = "animatedimage:cdma grouping:Spin";
    skin::Skin_Animation_Info a;
    a.frame_Delay = ticks;
    a.cycle = cycle;
    in.animation = a;
    item->Initialize_Bitmap_Skin_Object(in);
    return item;
  }
  // What the skin view does when it draws the item.
  void Draw(Bitmap_Skin_Object& item) { item.Calculate_Animated_Item_New_State_Enum(); }

  skintest::Manual_Main_Clock clock;
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
  std::unique_ptr<skin::Interface_Skin_Loading> loader;
  skintest::Test_Host_View view;
};

TEST_F(AnimatedBitmaps, FrameDelayInTicksOfASixtiethWithAFloorOfAThirtieth) {
  struct Case {
    std::uint32_t ticks;
    double seconds;
  };
  for (const Case& c : std::vector<Case>{{2, 1 / 30.0}, {1, 0.03333333333}, {0, 0.03333333333}, {6, 0.1}, {60, 1.0}}) {
    auto item = Make(4, 4, c.ticks, true);
    item->Attach_To_View_And_Load_If_Needed(&view);
    ASSERT_TRUE(controller.animation_List->Contains(item.get())) << c.ticks;
    EXPECT_NEAR(item->Get_Animation_Info()->seconds_Between_Frames, c.seconds, 1e-9) << c.ticks;
  }
}

TEST_F(AnimatedBitmaps, CyclesItsFramesOnTheAnimationTickInVirtualTime) {
  auto item = Make(4, 4, 6, true);  // 0.1 s between frames
  item->Attach_To_View_And_Load_If_Needed(&view);
  // The controller's timer: marks, and when anything asked, the window redraws what was marked.
  std::vector<std::pair<int, std::uint32_t>> frames;  // (tick, state) of each change
  int tick = 0;
  controller.animation_List->Start_Animation_Timer(fnd::RunLoop::main(), nullptr, [&] {
    Draw(*item);
    if (frames.empty() || frames.back().second != item->Get_Current_Abstract_State_Enum())
      frames.push_back({tick, item->Get_Current_Abstract_State_Enum()});
  });
  for (tick = 1; tick <= 26; ++tick) clock.Advance(1.0 / 33.0);
  controller.animation_List->Stop_Animation_Timer();
  // The first tick starts the frame clock; a frame is due once 0.1 s passed, which the 1/33 s tick
  // sees on every fourth tick (0.121 s).
  std::vector<std::pair<int, std::uint32_t>> expected = {{1, 0}, {5, 1}, {9, 2}, {13, 3}, {17, 0}, {21, 1}, {25, 2}};
  EXPECT_EQ(frames, expected);
}

TEST_F(AnimatedBitmaps, FrameSteps) {
  struct Step {
    std::uint32_t from;  // state set before the step (or kKeep)
    double seconds;      // since the last step
    std::uint32_t to;
  };
  constexpr std::uint32_t kKeep = 999;
  struct Case {
    const char* what;
    std::uint32_t states;
    bool cycle;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"circle: 3 + 2.5 frames of 4 wraps to 1", 4, true, {{3, 0.25, 1}}},
      {"circle: a frame count of 2n or more is one frame", 4, true, {{2, 0.85, 3}}},
      {"up and down: overshooting the top turns down", 5, false, {{3, 0.15, 5}, {kKeep, 0.1, 4}}},
      {"up and down: reaching the top turns down, overshooting 0 turns up",
       5,
       false,
       {{3, 0.1, 4}, {1, 0.15, 0}, {kKeep, 0.1, 1}}},
      {"up and down: a step of n or more frames is one frame", 3, false, {{0, 0.45, 1}}},
  };
  for (const auto& c : cases) {
    auto item = Make(c.states, int(c.states), 6, c.cycle);
    item->Attach_To_View_And_Load_If_Needed(&view);
    for (const auto& s : c.steps) {
      if (s.from != kKeep) item->Set_Item_State_Via_Enum_With_Redraw(s.from, &view);
      ASSERT_TRUE(item->Mark_For_Animation_Update_If_In_Active_View() ||
                  item->Get_Animation_Info()->last_Animation_Ticks_Initialized);
      clock.Advance(s.seconds);
      EXPECT_TRUE(item->Calculate_Animated_Item_New_State_Enum()) << c.what;
      EXPECT_EQ(item->Get_Current_Abstract_State_Enum(), s.to) << c.what;
    }
  }
}

TEST_F(AnimatedBitmaps, NoFrameBeforeItIsDueAndNoneAfterALongPause) {
  auto item = Make(4, 4, 6, true);
  item->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_FALSE(item->Calculate_Animated_Item_New_State_Enum()) << "the clock has not started";
  EXPECT_TRUE(item->Mark_For_Animation_Update_If_In_Active_View());
  clock.Advance(0.05);
  EXPECT_FALSE(item->Mark_For_Animation_Update_If_In_Active_View());
  EXPECT_FALSE(item->Calculate_Animated_Item_New_State_Enum());
  clock.Advance(120);
  EXPECT_TRUE(item->Mark_For_Animation_Update_If_In_Active_View());
  EXPECT_FALSE(item->Calculate_Animated_Item_New_State_Enum()) << "the frame clock restarts";
  EXPECT_EQ(item->Get_Current_Abstract_State_Enum(), 0u);
  clock.Advance(0.11);
  EXPECT_TRUE(item->Calculate_Animated_Item_New_State_Enum());
  EXPECT_EQ(item->Get_Current_Abstract_State_Enum(), 1u);
}

TEST_F(AnimatedBitmaps, ItemsThatNeverAnimate) {
  // Art shorter than the item holds no slice: never listed.
  auto short_Art = Make(4, 0, 6, true);
  bundle.Write_Image("Skins/T/anim.png", skintest::Solid(10, 5, Qt::blue));
  short_Art->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_FALSE(controller.animation_List->Contains(short_Art.get()));

  // Hidden from drawing: never marked, no frame.
  auto hidden = Make(4, 4, 6, true);
  hidden->Attach_To_View_And_Load_If_Needed(&view);
  hidden->Change_Image_Hidden_Status_Lightweight_Style(true, &view, false);
  EXPECT_FALSE(hidden->Mark_For_Animation_Update_If_In_Active_View());
  clock.Advance(1);
  EXPECT_FALSE(hidden->Calculate_Animated_Item_New_State_Enum());
  EXPECT_EQ(hidden->Get_Current_Abstract_State_Enum(), 0u);

  // Detached for deletion: no more marking; released: out of the list.
  auto detached = Make(4, 4, 6, true);
  detached->Attach_To_View_And_Load_If_Needed(&view);
  detached->Force_Detach_Window_Item_From_Any_View();
  EXPECT_FALSE(detached->Mark_For_Animation_Update_If_In_Active_View());
  skin::Skin_Animated_Item* raw = detached.get();
  detached.reset();
  EXPECT_FALSE(controller.animation_List->Contains(raw));

  // A plain image never enters the list.
  auto plain = Make(4, 4, 6, true);
  EXPECT_EQ(plain->Get_Type_Of_Item(), 4u);
  auto still = Bitmap_Skin_Object::Create();
  Bitmap_Skin_Object::Init in;
  in.type_Of_Item = 4;  // without an animation record: a plain image
  in.clipping_Rect = {0, 0, 10, 10};
  in.total_States = 4;
  in.file_Sub_Path = std::string("/Skins/T/");
  in.file_Name = std::string("anim.png");
  still->Initialize_Bitmap_Skin_Object(in);
  still->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_EQ(still->Get_Type_Of_Item(), 5u);
  EXPECT_FALSE(controller.animation_List->Contains(still.get()));
}

TEST_F(AnimatedBitmaps, AnItemThatCanAnimateWakesTheAnimationTicks) {
  int wakes = 0;
  controller.animation_List->Set_Wake_Handler([&] { ++wakes; });
  auto item = Make(4, 4, 6, true);
  EXPECT_FALSE(item->Could_Animate_In_Active_View()) << "not attached";
  item->Attach_To_View_And_Load_If_Needed(&view);
  EXPECT_EQ(wakes, 1) << "entering the list wakes the ticks";
  EXPECT_TRUE(item->Could_Animate_In_Active_View());
  controller.animation_List->Wake_If_Any_Could_Animate();
  EXPECT_EQ(wakes, 2);
  // Hidden, it has no frame to show: the list has nothing that animates and wakes nothing.
  item->Change_Image_Hidden_Status_Lightweight_Style(true, &view, false);
  EXPECT_FALSE(item->Could_Animate_In_Active_View());
  EXPECT_FALSE(item->Mark_For_Animation_Update_If_In_Active_View());
  EXPECT_FALSE(controller.animation_List->Any_Could_Animate());
  controller.animation_List->Wake_If_Any_Could_Animate();
  EXPECT_EQ(wakes, 2);
  // Shown again, it animates again.
  item->Change_Image_Hidden_Status_Lightweight_Style(false, &view, false);
  EXPECT_TRUE(controller.animation_List->Any_Could_Animate());
  controller.animation_List->Wake_If_Any_Could_Animate();
  EXPECT_EQ(wakes, 3);
  controller.animation_List->Set_Wake_Handler(nullptr);
}

}  // namespace
