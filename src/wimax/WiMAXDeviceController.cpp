/*
 * Builds and tears down the WiMAX controller, passes modem-wide questions such as GPS, lock and
 * work mode to a paired 3G controller when one is found, and decodes several of the chip's
 * answers. The constructor registers one handler per message type; each handler receives the raw
 * bytes and checks the subtype or length before it uses them. The identity answer is parsed into a
 * local structure first and then applied on the controller's loop, while the temperature and
 * shutdown flag are atomics stored directly. Search and tracking messages go on to the scanner,
 * but only while it is scanning.
 */
#include "wimax/WiMAXDeviceController.h"

#include <cstring>

#include <fmt/format.h>

#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"
#include "sim/wimaxapi/WiMaxApi.h"
#include "wimax/WiMAX_Link_Diagnostics.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

// The identity fields of one SS information answer.
struct WiMAXDeviceController::SS_Identity {
  std::string firmware, driver, library, baseband, rf, macVersion, mac, macAscii, calibration;
  bool calibrated = false;
  uint8_t macRaw[6] = {};
};

namespace {

constexpr size_t kSSInfoMessageSize = 181;  // the answer's fields end with the byte at 180

}  // namespace

// The handlers capture this, so they must not run once destruction has begun; the destructor
// closes the device for that reason.
WiMAXDeviceController::WiMAXDeviceController(fnd::RunLoop* loop) : DeviceController(loop) {
  initBeceemCallbackTypeNames();
  addCallback("callbackTYPE_NETWORK_SEARCH:", [this](const fnd::Bytes& m) { callbackTYPE_NETWORK_SEARCH(m); });
  addCallback("callbackTYPE_NETWORK_ENTRY:", [this](const fnd::Bytes& m) { callbackTYPE_NETWORK_ENTRY(m); });
  addCallback("callbackTYPE_SS_INFO:", [this](const fnd::Bytes& m) { callbackTYPE_SS_INFO(m); });
  addCallback("callbackTYPE_DEVICE_CONFIG:", [this](const fnd::Bytes& m) { callbackTYPE_DEVICE_CONFIG(m); });
  addCallback("callbackTYPE_STATISTICS:", [this](const fnd::Bytes& m) { callbackTYPE_STATISTICS(m); });
  addCallback("callbackTYPE_IDLE_MODE:", [this](const fnd::Bytes& m) { callbackTYPE_IDLE_MODE(m); });
  addCallback("callbackTYPE_MIB:", [this](const fnd::Bytes& m) { callbackTYPE_MIB(m); });
  addCallback("callbackTYPE_SET_WIMAX_OPTIONS:", [this](const fnd::Bytes& m) { callbackTYPE_SET_WIMAX_OPTIONS(m); });
  addCallback("callbackTYPE_SHUTDOWN:", [this](const fnd::Bytes& m) { callbackTYPE_SHUTDOWN(m); });
  addCallback("callbackTYPE_OMADM:", [this](const fnd::Bytes& m) { callbackTYPE_OMADM(m); });
  addCallback("callbackTYPE_CID_TRACKING_LOG_CONTROL:",
              [this](const fnd::Bytes& m) { callbackTYPE_CID_TRACKING_LOG_CONTROL(m); });
  initScanner();

  mManufacturerShortName = "4G WiMAX";
  mCiNR = -32;
  mOldCiNR = -32;
  resetBaselineValues();
  mFallBackSearchLimit = 5;
  // The four thresholds and the exit duration are copied from the settings here, so the fields do
  // not follow a later settings change by themselves; the threshold setters overwrite the copies.
  mCinrThreshold = static_cast<int32_t>(sal::NQLSettings::customEntryCINR().toInteger());
  mRssiThreshold = static_cast<int32_t>(sal::NQLSettings::customEntryRSSI().toInteger());
  mRssiExitThreshold = static_cast<int32_t>(sal::NQLSettings::customExitRSSI().toInteger());
  mCinrExitThreshold = static_cast<int32_t>(sal::NQLSettings::customExitCINR().toInteger());
  mExitTimerDuration = static_cast<float>(sal::NQLSettings::customExitTimerDuration().toReal());
}

