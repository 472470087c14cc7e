// The dial-up connection of a network service with the simulated dialer: status and callbacks,
// the published State: keys, statistics, the scenario's delays, failures and drops, in virtual
// time.

#include "platform/NetworkConnection.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "platform/DynamicStore.h"
#include "platform/NetworkConnectionSession.h"
#include "platform/NetworkConnectionSimulated.h"
#include "platform/NetworkServiceStore.h"
#include "platform/tests/PrivateFolder.h"

namespace {

using platform::NetworkConnection;

// The fixture stores one modem service and runs its connections on a manual clock. No test here
// runs the loop itself: advancing the clock is what carries a dial forward and delivers callbacks,
// so delays of many seconds cost no real time.
class SimulatedDialer : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkConnection::setDefaultBackend(NetworkConnection::Backend::Simulated);
    // Connections take 2 virtual seconds to come up unless a test sets a scenario of its own. A
    // scenario replaces the one before it and has to be in place before start().
    platform::NetworkConnectionSimulated::setScenario(fnd::Value::dictionaryOf({{"Connect Delay", 2.0}}));
    ASSERT_EQ(store.newService(platformtest::modemDescription("Modem 3G"), serviceID, "test"), 0) << store.lastError();
  }
  // Sessions and the scenario are shared by the whole process and would otherwise reach into the
  // next test.
  void TearDown() override {
    platform::NetworkConnectionSession::resetAll();
    platform::NetworkConnectionSimulated::setScenario(fnd::Value());
  }
  // Makes a connection scheduled on the fixture's loop. The callback keeps the plain pointer
  // `seen`, so the vector has to outlive the connection; tests declare it first. With null the
  // statuses are not recorded.
  std::shared_ptr<NetworkConnection> connection(std::vector<int>* seen = nullptr) {
    auto c = NetworkConnection::createWithServiceID(serviceID, [seen](NetworkConnection&, int status) {
      if (seen) seen->push_back(status);
    });
    EXPECT_TRUE(c);
    c->scheduleWithRunLoop(loop);
    return c;
  }
  fnd::Value state(const std::string& entity) {
    return states->copyValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", serviceID, entity));
  }
  // Gives -1 when there is no PPP status, which keeps that apart from the status 0, disconnected.
  int pppStatus(NetworkConnection& c) { return static_cast<int>(c.copyExtendedStatus()["PPP"]["Status"].toInteger(-1)); }

  // Members are built in this order and destroyed in reverse, so the private folder is there
  // before the store is made and goes away after it.
  platformtest::PrivateFolder folder;
  platform::NetworkServiceStore store;
  std::string serviceID;
  // Must stay above `loop`, whose initializer uses it.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  std::shared_ptr<platform::DynamicStore> states = platform::DynamicStore::create("test");
};

TEST_F(SimulatedDialer, DialsPublishesTheLinkAndHangsUp) {
  platform::NetworkConnectionSimulated::setScenario(fnd::Value::dictionaryOf(
      {{"Connect Delay", 2.0}, {"DNS Servers", fnd::Value::arrayOf({"10.9.9.9", "10.9.9.10"})}}));
  std::vector<int> seen;
  auto c = connection(&seen);
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnected);
  ASSERT_TRUE(c->start());
  // One of the 2 seconds of delay has passed: the dial is under way and no address is published
  // yet.
  clock->advance(1.0);
  EXPECT_EQ(c->status(), NetworkConnection::kConnecting);
  EXPECT_TRUE(state("IPv4").isNull());
  // A second object of the same service sees the same link and cannot start another.
  auto other = connection();
  EXPECT_EQ(other->status(), NetworkConnection::kConnecting);
  EXPECT_FALSE(other->start());
  EXPECT_EQ(other->lastError(), NetworkConnection::kFailed);

  // 2.5 s after the start, half a second past the delay.
  clock->advance(1.5);
  EXPECT_EQ(c->status(), NetworkConnection::kConnected);
  EXPECT_EQ(pppStatus(*c), NetworkConnection::kPPPConnected);
  fnd::Value ipv4 = state("IPv4");
  EXPECT_EQ(ipv4["Addresses"], fnd::Value::arrayOf({"10.64.64.64"}));
  EXPECT_EQ(ipv4["Router"].toString(), "10.64.64.65");
  EXPECT_EQ(ipv4["InterfaceName"].toString(), "sppp0");
  EXPECT_EQ(state("DNS")["ServerAddresses"], fnd::Value::arrayOf({"10.9.9.9", "10.9.9.10"}));
  EXPECT_EQ(states->copyValue("State:/Network/Interface/sppp0/Link")["Active"], fnd::Value(true));
  EXPECT_EQ(c->copyExtendedStatus()["IPv4"]["Addresses"], fnd::Value::arrayOf({"10.64.64.64"}));

  clock->advance(10.0);
  fnd::Value stats = c->copyStatistics()["PPP"];
  // Up since 2 s after the start: 10.5 s of traffic.
  EXPECT_EQ(stats["BytesIn"].toInteger(), 10500);
  // 250 bytes a second outwards over the same 10.5 s is 2625, against 1000 a second inwards.
  EXPECT_EQ(stats["BytesOut"].toInteger(), 2625);

  // The link belongs to the service and not to the object that started it, so the second object
  // can end it and the first one follows.
  ASSERT_TRUE(other->stop());
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnecting);
  clock->advance(1.0);
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnected);
  EXPECT_TRUE(state("IPv4").isNull());
  EXPECT_TRUE(state("DNS").isNull());
  EXPECT_TRUE(state("PPP").isNull());
  EXPECT_TRUE(states->copyValue("State:/Network/Interface/sppp0/Link").isNull());
  EXPECT_EQ(c->copyStatistics().size(), 0u);
  // The first object is also called back for the stop made through the other one. kConnecting
  // comes twice, so a callback does not imply that the status differs from the one before.
  EXPECT_EQ(seen, (std::vector<int>{NetworkConnection::kConnecting, NetworkConnection::kConnecting,
                                    NetworkConnection::kConnected, NetworkConnection::kDisconnecting,
                                    NetworkConnection::kDisconnected}));
  // Nothing to end any more.
  EXPECT_FALSE(c->stop());
}

