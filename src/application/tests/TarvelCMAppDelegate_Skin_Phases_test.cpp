// Skin choice, skin counting, run-time skin loads and the minibar toggle.

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "skin/Skinnable_Window_View.h"
#include "platform/Paths.h"
#include "skin/Custom_Window.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// There is no SetUp here: the skin is chosen during startup, so a test first fills in the parts
// and then calls Launch. Tests that need no startup build a local controller instead.
class AppControllerSkins : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<TarvelCMAppDelegate> controller;

  // Replaces any earlier controller and runs the startup steps in order. Only the recorded calls
  // are emptied, so that counts afterwards belong to the run-time load under test; the log keeps
  // its startup lines.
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
  // Counting goes up from skin 0 and ends at the first missing number: with 0, 1, 2 and 4 present
  // the count is 3, and skin 4 is not selectable. The result is at least 1, even with no skins or
  // with skin 0 missing.
  for (const Case& c : {Case{{}, 1}, Case{{0}, 1}, Case{{0, 1, 2, 4}, 3}, Case{{1, 2}, 1}}) {
    parts.skins = c.present;
    TarvelCMAppDelegate controller(parts, loop);
    EXPECT_EQ(controller.Count_Total_Selectable_GUI_Skins_Unsigned(), c.count);
  }
}

TEST_F(AppControllerSkins, StartupChoiceFromPreferencesWithinRange) {
  // A preference of -1 means that none is stored, and an empty fetched value means that the file
  // gives no answer.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> skins;
    int preference;
    std::optional<std::uint32_t> fetched;
    std::uint32_t chosen;
    int preference_After;
  };
  // A stored preference is tried first, then the file's answer, then skin 0. With skins 0 and 1
  // the count is 2, so a preference of 5 is out of range and both the choice and the stored value
  // become 0. An answer from the file is used but not stored, so the preference stays -1; when the
  // file is silent, 0 is stored.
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
    // The parts are reset in place, so no setting or stored preference of the previous row reaches
    // this one.
    parts = Recording_Controller_Parts();
    parts.skins = c.skins;
    parts.skin_Preference = c.preference;
    parts.fetched_Skin = c.fetched;
    // Starts at 1 so that the 0 checked at the end must have been written during startup.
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
  // The filter returns calls in the order they were recorded, not in the order of the names given,
  // and keeps repeats: Window_Make_Key_And_Order_Front is named once but expected twice, before
  // the refresh and again at the end. The window leaves the screen before the old engine is
  // released, and the new engine exists before any item is placed.
  EXPECT_EQ(parts.only({"Window_Order_Out", "Backpanel_Detach_Skin_Version_2_Items", "Release_Skin_Engine", "Make_Skin_Engine",
                        "Backpanel_Place_Known_Window_Items", "checkSettings", "Backpanel_Set_Initial_Grouping_States", "Backpanel_Attach_Late_Stage_Items",
                        "Backpanel_Refresh_After_Reveal", "Backpanel_Init_Skin_States", "Window_Make_Key_And_Order_Front"}),
            (std::vector<std::string>{"Window_Order_Out", "Backpanel_Detach_Skin_Version_2_Items", "Release_Skin_Engine",
                                      "Make_Skin_Engine", "Backpanel_Place_Known_Window_Items", "checkSettings",
                                      "Backpanel_Set_Initial_Grouping_States", "Backpanel_Attach_Late_Stage_Items", "Window_Make_Key_And_Order_Front",
                                      "Backpanel_Refresh_After_Reveal", "Backpanel_Init_Skin_States",
                                      "Window_Make_Key_And_Order_Front"}));
  EXPECT_EQ(controller->Get_Desired_GUI_Skin_Choice(), 1);
  // The load is finished when Load_Skin returns, so the swapping flag is already down. The request
  // to reset the bottom drawer offsets stays up after the load.
  EXPECT_FALSE(controller->Get_Is_Hot_Swapping_A_Skin());
  EXPECT_TRUE(controller->Get_Needs_Bottom_Drawer_Offsets_Reset());
}

