// CorlindDeviceController: the modem's GPS engine (single fixes read as a position record, NMEA
// streams on the modem's own serial port) and its field-test data.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/CorlindDeviceController.h"
#include "foundation/Strings.h"

namespace devices {

// Switches the modem's GPS interface, requests fixes and turns the modem's last position record
// into the dictionary mLastFixGPS. Single fixes and endless streams both go through startFixes;
// mNMEAStreamingOn tells later calls whether a stream is running. getCachedGPSData compares each
// record with the one before it and asks for a redraw after building a full dictionary. Field-test
// data takes a separate path: privateEnableDiagnostics registers the callback, fieldTestDictionary
// stores a table and splits out three neighbor lists, and the pilot readers answer from those
// lists.
Modemkit_Callback Corlind_Field_Test_Callback();

namespace {

void Log(const std::string& line) { app::Controller_Log(line, ""); }

// Keeps empty parts, so n blanks give n + 1 parts: "100 200 " becomes "100", "200" and an empty
// part. getServicePilotCount relies on this.
std::vector<std::string> Split_Blanks(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t blank = text.find(' ', at);
    parts.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  return parts;
}

}  // namespace

bool CorlindDeviceController::privateIsGPSSupported() {
  char supported = 0;
  // A query that fails counts as unsupported.
  return IsGPSFeatureSupported(&supported) == 0 && supported != 0;
}

bool CorlindDeviceController::privateIsGPSEnabled() {
  char enabled = 0;
  // A failed query reads as off here, while enableGPS takes the same failure as on.
  return IsGPSInterfaceEnabled(&enabled) == 0 && enabled == 1;
}

void CorlindDeviceController::enableGPS() {
  char enabled = 0;
  // An interface state that cannot be read counts as on.
  if (IsGPSInterfaceEnabled(&enabled) != 0 || enabled != 0) {
    Log("enableGPS = GPS Interface already enabled");
  } else {
    EnableGPSInterface(1);
    Log("enableGPS = GPS Interface enabled, resetting device");
    // The device is reset just when the interface was switched by this call; a modem that already
    // had it on keeps running.
    resetDevice();
  }
  mGPSEnabledFlag = true;
}

// Clears the controller's flag and leaves the modem's interface as it is, so a later enableGPS
// finds it on and needs no reset.
void CorlindDeviceController::disableGPS() {
  char enabled = 0;
  const bool on = IsGPSInterfaceEnabled(&enabled) == 0 && enabled != 0;
  Log(on ? "disableGPS = GPS Interface disabled (virtually)" : "disableGPS = GPS Interface already disabled");
  mGPSEnabledFlag = false;
}

int CorlindDeviceController::lockGPS(int mode) {
  const int result = SetGpsSessionLockMode(static_cast<std::uint32_t>(mode));
  // A failure goes to the log alone: the returned mode does not tell the caller whether the modem
  // took it.
  if (result != 0) Log(fmt::format("SetGpsSessionLockMode failed: {}", result));
  return mode;
}

void CorlindDeviceController::startFixes(std::uint32_t count, int withStreamingMode) {
  // A running stream is ended first, which also clears mNMEAStreamingOn, so a single fix requested
  // after it leaves the flag off.
  if (mNMEAStreamingOn) stopNMEAStreamGPS();
  Modemkit_GPS_Stream_Request request{};
  request.version = 1;
  const std::string path = "/dev/" + sharedNMEAPort();
  // The request was zeroed and the copy stops one byte short of the field, so the path is
  // NUL-terminated at any length.
  std::strncpy(request.nmeaPort, path.c_str(), sizeof request.nmeaPort - 1);
  request.reserved = 1;
  request.interval = 5;
  request.fixCount = count;
  // Streaming mode 2 gives session type 0; all other modes give 1.
  request.sessionType = withStreamingMode == 2 ? 0 : 1;
  const int result = StartGPSStreamEx(&request);
  // Both 1 and 0 mean started. Any other result returns before the streaming flag can be set.
  if (result == 1)
    Log(fmt::format("startNMEAStreamGPS({}) = Started", count));
  else if (result == 0)
    Log(fmt::format("startNMEAStreamGPS({}) = Started but not pending", count));
  else
    return;
  // A request for one fix ends by itself and is not recorded as a stream.
  if (count == kEndlessFixCount) Set_mNMEAStreamingOn(true);
}

void CorlindDeviceController::startNMEAStreamGPS(const fnd::Value& mode) {
  startFixes(kEndlessFixCount, static_cast<int>(mode.toInteger()));
}

void CorlindDeviceController::stopNMEAStreamGPS() {
  EndGPSStream();
  Set_mNMEAStreamingOn(false);
}

void CorlindDeviceController::privateStartFixGPS() {
  // A running stream is left alone, since startFixes would end it to ask for one fix. The cached
  // fix is read in either case, even when no request could be started.
  if (!mNMEAStreamingOn) startFixes(1, mGPS_Mode);
  getCachedGPSData();
}

void CorlindDeviceController::getCachedGPSData() {
  mFixDataAvailable = 0;
  // The fix is compared byte for byte with the previous one: its padding is cleared too.
  mCurrentGPSFix = Corlind_GPS_Fix_Record{};
  std::memset(&mCurrentGPSFix.fix, 0, sizeof mCurrentGPSFix.fix);
  const int result = GetLastPositionFix(&mCurrentGPSFix.fix);
  // A failed read keeps the previous dictionary, but mFixDataAvailable has already been cleared.
  if (result != 0) {
    Log(fmt::format("startFixGPS - GPS fix failed: {}", result));
    return;
  }
  const Modemkit_GPS_Fix& fix = mCurrentGPSFix.fix;
  if (std::memcmp(&fix, &mPreviousGPSFix, sizeof fix) == 0) {
    // An unchanged fix is skipped for 298 seconds after the stored time, provided a dictionary
    // exists. With a stored time of 0 s, a repeat at 100 s returns here; one at 298 s stores the
    // new time and rebuilds the dictionary.
    if (previous_GPS_New_Fix_Time && now().since(*previous_GPS_New_Fix_Time) < 298.0 && !mLastFixGPS.isNull()) return;
    previous_GPS_New_Fix_Time = now();
  }
  mPreviousGPSFix = fix;
  mLastFixGPS = fnd::Value(fnd::Value::Dictionary{});
  auto date = getDateFromCDMATime(fix.timestamp);
  // A timestamp that yields no date leaves an empty dictionary and asks for no redraw.
  if (!date) return;
  // Combines both velocity parts into one magnitude: 3 and 4 give 5.
  const double speed = std::sqrt(fix.velocity_hor * fix.velocity_hor + fix.velocity_ver * fix.velocity_ver);
  mLastFixGPS.set("Latitude", fnd::Value(fmt::format("{:.6f}", fix.latitude)));
  mLastFixGPS.set("Longitude", fnd::Value(fmt::format("{:.6f}", fix.longitude)));
  mLastFixGPS.set("Timestamp", fnd::Value(*date));
  mLastFixGPS.set("Elevation", fnd::Value(fix.altitude));
  // Metres to feet with the fraction dropped: 100 becomes 328.
  mLastFixGPS.set("Elevation Feet", fnd::Value(static_cast<std::int64_t>(fix.altitude * 3.2808399)));
  mLastFixGPS.set("Heading", fnd::Value(fix.heading));
  mLastFixGPS.set("Speed", fnd::Value(speed));
  mLastFixGPS.set("Speed MPH", fnd::Value(speed * 2.2369362920544));
  mLastFixGPS.set("HEPE", fnd::Value(static_cast<std::int64_t>(std::sqrt(
                              fix.uncertainty_along * fix.uncertainty_along + fix.uncertainty_perp * fix.uncertainty_perp))));
  mLastFixGPS.set("Satellites", fnd::Value(static_cast<int>(fix.satellites)));
  mLastFixGPS.set("NMEA Port", fnd::Value(sharedNMEAPort()));
  m_Gps_Data_Needs_Draw = true;
}

void CorlindDeviceController::setNewFixDataAvaialble() {
  mFixDataAvailable = 1;
  Log("New Fix Data Available");
}

// The callback is registered before field testing starts, so that records have a receiver. Each
// step runs even if the one before it failed.
void CorlindDeviceController::privateEnableDiagnostics() {
  const int registered = SetCallbackFunction(kModemkitCallbackFieldTest, Corlind_Field_Test_Callback());
  if (registered != 0)
    Log(fmt::format("Callback kCallbackFieldTest function error: {}, {}\n", registered, getCorlindResultCode(registered)));
  Log(EnableDiagnostics(1) == 0 ? "EnableDiagnostics On = success" : "EnableDiagnostics On = failure");
  Log(SetFieldTesting(1) == 0 ? "SetFieldTesting On = success" : "SetFieldTesting On = failure");
}

// Undoes privateEnableDiagnostics in reverse: the reports are stopped before their callback is
// removed.
void CorlindDeviceController::privateDisableDiagnostics() {
  Log(EnableDiagnostics(0) == 0 ? "EnableDiagnostics Off = success" : "EnableDiagnostics Off = failure");
  Log(SetFieldTesting(0) == 0 ? "SetFieldTesting Off = success" : "SetFieldTesting Off = failure");
  ClearCallbackFunction(kModemkitCallbackFieldTest);
}

void CorlindDeviceController::fieldTestDictionary(const fnd::Value& dictionary) {
  if (!dictionary.isDictionary()) {
    mFieldTestDict = fnd::Value();
    return;
  }
  mFieldTestDict = dictionary;
  struct List {
    const char* entry;
    std::vector<std::string>* list;
    bool* present;
  } lists[] = {{"HDR Neighbor Set Channel", &mChannelList, &mHasChannelList},
               {"HDR Neighbor Set EC IO dBm", &mSignalList, &mHasSignalList},
               {"HDR Neighbor Set PN Offsets", &mPNList, &mHasPNList}};
  for (auto& l : lists) {
    const fnd::Value* value = dictionary.find(l.entry);
    // An entry that is absent or not text keeps the list from an earlier table.
    if (!value || !value->isString()) continue;
    *l.list = Split_Blanks(*value->string());
    *l.present = true;
  }
}

int CorlindDeviceController::getServicePilotCount() {
  if (!mHasChannelList || mChannelList.empty()) return 0;
  // One less than the number of parts: "100 200 " splits into three and counts 2.
  return static_cast<int>(mChannelList.size()) - 1;
}

// Leaves an output untouched when its list has no such index, so callers must set defaults first,
// as getPN does with 0. Each list is checked against its own length.
void CorlindDeviceController::getServicePilotChannel(int& channel, int& PN, int& signal, int forIndex) {
  if (forIndex < 0) return;
  const size_t i = static_cast<size_t>(forIndex);
  if (mHasChannelList && i < mChannelList.size()) channel = fnd::intValue(mChannelList[i]);
  if (mHasPNList && i < mPNList.size()) PN = fnd::intValue(mPNList[i]);
  // Parsed as a decimal and cut toward zero: "-7.5" gives -7.
  if (mHasSignalList && i < mSignalList.size()) signal = static_cast<int>(std::trunc(std::atof(mSignalList[i].c_str())));
}

}  // namespace devices
