// Statistics, device information, temperature and shutdown requests, the statistics indication and
// the neighbourhood dump.
#include <fmt/format.h>

#include "foundation/Strings.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Link_Diagnostics.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

// What one statistics indication reports.
struct WiMAXDeviceController::Statistics_Sample {
  std::string station;  // the serving station's six ID bytes as hex text
  int32_t rssi = 0, cinr = 0, tx = 0;
  uint32_t bytesFromHost = 0, bytesToHost = 0;
  uint32_t packetsSent = 0, packetsReceived = 0;
  uint32_t framesInError = 0, framesReceived = 0;
  uint32_t downlinkRate = 0, uplinkRate = 0;
};

namespace {

// Sent to the device as the period of its statistics indications; startStatsTimer creates no timer
// on this side.
constexpr uint32_t kStatsPeriod = 3000;
// The indication must hold every field the handler reads (the uplink rate ends at payload 964).
constexpr size_t kStatisticsMinimum = 4 + stats::kULRate + 4;

// Packs one 32-bit value as a four-byte payload and returns the result of WM_SendRequest
// unchanged.
int32_t send32(const char* name, int32_t device, uint16_t type, uint16_t subtype, uint32_t value) {
  uint8_t payload[4];
  WM_PutU32(payload, 0, value);
  return WM_SendRequest(name, device, type, subtype, payload, 4);
}

}  // namespace

// --- requests -------------------------------------------------------------------------------------------

void WiMAXDeviceController::startStatsInfo(long period) {
  if (!isSDKStarted() || mSleeping) return;
  // The period travels as 32 bits, so a negative value wraps: -1 is sent as 4294967295, while the
  // log line below still shows -1.
  const int32_t result =
      send32("startStatsInfo", getWiMAXDevice(), TYPE_STATISTICS, 1, static_cast<uint32_t>(period));
  WM_Log(fmt::format("start TYPE_STATISTICS, period: {} result = {}", period, result));
}

void WiMAXDeviceController::startStatsInfoWithNSNumber(const fnd::Value& number) {
  // A null number sends nothing at all. It is not read as 0, because period 0 is the message
  // stopStatsInfo sends.
  if (!isSDKStarted() || mSleeping || number.isNull()) return;
  const long period = static_cast<long>(number.toInteger());
  const int32_t result =
      send32("startStatsInfoWithNSNumber", getWiMAXDevice(), TYPE_STATISTICS, 1, static_cast<uint32_t>(period));
  WM_Log(fmt::format("start TYPE_STATISTICS, period: {} result = {}", period, result));
}

void WiMAXDeviceController::stopStatsInfo() {
  if (!isSDKStarted() || mSleeping) return;
  // Stopping is the start message with period 0; there is no subtype of its own for it.
  const int32_t result = send32("stopStatsInfo", getWiMAXDevice(), TYPE_STATISTICS, 1, 0);
  WM_Log(fmt::format("stop TYPE_STATISTICS, result = {}", result));
}

void WiMAXDeviceController::requestStatsInfo() {
  if (!isSDKStarted() || mSleeping) return;
  send32("requestStatsInfo", getWiMAXDevice(), TYPE_STATISTICS, 1, 0);
}

void WiMAXDeviceController::resetStatsInfo() {
  if (!isSDKStarted() || mSleeping) return;
  // Subtype 2 is the reset; its answer comes back through callbackTYPE_STATISTICS under the same
  // subtype.
  const int32_t result = send32("resetStatsInfo", getWiMAXDevice(), TYPE_STATISTICS, 2, 0);
  WM_Log(fmt::format("reset TYPE_STATISTICS, result = {}", result));
}

void WiMAXDeviceController::requestSSInfo() {
  // Asked while no device is open (the credential sources ask during the open itself, before its
  // handle is known, and again while the device closes): there is no one to ask. The start asks for
  // the SS info itself once the device is open.
  if (getWiMAXDevice() == 0) return;
  WM_SendRequest("requestSSInfo, SUBTYPE_SS_INFO_REQ", getWiMAXDevice(), TYPE_SS_INFO, 1);
  WM_SendRequest("requestSSInfo, SUBTYPE_SS_EEPROM_INFO_REQ", getWiMAXDevice(), TYPE_SS_INFO, 2);
}

