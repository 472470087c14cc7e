/*
 * Runs a network scan as a chain of subscans built from the profile's frequency plan.
 * beginScanUsingMode loads the profile, sets the scan mode and waits for the chip's answer, then
 * builds the queue and sends the first search. handleNetworkSearchCallback culls and accumulates
 * the stations of a response and hands subscanComplete to the owner's thread, which posts the
 * notifications and either starts the next subscan or ends the scan. mDataLock guards the profile,
 * queue, stations and results; the scan-mode condition has its own mutex, through which the chip's
 * answer wakes the waiting start.
 */
#include "wimax/WiMAXScannerDefault.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "devices/ProfileManagerServices.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/Thread.h"
#include "foundation/UserDefaults.h"
#include "wimax/WiMAX_Log.h"
#include "wimax/WiMAX_Message.h"

namespace wimax {

namespace {

// The three tables run in parallel: index k stands for the same bandwidth in each, for example 1
// for "centerfrequency875MHz", 8750 kHz and "bw875MHz". Keep their order and length equal.
const char* const kFrequencyKeys[4] = {"centerfrequency10MHz", "centerfrequency875MHz", "centerfrequency7MHz",
                                       "centerfrequency5MHz"};
const int64_t kFrequencyBandwidths[4] = {10000, 8750, 7000, 5000};
const char* const kBandwidthFlags[4] = {"bw10MHz", "bw875MHz", "bw7MHz", "bw5MHz"};
// Region 0 is the profile's own plan; regions 1 to 14 are entries 0 to 13 of its "international"
// array.
constexpr uint32_t kMaxRegion = 14;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Strips only the ends: "f 2600500 kHz" becomes "2600500", while other characters between digits
// stay. Text without a digit becomes empty.
std::string trimNonDigits(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && !isDigit(s[b])) ++b;
  while (e > b && !isDigit(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Integer value of a frequency element (text or number).
int64_t frequencyValue(const fnd::Value& v) {
  if (v.isString()) return fnd::longLongValue(*v.string());
  return v.toInteger();
}

bool roamingAllowInternational() {
  fnd::UserDefaults& d = fnd::UserDefaults::standardUserDefaults();
  return d.hasKey("Roaming Allow International") && d.integerForKey("Roaming Allow International") == 1;
}

// The hex value of a NAP ID text ("%x"); nullopt when it does not start with a hex digit.
std::optional<uint32_t> hexValue(const std::string& text) {
  std::string t = fnd::trimmed(text);
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
  // strtoul returns 0 both for "0" and for text it cannot read, so the first character is checked
  // to tell them apart. Parsing stops at the first character that is not a hex digit: "0x1Fz"
  // gives 31.
  if (t.empty() || !std::isxdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(t.c_str(), nullptr, 16));
}

std::string valueText(const fnd::Value& v) {
  if (v.isString()) return *v.string();
  return v.description();
}

}  // namespace

// Text counts as true when it reads as the integer 1 or is Yes, On or True in either case. A
// number must be exactly 1, so 2 is false, and so are null and other kinds of value.
bool WiMAX_IsTrue(const fnd::Value& value) {
  if (value.isNull()) return false;
  if (value.isString()) {
    const std::string& s = *value.string();
    if (fnd::intValue(s) == 1) return true;
    return fnd::equalsIgnoringCase(s, "Yes") || fnd::equalsIgnoringCase(s, "On") || fnd::equalsIgnoringCase(s, "True");
  }
  if (value.isNumber()) return value.toInteger() == 1;
  return false;
}

WiMAXScannerDefault::WiMAXScannerDefault() = default;
WiMAXScannerDefault::~WiMAXScannerDefault() = default;

void WiMAXScannerDefault::setOwner(WiMAXScannerOwner* owner) { mOwner = owner; }
bool WiMAXScannerDefault::isScanning() { return mIsScanning; }
// Every mode other than normal counts as low power. mScanMode is what the chip reported in its
// scan-mode answer, not what was asked for.
bool WiMAXScannerDefault::isScanningLowPower() { return mIsScanning && mScanMode != kScanModeNormal; }
bool WiMAXScannerDefault::deliverResultsOnPartialScan() { return mDeliverResultsOnPartialScan; }
void WiMAXScannerDefault::setDeliverResultsOnPartialScan(bool on) { mDeliverResultsOnPartialScan = on; }

fnd::Value WiMAXScannerDefault::result() {
  std::lock_guard<std::mutex> lock(mDataLock);
  return mResult;
}

void WiMAXScannerDefault::setResult(fnd::Value result) {
  std::lock_guard<std::mutex> lock(mDataLock);
  mResult = std::move(result);
}

fnd::Value WiMAXScannerDefault::baseStationsFromAllScans() {
  std::lock_guard<std::mutex> lock(mDataLock);
  return mBaseStationsFromAllScans;
}

bool WiMAXScannerDefault::updateBaseStationSignal(const std::string& bsid, int32_t rss, int32_t cinr) {
  std::lock_guard<std::mutex> lock(mDataLock);
  // The pointer leads into the shared dictionary, so both values are set before the lock is
  // released.
  fnd::Value* entry = mBaseStationsFromAllScans.find(bsid);
  if (!entry) return false;
  entry->set(kRSS, static_cast<int64_t>(rss));
  entry->set(kCINR, static_cast<int64_t>(cinr));
  return true;
}

fnd::Value WiMAXScannerDefault::subscans() {
  std::lock_guard<std::mutex> lock(mDataLock);
  return mSubscans;
}

void WiMAXScannerDefault::setSubscans(fnd::Value subscans) {
  std::lock_guard<std::mutex> lock(mDataLock);
  // A value that is not an array becomes an empty queue, which beginNextSubscan treats as the end
  // of the scan.
  mSubscans = subscans.isArray() ? std::move(subscans) : fnd::Value(fnd::Value::Array{});
}

fnd::Value WiMAXScannerDefault::currentSubscan() {
  std::lock_guard<std::mutex> lock(mDataLock);
  return mCurrentSubscan;
}

void WiMAXScannerDefault::setCurrentSubscan(fnd::Value subscan) {
  std::lock_guard<std::mutex> lock(mDataLock);
  mCurrentSubscan = std::move(subscan);
}

fnd::Value WiMAXScannerDefault::fetchProfile() {
  if (devices::ProfileManagerServices* pm = devices::ProfileManagerServices::shared())
    return pm->findProfileForTechnology("WiMAX", false);
  return {};
}

fnd::Value WiMAXScannerDefault::profile() {
  std::lock_guard<std::mutex> lock(mDataLock);
  return mProfile;
}

// 1 means that an answer to the scan-mode request is awaited, 0 that there is nothing to wait for.
// Each change wakes the wait in setScanMode, which tests the value again.
void WiMAXScannerDefault::setScanModeCondition(int condition) {
  std::lock_guard<std::mutex> lock(mScanModeMutex);
  mScanModeCondition = condition;
  mScanModeChanged.notify_all();
}

// --- starting and stopping ---------------------------------------------------------------------------

bool WiMAXScannerDefault::beginScanUsingMode(int mode) {
  WM_Log("4G Scanner: ====================Beginning Scan====================");
  if (isScanning()) {
    WM_Log("4G Scanner: Can't start a new scan while already scanning!");
    return false;
  }
  WiMAXScannerOwner* o = owner();
  if (!o || !o->isSDKStarted()) return false;
  setIsScanning(true);
  {
    // Fetched before the lock is taken, so the profile manager is not called with mDataLock held.
    // Only the accumulated stations and the result are cleared; mBaseStationsFromAllScans carries
    // over from scan to scan.
    fnd::Value p = fetchProfile();
    std::lock_guard<std::mutex> lock(mDataLock);
    mBaseStationsAccumulated.clear();
    mResult = fnd::Value();  // a station of an earlier scan is no finding of this one
    mProfile = std::move(p);
  }
  // Blocks the caller until the chip answers or mScanModeTimeout runs out. On failure the scanning
  // flag is taken back below; otherwise later scans would be refused.
  if (setScanMode(mode)) {
    buildScan();
    beginNextSubscan();
    return true;
  }
  setIsScanning(false);
  WM_Log("4G Scanner: Can't start a new scan because setting the scan mode failed.");
  return false;
}

bool WiMAXScannerDefault::setScanMode(int mode) {
  WiMAXScannerOwner* o = owner();
  const int32_t device = o ? o->getWiMAXDevice() : 0;
  if (!device) return false;
  WM_Log(fmt::format("4G Scanner: Set Power Mode to {}", mode));
  // Must come before the request: the answer arrives on the chip's thread and could set 0 first,
  // and a 1 written after it would leave the wait to time out.
  setScanModeCondition(1);
  uint8_t payload[4];
  WM_PutU32(payload, 0, static_cast<uint32_t>(mode));
  if (WM_SendRequest("WM_SetScanMode", device, TYPE_NETWORK_SEARCH, 6, payload, 4) != 0) setScanModeCondition(0);
  std::unique_lock<std::mutex> lock(mScanModeMutex);
  // The condition is tested before sleeping, so an answer that came before the wait began is not
  // missed. The timeout is in seconds.
  const bool answered = mScanModeChanged.wait_for(lock, std::chrono::duration<double>(mScanModeTimeout),
                                                  [&] { return mScanModeCondition == 0; });
  if (answered) return true;
  lock.unlock();
  WM_Log("4G Scanner: ***Timed out while waiting for \"set scan mode\" response!***");
  return false;
}

void WiMAXScannerDefault::stopScan() {
  if (!mIsScanning) return;
  WiMAXScannerOwner* o = owner();
  // With a search under way the scan does not end here: mIsScanning stays set until the search
  // response arrives, and handleNetworkSearchCallback finishes the stop. Without one, the state is
  // reset directly below.
  if (o && o->isSDKStarted() && mSearchResultsPending) {
    WM_Log("4G Scanner: Stopping scan with search abort request.");
    // Set before the abort goes out, so a response arriving during the send is already taken as
    // the end of the stopped scan.
    mStopPending = true;
    WM_SendRequest("[WiMAXScannerDefault stopScan]", o->getWiMAXDevice(), TYPE_NETWORK_SEARCH, 2);
    return;
  }
  WM_Log("4G Scanner: Scan stopped. No ready device, or no search results pending.");
  setScanModeCondition(0);
  mSearchResultsPending = false;
  setIsScanning(false);
}

// --- the frequency plan ------------------------------------------------------------------------------

fnd::Value WiMAXScannerDefault::WM_GetFrequencyList(const std::string& key, uint32_t region) {
  const fnd::Value prof = profile();
  if (key.empty() || !prof.isDictionary()) return {};
  const fnd::Value* source = &prof;
  // Region 3 reads international[2], and only when the user default allows international roaming.
  // Null means that the region has no list for this key, and buildScan skips it.
  if (region >= 1) {
    if (!roamingAllowInternational()) return {};
    const fnd::Value& international = prof["international"];
    if (!international.isArray() || international.size() < region) return {};
    source = &international[region - 1];
  }
  const fnd::Value& value = (*source)[key];
  fnd::Value::Array list;
  if (value.isArray()) {
    list = *value.array();
  } else if (value.isString()) {
    list.push_back(value);
  } else {
    if (!value.isNull())
      WM_Log(fnd::substitute("Error, freqs for key %@ region %@ is a class of kind %@", key,
                             std::to_string(region), value.typeName()));
    return {};
  }
  if (list.empty()) return {};
  fnd::Value::Array out;
  for (const fnd::Value& element : list) {
    if (element.isNull()) {
      WM_Log("NULL Element Found In Frequency Array");
      continue;
    }
    // Numbers and text both end up as digit text, so a list may mix the two; beginNextSubscan
    // turns them back into integers.
    std::string text = element.isString() ? *element.string() : std::to_string(element.toInteger());
    out.push_back(trimNonDigits(text));
  }
  if (out.empty()) return {};
  return fnd::Value(std::move(out));
}

fnd::Value WiMAXScannerDefault::WM_GetCurrentNaps(const fnd::Value& prof) {
  // The region comes from the current subscan, so this must run before beginNextSubscan replaces
  // it; the response handler calls it before handing over the completion.
  const uint32_t region = static_cast<uint32_t>(currentSubscan()[kSubscanKeyInternationalRegion].toInteger());
  const fnd::Value* source = &prof;
  if (region >= 1) {
    WiMAXScannerOwner* o = owner();
    if (!o || !o->deviceSupportsRoaming() || !roamingAllowInternational()) return {};
    const fnd::Value& international = prof["international"];
    if (!international.isArray() || international.size() < region) return {};
    source = &international[region - 1];
  }
  const fnd::Value& naps = (*source)["napids"];
  if (naps.isArray()) return naps;
  if (naps.isString()) return fnd::Value::arrayOf({naps});
  WM_Log(fmt::format("naps for region {} is a {}", region, naps.typeName()));
  // Without a list, cullAccessPoints finds no match and drops every station if NAP filtering is
  // on; with filtering off the list is not used.
  return {};
}

void WiMAXScannerDefault::buildScan() {
  fnd::Value::Array list;
  // Makes one subscan for each region and bandwidth that has frequencies, at most 15 * 4 = 60,
  // with the profile's own plan ahead of the international ones.
  for (uint32_t region = 0; region <= kMaxRegion; ++region) {
    for (int k = 0; k < 4; ++k) {
      fnd::Value freqs = WM_GetFrequencyList(kFrequencyKeys[k], region);
      if (freqs.isNull()) continue;
      fnd::Value subscan = fnd::Value::Dictionary{};
      subscan.set(kSubscanKeyFrequencies, freqs);
      subscan.set(kSubscanKeyBandwidths, fnd::Value::arrayOf({kFrequencyBandwidths[k]}));
      subscan.set(kSubscanKeyInternationalRegion, static_cast<int64_t>(region));
      list.push_back(std::move(subscan));
    }
  }
  // Fallback for a profile with one common frequency list: a single subscan covers the bandwidths
  // whose flag is 1. With "bw10MHz" and "bw5MHz" set, its bandwidths are 10000 and 5000.
  if (list.empty()) {
    fnd::Value freqs = WM_GetFrequencyList("centerfrequency", 0);
    if (!freqs.isNull()) {
      const fnd::Value prof = profile();
      fnd::Value::Array bandwidths;
      for (int k = 0; k < 4; ++k) {
        const fnd::Value& flag = prof[kBandwidthFlags[k]];
        const int64_t on = flag.isString() ? fnd::intValue(*flag.string()) : flag.toInteger();
        if (on == 1) bandwidths.push_back(kFrequencyBandwidths[k]);
      }
      fnd::Value subscan = fnd::Value::Dictionary{};
      subscan.set(kSubscanKeyFrequencies, freqs);
      subscan.set(kSubscanKeyBandwidths, fnd::Value(std::move(bandwidths)));
      subscan.set(kSubscanKeyInternationalRegion, static_cast<int64_t>(0));
      list.push_back(std::move(subscan));
    }
  }
  WiMAXScannerOwner* o = owner();
  // The last connected frequency goes to the front of the queue and so is searched first. The
  // owner's flag is cleared once it is used, so the next scan leaves it out unless the flag is set
  // again.
  if (o && o->scanRecentFrequencies()) {
    const float last = o->lastConnectedFrequency();
    if (last != 0.0f && o->lastConnectedBandwidth() != 0) {
      fnd::Value subscan = fnd::Value::Dictionary{};
      subscan.set(kSubscanKeyFrequencies, fnd::Value::arrayOf({static_cast<int64_t>(static_cast<uint32_t>(last))}));
      subscan.set(kSubscanKeyBandwidths, fnd::Value::arrayOf({static_cast<int64_t>(o->lastConnectedBandwidth())}));
      subscan.set(kSubscanKeyInternationalRegion, static_cast<int64_t>(0));
      list.insert(list.begin(), std::move(subscan));
      o->setScanRecentFrequencies(false);
    }
  }
  setSubscans(fnd::Value(std::move(list)));
}

void WiMAXScannerDefault::beginNextSubscan() {
  setCurrentSubscan({});
  WiMAXScannerOwner* o = owner();
  const int32_t device = o ? o->getWiMAXDevice() : 0;
  fnd::Value subscan;
  size_t remaining = 0;
  bool nothingLeft = false;
  {
    std::lock_guard<std::mutex> lock(mDataLock);
    fnd::Value::Array* list = mSubscans.array();
    nothingLeft = !list || list->empty();
    // The subscan leaves the queue only when there is a device to search with; otherwise the queue
    // stays as it was.
    if (!nothingLeft && device) {
      subscan = list->front();
      list->erase(list->begin());
      remaining = list->size();
      mCurrentSubscan = subscan;
    }
  }
  if (nothingLeft) {
    // A frequency plan without subscans: nothing to search for, so the scan ends at once the way
    // its last subscan would end it ("subscanComplete", then "scanComplete" with no station), and
    // the owner's next search can begin. Otherwise the scan would stay under way for good and
    // every later scan be refused.
    if (mIsScanning) subscanComplete();
    return;
  }
  // Without a device handle the scan waits for stopScan (the owner stops it when the SDK closes).
  if (!device) return;
  WM_Log(fmt::format("4G Scanner: Beginning subscan. {} remaining.", remaining));
  uint8_t payload[kSearchRequestPayload] = {};
  WM_PutU32(payload, 0, 0);
  WM_PutU32(payload, 4, 2);
  const fnd::Value& bandwidths = subscan[kSubscanKeyBandwidths];
  // The bandwidth values start at offset 12 and the frequency count sits at 40, which leaves room
  // for seven. The limit keeps them from running into it; entries beyond the limit are not
  // searched.
  const size_t nb = std::min(bandwidths.size(), kSearchMaxBandwidths);
  WM_PutU32(payload, 8, static_cast<uint32_t>(nb));
  for (size_t i = 0; i < nb; ++i) WM_PutU32(payload, 12 + 4 * i, static_cast<uint32_t>(bandwidths[i].toInteger()));
  const fnd::Value& freqs = subscan[kSubscanKeyFrequencies];
  // Frequencies beyond the limit are likewise left out; they are not carried over to another
  // subscan.
  const size_t nf = std::min(freqs.size(), kSearchMaxFrequencies);
  WM_PutU32(payload, 40, static_cast<uint32_t>(nf));
  for (size_t i = 0; i < nf; ++i) WM_PutU32(payload, 44 + 4 * i, static_cast<uint32_t>(frequencyValue(freqs[i])));
  // Set before sending, because the response may clear it on the chip's thread before
  // WM_SendRequest returns; setting it afterwards would leave it stuck at true.
  mSearchResultsPending = true;
  if (WM_SendRequest("[WiMAXScannerDefault beginNextSubscan]", device, TYPE_NETWORK_SEARCH, 1, payload,
                     kSearchRequestPayload) != 0) {
    WM_Log("4G Scanner: *****Error sending search request to device!*****");
    mSearchResultsPending = false;
    // A failed send ends this subscan, and the scan goes on with the next. The two methods then
    // call each other, but each round shortens the queue, so this ends.
    subscanComplete();
  }
}

// --- the chip's answers ------------------------------------------------------------------------------

void WiMAXScannerDefault::logRecord(const _BSINFO& r) {
  const uint8_t* b = r.aucBSID;
  WM_Log(fmt::format("BSID : {:02X} {:02X} {:02X} {:02X} {:02X} {:02X} {:02X} {:02X}", b[0], b[1], b[2], b[3], b[4],
                     b[5], b[6], b[7]));
  const uint32_t nap = BSINFO_NAPID(r);
  WM_Log(fmt::format("NAPID : {} (0x{:08X})", nap, nap));
  WM_Log(fmt::format("preamble : {}", r.u32PreambleIndex));
  // The record holds kHz and the log shows MHz: 2600500 is printed as 2600.500000.
  WM_Log(fmt::format("frequency : {:f}", r.u32CenterFrequency / 1000.0));
  WM_Log(fmt::format("bandwidth : {}", r.u32Bandwidth));
  WM_Log(fmt::format("RSSI : {}", r.s32RelativeSignalStrength));
  WM_Log(fmt::format("CINR : {}", r.s32CINR));
  WM_Log("\n");
}

void WiMAXScannerDefault::handleNetworkSearchCallback(const fnd::Bytes& message) {
  const uint16_t subtype = WM_MessageSubtype(message);
  switch (subtype) {
    case 1: {
      mSearchResultsPending = false;
      uint32_t count = 0;
      uint32_t flag = 0;
      const bool whole = WM_ReadU32(message, 4, count) && WM_ReadU32(message, 8, flag);
      WM_Log("TYPE_NETWORK_SEARCH : SUBTYPE_NETWORK_SEARCH_RESP");
      WM_Log(fmt::format("flag : {:08X}", flag));
      WM_Log(fmt::format("count : {:08X}", count));
      // Tested before the length, so that even a truncated response finishes a stop. The stations
      // are discarded and no notification is posted.
      if (mStopPending) {
        mStopPending = false;
        setScanModeCondition(0);
        setIsScanning(false);
        return;
      }
      if (!whole) {
        WM_Log(fmt::format("TYPE_NETWORK_SEARCH : response of {} bytes is too short", message.size()));
        return;
      }
      // A response with flag 0 is not read for stations and does not complete the subscan.
      if (flag == 0) return;
      const fnd::Value prof = profile();
      if (!prof.isDictionary()) {
        WM_Log("Search complete, but no profile");
        performSubscanCompleteOnMainThread();
        return;
      }
      const fnd::Value naps = WM_GetCurrentNaps(prof);
      // Only the low 16 bits count, taken as signed: 0x00010003 means 3 records, and 0x8000 or
      // more turns negative and is set to 0.
      int16_t entries = static_cast<int16_t>(count & 0xffff);
      if (entries < 0) entries = 0;
      // Both header words were read, so the message has at least 12 bytes and the subtraction
      // cannot wrap. The count is then cut to the whole records present.
      const size_t held = (message.size() - 12) / kBSInfoSize;
      if (static_cast<size_t>(entries) > held) {
        WM_Log(fmt::format("TYPE_NETWORK_SEARCH : count {} but only {} records in the response", entries, held));
        entries = static_cast<int16_t>(held);
      }
      // A copy, because cullAccessPoints rearranges the records in place and the message is const.
      std::vector<uint8_t> records(message.begin() + 12, message.begin() + 12 + entries * kBSInfoSize);
      WM_Log(fmt::format("count before cull : {}", entries));
      const int kept = cullAccessPoints(records.data(), entries, naps);
      WM_Log(fmt::format("count after cull : {}", kept));
      for (int i = 0; i < kept; ++i) {
        const _BSINFO r = BSINFO_Read(records.data() + i * kBSInfoSize);
        logRecord(r);
        accumulateBSInfo(r);
      }
      {
        std::lock_guard<std::mutex> lock(mDataLock);
        // Sorts the stations of all subscans so far, strongest CINR first; subscanComplete takes
        // the front one as the best. The stable sort leaves stations with equal CINR in their
        // previous order.
        std::stable_sort(mBaseStationsAccumulated.begin(), mBaseStationsAccumulated.end(),
                         [](const fnd::Value& a, const fnd::Value& b) {
                           return a[kCINR].toInteger() > b[kCINR].toInteger();
                         });
      }
      performSubscanCompleteOnMainThread();
      return;
    }
    case 6: {
      WM_Log("TYPE_NETWORK_SEARCH : SUBTYPE_SET_LOWPOWER_SCANMODE_RESP");
      uint32_t mode = 0;
      // The mode is stored before the waiting start is released. The release happens even when the
      // message is too short to hold a mode.
      if (WM_ReadU32(message, 8, mode)) mScanMode = static_cast<int>(mode);
      setScanModeCondition(0);
      return;
    }
    case 2:
      WM_Log("SUBTYPE_NETWORK_SEARCH_ABORT_REQ");
      return;
    case 3:
      WM_Log("SUBTYPE_NETWORK_SEARCH_RESULTS_QUERY_REQ");
      return;
    case 4:
      WM_Log("SUBTYPE_NETWORK_DISCOVERY_REQ");
      return;
    default:
      WM_Log(fmt::format("TYPE_NETWORK_SEARCH : Subtype {}", subtype));
      return;
  }
}

int WiMAXScannerDefault::cullAccessPoints(uint8_t* records, int16_t entries, const fnd::Value& naps) {
  WM_Log(fnd::substitute("NAP IDs For Culling : %@", naps.description()));
  for (int i = 0; i < entries; ++i) logRecord(BSINFO_Read(records + i * kBSInfoSize));

  const fnd::Value prof = profile();
  bool napFiltering = false;
  if (const fnd::Value* use = prof.find("UseNapFiltering")) {
    WM_Log(fnd::substitute("Cull reads %@", valueText(*use)));
    napFiltering = WiMAX_IsTrue(*use);
  }

  WiMAXScannerOwner* o = owner();
  if (!o) return 0;
  // Every cull starts again from these values. The user default "WiMAX Minimum CINR" then takes
  // precedence; without it the feature setting applies, unless the owner uses custom thresholds.
  o->setCinrThreshold(-32);
  o->setRssiThreshold(-128);
  if (app::tarvelCMAppDelegate()) {
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    if (defaults.hasKey("WiMAX Minimum CINR")) {
      o->setCinrThreshold(static_cast<int32_t>(defaults.integerForKey("WiMAX Minimum CINR")));
      WM_Log(fmt::format("Read mCinrThreshold {}", o->cinrThreshold()));
    } else {
      std::optional<std::string> minCinr =
          WM_Feature("fm ::group ::feature :>id :=WiMax ::setting :>id :=AutoConnect.MinCinr ::value");
      if (minCinr && !minCinr->empty() && !o->isUsingCustomThresholdValues()) {
        o->setCinrThreshold(fnd::intValue(*minCinr));
        WM_Log(fmt::format("Read mCinrThreshold {}", o->cinrThreshold()));
      }
    }
  }
  const int32_t threshold = o->cinrThreshold();

  std::vector<uint8_t> kept;
  size_t keptCount = 0;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* raw = records + i * kBSInfoSize;
    const _BSINFO r = BSINFO_Read(raw);
    bool pass = false;
    if (!napFiltering) {
      WM_Log("Not NAPCulling");
      WM_Log("not nap culling.");
      // The limit itself passes: with a threshold of -32, a CINR of -32 is kept and -33 is
      // dropped.
      pass = r.s32CINR >= threshold;
      if (!pass) WM_Log(fmt::format("{} : {} is below mCinrThreshold.", i, r.s32CINR));
    } else {
      WM_Log("NAPCulling");
      const std::string napText = BSINFO_NAPIDText(r);
      const std::optional<uint32_t> napValue = hexValue(napText);
      bool matched = false;
      if (naps.isArray()) {
        for (const fnd::Value& entry : *naps.array()) {
          const std::string text = entry.isString() ? *entry.string() : std::string();
          if (text.empty()) continue;
          std::optional<uint32_t> v = hexValue(text);
          // Compared as numbers, so "0x1F" in the profile matches a record whose text is "00001F".
          if (v && napValue && *v == *napValue) {
            matched = true;
            break;
          }
        }
      }
      // A record with NAP ID 0 is dropped under filtering even if the list contains 0.
      if (matched && BSINFO_NAPID(r) != 0) {
        pass = r.s32CINR >= threshold;
        if (!pass) WM_Log(fmt::format("{} : {} is below mCinrThreshold.", i, r.s32CINR));
      } else {
        WM_Log(fnd::substitute("%@ is not in %@", napText, naps.description()));
      }
    }
    // The cap applies in the order of the response, before the sort below.
    if (pass && keptCount < kMaxKeptStations) {
      kept.insert(kept.end(), raw, raw + kBSInfoSize);
      ++keptCount;
    }
  }
  // The survivors are packed at the start of the caller's buffer. Only as many records as the
  // returned count are valid; what follows is left over from before.
  if (!kept.empty()) std::memcpy(records, kept.data(), kept.size());
  if (keptCount > 1) std::qsort(records, keptCount, kBSInfoSize, BSIDStrengthCompare);
  return static_cast<int>(keptCount);
}

void WiMAXScannerDefault::accumulateBSInfo(const _BSINFO& record) {
  fnd::Value info = WiMAX_Base_Station_Info(record);
  const std::string bsid = info[kBaseStationID].toString();
  std::lock_guard<std::mutex> lock(mDataLock);
  // The scan's own list takes every record, so a station found in two subscans appears twice. The
  // all-scans dictionary keeps one entry per station, and the newest replaces the older.
  mBaseStationsAccumulated.push_back(info);
  if (!bsid.empty()) mBaseStationsFromAllScans.set(bsid, info);
}

void WiMAXScannerDefault::performSubscanCompleteOnMainThread() {
  // The queued task holds only a weak reference, so it does nothing if the scanner is gone by
  // then. This needs a scanner owned by a shared_ptr, as WiMAXScanner_Make creates it.
  std::weak_ptr<WiMAXScannerDefault> weak = weak_from_this();
  auto complete = [weak] {
    if (auto self = weak.lock()) self->subscanComplete();
  };
  if (WiMAXScannerOwner* o = owner())
    o->performOnOwnerThread(std::move(complete));
  else
    fnd::Thread::performOnMainThread(std::move(complete));
}

void WiMAXScannerDefault::subscanComplete() {
  WM_Log("4G Scanner: Subscan complete.");
  // A scan stopped meanwhile completes nothing.
  if (!mIsScanning) return;
  // Stays null when no station has been kept, and null is then the scan's result.
  fnd::Value first;
  bool last = true;
  {
    std::lock_guard<std::mutex> lock(mDataLock);
    if (!mBaseStationsAccumulated.empty()) first = mBaseStationsAccumulated.front();
    last = mSubscans.size() == 0;
  }
  if (mDeliverResultsOnPartialScan) setResult(first);
  // Cast to the interface first, because a base's address can differ from that of the whole
  // object; observers that hold a WiMAXScanner pointer must see the same one.
  auto* identity = static_cast<const void*>(static_cast<WiMAXScanner*>(this));
  // Posted after the lock is released: an observer may call result(), which takes the same
  // non-recursive mutex.
  fnd::NotificationCenter::defaultCenter().post(kSubscanCompleteNotification, identity,
                                                fnd::Value::dictionaryOf({{kWasLastSubscan, last}}));
  if (!last) {
    beginNextSubscan();
    return;
  }
  setCurrentSubscan({});
  // The flag and the result are settled before "scanComplete" goes out, so an observer can read
  // the result and start a new scan from within the notification.
  setIsScanning(false);
  setResult(first);
  fnd::NotificationCenter::defaultCenter().post(kScanCompleteNotification, identity);
  WM_Log("4G Scanner: ====================Scan Complete====================");
}

}  // namespace wimax