// The traffic rates come from the scenario file: rates whose counts no counter holds saturate
// the counter, and a rate that is no number counts nothing.
TEST_F(SimulatedDialer, TrafficCountersOfAbsurdRatesSaturate) {
  // The same rate is used in both directions. The link is up for 2 of the 3 seconds, so 1000.0
  // gives 2000 bytes, while 1e300 a second goes beyond 64 bits and stops at the limit of its sign.
  struct Case {
    double rate;
    std::int64_t bytes;
  } cases[] = {{1e300, std::numeric_limits<std::int64_t>::max()},
               {-1e300, std::numeric_limits<std::int64_t>::min()},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {1000.0, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    platform::NetworkConnectionSimulated::setScenario(fnd::Value::dictionaryOf(
        {{"Connect Delay", 1.0}, {"Bytes In Per Second", c.rate}, {"Bytes Out Per Second", c.rate}}));
    auto conn = connection();
    ASSERT_TRUE(conn->start());
    clock->advance(3.0);
    fnd::Value stats = conn->copyStatistics()["PPP"];
    EXPECT_EQ(stats["BytesIn"].toInteger(), c.bytes);
    EXPECT_EQ(stats["BytesOut"].toInteger(), c.bytes);
    // The line has to be down before the next round: a service whose link is still up refuses
    // another start. The second that follows lets the hang-up finish.
    ASSERT_TRUE(conn->stop());
    clock->advance(1.0);
  }
}

TEST_F(SimulatedDialer, ScenarioDecidesHowTheLinkGoes) {
  // Times count from the start, not from the connect. With a delay of 1 s and a drop after 30 s
  // the line goes down at 31 s: still up at 30.5, gone at 32.
  struct Case {
    const char* what;
    fnd::Value scenario;
    int startError;   // 0: start succeeds
    double wait;      // seconds after the start
    int status;       // then
    int lastCause;
    bool published;
  } cases[] = {
      {"the start is refused", fnd::Value::dictionaryOf({{"Start Error", 1001}}), 1001, 5, NetworkConnection::kDisconnected, 0, false},
      {"the connect fails after the delay", fnd::Value::dictionaryOf({{"Connect Failures", 1}, {"Failure Cause", 7}}), 0, 3,
       NetworkConnection::kDisconnected, 7, false},
      {"the line drops after a while", fnd::Value::dictionaryOf({{"Connect Delay", 1.0}, {"Drop After", 30.0}, {"Failure Cause", 12}}),
       0, 32, NetworkConnection::kDisconnected, 12, false},
      {"still up before the drop", fnd::Value::dictionaryOf({{"Connect Delay", 1.0}, {"Drop After", 30.0}}), 0, 30.5,
       NetworkConnection::kConnected, 0, true},
      {"values for the service by its name win",
       fnd::Value::dictionaryOf({{"Connect Delay", 50.0},
                                 {"Services", fnd::Value::dictionaryOf({{"Modem 3G", fnd::Value::dictionaryOf({{"Connect Delay", 0.5}})}})}}),
       0, 1, NetworkConnection::kConnected, 0, true},
  };
  for (const Case& c : cases) {
    // Some cases leave their link up, and the next start would fail on it.
    platform::NetworkConnectionSession::resetAll();
    platform::NetworkConnectionSimulated::setScenario(c.scenario);
    auto conn = connection();
    EXPECT_EQ(conn->start(), c.startError == 0) << c.what;
    EXPECT_EQ(conn->lastError(), c.startError) << c.what;
    clock->advance(c.wait);
    EXPECT_EQ(conn->status(), c.status) << c.what;
    // An absent cause would read as -1, so an expected 0 also shows that the entry is there.
    EXPECT_EQ(conn->copyExtendedStatus()["PPP"]["LastCause"].toInteger(-1), c.lastCause) << c.what;
    EXPECT_EQ(!state("IPv4").isNull(), c.published) << c.what;
  }
}

TEST_F(SimulatedDialer, ASecondFailedStartSucceedsAfterTheScriptedFailures) {
  // One failure is scripted and the first start uses it up. The scenario is not set again in
  // between, so the second start on the same object goes through; each wait of 2 s covers the
  // delay of 1 s.
  platform::NetworkConnectionSimulated::setScenario(fnd::Value::dictionaryOf({{"Connect Failures", 1}, {"Connect Delay", 1.0}}));
  auto c = connection();
  ASSERT_TRUE(c->start());
  clock->advance(2);
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnected);
  ASSERT_TRUE(c->start());
  clock->advance(2);
  EXPECT_EQ(c->status(), NetworkConnection::kConnected);
}

