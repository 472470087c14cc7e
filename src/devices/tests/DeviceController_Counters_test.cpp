// Traffic counters and connection limits of the device controller base, in virtual time: byte and
// time counting across reconnects, the inactivity time-out, the duration limit with its warning,
// the exit-criteria timer, and 32-bit device counters that wrap.

#include <gtest/gtest.h>

#include "support/Device_Controller_Fakes.h"

namespace devices_test {
namespace {

using namespace devices;

// Two timers matter here: the statistics timer, which starts with the SDK, and the periodic task
// with the idle check, which runs only if a test asks for it. Tests that leave it out call the
// check themselves.
class Counters : public Device_Controller_Test {
 protected:
  void SetUp() override {
    Device_Controller_Test::SetUp();
    device->setSDKStarted(true);  // starts the 2 s statistics timer
    // Starting the SDK may already have told the manager something; clearing leaves only what the
    // test itself causes.
    manager.calls.clear();
  }
  // The device manager's periodic task, every 3.5 s.
  void runPeriodicTask() {
    periodic = loop.scheduleTimer(3.5, true, [this](fnd::Timer&) { device->periodicTask(); });
  }
  void TearDown() override {
    // The timer's callback uses the device, so it is cancelled before the base tears the device
    // down.
    if (periodic) periodic->invalidate();
    Device_Controller_Test::TearDown();
  }
  std::shared_ptr<fnd::Timer> periodic;
};

TEST_F(Counters, StatisticsEveryTwoSecondsAcrossAReconnect) {
  auto first = std::make_shared<Fake_Connection>();
  first->setCounts(1000, 200, 10, 4);
  connectWith(first);
  // The timer has been running since SetUp and first fires at 2.0 s: nothing is read at 1.9 s, and
  // the counts are there at 2.1 s.
  advance(1.9);
  EXPECT_EQ(device->bytesReceived(), 0u);
  advance(0.2);
  EXPECT_EQ(device->bytesReceived(), 1000u);
  EXPECT_EQ(device->bytesSent(), 200u);
  EXPECT_EQ(device->packetsReceived(), 10u);
  EXPECT_EQ(device->packetsSent(), 4u);
  EXPECT_EQ(device->getBytesReceivedAsString(), "1000 B");
  // 1000 + 200 = 1200 bytes, shown as 1.2 KB. Units step by 1024, as the later reading shows:
  // 5,000,000,000 / 1024^3 is about 4.66, printed as 4.7 GB.
  EXPECT_EQ(device->getBytesTotalAsString(), "1.2 KB");
  EXPECT_TRUE(manager.saw("showConnectionInfo"));
  first->setCounts(5'000'000'000LL, 3000, 12, 6);  // past 32 bits: kept whole
  advance(2);
  EXPECT_EQ(device->bytesReceived(), 5'000'000'000u);
  EXPECT_EQ(device->getBytesReceivedAsString(), "4.7 GB");
  advance(30);
  // Connect time is counted in sixtieths of a second: 1.9 + 0.2 + 2 + 30 = 34.1 s, times 60, with
  // one unit of tolerance.
  EXPECT_NEAR(device->getConnectTime(), 34.1 * 60, 1.0);

  // The line drops: counts and time start afresh; packet counts stay until the next reading.
  device->setConnectionState(kStateDisconnecting);
  EXPECT_EQ(device->bytesReceived(), 0u);
  EXPECT_EQ(device->packetsReceived(), 12u);
  device->setConnectionState(kStateDisconnected);
  EXPECT_EQ(device->getConnectTime(), 0u);
  EXPECT_EQ(device->getBytesSentAsString(), "");
  device->setConnectionState(kStateIdle);

  auto second = std::make_shared<Fake_Connection>();
  second->setCounts(300, 100, 3, 1);
  connectWith(second);
  // The next statistics tick falls inside these 2 s. The new readings replace the old ones, so the
  // packet count is 3 and not 12 + 3.
  advance(2);
  EXPECT_EQ(device->bytesReceived(), 300u);
  EXPECT_EQ(device->packetsReceived(), 3u);
  EXPECT_NEAR(device->getConnectTime(), 2 * 60, 1.0);
}

TEST_F(Counters, StatisticsKeepRunningUnderAModalDialog) {
  auto connection = std::make_shared<Fake_Connection>();
  connection->setCounts(4096, 0);
  connectWith(connection);
  // The 2 s tick falls within the 2.5 s spent in the modal mode, so the timer has to be registered
  // for that mode as well as the normal one.
  loop.runMode(fnd::Mode::ModalPanel(), clock->now().adding(2.5));
  EXPECT_EQ(device->bytesReceived(), 4096u);
}

TEST_F(Counters, StatisticsReading) {
  auto connection = std::make_shared<Fake_Connection>();
  device->setConnectionObject(connection);
  // Marker values: a reading that must not touch a counter leaves 77 or 88 in place.
  device->setBytesReceived(77);
  device->setBytesSent(88);
  struct Case {
    const char* what;
    fnd::Value stats;
    std::uint64_t received, sent;
  };
  // The cases share one device and run in order. The last one changes the sent count to 5, so a
  // case added after it would no longer find 88. The text "12" is ignored rather than converted.
  const Case cases[] = {
      {"no PPP entity", fnd::Value::dictionaryOf({}), 77, 88},
      {"a value of another type", fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"BytesIn", "12"}})}}), 77, 88},
      {"one value", fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"BytesOut", 5}})}}), 77, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    connection->stats = c.stats;
    EXPECT_TRUE(device->statusTimerCallback());
    EXPECT_EQ(device->bytesReceived(), c.received);
    EXPECT_EQ(device->bytesSent(), c.sent);
  }
  // The device's 32-bit packet counters.
  connection->stats = fnd::Value::dictionaryOf(
      {{"PPP", fnd::Value::dictionaryOf({{"PacketsIn", (std::int64_t(1) << 32) + 5}})}});
  device->statusTimerCallback();
  EXPECT_EQ(device->packetsReceived(), 5u);
  // Not started: nothing is read.
  device->setSDKStarted(false);
  EXPECT_FALSE(device->statusTimerCallback());
  device->setDelegate(nullptr);
  // The SDK is still marked as not started, yet the answer is now true, so the missing delegate is
  // looked at before the started flag.
  EXPECT_TRUE(device->statusTimerCallback());
}