TEST_F(AppControllerSkins, LoadSkinBeyondTheCountLoadsSkinZeroAndResetsPreferences) {
  parts.skins = {0, 1};
  parts.skin_Preference = 1;
  parts.miniview_Preference = 1;
  Launch();
  // With two skins the valid numbers are 0 and 1, so 2 is the first one out of range. The load
  // still takes place, with skin 0, and the stored preference of 1 is overwritten so that it does
  // not come back at the next start.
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
  // The request only leaves a mark; nothing is reloaded inside the call. Window_Order_Out is
  // counted because each load takes the window off the screen once.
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
  // Five more seconds bring no further load, which shows that a served request is cleared and not
  // repeated on later ticks.
  clock->advance(5.0);
  EXPECT_EQ(parts.count("Window_Order_Out"), 2);
}

TEST_F(AppControllerSkins, MissingResourcesDuringARunTimeLoadEndTheProgram) {
  parts.skins = {0, 1};
  Launch();
  // Set after Launch so that startup succeeds and only the run-time load meets the unreadable
  // image.
  parts.panel_Image = Recording_Controller_Parts::Panel_Image_Read::Unreadable;
  parts.missing_Image_Quits = true;
  controller->Load_Skin(1);
  EXPECT_EQ(parts.abort_Panels, (std::vector<std::string>{"Aborting the program due to missing resources"}));
  EXPECT_EQ(controller->Get_Termination_Requests(), 1);
  // The load stops before the items are placed, so none of them is laid out with a skin whose
  // resources are missing.
  EXPECT_EQ(parts.count("Backpanel_Place_Known_Window_Items"), 0);
}

TEST_F(AppControllerSkins, PixelShiftAndLoadedSkinValues) {
  TarvelCMAppDelegate c(parts, loop);
  struct Case {
    double x, y;
    bool required;
  };
  // A shift is required as soon as either axis differs from zero, negative values included: (0, 5)
  // and (-3, 0) need one, (0, 0) does not.
  for (Case k : {Case{0.0, 5.0, true}, Case{0.0, 0.0, false}, Case{-3.0, 0.0, true}}) {
    c.Set_Load_Skin_Using_Pixl_Shift_Required(k.x, k.y);
    // The 99s must be overwritten in every row, so the outputs are filled in even when the answer
    // is false.
    double x = 99, y = 99;
    EXPECT_EQ(c.Get_Load_Skin_Using_Pixl_Shift_Required(&x, &y), k.required);
    EXPECT_EQ(x, k.x);
    EXPECT_EQ(y, k.y);
    // Callers who want only the answer may pass null for both outputs.
    EXPECT_EQ(c.Get_Load_Skin_Using_Pixl_Shift_Required(nullptr, nullptr), k.required);
  }
  // This question also stores a shift: the last one set above was (-3, 0), yet the values read
  // next are (19, 0).
  EXPECT_TRUE(c.Is_Skin_Choice_Needing_Shift_Of_Every_Item());
  double x = 0, y = 1;
  c.Get_Load_Skin_Using_Pixl_Shift_Required(&x, &y);
  EXPECT_EQ(x, 19.0);
  EXPECT_EQ(y, 0.0);
  // The minibar is refused whatever the number, including 9999, which is no skin of this test.
  for (std::int64_t skin : {0, 1, 7, 9999}) EXPECT_FALSE(c.Is_Skin_Choice_Allowing_Miniview(skin));
  EXPECT_FALSE(c.Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners());
  EXPECT_EQ(c.Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin(), 3u);
  // The edition answers reach modules through every role that asks them.
  app::Controller_Device_Manager_Services* dm = &c;
  // Asked through the interface pointer rather than the class, because modules see the controller
  // only in such a role.
  EXPECT_TRUE(dm->Is_Skin_Choice_Using_Fractional_Powerbars());
  EXPECT_TRUE(dm->Is_Skin_Choice_With_Any_Roaming_String());
  app::Controller_Device_Services* ds = &c;
  EXPECT_TRUE(ds->Is_Skin_Choice_Product_Ostrowave());
}

