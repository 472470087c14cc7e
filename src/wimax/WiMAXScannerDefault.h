#pragma once
// `WiMAXScannerDefault`: the general WiMAX network scanner (see WiMAXScanner.h for the protocol).
//
// Threads: beginScanUsingMode, stopScan and subscanComplete run on the main thread;
// handleNetworkSearchCallback runs on the chip API's thread, culls and accumulates there and hands
// subscanComplete to the main thread without waiting. The main thread blocks up to 5.0 s in
// beginScanUsingMode for the chip's scan-mode answer. The station lists, the subscans and the result
// are guarded by one mutex of the scanner.
//
// The WiMAX profile (the profile manager's profile for "WiMAX") is read on the main thread when a
// scan and each of its subscans begin; the responses are judged against that copy.
//
// A scan whose frequency plan gives no subscan sends no request and ends at once, the way a last
// subscan ends ("subscanComplete" with wasLastSubscan, then "scanComplete" with no station), so the
// owner's next search is not refused as "already scanning".

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wimax/WiMAXScanner.h"
#include "wimax/WiMAX_Base_Station.h"

namespace wimax {

// Keys of one subscan.
inline constexpr const char* kSubscanKeyFrequencies = "subscanKeyFrequencies";
inline constexpr const char* kSubscanKeyBandwidths = "subscanKeyBandwidths";
inline constexpr const char* kSubscanKeyInternationalRegion = "subscanKeyInternationalRegion";

// Size of the search request's payload, and what it holds at most.
constexpr size_t kSearchRequestPayload = 524;
constexpr size_t kSearchMaxBandwidths = 4;
constexpr size_t kSearchMaxFrequencies = 120;
// Stations kept from one response at most.
constexpr size_t kMaxKeptStations = 80;

// `isTrue` of a profile value: integer value 1, or "Yes", "On", "True" ignoring case; false for null.
bool WiMAX_IsTrue(const fnd::Value& value);

class WiMAXScannerDefault : public WiMAXScanner, public std::enable_shared_from_this<WiMAXScannerDefault> {
 public:
  WiMAXScannerDefault();
  ~WiMAXScannerDefault() override;

  // --- WiMAXScanner
  bool beginScanUsingMode(int mode) override;
  void stopScan() override;
  bool isScanning() override;
  bool isScanningLowPower() override;
  void setOwner(WiMAXScannerOwner* owner) override;
  bool deliverResultsOnPartialScan() override;
  void setDeliverResultsOnPartialScan(bool on) override;
  void handleNetworkSearchCallback(const fnd::Bytes& message) override;
  fnd::Value result() override;
  fnd::Value baseStationsFromAllScans() override;
  bool updateBaseStationSignal(const std::string& bsid, int32_t rss, int32_t cinr) override;

  // --- further public operations
  // Collects the subscans of the profile's frequency plan (`setSubscans:`).
  void buildScan();
  // The end of one subscan (main thread).
  virtual void subscanComplete();
  fnd::Value subscans();
  void setSubscans(fnd::Value subscans);
  fnd::Value currentSubscan();

  // How long to wait for the chip's scan-mode answer (5.0 s).
  void setScanModeTimeout(double seconds) { mScanModeTimeout = seconds; }

 protected:
  // The WiMAX profile as the profile manager has it now (main thread).
  virtual fnd::Value fetchProfile();
  // The profile copy of the running scan.
  fnd::Value profile();

  void beginNextSubscan();
  void accumulateBSInfo(const _BSINFO& record);
  // Culls `entries` records at `records` in place; answers how many are kept at the front, sorted by
  // CINR, highest first.
  int cullAccessPoints(uint8_t* records, int16_t entries, const fnd::Value& naps);
  bool setScanMode(int mode);
  fnd::Value WM_GetFrequencyList(const std::string& key, uint32_t region);
  fnd::Value WM_GetCurrentNaps(const fnd::Value& profile);
  void setIsScanning(bool on) { mIsScanning = on; }
  void setResult(fnd::Value result);
  void setCurrentSubscan(fnd::Value subscan);
  WiMAXScannerOwner* owner() { return mOwner; }
  // Hands subscanComplete to the main thread without waiting.
  void performSubscanCompleteOnMainThread();
  // Puts the scan-mode lock to `condition` (0 idle, 1 waiting for the answer).
  void setScanModeCondition(int condition);

  // The accumulated stations (guarded by mDataLock).
  std::mutex mDataLock;
  fnd::Value::Array mBaseStationsAccumulated;
  fnd::Value mBaseStationsFromAllScans = fnd::Value::Dictionary{};

 private:
  void logRecord(const _BSINFO& record);

  std::atomic<bool> mIsScanning{false};
  std::atomic<bool> mDeliverResultsOnPartialScan{false};
  std::atomic<int> mScanMode{0};
  std::mutex mScanModeMutex;
  std::condition_variable mScanModeChanged;
  int mScanModeCondition = 0;
  std::atomic<bool> mStopPending{false};
  std::atomic<bool> mSearchResultsPending{false};
  fnd::Value mResult;
  std::atomic<WiMAXScannerOwner*> mOwner{nullptr};
  fnd::Value mSubscans = fnd::Value::Array{};
  fnd::Value mCurrentSubscan;
  fnd::Value mProfile;
  double mScanModeTimeout = 5.0;
};

}  // namespace wimax
