// The back panel's life cycle: hand-shakes with the controller, activation, the device connecting
// notice, the state-change diagnostics log, and the button actions and connect-button notices.
#include <gtest/gtest.h>

#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;

// The first hand-shake finishes the nib step with a null drawer manager, so the launch step is
// still wanted. The second call does offer a drawer, but it is refused as a whole: it logs the
// error and getDrawerManager stays null instead of being filled in late.
TEST(Handshakes, SecondFirstHandshakeIsLoggedAndChangesNothing) {
  Backpanel_Fixture f;
  // Only the addresses of these ints matter: three separate objects let the checks tell which
  // pointer was kept.
  int controller = 0, drawer = 0, other = 0;
  f.panel->Init_From_File_Owner_Nib_Handshake(&controller, nullptr);
  EXPECT_TRUE(f.panel->Get_Has_Finished_Awake_From_Nib_Handshake());
  EXPECT_TRUE(f.panel->Get_Needs_More_Finish_Launching_Handshakes()) << "drawer manager still missing";
  f.panel->Init_From_File_Owner_Nib_Handshake(&other, &drawer);
  EXPECT_TRUE(f.controller.Logged("Error : Init_From_File_Owner_Nib_Handshake redundant invoke."));
  EXPECT_EQ(f.panel->getDrawerManager(), nullptr);
  // The launch hand-shake can still supply the drawer manager that the nib step lacked, and with
  // it nothing more is needed. The repeat passes &other as the drawer, so an overwritten pointer
  // would show in the last check.
  f.panel->Init_From_App_Will_Finish_Launching_Handshake(&other, &drawer);
  EXPECT_EQ(f.panel->getDrawerManager(), &drawer);
  EXPECT_FALSE(f.panel->Get_Needs_More_Finish_Launching_Handshakes());
  f.panel->Init_From_App_Will_Finish_Launching_Handshake(&other, &other);
  EXPECT_TRUE(f.controller.Logged("Error : Init_From_App_Will_Finish_Launching_Handshake redundant invoke."));
  EXPECT_EQ(f.panel->getDrawerManager(), &drawer);
}

// Both values are read straight after construction, so the fixture has already run the post-launch
// step. A test that counts check_UI_Calls therefore starts from 1, not 0.
TEST(PostLaunch, LetsDevicesStartAndAsksForAUiCheck) {
  Backpanel_Fixture f;
  EXPECT_EQ(f.devices.check_UI_Calls, 1u);
  EXPECT_EQ(f.panel->Get_Device_Manager(), &f.devices);
}

TEST(Activation, ResignGreysControlsOnceAndActivationShowsAHiddenWindow) {
  Backpanel_Fixture f;
  // This is a reference to the skin's own item, so later reads of close.state see what the panel
  // wrote in between.
  auto& close = *f.skin.Find("imagebutton:cdma grouping:Close");
  f.panel->Perform_Application_Did_Become_Active(true);
  EXPECT_TRUE(f.controller.calls.empty()) << "not inactive: no showMainWindow";
  f.panel->Perform_Application_Will_Resign_Active();
  EXPECT_EQ(close.state, 3u);
  // The state is put to 0 by hand because a second write of 3 over 3 could not be seen. If the
  // second resign greyed the button again, the next check would read 3.
  close.state = 0;
  f.panel->Perform_Application_Will_Resign_Active();
  EXPECT_EQ(close.state, 0u) << "second resign changes nothing";
  // This time a resign came before, so the activation restores Close and Minimize to 1 while
  // Maximize ends at 3. The call list must hold exactly one showMainWindow, which also proves that
  // the first activation added none.
  f.panel->Perform_Application_Did_Become_Active(true);
  EXPECT_EQ(close.state, 1u);
  EXPECT_EQ(f.skin.Find("imagebutton:cdma grouping:Minimize")->state, 1u);
  EXPECT_EQ(f.skin.Find("imagebutton:cdma grouping:Maximize")->state, 3u);
  EXPECT_EQ(f.controller.calls, std::vector<std::string>{"showMainWindow"});
}

