#pragma once
// The Sierra controller on swimac's simulated card for the device window tests: the card reset,
// its port reported by the serial lookup, the controller on the main loop (whose clock the test
// sets) with a recording manager, device alerts answered as scripted, and the SDK started.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "devices/DeviceAlerts.h"
#include "devices/Device_USB_Verification.h"
#include "devices/SierraDeviceController.h"
#include "devices/tests/support/Device_Controller_Fakes.h"
#include "foundation/RunLoop.h"
#include "sim/swimac/SimulatedSierraCard.h"

namespace pgs_test {

// The device manager as the windows ask it: current device, quick connect, resets.
class Window_Device_Manager : public devices_test::Recording_Manager {
 public:
  devices::DeviceController* currentDevice() override { return current; }
  devices::DeviceController* currentReadyDevice() override { return current; }
  bool isQuickConnectSet() override { return quickConnect; }
  devices::DeviceController* findSiblingDevice(devices::DeviceController*) override { return sibling; }
  void checkUI() override { calls.push_back("checkUI"); }
  void shouldBeConnected() override { calls.push_back("shouldBeConnected"); }
  devices::DeviceController* sibling = nullptr;
};

class Sierra_Card {
 public:
  Sierra_Card() {
    card().reset();
    devices::DeviceAlerts::setShared(alerts);
    devices::Device_USB_Verification::setSerialServiceSource([](const std::string&) {
      return std::vector<fnd::Value>{fnd::Value::dictionaryOf(
          {{"Product Name", "Sierra Wireless"}, {"IOTTYBaseName", "usbmodem"}, {"IOTTYSuffix", "Modem1"}})};
    });
    device = std::make_shared<devices::SierraDeviceController>(&fnd::RunLoop::main());
    device->setDelegate(&manager);
    device->setVenderID(0x1199);
    device->setProductID(0x0020);
    device->setProductName(std::string("Sierra Wireless USB Modem"));
    manager.current = device.get();
  }
  ~Sierra_Card() {
    if (device && devices::SierraDeviceController::running() == device.get()) {
      device->setConnected(false);
      device->stopSDK();
    }
    device.reset();
    card().reset();
    devices::Device_USB_Verification::setSerialServiceSource(nullptr);
    devices::DeviceAlerts::setShared(nullptr);
  }
  static sim::swimac::SimulatedSierraCard& card() { return sim::swimac::SimulatedSierraCard::instance(); }
  bool start() { return device->startSDK(&manager) == 0; }
  // Lets the main loop take what the card's thread handed over.
  void settle() {
    for (int i = 0; i < 50; ++i) {
      fnd::RunLoop::main().runMode(fnd::Mode::Default(), fnd::RunLoop::main().now());
      if (card().waitUntilDelivered(5)) break;
    }
  }

  std::shared_ptr<devices_test::Scripted_Alerts> alerts = std::make_shared<devices_test::Scripted_Alerts>();
  Window_Device_Manager manager;
  std::shared_ptr<devices::SierraDeviceController> device;
};

}  // namespace pgs_test