WiMAXDeviceController::~WiMAXDeviceController() {
  // No handler may run on a controller that is going away: the device it still holds open is
  // closed (no callback runs once the close has returned).
  if (gWiMAXDevice.load() == static_cast<WiMAX_Callback_Target*>(this)) gWiMAXDevice = nullptr;
  if (mWiMAXDevice != 0) {
    // The handle is zeroed before the close, so getWiMAXDevice() already answers 0 while the close
    // is running.
    mWiMAXDevice = 0;
    CloseWiMAXDevice();
  }
  stopObservingScanner();
  stopNetworkSearchTimer();
  if (mScanner) {
    mScanner->stopScan();
    // The scanner is held by a shared pointer and may outlive this controller if another holder
    // remains. Its pointer back to the owner therefore has to be cleared before the reference is
    // dropped.
    mScanner->setOwner(nullptr);
  }
  mScanner.reset();
}

// Answers null when there is no delegate or when the delegate lacks the WiMAX operations, so
// callers must test the result.
devices::WiMAX_Device_Manager_Services* WiMAXDeviceController::wimaxManager() {
  return dynamic_cast<devices::WiMAX_Device_Manager_Services*>(mDelegate);
}

// --- sibling 3G controller ------------------------------------------------------------------------------

devices::DeviceController* WiMAXDeviceController::siblingDeviceController() {
  if (mDualModeDevice) return mDualModeDevice;
  if (mProductID != 0) findDualModeDevice();
  return mDualModeDevice;
}

void WiMAXDeviceController::findDualModeDevice() {
  // Without a WiMAX-capable manager the cached sibling stays as it was; with one, the search
  // result replaces it, even if that result is null.
  if (devices::WiMAX_Device_Manager_Services* m = wimaxManager())
    mDualModeDevice = m->findDualModeDeviceForDeviceUsingProductID(mProductID, true);
}

bool WiMAXDeviceController::shouldAllowStartingSDK() {
  devices::DeviceController* sibling = siblingDeviceController();
  // The start is held back in one case only: a sibling exists, its SDK is not yet started
  // internally, and it demands that the 3G side start first.
  return !sibling || sibling->isSDKStartedInternally() || !sibling->alwaysStart3GSideFirst();
}

void WiMAXDeviceController::setDevicePulled() {
  DeviceController::setDevicePulled();
  if (devices::DeviceController* sibling = siblingDeviceController()) sibling->setDevicePulled();
}

int WiMAXDeviceController::workMode() {
  devices::DeviceController* s = siblingDeviceController();
  return s ? s->workMode() : DeviceController::workMode();
}

int WiMAXDeviceController::deviceTrueWorkMode() {
  devices::DeviceController* s = siblingDeviceController();
  return s ? s->deviceTrueWorkMode() : DeviceController::deviceTrueWorkMode();
}

bool WiMAXDeviceController::isModemLocked() {
  devices::DeviceController* s = siblingDeviceController();
  return s ? s->isModemLocked() : false;
}

// Without a sibling the request itself is echoed as the answer, so lockGPS(true) gives true
// although nothing was locked.
bool WiMAXDeviceController::lockGPS(bool lock) {
  devices::DeviceController* s = siblingDeviceController();
  return s ? s->lockGPS(lock) : lock;
}

int32_t WiMAXDeviceController::lockGPS(int32_t lock) {
  devices::DeviceController* s = siblingDeviceController();
  // With a sibling the answer is reduced to 0 or 1; without one the argument comes back unchanged.
  // A request of 5 thus gives 0 or 1 in the first case and 5 in the second.
  return s ? static_cast<int32_t>(s->lockGPS(lock != 0)) : lock;
}

std::string WiMAXDeviceController::sharedNMEAPort() {
  devices::DeviceController* s = siblingDeviceController();
  return s ? s->sharedNMEAPort() : "";
}

bool WiMAXDeviceController::privateIsGPSEnabled() {
  devices::DeviceController* s = siblingDeviceController();
  return s ? s->privateIsGPSEnabled() : false;
}

