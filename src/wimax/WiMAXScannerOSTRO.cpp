/*
 * Ranks the stations a subscan found and measures the load of the best one before the general
 * scanner may finish that subscan. Control runs in a loop over two threads: subscanComplete sorts
 * on the main thread and starts a measuring thread, which marks the station and hands
 * subscanComplete back to the main thread, where the list is sorted again with the new figures.
 * The station dictionaries carry the state between rounds, as an effective CINR and a flag for a
 * finished check. CID log messages arrive on a third thread while the measuring thread sleeps, and
 * their records and frame count are what the congestion verdict is computed from.
 */
#include "wimax/WiMAXScannerOSTRO.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "foundation/Strings.h"
#include "foundation/Thread.h"
#include "wimax/WiMAX_Log.h"
#include "wimax/WiMAX_Message.h"

namespace wimax {

namespace {

// A setting that the feature file lacks reads as 0, which for the congestion type switches ranking
// and measuring off.
uint32_t featureUnsigned(const char* setting) {
  std::optional<std::string> v =
      WM_Feature(fmt::format("fm ::group ::feature :>id :=WiMax ::setting :>id :={} ::value", setting));
  return v ? static_cast<uint32_t>(fnd::intValue(*v)) : 0;
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

}  // namespace

WiMAXScannerOSTRO::WiMAXScannerOSTRO() {
  initFeatureFileValues();
  setDeliverResultsOnPartialScan(true);
}

// The stop is set before the join so that the polling loops end early. The join must come before
// the members go, because the thread uses them and destroying a joinable std::thread ends the
// process.
WiMAXScannerOSTRO::~WiMAXScannerOSTRO() {
  setIsStopping(true);
  waitForMeasuringThread();
}

void WiMAXScannerOSTRO::initFeatureFileValues() {
  mThresholds.cinrSort = static_cast<int32_t>(featureUnsigned("4GCINRSortThld"));
  mThresholds.freeSlot = featureUnsigned("CongDetectFreeSlotThld");
  mThresholds.congestionPenalty = featureUnsigned("CongestionNEPenalty");
  mThresholds.topUser = featureUnsigned("CongDetectUserThld");
  mThresholds.topUserAlloc = featureUnsigned("CongDetectAllocThld");
  mThresholds.congestionType = featureUnsigned("CongestionType");
}

void WiMAXScannerOSTRO::setIsStopping(bool on) {
  std::lock_guard<std::mutex> lock(mStoppingLock);
  mIsStopping = on;
}

// Does nothing if no thread was started or it was already joined. The id check keeps the measuring
// thread from joining itself, which could never finish.
void WiMAXScannerOSTRO::waitForMeasuringThread() {
  if (mCongestionThread.joinable() && mCongestionThread.get_id() != std::this_thread::get_id())
    mCongestionThread.join();
}

// A running measurement counts as scanning too. Code that must know whether the scan itself is
// still on, as subscanComplete does, asks the base class version instead.
bool WiMAXScannerOSTRO::isScanning() { return mCongestionThreadRunning || WiMAXScannerDefault::isScanning(); }

bool WiMAXScannerOSTRO::beginScanUsingMode(int mode) {
  // A measuring thread that is still winding down keeps its stop.
  if (!isScanning()) setIsStopping(false);
  return WiMAXScannerDefault::beginScanUsingMode(mode);
}

void WiMAXScannerOSTRO::stopScan() {
  // The measuring thread also calls this after a time-out. Its running flag is still set then, so
  // the stop takes effect and its exit does not hand over another subscanComplete.
  if (isScanning() && mCongestionThreadRunning) setIsStopping(true);
  WiMAXScannerDefault::stopScan();
}

std::vector<CID_Record> WiMAXScannerOSTRO::cidLogs() {
  std::lock_guard<std::mutex> lock(mCIDLogsLock);
  return mCIDLogs;
}

uint32_t WiMAXScannerOSTRO::frameCount() {
  std::lock_guard<std::mutex> lock(mCIDLogsLock);
  return mFrameCount;
}

// --- ranking -----------------------------------------------------------------------------------------

void WiMAXScannerOSTRO::prepBaseStationDictionaries() {
  std::lock_guard<std::mutex> lock(mDataLock);
  for (fnd::Value& station : mBaseStationsAccumulated) {
    // Set only when missing, because this runs again after each measurement: a station lowered
    // from 25 to 20 must keep its 20 and not return to its plain CINR.
    if (!station.contains(kEffectiveCINR)) station.set(kEffectiveCINR, station[kCINR].toInteger());
    if (!station.contains(kCapacityChecked)) station.set(kCapacityChecked, false);
    const std::string bsid = station[kBaseStationID].toString();
    if (fnd::Value* all = mBaseStationsFromAllScans.find(bsid)) {
      all->set(kEffectiveCINR, station[kEffectiveCINR]);
      all->set(kCapacityChecked, station[kCapacityChecked]);
    }
  }
}

// Runs once per ranking round. With a threshold of 10 and a penalty of 5, take A at 25 and B at
// 22: A is measured first and, if congested, drops to 20; the next round puts B on top and
// measures it; if B is free, the third round finds it checked and completes.
void WiMAXScannerOSTRO::subscanComplete() {
  // A scan stopped meanwhile (or ranking switched off) goes straight to the general completion.
  if (mThresholds.congestionType == 0 || !WiMAXScannerDefault::isScanning()) {
    WiMAXScannerDefault::subscanComplete();
    return;
  }
  prepBaseStationDictionaries();
  WM_Log("4G Scanner: ~~~ Ordering Base Station List ~~~");
  fnd::Value first;
  {
    // The lock covers only sorting and picking the front entry. It is released before the general
    // completion is called, since std::mutex is not recursive and the base class guards its lists
    // with the same one.
    std::lock_guard<std::mutex> lock(mDataLock);
    std::stable_sort(mBaseStationsAccumulated.begin(), mBaseStationsAccumulated.end(),
                     [](const fnd::Value& a, const fnd::Value& b) {
                       const int64_t ea = a[kEffectiveCINR].toInteger();
                       const int64_t eb = b[kEffectiveCINR].toInteger();
                       // Equal effective CINR is decided by the stronger signal, so -60 dBm goes
                       // before -70 dBm.
                       if (ea != eb) return ea > eb;
                       return a[kRSS].toInteger() > b[kRSS].toInteger();
                     });
    WM_Log(fnd::substitute("4G Scanner: Ordered Base Station List\n%@",
                           fnd::Value(mBaseStationsAccumulated).description()));
    if (!mBaseStationsAccumulated.empty()) first = mBaseStationsAccumulated.front();
  }
  if (first.isNull()) {
    WiMAXScannerDefault::subscanComplete();
    return;
  }
  // The list is sorted, so if the first station is at or below the threshold, all the others are
  // too. The accumulated list is emptied, and the general completion then finds no station in it.
  if (first[kEffectiveCINR].toInteger() <= mThresholds.cinrSort) {
    WM_Log("4G Scanner: Congestion detection has determined that there are no uncongested base stations.");
    {
      std::lock_guard<std::mutex> lock(mDataLock);
      mBaseStationsAccumulated.clear();
    }
    WiMAXScannerDefault::subscanComplete();
    return;
  }
  if (!first[kCapacityChecked].toBool()) {
    // Assigning a new thread to a std::thread that is still joinable would end the process, so the
    // join has to come first.
    waitForMeasuringThread();  // the previous one has finished; reap it
    // Set before the thread starts; set afterwards, it could overwrite the clearing done by a
    // thread that ends quickly and leave the scanner looking busy.
    mCongestionThreadRunning = true;
    mCongestionThread = std::thread([this] { checkBestBaseStationForCongestion(); });
    return;
  }
  WM_Log(fmt::format("4G Scanner: Congestion detection has chosen {}, {:f} ({}dB {}dBm) as the best candidate.",
                     first[kBaseStationID].toString(), first[kCenterFrequency].toReal(),
                     first[kEffectiveCINR].toInteger(), first[kRSS].toInteger()));
  WiMAXScannerDefault::subscanComplete();
}

// --- measuring ---------------------------------------------------------------------------------------

template <typename Condition>
void WiMAXScannerOSTRO::pollWhile(Condition condition) {
  // Ends on the condition, on a stop or on the limit without telling which, so callers check the
  // state again afterwards.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(mTiming.syncWaitLimit);
  while (condition() && !isStopping() && std::chrono::steady_clock::now() < limit) sleepSeconds(mTiming.pollInterval);
}

int WiMAXScannerOSTRO::startCIDTracking() {
  WiMAXScannerOwner* o = owner();
  return WM_SendRequest("[WiMAXScannerOstro startCIDTracking]", o ? o->getWiMAXDevice() : 0,
                        TYPE_CID_TRACKING_LOG_CONTROL, 1);
}

int WiMAXScannerOSTRO::stopCIDTracking() {
  WiMAXScannerOwner* o = owner();
  return WM_SendRequest("[WiMAXScannerOstro stopCIDTracking]", o ? o->getWiMAXDevice() : 0,
                        TYPE_CID_TRACKING_LOG_CONTROL, 2);
}

// The condition goes to 1 before the request is sent, so an answer that arrives before the wait
// begins is not lost: the predicate already sees 0. The lock is free while sending, so that the
// callback can take it.
bool WiMAXScannerOSTRO::cidTrackingRequest(bool start) {
  {
    std::lock_guard<std::mutex> lock(mCIDDataLock);
    mCIDDataCondition = 1;
  }
  if (start)
    startCIDTracking();
  else
    stopCIDTracking();
  std::unique_lock<std::mutex> lock(mCIDDataLock);
  return mCIDDataChanged.wait_for(lock, std::chrono::duration<double>(mTiming.cidAnswerTimeout),
                                  [&] { return mCIDDataCondition == 0; });
}

// Looks the station up by its id under the lock. The penalty lowers only the effective CINR and
// leaves the measured CINR alone; the check flag is set whatever the verdict, which lets the
// station stand if it comes out on top again.
void WiMAXScannerOSTRO::markStation(const std::string& bsid, bool congested) {
  std::lock_guard<std::mutex> lock(mDataLock);
  auto apply = [&](fnd::Value& station) {
    if (congested)
      station.set(kEffectiveCINR,
                  station[kEffectiveCINR].toInteger() - static_cast<int64_t>(mThresholds.congestionPenalty));
    station.set(kCapacityChecked, true);
  };
  for (fnd::Value& station : mBaseStationsAccumulated) {
    if (station[kBaseStationID].toString() == bsid) {
      apply(station);
      if (fnd::Value* all = mBaseStationsFromAllScans.find(bsid)) {
        all->set(kEffectiveCINR, station[kEffectiveCINR]);
        all->set(kCapacityChecked, true);
      }
      break;
    }
  }
}

// Body of the measuring thread: sync to the front station, collect CID records for a while, sync
// down, then judge and mark. The steps sit in a lambda so that each early return still reaches the
// clean-up and the exit handling below.
void WiMAXScannerOSTRO::checkBestBaseStationForCongestion() {
  {
    std::lock_guard<std::mutex> lock(mCIDDataLock);
    mCIDLoggingEnabled = false;
    mCIDDataCondition = 0;
  }
  {
    // Log messages add to these, so leftovers from the station measured before would distort this
    // verdict.
    std::lock_guard<std::mutex> lock(mCIDLogsLock);
    mFrameCount = 0;
    mCIDLogs.clear();
  }
  fnd::Value station;
  {
    std::lock_guard<std::mutex> lock(mDataLock);
    if (!mBaseStationsAccumulated.empty()) station = mBaseStationsAccumulated.front();
  }
  WiMAXScannerOwner* o = owner();
  bool syncedDown = false;
  [&] {
    if (!o || station.isNull()) return;
    const std::string bsid = station[kBaseStationID].toString();
    const uint32_t bandwidth = static_cast<uint32_t>(station[kBandwidth].toInteger());
    o->syncToBSWithFrequency(static_cast<float>(station[kCenterFrequency].toReal()),
                             static_cast<int32_t>(station[kPreambleIndex].toInteger()),
                             static_cast<int32_t>(bandwidth));
    // The wait also ends when the sync is no longer pending, hence the separate check that the
    // chip really is synced.
    pollWhile([&] { return o->syncPending() && !o->isSynced(); });
    if (isStopping() || !o->isSynced()) return;

    const uint32_t frameRatio = o->basebandFrameRatio();
    if (!cidTrackingRequest(true)) {
      WM_Log("4G Scanner: *****Timeout Waiting For CID Tracking Start*****");
      stopScan();
      return;
    }
    if (isStopping()) return;
    // Meanwhile the API thread feeds the log messages to processCIDLog. A stop does not cut this
    // sleep short; it is noticed at the check after the sync-down.
    sleepSeconds(mTiming.collection);
    if (!cidTrackingRequest(false)) {
      WM_Log("4G Scanner: *****Timeout Waiting For CID Tracking Stop*****");
      stopScan();
      return;
    }
    o->WM_SyncDown();
    // Remembered so that the clean-up does not request a second sync-down.
    syncedDown = true;
    pollWhile([&] { return o->isSynced(); });
    if (isStopping()) return;

    std::vector<CID_Record> logs;
    uint32_t frames = 0;
    {
      std::lock_guard<std::mutex> lock(mCIDLogsLock);
      logs = mCIDLogs;
      frames = mFrameCount;
    }
    const bool congested = isBSCongested(std::move(logs), frameRatio, frames, bandwidth);
    if (congested)
      WM_Log(fmt::format("4G Scanner: Congestion detection is penalizing {}, {:f}.", bsid,
                         station[kCenterFrequency].toReal()));
    markStation(bsid, congested);
  }();

  // Clean-up after a stop.
  if (o && isStopping() && o->isSDKStarted()) {
    bool enabled;
    {
      std::lock_guard<std::mutex> lock(mCIDDataLock);
      enabled = mCIDLoggingEnabled;
    }
    // Tracking can still be on here, for instance when the stop request timed out without an
    // answer.
    if (enabled) cidTrackingRequest(false);
    if (o->isSynced()) {
      if (!syncedDown) o->WM_SyncDown();
      // pollWhile cannot serve here: it returns at once when the scanner is stopping, and that is
      // the case in this branch.
      const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(mTiming.syncWaitLimit);
      while (o->isSynced() && std::chrono::steady_clock::now() < limit) sleepSeconds(mTiming.pollInterval);
    }
  }
  handleCongestionThreadExit();
}

// The running flag is cleared first, so subscanComplete on the main thread no longer sees this
// measurement as active. After a stop nothing is handed over, and the ranking loop ends.
void WiMAXScannerOSTRO::handleCongestionThreadExit() {
  mCongestionThreadRunning = false;
  if (!isStopping()) performSubscanCompleteOnMainThread();
}

// --- CID tracking ------------------------------------------------------------------------------------

void WiMAXScannerOSTRO::handleCIDTrackingCallback(const fnd::Bytes& message) {
  const uint16_t subtype = WM_MessageSubtype(message);
  if (message.size() < kWiMAXHeaderSize) return;
  if (subtype == 1 || subtype == 2) {
    WM_Log(subtype == 1 ? "4G Scanner: ~~~~~~~~~~~~~~~   CID TRACKING ENABLED  ~~~~~~~~~~~~~~~"
                        : "4G Scanner: ~~~~~~~~~~~~~~~   CID TRACKING DISABLED  ~~~~~~~~~~~~~~~");
    // Wakes cidTrackingRequest. The enabled flag is kept for the clean-up after a stop, which must
    // know whether tracking still has to be switched off.
    std::lock_guard<std::mutex> lock(mCIDDataLock);
    mCIDLoggingEnabled = subtype == 1;
    mCIDDataCondition = 0;
    mCIDDataChanged.notify_all();
  } else if (subtype == 3) {
    WM_Log("4G Scanner: ~~~~~~~~~~~~~~~   CID TRACKING INFO  ~~~~~~~~~~~~~~~");
    WM_Log(fmt::format("4G Scanner: Subtype {}, Msg {}, Data {}", subtype, message.size(), message.size() - 4));
    processCIDLog(message.data() + 4, message.size() - 4);
  }
}

// Reads frames of a 12-byte header (signature, frame number, record count) and 16-byte records.
// `p` is the read position and `r` the bytes left, so they always add up to `length`. A 44-byte
// log with count 2 leaves 32 bytes after the header and 0 after the records, giving one frame and
// two records.
void WiMAXScannerOSTRO::processCIDLog(const uint8_t* data, size_t length) {
  size_t p = 0;
  size_t r = length;
  std::vector<CID_Record> records;
  uint32_t frames = 0;
  auto word = [&](size_t at) {
    uint32_t v = 0;
    WM_ReadU32(data, length, at, v);
    return v;
  };
  while (r > 16) {
    // Moves on byte by byte to the next signature, so stray bytes between frames are skipped and a
    // frame need not be aligned.
    while (r > 4 && word(p) != kCIDLogSignature) {
      ++p;
      --r;
    }
    if (word(p) != kCIDLogSignature) break;
    ++frames;
    if (r <= 11) break;
    const uint32_t signature = word(p);
    const uint32_t frame = word(p + 4);
    uint32_t n = word(p + 8);
    WM_Log(fmt::format("4G Scanner: +CID Signature 0x{:X}, Frame: {}, Alloc: {}", signature, frame, n));
    p += 12;
    r -= 12;
    // The count comes from the message, so the bytes left bound it as well: a count of 5 with 40
    // bytes left yields two records.
    while (n > 0 && r >= 16) {
      CID_Record rec;
      rec.cid = word(p);
      rec.size = word(p + 4);
      rec.fec = word(p + 8);
      // The 16-bit fields are stored low byte first: 0x34 0x12 gives 0x1234.
      rec.eStc = static_cast<uint16_t>(data[p + 12] | (data[p + 13] << 8));
      rec.repetitionRate = static_cast<uint16_t>(data[p + 14] | (data[p + 15] << 8));
      records.push_back(rec);
      WM_Log(fmt::format("4G Scanner: +CID: {}, Size: {}, FEC: {}, eStc: {}, RepRate: {}", rec.cid, rec.size, rec.fec,
                         rec.eStc, rec.repetitionRate));
      p += 16;
      r -= 16;
      --n;
    }
  }
  WM_Log("4G Scanner: Done reading CID Log!");
  // Records are gathered locally and added in one step, so the lock is not held during parsing and
  // logging.
  std::lock_guard<std::mutex> lock(mCIDLogsLock);
  mFrameCount += frames;
  mCIDLogs.insert(mCIDLogs.end(), records.begin(), records.end());
}

// Congested means two things at once: the slots used exceed the allowed part of the capacity, and
// no small group of connections accounts for most of that use. An empty log counts as not
// congested.
bool WiMAXScannerOSTRO::isBSCongested(std::vector<CID_Record> logs, uint32_t frameRatio, uint32_t frameCount,
                                      uint32_t bandwidth) {
  if (logs.empty()) {
    WM_Log("4G Scanner: CID Log is empty.");
    return false;
  }
  // Brings equal CIDs together, which the grouping loop below relies on.
  std::stable_sort(logs.begin(), logs.end(), [](const CID_Record& a, const CID_Record& b) { return a.cid < b.cid; });
  // The chip's sizes are 32-bit; their sums are kept in 64 bits so that they never wrap.
  struct Allocation_Group {
    uint32_t cid;
    uint64_t size;
  };
  std::vector<Allocation_Group> groups;
  uint64_t total = 0;
  for (size_t i = 0; i < logs.size();) {
    const uint32_t cid = logs[i].cid;
    uint64_t size = 0;
    for (; i < logs.size() && logs[i].cid == cid; ++i) size += logs[i].size;
    total += size;
    // CIDs 0 and 0xFFFF add to the total load but are not counted as users.
    if (cid != 0 && cid != 0xFFFF) groups.push_back({cid, size});
  }
  uint32_t mhz = bandwidth / 1000;
  // Integer division turns 8750 kHz into 8; a result outside 5 to 10, such as 3 from 3500 kHz, is
  // replaced by 10.
  if (mhz < 5 || mhz > 10) mhz = 10;
  // Downlink is in the upper 16 bits, uplink in the lower: 0x001D0012 gives 29 and 18. Zero or
  // negative halves fall back to those same numbers. Only the downlink enters the capacity; the
  // uplink is just logged.
  int32_t dl = static_cast<int16_t>(frameRatio >> 16);
  int32_t ul = static_cast<int16_t>(frameRatio & 0xFFFF);
  if (dl <= 0) dl = 29;
  if (ul <= 0) ul = 18;
  // With 29 and 10 MHz this is 14 * 3 * 10 = 420 slots; the halving rounds down, so 30 gives 420
  // as well.
  const int32_t slotsPerFrame = ((dl - 1) / 2) * 3 * static_cast<int32_t>(mhz);
  WM_Log(fmt::format("4G Scanner: Frame ratio {} / {}, slots {}", dl, ul, slotsPerFrame));
  const uint64_t capacity = static_cast<uint64_t>(slotsPerFrame) * frameCount;
  const double percent = capacity ? total * 100.0 / capacity : 0.0;
  WM_Log(fmt::format("4G Scanner: Congestion is {} of {} ({:0.1f}%)", total, capacity, percent));
  // With 200 frames of 420 slots the capacity is 84000; a free-slot threshold of 20 then allows
  // 67200, and exactly that total is still not congested.
  const uint64_t limit = ((100u - mThresholds.freeSlot) * capacity) / 100u;
  bool congested = false;
  if (total > limit) {
    WM_Log("4G Scanner: CID Log indicates that the base station may be congested...");
    WM_Log(fmt::format("4G Scanner: Congestion bandwidth consumed by {} CIDs.", groups.size()));
    // More groups than `topUser` are required, which also keeps the indexing below in range. With
    // fewer, or with either threshold at 0, the verdict stays not congested however high the load.
    if (mThresholds.topUser != 0 && mThresholds.topUserAlloc != 0 && groups.size() > mThresholds.topUser) {
      std::stable_sort(groups.begin(), groups.end(),
                       [](const Allocation_Group& a, const Allocation_Group& b) { return a.size > b.size; });
      uint64_t sum = 0;
      for (uint32_t i = 0; i < mThresholds.topUser; ++i) {
        WM_Log(fmt::format("4G Scanner: ~~~ CID: {}, Size: {} ~~~", groups[i].cid, groups[i].size));
        sum += groups[i].size;
      }
      // With a threshold of 60, top users holding 30000 of 70000 slots have 42 per cent, so the
      // load is spread widely and counts as congestion; with 50000 they have 71 per cent and it
      // does not. The total cannot be 0 here, as it exceeded the limit.
      const auto share = static_cast<uint32_t>((static_cast<double>(sum) / total) * 100.0);
      congested = share < mThresholds.topUserAlloc;
    }
  }
  WM_Log(fnd::substitute("4G Scanner: CID Log indicates that the base station is %@!",
                         congested ? "CONGESTED" : "NOT CONGESTED"));
  return congested;
}

}  // namespace wimax