// A skin reload with GPS on: the GPS panel of the drawer is closed (asking for a restart), and
// phase 6 reopens the GPS drawer only in editions whose skins have one (not this one).
TEST_F(AppControllerSkins, GpsPanelClosedOnReloadAndNotReopenedWithoutAGpsDrawer) {
  // A made-up address with no object behind it. It serves only as a non-null value for the ready
  // device and must not be dereferenced.
  devices::DeviceController* const modem = reinterpret_cast<devices::DeviceController*>(0x1000);
  struct Case {
    const char* name;
    bool gps_Enabled;
    bool ready_Device;
    const char* close_Call;
    int update_UI;
  };
  // The YES or NO in a recorded name is the argument of the call and follows gps_Enabled alone.
  // The GPS manager's update depends on the ready device instead, so it still happens once with
  // GPS off.
  for (const Case& c : {Case{"gps on, device ready", true, true, "Backpanel_Close_GPS_Drawer_Panel_YES", 1},
                        Case{"gps off", false, true, "Backpanel_Close_GPS_Drawer_Panel_NO", 1},
                        Case{"no ready device", true, false, "Backpanel_Close_GPS_Drawer_Panel_YES", 0}}) {
    SCOPED_TRACE(c.name);
    parts = Recording_Controller_Parts();
    parts.skins = {0, 1};
    parts.drawer_Manager = true;
    parts.drawer_Attached = true;
    // The drawer is reported as open so that the check for no toggle means something: a closed
    // drawer would need no closing anyway.
    parts.drawer_Opening_Or_Open = true;
    Launch();
    // GPS and the ready device are set after Launch, so only the reload sees them.
    parts.gps_Enabled = c.gps_Enabled;
    parts.ready_Controller = c.ready_Device ? modem : nullptr;
    controller->Load_Skin(1);
    // The order matters: the GPS panel is closed while the version 2 items are still attached, and
    // those are detached last.
    EXPECT_EQ(parts.only({"Backpanel_Close_GPS_Drawer_Panel_YES", "Backpanel_Close_GPS_Drawer_Panel_NO",
                          "Backpanel_Window_Did_Resign_Key", "Backpanel_Detach_Skin_Version_2_Items"}),
              (std::vector<std::string>{c.close_Call, "Backpanel_Window_Did_Resign_Key",
                                        "Backpanel_Detach_Skin_Version_2_Items"}));
    // Drawers are not allowed in this edition: the open drawer is not toggled shut.
    EXPECT_EQ(parts.count("Drawer_Toggle_Bottom_Drawer"), 0);
    // The drawer shows applications again, told whether GPS is to come back.
    EXPECT_EQ(parts.count(c.gps_Enabled ? "Drawer_Show_Applications_For_Skin_YES" : "Drawer_Show_Applications_For_Skin_NO"), 1);
    EXPECT_EQ(parts.count("Backpanel_Reopen_GPS_Drawer"), 0);
    EXPECT_EQ(parts.count("GPS_Manager_Update_UI"), c.update_UI);
    // The flag is down after the load even in the rows with GPS on, so a restart request does not
    // carry over into the next reload.
    EXPECT_FALSE(controller->Get_Restart_GPS_At_Skin_Finish());
  }
}