void WiMAXDeviceController::enableGPS() {
  if (devices::DeviceController* s = siblingDeviceController()) s->enableGPS();
  // The flag records the request on this controller even when there is no sibling to carry it out.
  mGPSEnabledFlag = true;
}

void WiMAXDeviceController::disableGPS() {
  if (devices::DeviceController* s = siblingDeviceController()) s->disableGPS();
  mGPSEnabledFlag = false;
}

void WiMAXDeviceController::stopNMEAStreamGPS() {
  if (devices::DeviceController* s = siblingDeviceController()) {
    s->stopNMEAStreamGPS();
    // The streaming flag changes only along with a sibling, unlike the GPS flag, which enableGPS
    // and disableGPS set in either case.
    Set_mNMEAStreamingOn(false);
  }
}

void WiMAXDeviceController::startNMEAStreamGPS(const fnd::Value& options) {
  enableGPS();
  if (devices::DeviceController* s = siblingDeviceController()) {
    s->startNMEAStreamGPS(options);
    Set_mNMEAStreamingOn(true);
  }
}

void WiMAXDeviceController::privateStartFixGPS() {
  if (devices::DeviceController* s = siblingDeviceController()) {
    s->privateStartFixGPS();
    // Takes over whatever fix the sibling holds right now; a fix that arrives later needs another
    // call to getCachedGPSData.
    getCachedGPSData();
  }
}

void WiMAXDeviceController::getCachedGPSData() {
  devices::DeviceController* s = siblingDeviceController();
  if (!s) return;
  fnd::Value fix = s->getCurrentFixGPS_WithoutStartingFix();
  // Only a fix that differs from the last one raises the redraw flag, so repeated polling of an
  // unchanged position causes no drawing.
  if (!(fix == mLastFixGPS)) {
    mLastFixGPS = fix;
    m_Gps_Data_Needs_Draw = true;
  }
}

// --- fixed and simple answers ------------------------------------------------------------------------

std::optional<std::string> WiMAXDeviceController::getXMLKeyName() {
  // Until the first identity answer is applied, the MAC part is "Unknown", so the key changes once
  // the real address arrives. Code that stores something under this key must allow for that.
  return fmt::format("{}.{}", mProductName.value_or("(null)"), MACAddress());
}

std::optional<std::string> WiMAXDeviceController::getNai() {
  // The two parts are joined without a separator: "user" and "@realm" give "user@realm", but
  // "user" and "realm" give "userrealm". Missing parts count as empty, so the result always holds
  // a string.
  return getUserName().value_or("") + getRealm().value_or("");
}

std::string WiMAXDeviceController::manufacturer() {
  if (auto name = WM_Feature("fm ::group ::feature :>id :=WiMax ::setting :>id :=WiMaxAdapterName")) return *name;
  return "Beceem WiMax Adapter";
}

// The placeholder here is "Unset", while the getters below answer "Unknown"; code that compares
// against a placeholder must use the right one.
std::string WiMAXDeviceController::privateFirmwareVersion() { return mFirmwareVersion.value_or("Unset"); }
std::string WiMAXDeviceController::MACAddress() { return mMACAddress.value_or("Unknown"); }
std::string WiMAXDeviceController::RFChipVersion() { return mRFChipVersion.value_or("Unknown"); }
std::string WiMAXDeviceController::calibrationStatus() { return mCalibrationStatus.value_or("Unknown"); }
std::string WiMAXDeviceController::MACVersion() { return mMACVersion.value_or("Unknown"); }
std::string WiMAXDeviceController::antennaGainDifferential() { return mAntennaGainDiff.value_or("Unknown"); }
std::string WiMAXDeviceController::antennaCalibration() { return mAntennaCalibration.value_or("Unknown"); }
std::string WiMAXDeviceController::TxPowerOffset() { return mTxPowerOffset.value_or("Unknown"); }

