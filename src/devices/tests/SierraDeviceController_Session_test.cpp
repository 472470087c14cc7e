// The Sierra controller's SDK session against the simulated card: start and stop, the start's
// failures, notifications and their hand-over to the loop, power, activation and result texts.

#include <set>

#include "devices/DeviceControllerFactory.h"

#include "support/SierraDeviceController_Fixture.h"

namespace {

using devices::SierraDeviceController;
using devices_test::Sierra_Test;
using sim::swimac::Card_State;
using SierraSession = Sierra_Test;

// Takes the controller through startSDK(), notifications and stopSDK(), and checks the result
// codes, the texts and the card's calls on the way. running() is state shared by all controllers:
// it names the device in session, is set from the first step of a start and is cleared by the
// stop. Notifications reach the controller either from the card, which needs the loop to be
// pumped, or as a record passed straight in by handle(). Time is moved by advance(), so delays and
// time windows are tested without waiting. Where rows must not affect each other, the device or
// the whole fixture is built anew.
TEST_F(SierraSession, StartsRegistersNotificationsAndStops) {
  start();
  EXPECT_EQ(devices::SierraDeviceController::running(), device.get());
  EXPECT_TRUE(card().isOpen());
  EXPECT_TRUE(device->isSDKStarted());
  EXPECT_TRUE(device->isEnabled());
  EXPECT_TRUE(device->isActivated());
  EXPECT_EQ(card().enabledNotifications(), (std::set<std::uint32_t>{2, 6, 33, 53, 92, 128, 129}));
  for (const char* line : {"Found wireless card device file.", "SwiApiOpen success", "Openned wireless card device file.\n",
                           "SDK Started Successfully.\n"})
    EXPECT_TRUE(manager.infoContains(line)) << line;
  EXPECT_TRUE(controller.logged("Sierra SDK Version: " + card().state().sdkVersion));
  EXPECT_TRUE(controller.logged("SwiRegisterCallback Succeeded"));
  EXPECT_TRUE(card().called("SwiGetDriverVersion(127,3000)"));
  EXPECT_EQ(card().callsStartingWith("SwiApiOpen(18,").size(), 1u);

  card().clearCalls();
  EXPECT_EQ(device->stopSDK(), 0);
  EXPECT_EQ(devices::SierraDeviceController::running(), nullptr);
  EXPECT_FALSE(card().isOpen());
  EXPECT_FALSE(device->isSDKStarted());
  EXPECT_EQ(card().callsStartingWith("SwiSetWimaxOperatingMode(0,1000)").size(), 2u);
  EXPECT_TRUE(card().called("SwiUnregisterCallback()"));
  EXPECT_TRUE(manager.saw("Inform_GUI_Modem_Attempting_Disconnect"));
  EXPECT_TRUE(manager.saw("deviceDisconnected"));
  EXPECT_TRUE(manager.infoContains("Sierra SDK Shutdown Successfully.\n"));
}

TEST_F(SierraSession, DualModeModelAlsoRegistersTheDownloadNotificationsAndStartsOn4G) {
  make(0x0301);
  manager.sibling = sibling.get();
  // Mode 1 together with an activated card puts the start on the 4G side. The same product starts
  // on 3G when the card is not activated.
  card().script([](Card_State& s) { s.deviceMode = 1; });
  start();
  const auto enabled = card().enabledNotifications();
  // These three come on top of the usual set, and the firmware download depends on them.
  for (std::uint32_t e : {134u, 135u, 136u}) EXPECT_TRUE(enabled.count(e)) << e;
  EXPECT_TRUE(device->supportsDualMode());
  EXPECT_TRUE(device->isWiMAXEnabled()) << "an activated dual-mode device starts on its 4G side";
  EXPECT_TRUE(card().called("SwiSetWimaxOperatingMode(2,1000)"));
  EXPECT_TRUE(controller.logged("readWorkMode: SwiGetOMADMWorkMode: [1]"));
  EXPECT_EQ(device->siblingProductID(), 0x0220);
}

TEST_F(SierraSession, StartFailuresAnswerTheirCodesAndTexts) {
  struct Row {
    const char* name;
    // Runs after the fixture is set up and before startSDK(), so each row can break one step of
    // the start.
    std::function<void(SierraSession&)> arrange;
    int result;
    const char* text;  // shown or logged
  };
  // The result tells where the start stopped: -1 when no port is found, 1 when the driver version
  // cannot be read, and otherwise the SDK's own code, such as 353 from the open. The two rows that
  // answer 1 differ only in the text they look for.
  const std::vector<Row> rows = {
      {"no port", [](SierraSession& t) { devices::Device_USB_Verification::setSerialServiceSource(
                                       [](const std::string&) { return std::vector<fnd::Value>{}; }); },
       -1, "Unable to find wireless card device file."},
      {"driver version unreadable", [](SierraSession&) { card().failCall("SwiGetDriverVersion", 7); }, 1,
       "startSDK: driversLoaded_RealCheck says DL_Error_Checking_Version."},
      {"card missing", [](SierraSession&) { card().setPresent(false); }, 1, "SwiGetDriverVersion error: 7"},
      {"open fails", [](SierraSession&) { card().failCall("SwiApiOpen", 353); }, 353,
       "SwiApiOpen failed with an error code of 353"},
      {"register fails", [](SierraSession&) { card().failCall("SwiRegisterCallback", 5); }, 5, "SwiRegisterCallback Failed: 5"},
      {"api not open", [](SierraSession&) { card().failCall("SwiNotify", 10, 1); }, 10, "Result = SWI_RCODE_API_NOT_OPEN.\n"},
      {"rssi twice timed out", [](SierraSession&) { card().failCall("SwiNotify", 7, 2); }, 7,
       "Device was reset, it will probably work again as it re-attaches to bus."},
  };
  for (const Row& row : rows) {
    // Rebuilds the fixture by hand, because a replaced port source, an absent card or a failing
    // call would carry over into the next row. Every TearDown() is followed by a SetUp(), so the
    // test framework's own final TearDown() still finds a complete fixture.
    TearDown();
    SetUp();
    row.arrange(*this);
    EXPECT_EQ(device->startSDK(&manager), row.result) << row.name;
    EXPECT_TRUE(manager.infoContains(row.text) || controller.logged(row.text)) << row.name;
    EXPECT_FALSE(device->isSDKStarted()) << row.name;
    // A failed start leaves the pointer set, so running() does not mean that a session is open;
    // isSDKStarted() tells that.
    EXPECT_EQ(devices::SierraDeviceController::running(), device.get()) << "set from the first step: " << row.name;
  }
  // One time-out is retried and the start goes on.
  TearDown();
  SetUp();
  // One time-out ends in success here, while the last row above, with two in a row, ends in 7.
  card().failCall("SwiNotify", 7, 1);
  EXPECT_EQ(device->startSDK(&manager), 0);
}

TEST_F(SierraSession, OldDriverAbortsWithTheAlertAndControlPortSkipsTheCheck) {
  card().script([](Card_State& s) { s.driverVersion = "2.0.3"; });
  // A version that is too old answers 2, apart from the 1 for a version that cannot be read, and
  // also sets the abort flag.
  EXPECT_EQ(device->startSDK(&manager), 2);
  EXPECT_TRUE(device->getAbortStartSDK());
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].message, "Device Drivers Not Loaded");
  EXPECT_EQ(alerts->shown[0].info,
            "The Sierra Wireless, Inc. drivers are too old. Please rerun the installer and then try your device again.");
  EXPECT_TRUE(alerts->shown[0].allowIgnore);
  EXPECT_FALSE(alerts->shown[0].allowCancel);
  EXPECT_TRUE(controller.logged("Sierra version old 2.0.3"));

  make(0x0020);
  reportPort("wwan", "0");  // a network port only: the control port is known already
  // Has to be set before the start. With this path the driver version is not read at all, so the
  // version check cannot stop the start.
  device->setDriverFilePath(std::string(SierraDeviceController::kNoDriverCheckPath));
  card().clearCalls();
  EXPECT_EQ(device->startSDK(&manager), 0);
  EXPECT_TRUE(card().callsStartingWith("SwiGetDriverVersion").empty());
}

