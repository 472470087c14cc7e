// The device manager's vendor table, device arrival with SDK start, verification and its retries,
// removal, and the current device, in virtual time with fake controllers.

#include <fmt/format.h>

#include <algorithm>

#include "support/Device_Manager_Fakes.h"

namespace manager_test {
namespace {

using devices::NQLDeviceManager;

TEST_F(Device_Manager_Test, VendorTableAnswersByVendorAndProduct) {
  // Support depends on the product as well as the vendor: with these two refused, kSierra still
  // answers yes for 0x0301. The WiMAX question takes the vendor alone. 0x1410 is unknown to the
  // manager, since it is the watcher that remaps it before handing a device on.
  modem(kSierra)->unsupportedProducts = {0x0FFF, 0x0112};
  struct Case {
    std::uint16_t vendor, product;
    bool supported, wimax;
  } cases[] = {
      {kMoto, 0x0220, true, true},     {kZTE, 0x0172, true, true},       {kFoxCom, 0x0001, true, true},
      {kSierra, 0x0301, true, false},  {kSierra, 0x0FFF, false, false},  {kSierra, 0x0112, false, false},
      {0x1410, 0x6021, false, false},  {0x05AC, 0x0001, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager->isVenderSupported(c.vendor, c.product), c.supported) << fmt::format("{:04x}/{:04x}", c.vendor, c.product);
    EXPECT_EQ(manager->isVenderWiMAX(c.vendor), c.wimax) << fmt::format("{:04x}", c.vendor);
  }
  EXPECT_EQ(modem(kMoto)->uniqueID(), std::optional<std::string>("Moto_4G"));
  EXPECT_EQ(modem(kSierra)->uniqueID(), std::optional<std::string>("Sierra_3G"));
}

class Device_Manager_Without_Sierra_Test : public Device_Manager_Test {
 protected:
  // Only the WiMAX class is registered, so the controller for kSierra cannot be made, and the
  // vendor table is left with the three WiMAX vendors.
  void registerFakes() override {
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController", [](fnd::RunLoop* l) {
      return std::make_shared<Fake_Modem>(l, devices::kCatagoryWiMAX);
    });
  }
};

TEST_F(Device_Manager_Without_Sierra_Test, ClassThatCannotBeMadeLeavesItsVendorUnsupported) {
  EXPECT_EQ(manager->controllerForVender(kSierra), nullptr);
  EXPECT_FALSE(manager->isVenderSupported(kSierra, 0x0301));
  EXPECT_EQ(manager->supportedVenderDictionary().size(), 3u);
  // An arrival from a vendor without a controller must do no harm. Two seconds go past the 1.5 s
  // at which a first check would have run.
  manager->deviceAppeared(arrival(kSierra, 0x0301, 1));
  advance(2.0);
  EXPECT_EQ(manager->currentDevice(), nullptr);
}

TEST_F(Device_Manager_Test, ArrivalStartsTheSdkAndMakesTheDeviceCurrent) {
  manager->deviceAppeared(arrival(kMoto, 0x0220, 0x01200000, "WiMAX USB Modem"));
  Fake_Modem* m = modem(kMoto);
  // Nothing has advanced the clock yet: attaching, starting the SDK and becoming current all
  // happen inside deviceAppeared. Only the verification waits.
  EXPECT_TRUE(m->isDeviceAttached());
  EXPECT_TRUE(m->isSDKStarted());
  // The location in the arrival record becomes the session ID, which later decides whether a fresh
  // record means this same plug-in.
  EXPECT_EQ(m->sessionID(), 0x01200000u);
  EXPECT_EQ(m->productName(), std::optional<std::string>("WiMAX USB Modem"));
  EXPECT_EQ(manager->currentDevice(), m);
  EXPECT_FALSE(controller.logged("Started Successfully on Attempt: 1\n"));
  // The check is due 1.5 s after the arrival. At 1.49 s there must be no success line, and at 1.51
  // s it must be there.
  advance(1.49);
  EXPECT_FALSE(controller.logged("Started Successfully on Attempt: 1\n"));
  advance(0.02);
  EXPECT_TRUE(controller.logged("Started Successfully on Attempt: 1\n"));
  EXPECT_TRUE(controller.saw("Acknowledge:YES"));
  EXPECT_EQ(manager->pendingVerifications(), 0u);
}

