// Signal samples with the CINR spike filter, the weak-signal drop of the base station, the signal bars
// from the CINR and RSSI tables, roaming from the NAP ID, and the connecting, connected and searching
// texts.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "devices/DeviceTexts.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Strings.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

namespace {

// While mCiNR and mOldCiNR both hold this value, setCiNR takes a sample whatever its distance, so
// the first reading is not held back as a spike.
constexpr int32_t kCreationCiNR = -32;
constexpr int32_t kSpikeLimit = 7;

// Table entries may be numbers or numeric strings; both are read as integers.
int tableEntry(const fnd::Value& table, size_t i) {
  const fnd::Value& v = table[i];
  if (v.isString()) return fnd::intValue(*v.string());
  return static_cast<int>(v.toInteger());
}

std::optional<uint32_t> hexValue(const std::string& text) {
  std::string t = fnd::trimmed(text);
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
  // strtoul would turn text without digits into 0, so a first character that is not a hex digit
  // gives no value instead. "0x1F" and "1F" both give 31; a bare "0x" gives none.
  if (t.empty() || !std::isxdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(t.c_str(), nullptr, 16));
}

}  // namespace

// --- samples -------------------------------------------------------------------------------------------

void WiMAXDeviceController::setSignalWithRx(int32_t rssi, int32_t tx, int32_t cinr) {
  if (isCurrentDevice()) {
    const int32_t old = mOldCiNR;
    WM_Log(fmt::format("CUR CINR\t\t: {} (0x{:x}) (was {} (0x{:x}))", cinr, static_cast<uint32_t>(cinr), old,
                       static_cast<uint32_t>(old)));
    WM_Log(fmt::format("CUR RSSI\t\t: {} (0x{:x})", rssi, static_cast<uint32_t>(rssi)));
  }
  // The whole sample is dropped here, so strength, CINR and mCheckedSignal stay as they were
  // before the connect.
  if (connectionState() == devices::kStateConnecting) {
    WM_Log("Signal Bars Not Updated During Connect Process");
    return;
  }
  if (BSID().empty() && !mShowSignal) rssi = tx = cinr = 0;
  setTxPower(tx);
  setSignalStrength(rssi);
  if (rssi == 0) {
    // A sample without signal (no station, or the station's values cleared) has no CINR either, and
    // its drop is no spike: the bars drop with the dBm value, so that the meter and the dBm text
    // beside it show the same sample.
    mCiNR = mOldCiNR = 0;
  } else {
    setCiNR(cinr);
  }
  mCheckedSignal = true;
  // Comes last because it tests the strength just stored.
  checkForValidSignal();
}

void WiMAXDeviceController::setCiNR(int32_t cinr) {
  const int32_t d = std::abs(mOldCiNR - cinr);
  // A jump of more than 7 from the previous sample is held, not shown. From 20 and 20, a sample of
  // 5 leaves mCiNR at 20 and sets mOldCiNR to 5; a following 6 is within 7 of that and is taken,
  // while a following 20 is held in turn and the shown value never leaves 20. A jump of exactly 7
  // passes.
  if (d > kSpikeLimit && !(mCiNR == kCreationCiNR && mOldCiNR == kCreationCiNR)) {
    mOldCiNR = cinr;  // held until the next sample confirms it
    return;
  }
  mCiNR = cinr;
  mOldCiNR = cinr;
}

void WiMAXDeviceController::checkForValidSignal() {
  const int minimum = mDelegate ? mDelegate->minSignalStrength() : -105;
  // With the default of -105, a strength of -106 drops the station and -105 keeps it. The 0 of a
  // cleared sample is above the limit, so it removes no station here.
  if (signalStrength() < minimum) {
    setBSID(std::string());
    setNAPID(0);
    setPreamble(0);
  }
}

bool WiMAXDeviceController::privateHasSignal() {
  const int minimum = mDelegate ? mDelegate->minSignalStrength() : -105;
  if (signalStrength() < minimum) return false;
  // A disconnected device counts as having signal without a BSID, provided its strength passed the
  // test above.
  return !BSID().empty() || getConnectionState() == devices::kStateDisconnected;
}

// --- bars ----------------------------------------------------------------------------------------------

int WiMAXDeviceController::bars() {
  const float w = sigStrengthWeightFactor;
  if (w == 1.0f) return barsFromCiNR();
  if (w == 0.0f) return barsFromRSSI();
  const float fromCinr = static_cast<float>(barsFromCiNR()) * w;
  // The two counts are mixed by weight and cut to a whole number. With a weight of 0.25, 4 CINR
  // bars and 3 RSSI bars give 1 + 2.25 = 3.25, so 3. At 1 and 0 only one table is needed, and the
  // method has already returned.
  const double sum = static_cast<double>(fromCinr) + barsFromRSSI() * (1.0 - w);
  return static_cast<int>(sum);
}

int WiMAXDeviceController::barsFromCiNR() {
  if (cinrTable.size() == 0) loadCiNRTable();
  const size_t count = cinrTable.size();
  const int32_t cinr = mCiNR;
  // Walks from the strongest entry down, which needs an ascending table, and takes the first one
  // exceeded. With 0, 5, 10, 15 a CINR of 12 gives 2, and 5 gives 0 because equality is not
  // enough. Entry 0 is never compared, and an empty table gives 0.
  for (size_t i = count; i-- > 1;)
    if (cinr > tableEntry(cinrTable, i)) return static_cast<int>(i);
  return 0;
}

