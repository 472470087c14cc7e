/*
 * Runs one controller against a scripted environment and lets tests look at the effects from
 * outside. A test sets the answers in the recording manager and the simulated chip, calls start(),
 * moves time with advance(), then checks manager.calls, the log and sent(). The controller's
 * timers and posts run only when the clock is advanced, so each step is driven by the test. The
 * chip, the global device pointer, the preferences and the main bundle path belong to the whole
 * process, so set-up and tear-down must bring them back to a known state around each test.
 */
#pragma once
// The WiMAX controller against the simulated chip in virtual time: a manual clock drives the
// controller's loop; the chip answers on its own thread and settle() lets those answers and the
// hand-overs they cause run. A recording device manager, a sibling 3G controller for dual-mode
// cases, and an application bundle with the texts and the scanner class the controller reads.

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"
#include "devices/tests/support/DeviceManagerDelegate_Defaults.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "settings_and_logs/NQLSettings.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/SimulatedNetwork.h"
#include "support/TempFolder.h"
#include "support/WiMAX_Device_Manager_Services_Defaults.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAXScannerOSTRO.h"
#include "devices/WiMAX_Device_Manager_Services.h"

namespace wimax::test {

// One object serves both interfaces, so commands from either land in the same list in the order
// they were made. Questions are answered from the public fields and leave no entry.
class Recording_Manager : public devices::DeviceManagerDelegate_Defaults, public WiMAX_Device_Manager_Services_Defaults {
 public:
  // DeviceManagerDelegate
  devices::DeviceController* currentDevice() override { return current; }
  void connect() override { calls.push_back("connect"); }
  void checkAutoConnect() override { calls.push_back("checkAutoConnect"); }
  void stopConnectionRetries() override { calls.push_back("stopConnectionRetries"); }
  void resetSearchMessageToggle() override { calls.push_back("resetSearchMessageToggle"); }
  void queueReconnectAttempt() override { calls.push_back("queueReconnectAttempt"); }
  // The argument becomes part of the recorded text, so a test counts
  // "setBlockingOpenSdkAnimation:1" and ":0" separately.
  void setBlockingOpenSdkAnimation(bool on) override {
    calls.push_back(on ? "setBlockingOpenSdkAnimation:1" : "setBlockingOpenSdkAnimation:0");
  }
  int minSignalStrength() override { return -105; }
  bool isWaitingForWiMAX() override { return waitingForWiMAX; }
  fnd::Value cinrLookupTable() override { return cinrTable; }
  fnd::Value rssiLookupTable() override { return rssiTable; }

  // WiMAX_Device_Manager_Services
  void setWaitForWiMAXDevice(bool wait) override { calls.push_back(wait ? "setWaitForWiMAXDevice:1" : "setWaitForWiMAXDevice:0"); }
  devices::DeviceController* currentReadyDevice() override { return ready; }
  bool pausedInModal() override { return paused; }
  bool is3gfallbackEnabled() override { return fallback; }
  void set3gFallback(bool on) override { calls.push_back(on ? "set3gFallback:1" : "set3gFallback:0"); }
  void setSearchMessageToggle(bool) override { calls.push_back("setSearchMessageToggle"); }
  bool shouldAutoConnect(devices::DeviceController*, bool) override { return autoConnect; }
  bool allowSwitchTechnology() override { return allowSwitch; }
  void setAutoConnectOn() override { calls.push_back("setAutoConnectOn"); }
  // The product ID is ignored: whatever is asked for, the answer is `sibling`, and null stands for
  // a modem with no 3G side.
  devices::DeviceController* findDualModeDeviceForDeviceUsingProductID(uint32_t, bool) override { return sibling; }
  void deviceDisconnected(devices::DeviceController*) override { calls.push_back("deviceDisconnected"); }

