// The device status push: what the main window is given for every connection state, for the
// conditions that come before the state (resets, IOTA, OMA phases, airplane mode, lock, radio
// off), and without a ready device; the OMA phase texts and the roaming-indicator lines.

#include "devices/Device_Status_Texts.h"

#include <gtest/gtest.h>

#include <map>

#include "devices/DeviceController.h"
#include "devices/tests/support/Device_Status_Host_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

namespace {

using namespace devices;

// What the back panel was given, per technology; the texts are the keys in brackets.
class Recording_Host : public Device_Status_Host_Defaults {
 public:
  // The fields start empty, so an expected value is met only if the push really wrote it. A field
  // that was never written compares unequal to a text, a number or an action.
  struct Panel {
    std::optional<std::string> text, service;
    std::optional<Connect_Button_Action> action;
    std::optional<int> graphic;
    bool locked = false;
  };
  // Keyed by the technology number the push passes. Reading with [] creates the entry, so a test
  // that wants to prove a technology was left alone has to use count().
  std::map<int, Panel> panels;
  std::optional<int> led;
  // Like the LED this is one value for the window, not one per technology. Being optional, it also
  // tells "told no" from "never told": comparing it with false fails if the call did not come.
  std::optional<bool> possible;
  DeviceController* possibleDevice = nullptr;
  // Keeps the icon numbers in call order, so a second or an unexpected update changes the compared
  // list and fails the test.
  std::vector<int> icons;
  // Counts each call of the setter below, whatever text it was given. The tests compare the number
  // of calls, not the stored value.
  int clearedMessage = 0;
  // State.
  bool airplane = false, airplaneSetting = false, omaMessage = false, resetting = false, afterOMA = false, beforeOMA = false;
  bool quick = false, waitWiMAX = false, wait3g = false, waitReset = false, quitting = false;
  std::uint32_t omaType = 0;
  // Left unset, the interface tree has no answer for the device's category. The value 0 is what
  // the tests use for a category that is switched off.
  std::optional<int> treeStatus;
  std::optional<std::string> stored;