TEST_F(SierraSession, NotificationsReachTheControllerOnItsLoop) {
  start();
  device->privateEnableDiagnostics();
  // The start does not enable number 200, so the test asks the SDK for it directly.
  SwiNotify(200, 1000);  // a number the controller does not know
  // Reset after the start, so the check at the end speaks for the notifications alone.
  manager.offThread = false;
  // The polled strength, 88, differs from the 60 carried by the notification, so the result shows
  // which of the two was used.
  card().script([](Card_State& s) { s.rssi = 88; s.roamingStatus = 1; });
  const size_t polls = callCount("SwiGetRssi(");
  card().notifyU16(SWI_NOTIFY_Rssi, 60);
  card().notifyU32(SWI_NOTIFY_RoamingStatus, 1);
  // Sent while no call is being set up. The controller puts in the connecting step itself, so the
  // state ends at connecting and not at connected.
  card().notifyU32(SWI_NOTIFY_CallConnected, 0x10);
  card().notify(SWI_NOTIFY_CallDormant);
  card().notifyU32(SWI_NOTIFY_IOTA_State, 5);
  card().notifyU16(SWI_NOTIFY_HdrAnAaa, 3);
  card().notifyU32(200, 0);
  card().notifyU32(12, 0);
  settle();
  // Number 200 is sent near the end of the series, so once its text is shown the notifications
  // before it can be expected to have been handled.
  ASSERT_TRUE(pumpUntil([&] { return manager.infoContains("pNotify->eNotify: 200"); }));
  EXPECT_EQ(callCount("SwiGetRssi("), polls + 1) << "the RSSI notification makes a new poll";
  EXPECT_EQ(device->signalStrength(), -88) << "the poll's strength, not the notification's";
  EXPECT_TRUE(device->isRoaming());
  EXPECT_EQ(device->getConnectionState(), devices::kStateConnecting) << "the missing connecting step is simulated";
  EXPECT_TRUE(controller.logged("Simulate Missing SWI_NOTIFY_CallConnecting Notification"));
  EXPECT_TRUE(device->isCallDormant());
  EXPECT_TRUE(manager.infoContains("BetterSierraWirelessCallback: IOTA State: 5\n"));
  EXPECT_EQ(device->getAA_ANA(), 3);
  EXPECT_FALSE(manager.infoContains("pNotify->eNotify: 12")) << "ignored numbers show nothing";
  EXPECT_FALSE(manager.offThread);
}