  // Compares the full text, so a name without its ":1" or ":0" suffix counts as 0 for the calls
  // that record their argument.
  size_t count(const std::string& call) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  std::vector<std::string> calls;
  // These pointers are not owned. SetUp points `current` and `ready` at the controller; a test
  // that sets `sibling` must keep that object alive itself.
  devices::DeviceController* current = nullptr;
  devices::DeviceController* ready = nullptr;
  devices::DeviceController* sibling = nullptr;
  bool paused = false;
  bool fallback = false;
  bool autoConnect = false;
  bool allowSwitch = true;
  bool waitingForWiMAX = false;
  fnd::Value cinrTable;
  fnd::Value rssiTable;
};

// The 3G side of a dual-mode modem, as far as the WiMAX side asks it.
class Sibling_3G : public devices::DeviceController {
 public:
  using DeviceController::DeviceController;
  bool isWiMAXEnabled() override { return wimaxEnabled; }
  int workMode() override { return 3; }
  bool isModemLocked() override { return true; }
  // Locking reports false and unlocking reports true.
  bool lockGPS(bool lock) override { return !lock; }
  bool alwaysStart3GSideFirst() override { return startFirst; }
  std::string ESN() override { return esn; }
  bool wimaxEnabled = true;
  std::string esn = "Unknown";
  bool startFirst = true;
};

class Test_WiMAX_Controller : public WiMAXDeviceController {
 public:
  using WiMAXDeviceController::WiMAXDeviceController;
  // Counts the calls and returns at once, so closing costs no waiting time in a test.
  void waitAroundClose() override { ++closeWaits; }
  // A timer object can remain after it was invalidated, so the pointer alone does not prove that
  // it runs.
  bool exitTimerRunning() const { return mExitCriteriaTimer && mExitCriteriaTimer->isValid(); }
  void setUserDisconnectFlag(bool on) { mUserDisconnect = on; }
  // Counts the call, then goes directly to the disconnect of DeviceController.
  int disconnect() override {
    ++disconnects;
    return DeviceController::disconnect();
  }
  int closeWaits = 0;
  int disconnects = 0;
};

// An application bundle with an Info.plist and an "InfoPlist" strings table that maps each key to
// itself, so that texts show which key was chosen.
class Test_Bundle {
 public:
  explicit Test_Bundle(const std::string& scannerClass = "") {
    namespace fs = std::filesystem;
    const std::string contents = folder.path() + "/Test.app/Contents";
    fs::create_directories(contents + "/Resources/en.lproj");
    fs::create_directories(contents + "/MacOS");
    std::ofstream info(contents + "/Info.plist");
    info << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         << "<key>CFBundleIdentifier</key><string>test.airdeck</string>"
         << "<key>CFBundleDevelopmentRegion</key><string>en</string>";
    // The key is left out for an empty name, so the controller sees a bundle that names no scanner
    // class.
    if (!scannerClass.empty()) info << "<key>ZV_4GScannerClass</key><string>" << scannerClass << "</string>";
    info << "</dict></plist>\n";
    std::ofstream strings(contents + "/Resources/en.lproj/InfoPlist.strings");
    for (const char* key : {"SDS_StartSDK", "SDS_NoNetwork", "SDS_Searching4G", "SDS_Connecting_4G", "SDS_Connected_4G"})
      strings << "\"" << key << "\" = \"" << key << "\";\n";
    fnd::Bundle::setMainBundlePath(folder.path() + "/Test.app");
  }
  // The body runs before the members are destroyed, so the path is cleared while the folder still
  // exists.
  ~Test_Bundle() { fnd::Bundle::setMainBundlePath(""); }

