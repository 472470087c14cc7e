#pragma once
// The network side of the simulated WiMAX chip: base stations with frequency, BSID, NAP, CINR and
// RSSI that change with the network's time, and the chip's answers that depend on them. install()
// adds the handlers to the chip (SimulatedChip::setHandler); they answer on the API's thread:
//
//   1/6  scan mode              -> 1/6: +0 0, +4 the mode now in force
//   1/1  search (524-byte list) -> 1/1: +0 count, +4 flag 1, +8 36-byte station records of the
//                                  stations on the listed frequencies and bandwidths, strongest
//                                  first (none while searches are held: the answer waits for
//                                  releaseSearch() or an abort)
//   1/2  search abort           -> 1/1 with flag 0 and no records, when a search was held
//   2/1  sync (68 bytes)        -> 2/1 sync status: 0 and the station's values when a station with
//                                  that frequency and preamble is on the air, else 1
//   3/1  sync down              -> 2/2 entry status 3 and 2/5 link status 3; not synced any more
//                                  (the link-down observer is told first)
//   17/1 statistics period      -> 17/1 one statistics record now (period 0 stops the reports,
//                                  another period starts them: emitStatistics() then reports)
//                                  The record's byte counters are the traffic's base counts plus
//                                  what the link has carried at the traffic's rates during the
//                                  network time it was synced (32-bit counters that wrap, as the
//                                  chip's do).
//   17/2 statistics reset       -> 17/2 with the reset status (default 1)
//   30/5 shutdown-mode status   -> 30/5 with the status value (0: in shutdown mode)
//   30/1 shutdown               -> 30/1
//   41/1, 41/2 CID tracking     -> 41/1 or 41/2; after the start answer, 41/3 with the serving
//                                  station's CID log (else the network's), when there is one

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/wimaxapi/SimulatedChip.h"

namespace sim::wimax {

struct SignalStep {
  double at = 0;  // network time in seconds from which the values hold
  int32_t rssi = 0;
  int32_t cinr = 0;
};

struct SimBaseStation {
  uint8_t bsid[6] = {};  // bytes 0..2 are the NAP ID
  uint32_t preamble = 0;
  uint32_t frequency = 0;  // kHz
  uint32_t bandwidth = 10000;  // kHz
  int32_t rssi = -70;
  int32_t cinr = 20;
  uint32_t dcdChangeCount = 0;
  uint32_t nspChangeCount = 0;
  // Later values; the last step whose time has come holds. A station below -125 dBm is off the air.
  std::vector<SignalStep> changes;
  // The CID log the chip reports while tracking on this station (the network's log when empty).
  std::vector<uint8_t> cidLog;

  uint32_t napID() const { return (uint32_t(bsid[0]) << 16) | (uint32_t(bsid[1]) << 8) | bsid[2]; }
};

// Traffic counters the statistics records carry.
struct SimTraffic {
  uint32_t framesReceived = 0;
  uint32_t framesInError = 0;
  uint32_t controlPacketsFromHost = 0;
  uint32_t controlPacketsToHost = 0;
  uint32_t managementPacketsTransmitted = 0;
  uint32_t managementPacketsReceived = 0;
  uint32_t bytesFromHost = 0;
  uint32_t bytesToHost = 0;
  // Bytes a second the link carries while synced (up from the host, down to it).
  uint32_t bytesFromHostPerSecond = 0;
  uint32_t bytesToHostPerSecond = 0;
  uint32_t downlinkRate = 0;
  uint32_t uplinkRate = 0;
  int8_t txPower = 0;
};

class SimulatedNetwork {
 public:
  // Makes a network and installs its handlers on `chip` (replacing handlers of the same types).
  static std::shared_ptr<SimulatedNetwork> install(SimulatedChip& chip);

