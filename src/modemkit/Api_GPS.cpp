// GPS operations of the exported interface.
#include <cstring>

#include "modemkit/Api_Common.h"
#include "modemkit/GPS_Session.h"
#include "modemkit/NV_Items.h"

namespace {

// Starts a session with session type 1 and nothing else, as the card needs before an end.
Modemkit_Status plain_session_start() { return DiagStartGPS(1, 0, 0, 0, nullptr); }

// The limit is inclusive and is checked before the card is asked: with a max of 3, a value of 3 is
// sent and 4 returns 210. The word the card sends back is dropped here; ConfigureGPS is the call
// that hands it to the caller.
int configure(uint32_t selector, uint32_t value, uint32_t max) {
  if (value > max) return 210;
  uint32_t out = 0;
  return DiagConfigureGPS(selector, value, &out) == kMKSuccess ? 0 : 204;
}

}  // namespace

extern "C" {

MODEMKIT_API int StartGPSStreamEx(Modemkit_GPS_Stream_Request* request) {
  if (request == nullptr) return 209;
  uint32_t out = 0;
  return GPS_Map(DiagStartGPS(request->sessionType, request->fixCount, request->interval, 89, &out));
}

MODEMKIT_API int StartGPSStream(Modemkit_GPS_Stream_Request* request) {
  if (request == nullptr) return 209;
  Modemkit_GPS_Stream_Request copy;
  // The session type is forced on a copy, so the caller's record keeps the sessionType it came
  // with.
  std::memcpy(&copy, request, sizeof copy);
  copy.sessionType = 1;
  return StartGPSStreamEx(&copy);
}

MODEMKIT_API int EndGPSStream(void) {
  if (!IsQSCType()) {
    Modemkit_Status st = plain_session_start();
    // When the start fails, no end command is sent, and the caller gets the mapped start failure
    // rather than 204.
    if (st != kMKSuccess) return GPS_Map(st);
  }
  uint32_t out = 0;
  return DiagGPSEndCmd(&out) == kMKSuccess ? 0 : 204;
}

// Finds the answer by trial on cards that are not QSC: it starts a session and, if that works,
// ends it at once. Error replies 13 and 14 are the only outcomes that clear the flag; after
// another failure, such as a timeout, it stays 1 and the call still returns 0.
MODEMKIT_API int IsGPSFeatureSupported(char* supported) {
  if (!Loader_Started()) return 201;
  if (supported == nullptr) return 209;
  *supported = 1;
  if (IsQSCType()) return 0;
  Modemkit_Status st = plain_session_start();
  if (st == kMKSuccess) {
    uint32_t out = 0;
    // The start has already settled the answer, so the result of this end command is not looked
    // at.
    DiagGPSEndCmd(&out);
  } else if (st == kMKErrorReply13 || st == kMKErrorReply14) {
    *supported = 0;
  }
  return 0;
}

MODEMKIT_API int GetLastPositionFix(Modemkit_GPS_Fix* fix) {
  if (!Loader_Started()) return 201;
  if (fix == nullptr) return 209;
  GPS_Position_Record rec{};
  Modemkit_Status st = DiagGPSGetLastKnownPosition(&rec);
  if (st != kMKSuccess) return GPS_Map(st);
  return GetStdGPSFix(fix, &rec) == 0 ? 0 : 216;
}

// The meaning of *status depends on the return value: with 0 it holds the word the card sent back,
// with 204 the raw Modemkit_Status. The argument refusals leave it untouched.
MODEMKIT_API int ConfigureGPS(Modemkit_GPS_Config_Record* record, int* status) {
  if (record == nullptr || status == nullptr) return 209;
  if (record->version == 0) return 215;
  if (record->selector > 5) return 214;
  uint32_t out = 0;
  Modemkit_Status st = DiagConfigureGPS(record->selector, record->value, &out);
  *status = st == kMKSuccess ? static_cast<int>(out) : static_cast<int>(st);
  return st == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int SetGpsServerIPAddress(uint32_t address) { return configure(0, address, UINT32_MAX); }
MODEMKIT_API int SetGpsServerPortNumber(uint32_t port) { return configure(1, port, UINT32_MAX); }
MODEMKIT_API int SetGpsSessionLockMode(uint32_t mode) { return configure(2, mode, 3); }
MODEMKIT_API int SetGpsTransportSessionProtocol(uint32_t protocol) { return configure(3, protocol, 1); }
MODEMKIT_API int SetGpsPrivacylevel(uint32_t level) { return configure(4, level, 2); }
MODEMKIT_API int SetGpsNetworkAccessType(uint32_t type) { return configure(5, type, 3); }

MODEMKIT_API int EnableGPSInterface(int enable) {
  return enable_gps_interface(enable ? 1 : 0) == kMKSuccess ? 104 : 204;
}

MODEMKIT_API int IsGPSInterfaceEnabled(char* enabled) {
  if (enabled == nullptr) return 209;
  uint8_t v = 0;
  if (is_gps_interface_enabled(&v) != kMKSuccess) return 204;
  *enabled = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int IsGPSSmartModeEnabled(char* enabled) {
  if (!Loader_Started()) return 201;
  if (enabled == nullptr) return 209;
  char supported = 0;
  // On a card that is not QSC this check starts and ends a session, so even this query sends GPS
  // commands.
  if (IsGPSFeatureSupported(&supported) != 0) return 204;
  if (!supported) return 223;
  uint8_t v = 0;
  if (is_gps_smartmode_enabled(&v) != kMKSuccess) return 204;
  *enabled = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int EnableGPSSmartMode(int enable) {
  if (!Loader_Started()) return 201;
  return enable_gps_smartmode(enable ? 1 : 0) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int IsGPSAutoStartEnabled(char* enabled) {
  if (!Loader_Started()) return 201;
  if (enabled == nullptr) return 209;
  uint8_t v = 0;
  if (is_gps_autostart_enabled(&v) != kMKSuccess) return 204;
  *enabled = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int EnableGPSAutoStart(int enable) {
  if (!Loader_Started()) return 201;
  uint8_t v = 0;
  if (is_gps_autostart_enabled(&v) != kMKSuccess) return 204;
  // Both sides are compared as truth values, so a stored 1 matches an enable of 5 and the write to
  // the card is skipped.
  if ((v != 0) == (enable != 0)) return 0;
  return enable_gps_autostart(enable ? 1 : 0) == kMKSuccess ? 0 : 204;
}

}  // extern "C"