TEST_F(Device_Manager_Test, SdkThatStartsLateIsRetriedEveryOneAndAHalfSeconds) {
  Fake_Modem* m = modem(kMoto);
  // The first two starts fail. Attempt 1 runs during the arrival, attempt 2 at 1.5 s and attempt 3
  // at 3.0 s. The check at 4.5 s finds the SDK running and reports success with the number 3,
  // without starting it again.
  m->startsOnAttempt = 3;
  manager->deviceAppeared(arrival(kMoto, 0x0220, 7));
  EXPECT_EQ(m->startAttempts, 1);
  EXPECT_EQ(m->getConnectionState(), devices::kStateNoDevice);
  EXPECT_EQ(manager->currentDevice(), nullptr) << "a failed start of the current device empties it";
  advance(1.5);
  EXPECT_TRUE(controller.logged("Start Attempt: 2\n"));
  EXPECT_EQ(m->startAttempts, 2);
  advance(1.5);
  EXPECT_TRUE(controller.logged("Start Attempt: 3\n"));
  EXPECT_TRUE(m->isSDKStarted());
  EXPECT_EQ(manager->currentDevice(), m);
  advance(1.5);
  EXPECT_TRUE(controller.logged("Started Successfully on Attempt: 3\n"));
  EXPECT_FALSE(controller.logged("Start Attempt: 4\n"));
}

TEST_F(Device_Manager_Test, SdkThatNeverStartsIsGivenUpAfter29AttemptsForAnotherAttachedDevice) {
  Fake_Modem* sierra = started(kSierra, 0x0301);
  Fake_Modem* moto = modem(kMoto);
  // With 0 the fake never starts, however often it is tried.
  moto->startsOnAttempt = 0;
  // The current device is emptied although kSierra stays attached, so that the fallback at the end
  // can be seen as a change from null to kSierra.
  manager->setCurrentDevice(nullptr);
  manager->deviceAppeared(arrival(kMoto, 0x0220, 9));
  EXPECT_EQ(manager->currentDevice(), nullptr);
  // Attempt 1 was made on arrival, so 28 more at 1.5 s intervals reach attempt 29 after 42 s. The
  // check at 43.5 s makes no further attempt and falls back to the other attached device.
  for (int n = 2; n <= 29; ++n) {
    advance(1.5);
    EXPECT_TRUE(controller.logged(fmt::format("Start Attempt: {}\n", n))) << n;
  }
  EXPECT_EQ(moto->startAttempts, 29);
  EXPECT_EQ(manager->currentDevice(), nullptr);
  advance(1.5);
  EXPECT_FALSE(controller.logged("Start Attempt: 30\n"));
  EXPECT_TRUE(controller.logged("Fallback to Previous Current Device"));
  EXPECT_EQ(manager->currentDevice(), sierra);
  EXPECT_EQ(manager->pendingVerifications(), 0u);
  // Thirty seconds would leave room for twenty more checks, so an unchanged count shows that the
  // chain has really ended.
  advance(30.0);
  EXPECT_EQ(moto->startAttempts, 29);
}

TEST_F(Device_Manager_Test, RemovalDuringRetriesFallsBackToTheOtherDeviceAndRetriesEnd) {
  Fake_Modem* sierra = started(kSierra, 0x0301);
  Fake_Modem* moto = modem(kMoto);
  // The fifth attempt would come 6 s after the arrival. The removal at 3 s is ahead of it, and the
  // later 60 s run well past it.
  moto->startsOnAttempt = 5;
  manager->deviceAppeared(arrival(kMoto, 0x0220, 11));
  advance(3.0);
  // Unlike the test before, kSierra was current when the new device arrived, and the failing
  // starts do not take that place from it.
  EXPECT_EQ(manager->currentDevice(), sierra);
  manager->deviceDisappeared(removal(kMoto, 0x0220, 11));
  EXPECT_FALSE(moto->isDeviceAttached());
  EXPECT_EQ(manager->currentDevice(), sierra) << "the removal empties the current device, then the attached one comes back";
  advance(60.0);
  EXPECT_FALSE(moto->isSDKStarted()) << "a device that is gone never starts";
  EXPECT_EQ(manager->currentDevice(), sierra);
  EXPECT_EQ(manager->pendingVerifications(), 0u);
}

