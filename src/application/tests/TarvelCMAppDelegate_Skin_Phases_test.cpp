// Skin choice, skin counting, run-time skin loads and the minibar toggle.

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

class AppControllerSkins : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<TarvelCMAppDelegate> controller;

  void Launch() {
    controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
    controller->awakeFromNib();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    parts.calls.clear();
  }
};

TEST_F(AppControllerSkins, CountStopsAtTheFirstGap) {
  struct Case {
    std::vector<std::uint32_t> present;
    std::uint32_t count;
  };
  for (const Case& c : {Case{{}, 1}, Case{{0}, 1}, Case{{0, 1, 2, 4}, 3}, Case{{1, 2}, 1}}) {
    parts.skins = c.present;
    TarvelCMAppDelegate controller(parts, loop);
    EXPECT_EQ(controller.Count_Total_Selectable_GUI_Skins_Unsigned(), c.count);
  }
}

TEST_F(AppControllerSkins, StartupChoiceFromPreferencesWithinRange) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> skins;
    int preference;
    std::optional<std::uint32_t> fetched;
    std::uint32_t chosen;
    int preference_After;
  };
  std::vector<Case> cases = {
      {"settings preference wins", {0, 1, 2}, 2, 0u, 2, 2},
      {"file answers without a preference", {0, 1, 2}, -1, 1u, 1, -1},
      {"file does not answer", {0, 1}, -1, std::nullopt, 0, 0},
      {"out of range resets both preferences", {0, 1}, 5, 0u, 0, 0},
      // skin 0 is expected in this edition: no swap to 1
      {"skin 0 missing, 1 present", {1}, -1, 0u, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts = Recording_Controller_Parts();
    parts.skins = c.skins;
    parts.skin_Preference = c.preference;
    parts.fetched_Skin = c.fetched;
    parts.miniview_Preference = 1;
    Launch();
    EXPECT_EQ(controller->Get_Desired_GUI_Skin_Choice(), c.chosen);
    EXPECT_EQ(parts.skin_Preference, c.preference_After);
    // The minibar is not allowed in this edition: the stored preference follows the view.
    EXPECT_FALSE(controller->Is_Skin_Choice_In_Miniview_Now());
    EXPECT_EQ(parts.miniview_Preference, 0);
  }
}

TEST_F(AppControllerSkins, LoadSkinRunsAllPhasesInOrder) {
  parts.skins = {0, 1};
  parts.skin_Preference = 1;
  Launch();
  controller->Load_Skin(1);
  EXPECT_EQ(parts.only({"Window_Order_Out", "Backpanel_Detach_Skin_Version_2_Items", "Release_Skin_Engine", "Make_Skin_Engine",
                        "Backpanel_Place_Known_Window_Items", "checkSettings", "Backpanel_Set_Initial_Grouping_States", "Backpanel_Attach_Late_Stage_Items",
                        "Backpanel_Refresh_After_Reveal", "Backpanel_Init_Skin_States", "Window_Make_Key_And_Order_Front"}),
            (std::vector<std::string>{"Window_Order_Out", "Backpanel_Detach_Skin_Version_2_Items", "Release_Skin_Engine",
                                      "Make_Skin_Engine", "Backpanel_Place_Known_Window_Items", "checkSettings",
                                      "Backpanel_Set_Initial_Grouping_States", "Backpanel_Attach_Late_Stage_Items", "Window_Make_Key_And_Order_Front",
                                      "Backpanel_Refresh_After_Reveal", "Backpanel_Init_Skin_States",
                                      "Window_Make_Key_And_Order_Front"}));
  EXPECT_EQ(controller->Get_Desired_GUI_Skin_Choice(), 1);
  EXPECT_FALSE(controller->Get_Is_Hot_Swapping_A_Skin());
  EXPECT_TRUE(controller->Get_Needs_Bottom_Drawer_Offsets_Reset());
}

