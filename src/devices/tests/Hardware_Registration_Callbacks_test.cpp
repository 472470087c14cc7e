// The USB watcher: which devices it hands to the device manager, in which order and with which
// record, from the simulated USB source; and a burst of arrivals and removals through the watcher
// into a real manager.

#include "devices/Hardware_Registration_Callbacks.h"

#include <fmt/format.h>

#include <random>
#include <set>

#include "platform/UsbMonitorSimulated.h"
#include "support/DeviceManagerDelegate_Defaults.h"
#include "support/Device_Manager_Fakes.h"

namespace manager_test {
namespace {

using devices::Hardware_Registration_Callbacks;
using platform::UsbDevice;
using platform::UsbMonitorSimulated;

// The key depends only on the location, padded to eight lower-case hex digits: 0x01100000 gives
// "usb-01100000". Two devices built with the same location share a key, so the burst test, which
// pulls modems out by key, gives each one its own location. Passing std::nullopt builds a device
// without a product name.
UsbDevice usb(std::uint16_t vendor, std::uint16_t product, std::uint32_t location,
              std::optional<std::string> name = std::string("Modem")) {
  UsbDevice d;
  d.vendorID = vendor;
  d.productID = product;
  d.locationID = location;
  d.productName = std::move(name);
  d.key = fmt::format("usb-{:08x}", location);
  return d;
}

// The device's key is not put in the entry, so a device loaded from a scenario cannot be addressed
// by the key that usb() built. A missing name leaves the entry out altogether instead of storing
// an empty text; the arrival test expects such a device to be handed on as "Unknown".
fnd::Value scenarioEntry(const UsbDevice& d) {
  fnd::Value entry = fnd::Value::dictionaryOf({{"Vendor ID", d.vendorID},
                                               {"Product ID", d.productID},
                                               {"Location ID", static_cast<std::int64_t>(d.locationID)}});
  if (d.productName) entry.set("Product Name", *d.productName);
  return entry;
}

// A manager that records what the watcher hands it.
class Recording_Delegate : public devices::DeviceManagerDelegate_Defaults {
 public:
  std::set<std::uint16_t> supported{kMoto, kZTE, kFoxCom, kSierra};
  // kSierra is supported but missing here, which makes it the recorder's 3G vendor. The batch
  // order test rests on this difference between the two sets.
  std::set<std::uint16_t> wimax{kMoto, kZTE, kFoxCom};
  std::vector<std::pair<int, int>> asked;
  std::vector<fnd::Value> appeared, disappeared;

  bool isVenderSupported(std::uint16_t vendor, std::uint16_t product) override {
    asked.emplace_back(vendor, product);
    return supported.count(vendor) > 0;
  }
  bool isVenderWiMAX(std::uint16_t vendor) override { return wimax.count(vendor) > 0; }
  // Records are appended as they are handed over, so the index in the vector is the order of
  // delivery.
  void deviceAppeared(const fnd::Value& params) override { appeared.push_back(params); }
  void deviceDisappeared(const fnd::Value& params) override { disappeared.push_back(params); }
};

class Usb_Watcher_Test : public ::testing::Test {
 protected:
  // The log lines are read back through this controller, so it has to be in place before a watcher
  // is made.
  void SetUp() override { app::Set_Tarvel_CM_App_Delegate(&controller); }
  void TearDown() override {
    // The scenario is static and outlives the fixture, so it is cleared here to keep one test's
    // devices out of the next. The global controller pointer is reset because it points to a
    // member of the fixture.
    UsbMonitorSimulated::setScenario(fnd::Value());
    app::Set_Tarvel_CM_App_Delegate(nullptr);
  }
  // A watcher on the simulated source with `present` plugged in at start.
  std::unique_ptr<Hardware_Registration_Callbacks> watch(const std::vector<UsbDevice>& present) {
    fnd::Value::Array entries;
    for (const UsbDevice& d : present) entries.push_back(scenarioEntry(d));
    // The scenario has to be set before the simulated source starts, because it describes what is
    // plugged in at that moment.
    UsbMonitorSimulated::setScenario(fnd::Value(std::move(entries)));
    auto w = std::make_unique<Hardware_Registration_Callbacks>(&delegate, std::make_unique<UsbMonitorSimulated>(loop), &loop);
    EXPECT_TRUE(w->isArmed());
    // Devices present at the start are examined after the loop has run for a moment, so callers
    // can look at the delegate and the log as soon as they get the watcher back.
    clock->advance(0.1);
    return w;
  }