  bool airplaneMode() override { return airplane; }
  bool airplaneModeSetting() override { return airplaneSetting; }
  std::optional<std::string> disconnectedStatusMessage() override { return stored; }
  void setDisconnectStatusMessage(const std::optional<std::string>& m) override {
    stored = m;
    ++clearedMessage;
  }
  std::optional<int> interfaceStatus(const std::string&) override { return treeStatus; }
  bool displayOMAMessage() override { return omaMessage; }
  std::uint32_t displayOMAMessageType() override { return omaType; }
  bool deviceResetting() override { return resetting; }
  bool resettingAfterOMA() override { return afterOMA; }
  bool resettingBeforeOMA() override { return beforeOMA; }
  bool quickCancelConnect() override { return quick; }
  bool isWaitingForWiMAX() override { return waitWiMAX; }
  bool isWaitingFor3g() override { return wait3g; }
  bool isWaitingForReset() override { return waitReset; }
  bool appQuitting() override { return quitting; }
  fnd::Value findProfileForTechnology(const std::string&, bool) override { return fnd::Value(); }
  void updateApplicationIcon(int n) override { icons.push_back(n); }
  // Two keys return a text with a %@ placeholder, so that the tests see which name is filled in.
  // The rest return the key in brackets, and the three text sources use different brackets: an
  // expected "<...>", "[...]" or "{...}" therefore also proves which source was asked.
  std::string infoPlistText(const std::string& key) override {
    if (key == "SDS_ConnectedTo") return "Connected to %@";
    if (key == "SDS_Idle") return "Ready on %@";
    return "<" + key + ">";
  }
  std::string multilanguageText(const std::string& key) override { return "[" + key + "]"; }
  std::string vendorText(const std::string& key) override { return "{" + key + "}"; }
  // Differs from the product name on purpose of comparison: the idle text must carry "Net", while
  // the connected text must carry "Status Modem".
  std::string networkServiceName() override { return "Net"; }
  void Update_Connection_Status_Text(const std::string& t, int tech) override { panels[tech].text = t; }
  void Update_Service_Status_Text(const std::string& t, int tech) override { panels[tech].service = t; }
  // The controller argument is dropped here, so the tests check the action and the technology but
  // not the target of the button.
  void Connect_Action_And_Target_For_Connect_Button_Grouping(DeviceController*, Connect_Button_Action a, int tech) override {
    panels[tech].action = a;
  }
  void Change_Connection_Status_13_State_Graphics(int g, int tech) override { panels[tech].graphic = g; }
  void Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(int l) override { led = l; }
  void Set_GUI_States_Internet_Connectivity_Possible(bool p, DeviceController* d) override {
    possible = p;
    possibleDevice = d;
  }
  void Change_State_Indicating_Idle_Device_Locked(int tech) override { panels[tech].locked = true; }
};

// Answers the questions the push asks from plain fields. With the defaults below it is a started,
// activated, enabled, unlocked single-mode modem, so a test changes just the field it is about.
class Status_Device : public DeviceController {
 public:
  using DeviceController::DeviceController;
  bool started = true, activated = true, enabled = true, locked = false, dual = false, dsa = false;
  std::optional<std::string> nai = std::string("user@realm");
  // Writes the state directly instead of going through setConnectionState, so a test can jump
  // between states in any order without the setter's side effects. The time stamp is renewed with
  // it, which makes the state look freshly entered.
  void force(int state) {
    mConnectionState = state;
    mTimeOfLastStateChange = tickCount();
  }
  void setIOTA(bool on) { mPerformingIOTA = on; }
  // The flag and the phase are separate fields in the base class and have to be set together: the
  // phase picks the text, the flag says that an update is running.
  void setOMA(bool on, int phase) {
    mPerformingOMA = on;
    mOMAPhase = phase;
  }
  // Two independent facts: the first makes the push show the activating text, the second offers
  // the self-activation button on a device that is not activated.
  void setDSA(bool performing, bool activatable) {
    mPerformingDeviceSelfActivation = performing;
    mIsActivatableViaDSA = activatable;
  }
  bool isSDKStarted() override { return started; }
  bool isActivated() override { return activated; }
  bool isEnabled() override { return enabled; }
  bool isModemLocked() override { return locked; }
  bool supportsDualMode() override { return dual; }
  std::optional<std::string> getNai() override { return nai; }
  // Carries a placeholder as well. The expected "dialing Status Modem" shows that the push, not
  // the device, fills in the product name.
  std::string connectingStatusText() override { return "dialing %@"; }
  std::string searchingStatusText(bool) override { return "searching"; }
  std::string serviceTypeShortString() override { return "EVDO"; }
};

class Status_Push : public ::testing::Test {
 protected:
  void SetUp() override {
    device = std::make_shared<Status_Device>(&loop);
    device->setProductName(std::string("Status Modem"));
  }
  // Technology 2 is the panel the single-mode test device reports to. The call creates the entry
  // if the push did not, and its fields are then empty.
  Recording_Host::Panel& panel() { return host.panels[2]; }
  // The clock comes before the loop because the loop is built from it. The device comes last, so
  // that it is destroyed before the host and the loop it points to.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Host host;
  std::shared_ptr<Status_Device> device;
};

using A = Connect_Button_Action;

// One device goes through the whole table, which works because force() accepts any state after any
// other. Each row checks the complete set of calls for its state, including the icon updates that
// must not happen.
TEST_F(Status_Push, EveryConnectionState) {
  struct Case {
    int state;
    const char* text;
    A action;
    int graphic;
    int led;
    bool possible;
    std::vector<int> icons;
  } cases[] = {
      {kStateIdle, "Ready on Net", A::UserConnect, 0, 1, false, {}},
      {kStateConnecting, "dialing Status Modem", A::UserDisconnect, 8, 2, false, {1}},
      {kStateConnected, "Connected to Status Modem", A::UserDisconnect, 4, 3, true, {2}},
      {kStateDisconnecting, "<SDS_Disconnecting>", A::None, 8, 1, false, {3}},
      {kStateDisconnected, "<SDS_Disconnected>", A::None, 8, 1, false, {4}},
      {kStateSDKStartup, "<SDS_StartSDK>", A::None, 3, 1, false, {}},
      {kStateSDKShutdown, "<SDS_StopSDK>", A::None, 3, 1, false, {}},
      {kStateNoDevice, "[SDS_NoDeviceOstrowave]", A::None, 3, 0, false, {}},
      {kStateAuthentication, "<SDS_DeviceAuth>", A::UserDisconnect, 8, 2, false, {}},
      {kStateGettingIP, "<SDS_DeviceGettingIP>", A::UserDisconnect, 8, 2, false, {}},
      {kStateSearchingForNetwork, "searching", A::None, 8, 1, false, {10}},
      {kStateNotReady, "searching", A::None, 8, 1, false, {11}},
  };
  for (const Case& c : cases) {
    // A new host per row drops what the previous push recorded. Otherwise a call missing in this
    // row could be hidden by the value of the row before.
    host = Recording_Host();
    device->force(c.state);
    Device_Status_Texts::showDeviceStatus(device.get(), host);
    const std::string what = DeviceController::stringForState(c.state);
    EXPECT_EQ(panel().text, c.text) << what;
    EXPECT_EQ(panel().service, "EVDO") << what;
    EXPECT_EQ(panel().action, c.action) << what;
    EXPECT_EQ(panel().graphic, c.graphic) << what;
    EXPECT_EQ(host.led, c.led) << what;
    EXPECT_EQ(host.possible, c.possible) << what;
    // The device is handed over in each state, also where the connection is not possible, so the
    // window gets the pointer together with a "no".
    EXPECT_EQ(host.possibleDevice, device.get()) << what;
    EXPECT_EQ(host.icons, c.icons) << what;
    // Only the disconnect states keep a stored disconnect message.
    const bool keeps = c.state == kStateDisconnecting || c.state == kStateDisconnected;
    // Idle, for example, must call the setter exactly once, while disconnecting must leave it
    // alone, because the stored text is still to be shown in the disconnected state.
    EXPECT_EQ(host.clearedMessage, keeps ? 0 : 1) << what;
    // Uses count() because [] would create the entry it asks about. A single-mode device must not
    // touch the panel of technology 1.
    EXPECT_FALSE(host.panels.count(1)) << what;
  }
}

// Without the stored text the same state shows "<SDS_Disconnected>", as the table above has it.
// The network's own message takes its place.
TEST_F(Status_Push, StoredDisconnectMessageWins) {
  host.stored = "Dropped by the network";
  device->force(kStateDisconnected);
  Device_Status_Texts::showDeviceStatus(device.get(), host);
  EXPECT_EQ(panel().text, "Dropped by the network");
}

// Each row starts from an idle device, which alone would give "Ready on Net", the connect button
// and graphic 0. A differing result therefore comes from the prepared condition. The quick cancel
// row shows this well: the state is still idle, yet the dialing text and a disconnect button
// appear, with LED 1 instead of the 2 of a real connecting state.
TEST_F(Status_Push, ConditionsBeforeTheConnectionState) {
  struct Case {
    const char* what;
    std::function<void(Status_Device&, Recording_Host&)> prepare;
    std::string text;
    A action;
    int graphic;
    int led;
    // Tells whether the call for an idle locked device was made. The two radio-off rows expect it
    // too, not just the locked modem.
    bool locked;
    std::string service;
  } cases[] = {
      {"waiting for a reset", [](Status_Device&, Recording_Host& h) { h.waitReset = true; }, "<SDS_DeviceResetting>", A::None, 3, 1, false, "EVDO"},
      {"IOTA without OTASP", [](Status_Device& d, Recording_Host&) { d.setIOTA(true); }, "{SDS_UpdatingIOTA}", A::None, 3, 1, false, "EVDO"},
      {"self-activation", [](Status_Device& d, Recording_Host&) { d.setDSA(true, false); }, "{SDS_Activating}", A::None, 3, 1, false, "EVDO"},
      {"OMA phase 2 runs: cancel button", [](Status_Device& d, Recording_Host&) { d.setOMA(true, 2); },
       "<SDS_UpdatingOMA_Ostro>", A::CancelOMA, 8, 1, false, "EVDO"},
      {"OMA message of phase 10: no button", [](Status_Device&, Recording_Host& h) { h.omaMessage = true; h.omaType = 10; },
       "<SDS_UpdatingOMA_PRL_Success>", A::None, 99, 1, false, ""},
      {"airplane mode", [](Status_Device&, Recording_Host& h) { h.airplaneSetting = true; }, "<SDS_AirplaneMode>", A::None, 99, 0, false, "EVDO"},
      {"locked modem", [](Status_Device& d, Recording_Host&) { d.locked = true; }, "<SDS_DeviceLocked>", A::None, 99, 0, true, ""},
      {"radio off", [](Status_Device& d, Recording_Host&) { d.enabled = false; }, "<SDS_DeviceRadioOff>", A::None, 99, 0, true, "EVDO"},
      {"radio off while switching to 3G", [](Status_Device& d, Recording_Host& h) { d.enabled = false; h.wait3g = true; },
       "[SDS_SwitchingTo3G]", A::None, 99, 0, true, "EVDO"},
      {"not activated but self-activatable", [](Status_Device& d, Recording_Host&) { d.activated = false; d.setDSA(false, true); },
       "<SDS_NotActive>", A::DoDeviceSelfActivation, 12, 1, false, ""},
      {"not activated", [](Status_Device& d, Recording_Host&) { d.activated = false; }, "<SDS_NotActive>", A::None, 99, 1, false, ""},
      {"no valid NAI while resetting for OMA", [](Status_Device& d, Recording_Host& h) { d.nai = "Unknown"; h.beforeOMA = true; },
       "<SDS_DeviceResetting_Activation>", A::None, 99, 1, false, ""},
      {"a quick cancel", [](Status_Device&, Recording_Host& h) { h.quick = true; }, "dialing Status Modem", A::UserDisconnect, 8, 1, false, "EVDO"},
  };
  for (const Case& c : cases) {
    host = Recording_Host();
    // The device is replaced together with the host, because prepare() leaves flags such as locked
    // or the IOTA mark set, and these would decide the following rows as well.
    device = std::make_shared<Status_Device>(&loop);
    device->setProductName(std::string("Status Modem"));
    device->force(kStateIdle);
    // Has to run after force() and before the push, so that the row's condition meets a device
    // that is already idle.
    c.prepare(*device, host);
    Device_Status_Texts::showDeviceStatus(device.get(), host);
    EXPECT_EQ(panel().text, c.text) << c.what;
    EXPECT_EQ(panel().action, c.action) << c.what;
    EXPECT_EQ(panel().graphic, c.graphic) << c.what;
    EXPECT_EQ(host.led, c.led) << c.what;
    EXPECT_EQ(host.possible, false) << c.what;
    EXPECT_EQ(panel().locked, c.locked) << c.what;
    EXPECT_EQ(panel().service, c.service) << c.what;
  }
}

// Goes through the cases that are settled before the connection state is looked at, each with a
// new host. The device is kept, so a state forced in one step still holds in the next.
TEST_F(Status_Push, WithoutAReadyDevice) {
  // No device at all: both technologies say so.
  Device_Status_Texts::showDeviceStatus(nullptr, host);
  // With no device there is no technology to ask for, so the push has to write both panels itself.
  for (int tech : {1, 2}) {
    EXPECT_EQ(host.panels[tech].text, "[SDS_NoDeviceOstrowave]") << tech;
    EXPECT_EQ(host.panels[tech].graphic, 99) << tech;
    EXPECT_EQ(host.panels[tech].action, A::None) << tech;
  }
  EXPECT_EQ(host.led, 0);
  EXPECT_EQ(host.possible, false);
  // One update for the whole push, not one per technology, although two panels were written.
  EXPECT_EQ(host.icons, std::vector<int>{0});

  // Started, but its category is off in the interface tree: the searching text, not the state.
  host = Recording_Host();
  host.treeStatus = 0;
  device->force(kStateConnected);
  Device_Status_Texts::showDeviceStatus(device.get(), host);
  EXPECT_EQ(panel().text, "searching");
  // LED 1 instead of 3, which a connected device would get: the forced state must not leak into
  // any part of the window.
  EXPECT_EQ(host.led, 1);
  EXPECT_EQ(panel().graphic, 99);
  // ...unless airplane mode is on.
  host = Recording_Host();
  host.treeStatus = 0;
  // This is the airplane flag, not the airplaneSetting used in the table above. It does not bring
  // up the airplane text; it just lifts the check of the interface tree, so the connected state
  // forced earlier shows again.
  host.airplane = true;
  Device_Status_Texts::showDeviceStatus(device.get(), host);
  EXPECT_EQ(panel().text, "Connected to Status Modem");
  EXPECT_EQ(panel().service, "");

  // Resetting without a device: the resetting text for the first cell modem.
  host = Recording_Host();
  host.resetting = true;
  // Selects among the reset texts: after OMA the user is told of the successful activation, not of
  // a plain reset.
  host.afterOMA = true;
  Device_Status_Texts::showDeviceStatus(nullptr, host);
  EXPECT_EQ(host.panels[2].text, "<SDS_ActivationSuccessful>");
  // A device whose library is still starting.
  host = Recording_Host();
  device->started = false;
  // The state is forced along with the flag, so the text expected is the one a started device
  // shows in the same state.
  device->force(kStateSDKStartup);
  Device_Status_Texts::showDeviceStatus(device.get(), host);
  EXPECT_EQ(panel().text, "<SDS_StartSDK>");
  EXPECT_EQ(host.possibleDevice, device.get());
}

TEST_F(Status_Push, DualModeDeviceClearsTheOtherTechnology) {
  device->dual = true;
  device->force(kStateIdle);
  // Only panel 1 is checked here: the text about the switch to 4G belongs on the side that is
  // being switched to.
  host.waitWiMAX = true;
  Device_Status_Texts::showDeviceStatus(device.get(), host);
  EXPECT_EQ(host.panels[1].text, "[SDS_SwitchingTo4G]");
  // Drops both the waiting flag and the recorded panel 1, so the text compared next can come only
  // from the second push.
  host = Recording_Host();
  Device_Status_Texts::showDeviceStatus(device.get(), host);
  EXPECT_EQ(host.panels[1].text, "");
}

// The function gives two answers: the text key as its result and, through the reference, whether
// the phase is still running. Both ends of the range are covered: phase 0 does not run, while
// phase 21, past the last listed one, counts as running.
TEST(OMAPhaseTexts, PhasesAndWhetherTheyRun) {
  struct Case {
    std::int64_t phase;
    const char* key;
    bool running;
  } cases[] = {{0, "", false},
               {1, "SDS_OMA_Operation_Cancelled", false},
               {2, "SDS_UpdatingOMA_Ostro", true},
               {7, "SDS_UpdatingOMA_Ostro", true},
               {8, "SDS_UpdatingOMA_PRL_Starting", true},
               {10, "SDS_UpdatingOMA_PRL_Success", false},
               {12, "SDS_UpdatingOMA_PRL_NoAvailable", false},
               {15, "SDS_UpdatingOMA_FUMO_Starting", true},
               {16, "SDS_UpdatingOMA_FUMO", true},
               {17, "SDS_UpdatingOMA_FUMO_Reporting", true},
               {20, "SDS_UpdatingOMA_FUMO_NoAvailable", false},
               {21, "", true}};
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a function that forgets to write the flag
    // fails in each row.
    bool running = !c.running;
    EXPECT_EQ(Device_Status_Texts::omaPhaseKey(c.phase, running), c.key) << c.phase;
    EXPECT_EQ(running, c.running) << c.phase;
  }
}

// Lines are cut at the commas and stored under their first field. Of the five lines one has four
// fields, one has six and one has no comma at all, which leaves the entries 64 and 67.
TEST(RoamingIndicatorList, OnlyLinesOfFiveFieldsAreKept) {
  fnd::Value roaming;
  for (const char* line : {"64,1,0,Roaming,Extended", "65,1,2,Roam", "66,1,2,Roam,x,y", "", "67,,,,"})
    Device_Status_Texts::recordRoamingState(line, roaming);
  EXPECT_EQ(roaming.size(), 2u);
  EXPECT_EQ(roaming["64"], fnd::Value::arrayOf({"64", "1", "0", "Roaming", "Extended"}));
  // Four commas make five fields, so the empty ones at the end must be kept and counted; dropping
  // them would lose the line.
  EXPECT_EQ(roaming["67"], fnd::Value::arrayOf({"67", "", "", "", ""}));
}

}  // namespace
