/*
 * Plays the network side of the chip: host requests become answers built from a list of stations,
 * a clock and overrides set from outside. install() routes each message type to a handler method,
 * which takes the mutex, brings the clock up to date where the answer depends on time, and returns
 * the messages to send. A successful sync picks the serving station and marks the link synced;
 * clock moves then add to the link seconds, from which the statistics byte counters are computed.
 * Methods ending in Locked expect the mutex to be held already.
 */
#include "sim/wimaxapi/SimulatedNetwork.h"

#include <algorithm>
#include <cstring>

namespace sim::wimax {

namespace {

// Lowest RSSI that still counts as on the air: a station at -125 is found, one at -126 is not.
constexpr int32_t kOffTheAir = -125;

// The cast keeps the two's complement bits, so -70 goes out as 0xFFFFFFBA.
void putS32(std::vector<uint8_t>& out, size_t offset, int32_t v) { putU32(out, offset, static_cast<uint32_t>(v)); }

// A 32-bit chip counter: the base count plus what `rate` bytes a second carried in `seconds`,
// wrapping as the chip's counters do.
uint32_t carried(uint32_t base, uint32_t rate, double seconds) {
  // The product is cut to whole bytes and added in 64 bits; the cast back to 32 bits does the
  // wrapping. Base 4294967290 at 10 bytes a second for 1.5 s carries 15 bytes and gives 9.
  const auto bytes = static_cast<uint64_t>(static_cast<double>(rate) * seconds);
  return static_cast<uint32_t>(base + bytes);
}

}  // namespace

std::shared_ptr<SimulatedNetwork> SimulatedNetwork::install(SimulatedChip& chip) {
  std::shared_ptr<SimulatedNetwork> net(new SimulatedNetwork);
  // The chip is not owned: it has to outlive later calls of releaseSearch() and emitStatistics(),
  // which inject through this pointer.
  net->mChip = &chip;
  std::weak_ptr<SimulatedNetwork> weak = net;
  // Makes a chip handler out of a member function. The weak pointer lets the network go away while
  // the chip still holds the handlers, and lock() keeps it alive for the length of one call.
  auto route = [weak](std::vector<Message> (SimulatedNetwork::*fn)(const Message&)) {
    return [weak, fn](SimulatedChip&, const Message& m) -> std::vector<Message> {
      if (auto n = weak.lock()) return ((*n).*fn)(m);
      return {};
    };
  };
  chip.setHandler(kTypeNetworkSearch, route(&SimulatedNetwork::onSearch));
  chip.setHandler(kTypeNetworkEntry, route(&SimulatedNetwork::onEntry));
  chip.setHandler(3, route(&SimulatedNetwork::onSyncDown));
  chip.setHandler(kTypeStatistics, route(&SimulatedNetwork::onStatistics));
  chip.setHandler(kTypeShutdown, route(&SimulatedNetwork::onShutdown));
  chip.setHandler(41, route(&SimulatedNetwork::onCIDTracking));
  return net;
}

void SimulatedNetwork::setBaseStations(std::vector<SimBaseStation> stations) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Books the time up to now while the old sync state still holds; after mSynced is cleared, the
  // seconds since the last catch-up would no longer count.
  catchUpLocked();
  mStations = std::move(stations);
  // mServing is an index into the list just replaced, so it would point at an unrelated station.
  mServing.reset();
  mSynced = false;
}

void SimulatedNetwork::addBaseStation(const SimBaseStation& station) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Appending leaves the earlier indexes as they were, so the serving station and the sync can
  // stay.
  mStations.push_back(station);
}

std::vector<SimBaseStation> SimulatedNetwork::baseStations() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mStations;
}

void SimulatedNetwork::setTime(double seconds) {
  std::lock_guard<std::mutex> lock(mMutex);
  // While synced, going from 10 to 14 adds 4 link seconds. Going back to 12 adds none but does
  // move the clock, so a later move to 15 adds 3.
  if (mSynced && seconds > mTime) mLinkSeconds += seconds - mTime;
  mTime = seconds;
}