TEST_F(SierraSession, CallConnectedOnTheLoopsOwnThreadRunsAtOnce) {
  start();
  // The pair is a byte offset and a value, here a 32-bit 0x10 at offset 8 of the record. The third
  // argument, where used, places 16-bit values in the same way.
  handle(SWI_NOTIFY_CallConnected, {{8, 0x10}});
  EXPECT_EQ(device->getConnectionState(), devices::kStateConnecting) << "no wait on the thread it would wait for";
}

TEST_F(SierraSession, NotificationWithoutASessionDoesNothing) {
  // No start has been made, so no controller is in session to take the record and it is dropped.
  // The loop is still run once, to show that nothing was left queued.
  handle(SWI_NOTIFY_CallConnecting);
  handle(SWI_NOTIFY_HdrAnAaa, {}, {{8, 9}});
  advance(0);
  EXPECT_EQ(device->getConnectionState(), devices::kStateIdle);
  EXPECT_EQ(device->getAA_ANA(), 0);
}

TEST_F(SierraSession, CallStatusWordsArmTheDormancyTimerOrEndTheCall) {
  struct Row {
    std::vector<std::uint32_t> words;
    bool armed;
    bool disconnected;
  };
  // It is the change between words that counts. 0x40 arms the timer and a second 0x40 leaves it
  // armed; going from 0x40 to 0 ends the call, while 0 after 0 does nothing.
  const Row rows[] = {
      {{0x40}, true, false},
      {{0x40, 0x40}, true, false},
      {{0x00, 0x00}, false, false},
      {{0x40, 0x00}, true, true},  // the timer armed by the first word stays (it finds no call)
  };
  for (const Row& row : rows) {
    make(0x0020);
    start();
    handle(SWI_NOTIFY_CallStatus, {{8, 0}});  // a known last word
    advance(0);
    connect();
    advance(0);
    for (std::uint32_t w : row.words) handle(SWI_NOTIFY_CallStatus, {{8, w}});
    advance(0);
    EXPECT_EQ(device->isDormancyDisconnectTimerArmed(), row.armed) << row.words.size() << " " << row.words.back();
    // The row that ends the call also has an armed timer, but only calls that go on are checked
    // for the delay. advance(0) runs the loop without moving the time, so the full 15 seconds are
    // still left.
    if (row.armed && !row.disconnected) {
      EXPECT_DOUBLE_EQ(device->dormancyDisconnectDueIn(), 15.0);
    }
    EXPECT_EQ(device->getConnectionState() == devices::kStateDisconnected, row.disconnected) << row.words.back();
  }
}

