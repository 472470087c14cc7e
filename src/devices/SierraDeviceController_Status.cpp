// SierraDeviceController: the periodic poll, signal strength, roaming, the 4G indicator of the
// dual-mode model, the LED switch, the dormancy-disconnect timer, the CDMA and EV-DO status values,
// temperature, sleep and the count of SDK errors.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/SierraDeviceController.h"

namespace devices {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// Wait before the first dormancy check once a call status has come in; the checks after it follow
// at the shorter kDormancyRecheck.
constexpr double kDormancyAfterCallStatus = 15.0;
constexpr double kDormancyRecheck = 5.0;
// Errors that are still tolerated: counted from 0, the eleventh brings the count to 11 and sets
// off the reset in incrementErrorCount.
constexpr int kMostErrors = 10;
constexpr double kResetAfterErrorsDelay = 2.0;

}  // namespace

// --- poll

void SierraDeviceController::privatePeriodicTask() {
  // With the SDK not started, neither poll below may call into it.
  if (!isSDKStarted()) return;
  pollForSignalStrength();
  checkLEDState();
}

void SierraDeviceController::pollForSignalStrength() {
  std::uint16_t hdrState = 0;
  SwiGetHdrSrvState(&hdrState, 1000);
  // Starts from the last known value, so a failed call below publishes that value again instead of
  // a false 0.
  int strength = mSignalStrength;
  const bool ready = mDelegate && mDelegate->currentReadyDevice() == this;
  // States 0 and 1 use the plain RSSI call; from 2 on the combined record is read, which also
  // carries the HDR values.
  if (hdrState <= 1) {
    SWI_STRUCT_Rssi record{};
    const SWI_RCODE rc = SwiGetRssi(&record, 1000);
    if (rc != SWI_RCODE_OK) {
      showInfoString("Error calling SwiGetRssi.");
      showSierraResultCode(static_cast<std::int32_t>(rc));
      incrementErrorCount();
    } else {
      // The SDK gives the strength as a positive number, while the rest of the class compares
      // negative ones: 85 becomes -85.
      strength = -static_cast<int>(record.iRssi);
      if (ready) Log(fmt::format("SwiGetRssiEcio: {}", strength));
    }
  } else {
    SWI_STRUCT_RssiEcio record{};
    const SWI_RCODE rc = SwiGetRssiEcio(&record, 1000);
    if (rc != SWI_RCODE_OK) {
      showInfoString("Error calling SwiGetRssiEcio.");
      showSierraResultCode(static_cast<std::int32_t>(rc));
      incrementErrorCount();
    } else {
      if (ready)
        Log(fmt::format("SwiGetRssiEcio: {}, {}, [[{}]], {}", record.iEcio1x, record.iEcioHdr, record.iRssi,
                        record.iRssiHdr));
      // The strength comes from iRssi here too, so both branches feed the same scale; iRssiHdr is
      // only logged.
      strength = -static_cast<int>(record.iRssi);
    }
  }
  setSignalStrength(strength);
}

// The number passed in is ignored: setting the strength means measuring it again.
void SierraDeviceController::setSignalStrengthWithNumber(std::int64_t) { pollForSignalStrength(); }

bool SierraDeviceController::privateHasSignal() {
  // Without a delegate the limit is -105. The limit itself still counts as signal: -105 passes,
  // -106 does not.
  const int least = mDelegate ? mDelegate->minSignalStrength() : -105;
  return signalStrength() >= least;
}

// --- roaming

void SierraDeviceController::pollForRoamingStatus() {
  std::uint16_t status = 0;
  const SWI_RCODE rc = SwiGetRoamingStatus(&status, 1000);
  if (rc == SWI_RCODE_OK) {
    setRoamingStatusWithInt(status);
    return;
  }
  Log("NOTE : SwiGetRoamingStatus poll FAILED! (not ready in SDK at this insert stage?)");
  incrementErrorCount();
  // A failed poll is stored like the SDK's 0, so the indicator becomes 1 and does not keep an
  // older roaming value.
  setRoamingStatusWithInt(0);
}

// A missing status counts as 0 and therefore ends up as indicator value 1.
void SierraDeviceController::setRoamingStatus(const std::optional<std::int64_t>& status) {
  setRoamingStatusWithInt(static_cast<std::int32_t>(status.value_or(0)));
}

