// The Sierra controller's live state against the simulated card: signal and roaming polls, the 4G
// indicator, the LED switch, dormancy, the status values and the SDK error count.

#include <fmt/format.h>

#include "support/SierraDeviceController_Fixture.h"

namespace {

using devices::SierraDeviceController;
using devices_test::Sierra_Test;
using sim::swimac::Card_State;
using SierraStatus = Sierra_Test;

TEST_F(SierraStatus, RoamingIndicatorFromTheSDKStatus) {
  struct Row {
    std::uint16_t sdk;
    int eri;
    bool roaming;
  };
  // The SDK's 0 and 1 trade places on the way to the ERI, while 2 and 64 pass through unchanged.
  // Among these rows only ERI 1 means home: SDK 0 gives ERI 1 without roaming, SDK 1 gives ERI 0
  // with roaming.
  const Row rows[] = {{0, 1, false}, {1, 0, true}, {2, 2, true}, {64, 64, true}};
  for (const Row& row : rows) {
    make(0x0020);
    // The status has to be on the card before start(), because the test calls no poll of its own
    // before reading the result.
    card().script([&](Card_State& s) { s.roamingStatus = row.sdk; });
    start();
    EXPECT_EQ(device->getERI(), row.eri) << row.sdk;
    EXPECT_EQ(device->isRoaming(), row.roaming) << row.sdk;
  }
  make(0x0020);
  // Status 1 would read as roaming if the poll succeeded, so the false below can only come from
  // the failure path.
  card().script([](Card_State& s) { s.roamingStatus = 1; });
  card().failCall("SwiGetRoamingStatus", 5, 1);
  start();
  EXPECT_FALSE(device->isRoaming()) << "a failed poll shows the device at home";
  EXPECT_TRUE(controller.logged("NOTE : SwiGetRoamingStatus poll FAILED! (not ready in SDK at this insert stage?)"));
  EXPECT_EQ(device->errorCount(), 1);
}

TEST_F(SierraStatus, SignalPollReadsByTheEVDOServiceState) {
  start();
  card().script([](Card_State& s) {
    // Service states 2 and 1 both give the negated rssi. Had rssiHdr been picked, the first poll
    // would give -30 instead of -95. The log puts the chosen value in double brackets.
    s.hdrState = 2;
    s.ecio1x = 10;
    s.ecioHdr = 20;
    s.rssi = 95;
    s.rssiHdr = 30;
  });
  device->pollForSignalStrength();
  EXPECT_EQ(device->signalStrength(), -95);
  EXPECT_TRUE(controller.logged("SwiGetRssiEcio: 10, 20, [[95]], 30"));
  card().script([](Card_State& s) {
    s.hdrState = 1;
    s.rssi = 101;
  });
  device->pollForSignalStrength();
  EXPECT_EQ(device->signalStrength(), -101);
  EXPECT_TRUE(device->privateHasSignal()) << "-101 dBm is at least the manager's -105";
  // The floor is asked of the manager on every call, so raising it to -100 turns the same stored
  // -101 into no signal without another poll.
  manager.minSignal = -100;
  EXPECT_FALSE(device->privateHasSignal());
  card().failCall("SwiGetRssi", 7, 1);
  device->pollForSignalStrength();
  EXPECT_EQ(device->signalStrength(), -101) << "a failed poll keeps the strength";
  EXPECT_TRUE(manager.infoContains("Error calling SwiGetRssi."));
}

TEST_F(SierraStatus, FrameAndPacketErrorRates) {
  start();
  struct Row {
    std::uint32_t errors, frames;
    int rate;
  };
  // The figures fit errors * 10000 / frames with a ceiling of 100: 3 in 1000 gives 30, and 1 in 10
  // would give 1000 but is held at 100. Zero frames must give 0 instead of dividing, and the huge
  // error count must also read 0, not the ceiling.
  const Row rows[] = {{3, 1000, 30}, {1, 10, 100}, {5, 0, 0}, {0, 500, 0}, {0x80000000u, 1, 0}};
  for (const Row& row : rows) {
    card().script([&](Card_State& s) {
      s.frameErrors = row.errors;
      s.frames = row.frames;
    });
    EXPECT_EQ(device->getFrameErrorRate(), row.rate) << row.errors << "/" << row.frames;
  }
  device->setPacketErrorRate(250);
  EXPECT_EQ(device->getPacketErrorRate(), 100);
  device->setPacketErrorRate(42);
  EXPECT_EQ(device->getPacketErrorRate(), 42);
}

TEST_F(SierraStatus, StatusGettersAnswerFallbacksOnFailure) {
  start();
  EXPECT_EQ(device->getServicePilotCount(), 2);
  int channel = 0, pn = 0, signal = 0;
  // Pilot indexes start at 0 and are checked against the count read last, so
  // getServicePilotCount() comes first. With a count of 2, index 1 is the last valid one; index 2
  // overwrites pn with 0 instead of leaving the earlier 240.
  device->getServicePilotChannel(channel, pn, signal, 1);
  EXPECT_EQ(channel, 283);
  EXPECT_EQ(pn, 240);
  EXPECT_EQ(signal, -14);
  device->getServicePilotChannel(channel, pn, signal, 2);
  EXPECT_EQ(pn, 0) << "beyond the last count";
  EXPECT_EQ(device->getPN(), 120);
  EXPECT_EQ(device->systemID(), 4183);
  EXPECT_EQ(device->homeSystemID(), 4183);
  EXPECT_EQ(device->getMACIndex(), 17);
  card().script([](Card_State& s) { s.macIndexAvailable = false; });
  EXPECT_EQ(device->getMACIndex(), 0);

  // With the card gone each getter falls back to its own value, and these differ: systemID() and
  // homeSystemID() both gave 4183 before, but now give 65535 and -1. Callers can't test for one
  // common failure value.
  card().setPresent(false);
  EXPECT_EQ(device->getServicePilotCount(), 0);
  EXPECT_EQ(device->getSlotCycleIndex(), 65535);
  EXPECT_EQ(device->getAccessOverloadClass(), 65535);
  EXPECT_EQ(device->getLifetimeBytes(), 0u);
  EXPECT_EQ(device->systemID(), 65535);
  EXPECT_EQ(device->homeSystemID(), -1);
  EXPECT_EQ(device->temperature(), -1);
  EXPECT_EQ(device->homeCarrierID(), -1);
  EXPECT_EQ(device->errorCount(), 1) << "only the carrier read counts an error";
}

TEST_F(SierraStatus, FourGIndicatorIsWrittenOnChangeOnly) {
  make(0x0301);
  manager.sibling = sibling.get();
  card().script([](Card_State& s) { s.deviceMode = 1; });
  start();
  ASSERT_TRUE(device->isWiMAXEnabled());
  // 3G has to be off first, since an active 3G call holds the indicator, as the end of this test
  // shows.
  device->switch3gOff();
  sibling->state = devices::kStateConnected;
  card().clearCalls();
  device->checkLEDState();
  EXPECT_EQ(card().callsStartingWith("SwiSetWimaxOperatingMode"), (std::vector<std::string>{"SwiSetWimaxOperatingMode(4,1000)"}));
  EXPECT_TRUE(controller.logged("Set Wimax Operating Mode LED to State: 4, result: 0"));
  device->checkLEDState();
  EXPECT_EQ(card().callsStartingWith("SwiSetWimaxOperatingMode").size(), 1u);

  struct Row {
    bool wimax;
    int state;
    bool lowPower;
    int mode;  // 0: nothing written
  };
  // With WiMAX on, the sibling's state picks the mode, and no device writes nothing. With WiMAX
  // off, a connected sibling writes 5 only while it scans at low power, and an idle one writes 3.
  const Row rows[] = {
      {true, devices::kStateSearchingForNetwork, false, 2}, {true, devices::kStateAuthentication, false, 3},
      {true, devices::kStateNotReady, false, 1},            {true, devices::kStateNoDevice, false, 0},
      {false, devices::kStateConnected, true, 5},           {false, devices::kStateIdle, false, 3},
      {false, devices::kStateConnected, false, 0},
  };
  for (const Row& row : rows) {
    // Without this, a row expecting no write could pass merely because the mode had not changed
    // since the last one.
    device->changeDormantState(true);  // forgets the last mode
    if (row.wimax != device->isWiMAXEnabled()) {
      if (row.wimax)
        device->enableWiMAX();
      else
        device->disableWiMAX();
      device->switch3gOff();
    }
    sibling->state = row.state;
    sibling->lowPowerScanning = row.lowPower;
    // Cleared after the switching above, so that only what checkLEDState() writes is compared.
    card().clearCalls();
    device->checkLEDState();
    const auto written = card().callsStartingWith("SwiSetWimaxOperatingMode");
    if (row.mode == 0) {
      EXPECT_TRUE(written.empty()) << row.state;
    } else {
      EXPECT_EQ(written, std::vector<std::string>{fmt::format("SwiSetWimaxOperatingMode({},1000)", row.mode)}) << row.state;
    }
  }
  device->switch3gOn();
  device->changeDormantState(false);
  // Idle with WiMAX off wrote 3 in the table, and nothing was written after the mode was last
  // forgotten. The silence below therefore comes from the 3G call and not from an unchanged mode.
  sibling->state = devices::kStateIdle;
  card().clearCalls();
  device->checkLEDState();
  EXPECT_TRUE(card().callsStartingWith("SwiSetWimaxOperatingMode").empty()) << "an active 3G call keeps the indicator";
}

TEST_F(SierraStatus, LEDSwitchUsesTheExtendedCallsWhenSupported) {
  start();
  EXPECT_TRUE(device->hasLED());
  EXPECT_TRUE(device->isLED_Enabled());
  device->setLED_Enabled(false);
  EXPECT_FALSE(card().state().ledEnabled);
  EXPECT_TRUE(card().called("SwiSetLEDEnableEx(0,1000)"));
  EXPECT_TRUE(controller.logged("SwiSetLEDEnable set to: 0"));
  EXPECT_TRUE(controller.logged("isLED_Enabled: 0"));
  card().script([](Card_State& s) { s.generalFeatures = 0; });
  device->setLED_Enabled(true);
  EXPECT_TRUE(card().called("SwiSetLEDEnable(1,1000)"));
  EXPECT_TRUE(device->isLED_Enabled());
  card().failCall("SwiGetGeneralFeatureSupport", 5);
  card().clearCalls();
  device->setLED_Enabled(false);
  // The prefix matches both the plain and the extended call, so a failed feature query must lead
  // to neither.
  EXPECT_TRUE(card().callsStartingWith("SwiSetLED").empty());
  EXPECT_FALSE(device->hasLED());
}

TEST_F(SierraStatus, DormancyTimerReArmsWhileActiveAndDisconnectsWhenDormant) {
  start();
  connect();
  device->installDormancyDisconnectTimer(true);
  // The first wait is 15 seconds and each re-arm is 5. The timer fires at 15 and 20 seconds while
  // the call is active, then at 25 finds it dormant and disconnects.
  advance(14.9);
  EXPECT_TRUE(device->isDormancyDisconnectTimerArmed());
  advance(0.1);
  EXPECT_TRUE(device->isDormancyDisconnectTimerArmed()) << "an active call re-arms";
  EXPECT_DOUBLE_EQ(device->dormancyDisconnectDueIn(), 5.0);
  advance(5.0);
  EXPECT_DOUBLE_EQ(device->dormancyDisconnectDueIn(), 5.0) << "and keeps re-arming while connected";
  device->changeDormantState(true);
  advance(5.0);
  EXPECT_FALSE(device->isDormancyDisconnectTimerArmed());
  EXPECT_EQ(device->getConnectionState(), devices::kStateDisconnecting);

  device->setConnected(false);
  device->installDormancyDisconnectTimer(true);
  EXPECT_FALSE(device->isDormancyDisconnectTimerArmed()) << "never armed without a connection";
}

TEST_F(SierraStatus, TheEleventhErrorRequestsAReset) {
  start();
  // Ten errors are tolerated; the eleventh logs the reset and sets the count to -1.
  for (int i = 0; i < 10; ++i) device->incrementErrorCount();
  EXPECT_EQ(device->errorCount(), 10);
  EXPECT_FALSE(controller.logged("Too Many Errors, Resetting Device"));
  card().clearCalls();
  device->incrementErrorCount();
  EXPECT_EQ(device->errorCount(), -1);
  EXPECT_TRUE(controller.logged("Too Many Errors, Resetting Device"));
  // The reset is only scheduled at this point; the modem call goes out within the next 2 seconds.
  EXPECT_TRUE(card().callsStartingWith("SwiResetModem").empty());
  advance(2.0);
  EXPECT_EQ(card().callsStartingWith("SwiResetModem").size(), 1u);
  // Eleven errors counted from -1 end at 10, the highest count that passes without a reset.
  for (int i = 0; i < 11; ++i) device->incrementErrorCount();
  EXPECT_EQ(device->errorCount(), 10) << "after a reset it takes twelve more";
}

TEST_F(SierraStatus, PeriodicTaskPollsOnlyWithAStartedSDK) {
  device->privatePeriodicTask();
  EXPECT_TRUE(card().callsStartingWith("SwiGetHdrSrvState").empty());
  start();
  card().clearCalls();
  device->privatePeriodicTask();
  EXPECT_EQ(card().callsStartingWith("SwiGetHdrSrvState").size(), 1u);
}

}  // namespace