// Const so that the getters can run it, which is why mTime and mLinkSeconds are mutable. The
// source is called with the mutex held, so it must not call this network's locking methods:
// std::mutex is not recursive and the call would deadlock.
void SimulatedNetwork::catchUpLocked() const {
  if (!mTimeSource) return;
  const double seconds = mTimeSource();
  if (mSynced && seconds > mTime) mLinkSeconds += seconds - mTime;
  mTime = seconds;
}

void SimulatedNetwork::setTimeSource(std::function<double()> source) {
  std::lock_guard<std::mutex> lock(mMutex);
  // The old source is read one last time, then the new one at once. While synced, a new source
  // that is ahead of the old time adds the gap to the link seconds.
  catchUpLocked();
  mTimeSource = std::move(source);
  catchUpLocked();
}

void SimulatedNetwork::setStatisticsPeriodObserver(std::function<void()> observer) {
  std::lock_guard<std::mutex> lock(mMutex);
  mPeriodObserver = std::move(observer);
}

double SimulatedNetwork::time() const {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  return mTime;
}

SimBaseStation SimulatedNetwork::valuesAt(const SimBaseStation& station, double time) {
  SimBaseStation s = station;
  // The loop runs to the end, so the last step in list order whose time has come wins, and steps
  // belong in ascending time. With steps at 10 and 20, time 15 gives the first and time 25 the
  // second; before 10 the station's own values hold.
  for (const SignalStep& step : station.changes) {
    if (step.at <= time) {
      s.rssi = step.rssi;
      s.cinr = step.cinr;
    }
  }
  return s;
}

void SimulatedNetwork::holdSearches(bool hold) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Ending the hold does not send an answer that is already waiting; that takes releaseSearch().
  mHoldSearches = hold;
}

void SimulatedNetwork::releaseSearch() {
  std::optional<Message> answer;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    answer = std::move(mHeldSearch);
    // A moved-from optional still counts as holding a value, so the reset is what marks that no
    // search waits.
    mHeldSearch.reset();
  }
  // Injected after the mutex is released, so that whatever this sets off can call the network
  // again without deadlock.
  if (answer && mChip) mChip->inject(*answer);
}

void SimulatedNetwork::setSearchFlag(uint32_t flag) {
  std::lock_guard<std::mutex> lock(mMutex);
  mSearchFlag = flag;
}

void SimulatedNetwork::setRawSearchAnswer(std::optional<std::vector<uint8_t>> payload) {
  std::lock_guard<std::mutex> lock(mMutex);
  mRawSearch = std::move(payload);
}

void SimulatedNetwork::setScanModeOverride(std::optional<uint32_t> mode) {
  std::lock_guard<std::mutex> lock(mMutex);
  mScanModeOverride = mode;
}

void SimulatedNetwork::silenceScanMode(bool silent) {
  std::lock_guard<std::mutex> lock(mMutex);
  mScanModeSilent = silent;
}

void SimulatedNetwork::setTraffic(const SimTraffic& traffic) {
  std::lock_guard<std::mutex> lock(mMutex);
  mTraffic = traffic;
}

SimTraffic SimulatedNetwork::traffic() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mTraffic;
}

void SimulatedNetwork::setStatisticsResetStatus(uint32_t status) {
  std::lock_guard<std::mutex> lock(mMutex);
  mResetStatus = status;
}

bool SimulatedNetwork::statisticsReporting() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mStatsPeriod != 0;
}

uint32_t SimulatedNetwork::statisticsPeriod() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mStatsPeriod;
}

bool SimulatedNetwork::emitStatistics() {
  std::vector<uint8_t> record;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStatsPeriod == 0) return false;
    catchUpLocked();
    record = statisticsRecordLocked();
  }
  if (mChip) mChip->inject({kTypeStatistics, 1, record});
  return true;
}

std::vector<uint8_t> SimulatedNetwork::statisticsRecord() const {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  return statisticsRecordLocked();
}

bool SimulatedNetwork::isSynced() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mSynced;
}

double SimulatedNetwork::linkSeconds() const {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  return mLinkSeconds;
}

std::optional<SimBaseStation> SimulatedNetwork::servingStation() const {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  return servingLocked();
}

