// The menu rules: every item's enabled state in every device and connection state (one table,
// items by states), then the titles and ticks the rules set, and the key equivalents M and W.

#include <gtest/gtest.h>

#include "app_services/tests/support/Test_Bundle.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/Device_Dialogs.h"

namespace {

using application::Menu_Device_Facts;
using application::Menu_Item;
using application::Menu_Validation_Facts;
using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Builds the facts of one attached, enabled and activated device whose SDK has started. The tests
// work outwards from here: Connected or a direct field change adjusts the facts, With_Current
// wraps them into a whole menu situation, and Validate in the fixture hands that to the
// controller, which answers whether the item is enabled and writes title and tick into it. PIN
// changes are supported for the category CDMA Devices alone, so Device("WiMAX") has
// supports_Change_PIN false.
Menu_Device_Facts Device(const char* category) {
  Menu_Device_Facts d;
  d.present = true;
  d.category = category;
  d.sdk_Started = true;
  d.enabled = true;
  d.activated = true;
  d.supports_Lock_Device = true;
  d.supports_Change_PIN = std::string(category) == "CDMA Devices";
  return d;
}
Menu_Device_Facts WiMAX() { return Device("WiMAX"); }
Menu_Device_Facts CDMA() { return Device("CDMA Devices"); }
// Takes the facts by value, so the caller's device stays idle. The three flags are set together
// because a connected device also has its node, and that node is in use.
Menu_Device_Facts Connected(Menu_Device_Facts d) {
  d.connected = true;
  d.has_Node = true;
  d.node_In_Use = true;
  return d;
}

// One device and connection state.
struct State {
  // Names the state in failure messages; no rule sees it.
  const char* name;
  Menu_Validation_Facts facts;
  // Kept beside the facts because a modal window is reported by the controller parts and not by
  // the device facts. Initializers that leave it out get false.
  bool modal = false;
};

// Makes the device the current one and files a copy under its category, so a CDMA device fills
// attached_3G and leaves attached_4G at its default. These are copies: changing the device
// afterwards has no effect until With_Current is called again, and changing f.current does not
// change the attached copy.
Menu_Validation_Facts With_Current(Menu_Device_Facts d) {
  Menu_Validation_Facts f;
  // Both interfaces start out enabled, whatever the device's category, so a disabled item is not
  // owed to a missing interface. A test that wants an interface gone sets its status to 0.
  f.interface_Status_3G = 5;
  f.interface_Status_4G = 5;
  f.current = d;
  if (d.category == "CDMA Devices") f.attached_3G = d;
  if (d.category == "WiMAX") f.attached_4G = d;
  // Derived from the device so that the two facts cannot contradict each other in a state built
  // here.
  f.any_Valid_Connection = d.connected;
  return f;
}

// The position of a state is its identity: character i of each row in EveryItemInEveryState
// belongs to state i, and other tests pick states by index, such as States()[3] for an idle 3G
// modem. Append new states at the end and lengthen each row by one character; inserting one in the
// middle would silently shift the meaning of the indexes. Each call builds a new vector, so
// callers may change what they get.
std::vector<State> States() {
  std::vector<State> s;
  // Even without a device the interfaces count as enabled, so state 0 differs from the idle states
  // by the device alone.
  Menu_Validation_Facts none;
  none.interface_Status_3G = 5;
  none.interface_Status_4G = 5;
  s.push_back({"no device", none});                                    // 0
  s.push_back({"WiMAX idle", With_Current(WiMAX())});                  // 1
  s.push_back({"WiMAX connected", With_Current(Connected(WiMAX()))});  // 2
  s.push_back({"3G idle", With_Current(CDMA())});                      // 3
  s.push_back({"3G connected", With_Current(Connected(CDMA()))});      // 4
  Menu_Device_Facts oma = CDMA();
  oma.performing_OMA = true;
  s.push_back({"3G updating over OMA", With_Current(oma)});  // 5
  Menu_Validation_Facts airplane = With_Current(CDMA());
  airplane.airplane_Mode = 1;
  s.push_back({"3G idle in airplane mode", airplane});          // 6
  // Has the same facts as state 1, so a difference between columns 1 and 7 of the table comes from
  // the modal window alone.
  s.push_back({"modal dialog in front", With_Current(WiMAX()), true});  // 7
  Menu_Device_Facts dual = CDMA();
  dual.supports_Dual_Mode = true;
  Menu_Validation_Facts dual_Facts = With_Current(dual);
  // The dual-mode fact belongs to the situation and not to the device, so it has to be set after
  // With_Current has built the facts.
  dual_Facts.dual_Mode_Device_For_3G = true;
  s.push_back({"dual-mode modem on its 3G side", dual_Facts});  // 8
  Menu_Validation_Facts switching = With_Current(WiMAX());
  switching.switching_To_3g = true;
  s.push_back({"switching to 3G", switching});  // 9
  Menu_Device_Facts locked = CDMA();
  locked.modem_Locked = true;
  locked.will_Be_Locked = true;
  s.push_back({"3G modem locked", With_Current(locked)});  // 10
  Menu_Device_Facts fresh = CDMA();
  fresh.activated = false;
  s.push_back({"3G not activated", With_Current(fresh)});  // 11
  Menu_Device_Facts side = WiMAX();
  // The sibling is what makes switchToCDMA: available: its row has a T in this state and in no
  // other.
  side.has_Sibling = true;
  s.push_back({"WiMAX side with a 3G sibling", With_Current(side)});  // 12
  return s;
}

// Holds one registered controller over recording parts. The members are built in the order of
// their declaration, so the clock, loop and parts exist before the controller that uses them and
// outlive it.
class MenuValidation : public ::testing::Test {
 protected:
  MenuValidation() {
    // Gives the texts that the title tests expect for the device and lock items. The keys are
    // looked up by name, so a changed key here shows up as a wrong title and not as a wrong
    // enabled state.
    bundle.write("English.lproj/InfoPlist.strings",
                 "\"FILEMENU_DisableDevice\" = \"Disable Device\";\n"
                 "\"FILEMENU_EnableDevice\" = \"Enable Device\";\n"
                 "\"TOOLMENU_LockDevice\" = \"Lock Device\";\n"
                 "\"TOOLMENU_UnlockDevice\" = \"Unlock Device\";\n");
    // The standard defaults are shared between tests. A leftover Auto Connect or Disable Service
    // Updates would change ticks and enabled states, so each test starts with the three keys
    // absent.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Auto Connect");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Disable Service Updates");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Airplane Mode");
    // The controller every module reaches (the missing-work helper logs through it).
    controller.Register_As_Controller();
  }
  ~MenuValidation() override {
    // Some tests leave settings stored when they end, for example Disable Service Updates set to
    // true, so the keys are removed again for whatever test runs next.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Airplane Mode");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Auto Connect");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Disable Service Updates");
  }