  // The clock is declared before the loop because the loop is initialised from it, and members are
  // built in order of declaration.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Fake_App_Controller controller;
  Recording_Delegate delegate;
};

TEST_F(Usb_Watcher_Test, BatchHandsThe3GDevicesFirstLastFoundFirstThenWiMAXInOrder) {
  auto w = watch({usb(kMoto, 0x0220, 0x01100000), usb(kSierra, 0x0301, 0x01200000), usb(kZTE, 0x0172, 0x01300000),
                  usb(kSierra, 0x0302, 0x01400000)});
  // The two kSierra devices were found at 0x01200000 and then 0x01400000, and come out reversed
  // ahead of the rest. The WiMAX ones, 0x01100000 and 0x01300000, follow in the order found.
  // Element 3 of an arrival record is the location.
  ASSERT_EQ(delegate.appeared.size(), 4u);
  std::vector<std::int64_t> locations;
  for (const fnd::Value& a : delegate.appeared) locations.push_back(a[3].toInteger());
  EXPECT_EQ(locations, (std::vector<std::int64_t>{0x01400000, 0x01200000, 0x01100000, 0x01300000}));
}

TEST_F(Usb_Watcher_Test, ArrivalRecordCarriesVendorProductNameLocationAndFreshFlag) {
  struct Case {
    UsbDevice device;
    bool handed;
    // This is the vendor expected in the record, which can differ from the one in the device:
    // 0x1410 is expected to arrive as kFoxCom, in the log line as well.
    std::int64_t vendor;
    std::string name;
    std::string logged;
  };
  // The expected log text for this 128-character name ends at the product ID and checks no model,
  // while the record must carry the name in full.
  const std::string longName(128, 'N');
  std::vector<Case> cases = {
      {usb(kMoto, 0x0220, 0x01200000, std::string("WiMAX USB Modem")), true, kMoto, "WiMAX USB Modem",
       "Recognized USB attached,  OS= 1200000, USB Vendor ID = x198f, USB product ID = x0220, model = 'WiMAX USB Modem'"},
      {usb(kSierra, 0x0301, 0x01300000, std::nullopt), true, kSierra, "Unknown",
       "Recognized USB attached,  OS= 1300000, USB Vendor ID = x1199, USB product ID = x0301, model = 'Unknown'"},
      {usb(0x1410, 0x6021, 0x01400000), true, kFoxCom, "Modem",
       "Recognized USB attached,  OS= 1400000, USB Vendor ID = x0489, USB product ID = x6021, model = 'Modem'"},
      {usb(kZTE, 0x0172, 0x01500000, longName), true, kZTE, longName,
       "Recognized USB attached,  OS= 1500000, USB Vendor ID = x19d2, USB product ID = x0172"},
      {usb(0x05AC, 0x1234, 0x01600000), false, 0, "",
       "Recognized USB attached,  OS= 1600000, USB Vendor ID = x05ac, USB product ID = x1234"},
  };
  for (const Case& c : cases) {
    // Each round makes a new watcher on the same delegate and controller, so both recordings are
    // emptied first; otherwise the size check would count the previous case's record.
    delegate.appeared.clear();
    controller.log.clear();
    auto w = watch({c.device});
    // The log is checked before the early continue, so an unsupported device must still be logged
    // even though it is not handed on.
    EXPECT_TRUE(controller.logged(c.logged)) << (controller.log.empty() ? "(no line)" : controller.log[0]);
    ASSERT_EQ(delegate.appeared.size(), c.handed ? 1u : 0u) << c.logged;
    if (!c.handed) continue;
    const fnd::Value& a = delegate.appeared[0];
    EXPECT_EQ(a[0].toInteger(), c.vendor);
    EXPECT_EQ(a[1].toInteger(), c.device.productID);
    EXPECT_EQ(a[2].toString(), c.name);
    EXPECT_EQ(a[3].toInteger(), c.device.locationID);
    EXPECT_TRUE(a[4].toBool());
  }
}

TEST_F(Usb_Watcher_Test, RemovalIsHandedRemappedWhileTheLogShowsTheVendorAsRead) {
  auto w = watch({usb(0x1410, 0x6021, 0x01200000)});
  auto* monitor = static_cast<UsbMonitorSimulated*>(w->monitor());
  // A device that came from the scenario goes by a key built from its location with this prefix,
  // not by the "usb-" key of the helper.
  monitor->pullOut("simulated-usb-01200000");
  clock->advance(0.1);
  clock->advance(0.1);
  EXPECT_TRUE(controller.logged("Recognized USB REMOVED,  OS= 1200000, USB Vendor ID = x1410, USB product ID = x6021"));
  ASSERT_EQ(delegate.disappeared.size(), 1u);
  const fnd::Value& r = delegate.disappeared[0];
  // A removal record has no name, so it is one element shorter than an arrival: the location moves
  // from index 3 to 2 and the flag from 4 to 3. The vendor is remapped to kFoxCom while the
  // product stays as read.
  EXPECT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].toInteger(), kFoxCom);
  EXPECT_EQ(r[1].toInteger(), 0x6021);
  EXPECT_EQ(r[2].toInteger(), 0x01200000);
  EXPECT_TRUE(r[3].toBool());
}