TEST_F(SierraSession, CallConnectedWhileConnectedOnlyEndsDormancy) {
  start();
  connect();
  device->changeDormantState(true);
  // While the device is already connected the same notification only wakes a dormant call. It must
  // not bring in the connecting step that it causes in an idle controller.
  card().notifyU32(SWI_NOTIFY_CallConnected, 0x02);
  ASSERT_TRUE(pumpUntil([&] { return !device->isCallDormant(); }));
  EXPECT_EQ(device->getConnectionState(), devices::kStateConnected);
  EXPECT_FALSE(controller.logged("Simulate Missing SWI_NOTIFY_CallConnecting Notification"));
}

TEST_F(SierraSession, EVDOValuesArriveFromTheirRecordOffsets) {
  start();
  handle(SWI_NOTIFY_PRev, {}, {{8, 6}});
  // The two values are neighbours in the record, the subnet at byte 24 and the colour code two
  // bytes later at 26. Both sides have to agree on these offsets.
  handle(SWI_NOTIFY_HdrSubnet, {}, {{24, 104}, {26, 7}});
  handle(SWI_NOTIFY_HdrSessionState, {}, {{8, 2}});
  handle(SWI_NOTIFY_HdrDrcRequest, {}, {{8, 11}});
  // 250 is not a possible percentage, so the controller limits it to 100.
  handle(SWI_NOTIFY_HdrPacketErrorRate, {}, {{148, 250}});
  SWI_STRUCT_Notify uati{};
  uati.eNotify = SWI_NOTIFY_HdrUati;
  // Writes the sixteen bytes 0xF0 to 0xFF from offset 8 on. They are shown as lower-case hex with
  // a line break after the eighth byte.
  for (int i = 0; i < 16; ++i) reinterpret_cast<unsigned char*>(&uati)[8 + i] = static_cast<unsigned char>(0xF0 + i);
  // The callback is static and gets no controller, so it depends on a session being open.
  SierraDeviceController::BetterSierraWirelessCallback(&uati);
  EXPECT_EQ(device->getPRev(), 6);
  EXPECT_EQ(device->getSubnetID(), 104);
  EXPECT_EQ(device->getSubnetColorCode(), 7);
  EXPECT_EQ(device->privateSessionState(), 2);
  EXPECT_EQ(device->getDRCRequest(), 11);
  EXPECT_EQ(device->getPacketErrorRate(), 100) << "capped";
  EXPECT_EQ(device->getUAT1024(), "f0f1f2f3f4f5f6f7\nf8f9fafbfcfdfeff");
}

TEST_F(SierraSession, StopWhileConnectedTearsTheConnectionDownFirst) {
  start();
  connect();
  // The outer call answers -1 although the card is closed by the time it returns, because the
  // disconnect it causes completes the stop. A caller must not take -1 to mean that the session is
  // still open.
  EXPECT_EQ(device->stopSDK(), -1);
  EXPECT_NE(device->getConnectionState(), devices::kStateConnected);
  EXPECT_FALSE(device->isConnected());
  // The base's rule for a drop while the SDK shuts down finishes the stop once, from inside.
  EXPECT_TRUE(manager.infoContains("Performing stopSDK after disconnect\n"));
  // The stop is entered twice, once from outside and once from inside the disconnect, and the SDK
  // may still be closed only once.
  EXPECT_EQ(card().callsStartingWith("SwiApiClose").size(), 1u);
  EXPECT_FALSE(card().isOpen());
  EXPECT_EQ(devices::SierraDeviceController::running(), nullptr);
}