TEST_F(SimulatedDialer, TheWorldDropsALineOnRequest) {
  std::vector<int> seen;
  auto c = connection(&seen);
  // There is no line to drop before the start, and the call says so.
  EXPECT_FALSE(platform::NetworkConnectionSimulated::dropLine(serviceID));
  ASSERT_TRUE(c->start());
  clock->advance(3);
  // Forgets the statuses of the dial, so that the comparison below sees those of the drop alone.
  seen.clear();
  EXPECT_TRUE(platform::NetworkConnectionSimulated::dropLine(serviceID));
  clock->advance(0.1);
  EXPECT_EQ(c->status(), NetworkConnection::kDisconnected);
  EXPECT_EQ(seen, (std::vector<int>{NetworkConnection::kDisconnecting, NetworkConnection::kDisconnected}));
  EXPECT_TRUE(state("IPv4").isNull());
}

TEST_F(SimulatedDialer, UnknownAndUnusableServices) {
  int error = 0;
  auto missing = NetworkConnection::createWithServiceID("NO-SUCH-SERVICE", {}, &error);
  // A well-formed ID without a service still gives an object and no error; it reports kInvalid and
  // fails on start. A malformed ID gives no object at all.
  ASSERT_TRUE(missing);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(missing->status(), NetworkConnection::kInvalid);
  EXPECT_FALSE(missing->start());
  EXPECT_EQ(missing->lastError(), NetworkConnection::kConnectionNoService);
  EXPECT_EQ(missing->copyExtendedStatus().size(), 0u);
  for (const char* bad : {"", "a/b", "has space", "tab\t"}) {
    // Reset in each round, so that the value checked below comes from this call and not from the
    // one before.
    error = 0;
    EXPECT_FALSE(NetworkConnection::createWithServiceID(bad, {}, &error)) << bad;
    EXPECT_EQ(error, NetworkConnection::kInvalidArgument) << bad;
  }
}

TEST_F(SimulatedDialer, OnlyScheduledObjectsAreCalledBack) {
  std::vector<int> seen;
  auto c = connection(&seen);
  ASSERT_TRUE(c->unscheduleFromRunLoop());
  EXPECT_FALSE(c->unscheduleFromRunLoop());
  ASSERT_TRUE(c->start());
  // Past the fixture's delay of 2 s, so the statuses of a dial have had time to arrive, and none
  // may reach an object taken off its loop.
  clock->advance(3);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(c->scheduleWithRunLoop(loop));
  EXPECT_FALSE(c->scheduleWithRunLoop(loop));
}

TEST(NetworkConnectionNames, StatusNamesAndErrorTexts) {
  // One number is looked up on two scales: 3 is disconnecting as a connection status but
  // dial-on-traffic as a PPP status. Connection names end at 3 and PPP names run from 0 to 13; the
  // values tried outside those ranges give "unknown".
  struct Case {
    int value;
    const char* major;
    const char* minor;
  } cases[] = {
      {-2, "unknown", "unknown"},
      {-1, "kSCNetworkConnectionInvalid", "unknown"},
      {0, "kSCNetworkConnectionDisconnected", "kSCNetworkConnectionPPPDisconnected"},
      {3, "kSCNetworkConnectionDisconnecting", "kSCNetworkConnectionPPPDialOnTraffic"},
      {4, "unknown", "kSCNetworkConnectionPPPNegotiatingLink"},
      {8, "unknown", "kSCNetworkConnectionPPPConnected"},
      {13, "unknown", "kSCNetworkConnectionPPPWaitingForRedial"},
      {14, "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(NetworkConnection::statusName(c.value), c.major) << c.value;
    EXPECT_STREQ(NetworkConnection::pppStatusName(c.value), c.minor) << c.value;
  }
  // A small number such as 2 gets the system's errno text, while 5001 has a text of the
  // connection's own.
  EXPECT_EQ(NetworkConnection::errorString(2), "No such file or directory");
  EXPECT_EQ(NetworkConnection::errorString(5001), "Network service for connection not available");
}

}  // namespace