// Values other than 0 and 1 are stored unchanged; a negative one wraps in the unsigned field, so
// -1 becomes 4294967295.
void SierraDeviceController::setRoamingStatusWithInt(std::int32_t status) {
  // The SDK's 0 (home) and 1 (roaming) become the roaming indicator's 1 and 0.
  if (status == 0)
    mRoamingStatus = 1;
  else if (status == 1)
    mRoamingStatus = 0;
  else
    mRoamingStatus = static_cast<std::uint32_t>(status);
}

// --- 4G indicator

void SierraDeviceController::checkLEDState() {
  // The indicator shows the state of the sibling device, which only the delegate can find, so
  // without a delegate or sibling the LED is left alone.
  if (!supportsDualMode() || !mDelegate) return;
  DeviceController* other = mDelegate->findSiblingDevice(this);
  if (!other) return;
  const int state = other->connectionState();
  int mode = 0;
  if (isWiMAXEnabled()) {
    switch (state) {
      case kStateIdle: case kStateConnecting: case kStateAuthentication: case kStateGettingIP:
        mode = 3;
        break;
      case kStateConnected:
        mode = 4;
        break;
      case kStateDisconnecting: case kStateDisconnected: case kStateSDKStartup: case kStateSDKShutdown:
      case kStateNotReady:
        mode = 1;
        break;
      case kStateSearchingForNetwork:
        mode = 2;
        break;
      default:
        // A state not listed above leaves the LED in its last mode.
        return;
    }
  } else if (other->isDoingLowPowerScan()) {
    // The low-power scan is tested before the idle state, so a sibling that is idle and scanning
    // gives 5, not 3.
    mode = 5;
  } else if (state == kStateIdle) {
    mode = 3;
  } else {
    return;
  }
  if (mode == mLastLEDMode) return;
  // An enabled device has its LED changed only while the call is dormant. As the mode is not yet
  // recorded here, a change held back is tried again at the next poll.
  if (mDeviceEnabled && !isCallDormant()) return;
  mLastLEDMode = mode;
  const SWI_RCODE rc = SwiSetWimaxOperatingMode(static_cast<std::uint32_t>(mode), 1000);
  Log(fmt::format("Set Wimax Operating Mode LED to State: {}, result: {}", mode, rc));
}

// --- LED switch

bool SierraDeviceController::hasLED() {
  // These models report no LED without the SDK being asked.
  if (supportsDualModeWhileUnlocked()) return false;
  std::uint32_t features = 0;
  bool has = false;
  if (SwiGetGeneralFeatureSupport(&features, 1000) == SWI_RCODE_OK) {
    // This feature bit decides between the record call and the single-byte call; isLED_Enabled and
    // setLED_Enabled make the same choice. The LED counts as present when the read succeeds,
    // whatever value it returns.
    if (features & 0x4) {
      SWI_STRUCT_LedEnable record{};
      has = SwiGetLEDEnableEx(&record, 1000) == SWI_RCODE_OK;
    } else {
      std::uint8_t enabled = 0;
      has = SwiGetLEDEnable(&enabled, 1000) == SWI_RCODE_OK;
    }
  }
  Log(fmt::format("hasLED: {}", has ? 1 : 0));
  return has;
}

// Any failed SDK call reads as off. With the record call only the first entry decides.
bool SierraDeviceController::isLED_Enabled() {
  std::uint32_t features = 0;
  bool on = false;
  if (SwiGetGeneralFeatureSupport(&features, 1000) == SWI_RCODE_OK) {
    if (features & 0x4) {
      SWI_STRUCT_LedEnable record{};
      on = SwiGetLEDEnableEx(&record, 1000) == SWI_RCODE_OK && record.bEnable[0] != 0;
    } else {
      std::uint8_t enabled = 0;
      on = SwiGetLEDEnable(&enabled, 1000) == SWI_RCODE_OK && enabled != 0;
    }
  }
  Log(fmt::format("isLED_Enabled: {}", on ? 1 : 0));
  return on;
}

void SierraDeviceController::setLED_Enabled(bool enabled) {
  std::uint32_t features = 0;
  if (SwiGetGeneralFeatureSupport(&features, 1000) != SWI_RCODE_OK) return;
  int logged = enabled ? 1 : 0;
  SWI_RCODE rc = SWI_RCODE_OK;
  if (features & 0x4) {
    SWI_STRUCT_LedEnable record{};
    // Fills the whole array, so all entries switch together, including the first, which
    // isLED_Enabled reads.
    std::memset(record.bEnable, enabled ? 1 : 0, sizeof record.bEnable);
    rc = SwiSetLEDEnableEx(&record, 1000);
    if (rc == SWI_RCODE_OK && record.bEnable[0] != 0) logged = 1;
  } else {
    rc = SwiSetLEDEnable(enabled ? 1 : 0, 1000);
  }
  Log(fmt::format("SwiSetLEDEnable set to: {}", logged));
  Log(fmt::format("SwiSetLEDEnable result: {}", rc));
  // Called for its log line, which shows the state the device reports after the change; the
  // returned value is not needed.
  isLED_Enabled();
}