  void setBaseStations(std::vector<SimBaseStation> stations);
  void addBaseStation(const SimBaseStation& station);
  std::vector<SimBaseStation> baseStations() const;
  // Network time: station values follow their changes, and while the link is synced a move
  // forward counts as time the link carries traffic (a move backwards counts nothing).
  void setTime(double seconds);
  double time() const;
  // Takes the network's time from `source` (seconds) whenever the network is asked or answers,
  // as setTime(source()) just before would; an empty function ends that (the time stays where it
  // got).
  void setTimeSource(std::function<double()> source);
  // Called (on the thread that set it: the API's for the host's requests) each time the statistics
  // period is set.
  void setStatisticsPeriodObserver(std::function<void()> observer);
  // The station's values at the current time.
  static SimBaseStation valuesAt(const SimBaseStation& station, double time);

  // Search answers wait until releaseSearch() (or an abort) while held.
  void holdSearches(bool hold);
  void releaseSearch();
  // Every search answer carries `flag` (default 1).
  void setSearchFlag(uint32_t flag);
  // Answers every search with these raw payload bytes instead (nullopt: normal answers).
  void setRawSearchAnswer(std::optional<std::vector<uint8_t>> payload);
  // The scan mode answer reports `mode` instead of the requested one; silence: no answer at all.
  void setScanModeOverride(std::optional<uint32_t> mode);
  void silenceScanMode(bool silent);

  // Statistics.
  void setTraffic(const SimTraffic& traffic);
  SimTraffic traffic() const;
  void setStatisticsResetStatus(uint32_t status);
  bool statisticsReporting() const;
  uint32_t statisticsPeriod() const;
  // Sends one statistics indication when reporting is on (the chip's periodic report); false when off.
  bool emitStatistics();
  // The 1,004-byte statistics record as the chip would report it now.
  std::vector<uint8_t> statisticsRecord() const;

  // Sync and link state.
  bool isSynced() const;
  // Network time during which the link was synced.
  double linkSeconds() const;
  // The station synced to; nullopt when none.
  std::optional<SimBaseStation> servingStation() const;
  // Makes a station the serving one without a sync request (the chip camping on it).
  void setServingStation(std::optional<size_t> index);
  void setSyncRefused(bool refused);
  // Called (on the API's thread, outside the network's lock) when the host takes the link down
  // with a sync down: the connection's address goes with it.
  void setOnLinkDown(std::function<void()> fn);

  // Shutdown mode value of the 30/5 answer (0: in shutdown mode).
  void setShutdownStatus(uint32_t value);

  // CID tracking: the log bytes sent as one 41/3 message after the start answer; none when empty.
  void setCIDLog(std::vector<uint8_t> log);
  void silenceCIDTracking(bool silent);
  bool cidTracking() const;

 private:
  SimulatedNetwork() = default;
  std::vector<Message> onSearch(const Message& m);
  std::vector<Message> onEntry(const Message& m);
  std::vector<Message> onSyncDown(const Message& m);
  std::vector<Message> onStatistics(const Message& m);
  std::vector<Message> onShutdown(const Message& m);
  std::vector<Message> onCIDTracking(const Message& m);
  Message searchAnswerLocked(const std::vector<uint32_t>& bandwidths, const std::vector<uint32_t>& frequencies) const;
  std::vector<uint8_t> statisticsRecordLocked() const;
  std::optional<SimBaseStation> servingLocked() const;
  // Moves the time to the time source's (when there is one).
  void catchUpLocked() const;

  SimulatedChip* mChip = nullptr;
  mutable std::mutex mMutex;
  std::vector<SimBaseStation> mStations;
  mutable double mTime = 0;
  std::function<double()> mTimeSource;
  std::function<void()> mPeriodObserver;
  bool mHoldSearches = false;
  std::optional<Message> mHeldSearch;
  uint32_t mSearchFlag = 1;
  std::optional<std::vector<uint8_t>> mRawSearch;
  std::optional<uint32_t> mScanModeOverride;
  bool mScanModeSilent = false;
  SimTraffic mTraffic;
  mutable double mLinkSeconds = 0;
  uint32_t mResetStatus = 1;
  uint32_t mStatsPeriod = 0;
  std::optional<size_t> mServing;
  bool mSynced = false;
  bool mSyncRefused = false;
  uint32_t mShutdownStatus = 1;
  std::vector<uint8_t> mCIDLog;
  bool mCIDSilent = false;
  bool mCIDTracking = false;
  std::function<void()> mOnLinkDown;
};

}  // namespace sim::wimax