TEST_F(Counters, IdleMarginIsFiveHundredTwelveBytesPerCheck) {
  defaults().setInteger("Inactivity Timeout Enabled", 1);
  connectWith(std::make_shared<Fake_Connection>());
  struct Case {
    const char* what;
    std::uint64_t from, to;  // received count at the previous check and now
    bool clockRestarts;
  };
  // From 0xFFFFFF00 the counter needs 256 bytes to wrap, so 0x100 means 256 + 256 = 512 and 0x101
  // means 513. A previous count that does not fit in 32 bits cannot have wrapped this way, so its
  // drop to 5 counts as traffic.
  const Case cases[] = {
      {"512 bytes", 10'000, 10'512, false},
      {"513 bytes", 10'000, 10'513, true},
      {"a 32-bit counter wrapping by 512", 0xFFFFFF00u, 0x100u, false},
      {"a 32-bit counter wrapping by 513", 0xFFFFFF00u, 0x101u, true},
      {"a wide counter going back", 0x1'0000'0000ull, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device->setBytesReceived(c.from);
    device->checkIdleTimeout();  // starts (or restarts) the clock
    const fnd::Date started = *device->mLastDataTime;
    // Time must pass, or a restarted clock would show the same date. The new count is set after
    // the step because statistics ticks fall inside it and may store the connection's own counts.
    advance(3.5);
    device->setBytesReceived(c.to);
    device->checkIdleTimeout();
    EXPECT_EQ(*device->mLastDataTime != started, c.clockRestarts);
  }
}

TEST_F(Counters, InactivityTimeoutEndsTheConnectionAtTheFirstCheckPastTheLimit) {
  defaults().setInteger("Inactivity Timeout Enabled", 1);
  defaults().setInteger("Inactivity Timeout", 60);
  auto connection = std::make_shared<Fake_Connection>();
  std::int64_t received = 0;
  connectWith(connection);
  // Traffic every 2 s for the first 20 s, then silence.
  auto traffic = loop.scheduleTimer(2.0, true, [&](fnd::Timer& t) {
    received += 4000;
    connection->setCounts(received, 0);
    if (received >= 40000) t.invalidate();
  });
  runPeriodicTask();
  // The statistics read at 22 s bring the last traffic (sent at 20 s), so the check at 24.5 s
  // restarts the idle clock for the last time; the check at 87.5 s is the first one more than
  // 60 s later (the one at 84 s is 59.5 s later).
  advance(87.4);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
  EXPECT_TRUE(alerts->shown.empty());
  advance(0.2);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  EXPECT_TRUE(controller.logged("Inactivity Timeout Expired: terminate the connection"));
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].message, "<kInactivityTimeoutMsgText>");
  EXPECT_TRUE(alerts->shown[0].allowIgnore);
  EXPECT_FALSE(alerts->shown[0].allowCancel);
  EXPECT_TRUE(manager.saw("setAutoConnect:NO"));
  // The callback refers to locals of this test, so it must not stay scheduled after they are gone,
  // even if the test stopped before the last tick.
  traffic->invalidate();
}