void SimulatedNetwork::setServingStation(std::optional<size_t> index) {
  std::lock_guard<std::mutex> lock(mMutex);
  // An index past the end of the list clears the serving station. mSynced is left alone, so
  // camping on a station does not by itself start the link seconds.
  mServing = index && *index < mStations.size() ? index : std::nullopt;
}

void SimulatedNetwork::setSyncRefused(bool refused) {
  std::lock_guard<std::mutex> lock(mMutex);
  mSyncRefused = refused;
}

void SimulatedNetwork::setShutdownStatus(uint32_t value) {
  std::lock_guard<std::mutex> lock(mMutex);
  mShutdownStatus = value;
}

void SimulatedNetwork::setCIDLog(std::vector<uint8_t> log) {
  std::lock_guard<std::mutex> lock(mMutex);
  mCIDLog = std::move(log);
}

void SimulatedNetwork::silenceCIDTracking(bool silent) {
  std::lock_guard<std::mutex> lock(mMutex);
  mCIDSilent = silent;
}

bool SimulatedNetwork::cidTracking() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mCIDTracking;
}

// Takes the values at mTime as it stands, so callers run catchUpLocked() first.
std::optional<SimBaseStation> SimulatedNetwork::servingLocked() const {
  if (!mServing || *mServing >= mStations.size()) return std::nullopt;
  return valuesAt(mStations[*mServing], mTime);
}

// --- the answers -------------------------------------------------------------------------------------

Message SimulatedNetwork::searchAnswerLocked(const std::vector<uint32_t>& bandwidths,
                                             const std::vector<uint32_t>& frequencies) const {
  // A station has to be on the air and appear in both lists by frequency and bandwidth, so an
  // empty list finds nothing.
  std::vector<SimBaseStation> found;
  for (const SimBaseStation& s : mStations) {
    SimBaseStation now = valuesAt(s, mTime);
    if (now.rssi < kOffTheAir) continue;
    if (std::find(frequencies.begin(), frequencies.end(), now.frequency) == frequencies.end()) continue;
    if (std::find(bandwidths.begin(), bandwidths.end(), now.bandwidth) == bandwidths.end()) continue;
    found.push_back(now);
  }
  // Best CINR first; stations with equal CINR keep their list order, which makes the answer
  // repeatable.
  std::stable_sort(found.begin(), found.end(),
                   [](const SimBaseStation& a, const SimBaseStation& b) { return a.cinr > b.cinr; });
  // Limits the answer to whole 36-byte records that fit in one message. The list is already
  // sorted, so the stations with the lowest CINR are the ones cut.
  const size_t max = (WIMAX_API_MAX_MESSAGE - 4 - 8) / 36;
  if (found.size() > max) found.resize(max);
  std::vector<uint8_t> payload(8 + 36 * found.size(), 0);
  putU32(payload, 0, static_cast<uint32_t>(found.size()));
  putU32(payload, 4, mSearchFlag);
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t o = 8 + 36 * i;
    // Bytes 0 and 1 of a record stay zero, the BSID fills 2 to 7 and the 32-bit fields follow from
    // 8. The second record starts at 44, so its BSID begins at 46.
    std::memcpy(payload.data() + o + 2, found[i].bsid, 6);
    putU32(payload, o + 8, found[i].preamble);
    putU32(payload, o + 12, found[i].frequency);
    putU32(payload, o + 16, found[i].bandwidth);
    putS32(payload, o + 20, found[i].rssi);
    putS32(payload, o + 24, found[i].cinr);
    putU32(payload, o + 28, found[i].dcdChangeCount);
    putU32(payload, o + 32, found[i].nspChangeCount);
  }
  return {kTypeNetworkSearch, 1, payload};
}