int WiMAXDeviceController::getFrameErrorRate() {
  if (mFramesReceived == 0) return 0;
  // The rate is in hundredths of a percent, rounded down: 5 bad frames against 2000 received give
  // 50000 / 2000 = 25, which is 0.25 %. The zero test above prevents a division by zero.
  return static_cast<int>(static_cast<uint32_t>(mFramesInError * 10000u) / mFramesReceived);
}

// --- the chip's identity, temperature, shutdown and idle answers -------------------------------------------

void WiMAXDeviceController::callbackTYPE_SS_INFO(const fnd::Bytes& m) {
  callbackDefault(m);
  if (WM_MessageSubtype(m) != 1) return;
  // This single length check covers all the fixed offsets read below, up to the flags byte at 180.
  // A shorter answer is dropped whole, so the earlier identity stays in place.
  if (m.size() < kSSInfoMessageSize) {
    WM_Log(fmt::format("TYPE_SS_INFO : answer of {} bytes is too short", m.size()));
    return;
  }
  auto s32 = [&](size_t offset) {
    int32_t v = 0;
    WM_ReadS32(m, offset, v);
    return v;
  };
  auto u32 = [&](size_t offset) {
    uint32_t v = 0;
    WM_ReadU32(m, offset, v);
    return v;
  };
  SS_Identity id;
  id.firmware = fmt::format("{}.{}.{}", s32(4), s32(8), s32(12));
  // The driver text occupies bytes 16 to 143 and may fill them without a terminating zero, so the
  // scan stops at 144 at the latest. If byte 16 is zero, the text is empty.
  size_t end = 16;
  while (end < 144 && m[end] != 0) ++end;
  id.driver.assign(reinterpret_cast<const char*>(m.data() + 16), end - 16);
  // Each number is padded to two digits, unlike the firmware version above: 5, 2 and 1 give
  // "05.02.01" here and "5.2.1" there.
  id.library = fmt::format("{:02d}.{:02d}.{:02d}", s32(144), s32(148), s32(152));
  id.baseband = fmt::format("{:x}", u32(156));
  id.rf = fmt::format("{:x}", u32(160));
  id.macVersion = fmt::format("{:x}.{:x}", u32(164), u32(168));
  std::memcpy(id.macRaw, m.data() + 172, 6);
  const uint8_t* a = id.macRaw;
  id.mac = fmt::format("{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X}", a[0], a[1], a[2], a[3], a[4], a[5]);
  id.macAscii = fmt::format("{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}", a[0], a[1], a[2], a[3], a[4], a[5]);
  const uint8_t flags = m[180];
  const char* calibration = flags == 254 ? "NOT KNOWN" : flags == 0 ? "NOT CALIBRATED" : "CALIBRATED";
  id.calibrated = flags != 254 && flags != 0;
  // The combined masks must be tested before the single bits. Flags 0x0C fail the first test and
  // match the second, giving "Band 1 & Band 2"; with the single bits first, they would stop at
  // "Band 1".
  const char* bands = (flags & 0x0E) == 0x0E ? "%@, Band 0 & Band 1 & Band 2"
                      : (flags & 0x0C) == 0x0C ? "%@, Band 1 & Band 2"
                      : (flags & 0x02)         ? "%@, Band 0"
                      : (flags & 0x04)         ? "%@, Band 1"
                      : (flags & 0x08)         ? "%@, Band 2"
                                               : "%@, Band Unknown";
  id.calibration = fnd::substitute(bands, calibration);
  // The identity is captured by copy because the local one is gone by the time the loop runs the
  // block. The sibling search follows once the new identity is in place.
  performOnMainThread([this, id] {
    applySSInfo(id);
    findDualModeDevice();
  });
}

// Must run on the controller's loop, since the strings written here are read by the getters
// without a lock.
void WiMAXDeviceController::applySSInfo(const SS_Identity& id) {
  setFirmwareVersion(id.firmware);
  mDriverVersion = id.driver;
  mLibraryVersion = id.library;
  mBasebandChipVersion = id.baseband;
  mRFChipVersion = id.rf;
  mMACVersion = id.macVersion;
  std::memcpy(mMACAddressRaw, id.macRaw, 6);
  mMACAddress = id.mac;
  mMACAddress_Ascii = id.macAscii;
  mCalibrationStatus = id.calibration;
  mIsCalibrated = id.calibrated;
}

