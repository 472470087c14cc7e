#pragma once
// Shared fixtures of the WiMAX tests: a controller that records debug-log lines and answers feature
// queries from a table, a profile manager with one WiMAX profile, a scanner owner with plain fields,
// a callback target that routes the chip's messages like the device controller does, and a helper
// that runs the main loop until a condition holds.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "wimax/WiMAXScanner.h"
#include "wimax/WiMAX_Message.h"
#include "devices/tests/support/ProfileManagerServices_Defaults.h"

namespace wimax::test {

class Recording_Controller : public app::Controller_Services_Defaults,
                             public app::Controller_Device_Services_Defaults,
                             public app::Controller_WiMAX_Services_Defaults {
 public:
  Recording_Controller() { app::Set_Tarvel_CM_App_Delegate(this); }
  ~Recording_Controller() override { app::Set_Tarvel_CM_App_Delegate(nullptr); }

  void Log_Error(const std::string& message, const std::string& module) override {
    std::lock_guard<std::mutex> lock(mu);
    lines.push_back(message);
  }
  std::optional<std::string> Get_Feature(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mu);
    auto it = features.find(path);
    if (it == features.end()) return std::nullopt;
    return it->second;
  }
  void setFeature(const std::string& setting, const std::string& value, bool withValueSuffix = true) {
    std::lock_guard<std::mutex> lock(mu);
    features["fm ::group ::feature :>id :=WiMax ::setting :>id :=" + setting + (withValueSuffix ? " ::value" : "")] =
        value;
  }

  // Controller_Device_Services and Controller_WiMAX_Services
  void switchToCDMA() override { ++switchesToCDMA; }
  void switchToWiMAX() override { ++switchesToWiMAX; }
  bool Get_Total_Abstract_States_For_Image_In_Panel(const std::string& key, int32_t* states) override {
    if (!signalImageStates || key != "image:cdma grouping:GPRS Signal_Strength") return false;
    *states = *signalImageStates;
    return true;
  }
  bool Is_Skin_Choice_Product_Ostrowave() override { return ostrowave; }

  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(mu);
    return lines;
  }
  void clearLog() {
    std::lock_guard<std::mutex> lock(mu);
    lines.clear();
  }
  bool logged(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu);
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  size_t countOf(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu);
    size_t n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  // Lines from the first one equal to `first` on.
  std::vector<std::string> logFrom(const std::string& first) {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<std::string> out;
    bool on = false;
    for (const auto& l : lines) {
      if (l == first) on = true;
      if (on) out.push_back(l);
    }
    return out;
  }

  std::mutex mu;
  std::vector<std::string> lines;
  std::map<std::string, std::string> features;
  std::atomic<int> switchesToCDMA{0};
  std::atomic<int> switchesToWiMAX{0};
  std::optional<int32_t> signalImageStates;
  bool ostrowave = true;
};

class Profile_Manager : public devices::ProfileManagerServices_Defaults {
 public:
  Profile_Manager() { setShared(this); }
  ~Profile_Manager() override { setShared(nullptr); }
  fnd::Value findProfileForTechnology(const std::string& technology, bool ignoreMode) override {
    return technology == "WiMAX" ? wimaxProfile : fnd::Value();
  }
  fnd::Value wimaxProfile;
};

// A scanner owner with plain fields.
class Plain_Owner : public WiMAXScannerOwner {
 public:
  bool isSDKStarted() override { return sdkStarted; }
  int32_t getWiMAXDevice() override { return device; }
  bool deviceSupportsRoaming() override { return roaming; }
  int32_t cinrThreshold() override { return cinr; }
  void setCinrThreshold(int32_t t) override { cinr = t; }
  void setRssiThreshold(int32_t t) override { rssi = t; }
  bool isUsingCustomThresholdValues() override { return customThresholds; }
  bool scanRecentFrequencies() override { return recent; }
  void setScanRecentFrequencies(bool on) override { recent = on; }
  float lastConnectedFrequency() override { return lastFrequency; }
  int32_t lastConnectedBandwidth() override { return lastBandwidth; }

  // Sync through the chip: the sync status answer (2/1) sets `synced`, the entry status of a sync
  // down (2/2, status 3) clears it.
  void syncToBSWithFrequency(float frequency, int32_t preamble, int32_t bandwidth) override {
    uint8_t p[64] = {};
    WM_PutU32(p, 0, static_cast<uint32_t>(frequency * 1000.0f));
    WM_PutU32(p, 4, static_cast<uint32_t>(bandwidth));
    WM_PutU32(p, 8, static_cast<uint32_t>(preamble));
    pending = true;
    syncRequests++;
    if (WM_SendRequest("WM_Sync", device, TYPE_NETWORK_ENTRY, 1, p, sizeof p) != 0) pending = false;
  }
  bool syncPending() override { return pending; }
  bool isSynced() override { return synced; }
  int32_t WM_SyncDown() override { return WM_SendRequest("WM_SyncDown", device, TYPE_SYNC_DOWN, 1); }
  uint32_t basebandFrameRatio() override { return frameRatio; }

  std::atomic<bool> sdkStarted{true};
  std::atomic<int32_t> device{0};
  bool roaming = false;
  std::atomic<int32_t> cinr{0};
  std::atomic<int32_t> rssi{0};
  bool customThresholds = false;
  bool recent = false;
  float lastFrequency = 0;
  int32_t lastBandwidth = 0;
  std::atomic<bool> pending{false};
  std::atomic<bool> synced{false};
  std::atomic<int> syncRequests{0};
  uint32_t frameRatio = 0xFFFFFFFFu;
};

// Routes the chip's messages like the controller: network search and CID tracking to the scanner
// while it scans, sync answers to the owner.
class Routing_Target : public WiMAX_Callback_Target {
 public:
  Routing_Target(WiMAXScanner* scanner, Plain_Owner* owner) : scanner(scanner), owner(owner) {
    initBeceemCallbackTypeNames();
    addCallback("callbackTYPE_NETWORK_SEARCH:", [this](const fnd::Bytes& m) {
      if (this->scanner->isScanning()) this->scanner->handleNetworkSearchCallback(m);
    });
    addCallback("callbackTYPE_CID_TRACKING_LOG_CONTROL:", [this](const fnd::Bytes& m) {
      if (this->scanner->isScanning() && this->scanner->handlesCIDTracking()) this->scanner->handleCIDTrackingCallback(m);
    });
    addCallback("callbackTYPE_NETWORK_ENTRY:", [this](const fnd::Bytes& m) {
      uint32_t status = 0;
      if (WM_MessageSubtype(m) == 1 && WM_ReadU32(m, 4, status)) {
        this->owner->synced = status == 0;
        this->owner->pending = false;
      } else if (WM_MessageSubtype(m) == 2 && WM_ReadU32(m, 4, status) && status == 3) {
        this->owner->synced = false;
        this->owner->pending = false;
      }
    });
  }
  WiMAXScanner* scanner;
  Plain_Owner* owner;
};

// Runs the main loop until `done` holds or `seconds` (real time) pass; answers `done()`.
template <typename Done>
bool runMainLoopUntil(Done done, double seconds = 10.0) {
  fnd::RunLoop& loop = fnd::RunLoop::main();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < limit)
    loop.runMode(fnd::Mode::Default(), loop.now().adding(0.01), true);
  return done();
}

// A profile with a frequency plan of one list per bandwidth key.
inline fnd::Value profileWith(std::initializer_list<std::pair<const std::string, fnd::Value>> entries) {
  return fnd::Value::dictionaryOf(entries);
}

}  // namespace wimax::test
