// The device manager's provisioning commands (factory reset, IOTA, OMA), the OMA phase message,
// the client-initiated OMA schedule, the dialog after an activation and the reset bookkeeping.

#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Manager_Fakes.h"

namespace manager_test {
namespace {

// Starting a device already runs the automatic update check, so tests that depend on the update
// periods or on OMA support set those up before calling started().
class Provisioning_Commands_Test : public Device_Manager_Test {
 public:
  // A Sierra device that updates over OMA with the given periods (seconds; 0 switches a type off).
  void omaDevice(double cidc, double ciprl, double cifumo) {
    // Three entries must agree: this key holds the vendor and product in hex, as in
    // started(kSierra, 0x0301), its value AC597 is the device's name, and that name ends the
    // feature key set below.
    writeResource("DeviceUpdatesViaOMA.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>1199.0301</key><string>AC597</string></dict></plist>");
    writeResource("ClientInitiatedUpdateTimePeriods.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CIDC</key><real>" + std::to_string(cidc) +
                      "</real><key>CIPRL</key><real>" + std::to_string(ciprl) + "</real><key>CIFUMO</key><real>" +
                      std::to_string(cifumo) + "</real></dict></plist>");
    controller.features["fm ::group ::feature :>id :=WWAN ::setting :>id :=DeviceUpdatesViaOMA ::AC597"] = "1";
  }
  // Reads the defaults anew on each call, so a test can keep an earlier result and compare its
  // stamps with later ones.
  fnd::Value history() { return fnd::UserDefaults::standardUserDefaults().objectForKey("lastUpdated_0x80ABCDEF"); }
};

TEST_F(Provisioning_Commands_Test, StartOMARefusesUnsupportedOrConnectedDevices) {
  struct Case {
    const char* name;
    bool oma, connected;
    int answer;
    std::string alertInfo;
  } cases[] = {
      {"unsupported", false, false, -1, "This device does not support OMA."},
      {"connected", true, true, -1, "Please Disconnect and try again."},
      {"ready", true, false, 0, ""},
  };
  // A missing device gives the same -1 as a refusal, so the answer alone does not tell the caller
  // which it was.
  EXPECT_EQ(manager->startOMAType(1), -1) << "no current device";
  Fake_Modem* m = started(kSierra, 0x0301);
  for (const Case& c : cases) {
    alerts->shown.clear();
    // Both records are emptied for each row. Otherwise an alert or a start from an earlier row
    // would satisfy or spoil the checks of this one.
    m->calls.clear();
    m->oma = c.oma;
    m->forceConnected(c.connected);
    EXPECT_EQ(manager->startOMAType(1), c.answer) << c.name;
    if (c.alertInfo.empty()) {
      EXPECT_TRUE(alerts->shown.empty()) << c.name;
      EXPECT_TRUE(m->saw("startOMAType:1")) << c.name;
    } else {
      // Stops the test here if there is no alert, because the next lines index the first element.
      ASSERT_EQ(alerts->shown.size(), 1u) << c.name;
      EXPECT_EQ(alerts->shown[0].message, "Error Detected");
      EXPECT_EQ(alerts->shown[0].info, c.alertInfo);
      EXPECT_FALSE(m->saw("startOMAType:1")) << c.name;
    }
  }
}

TEST_F(Provisioning_Commands_Test, CancelShowsTheCancelPhaseForFiveSecondsUnlessASdkStartEndsItEarlier) {
  Fake_Modem* m = started(kSierra, 0x0301);
  manager->cancelOMA();
  EXPECT_TRUE(m->saw("cancelOMA"));
  EXPECT_TRUE(manager->displayOMAMessage());
  EXPECT_EQ(manager->displayOMAMessageType(), 1u);
  // One call sets the phase in two places, the manager's message type and the device itself, and
  // both must agree.
  EXPECT_EQ(m->currentOMAPhase(), 1);
  advance(4.9);
  EXPECT_TRUE(manager->displayOMAMessage());
  advance(0.2);
  EXPECT_FALSE(manager->displayOMAMessage());

  // This second cancel opens a new five-second period and no time passes after it, so only
  // startSDK can end the message.
  manager->cancelOMA();
  // Puts the device back to an idle, unstarted state so that startSDK has a start to perform.
  m->setSDKNotStarted();
  m->setConnectionState(devices::kStateIdle);
  manager->startSDK(m);
  EXPECT_FALSE(manager->displayOMAMessage()) << "a new SDK start ends the cancel phase";
}

TEST_F(Provisioning_Commands_Test, FirstStartStampsEveryTypeAndLaterStartsRunOneDueSession) {
  omaDevice(100, 50, 10);
  Fake_Modem* m = modem(kSierra);
  m->oma = true;
  started(kSierra, 0x0301);
  // With no history there is nothing to measure a period from, so the first start only records the
  // present time for each type and runs no session.
  EXPECT_FALSE(m->saw("startOMAType:1"));
  EXPECT_FALSE(m->saw("startOMAType:2"));
  EXPECT_FALSE(m->saw("startOMAType:3"));
  const fnd::Value first = history();
  ASSERT_TRUE(first.isDictionary());
  ASSERT_TRUE(first["CIDC"].getDate() && first["CIPRL"].getDate() && first["CIFUMO"].getDate());

  // After 60 seconds CIDC (100) is not due, while CIPRL (50) and CIFUMO (10) both are. The types
  // are examined in that order and the first one due ends the check, so type 2 starts and type 3
  // does not.
  advance(60);
  manager->checkForAutomaticUpdates(m);
  EXPECT_TRUE(m->saw("startOMAType:2")) << "CIPRL is due, CIDC is not";
  EXPECT_FALSE(m->saw("startOMAType:3")) << "one session per call: CIFUMO is not examined";
  const fnd::Value second = history();
  // Only the type that ran gets a new stamp. CIFUMO keeps its old one and therefore stays due for
  // a later call.
  EXPECT_EQ(second["CIFUMO"].getDate(), first["CIFUMO"].getDate());
  EXPECT_GT(second["CIPRL"].getDate()->sinceReference(), first["CIPRL"].getDate()->sinceReference());
}

TEST_F(Provisioning_Commands_Test, UnactivatedDeviceOnlyGetsTheDeviceConfiguration) {
  omaDevice(100, 50, 10);
  Fake_Modem* m = modem(kSierra);
  m->oma = true;
  m->activated = false;
  started(kSierra, 0x0301);
  const fnd::Value stamped = history();
  EXPECT_TRUE(stamped["CIDC"].getDate());
  // The other two types get no stamp at all while the device is not activated, rather than a stamp
  // that is ignored.
  EXPECT_FALSE(stamped["CIPRL"].getDate());
  EXPECT_FALSE(stamped["CIFUMO"].getDate());
  // 200 seconds is past the CIDC period of 100, so the configuration session runs even though the
  // device is not activated.
  advance(200);
  manager->checkForAutomaticUpdates(m);
  EXPECT_TRUE(m->saw("startOMAType:1"));
}

TEST_F(Provisioning_Commands_Test, IOTAFollowsWhatTheDeviceSupports) {
  struct Case {
    const char* name;
    int supportsIOTA;
    bool connected;
    std::string alertInfo;
  } cases[] = {
      {"unsupported", 0, false, "This device does not support IOTA."},
      {"connected", 24, true, "Please Disconnect and try again."},
  };
  Fake_Modem* m = started(kSierra, 0x0301);
  for (const Case& c : cases) {
    alerts->shown.clear();
    m->supportsIOTAAnswer = c.supportsIOTA;
    m->forceConnected(c.connected);
    // The return value is not read here; the alert text is what tells the two refusals apart.
    manager->startIOTA();
    ASSERT_EQ(alerts->shown.size(), 1u) << c.name;
    EXPECT_EQ(alerts->shown[0].info, c.alertInfo) << c.name;
  }
}

TEST_F(Provisioning_Commands_Test, FactoryResetNeedsConfirmationAndTheMasterLock) {
  // Counts the resets that reach the device, which is the only sign that both questions were
  // passed.
  struct Reset_Modem : Fake_Modem {
    using Fake_Modem::Fake_Modem;
    int resets = 0;
    void resetToFactorySettings() override { ++resets; }
  };
  struct Lock_Controller : Fake_App_Controller {
    int lockAnswer = 0;
    int doMasterLockModal(devices::DeviceController*) override { return lockAnswer; }
  } lock;
  lock.window = &window;
  // Replaces the program-wide delegate with a local object, so it has to be put back before the
  // test returns.
  app::Set_Tarvel_CM_App_Delegate(&lock);
  Reset_Modem reset(&loop, devices::kCatagoryCDMA);
  reset.setDelegate(manager.get());
  manager->setCurrentDevice(&reset);
  struct Case {
    int confirm, lockAnswer, resets;
  } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    reset.resets = 0;
    alerts->answers = {c.confirm};
    lock.lockAnswer = c.lockAnswer;
    manager->resetToFactorySettings();
    EXPECT_EQ(reset.resets, c.resets) << c.confirm << " " << c.lockAnswer;
  }
  // The manager belongs to the fixture and outlives the local modem, so it must let go of the
  // pointer before that modem is destroyed.
  manager->clearCurrentDevice();
  app::Set_Tarvel_CM_App_Delegate(&controller);
}

TEST_F(Provisioning_Commands_Test, ResetFlagsAroundOMA) {
  Fake_Modem* m = started(kSierra, 0x0301);
  manager->setDeviceResettingBeforeOMA();
  // While the before-OMA flag is set this call changes nothing, so the current device also stays
  // in place.
  manager->setDeviceResetting(true);
  EXPECT_FALSE(manager->isDeviceResetting()) << "ignored while a before-OMA reset is flagged";
  EXPECT_EQ(manager->currentDevice(), m);
  manager->clearDeviceResettingBeforeOMA();
  // With the before-OMA flag cleared the reset takes effect: it records the dual-device state and
  // drops the current device.
  manager->setDeviceResetting_deviceIsDualValid(true, true, true);
  EXPECT_TRUE(manager->isDeviceResetting());
  EXPECT_TRUE(manager->isDeviceResettingDualDevice());
  EXPECT_EQ(manager->currentDevice(), nullptr);
  EXPECT_EQ(manager->resettingMessage(), "No translation");
  manager->setDeviceResettingAfterOMA();
  // Ending the reset also clears the after-OMA flag, so no separate call is needed for it.
  manager->setDeviceResetting(false);
  EXPECT_FALSE(manager->isDeviceResettingAfterOMA());
}

TEST_F(Provisioning_Commands_Test, ActivationDialogAfterAnActivation) {
  Fake_Modem* m = started(kSierra, 0x0301);
  // Auto connect on: a plain notice.
  manager->doActivationSuccessDialog();
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].message, "Activation Complete");
  EXPECT_EQ(alerts->shown[0].info, "");
  EXPECT_EQ(m->connects, 0);
  // Auto connect off: the question; "Yes" connects.
  manager->setAutoConnect(false);
  // Answers are button positions: 0 is "Yes" and 1 is "No".
  alerts->answers = {0};
  manager->doActivationSuccessDialog();
  EXPECT_EQ(m->connects, 1);
  // "No" cycles the device and keeps automatic connecting off.
  alerts->answers = {1};
  manager->doActivationSuccessDialog();
  EXPECT_TRUE(m->saw("disableDevice"));
  // Declining must not turn the stored preference back on as a side effect.
  EXPECT_FALSE(sal::NQLSettings::isPreferenceSet("Auto Connect", false));
  // Not activated: the welcome alert.
  m->activated = false;
  // Earlier alerts are still in the list, and the count of one below holds only for a fresh list.
  alerts->shown.clear();
  manager->doActivationSuccessDialog();
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].message, "<kActivationFailedMessageText>");
}