std::vector<Message> SimulatedNetwork::onSearch(const Message& m) {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  if (m.subtype == 6) {
    if (mScanModeSilent) return {};
    std::vector<uint8_t> p(8, 0);
    // A request too short to carry a mode reads as mode 0; an override replaces the requested mode
    // either way.
    const uint32_t requested = m.payload.size() >= 4 ? getU32(m.payload.data()) : 0;
    putU32(p, 4, mScanModeOverride.value_or(requested));
    return {{kTypeNetworkSearch, 6, p}};
  }
  if (m.subtype == 2) {
    if (!mHeldSearch) return {};
    // Dropping the held answer means a later releaseSearch() sends nothing, so the search is not
    // answered twice.
    mHeldSearch.reset();
    std::vector<uint8_t> p(8, 0);
    return {{kTypeNetworkSearch, 1, p}};
  }
  if (m.subtype != 1) return {};
  Message answer;
  if (mRawSearch) {
    answer = {kTypeNetworkSearch, 1, *mRawSearch};
  } else {
    std::vector<uint32_t> bandwidths, frequencies;
    const auto& p = m.payload;
    // The fixed part is 44 bytes: bandwidth count at 8, up to four bandwidths from 12, frequency
    // count at 40. A shorter request leaves both lists empty and so finds no station.
    if (p.size() >= 44) {
      const uint32_t nb = std::min<uint32_t>(getU32(p.data() + 8), 4);
      for (uint32_t i = 0; i < nb; ++i) bandwidths.push_back(getU32(p.data() + 12 + 4 * i));
      const uint32_t nf = std::min<uint32_t>(getU32(p.data() + 40), 120);
      // The count is limited by the bytes present as well as by 120: a 52-byte payload that claims
      // 5 frequencies yields 2.
      for (uint32_t i = 0; i < nf && 44 + 4 * i + 4 <= p.size(); ++i) frequencies.push_back(getU32(p.data() + 44 + 4 * i));
    }
    answer = searchAnswerLocked(bandwidths, frequencies);
  }
  if (mHoldSearches) {
    // The answer is kept with the station values of the request's time, not of its release.
    // Another search during the hold replaces it.
    mHeldSearch = answer;
    return {};
  }
  return {answer};
}

std::vector<Message> SimulatedNetwork::onEntry(const Message& m) {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  if (m.subtype != 1) return {};
  // A request shorter than 12 bytes keeps these zeros, which match only a station whose frequency
  // and preamble are both 0.
  uint32_t frequency = 0, bandwidth = 0, preamble = 0;
  if (m.payload.size() >= 12) {
    frequency = getU32(m.payload.data());
    bandwidth = getU32(m.payload.data() + 4);
    preamble = getU32(m.payload.data() + 8);
  }
  std::vector<uint8_t> p(40, 0);
  std::optional<size_t> match;
  // A refused sync skips the scan and so gives the same answer as no matching station. Otherwise
  // the first match in list order is taken, whatever its signal.
  if (!mSyncRefused) {
    for (size_t i = 0; i < mStations.size(); ++i) {
      SimBaseStation s = valuesAt(mStations[i], mTime);
      if (s.frequency == frequency && s.preamble == preamble && s.rssi >= kOffTheAir) {
        match = i;
        break;
      }
    }
  }
  if (!match) {
    // A failed sync ends the synced state but leaves mServing, so an earlier serving station still
    // shows in the statistics.
    mSynced = false;
    putU32(p, 0, 1);  // PHY_SYNC_ERROR
    return {{kTypeNetworkEntry, 1, p}};
  }
  mServing = match;
  mSynced = true;
  SimBaseStation s = valuesAt(mStations[*match], mTime);
  putU32(p, 0, 0);
  putU32(p, 12, s.preamble);
  putS32(p, 16, s.cinr);
  putS32(p, 24, s.rssi);
  putU32(p, 32, s.frequency);
  // A bandwidth given in the request is echoed without being compared with the station's; 0 gets
  // the station's own.
  putU32(p, 36, bandwidth ? bandwidth : s.bandwidth);
  return {{kTypeNetworkEntry, 1, p}};
}

void SimulatedNetwork::setOnLinkDown(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mMutex);
  mOnLinkDown = std::move(fn);
}

std::vector<Message> SimulatedNetwork::onSyncDown(const Message& m) {
  std::function<void()> linkDown;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Copied under the mutex and called outside it, so the observer may use this network. It runs
    // before mSynced is cleared and can still see the link as it was.
    linkDown = mOnLinkDown;
  }
  if (linkDown) linkDown();
  std::lock_guard<std::mutex> lock(mMutex);
  // Has to come before the flag drops, so that the last stretch of link time is counted.
  catchUpLocked();
  mSynced = false;
  std::vector<uint8_t> p(48, 0);
  putU32(p, 0, 3);  // network entry status: host-initiated sync down
  std::vector<uint8_t> link(8, 0);
  putU32(link, 0, 2);  // link status indication
  putU32(link, 4, 3);  // host-initiated sync down
  return {{kTypeNetworkEntry, 2, p}, {kTypeNetworkEntry, 5, link}};
}

