// The controller's role operations: switching a dual-mode modem (also through the WiMAX role the
// WiMAX controller asks), service updates after the user's confirmation, activation without a
// device, the firmware/PRL busy counter, texts with the vendor name put in, and the forwarders to
// the main window view, the drawer manager and the sound output.

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "foundation/Clock.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Lends its address to kDevice, which the tests pass through the controller as a device handle. No
// DeviceController exists at that address, so code reached with it may compare it or pass it on
// but must not call into it.
int device_Storage;
devices::DeviceController* const kDevice = reinterpret_cast<devices::DeviceController*>(&device_Storage);

// Takes its texts from a map filled by each test, so that expected messages do not depend on a
// strings file. A missing key gives "#####", which makes a forgotten text easy to spot in a
// failure.
class Roles_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  std::map<std::string, std::string> texts;
  std::string Get_Multilanguage_String(const std::string& key) override {
    auto it = texts.find(key);
    return it == texts.end() ? "#####" : it->second;
  }
};

class ControllerRoles : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  // Held by pointer so that a test can replace it with a new one and start from untouched
  // counters. It is declared after the parts and the loop it refers to.
  std::unique_ptr<Roles_Controller> controller = std::make_unique<Roles_Controller>(parts, loop);

  // Narrows the recorded calls to those that make up a switch, so other calls made along the way
  // do not disturb the comparison.
  std::vector<std::string> Switch_Calls() const {
    return parts.only({"Device_Manager_Set_Switching_To_3g_YES", "Backpanel_Select_Mode_1", "Backpanel_Select_Mode_2",
                       "Backpanel_Set_Dominate_Auto_Technology_1", "Backpanel_Set_Dominate_Auto_Technology_2",
                       "Backpanel_Select_Auto_Mode_Preferring_1", "Backpanel_Select_Auto_Mode_Preferring_2"});
  }
};

// In the calls, 1 stands for the 4G side and 2 for the 3G side.
struct Switch_Case {
  const char* name;
  bool to_3G;
  bool panel_Swap_Allowed;
  bool backpanel;
  std::vector<std::string> expected;
};

// When panels may be swapped, the mode is selected directly. Otherwise the automatic mode is
// chosen with a preference for the wanted side, and the main view is told the dominant technology
// first. The switching flag is raised on the way to 3G alone.
TEST_F(ControllerRoles, SwitchingADualModeModemFollowsThePanelSwapRule) {
  const Switch_Case cases[] = {
      {"3G with panel swap", true, true, true, {"Device_Manager_Set_Switching_To_3g_YES", "Backpanel_Select_Mode_2"}},
      {"3G in the automatic mode",
       true,
       false,
       true,
       {"Device_Manager_Set_Switching_To_3g_YES", "Backpanel_Set_Dominate_Auto_Technology_2",
        "Backpanel_Select_Auto_Mode_Preferring_2"}},
      {"3G without a view: the dominant technology is not set",
       true,
       false,
       false,
       {"Device_Manager_Set_Switching_To_3g_YES", "Backpanel_Select_Auto_Mode_Preferring_2"}},
      {"4G with panel swap: the switching flag is not touched", false, true, true, {"Backpanel_Select_Mode_1"}},
      {"4G in the automatic mode",
       false,
       false,
       true,
       {"Backpanel_Set_Dominate_Auto_Technology_1", "Backpanel_Select_Auto_Mode_Preferring_1"}},
  };
  for (const Switch_Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.calls.clear();
    parts.panel_Swap_Allowed = c.panel_Swap_Allowed;
    // Without the main view the step that addresses it is left out, while the automatic mode is
    // still selected.
    parts.backpanel = c.backpanel;
    if (c.to_3G) controller->switchToCDMA();
    else controller->switchToWiMAX();
    EXPECT_EQ(Switch_Calls(), c.expected);
  }
}

// The WiMAX controller knows just a role interface and no controller class. Registration is what
// makes Controller_Role find this object, so it has to come first.
TEST_F(ControllerRoles, TheWiMAXControllerReachesTheSwitchThroughItsRole) {
  controller->Register_As_Controller();
  app::Controller_WiMAX_Services* role = app::Controller_Role<app::Controller_WiMAX_Services>();
  ASSERT_NE(role, nullptr);
  parts.panel_Swap_Allowed = true;
  role->switchToWiMAX();
  EXPECT_EQ(Switch_Calls(), std::vector<std::string>{"Backpanel_Select_Mode_1"});

  // The fall-back to 3G comes through the device role.
  parts.calls.clear();
  // The same controller answers for a different role here, and the call must lead to the same
  // switch as a direct one.
  app::Controller_Role<app::Controller_Device_Services>()->switchToCDMA();
  EXPECT_EQ(Switch_Calls(),
            (std::vector<std::string>{"Device_Manager_Set_Switching_To_3g_YES", "Backpanel_Select_Mode_2"}));
}

