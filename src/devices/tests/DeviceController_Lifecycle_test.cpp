// Life-cycle steps of the device controller base: the SDK reporting started or not, sleep and
// wake with the 20 s wake guard, the per-device disabled setting, GPS-fix bookkeeping, the cleaned
// product name and the firmware version -- in virtual time.

#include <gtest/gtest.h>

#include "devices/AnalyticsReporterServices.h"
#include "devices/GPSManagerServices.h"
#include "support/AnalyticsReporterServices_Defaults.h"
#include "support/Device_Controller_Fakes.h"
#include "support/GPSManagerServices_Defaults.h"

namespace devices_test {
namespace {

using namespace devices;

// Takes device, manager, controller log, clock and loop from the common fixture. Time passes only
// when a test moves it, so the delays below are exact and cost no real waiting.
class Lifecycle : public Device_Controller_Test {};

// Notes which devices are reported as inserted; the inherited defaults answer the rest of the
// interface.
class Recording_Reporter : public AnalyticsReporterServices_Defaults {
 public:
  // Plain pointers kept for comparing identity; the recorder does not own the devices.
  std::vector<DeviceController*> insertions;
  void logDeviceInsertion(DeviceController* device) override { insertions.push_back(device); }
};

// Notes which devices ask to be dropped as the current GPS device, which is how the shutdown test
// counts the notifications.
class Recording_GPS : public GPSManagerServices_Defaults {
 public:
  std::vector<DeviceController*> cleared;
  void clearCurrentGPSDevice(DeviceController* device) override { cleared.push_back(device); }
};

// A start acts in two stages. State, flags, statistics timer and messages to the manager change
// within the call, while the insertion record and the animation call follow later from the loop.
// The checks step through 0.9, 1.1 and 1.4 s after the start.
TEST_F(Lifecycle, SDKStartedGoesIdleStartsStatisticsAndTellsTheManager) {
  Recording_Reporter reporter;
  // The shared pointer refers to a local object, so it is set back to null at the end, before the
  // reporter goes out of scope.
  AnalyticsReporterServices::setShared(&reporter);
  device->setDeviceModel(std::string("Model 9"));
  device->firmware = "1.2.3";
  // Set beforehand so that the false answer below is the result of the start and not just the
  // initial value.
  device->setUpdatingFirmware();
  device->setConnectionState(kStateSDKStartup);
  // The steps above may already have called the manager. Emptying the record makes the later saw()
  // checks count only what the start caused.
  manager.calls.clear();
  device->setSDKStarted(true);
  EXPECT_TRUE(device->isSDKStarted());
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
  EXPECT_FALSE(device->isProbablyUpdatingFirmwareOrPrl());
  EXPECT_TRUE(device->mStatusTimer);
  EXPECT_TRUE(manager.saw("Acknowledge_Device_Connecting"));
  EXPECT_TRUE(manager.saw("checkUI"));
  // The line joins the model and the firmware version given above.
  EXPECT_TRUE(controller.logged("Device Model 9 Firmware: 1.2.3"));
  EXPECT_NE(std::find(manager.infoLines.begin(), manager.infoLines.end(), "(Test Modem) SDK Started Successfully.\n\n"),
            manager.infoLines.end());
  advance(0.9);
  EXPECT_TRUE(reporter.insertions.empty());
  // 0.9 + 0.2 = 1.1 s after the start: the insertion is recorded between these two points, and
  // exactly once.
  advance(0.2);
  // ASSERT rather than EXPECT, because the next line reads element 0.
  ASSERT_EQ(reporter.insertions.size(), 1u);
  EXPECT_EQ(reporter.insertions[0], device.get());
  EXPECT_FALSE(manager.saw("setStartBlockingOpenSdkAnimation"));
  // Now 1.4 s after the start. The animation call was still absent at 1.1 s, so it comes after the
  // insertion record.
  advance(0.3);
  EXPECT_TRUE(manager.saw("setStartBlockingOpenSdkAnimation"));
  AnalyticsReporterServices::setShared(nullptr);
}

TEST_F(Lifecycle, SDKStartedWithoutAnAnalyticsReporterRecordsNothingAndGoesOn) {
  AnalyticsReporterServices::setShared(nullptr);
  device->setSDKStarted(true);
  // Goes past the moment at which the insertion is recorded when a reporter exists, so the missing
  // log line is a real absence and not one checked too early.
  advance(1.1);
  EXPECT_FALSE(controller.logged("Analytics reporter not available in this build : logDeviceInsertion:"));
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
  EXPECT_TRUE(manager.saw("Acknowledge_Device_Connecting"));
}

// For this category the animation call depends on the manager's waiting flag, so the expected
// result is the flag itself in both rounds.
TEST_F(Lifecycle, AWiMAXDeviceBlocksTheStartAnimationOnlyWhileTheManagerWaitsForIt) {
  for (bool waiting : {false, true}) {
    // saw() looks through recorded calls, so each round needs a new start before its category and
    // flag are set.
    fresh();
    device->catagory = kCatagoryWiMAX;
    manager.waitingForWiMAX = waiting;
    device->setSDKStarted(true);
    // Well past the 1.4 s by which an ordinary device has made the call, so its absence in the
    // first round means that it was held back.
    advance(2);
    EXPECT_EQ(manager.saw("setStartBlockingOpenSdkAnimation"), waiting);
  }
}

TEST_F(Lifecycle, SDKNotStartedShutsTheStateDownAndStopsNMEA) {
  // Turned on first, so that the check below sees the failed start switch it off.
  device->Set_mNMEAStreamingOn(true);
  device->setSDKStarted(false);
  EXPECT_EQ(device->getConnectionState(), kStateSDKShutdown);
  EXPECT_FALSE(device->isNMEAStreamingOn());
  EXPECT_TRUE(manager.saw("checkUI"));
  // The periodic repair turns it into "No Device".
  advance(6);
  // Called directly after 6 s of virtual time. The shutdown state is thus a passing one that this
  // check resolves to no device.
  device->checkConnectionState();
  EXPECT_EQ(device->getConnectionState(), kStateNoDevice);
}

// Idle state and statistics timer must not depend on a delegate; only the messages to the manager
// have nobody to go to.
TEST_F(Lifecycle, SDKStartWithoutAManagerStillStartsStatistics) {
  device->setDelegate(nullptr);
  device->setSDKStarted(true);
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
  EXPECT_TRUE(device->mStatusTimer);
}

TEST_F(Lifecycle, ShuttingDownDropsGPSAndLeavesTheGPSManager) {
  Recording_GPS gps;
  // Points to a local object, like the reporter above, and is set back to null before that object
  // goes away.
  GPSManagerServices::setShared(&gps);
  // A stored fix is needed here, since otherwise the null result below would prove nothing.
  device->setLastFixGPS(fnd::Value::dictionaryOf({{"Latitude", 1.0}}));
  device->setShuttingDownSDK(true);
  EXPECT_TRUE(device->isShuttingDownSDK());
  EXPECT_FALSE(device->isGPSSupported());
  // Read this way because getCurrentFixGPS may itself ask the device for a fix.
  EXPECT_TRUE(device->getCurrentFixGPS_WithoutStartingFix().isNull());
  ASSERT_EQ(gps.cleared.size(), 1u);
  // Only the change to true tells the GPS manager; the count stays at 1 when the flag is taken
  // back.
  device->setShuttingDownSDK(false);
  EXPECT_EQ(gps.cleared.size(), 1u);
  EXPECT_FALSE(device->isShuttingDownSDK());
  // A pulled device counts as shutting down until its SDK starts again.
  device->setDevicePulled();
  EXPECT_TRUE(device->isShuttingDownSDK());
  // A start clears the pulled mark as well, so a device that is plugged in again is not taken for
  // one that is leaving.
  device->setSDKStarted(true);
  EXPECT_FALSE(device->isShuttingDownSDK());
  GPSManagerServices::setShared(nullptr);
}

// --- sleep and wake

TEST_F(Lifecycle, SleepOfADeviceWithoutItsSDKKeepsNothing) {
  // With no SDK running there is nothing to bring back: sleep answers false, stores no wake
  // parameters and does not report the device as gone.
  EXPECT_FALSE(device->sleepDevice());
  EXPECT_FALSE(device->canBeWoken());
  EXPECT_TRUE(manager.disappeared.empty());
}

// Sleep stores the parameters and reports the device as gone; wake uses them up, reports it as
// present again and starts the guard. The SDK must be stopped between the two, or wake takes the
// path for a device that is already awake.
TEST_F(Lifecycle, SleepAndWakeWithTheSDKComingBack) {
  device->setVenderID(0x1199);
  device->setProductID(0x0301);
  // 0xFA120000 is 4195483648, more than a signed 32-bit integer can hold, hence the std::int64_t
  // in the expected arrays.
  device->setSessionID(0xFA120000);
  device->setSDKStarted(true);
  EXPECT_TRUE(device->sleepDevice());
  EXPECT_TRUE(device->canBeWoken());
  ASSERT_EQ(manager.disappeared.size(), 1u);
  // Vendor, product and session come in this order. The array for an appearing device has the
  // product name as well, between product and session.
  EXPECT_EQ(manager.disappeared[0],
            fnd::Value::arrayOf({0x1199, 0x0301, std::int64_t(0xFA120000), false}));
  // The log shows the product ID in decimal: 0x0301 is 3 * 256 + 1 = 769.
  EXPECT_TRUE(controller.logged("Vanishing Device: Test Modem (769)"));
  device->setSDKStarted(false);  // the manager stops the SDK of the vanished device

  device->wakeDevice();
  EXPECT_FALSE(device->canBeWoken());
  ASSERT_EQ(manager.appeared.size(), 1u);
  EXPECT_EQ(manager.appeared[0],
            fnd::Value::arrayOf({0x1199, 0x0301, "Test Modem", std::int64_t(0xFA120000), false}));
  advance(10);
  device->setSDKStarted(true);
  // 10 + 11 = 21 s after waking, so the 20 s limit has passed. The SDK came back at 10 s, and the
  // device stays the manager's current one.
  advance(11);  // the guard ends quietly
  EXPECT_FALSE(device->getAbortStartSDK());
  EXPECT_EQ(manager.current, device.get());
  EXPECT_FALSE(device->mAbortWakeTimer);
}

TEST_F(Lifecycle, NoSDKWithinTwentySecondsOfWakingAbandonsTheDevice) {
  device->setSDKStarted(true);
  device->sleepDevice();
  device->setSDKStarted(false);
  device->wakeDevice();
  advance(19.9);
  EXPECT_FALSE(device->getAbortStartSDK());
  // 19.9 + 0.2 = 20.1 s. Running the loop in the modal panel mode shows that the guard timer is
  // registered there too; one known only to the default mode would not fire.
  loop.runMode(fnd::Mode::ModalPanel(), clock->now().adding(0.2));  // the guard runs under dialogs too
  EXPECT_TRUE(device->getAbortStartSDK());
  EXPECT_TRUE(controller.logged("Wake Of CDMA Devices Device Aborted"));
  EXPECT_TRUE(manager.saw("setBlockingOpenSdkAnimation:YES"));
  EXPECT_TRUE(manager.saw("setCurrentDevice:nil"));
  // Abandoning the device also takes it away from the manager, unlike the wake that succeeds in
  // time.
  EXPECT_EQ(manager.current, nullptr);
}

// The SDK is not stopped between sleep and wake here. Wake then has nothing to restart: it
// discards the parameters, announces no device and sets no guard.
TEST_F(Lifecycle, WakeOfADeviceWhoseSDKAlreadyRunsOnlyDropsTheParameters) {
  device->setSDKStarted(true);
  device->sleepDevice();
  device->wakeDevice();
  EXPECT_TRUE(controller.logged("Device Already Awakened: Test Modem"));
  EXPECT_TRUE(manager.appeared.empty());
  EXPECT_FALSE(device->canBeWoken());
  EXPECT_FALSE(device->mAbortWakeTimer);
}

TEST_F(Lifecycle, WakeWithoutAManagerKeepsTheParameters) {
  device->setSDKStarted(true);
  device->sleepDevice();
  device->setSDKStarted(false);
  // Without a manager there is nobody to announce the device to, so wake leaves the parameters in
  // place and the device can still be woken.
  device->setDelegate(nullptr);
  device->wakeDevice();
  EXPECT_TRUE(device->canBeWoken());
}

TEST_F(Lifecycle, ADeviceRemovedWhileAsleepIsForgotten) {
  device->setSDKStarted(true);
  device->sleepDevice();
  device->stopWake();
  EXPECT_FALSE(device->canBeWoken());
  // The number in brackets is 0 because this test sets no product ID.
  EXPECT_TRUE(controller.logged("Device Removed While Machine Was Sleeping: Test Modem (0)"));
  // With the parameters gone, a later wake has nothing to announce.
  device->wakeDevice();
  EXPECT_TRUE(manager.appeared.empty());
}

// --- the per-device disabled setting

TEST_F(Lifecycle, DisablingWhileConnectedDisconnectsAndIsRemembered) {
  // A live connection is needed, since the disconnecting state below comes from disabling a device
  // that is connected.
  connectWith(std::make_shared<Fake_Connection>());
  // The argument means enabled, not disabled: false stores the setting, and true removes it and
  // enables the device.
  device->saveDisableSetting(false);
  EXPECT_EQ(defaults().stringForKey("deviceDisabled.Test_3G"), std::optional<std::string>("Disabled"));
  EXPECT_TRUE(device->isDeviceDisabledSettingSet());
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  // Written through to the preferences file.
  fnd::UserDefaults reread("org.airdeck.devices-test", dir.string());
  EXPECT_EQ(reread.stringForKey("deviceDisabled.Test_3G"), std::optional<std::string>("Disabled"));
  device->saveDisableSetting(true);
  EXPECT_FALSE(device->isDeviceDisabledSettingSet());
  EXPECT_TRUE(device->saw("enableDevice"));
}

TEST_F(Lifecycle, NoDisabledSettingWithoutAUniqueID) {
  // Without an ID there is no key that belongs to this device alone, so nothing at all is stored,
  // as the empty defaults show.
  device->setUniqueID(std::nullopt);
  device->saveDisableSetting(false);
  EXPECT_FALSE(device->isDeviceDisabledSettingSet());
  EXPECT_TRUE(defaults().persistentValues().empty());
}

// --- GPS fixes

TEST_F(Lifecycle, FixRequestsFollowTheIntervalBetweenFixes) {
  // The time between fixes is the settings' default, 300 s.
  device->activated = true;
  device->nai = "user@carrier";
  device->startGPS();
  EXPECT_EQ(device->GPS_Mode(), 1);
  EXPECT_EQ(device->fixes, 1);  // no fix yet: one is asked for
  // A fix with the present time makes the stored data current, so the next request is answered
  // from the cache.
  device->setLastFixGPS(fnd::Value::dictionaryOf({{"Timestamp", clock->now()}}));
  device->startFixGPS();        // no fix needed: the cached data
  EXPECT_EQ(device->cached, 1);
  // Marking a fix as needed is not enough by itself; the time since the last request must have run
  // out as well.
  device->setFixNeeded();
  advance(200);
  device->startFixGPS();        // needed, but asked for 200 s ago
  EXPECT_EQ(device->fixes, 1);
  EXPECT_EQ(device->cached, 2);
  device->setFixNeeded();
  // 200 + 101 = 301 s since the first request, just over the 300 s interval. The request answered
  // from the cache at 200 s did not restart the count, or this one would be refused too.
  advance(101);
  device->startFixGPS();        // 301 s since the request
  EXPECT_EQ(device->fixes, 2);
  EXPECT_TRUE(controller.logged("Getting a fix"));
  device->stopGPS();
  EXPECT_EQ(device->GPS_Mode(), 0);
}

TEST_F(Lifecycle, NoFixWhereTheDeviceCannotGetOne) {
  // Each row spoils or changes one condition of a device that could otherwise get a fix, and gives
  // the number of fixes the device should then be asked for.
  struct Case {
    const char* what;
    std::function<void(Test_Device&, Device_Controller_Test&)> prepare;
    int fixes;
  };
  const Case cases[] = {
      {"able", [](Test_Device&, Device_Controller_Test&) {}, 1},
      {"airplane mode", [](Test_Device&, Device_Controller_Test& t) { fnd::UserDefaults::standardUserDefaults().setInteger("Airplane Mode", 1); }, 0},
      {"roaming", [](Test_Device& d, Device_Controller_Test&) { d.roaming = true; }, 0},
      {"roaming with fixes while roaming", [](Test_Device& d, Device_Controller_Test&) {
         d.roaming = true;
         // Mode 2 lifts the roaming block, where the row before it gets no fix.
         d.setGPS_Mode(2);
       }, 1},
      {"not enabled", [](Test_Device& d, Device_Controller_Test&) { d.enabled = false; }, 0},
      {"not activated", [](Test_Device& d, Device_Controller_Test&) { d.activated = false; }, 0},
      {"no NAI", [](Test_Device& d, Device_Controller_Test&) { d.nai = std::nullopt; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The airplane row writes to the shared user defaults, and a later row expects a fix, so no
    // setting may carry over from one row to the next.
    fresh();
    device->activated = true;
    device->nai = "user@carrier";
    // Must run after the two lines above, because some rows undo exactly what these set.
    c.prepare(*device, *this);
    device->getCurrentFixGPS();
    EXPECT_EQ(device->fixes, c.fixes);
  }
}

TEST_F(Lifecycle, FixTimeStamp) {
  // With no fix stored the answer is a date in the far past and not an empty one, so a comparison
  // of ages sees a very old fix.
  EXPECT_EQ(device->getCurrentFixTimeStamp(), fnd::Date::distantPast());
  const fnd::Date when = clock->now();
  device->setLastFixGPS(fnd::Value::dictionaryOf({{"Timestamp", when}}));
  EXPECT_EQ(device->getCurrentFixTimeStamp(), when);
}

// --- product name and firmware version

TEST_F(Lifecycle, ProductNameIsMadeASCII) {
  // Both names are optional, as no name and an empty name are different things: when cleaning
  // leaves no character, the stored name is absent, while text that is not valid UTF-8 becomes
  // "Unknown".
  struct Case {
    const char* what;
    std::optional<std::string> given;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"plain", std::string("Sierra Wireless AirCard 595"), std::string("Sierra Wireless AirCard 595")},
      {"a character without an ASCII form is dropped, spaces stay", std::string("Modem \xE4\xB8\xAD X"),
       std::string("Modem  X")},
      {"accents lose their marks", std::string("Mod\xC3\xA9m"), std::string("Modem")},
      {"question marks go", std::string("What? Modem"), std::string("What Modem")},
      {"nothing left", std::string("\xE4\xB8\xAD?"), std::nullopt},
      {"not UTF-8", std::string("Bad \xFF name"), std::string("Unknown")},
      {"no name", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device->setProductName(c.given);
    EXPECT_EQ(device->productName(), c.stored);
  }
}

// "Unknown" is not kept, so the first two calls both ask the device. The third gets 2.0 and keeps
// it; the fourth returns 2.0 without asking, although the device would now say 3.0. That makes
// three requests for four calls.
TEST_F(Lifecycle, FirmwareVersionIsAskedUntilKnown) {
  EXPECT_EQ(device->firmwareVersion(), "Unknown");
  EXPECT_EQ(device->firmwareVersion(), "Unknown");
  EXPECT_EQ(device->firmwareAsks, 2);
  device->firmware = "2.0";
  EXPECT_EQ(device->firmwareVersion(), "2.0");
  device->firmware = "3.0";
  EXPECT_EQ(device->firmwareVersion(), "2.0");
  EXPECT_EQ(device->firmwareAsks, 3);
}

// Three calls but two changes: the repeated true adds no line.
TEST_F(Lifecycle, DormancyChangesAreLogged) {
  device->setCallDormant(true);
  device->setCallDormant(true);
  device->setCallDormant(false);
  // Counts the lines instead of using logged(), which would not notice a duplicate.
  EXPECT_EQ(std::count(controller.log.begin(), controller.log.end(), "Dormant State Changed To: 1"), 1);
  EXPECT_EQ(std::count(controller.log.begin(), controller.log.end(), "Dormant State Changed To: 0"), 1);
  EXPECT_FALSE(device->isCallDormant());
}

}  // namespace
}  // namespace devices_test