  // Validates the item in the state; the item keeps the title and tick the rules gave it.
  bool Validate(const State& state, Menu_Item& item) {
    // The controller asks its parts for the facts while it validates, so they have to be in place
    // before the call. They stay there until the next Validate replaces them.
    parts.menu_Facts = state.facts;
    parts.key_Window_Modal = state.modal;
    return controller.validateMenuItem(item);
  }

  // The vendor name goes into the connection titles, which is why the tests expect "Connect to
  // Ostrowave 3G".
  app::testing::Test_Bundle bundle{"menu-validation", {{"ZV_FullVendorName", fnd::Value("Ostrowave")}}};
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  TarvelCMAppDelegate controller{parts, loop};
};

// Checks the answer for each pair of row and state. The modal column, index 7, shows that a dialog
// in front disables nearly everything: T remains there just for the automatic connection,
// toggle4g: and verifyTerminate:.
TEST_F(MenuValidation, EveryItemInEveryState) {
  // One character per state of States(), in order: T enabled, F disabled.
  struct Row {
    const char* action;
    int tag;
    const char* enabled;
  };
  // Read a row against the digits above it. For doEnableDisableDevice: the string FTFTFFTFTTFTT
  // has F at 0, 2, 4, 5, 7 and 10: no device, connected over WiMAX or 3G, updating over OMA, a
  // modal dialog, and a locked modem. In the other states the item is offered.
  const std::vector<Row> rows = {
      //                                         0123456789012
      {"doEnableDisableAutoConnect:", 0, /*    */ "TTTTTTTTTTTTT"},
      {"doEnableDisableDevice:", 0, /*         */ "FTFTFFTFTTFTT"},
      {"openSettingsWindow:", 25, /*           */ "TTTTTTTFTTFTT"},
      {"toggleAirplaneMode:", 1, /*            */ "FTTTTFTFTTFTT"},
      {"openLockUnlockWindow:", 20, /*         */ "FTFTFTFFTTTTT"},
      {"doShowProfiles:", 26, /*               */ "TTTTTTTFTTTTT"},
      {"doLoadSkin:", 28, /*                   */ "TTTTTTTFTTTTT"},
      {"showMyAccount:", 30, /*                */ "FFTFTFFFFFFFF"},
      {"doOMA:", 22, /*                        */ "FFFTFFFFTFFFF"},
      {"doActivateDevice:", 23, /*             */ "FFFFFFFFFFFTF"},
      {"toggle3GConnection:", 40, /*           */ "FFFTTTTFTFFTT"},
      {"toggle4GConnection:", 41, /*           */ "FTTFFFFFTFFFT"},
      {"switchToCDMA:", 0, /*                  */ "FFFFFFFFFFFFT"},
      {"switchToWiMAX:", 0, /*                 */ "FFFFFFFFTFFFF"},
      {"toggle3g:", 0, /*                      */ "FFFTFFFFFFFTF"},
      {"toggle4g:", 0, /*                      */ "FTFFFFFTFFFFT"},
      {"connectTo3g:", 0, /*                   */ "FTFTFTTFTFTTT"},
      {"connectTo4g:", 0, /*                   */ "FTFTFTTFTFTTT"},
      {"openUpdatePRLWindow:", 21, /*          */ "FFFTTFFFTFFTF"},
      {"rescan4G:", 35, /*                     */ "FTTFFFFFFTFFT"},
      {"doCustomizeButtons:", 31, /*           */ "FFFFFFFFFFFFF"},
      {"openWiFiInfoWindow:", 32, /*           */ "FFFFFFFFFFFFF"},
      {"openCredentialsWindow:", 34, /*        */ "FFFFFFFFFFFFF"},
      {"doCheckForUpdates:", 24, /*            */ "FFTFTFFFFFFFF"},
      {"openChangePINWindow:", 33, /*          */ "FFFTFTTFTFTTF"},
      {"openEventManagerWindow:", 27, /*       */ "TTTTTTTFTTTTT"},
      {"verifyTerminate:", 0, /*               */ "TTTTTTTTTTTTT"},
  };
  const std::vector<State> states = States();
  for (const Row& row : rows) {
    // Stops the test when a row and the states differ in length, because row.enabled[i] would
    // otherwise read past the end of a short row.
    ASSERT_EQ(std::string(row.enabled).size(), states.size()) << row.action;
    for (size_t i = 0; i < states.size(); ++i) {
      // Validation writes into the item, so each check gets a new one and no title or tick carries
      // over from the state before.
      Menu_Item item{row.action, row.tag, "", false};
      EXPECT_EQ(Validate(states[i], item), row.enabled[i] == 'T') << row.action << " in state " << i << " ("
                                                                   << states[i].name << ")";
    }
  }
}

// Titles are set even when the item comes out disabled. State 4 gives doEnableDisableDevice: the
// title "Disable Device", although the table has F for it there.
TEST_F(MenuValidation, TitlesAndTicks) {
  struct Case {
    // Index into States(), not a device state of its own.
    int state;
    const char* action;
    int tag;
    const char* title;
    bool ticked;
  };
  const std::vector<Case> cases = {
      {4, "doEnableDisableDevice:", 0, "Disable Device", false},  // connected: titled for disabling
      {3, "doEnableDisableDevice:", 0, "Disable Device", false},
      {6, "doEnableDisableDevice:", 0, "Enable Device", false},  // airplane mode on
      {0, "doEnableDisableDevice:", 0, "Enable Device", false},
      {6, "toggleAirplaneMode:", 1, "", true},
      {3, "toggleAirplaneMode:", 1, "", false},
      {3, "openLockUnlockWindow:", 20, "Lock Device", false},
      {10, "openLockUnlockWindow:", 20, "Unlock Device", false},
      {11, "doActivateDevice:", 23, "Activate Device\u2026", false},
      {3, "toggle3GConnection:", 40, "Connect to Ostrowave 3G", false},
      {4, "toggle3GConnection:", 40, "Disconnect from Ostrowave 3G", false},
      {1, "toggle4GConnection:", 41, "Connect to Ostrowave 4G", false},
      {2, "toggle4GConnection:", 41, "Disconnect from Ostrowave 4G", false},
      {3, "toggle3g:", 0, "Enable 3G", false},
      {4, "toggle3g:", 0, "Disable 3G", false},
      {1, "toggle4g:", 0, "Enable 4G", false},
      {2, "toggle4g:", 0, "Disable 4G", false},
      {8, "toggle4g:", 0, "Enable 4G", false},  // a dual-mode modem serves 3G
  };
  const std::vector<State> states = States();
  for (const Case& c : cases) {
    // Starts with an empty title and no tick, so an expected empty title, as for
    // toggleAirplaneMode:, means that the rules supplied no text.
    Menu_Item item{c.action, c.tag, "", false};
    // The answer is dropped on purpose, since the table in EveryItemInEveryState covers the
    // enabled states.
    Validate(states[c.state], item);
    EXPECT_EQ(item.title, c.title) << c.action << " in " << states[c.state].name;
    EXPECT_EQ(item.state_On, c.ticked) << c.action << " in " << states[c.state].name;
  }
}

// With auto-lock supported, the title follows auto_Lock_On and not will_Be_Locked. The two are
// given opposite values in both halves so that the title reveals which one was used: auto-lock on
// with will_Be_Locked false gives "Unlock Device", and the reverse gives "Lock Device". Without
// auto-lock support, state 10 shows will_Be_Locked leading to "Unlock Device".
TEST_F(MenuValidation, LockTitleFollowsAutoLockWhenSupported) {
  Menu_Device_Facts d = CDMA();
  d.supports_Auto_Lock = true;
  d.auto_Lock_On = true;
  d.will_Be_Locked = false;
  d.sim_Ok = false;
  Menu_Item item{"openLockUnlockWindow:", 20, "", false};
  EXPECT_FALSE(Validate({"auto-lock without SIM", With_Current(d)}, item));  // auto-lock needs the SIM
  EXPECT_EQ(item.title, "Unlock Device");
  // With the SIM in order the same item becomes available, and its old title has to be replaced by
  // the new one.
  d.sim_Ok = true;
  d.auto_Lock_On = false;
  d.will_Be_Locked = true;
  EXPECT_TRUE(Validate({"auto-lock off", With_Current(d)}, item));
  EXPECT_EQ(item.title, "Lock Device");
}

// The self-activation title needs both supports_DSA and the controller's switch. The steps try the
// device without the switch, then both, then the switch without the device, and the title must
// fall back in the last step although the item still carries the longer text.
TEST_F(MenuValidation, SelfActivationTitleNeedsTheDeviceAndTheSwitch) {
  Menu_Device_Facts d = CDMA();
  d.activated = false;
  d.supports_DSA = true;
  Menu_Item item{"doDeviceSelfActivation:", 23, "", false};
  Validate({"DSA device", With_Current(d)}, item);
  EXPECT_EQ(item.title, "Activate Device\u2026");
  // Stays on for the rest of the test, so the last step differs from the second by the device
  // alone.
  controller.Set_Device_Self_Activation_Enabled(true);
  EXPECT_TRUE(Validate({"DSA device", With_Current(d)}, item));
  EXPECT_EQ(item.title, "Device Self Activation\u2026");
  d.supports_DSA = false;
  Validate({"no DSA", With_Current(d)}, item);
  EXPECT_EQ(item.title, "Activate Device\u2026");
}

TEST_F(MenuValidation, SettingsTickAutoConnectAndStopServiceUpdates) {
  const State idle = States()[3];
  // Starts ticked, so finding it unticked proves that the rules cleared the tick and did not
  // merely leave it alone.
  Menu_Item auto_Connect{"doEnableDisableAutoConnect:", 0, "", true};
  EXPECT_TRUE(Validate(idle, auto_Connect));
  EXPECT_FALSE(auto_Connect.state_On);  // absent counts as off
  // Stored as the number 1 and not as a boolean; the tick has to accept that form.
  fnd::UserDefaults::standardUserDefaults().setObject("Auto Connect", fnd::Value(1));
  Validate(idle, auto_Connect);
  EXPECT_TRUE(auto_Connect.state_On);

  Menu_Item service_Update{"doOMA:", 22, "", false};
  EXPECT_TRUE(Validate(idle, service_Update));
  // The device facts are the same as in the check before, so the stored setting alone takes the
  // service update away.
  fnd::UserDefaults::standardUserDefaults().setBool("Disable Service Updates", true);
  EXPECT_FALSE(Validate(idle, service_Update));
}

// Each item checked here is enabled in the unchanged state: the table has T for
// toggle3GConnection: and doOMA: in state 3, and for toggle4GConnection: and connectTo4g: in state
// 1. The F therefore comes from the one change made.
TEST_F(MenuValidation, ModeTwoOfACategoryTakesItsItemsOut) {
  State s = States()[3];
  s.facts.mode_3G = 2;
  // The current device carries the mode of its category as a separate fact, so it has to be
  // changed along with mode_3G to keep the state consistent.
  s.facts.current.mode_Of_Category = 2;
  Menu_Item connect_3G{"toggle3GConnection:", 40, "", false};
  Menu_Item service_Update{"doOMA:", 22, "", false};
  EXPECT_FALSE(Validate(s, connect_3G));
  EXPECT_FALSE(Validate(s, service_Update));
  State w = States()[1];
  w.facts.mode_4G = 2;
  Menu_Item connect_4G{"toggle4GConnection:", 41, "", false};
  EXPECT_FALSE(Validate(w, connect_4G));
  // Without an enabled interface of the category, connecting to it is not offered.
  State no_Interface = States()[1];
  no_Interface.facts.interface_Status_4G = 0;
  Menu_Item connect_To_4G{"connectTo4g:", 0, "", false};
  EXPECT_FALSE(Validate(no_Interface, connect_To_4G));
}

// The handler acts on the key and still answers false, in each case of the table. What happened is
// therefore read from the recorded calls and from the count of termination requests.
TEST_F(MenuValidation, KeyEquivalentsMAndW) {
  struct Case {
    const char* name;
    bool main_Key;
    bool other_Key_Window;
    // Events of type 10 act; the key-up event, type 11, must not, or one keystroke would act
    // twice.
    int type;
    const char* characters;
    const char* expected_Call;  // "" for none
    // W on the main window asks the application to quit and records no close call, so it has to be
    // counted separately.
    int terminations;
  };
  const std::vector<Case> cases = {
      {"M with the main window key", true, false, 10, "m", "Miniaturize_Main_Window", 0},
      {"upper-case M", true, false, 10, "M", "Miniaturize_Main_Window", 0},
      {"M with another window key", false, true, 10, "m", "", 0},
      {"W with the main window key asks to quit", true, false, 10, "w", "", 1},
      {"W with another window key closes it", false, true, 10, "W", "Close_Key_Window", 0},
      {"W without any key window", false, false, 10, "w", "", 0},
      {"a key-up event", true, false, 11, "w", "", 0},
      {"two characters", true, false, 10, "mw", "", 0},
      {"another letter", true, false, 10, "q", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New parts and a new controller for each case, because the termination count and the
    // knowledge of which window is key would otherwise carry over.
    Recording_Controller_Parts p;
    TarvelCMAppDelegate ctl(p, loop);
    // The controller learns that the main window is key from this notification, while another key
    // window is reported by the parts.
    if (c.main_Key) ctl.windowDidBecomeKey();
    p.key_Window = c.other_Key_Window;
    // Drops whatever the notification recorded, so that the key event's own calls remain.
    p.calls.clear();
    EXPECT_FALSE(ctl.menuHasKeyEquivalent(c.type, c.characters));
    std::vector<std::string> expected;
    // An empty expected call leaves the list empty, which demands that neither window operation
    // ran.
    if (*c.expected_Call) expected.push_back(c.expected_Call);
    EXPECT_EQ(p.only({"Miniaturize_Main_Window", "Close_Key_Window"}), expected);
    EXPECT_EQ(ctl.Get_Termination_Requests(), c.terminations);
  }
}

// Follows a chosen item to the one operation it must cause. The two switching items read the
// stored setting and ask for its opposite: doEnableDisableDevice: requests airplane mode 1 when
// nothing is stored and 0 when Airplane Mode is 1.
TEST_F(MenuValidation, ChosenItemsReachTheirOperations) {
  struct Case {
    const char* action;
    const char* setting;  // a stored setting with the value 1 first ("" for none)
    const char* call;     // the recorded call, or the debug-log line
  };
  const std::vector<Case> cases = {
      {"toggleAirplaneMode:", "", "Device_Manager_Toggle_Airplane_Mode"},
      {"doEnableDisableDevice:", "", "Device_Manager_Set_Airplane_Mode_1"},
      {"doEnableDisableDevice:", "Airplane Mode", "Device_Manager_Set_Airplane_Mode_0"},
      {"doEnableDisableAutoConnect:", "", "Device_Manager_Set_Auto_Connect_YES"},
      {"doEnableDisableAutoConnect:", "Auto Connect", "Device_Manager_Set_Auto_Connect_NO"},
      {"rescan4G:", "", "Device_Manager_Reset_Search_Message_Toggle"},
      {"doShowProfiles:", "", "Show_Profiles_Window"},
      {"openPRLWindow:", "", "Open_Update_PRL_Window"},
      {"openERIWindow:", "", "Open_ERI_Window"},
      {"openSelectDeviceWindow:", "", "Run_Select_Device_Window"},
      {"doResetToFactorySettings:", "", "Device_Manager_Reset_To_Factory_Settings"},
      {"performMiniaturize:", "", "Miniaturize_Main_Window"},
      {"performClose:", "", "Close_Key_Window"},
      // An action no part of the program answers (the windows themselves are shown in
      // Linux_Controller_Parts_Menu_Actions_test).
      {"openNoSuchWindow:", "", "Menu action not available in this build : openNoSuchWindow:"},
  };
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // Gives performClose: a window to close.
  parts.key_Window = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.setting);
    // The case before may have stored a setting, and the next may depend on its absence, so both
    // are removed before the case's own is set.
    defaults.removeObjectForKey("Airplane Mode");
    defaults.removeObjectForKey("Auto Connect");
    if (*c.setting) defaults.setObject(c.setting, fnd::Value(1));
    parts.calls.clear();
    parts.log.clear();
    controller.Perform_Menu_Action({c.action, 0, "", false});
    // Calls and log lines are joined into one list and compared with a single entry. An action
    // that does its work and also logs itself as unavailable fails, and so does one that does
    // nothing.
    std::vector<std::string> happened = parts.calls;
    happened.insert(happened.end(), parts.log.begin(), parts.log.end());
    EXPECT_EQ(happened, std::vector<std::string>{c.call});
  }
  defaults.removeObjectForKey("Auto Connect");
}

