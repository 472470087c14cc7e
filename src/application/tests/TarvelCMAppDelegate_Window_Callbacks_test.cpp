// The main window's delegate callbacks and the activation callbacks: key and resign, the forced
// redraw only within 10 seconds of activation (virtual time), the scale stored on resize, closing,
// miniaturising and the Window menu item.

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Calls the window callbacks directly on a controller that has not gone through its launch
// moments. The cases therefore depend on just the virtual clock and on what parts says about the
// window, the back panel and the devices.
class WindowCallbacks : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  // Built after parts and loop because it is constructed from both, and destroyed before them.
  TarvelCMAppDelegate controller{parts, loop};
};

// The first key event has no earlier activation to go by, so it counts as one: the time is
// recorded and the window redrawn. A repeated event is ignored until the window has resigned its
// key state.
TEST_F(WindowCallbacks, KeyAndResignKey) {
  controller.windowDidBecomeKey();
  EXPECT_TRUE(controller.Get_Main_Window_Definitely_Key_Window());
  EXPECT_EQ(parts.count("Backpanel_Redisplay"), 1);  // the first time: activation recorded, redraw
  EXPECT_TRUE(controller.Get_Time_Application_Became_Active_Again());
  EXPECT_TRUE(controller.Get_All_Windows_Should_Update_In_Case_White());
  controller.windowDidBecomeKey();  // already key: nothing more
  EXPECT_EQ(parts.count("Backpanel_Redisplay"), 1);
  controller.windowDidResignKey();
  EXPECT_FALSE(controller.Get_Main_Window_Definitely_Key_Window());
  EXPECT_EQ(parts.count("Backpanel_Window_Did_Resign_Key"), 1);
}

// Pins the edge of the period: 9.99 s still redraws and 10.0 s does not. The window becomes key in
// both cases.
TEST_F(WindowCallbacks, RedrawOnlyWithinTenSecondsOfActivation) {
  struct Case {
    double seconds_After_Activation;
    bool redraw;
  };
  for (const Case& c : std::vector<Case>{{0.0, true}, {9.99, true}, {10.0, false}, {45.0, false}}) {
    SCOPED_TRACE(c.seconds_After_Activation);
    // A new controller for each case, since the key state and the activation time would otherwise
    // carry over. The clock is shared, which does no harm because the cases measure differences.
    Recording_Controller_Parts p;
    TarvelCMAppDelegate ctl(p, loop);
    ctl.Receive_Application_Did_Become_Active();
    clock->advance(c.seconds_After_Activation);
    ctl.windowDidBecomeKey();
    EXPECT_EQ(p.count("Backpanel_Redisplay"), c.redraw ? 1 : 0);
    EXPECT_EQ(ctl.Get_All_Windows_Should_Update_In_Case_White(), c.redraw);
    EXPECT_TRUE(ctl.Get_Main_Window_Definitely_Key_Window());
  }
}

// First there is no window, then a window without a back panel. The two are handled differently:
// without a window nothing is recorded at all.
TEST_F(WindowCallbacks, WithoutAWindowKeyChangesAreIgnored) {
  parts.window = false;
  controller.windowDidBecomeKey();
  EXPECT_FALSE(controller.Get_Main_Window_Definitely_Key_Window());
  // As no activation was recorded, the key event further down is again the first one, and would
  // redraw if there were a back panel.
  EXPECT_FALSE(controller.Get_Time_Application_Became_Active_Again());
  // Without a back panel the window still becomes key, but nothing is redrawn.
  parts.window = true;
  parts.backpanel = false;
  controller.windowDidBecomeKey();
  EXPECT_TRUE(controller.Get_Main_Window_Definitely_Key_Window());
  EXPECT_EQ(parts.count("Backpanel_Redisplay"), 0);
  controller.windowDidResignKey();
  // The resign event is not passed on either when there is no back panel to receive it.
  EXPECT_EQ(parts.count("Backpanel_Window_Did_Resign_Key"), 0);
}

// Restoring a window counts as a new activation even if the program has been active for long. Here
// the original activation is 60 s old, so without the new time the key event at the end would not
// redraw.
TEST_F(WindowCallbacks, MiniaturisingForgetsTheActivationAndRestoringRecordsIt) {
  controller.Receive_Application_Did_Become_Active();
  clock->advance(60);
  controller.windowWillMiniaturize();
  EXPECT_FALSE(controller.Get_Time_Application_Became_Active_Again());
  controller.windowDidDeminiaturize();
  EXPECT_EQ(parts.count("Backpanel_Redisplay"), 1);
  // Guards the next check, which dereferences the optional value.
  ASSERT_TRUE(controller.Get_Time_Application_Became_Active_Again());
  EXPECT_EQ(controller.Get_Time_Application_Became_Active_Again()->sinceReference(), clock->now().sinceReference());
  // Restored just now: becoming key redraws.
  controller.windowDidBecomeKey();
  EXPECT_EQ(parts.count("Backpanel_Redisplay"), 2);
}