// The value -7 cannot be mistaken for a result: finding it again shows that the output was not
// written when the answer is false.
TEST_F(ControllerRoles, ImageStatesComeFromTheViewAndAreLeftAloneWithoutOne) {
  int32_t states = -7;
  parts.image_States = std::nullopt;
  EXPECT_FALSE(controller->Get_Total_Abstract_States_For_Image_In_Panel("signal", &states));
  EXPECT_EQ(states, -7);
  parts.image_States = 6u;
  EXPECT_TRUE(controller->Get_Total_Abstract_States_For_Image_In_Panel("signal", &states));
  EXPECT_EQ(states, 6);
  // The parts still hold the value 6, so the refusal comes from the missing view and not from a
  // missing state.
  parts.backpanel = false;
  states = -7;
  EXPECT_FALSE(controller->Get_Total_Abstract_States_For_Image_In_Panel("signal", &states));
  EXPECT_EQ(states, -7);
}

struct Update_Case {
  const char* name;
  // The alert's answer as the parts return it: 0 confirms and 1 cancels.
  int alert_Answer;
  bool starts;
};

// Both kinds of update ask first, so two alerts appear whether or not the user agrees; the answer
// decides just whether the update starts. The vendor name replaces %@ in the text.
TEST_F(ControllerRoles, ServiceUpdatesStartOnlyAfterTheUserConfirms) {
  controller->texts["SERVICE_UPDATE"] = "Update %@ now?";
  controller->Register_As_Controller();  // the network service text is looked up through it
  const Update_Case cases[] = {{"confirmed", 0, true}, {"cancelled", 1, false}};
  for (const Update_Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.calls.clear();
    parts.alerts.clear();
    parts.alert_Answer = c.alert_Answer;
    controller->doOMA();
    controller->doIOTA(kDevice);
    // Stops here if an alert is missing, because the next lines index into the list.
    ASSERT_EQ(parts.alerts.size(), 2u);
    EXPECT_EQ(parts.alerts[0].message, "Update Notification");
    EXPECT_EQ(parts.alerts[0].informative, "Update Unknown now?");  // no Info.plist here
    EXPECT_EQ(parts.count("Device_Manager_Start_OMA_Type_1"), c.starts ? 1 : 0);
    EXPECT_EQ(parts.count("Device_Manager_Start_IOTA"), c.starts ? 1 : 0);
  }
}

// With a device nothing is shown. With null the note appears, its heading made from the text
// "Note" with " :" added.
TEST_F(ControllerRoles, ManualActivationWithoutADeviceShowsTheNoDeviceNote) {
  controller->texts["kNote"] = "Note";
  controller->texts["kNoDeviceForCommandAlert"] = "No device";
  controller->doManualActivateDevice(kDevice);
  EXPECT_TRUE(parts.alerts.empty());
  controller->doManualActivateDevice(nullptr);
  ASSERT_EQ(parts.alerts.size(), 1u);
  EXPECT_EQ(parts.alerts[0].message, "Note :");
  EXPECT_EQ(parts.alerts[0].informative, "No device");
}

// supports_IOTA is a number and not a flag: 24 leads to IOTA after a confirmation even on a device
// that is not activated, while 1 needs an activated device and asks nothing.
struct Activation_Case {
  const char* name;
  bool supports_OMA;
  int supports_IOTA;
  bool activated;
  std::vector<std::string> expected;
  std::size_t alerts;
};

// OMA is taken when the device supports it, otherwise the IOTA value and the activation state
// decide. The last case falls through to manual activation, which is silent for a device that is
// present, so neither a call nor an alert is expected.
TEST_F(ControllerRoles, ActivationChoosesOMAOrIOTAByWhatTheDeviceSupports) {
  const Activation_Case cases[] = {
      {"OMA after confirmation", true, 0, false, {"Device_Manager_Start_OMA_Type_1"}, 1},
      {"IOTA 24 after confirmation", false, 24, false, {"Device_Start_IOTA"}, 1},
      {"IOTA at once when activated", false, 1, true, {"Device_Start_IOTA"}, 0},
      {"not activated: manual activation, which does nothing with a device", false, 1, false, {}, 0},
  };
  for (const Activation_Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.calls.clear();
    parts.alerts.clear();
    parts.activation.supports_OMA = c.supports_OMA;
    parts.activation.supports_IOTA = c.supports_IOTA;
    parts.activation.is_Activated = c.activated;
    controller->doDeviceSelfActivation(kDevice);
    // Whether the device supports self-activation is asked once in each case, whichever way is
    // then chosen.
    EXPECT_EQ(parts.count("Device_Manager_Device_Supports_DSA"), 1);
    EXPECT_EQ(parts.only({"Device_Manager_Start_OMA_Type_1", "Device_Start_IOTA"}), c.expected);
    EXPECT_EQ(parts.alerts.size(), c.alerts);
  }
}