TEST_F(SierraSession, MadeByClassNameWithItsFacts) {
  SierraDeviceController::registerClass();
  auto made = devices::DeviceControllerFactory::make("SierraDeviceController", &loop);
  auto* sierra = dynamic_cast<SierraDeviceController*>(made.get());
  ASSERT_NE(sierra, nullptr);
  EXPECT_EQ(sierra->shortManufactererName(), "Sierra");
  EXPECT_EQ(sierra->getXMLServiceFileName(), "sierra.xml");
  EXPECT_EQ(sierra->manufacturer(), "Sierra Wireless, Inc.");
  // 255 is the mode before one has been read from a card. This controller is never started, so the
  // facts checked here need no card.
  EXPECT_EQ(sierra->deviceModeField(), 255);
  for (auto [product, supported] : {std::pair{0x0FFF, false}, {0x0112, false}, {0x0020, true}, {0x0301, true}})
    EXPECT_EQ(sierra->isProductSupported(static_cast<std::uint16_t>(product)), supported) << product;
  EXPECT_EQ(sierra->siblingProductID(), 0);
  // The registry outlives the test, so the entry is replaced with an empty maker.
  devices::DeviceControllerFactory::registerClass("SierraDeviceController", {});
}

TEST_F(SierraSession, ResultCodeTexts) {
  // The named codes have gaps between them: 806, 1001 and 1057 have no text of their own and, like
  // the negative code, give "Unknown Error". Each text carries its own line end.
  const std::pair<int, const char*> rows[] = {
      {0, "Result = SWI_RCODE_OK.\n"},
      {7, "Result = SWI_RCODE_REQUEST_TIMEOUT.\n"},
      {353, "Result = SWI_RCODE_PORT_OPEN_FAIL.\n"},
      {811, "Result = SWI_RCODE_NOTIFY_LAST_CALLBACK.\n"},
      {1075, "Result = SWI_RCODE_LBS_PD_FIX_RATE_TOO_LARGE.\n"},
      {806, "Result = Unknown Error\n"},
      {1001, "Result = Unknown Error\n"},
      {1057, "Result = Unknown Error\n"},
      {-1, "Result = Unknown Error\n"},
  };
  for (auto [code, text] : rows) EXPECT_EQ(SierraDeviceController::sierraResultCodeText(code), text) << code;
  device->showSierraResultCode(806);
  // The product name goes in front in brackets and one more line end is added, so the line ends
  // with two.
  EXPECT_TRUE(manager.infoSaw("(Sierra Wireless USB Modem) Result = Unknown Error\n\n"));
}

TEST_F(SierraSession, PowerAPIProbe) {
  struct Row {
    std::uint32_t state;
    int failure;
    bool hasPowerAPI;
    const char* shown;
  };
  // Only state 2 counts as a working power API. States 4 and 0 are refused with a text that gives
  // error code 0, since the call itself went well, and state 9 is refused without a text.
  const Row rows[] = {
      {2, 0, true, nullptr},
      {4, 0, false, "SwiHWGetPower failed with an error code of 0 (0x00000000), we will not use sierra power api."},
      {0, 0, false, "SwiHWGetPower failed with an error code of 0 (0x00000000), we will not use sierra power api."},
      {2, 5, false, "SwiHWGetPower failed with an error code of 5 (0x00000005), we will not use sierra power api."},
      {9, 0, false, nullptr},
  };
  for (const Row& row : rows) {
    make(0x0020);
    // Without this a text shown for an earlier row could satisfy the check for a later one.
    manager.infoLines.clear();
    start();
    card().script([&](Card_State& s) { s.hwPowerState = row.state; });
    if (row.failure) card().failCall("SwiHWGetPower", row.failure, 1);
    device->checkPowerAPI();
    EXPECT_EQ(device->hasPowerAPI(), row.hasPowerAPI) << row.state;
    if (row.shown) {
      EXPECT_TRUE(manager.infoContains(row.shown)) << row.state;
    }
    // Only a failed SDK call adds to the error count; a state that is refused does not.
    EXPECT_EQ(device->errorCount(), row.failure ? 1 : 0) << row.state;
  }
}

