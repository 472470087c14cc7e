#pragma once
// `WiMAXScannerOSTRO`: the carrier's scanner. It keeps the general scanner's whole scan and, after
// every subscan, ranks the stations by "Effective CINR" (then "RSS"); before the best station may
// stand, its load is measured on a thread of its own: the chip syncs to the station, CID tracking
// runs for one second, and the allocation slots handed out are compared with the station's
// capacity. A congested station loses `mCINRCongestionPenalty` dB of effective CINR and the ranking
// is redone, until the best station was measured or none is above `mCINRSortThreshold`.
//
// Threads: ranking and stopScan on the main thread; CID-tracking answers and log parsing on the chip
// API's thread; the measuring thread, one at a time. `mCIDDataLock` is the handshake between the
// measuring thread (condition 1 before each request, waits for 0) and the API thread (condition 0
// on each answer). The collected CID records are guarded by their own mutex.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "wimax/WiMAXScannerDefault.h"

namespace wimax {

// One CID allocation record of the chip's CID log (16 bytes).
struct CID_Record {
  uint32_t cid = 0;
  uint32_t size = 0;  // slots allocated to the connection
  uint32_t fec = 0;
  uint16_t eStc = 0;
  uint16_t repetitionRate = 0;
};

// Frames of the CID log start with this signature.
constexpr uint32_t kCIDLogSignature = 0xFACEFACEu;

class WiMAXScannerOSTRO : public WiMAXScannerDefault {
 public:
  WiMAXScannerOSTRO();
  ~WiMAXScannerOSTRO() override;

  bool beginScanUsingMode(int mode) override;
  void stopScan() override;
  void subscanComplete() override;
  bool isScanning() override;

  void initFeatureFileValues();
  bool handlesCIDTracking() override { return true; }
  void handleCIDTrackingCallback(const fnd::Bytes& message) override;
  void setIsStopping(bool on);
  bool isStopping() const { return mIsStopping; }

  // Blocks until the measuring thread (if any) has ended; call after stopScan.
  void waitForMeasuringThread();

  // `isBSCongested:frameRatio:frameCount:bandwidth:` (bandwidth in kHz).
  bool isBSCongested(std::vector<CID_Record> logs, uint32_t frameRatio, uint32_t frameCount, uint32_t bandwidth);
  // `processCIDLog:length:`: appends the records of the log data to the collected ones.
  void processCIDLog(const uint8_t* data, size_t length);

  // The collected CID records and frame count (copies).
  std::vector<CID_Record> cidLogs();
  uint32_t frameCount();

  // Thresholds (from the feature file at creation; settable for tests).
  struct Thresholds {
    int32_t cinrSort = 0;            // 4GCINRSortThld
    uint32_t freeSlot = 0;           // CongDetectFreeSlotThld, per cent
    uint32_t congestionPenalty = 0;  // CongestionNEPenalty, dB
    uint32_t topUser = 0;            // CongDetectUserThld
    uint32_t topUserAlloc = 0;       // CongDetectAllocThld, per cent
    uint32_t congestionType = 0;     // CongestionType; 0 switches ranking and measuring off
  };
  Thresholds thresholds() const { return mThresholds; }
  void setThresholds(const Thresholds& t) { mThresholds = t; }

  // Waits of the measuring thread: for a CID-tracking answer (2.0 s), CID log collection (1.0 s), the
  // polling interval of the sync-state waits (0.05 s) and their upper bound (30 s).
  struct Timing {
    double cidAnswerTimeout = 2.0;
    double collection = 1.0;
    double pollInterval = 0.05;
    double syncWaitLimit = 30.0;
  };
  void setTiming(const Timing& t) { mTiming = t; }

 private:
  void checkBestBaseStationForCongestion();
  void handleCongestionThreadExit();
  void prepBaseStationDictionaries();
  int startCIDTracking();
  int stopCIDTracking();
  // Puts mCIDDataLock to condition 1, sends start or stop, waits for condition 0; false on time-out.
  bool cidTrackingRequest(bool start);
  // Polls `condition` while it holds and the scanner is not stopping, within the wait limit.
  template <typename Condition>
  void pollWhile(Condition condition);
  // Applies the measurement to the station `bsid` in the accumulated list and the all-scans entry.
  void markStation(const std::string& bsid, bool congested);

  Thresholds mThresholds;
  Timing mTiming;
  std::thread mCongestionThread;
  std::atomic<bool> mCongestionThreadRunning{false};
  std::mutex mStoppingLock;
  std::atomic<bool> mIsStopping{false};
  std::mutex mCIDDataLock;
  std::condition_variable mCIDDataChanged;
  int mCIDDataCondition = 0;
  bool mCIDLoggingEnabled = false;
  std::mutex mCIDLogsLock;
  uint32_t mFrameCount = 0;
  std::vector<CID_Record> mCIDLogs;
};

}  // namespace wimax