TEST(DiagnosticsLog, SkinLoadRecordsChangeFromNoDeviceAndStopsAtSixty) {
  Backpanel_Fixture f;
  // Only technology 1 moves away from 209, the no-device code, so its log gets one record with 209
  // as the old state.
  f.panel->Store_Cached_States_And_Log({5, 209, 209, 209, 209, 209});
  ASSERT_EQ(f.panel->Get_Device_State_Log(1).size(), 1u);
  EXPECT_EQ(f.panel->Get_Device_State_Log(1)[0].old_State, 209u);
  // Each pass swaps 5 and 7, so all 70 are real changes. The limit is shared by the technologies:
  // with one record already held for technology 1, only 59 of these fit, and 1 + 59 gives the 60
  // summed below.
  for (int i = 0; i < 70; ++i) f.panel->Store_To_Device_State_Debug_Log(2, i % 2 ? 5 : 7, i % 2 ? 7 : 5);
  std::size_t total = 0;
  for (int t = 1; t <= 6; ++t) total += f.panel->Get_Device_State_Log(t).size();
  EXPECT_EQ(total, 60u);
  // Out-of-range technologies use up the allowance but keep no record.
  f.panel->Initialize_Device_State_Log_Diagnostics();
  // The reset also dropped the record technology 1 had, so its log is empty here. Technology 7
  // lies just past the range 1 to 6 that the sum above runs over.
  f.panel->Store_To_Device_State_Debug_Log(7, 1, 2);
  EXPECT_TRUE(f.panel->Get_Device_State_Log(1).empty());
}

TEST(DiagnosticsLog, DumpNeedsMoreThanTwoRecordsAndFormatsTimes) {
  Backpanel_Fixture f;
  f.panel->Initialize_Device_State_Log_Diagnostics();
  // The advances are chosen to fall on either side of a change of format: gaps of 0.5 s and 0 s
  // print with five decimals, as 0.50000 and 0.00000, while the 0.7 s gap prints with one decimal
  // and an extra leading space.
  f.clock->advance(0.5);
  f.panel->Store_To_Device_State_Debug_Log(1, 209, 5);
  f.clock->advance(0.7);
  f.panel->Store_To_Device_State_Debug_Log(1, 5, 7);
  f.panel->Store_To_Device_State_Debug_Log(2, 209, 1);
  f.panel->Store_To_Device_State_Debug_Log(2, 1, 209);
  // By now technologies 1 and 2 have two records each. Four records in total do not yet bring the
  // closing rule of 95 equals signs; it appears only after technology 1 gets its third record
  // below.
  f.panel->Notify_Starting_Quit();
  EXPECT_FALSE(f.controller.Logged(std::string(95, '=')));
  f.clock->advance(2.0);
  f.panel->Store_To_Device_State_Debug_Log(1, 7, 220);
  f.panel->Notify_Starting_Quit();
  EXPECT_TRUE(f.controller.Logged("Historical State Change : 4g from -> No_Device  to  Enabled  after 0.50000 secs "));
  EXPECT_TRUE(f.controller.Logged("Historical State Change : 4g from -> Enabled  to  Connected  after  0.7 secs "));
  // Two names are accepted for the modem's state 1, so the test fixes only the change to No_Device
  // and the zero gap, which comes from storing both records without advancing the clock.
  EXPECT_TRUE(f.controller.Logged("Historical State Change : wwan 1 from -> None  to  No_Device  after 0.00000 secs ") ||
              f.controller.Logged("Historical State Change : wwan 1 from -> Disabled  to  No_Device  after 0.00000 secs "));
  EXPECT_EQ(f.controller.Count_Logged(
                "================================ State Change History ========================================="),
            2);
  EXPECT_TRUE(f.controller.Logged(std::string(95, '=')));
}

TEST(DeviceConnectingNotice, ResetsPanelsForAPendingConnectAndResetsPowerBarCounts) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 0, 0, 0, 0, 0};
  f.devices.has_4G_Device = true;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  auto* d = f.devices.Add_Device("WiMAX", 1);
  // No connect state has been pushed yet, so this notice must not reset the cached panel items.
  // The same call is repeated below with 99 on the button, and only then is the reset logged. The
  // cached status must still end at 6, the panel status of a pending connect.
  f.panel->Notify_Device_Connecting(true, testing::Fake_Device_Source::Handle(d));
  EXPECT_FALSE(f.controller.Logged("Notify_Device_Connecting : gui informed : resetting cached panel items"));
  f.panel->Set_Connection_Button_For_States_Filterred(1, 99);  // connect pending
  f.panel->Notify_Device_Connecting(true, testing::Fake_Device_Source::Handle(d));
  EXPECT_TRUE(f.controller.Logged("Notify_Device_Connecting : gui informed : resetting cached panel items"));
  EXPECT_TRUE(f.controller.Logged("Notify_Device_Connecting : gui informed"));
  EXPECT_EQ(f.panel->Get_Cached_Connection_States()[0], 6u);
}

