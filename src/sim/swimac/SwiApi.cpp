// The swimac C functions over the simulated card. Each records its call with its input arguments,
// answers the card's failure for it when there is one, and otherwise plays the card.

#include <cstring>
#include <string>
#include <utility>

#include "sim/swimac/SwiApi.h"
#include "sim/swimac/SwiCardImpl.h"

using sim::swimac::Card_Impl;
using sim::swimac::Card_State;
using sim::swimac::SimulatedSierraCard;

namespace {

// Text arguments are recorded in double quotes and a null pointer as the bare word null, so a null
// and the text "null" stay distinguishable in the record. This overload must accept null, because
// several setters record their call before they check the pointer.
std::string arg(const char* text) { return text ? std::string("\"") + text + "\"" : "null"; }
// Numbers are written in decimal through std::to_string. An 8-bit value is promoted to int on the
// way, so a uint8_t of 1 is recorded as 1 and not as a control character. Only const char* picks
// the text overload, so a std::string has to be passed as c_str().
template <typename T>
std::string arg(T value) {
  return std::to_string(value);
}
// The empty case is needed by calls without input arguments, where SWI_ENTER expands to args()
// with nothing between the parentheses.
std::string args() { return {}; }
// Joins the arguments with commas and no spaces: args(18, "/dev/x") gives 18,"/dev/x". Both arg
// overloads have to be declared above this template, since names for built-in types are looked up
// where the template is defined.
template <typename T, typename... Rest>
std::string args(T first, Rest... rest) {
  std::string out = arg(first);
  ((out += "," + arg(rest)), ...);
  return out;
}

// Copies `text` into a caller's buffer of `size` bytes, NUL-terminated.
SWI_RCODE putText(char* buffer, uint32_t size, const std::string& text) {
  // A size of 0 is refused here because size - 1 below is unsigned and would wrap to a huge count.
  if (!buffer || size == 0) return SWI_RCODE_INVALID_PAR;
  // One byte is kept back for the NUL, so a text that is too long is cut and the call still
  // succeeds: ten characters into a buffer of 4 give three characters and the NUL.
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return SWI_RCODE_OK;
}

// T is deduced from both arguments and must come out the same, which is why callers cast the value
// to the pointer's type first. A null pointer is an error answer, not a crash.
template <typename T>
SWI_RCODE put(T* out, T value) {
  if (!out) return SWI_RCODE_INVALID_PAR;
  *out = value;
  return SWI_RCODE_OK;
}

// The common shape of the calls that answer one value of the card's state: the call is recorded
// with its arguments, the card's failure for it is answered when there is one, and otherwise the
// value is written to the caller's pointer (or, for a text, copied into the caller's buffer).
template <typename T, typename Value>
SWI_RCODE answer(const char* name, std::string arguments, T* out, Value Card_State::*field) {
  // The field is named by a pointer to member, so one body serves every single-value getter. The
  // mutex is held from before the call is recorded until the value is copied, so the answer
  // belongs to the state the call was recorded against.
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  if (SWI_RCODE rc = I.enter(name, std::move(arguments)); rc != SWI_RCODE_OK) return rc;
  // The cast narrows or widens the card's field to the type in the caller's signature. The null
  // check sits inside put, after enter, so a call with a null pointer is still recorded and a
  // failure set for the card wins over the invalid-parameter answer.
  return put(out, static_cast<T>(I.st.*field));
}

// The text counterpart of answer: the same lock and the same order of record, failure and value,
// but with putText's truncation rule. Here size is the full buffer size, NUL included.
SWI_RCODE answerText(const char* name, std::string arguments, char* buffer, uint32_t size,
                     std::string Card_State::*field) {
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  if (SWI_RCODE rc = I.enter(name, std::move(arguments)); rc != SWI_RCODE_OK) return rc;
  return putText(buffer, size, I.st.*field);
}

// The position engine's single values: a read records the call and then needs the record; a
// write needs the record first, so that the call is recorded with the value it sets.
template <typename Value>
SWI_RCODE readPdsmValue(const char* name, SWI_STRUCT_PDSM_Value* record, uint32_t timeout, Value Card_State::*field) {
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  // Only the timeout goes into the record, since the record's nValue is output here and may be
  // uninitialised in the caller.
  if (SWI_RCODE rc = I.enter(name, args(timeout)); rc != SWI_RCODE_OK) return rc;
  if (!record) return SWI_RCODE_INVALID_PAR;
  record->nValue = I.st.*field;
  return SWI_RCODE_OK;
}

// The write stores nValue as given, with no range check. When enter answers a failure the card's
// field keeps its old value, so a failed write has no effect that a later read could see.
template <typename Value>
SWI_RCODE writePdsmValue(const char* name, SWI_STRUCT_PDSM_Value* record, uint32_t timeout, Value Card_State::*field) {
  // This check has to come before the arguments are built, because nValue is read for them. A null
  // record is therefore answered without any trace in the call record.
  if (!record) return SWI_RCODE_INVALID_PAR;
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  if (SWI_RCODE rc = I.enter(name, args(record->nValue, timeout)); rc != SWI_RCODE_OK) return rc;
  I.st.*field = record->nValue;
  return SWI_RCODE_OK;
}

}  // namespace

// Opens the body of a call that needs more than one plain value. It declares I, lock and S in the
// function's own scope and can return from the function, so it is used once, as a statement,
// before any state is touched. The lock then lasts until the function ends unless it is released
// by hand. Input records must be checked for null before it when their fields are among the
// arguments. The cast to void quiets the unused warning in functions that do not need S.
#define SWI_ENTER(NAME, ...)                                                         \
  Card_Impl& I = SimulatedSierraCard::instance().impl();                             \
  std::unique_lock<std::mutex> lock(I.mu);                                           \
  if (SWI_RCODE rc_ = I.enter(NAME, args(__VA_ARGS__)); rc_ != SWI_RCODE_OK) return rc_; \
  Card_State& S = I.st;                                                              \
  (void)S