// Before the main window exists the device actions do nothing; the device windows' actions, where
// no part opens device windows, are not reported as unknown.
TEST_F(MenuValidation, DeviceActionsWaitForTheMainWindow) {
  // Stands for the time before the main window exists. Neither a call nor a log line may come out,
  // so the actions are recognised and dropped quietly.
  parts.backpanel = false;
  for (const char* action : {"openPRLWindow:", "openERIWindow:", "openSelectDeviceWindow:", "doResetToFactorySettings:",
                             "launchBeaconry:", "doDisableCurrentDevcie:"}) {
    parts.calls.clear();
    parts.log.clear();
    controller.Perform_Menu_Action({action, 0, "", false});
    EXPECT_TRUE(parts.calls.empty()) << action << ::testing::PrintToString(parts.calls);
    EXPECT_TRUE(parts.log.empty()) << action << ::testing::PrintToString(parts.log);
  }
  parts.backpanel = true;
  // Now the main window is there but nothing opens device windows. The log alone is checked here,
  // because the point is that these actions are known.
  parts.device_Dialogs = nullptr;
  parts.log.clear();
  for (const char* action : {"openListWindow:", "openUpdatePRLWindow:", "openLockUnlockWindow:"})
    controller.Perform_Menu_Action({action, 0, "", false});
  EXPECT_TRUE(parts.log.empty()) << ::testing::PrintToString(parts.log);
}

