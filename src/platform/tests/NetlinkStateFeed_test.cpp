// The kernel's interfaces, addresses and default route as State: keys: the keys made from a set of
// links, and a veth pair made by the test appearing, getting an address and going away.

#include "platform/NetlinkStateFeed.h"

#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <unistd.h>

#include "foundation/RunLoop.h"
#include "platform/DynamicStore.h"
#include "support/Subprocess.h"

namespace {

using platform::NetlinkStateFeed;

TEST(NetlinkState, KeysForTheKernelsInterfaces) {
  // Five links that differ in the one thing each key depends on: wlan0 is up but lacks IFF_RUNNING
  // and has no address, ppp0 has a peer address, and eth1 is the one given a configured service
  // below.
  NetlinkStateFeed::Link lo{1, "lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, ARPHRD_LOOPBACK, {{"127.0.0.1", "", 8}}};
  NetlinkStateFeed::Link eth{2, "eth0", IFF_UP | IFF_RUNNING | IFF_LOWER_UP, ARPHRD_ETHER, {{"192.168.1.20", "", 24}}};
  NetlinkStateFeed::Link wlan{3, "wlan0", IFF_UP, ARPHRD_ETHER, {}};
  NetlinkStateFeed::Link ppp{4, "ppp0", IFF_UP | IFF_RUNNING | IFF_POINTOPOINT, ARPHRD_PPP, {{"10.0.0.2", "10.0.0.1", 32}}};
  NetlinkStateFeed::Link configured{5, "eth1", IFF_UP | IFF_RUNNING, ARPHRD_ETHER, {{"10.1.1.5", "", 16}}};
  auto keys = NetlinkStateFeed::stateFor({lo, eth, wlan, ppp, configured}, "192.168.1.1", 2, {{"eth1", "SVC-ETH1"}},
                                         {{"eth0", "Ethernet"}, {"wlan0", "WiFi"}, {"eth1", "Ethernet"}});
  // An absent key yields a null Value, so the checks below can ask isNull() or index further. The
  // count() test comes first because operator[] would add the key it was asked for.
  auto value = [&](const std::string& k) { return keys.count(k) ? keys[k] : fnd::Value(); };

  EXPECT_EQ(value("State:/Network/Interface")["Interfaces"], fnd::Value::arrayOf({"lo", "eth0", "wlan0", "ppp0", "eth1"}));
  struct LinkCase {
    const char* name;
    bool active;
  } links[] = {{"lo", true}, {"eth0", true}, {"wlan0", false}, {"ppp0", true}, {"eth1", true}};
  // Being up is not enough to be active: wlan0 has IFF_UP without IFF_RUNNING and must come out
  // false.
  for (const LinkCase& l : links)
    EXPECT_EQ(value(std::string("State:/Network/Interface/") + l.name + "/Link")["Active"], fnd::Value(l.active)) << l.name;
  EXPECT_EQ(value("State:/Network/Interface/eth0/IPv4")["SubnetMasks"], fnd::Value::arrayOf({"255.255.255.0"}));
  EXPECT_EQ(value("State:/Network/Interface/ppp0/IPv4")["DestAddresses"], fnd::Value::arrayOf({"10.0.0.1"}));
  EXPECT_TRUE(value("State:/Network/Interface/wlan0/IPv4").isNull());

  // Interfaces without a configured service are services of their own; loopback and PPP are not.
  EXPECT_EQ(value("State:/Network/Service/kernel-eth0/Interface"),
            fnd::Value::dictionaryOf({{"DeviceName", "eth0"}, {"Hardware", "Ethernet"}, {"Type", "Ethernet"}, {"UserDefinedName", "eth0"}}));
  EXPECT_EQ(value("State:/Network/Service/kernel-wlan0/Interface")["Hardware"].toString(), "WiFi");
  // An interface without an address still gets its service and Interface entity, but no IPv4
  // entity.
  EXPECT_TRUE(value("State:/Network/Service/kernel-wlan0/IPv4").isNull());
  EXPECT_TRUE(value("State:/Network/Service/kernel-lo/Interface").isNull());
  EXPECT_TRUE(value("State:/Network/Service/kernel-ppp0/Interface").isNull());
  EXPECT_TRUE(value("State:/Network/Service/kernel-eth1/Interface").isNull());
  fnd::Value eth0 = value("State:/Network/Service/kernel-eth0/IPv4");
  EXPECT_EQ(eth0["Addresses"], fnd::Value::arrayOf({"192.168.1.20"}));
  EXPECT_EQ(eth0["Router"].toString(), "192.168.1.1");
  EXPECT_EQ(eth0["InterfaceName"].toString(), "eth0");
  // eth1 is published under its configured service ID, and its /16 becomes 255.255.0.0. The
  // default route leaves by eth0, so this entity must not name a router.
  fnd::Value eth1 = value("State:/Network/Service/SVC-ETH1/IPv4");
  EXPECT_EQ(eth1["SubnetMasks"], fnd::Value::arrayOf({"255.255.0.0"}));
  EXPECT_FALSE(eth1.contains("Router"));
  EXPECT_EQ(value("State:/Network/Global/IPv4"),
            fnd::Value::dictionaryOf({{"PrimaryInterface", "eth0"}, {"Router", "192.168.1.1"}, {"PrimaryService", "kernel-eth0"}}));
  // Without a default route there is no global key.
  auto none = NetlinkStateFeed::stateFor({eth}, "", 0, {}, {});
  EXPECT_FALSE(none.count("State:/Network/Global/IPv4"));
}

TEST(NetlinkState, PrefixLengthsAsMasks) {
  // The prefix counts one bits from the left: 22 is 8 + 8 + 6, and six high bits set in the third
  // octet make 252. A prefix past 32, such as 40, gives the full mask.
  struct Case {
    int prefix;
    const char* mask;
  } cases[] = {{0, "0.0.0.0"}, {8, "255.0.0.0"}, {22, "255.255.252.0"}, {32, "255.255.255.255"}, {40, "255.255.255.255"}};
  for (const Case& c : cases) EXPECT_EQ(NetlinkStateFeed::maskForPrefix(c.prefix), c.mask) << c.prefix;
}

// A veth pair made by the test: only addresses of a private range on the pair itself, nothing is
// routed off the machine.
class VethPair : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs, which is why it looks
  // at `made` before deleting anything.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "making interfaces needs root";
    // Linux allows 15 characters in an interface name. Four letters, at most five digits of the
    // process ID and the peer's "p" make ten at most.
    name = "adkn" + std::to_string(::getpid() % 100000);
    peer = name + "p";
    auto r = testsupport::runProcess({"ip", "link", "add", name, "type", "veth", "peer", "name", peer});
    if (!r.ok()) GTEST_SKIP() << "this machine does not let the test make a veth pair: " << r.err;
    made = true;
  }
  void TearDown() override {
    if (made) testsupport::runProcess({"ip", "link", "del", name});
  }
  // Runs the loop for up to 10 seconds until `done` holds. The predicate is asked once more after
  // a time-out, so a change that arrived at the last moment counts; it has to bear being called
  // repeatedly.
  bool waitFor(const std::function<bool()>& done) {
    return loop.runModeUntil(fnd::Mode::Default(), loop.now().adding(10), done) != fnd::RunResult::TimedOut || done();
  }
  std::string name, peer;
  bool made = false;
  fnd::RunLoop loop;
};