// Sends a request and at once returns what mTemperature holds. Nothing here waits for an answer,
// so the value can stem from an earlier one. The device is found through gWiMAXDevice, with handle
// 0 when that is not a WiMAXDeviceController.
int WiMAXDeviceController::temperature() {
  auto* current = dynamic_cast<WiMAXDeviceController*>(gWiMAXDevice.load());
  WM_SendRequest("[WiMAXDeviceController temperature]", current ? current->getWiMAXDevice() : 0, TYPE_DEVICE_CONFIG, 3);
  return static_cast<int>(mTemperature.load());
}

void WiMAXDeviceController::requestShutdownStatus() {
  // Unlike the statistics requests, the shutdown requests are not held back by mSleeping.
  if (!isSDKStarted()) return;
  WM_SendRequest("requestShutdownStatus", getWiMAXDevice(), TYPE_SHUTDOWN, 5);
}

void WiMAXDeviceController::requestShutdown() {
  if (!isSDKStarted()) return;
  WM_SendRequest("requestShutdown", getWiMAXDevice(), TYPE_SHUTDOWN, 1);
  // The station's identity is cleared whatever the request returned. With an empty BSID,
  // applyStatistics accepts signal readings from whichever station reports next.
  setBSID(std::string());
  setNAPID(0);
  setPreamble(0);
}

void WiMAXDeviceController::startStatsTimer() { startStatsInfoWithNSNumber(fnd::Value(static_cast<int64_t>(kStatsPeriod))); }

void WiMAXDeviceController::stopStatsTimer() { stopStatsInfo(); }

void WiMAXDeviceController::statsTimer() {
  // No statistics are asked for while a connection is being set up (connecting, authenticating or
  // getting an IP address); in other states the call becomes one request.
  const int state = connectionState();
  if (state == devices::kStateConnecting || state == devices::kStateAuthentication || state == devices::kStateGettingIP)
    return;
  requestStatsInfo();
}

// --- the statistics indication ------------------------------------------------------------------------

void WiMAXDeviceController::callbackTYPE_STATISTICS(const fnd::Bytes& m) {
  callbackDefault(m);
  const uint16_t subtype = WM_MessageSubtype(m);
  if (subtype == 2) {
    WM_Log("SUBTYPE_STATISTICS_RESET_CONTROL_RESP");
    uint32_t status = 0;
    // The payload starts after the four-byte header, so the status is the word at message offset
    // 4. A message that ends earlier is logged and dropped.
    if (!WM_ReadU32(m, 4, status)) {
      WM_Log(fmt::format("TYPE_STATISTICS : answer of {} bytes is too short", m.size()));
      return;
    }
    WM_StatisticsResetControlResponse(status);
    return;
  }
  if (subtype != 1) {
    WM_Log("UNHANDLED STATISTICS RESPONSE MESSAGE SUB-TYPE");
    return;
  }
  // This one check covers the reads below, including the raw byte accesses that do not test the
  // length themselves. With the uplink rate ending at payload 964, a message needs at least 968
  // bytes.
  if (m.size() < kStatisticsMinimum) {
    WM_Log(fmt::format("TYPE_STATISTICS : indication of {} bytes is too short", m.size()));
    return;
  }
  // Takes payload offsets and adds the header: the uplink rate at payload 960 is read from message
  // bytes 964 to 967.
  auto u32 = [&](size_t payloadOffset) {
    uint32_t v = 0;
    WM_ReadU32(m, 4 + payloadOffset, v);
    return v;
  };
  Statistics_Sample s;
  const uint8_t* b = m.data() + 4 + stats::kBSID;
  // Gives twelve uppercase digits without separators. applyStatistics compares this text exactly,
  // so case and padding matter.
  s.station = fmt::format("{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}", b[0], b[1], b[2], b[3], b[4], b[5]);
  s.rssi = static_cast<int32_t>(u32(stats::kCurrentRssi));
  s.cinr = static_cast<int32_t>(u32(stats::kCurrentCinr));
  // The transmit power is a single signed byte; the cast keeps its sign, so 0xF6 becomes -10 and
  // not 246.
  s.tx = static_cast<int8_t>(m[4 + stats::kTxPower]);
  s.bytesFromHost = u32(stats::kBytesFromHost);
  s.bytesToHost = u32(stats::kBytesToHost);
  s.packetsSent = u32(stats::kControlPktsToHost) + u32(stats::kManagementPktsTransmitted);
  s.packetsReceived = u32(stats::kControlPktsFromHost) + u32(stats::kManagementPktsRecieved);
  s.framesInError = u32(stats::kFramesInError);
  s.framesReceived = u32(stats::kFramesReceived);
  s.downlinkRate = u32(stats::kDLRate);
  s.uplinkRate = u32(stats::kULRate);
  // The sample is captured by value because the task runs later on the main thread, when the
  // message may be gone.
  performOnMainThread([this, s] { applyStatistics(s); });
}