TEST_F(AppControllerSkins, LoadSkinBeyondTheCountLoadsSkinZeroAndResetsPreferences) {
  parts.skins = {0, 1};
  parts.skin_Preference = 1;
  parts.miniview_Preference = 1;
  Launch();
  controller->Load_Skin(2);
  EXPECT_EQ(controller->Get_Desired_GUI_Skin_Choice(), 0);
  EXPECT_EQ(parts.skin_Preference, 0);
  EXPECT_EQ(parts.miniview_Preference, 0);
}

TEST_F(AppControllerSkins, CycleRequestsAreServedByTheNextSlowTick) {
  parts.skins = {0, 1};
  Launch();
  clock->advance(20.0);
  controller->Cycle_Dynamically_To_Next_GUI_Skin_Soon();
  EXPECT_EQ(parts.count("Window_Order_Out"), 0);
  clock->advance(1.0);
  EXPECT_EQ(parts.count("Window_Order_Out"), 1);
  EXPECT_EQ(controller->Get_Desired_GUI_Skin_Choice(), 1);
  // A minibar toggle reloads the same skin; the minibar is not allowed, so the view stays normal.
  controller->Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon();
  clock->advance(1.0);
  EXPECT_EQ(parts.count("Window_Order_Out"), 2);
  EXPECT_EQ(controller->Get_Desired_GUI_Skin_Choice(), 1);
  EXPECT_FALSE(controller->Is_Skin_Choice_In_Miniview_Now());
  EXPECT_EQ(parts.miniview_Preference, 0);
  clock->advance(5.0);
  EXPECT_EQ(parts.count("Window_Order_Out"), 2);
}

TEST_F(AppControllerSkins, MissingResourcesDuringARunTimeLoadEndTheProgram) {
  parts.skins = {0, 1};
  Launch();
  parts.panel_Image = Recording_Controller_Parts::Panel_Image_Read::Unreadable;
  parts.missing_Image_Quits = true;
  controller->Load_Skin(1);
  EXPECT_EQ(parts.abort_Panels, (std::vector<std::string>{"Aborting the program due to missing resources"}));
  EXPECT_EQ(controller->Get_Termination_Requests(), 1);
  EXPECT_EQ(parts.count("Backpanel_Place_Known_Window_Items"), 0);
}

TEST_F(AppControllerSkins, PixelShiftAndLoadedSkinValues) {
  TarvelCMAppDelegate c(parts, loop);
  struct Case {
    double x, y;
    bool required;
  };
  for (Case k : {Case{0.0, 5.0, true}, Case{0.0, 0.0, false}, Case{-3.0, 0.0, true}}) {
    c.Set_Load_Skin_Using_Pixl_Shift_Required(k.x, k.y);
    double x = 99, y = 99;
    EXPECT_EQ(c.Get_Load_Skin_Using_Pixl_Shift_Required(&x, &y), k.required);
    EXPECT_EQ(x, k.x);
    EXPECT_EQ(y, k.y);
    EXPECT_EQ(c.Get_Load_Skin_Using_Pixl_Shift_Required(nullptr, nullptr), k.required);
  }
  EXPECT_TRUE(c.Is_Skin_Choice_Needing_Shift_Of_Every_Item());
  double x = 0, y = 1;
  c.Get_Load_Skin_Using_Pixl_Shift_Required(&x, &y);
  EXPECT_EQ(x, 19.0);
  EXPECT_EQ(y, 0.0);
  for (std::int64_t skin : {0, 1, 7, 9999}) EXPECT_FALSE(c.Is_Skin_Choice_Allowing_Miniview(skin));
  EXPECT_FALSE(c.Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners());
  EXPECT_EQ(c.Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin(), 3u);
  // The edition answers reach modules through every role that asks them.
  app::Controller_Device_Manager_Services* dm = &c;
  EXPECT_TRUE(dm->Is_Skin_Choice_Using_Fractional_Powerbars());
  EXPECT_TRUE(dm->Is_Skin_Choice_With_Any_Roaming_String());
  app::Controller_Device_Services* ds = &c;
  EXPECT_TRUE(ds->Is_Skin_Choice_Product_Ostrowave());
}

}  // namespace
