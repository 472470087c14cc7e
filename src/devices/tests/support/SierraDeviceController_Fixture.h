#pragma once
// The Sierra controller on the simulated card: swimac's simulated card reset per test, the card's
// port reported by the serial lookup, the controller on a run loop with a manual clock, and the
// dual-mode fakes as its manager, application controller, GPS manager and 4G sibling.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "devices/DeviceAlerts.h"
#include "devices/Device_USB_Verification.h"
#include "devices/SierraDeviceController.h"
#include "sim/swimac/SimulatedSierraCard.h"
#include "support/DualModeDeviceController_Fakes.h"
#include "support/TempFolder.h"

namespace devices_test {

using devices::SierraDeviceController;
using sim::swimac::Card_State;
using sim::swimac::SimulatedSierraCard;

class Sierra_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    card().reset();
    fnd::UserDefaults::setPreferencesDirectory(prefs.path());
    fnd::UserDefaults::setStandardDomain("org.airdeck.sierra-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    devices::DeviceAlerts::setShared(alerts);
    devices::GPSManagerServices::setShared(&gps);
    reportPort();
    make(0x0020);
  }
  void TearDown() override {
    stop();
    device.reset();
    sibling.reset();
    card().reset();
    devices::Device_USB_Verification::setSerialServiceSource(nullptr);
    devices::GPSManagerServices::setShared(nullptr);
    devices::DeviceAlerts::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::UserDefaults::resetStandardUserDefaults();
  }

  static SimulatedSierraCard& card() { return SimulatedSierraCard::instance(); }

  // A fresh controller for USB product `product` (the session of the last one is stopped).
  void make(std::uint32_t product) {
    stop();
    device = std::make_shared<SierraDeviceController>(&loop);
    device->setDelegate(&manager);
    device->setVenderID(0x1199);
    device->setProductID(product);
    device->setProductName(std::string("Sierra Wireless USB Modem"));
    sibling = std::make_shared<Sibling_Device>(&loop);
    manager.current = device.get();
    manager.ready = device.get();
    manager.sibling = nullptr;
  }
  void stop() {
    if (device && SierraDeviceController::running() == device.get()) {
      device->setConnected(false);
      device->stopSDK();
    }
  }
  // The serial lookup reports the card's control port.
  void reportPort(const std::string& base = "usbmodem", const std::string& suffix = "Modem1") {
    devices::Device_USB_Verification::setSerialServiceSource([base, suffix](const std::string&) {
      return std::vector<fnd::Value>{fnd::Value::dictionaryOf(
          {{"Product Name", "Sierra Wireless"}, {"IOTTYBaseName", base}, {"IOTTYSuffix", suffix}})};
    });
  }
  void start() { ASSERT_EQ(device->startSDK(&manager), 0); }
  // Lets the loop take what swimac's thread handed over until `done`, within a bound of real time.
  bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 2; ++i) {
      clock->advance(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // Everything the card queued has been delivered and handed over, and the loop has run it.
  void settle() {
    for (int i = 0; i < 50; ++i) {
      clock->advance(0);
      if (card().waitUntilDelivered(5)) break;
    }
    for (int i = 0; i < 5; ++i) {
      clock->advance(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Calls the notification handler on this thread with `eNotify` and bytes put at record offsets.
  static void handle(std::uint32_t eNotify, std::initializer_list<std::pair<size_t, std::uint32_t>> u32s = {},
                     std::initializer_list<std::pair<size_t, std::uint16_t>> u16s = {}) {
    SWI_STRUCT_Notify n{};
    n.eNotify = eNotify;
    auto* bytes = reinterpret_cast<unsigned char*>(&n);
    for (auto [offset, v] : u32s) std::memcpy(bytes + offset, &v, 4);
    for (auto [offset, v] : u16s) std::memcpy(bytes + offset, &v, 2);
    SierraDeviceController::BetterSierraWirelessCallback(&n);
  }
  size_t callCount(const std::string& prefix) { return card().callsStartingWith(prefix).size(); }
  void advance(double seconds) { clock->advance(seconds); }
  void connect() {
    device->setConnectionState(devices::kStateConnecting);
    device->setConnectionState(devices::kStateConnected);
    device->setConnected(true);
  }

  testsupport::TempFolder prefs{"sierra-prefs"};
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Feature_App_Controller controller;
  Dual_Mode_Manager manager;
  Recording_GPS_Manager gps;
  std::shared_ptr<Scripted_Alerts> alerts = std::make_shared<Scripted_Alerts>();
  std::shared_ptr<SierraDeviceController> device;
  std::shared_ptr<Sibling_Device> sibling;
};

}  // namespace devices_test
