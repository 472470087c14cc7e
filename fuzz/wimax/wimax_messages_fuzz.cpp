// The WiMAX chip's messages as its API hands them over: each message goes through `WM_Callback`
// to the WiMAX device controller's handler of its type (network search and entry, SS info,
// device config, statistics, idle mode, MIB, options, shutdown, authentication, security, service
// flow, CID tracking...), and the controller's loop then runs what the handlers handed to it.
//
// Input: a byte of switches (bit 0: connected, bit 1: auto-connect wanted, bit 2: the manager
// waits for WiMAX), then messages, each a 2-byte big-endian size and the message (type and
// subtype little-endian, payload).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAXDeviceController.h"
#include "devices/WiMAX_Device_Manager_Services.h"
#include "devices/tests/support/DeviceManagerDelegate_Defaults.h"

namespace {

// The device manager's other operations keep the harmless answers of the test defaults.
class Quiet_Manager : public devices::DeviceManagerDelegate_Defaults, public devices::WiMAX_Device_Manager_Services {
 public:
  devices::DeviceController* currentDevice() override { return current; }
  void connect() override {}
  void checkAutoConnect() override {}
  void stopConnectionRetries() override {}
  void resetSearchMessageToggle() override {}
  void queueReconnectAttempt() override {}
  int minSignalStrength() override { return -105; }
  bool isWaitingForWiMAX() override { return waiting; }
  fnd::Value cinrLookupTable() override { return {}; }
  fnd::Value rssiLookupTable() override { return {}; }
  void setWaitForWiMAXDevice(bool) override {}
  devices::DeviceController* currentReadyDevice() override { return current; }
  bool pausedInModal() override { return false; }
  bool is3gfallbackEnabled() override { return false; }
  void set3gFallback(bool) override {}
  void setSearchMessageToggle(bool) override {}
  bool shouldAutoConnect(devices::DeviceController*, bool) override { return autoConnect; }
  bool allowSwitchTechnology() override { return true; }
  void setAutoConnectOn() override {}
  devices::DeviceController* findDualModeDeviceForDeviceUsingProductID(uint32_t, bool) override { return nullptr; }
  void deviceDisconnected(devices::DeviceController*) override {}

  devices::DeviceController* current = nullptr;
  bool autoConnect = false;
  bool waiting = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzsupport::quietSyslog();
    fnd::UserDefaults::setPreferencesDirectory(fuzzsupport::scratchFolder());
    fnd::UserDefaults::resetStandardUserDefaults();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  wimax::test::Recording_Controller controller;
  wimax::test::Profile_Manager profiles;
  auto clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Quiet_Manager manager;
  manager.autoConnect = data[0] & 2;
  manager.waiting = data[0] & 4;
  {
    auto device = std::make_shared<wimax::WiMAXDeviceController>(&loop);
    device->setDelegate(&manager);
    device->setProductName(std::string("Beceem WiMAX Adapter"));
    device->setConnected(data[0] & 1);
    manager.current = device.get();
    // The context the controller registers with the API (WM_OpenWiMAXDevice).
    auto* target = static_cast<wimax::WiMAX_Callback_Target*>(device.get());
    wimax::gWiMAXDevice = target;
    size_t at = 1;
    while (size - at >= 2) {
      size_t n = static_cast<size_t>(data[at]) << 8 | data[at + 1];
      at += 2;
      if (n > size - at) n = size - at;
      std::vector<uint8_t> message(data + at, data + at + n);
      at += n;
      wimax::WM_Callback(target, message.empty() ? nullptr : message.data(), static_cast<uint32_t>(message.size()));
      clock->advance(0);
    }
    clock->advance(1.0);
    clock->advance(30.0);
    wimax::gWiMAXDevice = nullptr;
    device->setConnected(false);
    manager.current = nullptr;
  }
  return 0;
}
