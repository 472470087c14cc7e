// The sync, sync-down and frame-ratio requests of the connect road that the search, the wake-up and
// the carrier scanner use, and the sync state the chip reports back.
#include <cmath>

#include <fmt/format.h>

#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Link_Diagnostics.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

namespace {

// Names the value in the request and is matched again in callbackTYPE_MIB, so both sides must use
// the same number.
constexpr uint32_t kFrameRatioMib = 1495;

WiMAXDeviceController* currentController() { return dynamic_cast<WiMAXDeviceController*>(gWiMAXDevice.load()); }

}  // namespace

int32_t WiMAXDeviceController::WM_Sync(float frequency, int32_t preamble, int32_t bandwidth) {
  WiMAXDeviceController* current = currentController();
  if (!current) return -1;
  uint8_t payload[64] = {};
  // Converts MHz to whole kHz, so 2600.5 becomes 2600500. The range is checked before the cast
  // because converting a double that does not fit uint32_t is undefined; zero, negative and NaN
  // input give 0.
  const double khz = std::floor(static_cast<double>(frequency) * 1000.0);
  uint32_t value = 0;
  if (khz >= 4294967296.0)
    value = 0xFFFFFFFFu;
  else if (khz > 0)
    value = static_cast<uint32_t>(khz);
  // The payload order is frequency, bandwidth, preamble, which differs from the parameter order.
  WM_PutU32(payload, 0, value);
  WM_PutU32(payload, 4, static_cast<uint32_t>(bandwidth));
  WM_PutU32(payload, 8, static_cast<uint32_t>(preamble));
  const int32_t result = WM_SendRequest("WM_Sync", current->getWiMAXDevice(), TYPE_NETWORK_ENTRY, 1, payload, sizeof payload);
  // While the pending flag is set, syncToBSWithFrequency drops new requests.
  // callbackTYPE_NETWORK_ENTRY clears it when the device reports the outcome.
  if (result == 0 || result == -29) current->setSyncPending(true);
  if (result == -29) current->WM_SyncDown();
  return result;
}

int32_t WiMAXDeviceController::WM_SyncDown() {
  WiMAXDeviceController* current = currentController();
  if (!current) return -1;
  WM_Log("Start SyncDown");
  return WM_SendRequest("WM_SyncDown", current->getWiMAXDevice(), TYPE_SYNC_DOWN, 1);
}

int32_t WiMAXDeviceController::WM_Disconnect() {
  WiMAXDeviceController* current = currentController();
  if (!current) return -1;
  current->stopIPMonitorTimer();
  current->stopConnectionTimeout();
  return current->WM_SyncDown();
}

void WiMAXDeviceController::syncToBSWithFrequency(float frequency, int32_t preamble, int32_t bandwidth) {
  // A request made during a pending sync is dropped, not queued, and the caller is not told.
  if (syncPending()) return;
  WM_Sync(frequency, preamble, bandwidth);
}

uint32_t WiMAXDeviceController::basebandFrameRatio() {
  // Set to "unknown" before asking, so a ratio from an earlier request is not returned as the new
  // one. callbackTYPE_MIB fills in the answer; if it has not come by the return, the caller gets
  // 0xFFFFFFFF.
  mBasebandFrameRatio = 0xFFFFFFFFu;
  if (isSynced() && isSDKStarted()) {
    uint8_t payload[27] = {};
    WM_PutU32(payload, 0, kFrameRatioMib);
    payload[21] = 27;
    if (WM_SendRequest("[WiMAXDeviceController basebandFrameRatio]", getWiMAXDevice(), TYPE_MIB, 2, payload,
                       sizeof payload) != 0)
      mBasebandFrameRatio = 0xFFFFFFFFu;
  }
  return mBasebandFrameRatio;
}

void WiMAXDeviceController::callbackTYPE_MIB(const fnd::Bytes& m) {
  callbackDefault(m);
  uint32_t id = 0, length = 0, value = 0;
  // Only the low 16 bits of the identifier are compared; the high bits of the answer are ignored.
  if (WM_MessageSubtype(m) != 2 || !WM_ReadU32(m, 4, id) || (id & 0xFFFF) != kFrameRatioMib) return;
  if (WM_ReadU32(m, 4 + 21, length) && length >= 4 && WM_ReadU32(m, 4 + 26, value)) mBasebandFrameRatio = value;
}

void WiMAXDeviceController::callbackTYPE_NETWORK_ENTRY(const fnd::Bytes& m) {
  callbackDefault(m);
  const uint16_t subtype = WM_MessageSubtype(m);
  uint32_t status = 0;
  switch (subtype) {
    case 1:
      if (!WM_ReadU32(m, 4, status)) {
        WM_Log(fmt::format("TYPE_NETWORK_ENTRY : answer of {} bytes is too short", m.size()));
        return;
      }
      if (status == 0) {
        dumpSyncStatusInfo(m.data() + 4, m.size() - 4);
        setIsSynced(true);
        setSyncPending(false);
      } else if (status == 1) {
        // Cleared before the disconnect, so that the reconnect queued below does not find the
        // failed sync still pending.
        setSyncPending(false);
        WM_Disconnect();
        performOnMainThread([this] {
          if (mDelegate) mDelegate->queueReconnectAttempt();
        });
      }
      // Runs for every complete answer, whatever its status; a truncated one has returned above.
      performOnMainThread([this] { stopWaitForWake(); });
      return;
    case 2:
      NetEntryExitResponseLog(m.data(), m.size());
      if (!WM_ReadU32(m, 4, status)) return;
      dumpNetStatusCode(status);
      if (status == 3) {
        setIsSynced(false);
        setSyncPending(false);
      }
      return;
    case 5:
      if (m.size() > 4) dumpModemStateInfo(m.data() + 4, m.size() - 4);
      return;
    default:
      WM_Log(fmt::format("TYPE_NETWORK_ENTRY : Subtype {}", subtype));
      NetEntryExitResponseLog(m.data(), m.size());
      return;
  }
}

}  // namespace wimax