 private:
  testsupport::TempFolder folder{"wimax-bundle"};
};

class WiMAX_Controller_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test cases of one program run side by side with the same home folder: each keeps its
    // preferences (saved service IDs, settings) in a folder of its own.
    fnd::UserDefaults::setPreferencesDirectory(preferences.path());
    // Comes after the change of folder and before the removals below, so that these act on this
    // test's own preferences.
    fnd::UserDefaults::resetStandardUserDefaults();
    sim::wimax::SimulatedChip::instance().reset();
    // The network is installed on a chip that was just reset; the fixture keeps the pointer so
    // that the network lives as long as the test.
    network = sim::wimax::SimulatedNetwork::install(sim::wimax::SimulatedChip::instance());
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("WiMAX Minimum CINR");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Auto Connect");
    device = std::make_shared<Test_WiMAX_Controller>(&loop);
    device->setDelegate(&manager);
    device->setProductName(std::string("Beceem WiMAX Adapter"));
    manager.current = device.get();
    manager.ready = device.get();
  }
  void TearDown() override {
    // Order matters: the SDK stops first, settle() then runs the remaining answers and posts while
    // the controller still exists, and only then is it released. The global is cleared before the
    // device is closed, so late messages are dropped.
    if (device->isSDKStarted()) device->stopSDK();
    settle();
    device.reset();
    gWiMAXDevice = nullptr;
    CloseWiMAXDevice();
    sim::wimax::SimulatedChip::instance().reset();
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("WiMAX Minimum CINR");
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Auto Connect");
    fnd::UserDefaults::resetStandardUserDefaults();
  }

  testsupport::TempFolder preferences{"wimax-preferences"};

  // Lets the chip's answers and the hand-overs they cause run, without moving time.
  void settle() {
    // A round waits for the chip, then runs the posts that are due. These may have sent new
    // requests whose answers post again, so an empty queue counts only if it is still empty after
    // a second wait. The limit of 50 rounds keeps a controller that posts forever from hanging the
    // test; after it the function returns with posts still pending.
    for (int i = 0; i < 50; ++i) {
      sim::wimax::SimulatedChip::instance().waitUntilIdle();
      clock->advance(0);
      if (loop.pendingPostCount() == 0) {
        sim::wimax::SimulatedChip::instance().waitUntilIdle();
        if (loop.pendingPostCount() == 0) return;
      }
    }
  }
  // Moves virtual time on in steps, letting the chip answer at each.
  void advance(double seconds, double step = 0.5) {
    // The last step is cut to what is left: advance(1.2) moves 0.5, 0.5 and 0.2. The 1e-9 absorbs
    // rounding: ten steps of 0.1 add up to slightly less than 1.0 and would otherwise cause an
    // eleventh, tiny step.
    for (double t = 0; t < seconds - 1e-9; t += step) {
      clock->advance(std::min(step, seconds - t));
      settle();
    }
  }
  void start() {
    // A failed assertion leaves only start(), not the test that called it.
    ASSERT_EQ(0, device->startSDK(&manager));
    settle();
  }
  // A negative subtype matches every subtype. The result is a copy, so messages sent later do not
  // appear in it.
  std::vector<sim::wimax::Message> sent(uint16_t type, int subtype = -1) {
    std::vector<sim::wimax::Message> out;
    for (const auto& m : sim::wimax::SimulatedChip::instance().sentMessages())
      if (m.type == type && (subtype < 0 || m.subtype == subtype)) out.push_back(m);
    return out;
  }
  // Only the low 24 bits of `nap` are used, high byte first: nap 0x123456 with last 7 gives the
  // bytes 12 34 56 10 20 07. `last` is also the preamble, so stations made with different values
  // differ in both.
  static sim::wimax::SimBaseStation station(uint32_t nap, uint8_t last, uint32_t frequency, int32_t rssi, int32_t cinr) {
    sim::wimax::SimBaseStation s;
    s.bsid[0] = static_cast<uint8_t>(nap >> 16);
    s.bsid[1] = static_cast<uint8_t>(nap >> 8);
    s.bsid[2] = static_cast<uint8_t>(nap);
    s.bsid[3] = 0x10;
    s.bsid[4] = 0x20;
    s.bsid[5] = last;
    s.frequency = frequency;
    s.bandwidth = 10000;
    s.rssi = rssi;
    s.cinr = cinr;
    s.preamble = last;
    return s;
  }
  // A statistics indication from the serving station `bsid` (six bytes).
  static std::vector<uint8_t> statistics(const uint8_t bsid[6], int32_t rssi, int32_t cinr, uint32_t bytesOut,
                                         uint32_t bytesIn) {
    // Starts as all zeros, so each field not written below reads as 0. The vector must keep its
    // 1004 bytes, as the writes go to fixed offsets inside it.
    std::vector<uint8_t> p(1004, 0);
    sim::wimax::putU32(p, 0, 1004);
    sim::wimax::putU32(p, 4, 2000);
    sim::wimax::putU32(p, 8, 3);
    // The cast keeps the bit pattern of a negative value: -70 is stored as 0xFFFFFFBA and reads
    // back as -70 when taken as signed.
    sim::wimax::putU32(p, 24, static_cast<uint32_t>(rssi));
    sim::wimax::putU32(p, 28, static_cast<uint32_t>(cinr));
    sim::wimax::putU32(p, 172, 10);
    sim::wimax::putU32(p, 176, 20);
    sim::wimax::putU32(p, 188, 1);
    sim::wimax::putU32(p, 192, 2);
    sim::wimax::putU32(p, 204, bytesOut);
    sim::wimax::putU32(p, 208, bytesIn);
    p[234] = static_cast<uint8_t>(-7);
    // An array parameter is only a pointer, so nothing checks the length: the caller must pass at
    // least six bytes.
    std::memcpy(p.data() + 244, bsid, 6);
    sim::wimax::putU32(p, 956, 900);
    sim::wimax::putU32(p, 960, 300);
    return p;
  }

  // A fixed start date makes each run see the same times. The order of these members counts: the
  // loop is built from the clock, and the controller comes last, so the loop and manager it refers
  // to outlive it.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Recording_Controller controller;
  Profile_Manager profiles;
  Recording_Manager manager;
  std::shared_ptr<sim::wimax::SimulatedNetwork> network;
  std::shared_ptr<Test_WiMAX_Controller> device;
};

}  // namespace wimax::test
