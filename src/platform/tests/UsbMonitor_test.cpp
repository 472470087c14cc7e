// The USB monitor: the location ID from a port path, the simulated source playing a scenario in
// virtual time, and the udev source on a umockdev device tree with add and remove uevents.

#include "platform/UsbMonitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "platform/UsbMonitorSimulated.h"
#include "platform/UsbMonitorUdev.h"
#include "support/Umockdev_Child.h"

#ifdef AIRDECK_HAVE_UMOCKDEV
#include <umockdev.h>
#endif

namespace {

using platform::UsbDevice;
using platform::UsbMonitor;

TEST(UsbMonitorLocation, PortPathBecomesRegistryLocation) {
  struct Case {
    unsigned bus;
    const char* path;
    std::uint32_t location;
  } cases[] = {
      {1, "1-2", 0x01200000},          {1, "1-2.3", 0x01230000},      {3, "3-1.4.2", 0x03142000},
      {2, "usb2", 0x02000000},         {1, "1-2.3:1.0", 0x01230000},  {1, "1-1.2.3.4.5.6.7", 0x01123456},
      {1, "1-12", 0x01C00000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UsbMonitor::locationIDFromPath(c.bus, c.path), c.location) << c.path;
}

// Reports of a monitor, batch by batch.
struct Recorder {
  std::vector<UsbMonitor::Batch> appeared, disappeared;
  UsbMonitor::Handlers handlers() {
    return {[this](const UsbMonitor::Batch& b) { appeared.push_back(b); },
            [this](const UsbMonitor::Batch& b) { disappeared.push_back(b); }};
  }
};

class UsbMonitorSimulatedTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::UsbMonitorSimulated::setScenario(fnd::Value()); }
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(1000.0));
  fnd::RunLoop loop{clock};
};

TEST_F(UsbMonitorSimulatedTest, ScenarioPlugsInAndPullsOutOnTime) {
  platform::UsbMonitorSimulated::setScenario(fnd::Value::arrayOf({
      fnd::Value::dictionaryOf({{"Vendor ID", 0x198F}, {"Product ID", 0x0220}, {"Product Name", "WiMAX USB Modem"},
                                {"TTY Nodes", fnd::Value::arrayOf({"/dev/ttyACM0"})}}),
      fnd::Value::dictionaryOf({{"Vendor ID", 0x1199}, {"Product ID", 0x0301}, {"Location ID", 0x02100000},
                                {"Plugged In At", 5.0}, {"Unplugged At", 10.0}}),
      fnd::Value::dictionaryOf({{"Product ID", 0x0301}}),  // no vendor: skipped
  }));
  platform::UsbMonitorSimulated monitor(loop);
  Recorder r;
  ASSERT_TRUE(monitor.start(r.handlers()));
  EXPECT_TRUE(r.appeared.empty()) << "nothing is reported inside start()";
  clock->advance(0.01);
  ASSERT_EQ(r.appeared.size(), 1u);
  ASSERT_EQ(r.appeared[0].size(), 1u);
  EXPECT_EQ(r.appeared[0][0].vendorID, 0x198F);
  EXPECT_EQ(r.appeared[0][0].productName, std::optional<std::string>("WiMAX USB Modem"));
  EXPECT_EQ(r.appeared[0][0].locationID, 0x14000000u);
  EXPECT_EQ(r.appeared[0][0].ttyNodes, std::vector<std::string>{"/dev/ttyACM0"});

  clock->advance(4.9);
  EXPECT_EQ(r.appeared.size(), 1u);
  clock->advance(0.2);
  ASSERT_EQ(r.appeared.size(), 2u);
  EXPECT_EQ(r.appeared[1][0].vendorID, 0x1199);
  EXPECT_FALSE(r.appeared[1][0].productName.has_value());
  EXPECT_EQ(r.appeared[1][0].locationID, 0x02100000u);

  clock->advance(5.0);
  ASSERT_EQ(r.disappeared.size(), 1u);
  EXPECT_EQ(r.disappeared[0][0].locationID, 0x02100000u);
  EXPECT_EQ(monitor.pluggedIn().size(), 1u);
}