// --- dormancy

void SierraDeviceController::changeDormantState(bool dormant) {
  setCallDormant(dormant);
  // No mode has the value -1, so the next checkLEDState no longer takes an unchanged mode for
  // already sent.
  mLastLEDMode = -1;
}

void SierraDeviceController::installDormancyDisconnectTimer(bool afterCallStatus) {
  // Clearing first keeps at most one check pending, and leaves none when the device is not
  // connected.
  clearDormancyDisconnectTimer();
  if (!isConnected()) return;
  mDormancyDisconnectTimer = scheduleTimer(afterCallStatus ? kDormancyAfterCallStatus : kDormancyRecheck, false,
                                           [this] { dormancyDisconnect(); }, fnd::Mode::Default());
}

void SierraDeviceController::clearDormancyDisconnectTimer() { invalidateTimer(mDormancyDisconnectTimer); }

// Keeps checking until the call is dormant or the connection has gone. If a call turns dormant 17
// seconds after its status, the check at 15 finds it active and the one at 20 disconnects.
void SierraDeviceController::dormancyDisconnect() {
  clearDormancyDisconnectTimer();
  if (!isConnected()) return;
  if (!isCallDormant()) {
    installDormancyDisconnectTimer(false);
    return;
  }
  disconnect();
}

// --- sleep, temperature, errors

bool SierraDeviceController::sleepDevice() {
  switch3gOff();
  return DeviceController::sleepDevice();
}

int SierraDeviceController::temperature() {
  // Stays -1 when the SDK writes no reading.
  std::int32_t celsius = -1;
  SwiGetTemperature(&celsius, 1000);
  return celsius;
}

void SierraDeviceController::incrementErrorCount() {
  // While errors are ignored they are neither counted nor logged, so they cannot lead to a reset
  // later.
  if (mIgnoreErrors) return;
  ++mErrorCount;
  Log(fmt::format("Sierra Error Count: {}", mErrorCount));
  if (mErrorCount <= kMostErrors) return;
  Log("Too Many Errors, Resetting Device");
  // Starting again below zero keeps errors that arrive during the delay from scheduling a second
  // reset at once: from -1 it takes twelve more to reach 11.
  mErrorCount = -1;
  // The reset follows two seconds later on the loop (the loop is not held meanwhile).
  performAfterDelay(kResetAfterErrorsDelay, [this] { resetDevice(); });
}

// --- CDMA and EV-DO values

int SierraDeviceController::getServicePilotCount() {
  // Fills the member record that getServicePilotChannel reads, so this has to run before pilots
  // are asked for by index. The size field is set after the clearing, which would otherwise wipe
  // it.
  std::memset(&mActiveSet, 0, sizeof mActiveSet);
  mActiveSet.sizeStruct = sizeof mActiveSet;
  if (SwiGetTechActiveSet(&mActiveSet, 1000) != SWI_RCODE_OK) {
    mActiveSet.nCount = 0;
    return 0;
  }
  // The count is held to 6 so that an index below it stays within the entries that are used.
  mActiveSet.nCount = std::min<std::uint32_t>(mActiveSet.nCount, 6);
  return static_cast<int>(mActiveSet.nCount);
}

void SierraDeviceController::getServicePilotChannel(int& channel, int& PN, int& signal, int forIndex) {
  channel = getChannel();
  // An index outside the last fetched set gives PN and signal 0; the channel has been filled in by
  // then. The cast is reached only for indexes that are not negative.
  if (forIndex < 0 || static_cast<std::uint32_t>(forIndex) >= std::min<std::uint32_t>(mActiveSet.nCount, 6)) {
    PN = 0;
    signal = 0;
    return;
  }
  PN = mActiveSet.ActiveSet[forIndex].iPilot;
  signal = mActiveSet.ActiveSet[forIndex].iEcio;
}

int SierraDeviceController::getPN() {
  // Uses a record of its own, so the set kept for getServicePilotChannel does not change.
  SWI_STRUCT_TechActiveSet set{};
  set.sizeStruct = sizeof set;
  if (SwiGetTechActiveSet(&set, 1000) != SWI_RCODE_OK || set.nCount == 0) return 0;
  return set.ActiveSet[0].iPilot;
}