TEST_F(Counters, InactivityTimeoutNeedsItsSettingAndAConnection) {
  struct Case {
    const char* what;
    bool enabled, airplane, sleeping;
    int state;
    bool checked;
  };
  const Case cases[] = {
      {"enabled and connected", true, false, false, kStateConnected, true},
      {"setting off", false, false, false, kStateConnected, false},
      {"not connected", true, false, false, kStateIdle, false},
      {"airplane mode", true, true, false, kStateConnected, false},
      {"device asleep", true, false, true, kStateConnected, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new device and new settings, so one that leaves a setting out really runs
    // without it. The SDK must then be marked as started again.
    fresh();
    device->setSDKStarted(true);
    if (c.enabled) defaults().setInteger("Inactivity Timeout Enabled", 1);
    if (c.airplane) defaults().setInteger("Airplane Mode", 1);
    device->sleeping = c.sleeping;
    if (c.state == kStateConnected) connectWith(std::make_shared<Fake_Connection>());
    device->periodicTask();
    // The idle clock gets a value only when the check passes its conditions, so it shows whether
    // the check ran. Airplane mode also skips the device's own periodic task, while a sleeping
    // device or a missing setting does not.
    EXPECT_EQ(device->mLastDataTime.has_value(), c.checked);
    EXPECT_EQ(device->saw("privatePeriodicTask"), !c.airplane);
  }
}

TEST_F(Counters, DefaultInactivityTimeoutIsHalfAnHour) {
  defaults().setInteger("Inactivity Timeout Enabled", 1);
  connectWith(std::make_shared<Fake_Connection>());
  device->checkIdleTimeout();
  // At exactly 1800 s the limit is reached but not passed, so the connection stays; half a second
  // more ends it. advance(0) lets work queued by the check run without moving time.
  advance(1800);
  device->checkIdleTimeout();
  advance(0);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
  advance(0.5);
  device->checkIdleTimeout();
  advance(0);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
}

TEST_F(Counters, DurationLimitWithAndWithoutItsWarning) {
  struct Case {
    const char* what;
    std::optional<int> limit;
    bool warning;
    double warnedAt;  // seconds after connection up; < 0 for no warning
    double endsAt;
  };
  // The warning comes 30 s before the end: 100 - 30 = 70. For 20 s that would lie in the past, so
  // it comes at once.
  const Case cases[] = {
      {"20 s with the warning: the warning fires at once", 20, true, 0, 20},
      {"100 s with the warning 30 s before", 100, true, 70, 100},
      {"100 s without the warning", 100, false, -1, 100},
      {"the default half hour", std::nullopt, false, -1, 1800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    defaults().setInteger("Duration Timeout Enabled", 1);
    if (c.limit) defaults().setInteger("Duration Timeout", *c.limit);
    if (c.warning) defaults().setInteger("Display Duration Timeout Warning", 1);
    connectWith(std::make_shared<Fake_Connection>());
    device->pppConnectionIsUp();
    EXPECT_TRUE(manager.saw("pppConnectionIsUp"));
    double at = 0;
    if (c.warnedAt >= 0) {
      // Tracks the time since the connection came up. For the 100 s case this goes to 70.05, the
      // next step of 29.85 ends at 99.9, still connected, and 0.2 more passes the limit.
      advance(c.warnedAt - at + 0.05);
      at = c.warnedAt + 0.05;
      ASSERT_EQ(alerts->shown.size(), 1u);
      EXPECT_EQ(alerts->shown[0].message, "Disconnect Warning");
      EXPECT_EQ(alerts->shown[0].info, "The connection duration is about to expire. You will be disconnected.");
    }
    advance(c.endsAt - at - 0.1);
    EXPECT_EQ(device->getConnectionState(), kStateConnected);
    advance(0.2);
    EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
    // The limit itself shows no alert when it ends the connection, so the count stays at the one
    // warning, if there was one.
    EXPECT_EQ(alerts->shown.size(), c.warnedAt >= 0 ? 1u : 0u);
  }
}

TEST_F(Counters, DurationLimitNeedsItsSetting) {
  connectWith(std::make_shared<Fake_Connection>());
  device->pppConnectionIsUp();
  EXPECT_FALSE(device->mConnectionLimitTimer);
  // 4000 s is well past the default limit of 1800 s, so a limit that ran without its setting would
  // have ended the connection.
  advance(4000);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
}

TEST_F(Counters, DurationLimitRestartsWhenTheConnectionComesUpAgain) {
  defaults().setInteger("Duration Timeout Enabled", 1);
  defaults().setInteger("Duration Timeout", 60);
  connectWith(std::make_shared<Fake_Connection>());
  device->pppConnectionIsUp();
  advance(50);
  device->pppConnectionIsUp();  // a new address: the limit counts from now
  // This is 100 s after the first start but only 50 s after the second, so the old 60 s timer must
  // be gone. The last step reaches 60.1 s.
  advance(50);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
  advance(10.1);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
}

TEST_F(Counters, ExitCriteriaTimerDisconnectsAfterTwoMinutes) {
  connectWith(std::make_shared<Fake_Connection>());
  device->startExitCriteriaTimer();
  advance(60);
  device->startExitCriteriaTimer();  // already running: not restarted
  // 60 + 60.1 s passes two minutes from the first start. Had the second call restarted the timer,
  // it would be due at 180 s. It also has to fire while a modal dialog is up.
  loop.runMode(fnd::Mode::ModalPanel(), clock->now().adding(60.1));
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  EXPECT_FALSE(device->mExitCriteriaTimer);
}

TEST_F(Counters, StoppedExitCriteriaTimerNeverFires) {
  connectWith(std::make_shared<Fake_Connection>());
  device->startExitCriteriaTimer();
  advance(100);
  device->stopExitCriteriaTimer();
  // 200 s in all, past the 120 s at which the stopped timer would have fired.
  advance(100);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
}

TEST_F(Counters, StatusTimerStartsOnceAndStops) {
  ASSERT_TRUE(device->mStatusTimer);
  auto first = device->mStatusTimer;
  device->startStatusTimer();
  // The same timer object is kept; a second one beside it would read the statistics twice as
  // often, and stopping could miss one of them.
  EXPECT_EQ(device->mStatusTimer, first);
  device->stopStatusTimer();
  // The test's own reference keeps the old timer alive, so it can be seen to be cancelled and not
  // merely dropped by the controller.
  EXPECT_FALSE(first->isValid());
  device->startStatusTimer();
  EXPECT_TRUE(device->mStatusTimer && device->mStatusTimer->isValid());
}

}  // namespace
}  // namespace devices_test