// Each phase's steps need their objects: without a back panel or a drawer manager their calls are
// skipped, the rest still happens.
TEST_F(AppControllerSkins, PhaseStepsSkipWhatIsMissing) {
  struct Case {
    const char* name;
    bool backpanel, drawer;
    std::vector<std::string> expected;
  };
  // Only these calls are compared; others made during the load are ignored and may change without
  // breaking this test.
  const std::vector<std::string> watched = {
      "Backpanel_Place_Known_Window_Items", "Backpanel_Set_Initial_Grouping_States", "Backpanel_Enable_Window_Controls",
      "Drawer_Hide_Backdrop_Artwork_YES", "Backpanel_Initialize_Window_Dynamic_Shape_V1",
      "Backpanel_Attach_Skin_Version_2_Buttons", "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_Window_Backpanel",
      "Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items",
      "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_nil", "Drawer_Hide_Backdrop_Artwork_NO",
      "Drawer_Connect_Programmable_Icons", "Backpanel_Connect_Drawer_Buttons", "Backpanel_Reset_Lock_Icon_And_Connectivity"};
  // Without a drawer the four Drawer_ calls disappear, but the back panel still connects its
  // drawer buttons. Without a back panel only two drawer calls remain: showing the backdrop
  // artwork again and connecting the programmable icons need the back panel too, although they are
  // calls to the drawer.
  std::vector<Case> cases = {
      {"everything", true, true,
       {"Backpanel_Place_Known_Window_Items", "Backpanel_Set_Initial_Grouping_States", "Backpanel_Enable_Window_Controls",
        "Drawer_Hide_Backdrop_Artwork_YES", "Backpanel_Initialize_Window_Dynamic_Shape_V1",
        "Backpanel_Attach_Skin_Version_2_Buttons",
        "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_Window_Backpanel",
        "Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items",
        "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_nil", "Drawer_Hide_Backdrop_Artwork_NO",
        "Drawer_Connect_Programmable_Icons", "Backpanel_Connect_Drawer_Buttons",
        "Backpanel_Reset_Lock_Icon_And_Connectivity"}},
      {"no drawer", true, false,
       {"Backpanel_Place_Known_Window_Items", "Backpanel_Set_Initial_Grouping_States", "Backpanel_Enable_Window_Controls",
        "Backpanel_Initialize_Window_Dynamic_Shape_V1", "Backpanel_Attach_Skin_Version_2_Buttons",
        "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_Window_Backpanel",
        "Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_nil", "Backpanel_Connect_Drawer_Buttons",
        "Backpanel_Reset_Lock_Icon_And_Connectivity"}},
      {"no back panel", false, true,
       {"Drawer_Hide_Backdrop_Artwork_YES", "Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts = Recording_Controller_Parts();
    parts.skins = {0, 1};
    parts.backpanel = c.backpanel;
    parts.drawer_Manager = c.drawer;
    Launch();
    controller->Load_Skin(0);
    EXPECT_EQ(parts.only(watched), c.expected);
  }
}

// A missing panel image asks the user: "Continue" goes on loading, "Quit" ends the program; an
// image that does not resolve is skipped without asking.
TEST_F(AppControllerSkins, MissingPanelImageAsksToQuitOrContinue) {
  using Read = Recording_Controller_Parts::Panel_Image_Read;
  struct Case {
    Read read;
    bool quits;
    int alerts;
    bool ended;
  };
  // The last two rows would quit if asked. That the program goes on there shows, together with the
  // alert count, that the question was never put.
  for (const Case& c : {Case{Read::Unreadable, false, 1, false}, Case{Read::Unreadable, true, 1, true},
                        Case{Read::Not_Resolved, true, 0, false}, Case{Read::Read, true, 0, false}}) {
    parts = Recording_Controller_Parts();
    parts.skins = {0, 1};
    Launch();
    parts.panel_Image = c.read;
    parts.missing_Image_Quits = c.quits;
    controller->Load_Skin(1);
    // Must stop the test on failure, since the next check reads the first alert.
    ASSERT_EQ(static_cast<int>(parts.missing_Image_Alerts.size()), c.alerts);
    if (c.alerts)
      EXPECT_EQ(parts.missing_Image_Alerts[0], "Defaults_Encrypted/Skins/Default/MultiMode/WiMax/background_mask_mac.gif");
    EXPECT_EQ(controller->Get_Termination_Requests(), c.ended ? 1 : 0);
    // Backpanel_Init_Skin_States comes late in the load, so its count tells whether loading went
    // on to the end or was cut short.
    EXPECT_EQ(parts.count("Backpanel_Init_Skin_States"), c.ended ? 0 : 1);
  }
}

TEST_F(AppControllerSkins, SkinInfoPathOfSkinZeroIsUnvalidatedInThisEdition) {
  // Only skin 1 exists, yet paths come back for 0 and 3 as well. A returned path is therefore no
  // proof that the skin is there.
  parts.skins = {1};
  TarvelCMAppDelegate c(parts, loop);
  EXPECT_EQ(c.skinInfoPath(0), std::optional<std::string>("/skins/0/skin.xml"));
  EXPECT_EQ(c.skinInfoPath(3), std::optional<std::string>("/skins/3/skin.xml"));
  EXPECT_EQ(c.Get_Official_String_Name_From_Skx("Velm2.skx"), "untitled");
}

// The system's anti-aliasing threshold from the user's global preferences (3.0 when unknown, read
// once): texts use it when it is above the edition's 10.0, and the override is noted once.
TEST_F(AppControllerSkins, AntiAliasThresholdFromTheUsersGlobalPreferences) {
  const std::string folder =
      *platform::Paths::searchPath(platform::SearchPathDirectory::Preferences, platform::Domain::User);
  const std::string file = folder + "/.GlobalPreferences.plist";
  const std::string unknown = "Note : font settings unknown : Unresolvable : AppleAntiAliasingThreshold";
  // Log lines are compared whole, so the spelling and the one-decimal numbers are part of what is
  // expected.
  const std::string overridden =
      "NOTE : Font anti aliasing overridden by a user choice systemwide. Skin setting was 10.0, user font point "
      "cuttoff preventing blurring = 12.0";
  struct Case {
    const char* name;
    std::optional<fnd::Value> plist;  // nullopt: no file
    bool as_Folder;
    double system, used;
  };
  // The larger of the system's value and 10.0 is used: 8 gives 10.0, 12 gives 12.0. The text "12"
  // is not accepted as a number, so that row falls back to 3.0 just like a missing file.
  std::vector<Case> cases = {
      {"no file", std::nullopt, false, 3.0, 10.0},
      {"a folder in its place", std::nullopt, true, 3.0, 10.0},
      {"no number", fnd::Value::dictionaryOf({{"AppleAntiAliasingThreshold", fnd::Value("12")}}), false, 3.0, 10.0},
      {"below the skin's", fnd::Value::dictionaryOf({{"AppleAntiAliasingThreshold", fnd::Value(8)}}), false, 8.0, 10.0},
      {"above the skin's", fnd::Value::dictionaryOf({{"AppleAntiAliasingThreshold", fnd::Value(12)}}), false, 12.0, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row may have left a folder under this name, so the removal has to be recursive.
    std::filesystem::remove_all(file);
    std::filesystem::create_directories(folder);
    if (c.as_Folder) std::filesystem::create_directories(file);
    if (c.plist) ASSERT_TRUE(fnd::plist::writeFile(file, *c.plist));
    parts = Recording_Controller_Parts();
    TarvelCMAppDelegate controller(parts, loop);
    controller.Register_As_Controller();
    EXPECT_DOUBLE_EQ(controller.Get_Anti_Alias_Font_Threshold_Low_From_Os(), c.system);
    // Read once: a changed file is not seen again.
    std::filesystem::remove_all(file);
    // If the file were read again here, the last row would fall back to 3.0 and use 10.0; the
    // expected 12.0 shows that the first reading is kept.
    EXPECT_DOUBLE_EQ(controller.Get_Anti_Alias_Font_Threshold_Low(), c.used);
    EXPECT_DOUBLE_EQ(controller.Get_Anti_Alias_Font_Threshold_Low(), c.used);
    // Three rows end at the fallback of 3.0, and each notes the unknown setting once although the
    // threshold was asked for three times.
    EXPECT_EQ(std::count(parts.log.begin(), parts.log.end(), unknown), c.system == 3.0 ? 1 : 0);
    EXPECT_EQ(std::count(parts.log.begin(), parts.log.end(), overridden), c.used == 12.0 ? 1 : 0);
  }
  std::filesystem::remove_all(file);
}

// Qt needs one QApplication before the first widget is created, and allows only one at a time. It
// keeps references to argc and argv, so these are static and live as long as it does. The object
// is created at the first call and never deleted.
QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "skin_phases_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Texts attach to a view's window only once that window was revealed (this edition), whatever
// else: no view never, a plain window or a visible one always.
TEST_F(AppControllerSkins, WindowTrustedForTextAttachmentOnlyOnceRevealed) {
  Qt_App();
  TarvelCMAppDelegate c(parts, loop);
  EXPECT_FALSE(c.Is_Window_Trusted_For_Text_Attachment(nullptr));
  QWidget plain;
  auto* in_Plain = new skin::Skinnable_Window_View(&plain);
  EXPECT_TRUE(c.Is_Window_Trusted_For_Text_Attachment(in_Plain));
  // A Custom_Window starts neither revealed nor visible, so its view is refused at first, unlike a
  // view in a plain widget.
  skin::Custom_Window window(0, 0, 100, 80);
  auto* view = new skin::Skinnable_Window_View(&window);
  EXPECT_FALSE(c.Is_Window_Trusted_For_Text_Attachment(view));
  window.Set_Window_Almost_Ready_To_Reveal(true);  // not enough in this edition
  EXPECT_FALSE(c.Is_Window_Trusted_For_Text_Attachment(view));
  window.Set_Window_Revealed_Once(true);
  EXPECT_TRUE(c.Is_Window_Trusted_For_Text_Attachment(view));
  // Taking the mark back leaves visibility as the only reason for the last answer to be true.
  window.Set_Window_Revealed_Once(false);
  window.show();
  EXPECT_TRUE(c.Is_Window_Trusted_For_Text_Attachment(view));
}

}  // namespace