std::vector<uint8_t> SimulatedNetwork::statisticsRecordLocked() const {
  // Fields not written below stay zero.
  std::vector<uint8_t> r(1004, 0);
  putU32(r, 0, 1004);
  putU32(r, 4, mTraffic.framesReceived);
  putU32(r, 8, mTraffic.framesInError);
  std::optional<SimBaseStation> s = servingLocked();
  putS32(r, 24, s ? s->rssi : -125);
  putS32(r, 28, s ? s->cinr : 0);
  putU32(r, 172, mTraffic.controlPacketsFromHost);
  putU32(r, 176, mTraffic.controlPacketsToHost);
  putU32(r, 188, mTraffic.managementPacketsTransmitted);
  putU32(r, 192, mTraffic.managementPacketsReceived);
  // Computed afresh from the whole link time, with nothing accumulated in mTraffic. A new rate
  // therefore applies to past seconds too: after 10 s, changing 1000 bytes a second to 2000 moves
  // the carried part from 10000 to 20000.
  putU32(r, 204, carried(mTraffic.bytesFromHost, mTraffic.bytesFromHostPerSecond, mLinkSeconds));
  putU32(r, 208, carried(mTraffic.bytesToHost, mTraffic.bytesToHostPerSecond, mLinkSeconds));
  r[234] = static_cast<uint8_t>(mTraffic.txPower);
  if (s) std::memcpy(r.data() + 244, s->bsid, 6);
  putU32(r, 944, mSynced ? 7 : 4);
  putU32(r, 948, s ? s->frequency : 0);
  putU32(r, 956, mTraffic.downlinkRate);
  putU32(r, 960, mTraffic.uplinkRate);
  return r;
}

std::vector<Message> SimulatedNetwork::onStatistics(const Message& m) {
  std::unique_lock<std::mutex> lock(mMutex);
  if (m.subtype == 1) {
    catchUpLocked();
    // A request without a period reads as 0 and so turns the reports off.
    mStatsPeriod = m.payload.size() >= 4 ? getU32(m.payload.data()) : 0;
    // The record is built before the observer runs, so what the observer changes does not show in
    // this answer. The unlock below lets it call back into the network.
    std::vector<Message> answer{{kTypeStatistics, 1, statisticsRecordLocked()}};
    std::function<void()> observer = mPeriodObserver;
    lock.unlock();
    if (observer) observer();
    return answer;
  }
  // Only the status is sent; the traffic counts and the link seconds keep their values.
  if (m.subtype == 2) return {{kTypeStatistics, 2, u32Value(mResetStatus)}};
  return {};
}

std::vector<Message> SimulatedNetwork::onShutdown(const Message& m) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (m.subtype == 5) return {{kTypeShutdown, 5, u32Value(mShutdownStatus)}};
  if (m.subtype == 1) return {{kTypeShutdown, 1, {}}};
  return {};
}

std::vector<Message> SimulatedNetwork::onCIDTracking(const Message& m) {
  std::lock_guard<std::mutex> lock(mMutex);
  catchUpLocked();
  // Returning before either branch leaves mCIDTracking as it was while silenced.
  if (mCIDSilent) return {};
  if (m.subtype == 1) {
    mCIDTracking = true;
    std::vector<Message> out{{41, 1, {}}};
    std::optional<SimBaseStation> serving = servingLocked();
    // The station's own log goes before the network's. This is a reference into `serving` or
    // mCIDLog, so `serving` has to live until the log has been copied into the answer.
    const std::vector<uint8_t>& log = serving && !serving->cidLog.empty() ? serving->cidLog : mCIDLog;
    if (!log.empty()) out.push_back({41, 3, log});
    return out;
  }
  if (m.subtype == 2) {
    mCIDTracking = false;
    return {{41, 2, {}}};
  }
  return {};
}

}  // namespace sim::wimax
