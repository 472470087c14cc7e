#pragma once
// The scanner protocol (`WiMAXScanner`) and what a scanner asks of its owner, the WiMAX device
// controller (`WiMAXScannerOwner`).
//
// A scanner turns the WiMAX profile's frequency plan into subscans, sends one network-search request
// per subscan, culls and accumulates the stations of each response, and posts on the main thread's
// default notification centre (object: the scanner):
//   "subscanComplete"  after every subscan, userInfo {"wasLastSubscan": bool}
//   "scanComplete"     at the end of a scan, no userInfo
// `result` is then the best station (a `WiMAX_Base_Station_Info` dictionary) or null.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/Value.h"

namespace wimax {

inline constexpr const char* kSubscanCompleteNotification = "subscanComplete";
inline constexpr const char* kScanCompleteNotification = "scanComplete";
inline constexpr const char* kWasLastSubscan = "wasLastSubscan";

// Scan modes.
constexpr int kScanModeLowPower = 103;
constexpr int kScanModeNormal = 104;

class WiMAXScannerOwner {
 public:
  virtual ~WiMAXScannerOwner() = default;

  virtual bool isSDKStarted() = 0;
  // The chip API's device handle; 0 while no device is open.
  virtual int32_t getWiMAXDevice() = 0;
  virtual bool deviceSupportsRoaming() = 0;
  virtual int32_t cinrThreshold() = 0;
  virtual void setCinrThreshold(int32_t threshold) = 0;
  virtual void setRssiThreshold(int32_t threshold) = 0;
  virtual bool isUsingCustomThresholdValues() = 0;
  virtual bool scanRecentFrequencies() = 0;
  virtual void setScanRecentFrequencies(bool on) = 0;
  // kHz.
  virtual float lastConnectedFrequency() = 0;
  // kHz.
  virtual int32_t lastConnectedBandwidth() = 0;

  // Runs `fn` on the owner's thread (the main thread) later, without waiting; what the scanner
  // hands over from the chip's thread and its measuring thread goes this way.
  virtual void performOnOwnerThread(std::function<void()> fn);

  // Used by the carrier scanner's measuring thread (any thread).
  // `syncToBSWithFrequency:preamble:bandwidth:` (MHz, preamble index, kHz).
  virtual void syncToBSWithFrequency(float frequency, int32_t preamble, int32_t bandwidth) {}
  virtual bool syncPending() { return false; }
  virtual bool isSynced() { return false; }
  virtual int32_t WM_SyncDown() { return -1; }
  // Downlink symbols in the high 16 bits, uplink in the low; 0xFFFFFFFF when unknown.
  virtual uint32_t basebandFrameRatio() { return 0xFFFFFFFFu; }
};

class WiMAXScanner {
 public:
  virtual ~WiMAXScanner() = default;

  // Starts a scan (main thread); false when one runs, the owner's SDK is not started or the scan
  // mode could not be set.
  virtual bool beginScanUsingMode(int mode) = 0;
  virtual void stopScan() = 0;
  virtual bool isScanning() = 0;
  virtual bool isScanningLowPower() = 0;
  // Not owned; must outlive the scanner's use.
  virtual void setOwner(WiMAXScannerOwner* owner) = 0;
  virtual bool deliverResultsOnPartialScan() = 0;
  virtual void setDeliverResultsOnPartialScan(bool on) = 0;
  // One TYPE_NETWORK_SEARCH message (header included), on the chip API's thread.
  virtual void handleNetworkSearchCallback(const fnd::Bytes& message) = 0;
  // The best station of the last (sub)scan, or null.
  virtual fnd::Value result() = 0;

  // Every station seen since the scanner was made, by "Base Station ID" (a copy).
  virtual fnd::Value baseStationsFromAllScans() = 0;
  // Sets "RSS" and "CINR" of the all-scans entry `bsid`; false when there is no such entry.
  virtual bool updateBaseStationSignal(const std::string& bsid, int32_t rss, int32_t cinr) = 0;

  // Whether the scanner handles CID-tracking messages (`respondsToSelector:
  // handleCIDTrackingCallback:`), and the handler.
  virtual bool handlesCIDTracking() { return false; }
  virtual void handleCIDTrackingCallback(const fnd::Bytes& message) {}
};

// `classNamed:` for the scanner classes: a new scanner of the class, or null for an unknown name
// ("WiMAXScannerDefault", "WiMAXScannerOSTRO").
std::shared_ptr<WiMAXScanner> WiMAXScanner_Make(const std::string& className);

}  // namespace wimax