int SierraDeviceController::getChannel() {
  std::uint32_t channel = 0;
  SwiGetChannelNumber(&channel, 1000);
  return static_cast<int>(channel);
}

int SierraDeviceController::getNID() {
  std::uint16_t nid = 0;
  SwiGetTechNID(&nid, 1000);
  return nid;
}

int SierraDeviceController::getPacketZoneID() {
  std::uint16_t zone = 0;
  SwiGetTechPacketZone(&zone, 1000);
  return zone;
}

int SierraDeviceController::getStationClassMark() {
  std::uint8_t mark = 0;
  SwiGetStationClassMark(&mark, 1000);
  return mark;
}

int SierraDeviceController::getSlotCycleIndex() {
  // 65535 is returned when the SDK writes no value; getAccessOverloadClass does the same.
  std::uint16_t sci = 65535;
  SwiPstGetSci(&sci, 1000);
  return sci;
}

int SierraDeviceController::getAccessOverloadClass() {
  std::uint16_t accolc = 65535;
  SwiPstGetAccolc(0, &accolc, 1000);
  return accolc;
}

std::uint64_t SierraDeviceController::getLifetimeBytes() {
  std::uint32_t sent = 0, received = 0;
  if (SwiGetCumulativeByteCounter(&sent, &received, 1000) != SWI_RCODE_OK) return 0;
  return static_cast<std::uint32_t>(sent + received);
}

int SierraDeviceController::getMACIndex() {
  SWI_STRUCT_TechHdrMacIndex record{};
  record.sizeStruct = sizeof record;
  const SWI_RCODE rc = SwiGetTechHdrMacIndex(&record, 1000);
  if (rc != SWI_RCODE_OK) {
    app::Console_Log(fmt::format("SERIOUS WARNING : SwiGetTechHdrMacIndex error: {}", rc));
    return 0;
  }
  // A successful call is not enough: the index counts only if the record marks it as available.
  // Both failures return 0.
  if (!record.bMacIndexAvailable) {
    app::Console_Log(fmt::format(
        "SERIOUS WARNING : SwiGetTechHdrMacIndex had no error, but indexStruct.mac_index_available is 0, mac index: {}",
        record.nMacIndex));
    return 0;
  }
  return record.nMacIndex;
}

int SierraDeviceController::getFrameErrorRate() {
  std::uint32_t errors = 0, frames = 0;
  // No frames gives 0 before the division below could divide by zero.
  if (SwiGetTechFrame(&errors, &frames, 1000) != SWI_RCODE_OK || frames == 0) return 0;
  // The rate is in ten-thousandths, then capped at 100: 3 errors in 1000 frames give 30, while 20
  // in 1000 give 200 and return 100.
  const std::uint32_t rate = static_cast<std::uint32_t>(errors * 10000u) / frames;
  if (static_cast<std::int32_t>(rate) < 0) return 0;
  return static_cast<int>(std::min<std::uint32_t>(rate, 100));
}

int SierraDeviceController::systemID() {
  std::uint16_t sid = 65535;
  // The SDK is asked only between its start and its shutdown; outside that time the answer is
  // 65535.
  if (isSDKStarted() && !isShuttingDownSDK()) SwiGetTechSID(&sid, 1000);
  return sid;
}

int SierraDeviceController::homeSystemID() {
  SWI_STRUCT_HomeSidNid record{};
  if (SwiPstGetHomeSidNid(0, &record, 1000) != SWI_RCODE_OK) return -1;
  return record.nHomeSid;
}

int SierraDeviceController::homeCarrierID() {
  std::int32_t carrier = -1;
  // A failure also counts towards the device reset.
  if (SwiGetCarrierID(&carrier, 1000) != SWI_RCODE_OK) incrementErrorCount();
  return carrier;
}

std::string SierraDeviceController::getUAT1024() {
  fnd::Value::Array parts;
  {
    // The lock covers only the copying into numbers; the conversion afterwards works on that copy.
    // Text that does not start with a number becomes 0.
    std::lock_guard lock(mUATIMutex);
    for (const auto& b : mUATIData) parts.push_back(fnd::Value(static_cast<std::int64_t>(std::strtoul(b.c_str(), nullptr, 10))));
  }
  return getUAT1024FromArray(fnd::Value(std::move(parts)));
}

void SierraDeviceController::setUAT1024(std::vector<std::string> bytes) {
  std::lock_guard lock(mUATIMutex);
  mUATIData = std::move(bytes);
}

}  // namespace devices