// The number in the action is the transparency in percent, and the saved value is the opacity that
// remains: 80 gives 1 - 0.80 = 0.2, and 20 gives 0.8. The comparison allows 1e-5 because the
// values are floats.
TEST_F(MenuValidation, TransparencyItemsSetTheWindowOpacity) {
  struct Case {
    const char* action;
    float opacity;
  };
  for (const Case& c : std::vector<Case>{{"chooseTrans_80:", 0.2f}, {"chooseTrans_20:", 0.8f}, {"chooseTrans_Solid:", 1.0f}}) {
    controller.Perform_Menu_Action({c.action, 0, "", false});
    EXPECT_NEAR(controller.Get_Saved_Preference_Opacity(), c.opacity, 1e-5) << c.action;
  }
}

// The answer tells the caller whether another window took the close request; false means that
// there was none to close.
TEST_F(MenuValidation, CloseOtherWindowAnswersWhetherThereWasOne) {
  parts.key_Window = false;
  EXPECT_FALSE(controller.Close_Other_Frontmost_Key_Window());
  parts.key_Window = true;
  EXPECT_TRUE(controller.Close_Other_Frontmost_Key_Window());
}

// The device dialogs as the controller reaches them: every call recorded.
class Recording_Device_Dialogs : public pgs::Device_Dialogs {
 public:
  // The comma operator records the call first and then yields the answer, so the call is on the
  // list even when consent is refused.
  bool runModal_GPS_FUNC_PCA() override { return record("runModal_GPS_FUNC_PCA"), consent; }
  bool runModal_NMEA_PCA() override { return record("runModal_NMEA_PCA"), consent; }
  bool runModal_GPS_APPS_PCA() override { return record("runModal_GPS_APPS_PCA"), consent; }
  int doMasterLockModal(devices::DeviceController*) override { return record("doMasterLockModal"), 0; }
  // Records the action before judging it, so declined actions are listed too. True means that the
  // action was answered: names beginning with "open" are, except openAboutBox:, and others are
  // not.
  bool Perform_Window_Action(const std::string& action) override {
    record(action);
    return action.rfind("open", 0) == 0 && action != "openAboutBox:";
  }
  void record(const std::string& call) { calls.push_back(call); }
  std::vector<std::string> calls;
  bool consent = true;
};