TEST_F(Usb_Watcher_Test, WithoutADelegateNothingIsHandedOn) {
  UsbMonitorSimulated::setScenario(fnd::Value::arrayOf({scenarioEntry(usb(kMoto, 0x0220, 0x01200000))}));
  Hardware_Registration_Callbacks w(nullptr, std::make_unique<UsbMonitorSimulated>(loop), &loop);
  clock->advance(0.1);
  EXPECT_TRUE(controller.logged("Recognized USB attached,  OS= 1200000, USB Vendor ID = x198f, USB product ID = x0220"));
  // A delegate set after the arrival was processed does not get it replayed. The device is still
  // logged, because logging does not depend on a delegate.
  w.setDelegate(&delegate);
  EXPECT_TRUE(delegate.appeared.empty());
}

// 200 arrivals and removals of four modems in one burst, through the watcher into the manager.
class Usb_Storm_Test : public Device_Manager_Test {};

TEST_F(Usb_Storm_Test, BurstOfArrivalsAndRemovalsEndsWithTheDevicesThatArePluggedIn) {
  UsbMonitorSimulated::setScenario(fnd::Value::arrayOf({}));
  auto source = std::make_unique<UsbMonitorSimulated>(loop);
  // The plain pointer is taken before ownership moves into the watcher. It stays usable because
  // the watcher lives until the end of the test.
  UsbMonitorSimulated* monitor = source.get();
  Hardware_Registration_Callbacks watcher(manager.get(), std::move(source), &loop);
  advance(0.1);
  const std::vector<UsbDevice> modems = {usb(kMoto, 0x0220, 0x01100000), usb(kZTE, 0x0172, 0x01200000),
                                         usb(kFoxCom, 0x0001, 0x01300000), usb(kSierra, 0x0301, 0x01400000)};
  // The fixed seed makes the sequence of events the same on each run, so a failure can be
  // repeated.
  std::mt19937 random(1234);
  std::set<size_t> plugged;
  for (int event = 0; event < 200; ++event) {
    // If all four modems are already in at event 199, the index stays as drawn and one is pulled
    // out, leaving three. Otherwise the highest unplugged index is chosen. Either way at least one
    // modem remains, as the current device check at the end needs.
    size_t i = random() % modems.size();
    // The last event plugs a modem in, so that the burst ends with devices to look at.
    if (event == 199)
      for (size_t k = 0; k < modems.size(); ++k)
        if (!plugged.count(k)) i = k;
    if (plugged.count(i)) {
      monitor->pullOut(modems[i].key);
      plugged.erase(i);
    } else {
      monitor->plugIn(modems[i]);
      plugged.insert(i);
    }
    // This holds for events 0, 17, and so on up to 187: twelve pauses of 0.05 s, or 0.6 s in all.
    // The other events follow each other without the loop running in between.
    if (event % 17 == 0) advance(0.05);  // some events land while retries and timers run
  }
  // Start checks come 1.5 s apart, so two minutes of virtual time let the outstanding ones finish
  // before the states are compared.
  advance(120.0);
  UsbMonitorSimulated::setScenario(fnd::Value());
  ASSERT_EQ(monitor->pluggedIn().size(), plugged.size());
  for (size_t i = 0; i < modems.size(); ++i) {
    // Each modem has a vendor of its own, so looking the controller up by vendor gives exactly one
    // per modem.
    Fake_Modem* m = modem(modems[i].vendorID);
    const bool in = plugged.count(i) > 0;
    EXPECT_EQ(m->isDeviceAttached(), in) << fmt::format("{:04x}", modems[i].vendorID);
    EXPECT_EQ(m->isSDKStarted(), in) << fmt::format("{:04x}", modems[i].vendorID);
  }
  // Which of the remaining modems is current depends on the order of events, so the test only
  // requires that there is one and that it is attached.
  ASSERT_NE(manager->currentDevice(), nullptr);
  EXPECT_TRUE(manager->currentDevice()->isDeviceAttached());
  EXPECT_EQ(manager->pendingVerifications(), 0u);
}

}  // namespace
}  // namespace manager_test