extern "C" {

// --- session and notifications

SWI_RCODE SwiApiOpen(uint32_t deviceType, void* portInfo, const char* devicePath) {
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  // The last argument false lets the call through although no session is open yet. A card that is
  // not present answers its absentResult, which is turned into the port failure here, since an
  // open reports a missing card as a port that cannot be opened. Other failures pass through
  // unchanged.
  if (SWI_RCODE rc = I.enter("SwiApiOpen", args(deviceType, devicePath), false); rc != SWI_RCODE_OK)
    return rc == I.absentResult && !I.present ? static_cast<SWI_RCODE>(SWI_RCODE_PORT_OPEN_FAIL) : rc;
  // This comes before the parameter check, so a second open during a session gets BUSY even when
  // its arguments are wrong too.
  if (I.open) return SWI_RCODE_BUSY;
  // The only device type accepted is 18, and neither the port block nor the path may be null, nor
  // the path empty. Nothing has been changed at this point, so a refused open leaves the card
  // closed.
  if (deviceType != 18 || !portInfo || !devicePath || !*devicePath) return SWI_RCODE_INVALID_PAR;
  // A firmware written by another process while the SDK was closed.
  I.loadPersistedLocked();
  // The port block is the SDK's: it keeps the path it opened.
  std::memset(portInfo, 0, 608);
  // The caller's block must have at least 608 bytes. Copying at most 607 into the zeroed block
  // leaves the last byte 0, so even an overlong path stays terminated.
  std::strncpy(static_cast<char*>(portInfo), devicePath, 607);
  I.open = true;
  I.openedPath = devicePath;
  // Runs last, when open and openedPath are already set, and has its counterpart in the stopLocked
  // call of SwiApiClose.
  I.startLocked();
  return SWI_RCODE_OK;
}

// Ends the session and drops what belonged to it: the callback, the enabled notifications and
// position tracking. If enter answers a failure, none of this happens and the session stays as it
// was. Settings such as the profiles or the unlocked store are not reset by these lines.
SWI_RCODE SwiApiClose(void) {
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  if (SWI_RCODE rc = I.enter("SwiApiClose", args()); rc != SWI_RCODE_OK) return rc;
  I.callback = nullptr;
  I.enabled.clear();
  I.open = false;
  I.st.tracking = false;
  // The lock object itself is handed over, unlike in the other Locked calls here. All session
  // state is cleared before it, so should the mutex be let go inside, another thread already finds
  // the session closed and no callback registered.
  I.stopLocked(lock);
  return SWI_RCODE_OK;
}

// The SDK and driver versions are answered without an open session (the driver is asked itself).
SWI_RCODE SwiGetSDKVersion(char* version, uint32_t length) {
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  if (SWI_RCODE rc = I.enter("SwiGetSDKVersion", args(length), false); rc != SWI_RCODE_OK) return rc;
  return putText(version, length, I.st.sdkVersion);
}

// Unlike in SwiGetSDKVersion, length counts the characters without the NUL: with a length of 20 up
// to 21 bytes are written, so the caller's buffer needs length + 1 bytes.
SWI_RCODE SwiGetDriverVersion(char* version, uint32_t length, uint32_t timeout) {
  Card_Impl& I = SimulatedSierraCard::instance().impl();
  std::unique_lock<std::mutex> lock(I.mu);
  if (SWI_RCODE rc = I.enter("SwiGetDriverVersion", args(length, timeout), false); rc != SWI_RCODE_OK) return rc;
  return putText(version, length + 1, I.st.driverVersion);
}

// There is one callback at a time and a new one replaces the old. Null is refused instead of
// clearing it; removal goes through SwiUnregisterCallback or SwiApiClose.
SWI_RCODE SwiRegisterCallback(SWI_CALLBACK callback) {
  SWI_ENTER("SwiRegisterCallback");
  if (!callback) return SWI_RCODE_INVALID_FUNCPTR;
  I.callback = callback;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiUnregisterCallback(void) {
  SWI_ENTER("SwiUnregisterCallback");
  I.callback = nullptr;
  return SWI_RCODE_OK;
}

// Notifications are enabled one number at a time, independently of the callback, so the two calls
// may come in either order. The number is not checked against a known list.
SWI_RCODE SwiNotify(uint32_t eNotify, uint32_t timeout) {
  SWI_ENTER("SwiNotify", eNotify, timeout);
  I.enabled.insert(eNotify);
  return SWI_RCODE_OK;
}

// Stopping a notification that was not enabled changes nothing and still succeeds.
SWI_RCODE SwiStopNotify(uint32_t eNotify, uint32_t timeout) {
  SWI_ENTER("SwiStopNotify", eNotify, timeout);
  I.enabled.erase(eNotify);
  return SWI_RCODE_OK;
}

// Restores full power, drops the OMA-DM session, ends tracking and locks the store again.
// Identity, profiles and preferences keep their values, and the SDK session stays marked open with
// its callback and notifications.
SWI_RCODE SwiResetModem(uint32_t timeout) {
  SWI_ENTER("SwiResetModem", timeout);
  S.powerState = SWI_TYPE_PowerFull;
  S.session = SWI_STRUCT_OMADM_SESSION_STATE{};
  // The assignment above wiped the size as well. SwiGetOMADMSessionState copies this record whole,
  // so the size has to be put back.
  S.session.sizeStruct = sizeof S.session;
  S.tracking = false;
  S.storeUnlocked = false;
  // The card restarts: on the USB bus it leaves and comes back.
  const std::function<void()> observer = I.resetObserver;
  // The observer is copied under the lock and called after it is released. The mutex is not
  // recursive, so an observer that called back into these functions would otherwise deadlock. S
  // must not be touched after this line.
  lock.unlock();
  if (observer) observer();
  return SWI_RCODE_OK;
}

// Returns the subscriber identity to zeros and clears the activation. It needs a store opened by
// SwiPstUnlock and leaves it unlocked, so new values can be written straight afterwards.
SWI_RCODE SwiRtnReset(uint16_t kind, uint32_t timeout) {
  SWI_ENTER("SwiRtnReset", kind, timeout);
  if (!S.storeUnlocked) return SWI_RCODE_REQUEST_REJECTED;
  S.mdn = "0000000000";
  S.imsi = "000000000000000";
  S.activated = false;
  return SWI_RCODE_OK;
}

// --- power, LED, radio values

SWI_RCODE SwiHWGetPower(uint32_t* state) {
  return answer("SwiHWGetPower", args(), state, &Card_State::hwPowerState);
}

SWI_RCODE SwiSetPower(uint32_t state) {
  SWI_ENTER("SwiSetPower", state);
  // Only full power and radio off are accepted; any other value is recorded and then refused. The
  // state set here is the one SwiGetPower answers, while SwiHWGetPower reads a separate field that
  // this call does not move.
  if (state != SWI_TYPE_PowerFull && state != SWI_TYPE_RFPowerOff) return SWI_RCODE_INVALID_PAR;
  S.powerState = state;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetPower(uint32_t* state) {
  return answer("SwiGetPower", args(), state, &Card_State::powerState);
}

SWI_RCODE SwiSetWimaxOperatingMode(uint32_t mode, uint32_t timeout) {
  SWI_ENTER("SwiSetWimaxOperatingMode", mode, timeout);
  S.wimaxOperatingMode = mode;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetGeneralFeatureSupport(uint32_t* features, uint32_t timeout) {
  return answer("SwiGetGeneralFeatureSupport", args(timeout), features, &Card_State::generalFeatures);
}

// A card without an LED answers not supported, and that check precedes the pointer check in put.
SWI_RCODE SwiGetLEDEnable(uint8_t* enabled, uint32_t timeout) {
  SWI_ENTER("SwiGetLEDEnable", timeout);
  if (!S.ledPresent) return SWI_RCODE_NOT_SUP;
  return put(enabled, static_cast<uint8_t>(S.ledEnabled ? 1 : 0));
}

SWI_RCODE SwiGetLEDEnableEx(SWI_STRUCT_LedEnable* record, uint32_t timeout) {
  SWI_ENTER("SwiGetLEDEnableEx", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The extended LED calls need both an LED and bit 0x4 of the general features: a value of 0x5
  // passes, 0x3 does not. The plain LED calls need only the LED.
  if (!S.ledPresent || !(S.generalFeatures & 0x4)) return SWI_RCODE_NOT_SUP;
  // The card keeps one LED state, so every byte of the array gets the same 0 or 1.
  std::memset(record->bEnable, S.ledEnabled ? 1 : 0, sizeof record->bEnable);
  return SWI_RCODE_OK;
}

// Any non-zero value switches the LED on, and reading it back gives 1, not the value passed in.
SWI_RCODE SwiSetLEDEnable(uint8_t enabled, uint32_t timeout) {
  SWI_ENTER("SwiSetLEDEnable", enabled, timeout);
  if (!S.ledPresent) return SWI_RCODE_NOT_SUP;
  S.ledEnabled = enabled != 0;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetLEDEnableEx(SWI_STRUCT_LedEnable* record, uint32_t timeout) {
  // Must stand before SWI_ENTER, which already reads bEnable[0] for the record of the call.
  if (!record) return SWI_RCODE_INVALID_PAR;
  SWI_ENTER("SwiSetLEDEnableEx", record->bEnable[0], timeout);
  if (!S.ledPresent || !(S.generalFeatures & 0x4)) return SWI_RCODE_NOT_SUP;
  // Only the first entry decides. The caller's array is then overwritten with the state taken: an
  // input starting 0, 1, 1 switches the LED off and comes back as all zeros.
  S.ledEnabled = record->bEnable[0] != 0;
  std::memset(record->bEnable, S.ledEnabled ? 1 : 0, sizeof record->bEnable);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetTemperature(int32_t* celsius, uint32_t timeout) {
  return answer("SwiGetTemperature", args(timeout), celsius, &Card_State::temperature);
}

SWI_RCODE SwiGetHdrSrvState(uint16_t* state, uint32_t timeout) {
  return answer("SwiGetHdrSrvState", args(timeout), state, &Card_State::hdrState);
}

SWI_RCODE SwiGetRssi(SWI_STRUCT_Rssi* record, uint32_t timeout) {
  SWI_ENTER("SwiGetRssi", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The plain record holds a 16-bit value, so the card's figure is narrowed here; SwiGetRssiEcio
  // passes the same field on without a cast.
  record->iRssi = static_cast<int16_t>(S.rssi);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetRssiEcio(SWI_STRUCT_RssiEcio* record, uint32_t timeout) {
  SWI_ENTER("SwiGetRssiEcio", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  record->iEcio1x = S.ecio1x;
  record->iEcioHdr = S.ecioHdr;
  record->iRssi = S.rssi;
  record->iRssiHdr = S.rssiHdr;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetRoamingStatus(uint16_t* status, uint32_t timeout) {
  return answer("SwiGetRoamingStatus", args(timeout), status, &Card_State::roamingStatus);
}

SWI_RCODE SwiGetTechActiveSet(SWI_STRUCT_TechActiveSet* record, uint32_t timeout) {
  SWI_ENTER("SwiGetTechActiveSet", timeout);
  // The caller has to fill in sizeStruct before the call. A wrong or unset size is refused, so the
  // array is not written into a record of another layout.
  if (!record || record->sizeStruct != sizeof *record) return SWI_RCODE_INVALID_PAR;
  // The record has room for six pilots, so a longer set is cut: eight entries answer nCount 6.
  // With fewer, the slots from nCount on keep what the caller had in them.
  record->nCount = static_cast<uint32_t>(std::min<size_t>(S.activeSet.size(), 6));
  for (uint32_t i = 0; i < record->nCount; ++i) {
    record->ActiveSet[i].sizeStruct = sizeof record->ActiveSet[i];
    record->ActiveSet[i].iPilot = S.activeSet[i].first;
    record->ActiveSet[i].iEcio = S.activeSet[i].second;
  }
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetChannelNumber(uint32_t* channel, uint32_t timeout) {
  return answer("SwiGetChannelNumber", args(timeout), channel, &Card_State::channel);
}

SWI_RCODE SwiGetTechNID(uint16_t* nid, uint32_t timeout) {
  return answer("SwiGetTechNID", args(timeout), nid, &Card_State::techNid);
}

SWI_RCODE SwiGetTechPacketZone(uint16_t* zone, uint32_t timeout) {
  return answer("SwiGetTechPacketZone", args(timeout), zone, &Card_State::packetZone);
}

SWI_RCODE SwiGetStationClassMark(uint8_t* mark, uint32_t timeout) {
  return answer("SwiGetStationClassMark", args(timeout), mark, &Card_State::stationClassMark);
}

SWI_RCODE SwiPstGetSci(uint16_t* sci, uint32_t timeout) {
  return answer("SwiPstGetSci", args(timeout), sci, &Card_State::sci);
}

// The nam is recorded but does not choose anything: the card keeps one set of values, so different
// nam numbers get the same answer. This holds for the other getters here that take a nam as well.
SWI_RCODE SwiPstGetAccolc(uint16_t nam, uint16_t* accolc, uint32_t timeout) {
  return answer("SwiPstGetAccolc", args(nam, timeout), accolc, &Card_State::accolc);
}

SWI_RCODE SwiGetCumulativeByteCounter(uint32_t* sent, uint32_t* received, uint32_t timeout) {
  SWI_ENTER("SwiGetCumulativeByteCounter", timeout);
  // Both pointers are checked before either is written, so a refused call leaves no half-filled
  // result. The other getters with several outputs follow the same rule.
  if (!sent || !received) return SWI_RCODE_INVALID_PAR;
  *sent = S.bytesSent;
  *received = S.bytesReceived;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetTechHdrMacIndex(SWI_STRUCT_TechHdrMacIndex* record, uint32_t timeout) {
  SWI_ENTER("SwiGetTechHdrMacIndex", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The availability flag is normalised to 0 or 1, and the index is filled in even when it is
  // marked unavailable, so callers have to look at the flag first.
  record->bMacIndexAvailable = S.macIndexAvailable ? 1 : 0;
  record->nMacIndex = S.macIndex;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetTechFrame(uint32_t* errors, uint32_t* frames, uint32_t timeout) {
  SWI_ENTER("SwiGetTechFrame", timeout);
  if (!errors || !frames) return SWI_RCODE_INVALID_PAR;
  *errors = S.frameErrors;
  *frames = S.frames;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetTechSID(uint16_t* sid, uint32_t timeout) {
  return answer("SwiGetTechSID", args(timeout), sid, &Card_State::techSid);
}

SWI_RCODE SwiPstGetHomeSidNid(uint16_t nam, SWI_STRUCT_HomeSidNid* record, uint32_t timeout) {
  SWI_ENTER("SwiPstGetHomeSidNid", nam, timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  record->nHomeSid = S.homeSid;
  record->nHomeNid = S.homeNid;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetCarrierID(int32_t* carrier, uint32_t timeout) {
  return answer("SwiGetCarrierID", args(timeout), carrier, &Card_State::carrierID);
}

SWI_RCODE SwiGetCurrentBaseStation(uint16_t* protocol, uint32_t timeout) {
  return answer("SwiGetCurrentBaseStation", args(timeout), protocol, &Card_State::baseStationProtocol);
}

// --- identity

SWI_RCODE SwiGetFirmwareVersion(char* text, uint32_t length, uint32_t timeout) {
  return answerText("SwiGetFirmwareVersion", args(length, timeout), text, length, &Card_State::firmwareVersion);
}

SWI_RCODE SwiGetHardwareVersion(char* text, uint32_t length, uint32_t timeout) {
  return answerText("SwiGetHardwareVersion", args(length, timeout), text, length, &Card_State::hardwareVersion);
}

SWI_RCODE SwiGetESN(uint32_t* esn, uint32_t timeout) {
  return answer("SwiGetESN", args(timeout), esn, &Card_State::esn);
}

// Answers the mdn that SwiSetMobileDirNum stores and SwiRtnReset sets back to ten zeros.
SWI_RCODE SwiGetPhoneNumber(char* text, uint32_t length, uint32_t timeout) {
  return answerText("SwiGetPhoneNumber", args(length, timeout), text, length, &Card_State::mdn);
}

SWI_RCODE SwiGetIMSI(uint16_t nam, char* text, uint32_t length, uint32_t timeout) {
  return answerText("SwiGetIMSI", args(nam, length, timeout), text, length, &Card_State::imsi);
}

SWI_RCODE SwiGetPRLVersion(uint16_t* version, uint32_t timeout) {
  return answer("SwiGetPRLVersion", args(timeout), version, &Card_State::prlVersion);
}

SWI_RCODE SwiGetPRIVersion(uint8_t* major, uint8_t* minor, uint32_t timeout) {
  SWI_ENTER("SwiGetPRIVersion", timeout);
  if (!major || !minor) return SWI_RCODE_INVALID_PAR;
  *major = S.priMajor;
  *minor = S.priMinor;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetProvisioningDate(uint16_t nam, char* text, uint32_t length, uint32_t timeout) {
  return answerText("SwiGetProvisioningDate", args(nam, length, timeout), text, length, &Card_State::provisioningDate);
}

SWI_RCODE SwiGetMipErrCodeEx(uint16_t* code, uint16_t* extended, uint32_t timeout) {
  SWI_ENTER("SwiGetMipErrCodeEx", timeout);
  if (!code || !extended) return SWI_RCODE_INVALID_PAR;
  *code = S.mipError;
  *extended = S.mipErrorExtended;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetWimaxSubscriptionParameters(SWI_STRUCT_WimaxSubscription* record, uint32_t timeout) {
  SWI_ENTER("SwiGetWimaxSubscriptionParameters", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The size comes from the array in the record, so a realm that is too long is cut to fit and
  // stays terminated. No other field of the record is written.
  return putText(record->szRealm, sizeof record->szRealm, S.realm);
}

SWI_RCODE SwiGetDeviceMode(int32_t* mode, uint32_t timeout) {
  return answer("SwiGetDeviceMode", args(timeout), mode, &Card_State::deviceMode);
}

// Answers 1 or 0. Among these calls SwiSetIMSI and SwiStartIOTASession set the activation, and
// SwiRtnReset clears it.
SWI_RCODE SwiGetActivationStatus(uint16_t* status, uint32_t timeout) {
  SWI_ENTER("SwiGetActivationStatus", timeout);
  return put(status, static_cast<uint16_t>(S.activated ? 1 : 0));
}

SWI_RCODE SwiPstGetNamName(uint16_t nam, char* text, uint32_t length, uint32_t timeout) {
  return answerText("SwiPstGetNamName", args(nam, length, timeout), text, length, &Card_State::namName);
}

SWI_RCODE SwiPstGetImsi1112(uint16_t nam, uint16_t* value, uint32_t timeout) {
  return answer("SwiPstGetImsi1112", args(nam, timeout), value, &Card_State::imsi1112);
}

SWI_RCODE SwiPstGetImsiMcc(uint16_t nam, uint16_t* value, uint32_t timeout) {
  return answer("SwiPstGetImsiMcc", args(nam, timeout), value, &Card_State::mcc);
}

SWI_RCODE SwiPstGetTermNid(uint16_t nam, uint16_t* value, uint32_t timeout) {
  return answer("SwiPstGetTermNid", args(nam, timeout), value, &Card_State::termNid);
}

SWI_RCODE SwiPstGetTermSid(uint16_t nam, uint16_t* value, uint32_t timeout) {
  return answer("SwiPstGetTermSid", args(nam, timeout), value, &Card_State::termSid);
}

// --- Mobile IP store

#define SWI_U16_GETTER(NAME, FIELD)                                           \
  SWI_RCODE NAME(uint16_t* value, uint32_t timeout) {                        \
    return answer(#NAME, args(timeout), value, &Card_State::FIELD);          \
  }
// The macro turns the function's own name into the recorded text, so the two cannot drift apart. A
// getter added here must take a uint16_t pointer and a timeout, and its field is cast to uint16_t.
SWI_U16_GETTER(SwiPstGetDsQcMip, qcMip)
SWI_U16_GETTER(SwiPstGetDsMip2002BisMnHaAuth, mip2002bis)
SWI_U16_GETTER(SwiPstGetDsMipPrereRrqTime, mipPrereRrqTime)
SWI_U16_GETTER(SwiPstGetDsMipRetries, mipRetries)
SWI_U16_GETTER(SwiPstGetDsMipRrqIfTfrk, mipRrqIfTfrk)
SWI_U16_GETTER(SwiPstGetDsMipQcDrsOpt, mipQcDrsOpt)
SWI_U16_GETTER(SwiPstGetDsMipRetryInt, mipRetryInt)
SWI_U16_GETTER(SwiPstGetDsMipActiveProf, activeProfile)
#undef SWI_U16_GETTER

SWI_RCODE SwiPstSetDsMipActiveProf(uint16_t index, uint32_t timeout) {
  SWI_ENTER("SwiPstSetDsMipActiveProf", index, timeout);
  // Indices count from zero, so the size itself is already out of range. Whether the profile is
  // enabled is not looked at.
  if (index >= S.profiles.size()) return SWI_RCODE_INVALID_PAR;
  S.activeProfile = index;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstGetDsMipEnableProf(SWI_STRUCT_MipEnableProf* record, uint32_t timeout) {
  SWI_ENTER("SwiPstGetDsMipEnableProf", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The record has exactly six entries, while the profiles are a container of their own; it must
  // hold at least six for this loop and the one in the setter.
  for (size_t i = 0; i < 6; ++i) record->bEnabled[i] = S.profiles[i].enabled;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstSetDsMipEnableProf(SWI_STRUCT_MipEnableProf* record, uint32_t timeout) {
  // All six flags are read for the call's record by SWI_ENTER, so the pointer has to be valid
  // before it.
  if (!record) return SWI_RCODE_INVALID_PAR;
  SWI_ENTER("SwiPstSetDsMipEnableProf", record->bEnabled[0], record->bEnabled[1], record->bEnabled[2],
            record->bEnabled[3], record->bEnabled[4], record->bEnabled[5], timeout);
  // The flags are stored as given, without being reduced to 0 or 1, and all six are replaced
  // together; a caller that wants to change one reads the others first.
  for (size_t i = 0; i < 6; ++i) S.profiles[i].enabled = record->bEnabled[i];
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstGetDsMipGenUser(uint16_t index, uint16_t naiSize, char* nai, uint16_t* haSsEnabled, uint32_t* haSpi,
                                uint16_t* aaaSsEnabled, uint32_t* aaaSpi, uint16_t* reverseTunneling,
                                uint32_t* homeAddress, uint32_t* primaryHa, uint32_t* secondaryHa, uint32_t timeout) {
  SWI_ENTER("SwiPstGetDsMipGenUser", index, naiSize, timeout);
  // All outputs are required. Checking them together before the first write means the caller gets
  // a complete profile or an untouched set of variables.
  if (index >= S.profiles.size() || !nai || !haSsEnabled || !haSpi || !aaaSsEnabled || !aaaSpi || !reverseTunneling ||
      !homeAddress || !primaryHa || !secondaryHa)
    return SWI_RCODE_INVALID_PAR;
  const auto& p = S.profiles[index];
  // naiSize leaves out the NUL, so the buffer needs naiSize + 1 bytes and a longer name is cut.
  // The result can be ignored: nai is not null and the size is at least 1, the two things putText
  // checks.
  putText(nai, static_cast<uint32_t>(naiSize) + 1, p.nai);
  *haSsEnabled = p.haSsEnabled;
  *haSpi = p.haSpi;
  *aaaSsEnabled = p.aaaSsEnabled;
  *aaaSpi = p.aaaSpi;
  *reverseTunneling = p.reverseTunneling;
  *homeAddress = p.homeAddress;
  *primaryHa = p.primaryHa;
  *secondaryHa = p.secondaryHa;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstSetDsMipGenUser(uint16_t index, uint16_t naiLength, const char* nai, uint16_t haSsEnabled,
                                uint32_t haSpi, uint16_t aaaSsEnabled, uint32_t aaaSpi, uint16_t reverseTunneling,
                                uint32_t homeAddress, uint32_t primaryHa, uint32_t secondaryHa, uint32_t timeout) {
  // The name comes with a length and need not end in a NUL, so it is copied by length; naiLength
  // bytes must be readable. A null pointer becomes an empty name whatever the length says. The
  // copy also gives SWI_ENTER a terminated text to record.
  const std::string text = nai ? std::string(nai, naiLength) : std::string();
  SWI_ENTER("SwiPstSetDsMipGenUser", index, naiLength, text.c_str(), haSsEnabled, haSpi, aaaSsEnabled, aaaSpi,
            reverseTunneling, homeAddress, primaryHa, secondaryHa, timeout);
  // Names of up to 255 characters are accepted. The refusal comes after the call was recorded and
  // before the profile is changed.
  if (index >= S.profiles.size() || naiLength > 255) return SWI_RCODE_INVALID_PAR;
  auto& p = S.profiles[index];
  p.nai = text;
  p.haSsEnabled = haSsEnabled;
  p.haSpi = haSpi;
  p.aaaSsEnabled = aaaSsEnabled;
  p.aaaSpi = aaaSpi;
  p.reverseTunneling = reverseTunneling;
  p.homeAddress = homeAddress;
  p.primaryHa = primaryHa;
  p.secondaryHa = secondaryHa;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstGetDsMipSsUserProf(uint16_t index, char* haSecret, uint16_t* haLength, uint16_t haSize,
                                   char* aaaSecret, uint16_t* aaaLength, uint16_t aaaSize, uint32_t timeout) {
  SWI_ENTER("SwiPstGetDsMipSsUserProf", index, haSize, aaaSize, timeout);
  if (index >= S.profiles.size() || !haSecret || !haLength || !aaaSecret || !aaaLength) return SWI_RCODE_INVALID_PAR;
  const auto& p = S.profiles[index];
  // As with the name, the sizes leave out the NUL, so each buffer needs one byte more than its
  // size. The lengths reported below are those of the copied part: a secret of ten characters with
  // a size of 4 gives four characters, the NUL and a length of 4.
  putText(haSecret, static_cast<uint32_t>(haSize) + 1, p.haSecret);
  putText(aaaSecret, static_cast<uint32_t>(aaaSize) + 1, p.aaaSecret);
  *haLength = static_cast<uint16_t>(std::min<size_t>(p.haSecret.size(), haSize));
  *aaaLength = static_cast<uint16_t>(std::min<size_t>(p.aaaSecret.size(), aaaSize));
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstSetDsMipSsUserProf(uint16_t index, uint16_t haLength, const char* haSecret, uint16_t aaaLength,
                                   const char* aaaSecret, uint32_t timeout) {
  // Secrets are not recorded, only their lengths.
  SWI_ENTER("SwiPstSetDsMipSsUserProf", index, haLength, aaaLength, timeout);
  if (index >= S.profiles.size() || haLength > 255 || aaaLength > 255) return SWI_RCODE_INVALID_PAR;
  // A null pointer clears the secret, regardless of its length. Both secrets are replaced in each
  // call, so changing one means passing the other again.
  S.profiles[index].haSecret = haSecret ? std::string(haSecret, haLength) : std::string();
  S.profiles[index].aaaSecret = aaaSecret ? std::string(aaaSecret, aaaLength) : std::string();
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetEVDOSCPSettings(uint8_t* custom, uint16_t* revA, uint32_t* protocolMask, uint32_t* broadcastMask,
                                uint32_t* applicationMask, uint32_t timeout) {
  SWI_ENTER("SwiGetEVDOSCPSettings", timeout);
  if (!custom || !revA || !protocolMask || !broadcastMask || !applicationMask) return SWI_RCODE_INVALID_PAR;
  *custom = S.evdoCustom;
  *revA = S.evdoRevA;
  *protocolMask = S.evdoProtocolMask;
  *broadcastMask = S.evdoBroadcastMask;
  *applicationMask = S.evdoApplicationMask;
  return SWI_RCODE_OK;
}

// --- provisioning, lock, modes

SWI_RCODE SwiSetAKey(const char* akey, uint32_t timeout) {
  SWI_ENTER("SwiSetAKey", timeout);  // the key itself is never recorded
  if (!akey) return SWI_RCODE_INVALID_PAR;
  // Provisioning writes need the store opened by SwiPstUnlock. The null check comes first, so a
  // null key on a locked store answers invalid parameter and not rejected.
  if (!S.storeUnlocked) return SWI_RCODE_REQUEST_REJECTED;
  S.akey = akey;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetLockStatus(uint16_t* status, uint32_t timeout) {
  return answer("SwiGetLockStatus", args(timeout), status, &Card_State::lockStatus);
}

// One call both locks and unlocks: the right code turns status 0 into 1 and any other status into
// 0. A wrong code changes nothing and still answers OK, so the caller has to compare newStatus
// with the status it had before.
SWI_RCODE SwiLockModem(const char* code, uint16_t* newStatus, uint32_t timeout) {
  SWI_ENTER("SwiLockModem", timeout);  // the code is not recorded
  if (!code || !newStatus) return SWI_RCODE_INVALID_PAR;
  const bool matches = S.lockCode == code;
  if (S.lockStatus == 0) {
    if (matches) S.lockStatus = 1;
  } else if (matches) {
    S.lockStatus = 0;
  }
  *newStatus = S.lockStatus;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstUnlock(uint32_t spc, uint32_t timeout) {
  SWI_ENTER("SwiPstUnlock", timeout);  // the code is not recorded
  // The result of the comparison is assigned directly, so a wrong code also closes a store that an
  // earlier call had opened.
  S.storeUnlocked = spc == S.spc;
  return S.storeUnlocked ? SWI_RCODE_OK : SWI_RCODE_REQUEST_REJECTED;
}

// A non-zero lockFlag closes the store and 0 leaves it as it is. Both status pointers are optional
// and get the fixed values 1 and 0, whatever the flag.
SWI_RCODE SwiPstLock(uint16_t lockFlag, uint16_t reserved, uint16_t* status1, uint16_t* status2, uint32_t timeout) {
  SWI_ENTER("SwiPstLock", lockFlag, reserved, timeout);
  if (status1) *status1 = 1;
  if (status2) *status2 = 0;
  if (lockFlag) S.storeUnlocked = false;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetMobileDirNum(uint16_t nam, const char* mdn, uint32_t timeout) {
  // The number is recorded before the null check, so a null shows up in the record as null.
  SWI_ENTER("SwiSetMobileDirNum", nam, mdn, timeout);
  if (!mdn) return SWI_RCODE_INVALID_PAR;
  if (!S.storeUnlocked) return SWI_RCODE_REQUEST_REJECTED;
  S.mdn = mdn;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetIMSI(uint16_t nam, const char* imsi, uint32_t timeout) {
  SWI_ENTER("SwiSetIMSI", nam, imsi, timeout);
  if (!imsi) return SWI_RCODE_INVALID_PAR;
  if (!S.storeUnlocked) return SWI_RCODE_REQUEST_REJECTED;
  S.imsi = imsi;
  // Storing an IMSI counts as activation, so SwiGetActivationStatus answers 1 from here on, until
  // SwiRtnReset.
  S.activated = true;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetPRLEx(uint16_t nam, const uint8_t* prl, uint16_t length, uint32_t timeout) {
  SWI_ENTER("SwiSetPRLEx", nam, length, timeout);
  // Four bytes are the least that hold the size and the version, and bytes 2 and 3 are read below.
  // With those bytes 0xC3 and 0x51 the version becomes 0xC351, which is 50001. Unlike the ERI and
  // the identity, the PRL is taken without an unlocked store.
  if (!prl || length < 4) return SWI_RCODE_INVALID_PAR;
  S.prl.assign(prl, prl + length);
  // The PRL's version: the 16-bit big-endian value after its 16-bit size.
  S.prlVersion = static_cast<uint16_t>((prl[2] << 8) | prl[3]);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetERI(const uint8_t* eri, uint16_t length, uint32_t timeout) {
  SWI_ENTER("SwiSetERI", length, timeout);
  if (!eri) return SWI_RCODE_INVALID_PAR;
  if (!S.storeUnlocked) return SWI_RCODE_REQUEST_REJECTED;
  // The bytes are copied, so the caller may free its buffer after the call. A length of 0 is
  // accepted and leaves an empty ERI.
  S.eri.assign(eri, eri + length);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetOMADMWorkMode(uint32_t* mode, uint32_t timeout) {
  return answer("SwiGetOMADMWorkMode", args(timeout), mode, &Card_State::workMode);
}

SWI_RCODE SwiPstGetPrefMode(uint16_t nam, uint16_t* mode, uint32_t timeout) {
  return answer("SwiPstGetPrefMode", args(nam, timeout), mode, &Card_State::prefMode);
}

// The mode is stored unchecked and once for the whole card, so a mode set for one nam is what
// SwiPstGetPrefMode answers for any other.
SWI_RCODE SwiPstSetPrefMode(uint16_t nam, uint16_t mode, uint32_t timeout) {
  SWI_ENTER("SwiPstSetPrefMode", nam, mode, timeout);
  S.prefMode = mode;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetHdrHybrPref(uint16_t hybrid, uint32_t timeout) {
  SWI_ENTER("SwiSetHdrHybrPref", hybrid, timeout);
  S.hybridPref = hybrid;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiPstGetSystemPref(uint16_t nam, uint16_t* preference, uint32_t timeout) {
  return answer("SwiPstGetSystemPref", args(nam, timeout), preference, &Card_State::systemPref);
}

SWI_RCODE SwiSetTempModePref(uint16_t mode, uint16_t reserved1, uint16_t reserved2, uint32_t bands, uint16_t roam,
                             uint32_t timeout) {
  SWI_ENTER("SwiSetTempModePref", mode, reserved1, reserved2, bands, roam, timeout);
  // Of all the arguments only the roaming preference reaches the card's state; the mode and bands
  // are seen in the call's record alone.
  S.tempRoamPref = roam;
  return SWI_RCODE_OK;
}

// --- OMA-DM, FUMO, IOTA

SWI_RCODE SwiGetOMADMConfig(SWI_STRUCT_OMADM_GET_CONFIG* config, uint32_t timeout) {
  SWI_ENTER("SwiGetOMADMConfig", timeout);
  if (!config) return SWI_RCODE_INVALID_PAR;
  config->bOMADMEnabled = S.omadmEnabled ? 1 : 0;
  config->nServerConfig = S.omadmServerConfig;
  config->nSessionMask = S.omadmSessionMask;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetOMADMConfig(SWI_STRUCT_OMADM_SET_CONFIG* config, int32_t* status, uint32_t timeout) {
  // Checked ahead of SWI_ENTER, which reads two fields of the record.
  if (!config) return SWI_RCODE_INVALID_PAR;
  SWI_ENTER("SwiSetOMADMConfig", config->nServerConfig, config->nSessionMask, timeout);
  // Server configuration and session mask are replaced together. Whether OMA-DM is enabled is not
  // settable here, and the status pointer is optional.
  S.omadmServerConfig = config->nServerConfig;
  S.omadmSessionMask = config->nSessionMask;
  if (status) *status = 0;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetOMADMSessionState(SWI_STRUCT_OMADM_SESSION_STATE* state, uint32_t timeout) {
  SWI_ENTER("SwiGetOMADMSessionState", timeout);
  if (!state) return SWI_RCODE_INVALID_PAR;
  *state = S.session;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiStartOMADMSession(SWI_STRUCT_OMADM_START_SESSION* session, int32_t* status, uint32_t timeout) {
  if (!session) return SWI_RCODE_INVALID_PAR;
  SWI_ENTER("SwiStartOMADMSession", session->nSessionType, timeout);
  // When OMA-DM is switched off the caller's status is left unwritten, so it is meaningful only
  // for OK and for a refused session.
  if (!S.omadmEnabled) return SWI_RCODE_NOT_SUP;
  // A refusal is decided before the session is played, so the card's session state stays as it
  // was; the caller gets status 3 along with the error.
  if (S.omaOutcome.startRefused) {
    if (status) *status = 3;
    return SWI_RCODE_OMADM_SESSION_REFUSED;
  }
  if (status) *status = 0;
  // Runs with the mutex still held, and after the status was written. The session type is handed
  // on in the signed type playSessionLocked takes.
  I.playSessionLocked(static_cast<std::int32_t>(session->nSessionType), false);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiCancelOMADMSession(SWI_STRUCT_OMADM_Request* request, uint32_t timeout) {
  SWI_ENTER("SwiCancelOMADMSession", timeout);
  // Cancelling resets the session record to its initial values and restores its size, as a modem
  // reset does. It succeeds with no session running, and the request argument is not read, so it
  // may be null.
  S.session = SWI_STRUCT_OMADM_SESSION_STATE{};
  S.session.sizeStruct = sizeof S.session;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetOMADMNIAlertResponse(uint16_t response, SWI_STRUCT_OMADM_Request* request, uint32_t timeout) {
  SWI_ENTER("SwiSetOMADMNIAlertResponse", response, timeout);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetDMDLAlertResponse(uint8_t response, uint8_t* status, uint32_t timeout) {
  SWI_ENTER("SwiSetDMDLAlertResponse", response, timeout);
  if (status) *status = 0;
  // Only a response of 1 starts the installation; any other answer just sets the status to 0.
  if (response == 1) {
    // The state is set before each notification is queued, so the installation is announced first
    // in state 1 and then in state 2. The call leaves state 2 and code 200 behind for
    // SwiGetDMDLInstallStatus.
    S.installState = 1;
    S.installStatusCode = 200;
    I.queueLocked(SWI_NOTIFY_DM_DL_InstallStatus, {});
    S.installState = 2;
    I.queueLocked(SWI_NOTIFY_DM_DL_InstallStatus, {});
  }
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetDMDLInstallStatus(SWI_STRUCT_DM_DL_InstallStatus* status, uint32_t timeout) {
  SWI_ENTER("SwiGetDMDLInstallStatus", timeout);
  if (!status) return SWI_RCODE_INVALID_PAR;
  status->nInstallState = S.installState;
  status->nDMStatusCode = S.installStatusCode;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetIOTADisable(uint32_t disable, uint32_t timeout) {
  SWI_ENTER("SwiSetIOTADisable", disable, timeout);
  S.iotaDisabled = disable != 0;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiStartIOTASession(uint32_t timeout) {
  SWI_ENTER("SwiStartIOTASession", timeout);
  // With IOTA disabled through SwiSetIOTADisable the start is rejected before anything is queued
  // or activated.
  if (S.iotaDisabled) return SWI_RCODE_REQUEST_REJECTED;
  // The whole session is played at once: state 1 is queued before state 8, and the activation
  // follows in the same call under the same lock.
  I.queueU32Locked(SWI_NOTIFY_IOTA_State, 1);
  I.queueU32Locked(SWI_NOTIFY_IOTA_State, 8);
  S.activated = true;
  return SWI_RCODE_OK;
}

// --- GPS

SWI_RCODE SwiGetPdsmPaParam(SWI_STRUCT_PDSM_PaParam* record, uint32_t timeout) {
  SWI_ENTER("SwiGetPdsmPaParam", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The record must be given but is not filled; the answer lies in the return code, which tells
  // whether the card supports GPS.
  return S.gpsSupported ? SWI_RCODE_OK : SWI_RCODE_NOT_SUP;
}

SWI_RCODE SwiGetPdsmLocNotifyStatus(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return readPdsmValue("SwiGetPdsmLocNotifyStatus", record, timeout, &Card_State::locNotifyStatus);
}

SWI_RCODE SwiSetPdsmLocNotifyStatus(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return writePdsmValue("SwiSetPdsmLocNotifyStatus", record, timeout, &Card_State::locNotifyStatus);
}

SWI_RCODE SwiGetPdsmPaGpsLock(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return readPdsmValue("SwiGetPdsmPaGpsLock", record, timeout, &Card_State::gpsLock);
}

// A non-zero value makes SwiSetPdsmPdGetPos and SwiSetPdsmPdTrack answer 1067, and writing 0 lifts
// that again. Tracking that is already running is not ended by it.
SWI_RCODE SwiSetPdsmPaGpsLock(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return writePdsmValue("SwiSetPdsmPaGpsLock", record, timeout, &Card_State::gpsLock);
}

SWI_RCODE SwiSetPdsmPdGetPos(SWI_STRUCT_PDSM_GetPos* request, uint32_t timeout) {
  if (!request) return SWI_RCODE_INVALID_PAR;
  SWI_ENTER("SwiSetPdsmPdGetPos", request->nMode, request->nAccuracy, request->nTimeout, timeout);
  // Missing GPS support is reported ahead of the lock, so a card with both conditions answers not
  // supported.
  if (!S.gpsSupported) return SWI_RCODE_NOT_SUP;
  if (S.gpsLock != 0) return 1067;  // GPS locked
  I.writeFixLocked();
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetPdsmPdTrack(SWI_STRUCT_PDSM_Track* request, uint32_t timeout) {
  if (!request) return SWI_RCODE_INVALID_PAR;
  SWI_ENTER("SwiSetPdsmPdTrack", request->nMode, request->nAccuracy, request->nTimeout, request->nInterval,
            request->nFixes, timeout);
  if (!S.gpsSupported) return SWI_RCODE_NOT_SUP;
  if (S.gpsLock != 0) return 1067;
  // Tracking stays on until SwiSetPdsmPdEndSession, SwiResetModem or SwiApiClose turns it off. A
  // second start while tracking is accepted and writes a fix again.
  S.tracking = true;
  I.writeFixLocked();
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetPdsmPdEndSession(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  SWI_ENTER("SwiSetPdsmPdEndSession", timeout);
  // The old value is kept because the next line clears it: the end is announced only when tracking
  // was really on. A second end in a row succeeds without a notification. The record argument is
  // not read.
  const bool wasTracking = S.tracking;
  S.tracking = false;
  if (wasTracking) I.queueU32Locked(SWI_NOTIFY_PositionSessionEnded, 0);
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetPdsmPdStatus(SWI_STRUCT_PDSM_PD_Status* status, uint32_t timeout) {
  SWI_ENTER("SwiGetPdsmPdStatus", timeout);
  if (!status) return SWI_RCODE_INVALID_PAR;
  // Reports 1 only while tracking; a single position request does not set that flag, so the status
  // stays 0 after it.
  status->nFixStatus = S.tracking ? 1 : 0;
  status->nErrType = 0;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiGetPdsmPdData(SWI_STRUCT_PDSM_PD_Data* data, uint32_t timeout) {
  SWI_ENTER("SwiGetPdsmPdData", timeout);
  // The caller must set sizeStruct first. The whole record is then overwritten with the card's
  // last fix, so nothing else the caller put in it survives.
  if (!data || data->sizeStruct != sizeof *data) return SWI_RCODE_INVALID_PAR;
  if (!S.gpsSupported) return SWI_RCODE_NOT_SUP;
  *data = S.fix;
  return SWI_RCODE_OK;
}

SWI_RCODE SwiSetPdsmClearAssistance(SWI_STRUCT_PDSM_ClearAssistance* record, uint32_t timeout) {
  SWI_ENTER("SwiSetPdsmClearAssistance", timeout);
  if (!record) return SWI_RCODE_INVALID_PAR;
  // The card counts the requests and does not look into the record, which only has to be present.
  // The stored fix is left alone.
  ++S.clearedAssistance;
  return SWI_RCODE_OK;
}

// The value is stored as given, without a check against the port range, and SwiGetPdsmPaPortId
// reads the same field back.
SWI_RCODE SwiSetPdsmPaPortId(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return writePdsmValue("SwiSetPdsmPaPortId", record, timeout, &Card_State::pdePort);
}

SWI_RCODE SwiGetPdsmPaPortId(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return readPdsmValue("SwiGetPdsmPaPortId", record, timeout, &Card_State::pdePort);
}

// The address travels as one number in nValue and no byte order is applied here, so the getter
// returns exactly what was written.
SWI_RCODE SwiSetPdsmPaIpAddr(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return writePdsmValue("SwiSetPdsmPaIpAddr", record, timeout, &Card_State::pdeAddress);
}

SWI_RCODE SwiGetPdsmPaIpAddr(SWI_STRUCT_PDSM_Value* record, uint32_t timeout) {
  return readPdsmValue("SwiGetPdsmPaIpAddr", record, timeout, &Card_State::pdeAddress);
}

}  // extern "C"