int WiMAXDeviceController::barsFromRSSI() {
  if (rssiTable.size() == 0) loadRSSITable();
  const size_t count = rssiTable.size();
  if (count == 0) return 0;
  const int32_t rssi = mSignalStrength;
  int raw = 0;
  if (rssi >= tableEntry(rssiTable, count - 1)) {
    raw = static_cast<int>(count - 1);  // at or above the strongest entry: full bars
  } else if (rssi >= tableEntry(rssiTable, 0)) {
    // Finds the first entry above the reading. With -90, -80, -70, -60, -50 an RSSI of -75 stops
    // at index 2.
    for (size_t i = 1; i < count; ++i)
      if (rssi < tableEntry(rssiTable, i)) {
        raw = static_cast<int>(i);
        break;
      }
  }  // below the weakest entry: no bars
  // A table of one entry would make the divisor below zero.
  if (count == 1) return raw;
  // Stretches the index to the width of the meter: index 2 of five entries with 10 bars gives 2 *
  // 10 / 4 = 5. The CINR count is not scaled this way.
  return static_cast<int>(static_cast<float>(raw) * static_cast<float>(maxBars()) / static_cast<float>(count - 1));
}

int WiMAXDeviceController::maxBars() {
  int32_t states = 0;
  if (auto* c = app::Controller_Role<app::Controller_WiMAX_Services>())
    c->Get_Total_Abstract_States_For_Image_In_Panel("image:cdma grouping:GPRS Signal_Strength", &states);
  // One of the image's states shows no bars, so 5 states mean 4 bars. If the count stays 0, for
  // want of the role or of an answer, 10 is used.
  return states == 0 ? 10 : states - 1;
}

void WiMAXDeviceController::loadCiNRTable() {
  if (mDelegate) cinrTable = mDelegate->cinrLookupTable();
}

void WiMAXDeviceController::loadRSSITable() {
  if (mDelegate) rssiTable = mDelegate->rssiLookupTable();
}

// --- base station and roaming ------------------------------------------------------------------------------

void WiMAXDeviceController::setBSID(const std::optional<std::string>& bsid) {
  std::optional<std::string> old;
  {
    // Held only for the swap. The calls below run unlocked, since code they reach may read the
    // BSID and the mutex cannot be taken twice by one thread.
    std::lock_guard<std::mutex> lock(mBSIDLock);
    old = mBSID;
    mBSID = bsid;
  }
  if (!bsid) return;
  if (bsid->empty()) {
    // Clearing an already empty BSID must not reset the scan count: each failed search clears it
    // again, and the count towards the fallback to CDMA would never grow.
    if (!old || old->empty()) return;
    WM_Log("BSID Cleared");
    resetScanCount();
    return;
  }
  resetScanCount();
  display4gNotification();
}

std::string WiMAXDeviceController::BSID() {
  std::lock_guard<std::mutex> lock(mBSIDLock);
  return mBSID.value_or("");
}

void WiMAXDeviceController::setNAPID(uint32_t nap) {
  mNAPID = nap;
  bool roaming = false;
  if (mWimaxRoamingSupported && nap != 0) {
    fnd::Value profile;
    if (devices::ProfileManagerServices* pm = devices::ProfileManagerServices::shared())
      profile = pm->findProfileForTechnology("WiMAX", false);
    if (profile.isDictionary()) {
      const fnd::Value& naps = profile["napids"];
      fnd::Value::Array list;
      if (naps.isArray())
        list = *naps.array();
      else if (naps.isString())
        list.push_back(naps);
      else if (!naps.isNull())
        WM_Log(fmt::format("naps is a {}", naps.typeName()));
      if (!list.empty()) {
        bool match = false;
        for (const fnd::Value& entry : list) {
          const std::string text = entry.toString();
          if (text.empty()) continue;
          if (auto v = hexValue(text); v && *v == nap) {
            match = true;
            break;
          }
        }
        // Roaming needs a list to compare with: without a profile or its IDs the device counts as
        // at home. A NAP ID of 31 matches an entry "0x1F" and is not roaming.
        roaming = !match;
      }
    }
  }
  mIsRoaming = roaming;
}

void WiMAXDeviceController::clearBestBaseInfo() {
  std::memset(&mBestBaseInfo, 0, sizeof mBestBaseInfo);
  mValidBestBaseInfo = false;
  // A strength of 0 also sets both CINR values to 0. While a connect is in progress this call
  // leaves the signal as it is.
  setSignalWithRx(0, 0, 0);
}

// --- texts -----------------------------------------------------------------------------------------------

std::string WiMAXDeviceController::connectingStatusText() {
  auto* c = app::Controller_Role<app::Controller_Device_Services>();
  if (!c || c->Is_Skin_Choice_Product_Ostrowave()) return DeviceController::connectingStatusText();
  return devices::DeviceTexts::infoPlistText("SDS_Connecting_4G");
}

std::string WiMAXDeviceController::connectedStatusText() {
  return devices::DeviceTexts::infoPlistText("SDS_Connected_4G");
}

std::string WiMAXDeviceController::searchingStatusText(bool flag) {
  // The no-network text needs both a false flag and a signal seen before; every other case reads
  // as searching.
  const char* key = !flag && hasSeenSignal() ? "SDS_NoNetwork" : "SDS_Searching4G";
  return sdkStartingString(devices::DeviceTexts::infoPlistText(key));
}

}  // namespace wimax