void WiMAXDeviceController::callbackTYPE_DEVICE_CONFIG(const fnd::Bytes& m) {
  callbackDefault(m);
  uint8_t value = 0;
  // A message of another subtype, or one too short to hold byte 4, leaves the last temperature
  // standing.
  if (WM_MessageSubtype(m) == 3 && WM_ReadU8(m, 4, value)) mTemperature = value;
}

void WiMAXDeviceController::callbackTYPE_SHUTDOWN(const fnd::Bytes& m) {
  callbackDefault(m);
  switch (WM_MessageSubtype(m)) {
    case 4:
      WM_Log("TYPE_SHUTDOWN - SUBTYPE_SHUTDOWN_MODE_COMPLETE_WAKE_UP_IND");
      // Leaving the wait for wake-up is handed to the loop because this handler runs on the API's
      // thread.
      performOnMainThread([this] { stopWaitForWake(); });
      break;
    case 5: {
      uint32_t value = 0;
      if (!WM_ReadU32(m, 4, value)) {
        WM_Log(fmt::format("TYPE_SHUTDOWN : answer of {} bytes is too short", m.size()));
        break;
      }
      // Zero means that the device is in shutdown mode; any other value means that it is not. A
      // truncated answer leaves the flag as it was.
      mDeviceInShutdownMode = value == 0;
      WM_Log(fmt::format("TYPE_SHUTDOWN - SUBTYPE_SHUTDOWN_MODE_STATUS_RESP: {}", value));
      break;
    }
    case 1:
      WM_Log("TYPE_SHUTDOWN - SUBTYPE_SHUTDOWN_RESP");
      break;
    default:
      break;
  }
}

void WiMAXDeviceController::callbackTYPE_IDLE_MODE(const fnd::Bytes& m) {
  callbackDefault(m);
  const uint16_t subtype = WM_MessageSubtype(m);
  if (subtype < 1 || subtype > 3) WM_Log(fmt::format("UNKNOWN sub-type in IDLE Mode in Callback func ({})!!!", subtype));
}

void WiMAXDeviceController::callbackTYPE_SET_WIMAX_OPTIONS(const fnd::Bytes& m) {
  const uint16_t subtype = WM_MessageSubtype(m);
  if (subtype != 1) {
    WM_Log(fmt::format("Subtype {}", subtype));
    return;
  }
  WM_Log("SUBTYPE_SET_WIMAX_OPTIONS_RESP : hopefully we sent a req");
  // The answer is credited to the controller registered as current, which need not be this one and
  // may be null.
  auto* current = dynamic_cast<WiMAXDeviceController*>(gWiMAXDevice.load());
  uint32_t status = 0;
  if (!WM_ReadU32(m, 5, status)) {
    WM_Log(fmt::format("TYPE_SET_WIMAX_OPTIONS : answer of {} bytes is too short", m.size()));
  } else if (status == 0) {
    if (current) current->setSupplicantTypeSet();
  } else {
    WM_Log(fmt::format("option not accepted 0x{:08X}", status));
  }
  // The pending mark is cleared whether the option was accepted, refused or answered too briefly,
  // so no such answer leaves the request pending. Only status 0 also marks the type as set.
  if (current) current->clearSupplicantPending();
}

void WiMAXDeviceController::callbackTYPE_NETWORK_SEARCH(const fnd::Bytes& m) {
  callbackDefault(m);
  // Results that arrive after the scan has ended still reach callbackDefault but no longer the
  // scanner.
  if (mScanner && mScanner->isScanning()) mScanner->handleNetworkSearchCallback(m);
}

void WiMAXDeviceController::callbackTYPE_CID_TRACKING_LOG_CONTROL(const fnd::Bytes& m) {
  callbackDefault(m);
  // Tracking messages need one more condition than search results: the scanner must also say that
  // it handles them.
  if (mScanner && mScanner->isScanning() && mScanner->handlesCIDTracking()) mScanner->handleCIDTrackingCallback(m);
}

}  // namespace wimax