TEST_F(UsbMonitorSimulatedTest, StoppedMonitorReportsNothing) {
  platform::UsbMonitorSimulated::setScenario(fnd::Value::arrayOf(
      {fnd::Value::dictionaryOf({{"Vendor ID", 0x198F}, {"Product ID", 0x0220}, {"Plugged In At", 1.0}})}));
  platform::UsbMonitorSimulated monitor(loop);
  Recorder r;
  monitor.start(r.handlers());
  UsbDevice extra;
  extra.vendorID = 0x19D2;
  extra.locationID = 0x01200000;
  monitor.plugIn(extra);
  monitor.stop();
  clock->advance(2.0);
  EXPECT_TRUE(r.appeared.empty());
}

TEST_F(UsbMonitorSimulatedTest, PullingOutAnAbsentDeviceIsIgnored) {
  platform::UsbMonitorSimulated::setScenario(fnd::Value::arrayOf({}));
  platform::UsbMonitorSimulated monitor(loop);
  Recorder r;
  monitor.start(r.handlers());
  monitor.pullOut("simulated-usb-01200000");
  clock->advance(0.1);
  EXPECT_TRUE(r.disappeared.empty());
  ASSERT_EQ(r.appeared.size(), 1u);
  EXPECT_TRUE(r.appeared[0].empty()) << "an empty first batch: nothing was plugged in at start";
}

TEST_F(UsbMonitorSimulatedTest, DefaultWorldPlugsInOneWiMAXModemAtStart) {
  const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fnd::Value world;
  ASSERT_TRUE(fnd::plist::readFile(std::string(source) + "/resources/scenarios/default_world.plist", world).ok);
  platform::UsbMonitorSimulated::setScenario(world["USB Devices"]);
  platform::UsbMonitorSimulated monitor(loop);
  Recorder r;
  monitor.start(r.handlers());
  clock->advance(0.01);
  ASSERT_EQ(r.appeared.size(), 1u);
  ASSERT_EQ(r.appeared[0].size(), 1u);
  EXPECT_EQ(r.appeared[0][0].vendorID, 0x198F);
  clock->advance(3600);
  EXPECT_TRUE(r.disappeared.empty());
}

#ifdef AIRDECK_HAVE_UMOCKDEV

// The udev cases run in a child of this test program under umockdev's preload library.
using testsupport::runInUmockdevChild;
bool inChild() { return testsupport::inUmockdevChild(); }

class UsbMonitorUdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!inChild()) return;
    bed = umockdev_testbed_new();
  }
  void TearDown() override {
    if (bed) g_object_unref(bed);
  }
  // A USB modem (and its serial port when `tty` is given) in the device tree, with the attributes
  // and uevent properties the kernel and udev give it; answers its syspath. Each plug-in gets the
  // next device number on the bus.
  std::string addModem(const char* name, const char* vendor, const char* product, const char* productName,
                       const char* tty) {
    std::string productProp = std::string(vendor) + "/" + product + "/100";
    std::string devnum = std::to_string(++lastDevnum);
    std::string devnumProp = (lastDevnum < 10 ? "00" : "0") + devnum;
    // udev's ID_MODEL_ENC: blanks as \x20; the product id when the device has no product string.
    std::string encodedName;
    for (const char* c = productName ? productName : product; *c; ++c)
      encodedName += *c == ' ' ? std::string("\\x20") : std::string(1, *c);
    std::vector<const char*> attributes = {"idVendor", vendor, "idProduct", product, "busnum", "1", "devnum",
                                           devnum.c_str()};
    if (productName) attributes.insert(attributes.end(), {"product", productName});
    attributes.push_back(nullptr);
    const char* properties[] = {"DEVTYPE",      "usb_device",       "PRODUCT",  productProp.c_str(),
                                "BUSNUM",       "001",              "DEVNUM",   devnumProp.c_str(),
                                "ID_MODEL_ENC", encodedName.c_str(), "ID_MODEL_ID", product,
                                nullptr};
    gchar* sys = umockdev_testbed_add_devicev(bed, "usb", name, nullptr, const_cast<gchar**>(attributes.data()),
                                              const_cast<gchar**>(properties));
    std::string path = sys ? sys : "";
    g_free(sys);
    if (tty) {
      std::string node = std::string("/dev/") + tty;
      gchar* t = umockdev_testbed_add_device(bed, "tty", tty, path.c_str(), nullptr, "DEVNAME", node.c_str(), nullptr);
      g_free(t);
    }
    return path;
  }
  void runUntil(const std::function<bool()>& done) {
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::RunLoop::current().now().adding(10), done);
  }
  UMockdevTestbed* bed = nullptr;
  int lastDevnum = 1;
};