TEST(DeviceConnectingNotice, EndOfAConnectWithoutAReadyDeviceFallsBackToTheAutomaticPanel) {
  Backpanel_Fixture f;
  // A ready device with a state: nothing changes.
  f.devices.statuses = {5, 0, 0, 0, 0, 0};
  auto* d = f.devices.Add_Device("WiMAX", 1);
  // Between the two notices only the ready device changes, while the statuses keep WiMAX at 5. The
  // fall-back to the automatic panel thus depends on having a ready device, not on the pushed
  // statuses.
  f.devices.ready = d;
  f.panel->Notify_Device_Connecting(false, nullptr);
  EXPECT_FALSE(f.panel->Get_User_Desires_Wimax_Dual_Control_Pane());
  // No ready device: the automatic 3G/4G panel is chosen.
  f.devices.ready = nullptr;
  f.panel->Notify_Device_Connecting(false, nullptr);
  EXPECT_TRUE(f.panel->Get_User_Desires_Wimax_Dual_Control_Pane());
}

TEST(ButtonActions, WindowActionsAndUnimplementedFeatures) {
  Backpanel_Fixture f;
  f.panel->Display_Preferences_Button_Skin();
  f.panel->Do_Button_Pressed_Help();
  f.panel->Do_Button_Pressed_Toggle_Miniview_Mode();
  f.panel->Quit_Application();
  // Help and the miniview toggle both end in the unimplemented-feature dialog, so it is listed
  // twice. Comparing the whole vector fixes the order and rules out extra controller calls.
  EXPECT_EQ(f.controller.calls, (std::vector<std::string>{"openSettingsWindow", "Display_Unimplemented_Feature_Dialog",
                                                          "Display_Unimplemented_Feature_Dialog",
                                                          "Terminate_Application"}));
}

TEST(ButtonActions, AirplaneModeAndAutomaticConnect) {
  Backpanel_Fixture f;
  f.devices.airplane = true;
  // The names run opposite to the flag: Disable_ leaves airplane set when it is already on, and
  // Enable_ clears it.
  f.panel->Disable_Wimax_Airplane_Mode();
  EXPECT_TRUE(f.devices.airplane) << "already on: nothing";
  f.panel->Enable_Wimax_Airplane_Mode();
  EXPECT_FALSE(f.devices.airplane);
  f.panel->Toggle_Automatic_Connect_Indicator("text:cdma grouping:GPRS total");  // not a bitmap: nothing
  EXPECT_FALSE(f.devices.auto_Connect);
  f.panel->Toggle_Automatic_Connect_Indicator("imagebutton:cdma grouping:AutoConnect");
  EXPECT_EQ(f.devices.auto_Connect, true);
  EXPECT_TRUE(f.controller.Logged("Button Press while in State 0 for : imagebutton:cdma grouping:AutoConnect"));
  // The press in state 0 switched automatic connect on. The art is moved to state 2 by hand so
  // that the next press is one that must switch it off.
  f.skin.Find("imagebutton:cdma grouping:AutoConnect")->state = 2;
  f.panel->Toggle_Automatic_Connect_Indicator("imagebutton:cdma grouping:AutoConnect");
  EXPECT_EQ(f.devices.auto_Connect, false);
}