// The dialogs live on this test's stack while the parts outlive them, so the pointer in the parts
// is set back to null before the test ends.
TEST_F(MenuValidation, ServiceCodesAndWindowActionsReachTheDeviceDialogs) {
  Recording_Device_Dialogs dialogs;
  parts.device_Dialogs = &dialogs;
  struct Case {
    const char* code;
    const char* action;
  };
  for (const Case& c : {Case{"##VOQE#", "openListWindow:"}, Case{"##QX#", "openIDWindow:"},
                        Case{"##ZUMO#", "openChangeAKeyWindow:"}, Case{"##GWB#", "openRTNWindow:"},
                        Case{"##FOLK#", "openDataWindow:"}, Case{"##WOVEN#", "openDebugWindow:"},
                        Case{"##TOH#", "openPRIWindow:"}}) {
    dialogs.calls.clear();
    // Dispatching just schedules the action on the run loop. Nothing may have reached the dialogs
    // when the call returns.
    controller.Dispatch_Service_Code(c.code);
    EXPECT_TRUE(dialogs.calls.empty()) << "performed after a delay of 0";
    // Advancing by zero seconds runs what is already due, including an action scheduled with a
    // delay of 0.
    clock->advance(0.0);
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{c.action}) << c.code;
  }
  // An unknown code is only logged; the menu's lock item reaches the dialogs.
  dialogs.calls.clear();
  controller.Dispatch_Service_Code("##NOPE#");
  clock->advance(0.0);
  EXPECT_TRUE(dialogs.calls.empty());
  // Menu actions go through directly, so the clock is not advanced before the check.
  controller.Perform_Menu_Action({"openLockUnlockWindow:", 0, "", false});
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"openLockUnlockWindow:"});
  // The device information window (the modem information button's action) too.
  dialogs.calls.clear();
  controller.openMobileInfoWindow();
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"openMobileInfoWindow:"});

  // A refusal has to come back through the controller unchanged.
  dialogs.consent = false;
  EXPECT_FALSE(controller.runModal_GPS_FUNC_PCA());
  // The 0 is the dialogs' own answer; without dialogs the controller answers -1, so callers can
  // tell the two apart.
  EXPECT_EQ(controller.doMasterLockModal(nullptr), 0);
  parts.device_Dialogs = nullptr;
  EXPECT_EQ(controller.doMasterLockModal(nullptr), -1) << "no dialogs: the action does not go on";
}

}  // namespace