TEST_F(Device_Manager_Test, RemovalOfTheStartedCurrentDeviceStopsItsSdk) {
  Fake_Modem* moto = started(kMoto, 0x0220);
  ASSERT_EQ(manager->currentDevice(), moto);
  // The session matches the one that started() gives a device: 0x01200000 plus the vendor number.
  manager->deviceDisappeared(removal(kMoto, 0x0220, 0x01200000u + kMoto));
  EXPECT_EQ(moto->stopCalls, 1);
  EXPECT_FALSE(moto->isSDKStarted());
  EXPECT_EQ(manager->currentDevice(), nullptr);
  EXPECT_TRUE(controller.saw("Acknowledge:NO"));
  // The last call on the tree must be the one for the dummy key, which shows that the interface
  // was reset after the device went.
  EXPECT_TRUE(tree.calls.back() == "interfaceChanged:Dummy Key:YES");
}

TEST_F(Device_Manager_Test, RemovalMatchesTheCurrentDeviceWithoutHonouringTheSession) {
  Fake_Modem* moto = started(kMoto, 0x0220);
  // Session 0xDEAD is not the device's own and the record is marked fresh, yet the device is
  // detached. The current device is matched on vendor and product alone, as in the row of the
  // match rules where the session is not honoured.
  manager->deviceDisappeared(removal(kMoto, 0x0220, 0xDEAD, true));
  EXPECT_FALSE(moto->isDeviceAttached());
  EXPECT_EQ(manager->currentDevice(), nullptr);
}

TEST_F(Device_Manager_Test, DeviceMatchRules) {
  Fake_Modem* m = modem(kMoto);
  m->setVenderID(kMoto);
  m->setProductID(0x0220);
  // Vendor and product must agree in any case. The session counts only if the record is fresh and
  // the caller honours sessions: with 5 stored, session 6 fails when both flags are set and passes
  // as soon as either is off. A null device is no match.
  m->setSessionID(5);
  struct Case {
    std::uint32_t vendor, product, session;
    bool fresh, honour, match;
  } cases[] = {
      {kMoto, 0x0220, 5, true, true, true},   {kMoto, 0x0220, 6, true, true, false},
      {kMoto, 0x0220, 6, false, true, true},  {kMoto, 0x0220, 6, true, false, true},
      {kMoto, 0x0221, 5, false, false, false}, {kZTE, 0x0220, 5, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NQLDeviceManager::determineDeviceMatch(m, c.vendor, c.product, c.session, c.fresh, c.honour), c.match)
        << c.vendor << " " << c.product << " " << c.session;
  EXPECT_FALSE(NQLDeviceManager::determineDeviceMatch(nullptr, kMoto, 0x0220, 5, false, false));
}

TEST_F(Device_Manager_Test, SierraMassStorageIdentityIsIgnoredAndItsRemovalKeepsAnotherCurrentDevice) {
  Fake_Modem* moto = started(kMoto, 0x0220);
  manager->deviceAppeared(arrival(kSierra, 0x0FFF, 3));
  EXPECT_TRUE(controller.logged("Mass storage mode Sierra ignored from direct access"));
  EXPECT_FALSE(modem(kSierra)->isDeviceAttached());
  // The ignored identity was never attached, so its removal must not be taken for the removal of
  // the current device.
  manager->deviceDisappeared(removal(kSierra, 0x0FFF, 3));
  EXPECT_EQ(manager->currentDevice(), moto);
  EXPECT_TRUE(moto->isDeviceAttached());
}

TEST_F(Device_Manager_Test, BadRemovalRecordsAreLoggedAndIgnored) {
  Fake_Modem* moto = started(kMoto, 0x0220);
  // Three ways to be malformed: three elements instead of four, a text where the product number
  // belongs, and a value that is no array at all. The log is cleared for each, so each has to
  // produce its own line.
  for (const fnd::Value& bad : {fnd::Value::arrayOf({kMoto, 0x0220, 1}),
                                fnd::Value::arrayOf({kMoto, "x", 1, true}), fnd::Value("text")}) {
    controller.log.clear();
    manager->deviceDisappeared(bad);
    EXPECT_TRUE(controller.logged("Device Vanished , but bad array passed! (deviceDisappeared)"));
  }
  EXPECT_EQ(manager->currentDevice(), moto);
}

TEST_F(Device_Manager_Test, SecondArrivalOfAVendorReusesItsController) {
  Fake_Modem* first = started(kMoto, 0x0220);
  manager->deviceDisappeared(removal(kMoto, 0x0220, 0x01200000u + kMoto));
  Fake_Modem* second = started(kMoto, 0x0220);
  // The manager keeps one controller per vendor across removals, so pointers stay the same and the
  // controller has to be able to start again after a stop.
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second->isSDKStarted());
  EXPECT_EQ(manager->currentDevice(), second);
}