void WiMAXDeviceController::applyStatistics(const Statistics_Sample& s) {
  const std::string bsid = BSID();
  // Compares only the end of the stored BSID, which may be longer than the six reported bytes:
  // "0000001A2B3C4D5E" matches station "001A2B3C4D5E".
  const bool sameStation = bsid.size() >= s.station.size() &&
                           bsid.compare(bsid.size() - s.station.size(), s.station.size(), s.station) == 0;
  if (!mHasHadSignal || sameStation || bsid.empty()) setSignalWithRx(s.rssi, s.tx, s.cinr);

  // Until the connection is up, the baselines follow the device's counters, so the byte counts
  // stay at 0. Once connected they stand still: with a baseline of 1000, a counter of 1500 gives
  // 500 bytes for this connection.
  if (connectionState() != devices::kStateConnected) {
    setBaselineBytesSent(s.bytesFromHost);
    setBaselineBytesReceived(s.bytesToHost);
  }
  // A counter that has fallen below its baseline gives 0; the plain unsigned subtraction would
  // wrap to a huge count.
  setBytesSent(baselineBytesSent() < s.bytesFromHost ? s.bytesFromHost - baselineBytesSent() : 0);
  setBytesReceived(baselineBytesReceived() < s.bytesToHost ? s.bytesToHost - baselineBytesReceived() : 0);
  mPacketsSent = s.packetsSent;
  mPacketsReceived = s.packetsReceived;
  mFramesInError = s.framesInError;
  mFramesReceived = s.framesReceived;
  mDownlinkRate = s.downlinkRate;
  mUplinkRate = s.uplinkRate;

  const std::string current = BSID();
  // False means the scanner has no entry for this BSID; that is logged and no entry is added.
  if (mScanner && !current.empty() && !mScanner->updateBaseStationSignal(current, s.rssi, s.cinr))
    WM_Log(fnd::substitute("Connected BSID %@ not in list", current));

  if (connectionState() != devices::kStateConnecting && mUseCustomThresholdValues) testExitCriteria();
}

// --- the neighbourhood ---------------------------------------------------------------------------------

void WiMAXDeviceController::dumpNeighborhood() {
  // The qualifier is needed: inside the class the bare name finds this member and hides the free
  // function.
  if (mScanner) wimax::dumpNeighborhood(mScanner->baseStationsFromAllScans());
}

fnd::Value WiMAXDeviceController::baseStationArray() {
  dumpNeighborhood();
  fnd::Value::Array stations;
  if (mScanner) {
    // This is a copy, so the loop runs without the scanner's lock. The array keeps the station
    // dictionaries but drops the keys they were stored under; without a scanner it is empty.
    const fnd::Value all = mScanner->baseStationsFromAllScans();
    if (all.isDictionary())
      for (const auto& [id, station] : *all.dictionary()) stations.push_back(station);
  }
  return fnd::Value(std::move(stations));
}

}  // namespace wimax