TEST_F(ControllerRoles, TheFirmwareOrPrlBusyCounterNeverGoesBelowZero) {
  EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
  // Decrementing at zero must be ignored. If it went to -1, the increment after it would give 0
  // and the update in progress would look finished.
  controller->Decrement_Prl_Or_Firmware_Busy_Counter();
  controller->Increment_Prl_Or_Firmware_Busy_Counter();
  EXPECT_TRUE(controller->Determine_Updating_Firmware_Or_Prl());
  controller->Decrement_Prl_Or_Firmware_Busy_Counter();
  EXPECT_FALSE(controller->Determine_Updating_Firmware_Or_Prl());
}

// Results 2 and 3 are final, written or failed, while 0 reports that writing has begun.
struct Prl_Case {
  const char* name;
  int result;
  bool from_Device_Manager;
  bool device_Busy;
  bool still_Busy;
};

// The counter goes down just when three things hold together: the result is final, it comes from
// the device manager, and the device was marked busy. Each of the last three cases breaks one of
// them, and the counter stays at 1. The result itself is kept in each case.
TEST_F(ControllerRoles, APrlResultFromTheDeviceManagerEndsTheBusyDevicesUpdate) {
  const Prl_Case cases[] = {
      {"written", 2, true, true, false},
      {"failed", 3, true, true, false},
      {"write started", 0, true, true, true},
      {"not from the device manager", 2, false, true, true},
      {"device not busy", 2, true, false, true},
  };
  for (const Prl_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller resets the busy counter, which a case ending in the busy state leaves at 1.
    controller = std::make_unique<Roles_Controller>(parts, loop);
    // Lets the parts report whether there was a busy mark on a device to clear.
    parts.update_Marks_Cleared = c.device_Busy;
    controller->Increment_Prl_Or_Firmware_Busy_Counter();
    controller->Set_Prl_Update_Recent_Result(c.result, c.from_Device_Manager);
    EXPECT_EQ(controller->Get_Prl_Update_Recent_Result(), c.result);
    EXPECT_EQ(controller->Determine_Updating_Firmware_Or_Prl(), c.still_Busy);
  }
}

TEST_F(ControllerRoles, TheVendorNameIsPutIntoTheText) {
  controller->texts["Container_String"] = "%@ Mobile Broadband";
  // Without the Info.plist key the name is "Unknown".
  EXPECT_EQ(controller->Get_Multilanguage_String_Insert_Vender_Name("Container_String"), "Unknown Mobile Broadband");
  // A text without %@ comes back as it is, here the mark for a missing key.
  EXPECT_EQ(controller->Get_Multilanguage_String_Insert_Vender_Name("missing"), "#####");
}

// Calls to the main view are dropped quietly while it does not exist and are passed on once it
// does. Running the same two calls in both situations shows that nothing is queued: the second
// round records exactly two entries.
TEST_F(ControllerRoles, ForwardersReachTheViewTheDrawerAndTheSoundOutput) {
  parts.calls.clear();
  parts.backpanel = false;
  controller->Recognize_New_Device_States_And_Reorg_Views();
  controller->Set_Main_Window_Dominate_Auto_Technology(2);
  EXPECT_TRUE(parts.calls.empty());
  parts.backpanel = true;
  controller->Recognize_New_Device_States_And_Reorg_Views();
  controller->Set_Main_Window_Dominate_Auto_Technology(2);
  EXPECT_EQ(parts.calls, (std::vector<std::string>{"Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views",
                                                   "Backpanel_Set_Dominate_Auto_Technology_2"}));

  EXPECT_FALSE(controller->Has_Dropdown_Drawer_Manager());
  parts.drawer_Manager = true;
  EXPECT_TRUE(controller->Has_Dropdown_Drawer_Manager());
  controller->Perform_Action_Programmable_Apps_Icons_Network_Ready(3);
  EXPECT_EQ(parts.count("Drawer_Launch_0_3"), 1);

  controller->Play_Sound_File("/sounds/Connected.wav");
  EXPECT_EQ(parts.sounds, std::vector<std::string>{"/sounds/Connected.wav"});
}

// Comparing the whole list also proves that each action opens its one window and does nothing else
// that is recorded.
TEST_F(ControllerRoles, SettingsAndEventHistoryOpenTheirWindows) {
  parts.calls.clear();
  controller->openSettingsWindow();
  controller->openEventManagerWindow();
  EXPECT_EQ(parts.calls, (std::vector<std::string>{"Open_Settings_Window", "Open_Event_History_Window"}));
}

}  // namespace