TEST_F(UsbMonitorUdevTest, ModemPresentAtStartIsReportedWithLocationAndTty) {
  if (!inChild()) return runInUmockdevChild("UsbMonitorUdevTest.ModemPresentAtStartIsReportedWithLocationAndTty");
  addModem("1-2", "198f", "0220", "WiMAX USB Modem", "ttyACM0");
  platform::UsbMonitorUdev monitor(fnd::RunLoop::current());
  Recorder r;
  ASSERT_TRUE(monitor.start(r.handlers()));
  runUntil([&] { return !r.appeared.empty(); });
  ASSERT_EQ(r.appeared.size(), 1u);
  ASSERT_EQ(r.appeared[0].size(), 1u);
  const UsbDevice& d = r.appeared[0][0];
  EXPECT_EQ(d.vendorID, 0x198F);
  EXPECT_EQ(d.productID, 0x0220);
  EXPECT_EQ(d.productName, std::optional<std::string>("WiMAX USB Modem"));
  EXPECT_EQ(d.locationID, 0x01200000u);
  EXPECT_EQ(d.ttyNodes, std::vector<std::string>{"/dev/ttyACM0"});
}

TEST_F(UsbMonitorUdevTest, ArrivalAndRemovalUeventsAreReported) {
  if (!inChild()) return runInUmockdevChild("UsbMonitorUdevTest.ArrivalAndRemovalUeventsAreReported");
  platform::UsbMonitorUdev monitor(fnd::RunLoop::current());
  Recorder r;
  ASSERT_TRUE(monitor.start(r.handlers()));
  runUntil([&] { return !r.appeared.empty(); });
  ASSERT_EQ(r.appeared.size(), 1u);
  EXPECT_TRUE(r.appeared[0].empty());

  std::string sys = addModem("1-3.1", "1199", "0301", "Sierra Modem", "ttyUSB0");
  umockdev_testbed_uevent(bed, sys.c_str(), "add");
  runUntil([&] { return r.appeared.size() >= 2; });
  ASSERT_GE(r.appeared.size(), 2u);
  const UsbDevice& d = r.appeared.back()[0];
  EXPECT_EQ(d.vendorID, 0x1199);
  EXPECT_EQ(d.productID, 0x0301);
  EXPECT_EQ(d.locationID, 0x01310000u);
  EXPECT_EQ(d.ttyNodes, std::vector<std::string>{"/dev/ttyUSB0"});

  umockdev_testbed_uevent(bed, sys.c_str(), "remove");
  runUntil([&] { return !r.disappeared.empty(); });
  ASSERT_EQ(r.disappeared.size(), 1u);
  EXPECT_EQ(r.disappeared[0][0].vendorID, 0x1199);
  EXPECT_EQ(r.disappeared[0][0].productID, 0x0301);
  EXPECT_EQ(r.disappeared[0][0].locationID, 0x01310000u);
}