TEST_F(SierraSession, PowerOffAndOn) {
  start();
  device->disableDevice();
  EXPECT_FALSE(device->isEnabled());
  EXPECT_EQ(card().state().powerState, SWI_TYPE_RFPowerOff);
  EXPECT_TRUE(manager.infoContains("SwiSetPower (off) result: 0\n"));
  device->enableDevice();
  EXPECT_TRUE(device->isEnabled());
  EXPECT_EQ(card().state().powerState, SWI_TYPE_PowerFull);
  // One registration comes from the start and one from switching on again.
  EXPECT_EQ(card().callsStartingWith("SwiRegisterCallback").size(), 2u) << "notifications registered again";

  // The device is already on. A power call that times out is logged, but it does not mark the
  // device as disabled.
  card().failCall("SwiSetPower", 7, 1);
  device->enableDevice();
  EXPECT_TRUE(controller.logged("Sierra : Error calling SwiSetPower : Timeout (causing app delay)"));
  EXPECT_TRUE(device->isEnabled());
}

TEST_F(SierraSession, ActivationIsReadAgainOnceShortlyAfterTheStart) {
  card().script([](Card_State& s) { s.activated = false; });
  start();
  EXPECT_FALSE(device->isActivated());
  // The card changes its answer after the start, so isActivated() stays false until the flag is
  // read again.
  card().script([](Card_State& s) { s.activated = true; });
  // The second read is possible only in a window after the start: at 1 second it is too early, at
  // 2 seconds it works, and at 21 seconds it is too late.
  advance(1.0);
  EXPECT_FALSE(device->repairedDefectiveActivationFlag()) << "too early";
  advance(1.0);
  EXPECT_TRUE(device->repairedDefectiveActivationFlag());
  EXPECT_TRUE(device->isActivated());
  EXPECT_FALSE(device->repairedDefectiveActivationFlag()) << "once only";

  // The repair is used up after one success, so the late case needs a new device.
  make(0x0020);
  card().script([](Card_State& s) { s.activated = false; });
  start();
  card().script([](Card_State& s) { s.activated = true; });
  advance(21.0);
  EXPECT_FALSE(device->repairedDefectiveActivationFlag()) << "too late";
}

TEST_F(SierraSession, CardVanishingMidSessionCountsErrorsResetsAndStopsWithoutHanging) {
  start();
  card().setPresent(false);
  card().notifyU16(SWI_NOTIFY_Rssi, 50);  // dropped: the card is gone
  // Each round polls a card that no longer answers. Eleven rounds pass the error limit, after
  // which the count reads -1 and a reset is under way.
  for (int i = 0; i < 11; ++i) device->privatePeriodicTask();
  EXPECT_EQ(device->errorCount(), -1);
  EXPECT_TRUE(controller.logged("Too Many Errors, Resetting Device"));
  EXPECT_TRUE(manager.infoContains("Error calling SwiGetRssi."));
  EXPECT_TRUE(manager.infoContains("Result = SWI_RCODE_REQUEST_TIMEOUT.\n"));
  // Cleared before the time is moved, so the single reset counted below is the delayed one.
  card().clearCalls();
  advance(2.0);
  EXPECT_EQ(card().callsStartingWith("SwiResetModem").size(), 1u) << "the reset follows 2 seconds later";

  // Tells the stop to leave out its SDK calls, which could only time out on a card that is gone.
  // The session must still end in full, with the port closed and running() empty.
  device->setDevicePulled();
  EXPECT_EQ(device->stopSDK(), 0);
  EXPECT_TRUE(controller.logged("Skipping Sierra SDK Calls Because Device Has Been Pulled"));
  EXPECT_FALSE(card().isOpen());
  EXPECT_EQ(devices::SierraDeviceController::running(), nullptr);
}

TEST_F(SierraSession, DiagnosticsSwitchTheEVDONotifications) {
  start();
  device->privateEnableDiagnostics();
  EXPECT_TRUE(card().enabledNotifications().count(SWI_NOTIFY_TechHdrNotificationStatus));
  device->privateDisableDiagnostics();
  EXPECT_FALSE(card().enabledNotifications().count(SWI_NOTIFY_TechHdrNotificationStatus));
  // The notification is already off, yet switching it off again still calls the SDK, so the
  // failure can be provoked here. It is reported to the manager as a text.
  card().failCall("SwiStopNotify", 5);
  device->privateDisableDiagnostics();
  EXPECT_TRUE(manager.infoContains("Error stopping SWI_NOTIFY_TechHdrNotificationStatus Callback."));
}

}  // namespace
