// The device manager's connect road: user and automatic connects with their refusals, roam guard
// and profile choice, the reconnect after dropped connections, the automatic-connect decision and
// the follow-up when a connection comes up.

#include <fmt/format.h>

#include <functional>

#include "foundation/NotificationCenter.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Manager_Fakes.h"

namespace manager_test {
namespace {

// The setting itself is read, not a copy in the manager, so a test sees what the connect road left
// behind in the preferences.
bool autoConnectOn() { return sal::NQLSettings::isPreferenceSet("Auto Connect", false); }

// The mode decides what an automatic connect does with the profile: "Automatic" connects, "Manual"
// does not, and "Prompt" asks first.
fnd::Value profile(const std::string& name, const std::string& mode) {
  return fnd::Value::dictionaryOf({{"Veldra Profile Name", name}, {"Veldra Profile Mode", mode}});
}

class Connect_Rules_Test : public Device_Manager_Test {};

TEST_F(Connect_Rules_Test, ConnectRequestsFollowTheRefusalAndRoamGuardRules) {
  enum class Request { User, Automatic };
  struct Case {
    const char* name;
    Request request;
    // Runs once the device has started and become current, so a case changes only the conditions
    // of the connect and not those of the start. Null means no change.
    std::function<void(Connect_Rules_Test&, Fake_Modem&)> setup;
    // Replies for the alerts in the order they are shown. In the roam guard and prompt cases, 0
    // accepts and 1 declines.
    std::deque<int> answers;
    int connects;
    // Each case begins with the setting on, which the loop asserts before the request is made.
    bool autoConnectAfter;
    std::vector<std::string> alertTitles;
    // Looked for in the first alert only; an empty text skips the check.
    std::string alertInfoPart;
  };
  // A user connect refused because of a firmware update or another connection leaves automatic
  // connecting on. One stopped by airplane mode or the roam guard ends with it off, just like one
  // that goes through.
  const std::vector<Case> cases = {
      {"user connect switches automatic connecting off", Request::User, nullptr, {}, 1, false, {}, ""},
      {"busy updating firmware", Request::User, [](auto&, Fake_Modem& m) { m.setUpdatingFirmware(); }, {}, 0, true,
       {"<Device_Manager_Device_Update_Busy_1>"}, "<Device_Manager_Device_Update_Busy_2>"},
      {"airplane mode", Request::User, [](auto& t, Fake_Modem&) { t.manager->setAirplaneMode(1); }, {}, 0, false, {}, ""},
      {"another connection is up over Wi-Fi", Request::User,
       [](auto& t, Fake_Modem&) {
         // This alone refuses the connect with the general text. The Wi-Fi status on top of it
         // selects the Wi-Fi text. The closing bracket in the expected texts keeps one from
         // matching the other.
         t.tree.shouldConnect[devices::kCatagoryWiMAX] = false;
         t.tree.status["WiFi"] = 7;
       },
       {}, 0, true, {"<Connection Not Allowed>"}, "<MULTIPLE_CONNECTIONS_CONNECT_WIFI>"},
      {"another connection is up", Request::User,
       [](auto& t, Fake_Modem&) { t.tree.shouldConnect[devices::kCatagoryWiMAX] = false; }, {}, 0, true,
       {"<Connection Not Allowed>"}, "<MULTIPLE_CONNECTIONS_CONNECT>"},
      {"domestic roaming accepted", Request::User,
       [](auto&, Fake_Modem& m) {
         // The roam guard must be on for the alert to appear, and the indicator value chooses its
         // text: 64 gives the domestic warning, 126 the international one.
         m.roamGuard = true;
         m.eri = 64;
       },
       {0}, 1, false, {"<Roam Guard>"}, "<kRoamGuardWarningDomesticText>"},
      {"domestic roaming declined", Request::User,
       [](auto&, Fake_Modem& m) {
         m.roamGuard = true;
         m.eri = 64;
       },
       {1}, 0, false, {"<Roam Guard>"}, ""},
      {"international roaming allowed by the setting, Ostrowave edition", Request::User,
       [](auto& t, Fake_Modem& m) {
         // The reply is 0, which lets a domestic roaming connect through, yet no connect is
         // expected: in this edition neither the setting nor the reply opens international
         // roaming.
         m.roamGuard = true;
         m.eri = 126;
         t.controller.ostrowave = true;
         fnd::UserDefaults::standardUserDefaults().setInteger("Roaming Allow International", 1);
       },
       {0}, 0, false, {"<Roam Guard>"}, "<kRoamGuardWarningText>"},
      {"international roaming not enabled", Request::User,
       [](auto&, Fake_Modem& m) {
         // The international setting is not touched here, so this case needs the value written by
         // the case before it to be gone.
         m.roamGuard = true;
         m.eri = 126;
       },
       {0}, 0, false, {"Roam Guard"}, "You do not currently have International Roaming enabled."},
      {"automatic connect without a profile", Request::Automatic, nullptr, {}, 0, true, {}, ""},
      {"automatic connect whose only profile is manual", Request::Automatic,
       [](auto& t, Fake_Modem&) { t.profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Manual"); }, {}, 0,
       true, {}, ""},
      {"automatic connect with a profile", Request::Automatic,
       [](auto& t, Fake_Modem&) { t.profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Automatic"); }, {}, 1,
       true, {}, ""},
      {"automatic connect with a prompting profile, declined", Request::Automatic,
       [](auto& t, Fake_Modem&) { t.profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Prompt"); }, {1}, 0,
       false, {"<Auto Connect>"}, "<AUTO_CONNECT>"},
      {"prompting profile while the device reports searching for a network asks nothing", Request::Automatic,
       [](auto& t, Fake_Modem& m) {
         t.profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Prompt");
         // The profile would normally bring up the prompt. The searching state stops the request
         // earlier, so there is no alert, no connect and no change to the setting.
         m.connectionStateAnswer = devices::kStateSearchingForNetwork;
       },
       {}, 0, true, {}, ""},
      {"prompting profile while reconnecting asks nothing", Request::Automatic,
       [](auto& t, Fake_Modem&) {
         t.profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Prompt");
         // The scripted reply 1 would decline the prompt and switch the setting off. One connect
         // with the setting still on shows that the prompt was skipped.
         t.manager->queueReconnectAttempt();
       },
       {1}, 1, true, {}, ""},
      {"device whose SDK has not started", Request::Automatic,
       [](auto& t, Fake_Modem& m) {
         t.profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Automatic");
         // The loop has already started the device, so the case puts it back to not started before
         // the request.
         m.setSDKNotStarted();
       },
       {}, 0, true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old manager is taken down first, then the fakes are replaced, and only then is a new
    // manager set up on them. The controller is not replaced, so its edition flag is put back by
    // hand.
    TearDown();
    alerts = std::make_shared<Scripted_Alerts>();
    profiles = Fake_Profiles();
    tree = Fake_Tree();
    controller.ostrowave = false;
    SetUp();
    Fake_Modem* m = started(kMoto, 0x0220);
    ASSERT_EQ(manager->currentDevice(), m);
    ASSERT_TRUE(autoConnectOn());
    // Replies are loaded after the start, so that the start cannot use one up.
    alerts->answers = c.answers;
    if (c.setup) c.setup(*this, *m);
    if (c.request == Request::User) {
      manager->userConnect(std::string());
      // A user connect is carried out on the run loop, so the clock has to move a little before
      // the result can be seen. The automatic road below connects within the call.
      advance(0.01);
    } else {
      manager->connectWithProfile(fnd::Value(), false, devices::kCatagoryWiMAX);
    }
    EXPECT_EQ(m->connects, c.connects);
    EXPECT_EQ(autoConnectOn(), c.autoConnectAfter);
    std::vector<std::string> titles;
    for (const auto& shown : alerts->shown) titles.push_back(shown.message);
    EXPECT_EQ(titles, c.alertTitles);
    if (!c.alertInfoPart.empty() && !alerts->shown.empty()) {
      EXPECT_NE(alerts->shown[0].info.find(c.alertInfoPart), std::string::npos) << alerts->shown[0].info;
    }
  }
}

TEST_F(Connect_Rules_Test, OstrowaveRoamGuardAlwaysRefusesAndAllowsIgnoring) {
  controller.ostrowave = true;
  Fake_Modem* m = started(kMoto, 0x0220);
  m->roamGuard = true;
  m->eri = 126;
  fnd::UserDefaults::standardUserDefaults().setInteger("Roaming Allow International", 1);
  // The connect is called directly, without the user road. The alert must offer ignoring but not
  // cancelling, and the device is not connected even though the international setting is on.
  manager->connect();
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_TRUE(alerts->shown[0].allowIgnore);
  EXPECT_FALSE(alerts->shown[0].allowCancel);
  EXPECT_EQ(m->connects, 0);
}

TEST_F(Connect_Rules_Test, AcceptedRoamGuardHoldsUntilRetriesStop) {
  Fake_Modem* m = started(kMoto, 0x0220);
  m->roamGuard = true;
  m->eri = 64;
  // No reply is scripted, and the connect goes through. The second connect asks nothing more,
  // because the acceptance is remembered. Stopping the retries forgets it, so the third connect
  // brings a second alert.
  manager->connect();
  manager->connect();
  EXPECT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(m->connects, 2);
  manager->stopConnectionRetries();
  manager->connect();
  EXPECT_EQ(alerts->shown.size(), 2u);
}

TEST_F(Connect_Rules_Test, DeviceConnectAnswerDecidesTheQuickCancelPhase) {
  struct Case {
    int answer;
    bool quickCancel;
  } cases[] = {{0, true}, {-35, true}, {5, false}, {-1, false}};
  Fake_Modem* m = started(kMoto, 0x0220);
  for (const Case& c : cases) {
    m->connectAnswer = c.answer;
    // The flag is cleared before each connect; otherwise a true left by an earlier answer would
    // hide that the current one does not set it. The answers 0 and -35 set it, 5 and -1 do not.
    manager->setQuickCancelConnect(false);
    manager->connect();
    EXPECT_EQ(manager->isQuickConnectSet(), c.quickCancel) << c.answer;
  }
}

TEST_F(Connect_Rules_Test, DeviceThatHasNotStartedIsConnectedTenSecondsLater) {
  Fake_Modem* m = started(kMoto, 0x0220);
  m->setSDKNotStarted();
  manager->connect();
  EXPECT_TRUE(controller.logged("Connect being delayed 10 seconds to wait for device"));
  // The SDK is ready again at once, yet nothing happens at 9.9 s and one connect follows by 10.1
  // s. The delay is a fixed time, not a wait for the device to become ready.
  m->setSDKStarted(true);
  advance(9.9);
  EXPECT_EQ(m->connects, 0);
  advance(0.2);
  EXPECT_EQ(m->connects, 1);
}

TEST_F(Connect_Rules_Test, DroppedConnectionIsRetriedThreeTimesThenAutomaticConnectGoesOff) {
  Fake_Modem* m = started(kMoto, 0x0220);
  ASSERT_TRUE(autoConnectOn());
  // A reconnect has to be queued first; the checks below then act on it.
  manager->queueReconnectAttempt();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    manager->checkAttemptReconnect(m);
    EXPECT_TRUE(controller.logged(fmt::format("Reconnect Atempt #{} for Modem", attempt))) << attempt;
    EXPECT_EQ(m->connects, attempt);
  }
  EXPECT_TRUE(autoConnectOn());
  // The fourth check finds the three attempts used up: it does not connect, resets the count and
  // turns the setting off, so that automatic connecting does not go on by itself.
  manager->checkAttemptReconnect(m);
  EXPECT_EQ(m->connects, 3);
  EXPECT_EQ(manager->reconnectCount(), 0);
  EXPECT_FALSE(autoConnectOn());
}

TEST_F(Connect_Rules_Test, ReconnectOfADeviceThatIsNoLongerReadyStopsTheRetries) {
  started(kMoto, 0x0220);
  // This controller exists but its device never arrived, so it is not ready. The check has to drop
  // the queued retries instead of connecting it.
  Fake_Modem* other = modem(kSierra);
  manager->queueReconnectAttempt();
  manager->checkAttemptReconnect(other);
  EXPECT_EQ(manager->reconnectCount(), 0);
  EXPECT_EQ(other->connects, 0);
}

TEST_F(Connect_Rules_Test, AutomaticDecisionRunsForWiMAXThenForAConnected3GDevice) {
  // An automatic connect does nothing without a profile, so the WiMAX side needs one that connects
  // without asking.
  profiles.profiles[devices::kCatagoryWiMAX] = profile("Home", "Automatic");
  Fake_Modem* sierra = started(kSierra, 0x0301);
  Fake_Modem* moto = started(kMoto, 0x0220);
  // Both devices are started, and the WiMAX one is made current explicitly so that the result does
  // not depend on the order of their arrival.
  manager->setCurrentDevice(moto);
  ASSERT_EQ(manager->currentDevice(), moto);
  // The 3G side takes part only because it is connected. Its decision is made while it is current
  // for a moment, which is why the test ends by checking that the WiMAX device has its place back.
  sierra->forceConnected(true);
  tree.status[devices::kCatagoryCDMA] = 1;  // 3G should not stay connected
  manager->shouldBeConnected();
  EXPECT_EQ(moto->connects, 1) << "WiMAX is connected automatically";
  EXPECT_EQ(sierra->disconnects, 1) << "the 3G device is judged as temporary current device";
  EXPECT_EQ(manager->currentDevice(), moto) << "and the WiMAX device is current again";
}

// The automatic decision runs on every check while connected: a connected device that should be
// connected is left alone, without a warning that something kept it from connecting.
TEST_F(Connect_Rules_Test, AConnectedDeviceThatShouldBeConnectedIsLeftAlone) {
  Fake_Modem* m = started(kMoto, 0x0220);
  ASSERT_TRUE(autoConnectOn());
  m->forceConnected(true);
  // The decision is made three times because it is repeated while a connection lasts, and none of
  // the rounds may connect, disconnect or warn.
  for (int i = 0; i < 3; ++i) manager->shouldBeConnected();
  EXPECT_EQ(m->connects, 0);
  EXPECT_EQ(m->disconnects, 0);
  EXPECT_FALSE(controller.logged("Warning: WiMAX Should Be Connected, but something prevented us from connecting now."));
  // Not connected and kept from connecting, it is still reported.
  m->forceConnected(false);
  // Taking the activation away keeps the device from connecting while automatic connecting is
  // still on. The warning was absent just above, so it can only come from this last check.
  m->activated = false;
  manager->shouldBeConnected();
  EXPECT_TRUE(controller.logged("Warning: WiMAX Should Be Connected, but something prevented us from connecting now."));
}

TEST_F(Connect_Rules_Test, UserDisconnectStopsRetriesAndAutomaticConnect) {
  Fake_Modem* m = started(kMoto, 0x0220);
  m->forceConnected(true);
  // A retry is queued first, so that the zero count at the end shows the disconnect cancelling it.
  manager->queueReconnectAttempt();
  manager->userDisconnect(std::string());
  // Like a user connect, the disconnect is carried out on the run loop and needs the clock to
  // move.
  advance(0.01);
  EXPECT_EQ(m->disconnects, 1);
  EXPECT_FALSE(autoConnectOn());
  EXPECT_EQ(manager->reconnectCount(), 0);
  EXPECT_TRUE(window.saw("Attempting_Disconnect"));
}

TEST_F(Connect_Rules_Test, ConnectionUpLaunchesQueuedProgramsAndPostsTheNotification) {
  // The stock fake is extended to report a drawer and to record the programs started through it,
  // since the queued program is handed to the controller by index.
  struct Drawer_Controller : Fake_App_Controller {
    std::vector<int> apps;
    bool Has_Dropdown_Drawer_Manager() override { return true; }
    void Perform_Action_Programmable_Apps_Icons_Network_Ready(int index) override { apps.push_back(index); }
  } drawer;
  drawer.window = &window;
  // This local controller replaces the fixture's one globally, so the fixture's has to be put back
  // before the local goes out of scope; otherwise the global pointer would dangle during TearDown.
  app::Set_Tarvel_CM_App_Delegate(&drawer);
  Fake_Modem* m = started(kMoto, 0x0220);
  int posted = 0;
  // The observer writes to a local variable by reference, so it is removed before the test ends. A
  // later notification would otherwise write to a variable that no longer exists.
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      devices::NQLDeviceManagerConnectionIsUpNotification, nullptr, [&](const fnd::Notification&) { ++posted; });
  // The program is queued while there is no connection yet. It is launched when the connection
  // comes up, once the loop has had a turn.
  manager->queueOpenApp(0);
  manager->pppConnectionIsUp();
  advance(0.01);
  fnd::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(drawer.apps, std::vector<int>{0});
  EXPECT_TRUE(drawer.logged("Launching Deferred App: 0"));
  EXPECT_TRUE(drawer.saw("connectionEvent"));
  EXPECT_EQ(m->getConnectionState(), devices::kStateConnected);
  EXPECT_EQ(profiles.launchOptions, 1);
  EXPECT_TRUE(manager->hasConnected());
  EXPECT_EQ(posted, 1);
  app::Set_Tarvel_CM_App_Delegate(&controller);
}

}  // namespace
}  // namespace manager_test