// Modems plugged in and pulled out while the loop is busy (a WiMAX stop holds it for seconds):
// by the time the events are read the first modem is gone and another sits at its port. Each
// arrival still names its own device, and no tty of the newcomer is lent to the one that left.
TEST_F(UsbMonitorUdevTest, EventsReadAfterThePlugAndPullNameTheirOwnDevice) {
  if (!inChild()) return runInUmockdevChild("UsbMonitorUdevTest.EventsReadAfterThePlugAndPullNameTheirOwnDevice");
  platform::UsbMonitorUdev monitor(fnd::RunLoop::current());
  Recorder r;
  ASSERT_TRUE(monitor.start(r.handlers()));
  runUntil([&] { return !r.appeared.empty(); });
  ASSERT_EQ(r.appeared.size(), 1u);

  // The storm, with the loop held: nothing is read until it is over. (The test bed sends the
  // "add" uevent of a device it adds itself.)
  std::string sierra = addModem("1-2", "1199", "0301", "Sierra Modem", "ttyUSB0");
  umockdev_testbed_uevent(bed, sierra.c_str(), "remove");
  umockdev_testbed_remove_device(bed, sierra.c_str());
  std::string pulled = addModem("1-3", "198f", "0220", "WiMAX USB Modem", nullptr);
  umockdev_testbed_uevent(bed, pulled.c_str(), "remove");
  umockdev_testbed_remove_device(bed, pulled.c_str());
  std::string wimax = addModem("1-2", "198f", "0220", "WiMAX USB Modem", "ttyACM0");
  ASSERT_EQ(wimax, sierra);  // the same port, so the same sysfs path

  runUntil([&] { return r.appeared.size() >= 4 && r.disappeared.size() >= 2; });
  struct Seen {
    std::uint16_t vendor, product;
    std::uint32_t location;
    std::optional<std::string> name;
    std::vector<std::string> ttys;
  };
  auto seen = [](const UsbDevice& d) { return Seen{d.vendorID, d.productID, d.locationID, d.productName, d.ttyNodes}; };
  auto same = [](const Seen& a, const Seen& b) {
    return a.vendor == b.vendor && a.product == b.product && a.location == b.location && a.name == b.name &&
           a.ttys == b.ttys;
  };
  const Seen sierraSeen{0x1199, 0x0301, 0x01200000, "Sierra Modem", {}};
  const Seen pulledSeen{0x198F, 0x0220, 0x01300000, "WiMAX USB Modem", {}};
  const Seen wimaxSeen{0x198F, 0x0220, 0x01200000, "WiMAX USB Modem", {"/dev/ttyACM0"}};
  ASSERT_EQ(r.appeared.size(), 4u);
  ASSERT_EQ(r.disappeared.size(), 2u);
  EXPECT_TRUE(same(seen(r.appeared[1].at(0)), sierraSeen));
  EXPECT_TRUE(same(seen(r.appeared[2].at(0)), pulledSeen));
  EXPECT_TRUE(same(seen(r.appeared[3].at(0)), wimaxSeen));
  EXPECT_TRUE(same(seen(r.disappeared[0].at(0)), sierraSeen));
  EXPECT_TRUE(same(seen(r.disappeared[1].at(0)), pulledSeen));
}

// A device without a product string is named alike whether it is present at start or plugged in
// later, also when its event is read after it has gone: it has no name (udev's product-id stand-in
// is not one).
TEST_F(UsbMonitorUdevTest, ADeviceWithoutAProductNameHasNoNameOnEveryPath) {
  if (!inChild()) return runInUmockdevChild("UsbMonitorUdevTest.ADeviceWithoutAProductNameHasNoNameOnEveryPath");
  addModem("1-2", "1199", "0172", nullptr, "ttyUSB0");
  platform::UsbMonitorUdev monitor(fnd::RunLoop::current());
  Recorder r;
  ASSERT_TRUE(monitor.start(r.handlers()));
  runUntil([&] { return !r.appeared.empty(); });
  ASSERT_EQ(r.appeared.size(), 1u);
  ASSERT_EQ(r.appeared[0].size(), 1u);
  EXPECT_EQ(r.appeared[0][0].productName, std::nullopt) << "present at start";

  std::string plugged = addModem("1-3", "1199", "0172", nullptr, nullptr);
  runUntil([&] { return r.appeared.size() >= 2; });
  ASSERT_EQ(r.appeared.size(), 2u);
  EXPECT_EQ(r.appeared[1].at(0).productID, 0x0172);
  EXPECT_EQ(r.appeared[1].at(0).productName, std::nullopt) << "plugged in";

  // Plugged in and pulled out before the loop reads the events.
  std::string gone = addModem("1-4", "1199", "0172", nullptr, nullptr);
  umockdev_testbed_uevent(bed, gone.c_str(), "remove");
  umockdev_testbed_remove_device(bed, gone.c_str());
  runUntil([&] { return r.appeared.size() >= 3 && !r.disappeared.empty(); });
  ASSERT_EQ(r.appeared.size(), 3u);
  EXPECT_EQ(r.appeared[2].at(0).locationID, 0x01400000u);
  EXPECT_EQ(r.appeared[2].at(0).productName, std::nullopt) << "read after it left";
}

#endif

}  // namespace