// The scale is the content size divided by the unscaled shape, separately for each axis: 600 / 300
// and 400 / 200 give 2.0, while 150 / 300 and 200 / 200 give 0.5 and 1.0. A shape of zero size
// must not be divided by, so the earlier scale remains.
TEST_F(WindowCallbacks, ResizeStoresTheScaleAgainstTheUnscaledShape) {
  struct Case {
    const char* name;
    std::pair<double, double> content, shape;
    float scale_X, scale_Y;
    bool drawer;
  };
  const std::vector<Case> cases = {
      {"twice the size", {600, 400}, {300, 200}, 2.0f, 2.0f, false},
      {"narrower", {150, 200}, {300, 200}, 0.5f, 1.0f, true},
      {"no shape yet keeps the scale", {150, 200}, {0, 0}, 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording_Controller_Parts p;
    TarvelCMAppDelegate ctl(p, loop);
    p.content_Size = c.content;
    p.shape_Size = c.shape;
    p.drawer_Attached = c.drawer;
    ctl.windowDidResize();
    EXPECT_FLOAT_EQ(ctl.Get_Saved_Preference_Scale_X(), c.scale_X);
    EXPECT_FLOAT_EQ(ctl.Get_Saved_Preference_Scale_Y(), c.scale_Y);
    // The recording object puts the size into the call's name, as in
    // Backpanel_Reset_Content_Size_600x400. The casts avoid the decimals that std::to_string would
    // add to a double.
    std::string reset = "Backpanel_Reset_Content_Size_" + std::to_string(static_cast<int>(c.content.first)) + "x" +
                        std::to_string(static_cast<int>(c.content.second));
    EXPECT_EQ(p.count(reset), 1);
    // The flag is set whether or not a drawer is attached; the drawer's own reset below depends on
    // the attachment.
    EXPECT_TRUE(ctl.Get_Needs_Bottom_Drawer_Offsets_Reset());
    EXPECT_EQ(p.count("Drawer_Reset_Offsets_And_Content_Size"), c.drawer ? 1 : 0);
  }
}

// The expected list covers both closings but holds a single flush, so the flush belongs to the
// case with a ready device and comes before its stream is stopped.
TEST_F(WindowCallbacks, ClosingStopsTheReadyDevicesGPSStream) {
  controller.windowWillClose();
  EXPECT_EQ(parts.count("Ready_Device_Stop_NMEA_Stream"), 0);
  parts.ready.present = true;
  controller.windowWillClose();
  EXPECT_EQ(parts.only({"Flush_Debug_Log", "Ready_Device_Stop_NMEA_Stream"}),
            (std::vector<std::string>{"Flush_Debug_Log", "Ready_Device_Stop_NMEA_Stream"}));
}

// The second argument decides: a window passed with true gets an entry in the Window menu, one
// passed with false does not.
TEST_F(WindowCallbacks, BecomingMainAddsACustomWindowToTheWindowMenu) {
  controller.windowDidBecomeMain("airdeck", true);
  controller.windowDidBecomeMain("Settings", false);
  EXPECT_EQ(parts.windows_Items, std::vector<std::string>{"airdeck"});
}

TEST_F(WindowCallbacks, ActivationReachesTheBackPanel) {
  controller.Receive_Application_Did_Become_Active();
  controller.Receive_Application_Will_Resign_Active();
  EXPECT_EQ(parts.only({"Backpanel_Application_Did_Become_Active", "Backpanel_Application_Will_Resign_Active"}),
            (std::vector<std::string>{"Backpanel_Application_Did_Become_Active",
                                      "Backpanel_Application_Will_Resign_Active"}));
  // Without a back panel the activation callbacks must have nobody to call and still return
  // normally.
  parts.backpanel = false;
  parts.calls.clear();
  controller.Receive_Application_Did_Become_Active();
  controller.Receive_Application_Will_Resign_Active();
  EXPECT_TRUE(parts.calls.empty());
  EXPECT_TRUE(controller.Get_Time_Application_Became_Active_Again());
}

// Exposing the window leads to exactly one pass through the settings.
TEST_F(WindowCallbacks, ExposeRechecksTheSettings) {
  controller.windowDidExpose();
  EXPECT_EQ(parts.count("checkSettings"), 1);
}

}  // namespace