namespace {

TEST_F(ControllerRoles, TheUpdateDebuggingActionsOpenTheUpdateWindows) {
  parts.calls.clear();
  controller->Reveal_Window_For_CCS_Override();
  controller->Reveal_Debug_Windows_For_CCS_User_Accept();
  EXPECT_EQ(parts.calls, (std::vector<std::string>{"Reveal_CCS_Override_Dialog", "Reveal_Debug_CCS_User_Accept_Windows"}));
}

// A result of 2000 skips the list and 2001 does not; 0 skips it and cancels as well, and -1 skips
// it without cancelling.
struct Accept_Case {
  int dialog_Result;
  bool skip_List, cancel;
};

TEST_F(ControllerRoles, TheUpdatesFoundDialogsResultBecomesTheSkipAndCancelAnswers) {
  for (const Accept_Case& c : {Accept_Case{2000, true, false}, Accept_Case{2001, false, false}, Accept_Case{0, true, true},
                               Accept_Case{-1, true, false}}) {
    parts.accept_Dialog_Result = c.dialog_Result;
    parts.calls.clear();
    // Cancel starts as the opposite of what is expected, so the check fails if the controller does
    // not write the output.
    bool skip = false, cancel = !c.cancel;
    controller->Reveal_Window_For_CCS_User_Accept(&skip, 2, 5, &cancel);
    EXPECT_EQ(skip, c.skip_List) << c.dialog_Result;
    EXPECT_EQ(cancel, c.cancel) << c.dialog_Result;
    EXPECT_EQ(parts.only({"Run_CCS_User_Accept_Dialog 2 5"}).size(), 1u);
  }
  // A caller that does not want the answers may pass null for both, and the dialog still has to
  // run without a failure.
  controller->Reveal_Window_For_CCS_User_Accept(nullptr, 0, 1, nullptr);  // the outputs may be absent
}

// Follows one selection window through its life: no window, opened, a final button recorded, a
// failed transfer, the message erased, closed. The return value says whether a window is kept;
// ready and button describe the final message and change independently of it.
TEST_F(ControllerRoles, TheSelectionWindowsResultIsKeptUntilTheNextWindowOrZap) {
  bool active = true, ready = true;
  std::int32_t button = 7;
  // Without a window the outputs are still written, so the values set before the call must be gone
  // afterwards.
  EXPECT_FALSE(controller->Get_Window_For_CCS_User_Selection_Info(&active, &ready, &button));
  EXPECT_FALSE(active);
  EXPECT_FALSE(ready);
  EXPECT_EQ(button, 0);
  bool process = false, old = false;
  controller->Reveal_Window_For_CCS_User_Selection(nullptr, 1, 3, &process, &old);
  EXPECT_TRUE(process);
  EXPECT_TRUE(old);
  EXPECT_EQ(parts.only({"Open_CCS_User_Selection_Window 1 3"}).size(), 1u);
  // Erasing the message keeps the window: it is still active, but not ready until a button is
  // recorded.
  controller->Zap_Final_User_Message_For_CCS_User_Selection(true);
  EXPECT_TRUE(controller->Get_Window_For_CCS_User_Selection_Info(&active, &ready, &button));
  EXPECT_TRUE(active);
  EXPECT_FALSE(ready);
  controller->Record_Final_User_Message_For_CCS_User_Selection(3010);
  EXPECT_TRUE(controller->Get_Window_For_CCS_User_Selection_Info(&active, &ready, &button));
  EXPECT_TRUE(ready);
  EXPECT_EQ(button, 3010);
  // A failed transfer reaches the window's rows; a user who then wants everything aborted aborts it.
  parts.selection_Full_Abort = true;
  app::Update_Selection_Failure failure;
  failure.semi_Unique_Identifier = 42;
  controller->Set_Window_For_CCS_User_Selection_Failed(failure);
  EXPECT_EQ(parts.only({"Show_CCS_User_Selection_Window_Failure 42", "Abort_Update_Transfers 42"}),
            (std::vector<std::string>{"Show_CCS_User_Selection_Window_Failure 42", "Abort_Update_Transfers 42"}));
  controller->Zap_Final_User_Message_For_CCS_User_Selection(false);
  EXPECT_TRUE(controller->Get_Window_For_CCS_User_Selection_Info(&active, &ready, &button));  // the window is still kept
  EXPECT_FALSE(ready);
  EXPECT_EQ(button, 0);
  controller->Close_Window_For_CCS_User_Selection_If_Open();
  // After closing there is no window to report on, and the three outputs may be null.
  EXPECT_FALSE(controller->Get_Window_For_CCS_User_Selection_Info(nullptr, nullptr, nullptr));
  // Without a window nothing is shown.
  parts.calls.clear();
  controller->Set_Window_For_CCS_User_Selection_Failed(failure);
  EXPECT_TRUE(parts.only({"Show_CCS_User_Selection_Window_Failure 42"}).empty());
}

}  // namespace