TEST_F(VethPair, AppearsGetsAnAddressAndGoes) {
  auto store = platform::DynamicStore::create("veth-test");
  NetlinkStateFeed feed;
  ASSERT_TRUE(feed.start(loop)) << feed.lastError();
  const std::string link = "State:/Network/Interface/" + name + "/Link";
  const std::string service = "State:/Network/Service/kernel-" + name + "/Interface";
  const std::string ipv4 = "State:/Network/Service/kernel-" + name + "/IPv4";
  // The loop has not run yet, so these values must have been published by start() itself, from the
  // links that existed already.
  EXPECT_FALSE(store->copyValue(link).isNull());
  EXPECT_EQ(store->copyValue(service)["DeviceName"].toString(), name);
  // Both ends of a new veth pair are down, so the link is known but not active.
  EXPECT_EQ(store->copyValue(link)["Active"], fnd::Value(false));

  ASSERT_TRUE(testsupport::runProcess({"ip", "addr", "add", "10.213.77.1/30", "dev", name}).ok());
  // A veth end has a carrier only while both ends are up, so the peer has to be raised too before
  // the link can become active.
  ASSERT_TRUE(testsupport::runProcess({"ip", "link", "set", peer, "up"}).ok());
  ASSERT_TRUE(testsupport::runProcess({"ip", "link", "set", name, "up"}).ok());
  EXPECT_TRUE(waitFor([&] {
    return store->copyValue(ipv4)["Addresses"] == fnd::Value::arrayOf({"10.213.77.1"}) &&
           store->copyValue(link)["Active"] == fnd::Value(true);
  }));
  EXPECT_EQ(store->copyValue(ipv4)["SubnetMasks"], fnd::Value::arrayOf({"255.255.255.252"}));

  ASSERT_TRUE(testsupport::runProcess({"ip", "link", "del", name}).ok());
  // Deleting one end removes the pair, and TearDown must not try to delete it again.
  made = false;
  EXPECT_TRUE(waitFor([&] { return store->copyValue(link).isNull() && store->copyValue(service).isNull(); }));
  EXPECT_TRUE(store->copyValue(ipv4).isNull());
  feed.stop();
  // Stopping withdraws what the feed published.
  EXPECT_TRUE(store->copyValue("State:/Network/Interface").isNull());
}

}  // namespace