// A modem pulled out while its start is still being retried is not started again: its chain of
// attempts ends at the next check.
TEST_F(Device_Manager_Test, StartAttemptsEndWhenTheDeviceIsPulledOut) {
  Fake_Modem* m = modem(kMoto);
  // A hundred is beyond the 29 attempts the manager makes, so the start cannot succeed here.
  m->startsOnAttempt = 100;
  manager->deviceAppeared(arrival(kMoto, 0x0220, 1));
  // Each step of 1.6 s is a little longer than the retry interval, so it takes in one check.
  advance(1.6);
  advance(1.6);
  const int before = m->startAttempts;
  EXPECT_GE(before, 2);
  manager->deviceDisappeared(removal(kMoto, 0x0220, 1));
  // Forty steps make 64 s, longer than a full chain of 29 attempts, so a chain still alive would
  // show up in the count.
  for (int i = 0; i < 40; ++i) advance(1.6);
  EXPECT_EQ(m->startAttempts, before);
  EXPECT_FALSE(m->isSDKStarted());
  EXPECT_TRUE(controller.logged("verifyDeviceAppeared : the device is no longer present, no further start"));
}

// Pulled out and plugged in again before the chain's next check: one chain of attempts runs on,
// counted from the new arrival, not a second one beside the old.
TEST_F(Device_Manager_Test, APlugInAgainWithinTheRetryIntervalRunsOneChain) {
  Fake_Modem* m = modem(kMoto);
  m->startsOnAttempt = 100;
  manager->deviceAppeared(arrival(kMoto, 0x0220, 1));
  advance(1.6);
  // The second attempt ran at 1.5 s, so the old chain's next check is due at about 3 s. The
  // removal at 2.6 s and the new arrival at 2.8 s both fall before it.
  advance(1.0);
  manager->deviceDisappeared(removal(kMoto, 0x0220, 1));
  advance(0.2);
  manager->deviceAppeared(arrival(kMoto, 0x0220, 1));
  // Read after the arrival, so the immediate attempt of the new arrival is already included, and
  // the six later ones come from checks alone.
  const int atReplug = m->startAttempts;
  EXPECT_EQ(manager->pendingVerifications(), 1u);
  for (int i = 0; i < 6; ++i) {
    advance(1.5);
    EXPECT_EQ(manager->pendingVerifications(), 1u) << i;
  }
  EXPECT_EQ(m->startAttempts, atReplug + 6) << "one attempt every 1.5 s";
  // The old chain had only reached attempt 2. Had it lived on beside the new one, both would have
  // passed attempt 5 and the line would appear twice.
  EXPECT_EQ(std::count(controller.log.begin(), controller.log.end(), "Start Attempt: 5\n"), 1);
}

TEST_F(Device_Manager_Test, FirmwareUpdateKeepsVerificationWaitingWithoutCounting) {
  Fake_Modem* m = modem(kMoto);
  m->startsOnAttempt = 2;
  manager->deviceAppeared(arrival(kMoto, 0x0220, 1));
  // Busy is set after the arrival, so the first start has already been tried and only the checks
  // are held back.
  controller.busy = true;
  for (int i = 0; i < 4; ++i) advance(5.0);
  EXPECT_EQ(m->startAttempts, 1);
  // Four waits of 5 s bring exactly four checks, each still numbered 1: while busy, a check is put
  // off without using up one of the attempts. Once busy is cleared, the next check makes attempt
  // 2.
  EXPECT_EQ(controller.loggedCount("Entering verifyDeviceAppeared: 1\n"), 4u);
  controller.busy = false;
  advance(5.0);
  EXPECT_TRUE(controller.logged("Start Attempt: 2\n"));
  EXPECT_TRUE(m->isSDKStarted());
}