TEST(ButtonActions, TechnologyNameTextsUseOneOfTwoColours) {
  Backpanel_Fixture f;
  // Both fields start with a stale text, so a field that the empty name failed to blank would
  // still read "old".
  f.skin.Add_Text("text:RE.WiMax.Area:RE.WiMax.NameON").text = "old";
  f.skin.Add_Text("text:RE.WiMax.Area:RE.WiMax.NameOFF").text = "old";
  f.panel->Update_Textfield_Wimax_Technology("", true);
  EXPECT_EQ(f.skin.Find("text:RE.WiMax.Area:RE.WiMax.NameON")->text, "");
  EXPECT_EQ(f.skin.Find("text:RE.WiMax.Area:RE.WiMax.NameOFF")->text, "");
  f.panel->Update_Textfield_Wimax_Technology("Wimax", false);
  EXPECT_EQ(f.skin.Find("text:RE.WiMax.Area:RE.WiMax.NameOFF")->text, "Wimax");
}

TEST(ConnectTooltip, AirplaneModeWinsOverTheConnectionState) {
  Backpanel_Fixture f;
  EXPECT_EQ(f.panel->customConnectToolTip(), std::nullopt);
  auto* d = f.devices.Add_Device("WiMAX", 1);
  f.devices.current = d;
  // The first two rows set conflicting inputs to prove the order of precedence: state 2 alone
  // would give "Disconnect" and the name Home alone "Connect to Home", yet airplane mode or a lock
  // gives "Connecting Disabled". State 0 needs a profile name to have a tip at all.
  struct Case { bool airplane, locked; int state; std::optional<std::string> name; std::optional<std::string> tip; } cases[] = {
      {true, false, 2, std::nullopt, "Connecting Disabled"}, {false, true, 0, "Home", "Connecting Disabled"},
      {false, false, 1, std::nullopt, "Disconnect"},         {false, false, 2, std::nullopt, "Disconnect"},
      {false, false, 8, std::nullopt, std::nullopt},         {false, false, 0, "Home", "Connect to Home"},
      {false, false, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // One device serves all rows, so each pass must set all four inputs or a value from the row
    // before would leak in.
    f.devices.airplane = c.airplane;
    d->locked = c.locked;
    d->connection_State = c.state;
    d->profile_Name = c.name;
    EXPECT_EQ(f.panel->customConnectToolTip(), c.tip);
  }
}

TEST(ConnectNotices, NoResyncOrSpeedupWhileWimaxScans) {
  Backpanel_Fixture f;
  f.devices.scanning = true;
  f.panel->Inform_GUI_Modem_Attempting_Connect();
  EXPECT_TRUE(f.controller.calls.empty());
  f.devices.scanning = false;
  f.panel->Inform_GUI_Modem_Attempting_Connect();
  // Two speedups are expected for three notices: the one sent during the scan is dropped and not
  // made up for once scanning ends.
  f.panel->Inform_GUI_Modem_Attempting_Disconnect();
  EXPECT_EQ(f.controller.calls, (std::vector<std::string>{"Speedup_Boost_All_Timers_Ten_Seconds",
                                                          "Speedup_Boost_All_Timers_Ten_Seconds"}));
}

TEST(ConnectButtonArt, ConnectingDeviceShowsState8AndHiddenTechnologyIsNotBound) {
  Backpanel_Fixture f;
  f.devices.statuses = {5, 0, 0, 0, 0, 0};
  f.devices.has_4G_Device = true;
  f.panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  auto* d = f.devices.Add_Device("WiMAX", 1);
  d->connection_State = 9;  // getting IP
  f.devices.current = d;
  // The pushed 3 would map to panel status 2. The current device's own state 9 takes precedence
  // and counts as 8, which maps to 5.
  f.panel->Change_Connection_Status_13_State_Graphics(3, 1);
  EXPECT_EQ(f.panel->Get_Cached_Connection_States()[0], 5u);  // 8 → panel status 5
  // The modem is the hidden technology on the single 4G panel: its buttons are not bound.
  for (auto& [k, i] : f.skin.items)
    if (k.find(":gprs Connect") != std::string::npos) i.action = nullptr;
  // The actions were cleared just before, so any action found afterwards must have been bound by
  // this call for technology 2. The search matches part of the key and so covers the modem's
  // connect buttons in every sub-layout.
  f.panel->Connect_Action_And_Target_For_Connect_Button_Grouping(nullptr, devices::Connect_Button_Action::UserConnect, 2);
  for (auto& [k, i] : f.skin.items)
    if (k.find(":gprs Connect") != std::string::npos) EXPECT_FALSE(i.action) << k;
}

}  // namespace
}  // namespace main_window