TEST_F(Provisioning_Commands_Test, QueuedResetRunsAtTheNextSuccessfulStart) {
  manager->deviceAppeared(arrival(kSierra, 0x0301, 1));
  // The reset is queued after the arrival but before the delayed start has run, so it has to wait
  // for that start.
  manager->queueDeviceReset(true);
  // Lets the delayed start run; the queued reset is carried out with it and the waiting flag is
  // cleared.
  advance(1.6);
  EXPECT_TRUE(controller.logged("****** resetDevice !******* (mDeviceNeedsReset) queued"));
  EXPECT_TRUE(controller.logged("Device Reset"));
  EXPECT_FALSE(manager->isWaitingForReset());
}

// A controller reaches the manager only through DeviceManagerDelegate (the Sierra controller's OMA
// result, the dual-mode controllers' switching and connected questions): what the manager keeps must
// be what the controller is told.
TEST_F(Provisioning_Commands_Test, ControllersReadAndSetTheManagersStateThroughTheDelegateInterface) {
  Fake_Modem* m = started(kSierra, 0x0301);
  // Calls go through the base interface, so this also checks that the manager's overrides are the
  // ones a controller reaches.
  devices::DeviceManagerDelegate& seen_By_Controller = *manager;

  // Phase 18 must arrive both in the manager's message type and in the device that was passed in.
  seen_By_Controller.setDisplayOMAMessage(m, 18);
  EXPECT_TRUE(manager->displayOMAMessage());
  EXPECT_EQ(manager->displayOMAMessageType(), 18u);
  EXPECT_EQ(m->currentOMAPhase(), 18);

  EXPECT_FALSE(seen_By_Controller.isSwitchingTo3g());
  manager->setSwitchingTo3g(true);
  EXPECT_TRUE(seen_By_Controller.isSwitchingTo3g());

  EXPECT_FALSE(seen_By_Controller.hasConnected());
  // The connection coming up is what turns the answer to true; it was false just before.
  manager->pppConnectionIsUp();
  EXPECT_TRUE(seen_By_Controller.hasConnected());
}

}  // namespace
}  // namespace manager_test