TEST_F(Device_Manager_Test, HomeCarrierDecidesWhetherTheStartStands) {
  struct Case {
    std::optional<std::string> carrier;
    bool stands;
  } cases[] = {{"Ostro", true}, {"Unknown Carrier", true}, {"", true}, {std::nullopt, false}};
  for (const Case& c : cases) {
    // The fixture is taken down and set up by hand so that each carrier meets a new manager. The
    // alerts are replaced before SetUp, so that none shown for an earlier case is counted.
    TearDown();
    alerts = std::make_shared<Scripted_Alerts>();
    controller.log.clear();
    SetUp();
    // The carrier has to be set before the arrival, because the start during it already asks for
    // the carrier. An empty or unknown name lets the start stand; only a missing one undoes it,
    // with one alert.
    modem(kMoto)->carrier = c.carrier;
    manager->deviceAppeared(arrival(kMoto, 0x0220, 1));
    EXPECT_EQ(modem(kMoto)->isSDKStarted(), c.stands) << c.carrier.value_or("(nothing)");
    EXPECT_EQ(alerts->shown.size(), c.stands ? 0u : 1u) << c.carrier.value_or("(nothing)");
    if (!c.stands) {
      EXPECT_EQ(alerts->shown[0].message, "<NonClientDevice1>");
    }
  }
}

TEST_F(Device_Manager_Test, ArrivalsWhileQuittingAreIgnored) {
  // Asking whether the app may quit also puts the manager in its quitting state, after which
  // arrivals are dropped.
  EXPECT_EQ(manager->readyToTerminate(), 1);
  manager->deviceAppeared(arrival(kMoto, 0x0220, 1));
  EXPECT_TRUE(controller.logged("Ignored because the app is exiting"));
  EXPECT_FALSE(modem(kMoto)->isDeviceAttached());
}

TEST_F(Device_Manager_Test, StartedDeviceIsDisabledInAirplaneModeAndOmaItemFollowsTheDevice) {
  manager->setAirplaneMode(1);
  // A device that reports this takes tools item 22 out of the menu when it starts. The item
  // returns when a device without it starts, here kSierra.
  modem(kMoto)->oma = true;
  Fake_Modem* m = started(kMoto, 0x0220);
  EXPECT_TRUE(m->saw("disableDevice"));
  EXPECT_TRUE(controller.saw("ToolsItem:22:out"));
  EXPECT_TRUE(manager->isToolsOMAItemRemoved());
  manager->setAirplaneMode(0);
  manager->deviceDisappeared(removal(kMoto, 0x0220, 0x01200000u + kMoto));
  started(kSierra, 0x0301);
  EXPECT_TRUE(controller.saw("ToolsItem:22:in"));
  EXPECT_FALSE(manager->isToolsOMAItemRemoved());
}

TEST_F(Device_Manager_Test, SwitchingToWiMAXWithOnlyADualModeDeviceWaitsForTheWiMAXSide) {
  Fake_Modem* sierra = modem(kSierra);
  sierra->dual = true;
  manager->deviceAppeared(arrival(kSierra, 0x0301, 1));
  // This passes the first check at 1.5 s, so the device has been verified and is still not
  // current.
  advance(1.6);
  EXPECT_EQ(manager->currentDevice(), nullptr) << "a dual-mode device does not become current by itself";
  manager->setCurrentDevice(sierra);
  // Choosing WiMAX empties the current device although the dual-mode one stays attached. The
  // manager then waits, and the next WiMAX device to start takes the place.
  manager->selectDeviceWithIcon(1, true);
  EXPECT_TRUE(manager->isWaitingForWiMAX());
  EXPECT_EQ(manager->currentDevice(), nullptr);
  // The WiMAX side arrives and becomes current.
  Fake_Modem* moto = started(kMoto, 0x0220);
  EXPECT_EQ(manager->currentDevice(), moto);
}

}  // namespace
}  // namespace manager_test
