// SierraDeviceController: the position engine on and off, the GPS lock, single fixes and tracking
// (the NMEA stream), reading a fix into the fix dictionary, the coordinate conversion, assistance
// data and the PDE server settings.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/GPSManagerServices.h"
#include "devices/SierraDeviceController.h"
#include "foundation/Strings.h"

namespace devices {
namespace {

// Drives the modem's position engine through the SDK and turns raw fixes into the dictionary in
// mLastFixGPS. A single fix is requested by privateStartFixGPS, which then reads the SDK's data
// through aquireDataGPS. The stream runs from startNMEAStreamGPS over a one-second timer to
// startTracking, and stopNMEAStreamGPS ends both the timer and the session. disableGPS and
// stopNMEAStreamGPS leave the SDK alone while its session is closed or closing, yet still clear
// their flags, so the controller's state is right after a shutdown.
void Log(const std::string& line) { app::Controller_Log(line); }

// Raw coordinate units in one degree, used by ConvertSierraLatLong: a raw value of 1864135 is
// about 10 degrees.
constexpr double kRawPerDegree = 186413.5111;
// Seconds for which aquireDataGPS holds back an unchanged fix before it publishes it again.
constexpr double kRepublishAfter = 298.0;

// The record is zeroed and carries its own size. A read that fails without filling it leaves
// nValue at the given start value, which matters to callers such as enableGPS that ignore the
// read's result.
SWI_STRUCT_PDSM_Value valueRecord(std::uint32_t value = 0) {
  SWI_STRUCT_PDSM_Value r{};
  r.sizeStruct = sizeof r;
  r.nValue = value;
  return r;
}

// Empty parts are kept, because setPDE_IP goes by the count: "10.1.2" gives three parts, "10..2.3"
// gives four with an empty second one, and an empty text gives one empty part.
std::vector<std::string> splitDots(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

bool SierraDeviceController::privateIsGPSSupported() {
  SWI_STRUCT_PDSM_PaParam record{};
  record.sizeStruct = sizeof record;
  // The parameters themselves are not used; the read only probes whether the modem answers
  // position engine calls at all.
  if (SwiGetPdsmPaParam(&record, 5000) != SWI_RCODE_OK) return false;
  // The comparison is exact, so AC595 is ruled out even when it answers, while AC595U stays
  // supported.
  return deviceModel().value_or("") != "AC595";
}

// Asks the device rather than mGPSEnabledFlag; a failed read is shown to the user and counts as
// off.
bool SierraDeviceController::privateIsGPSEnabled() {
  SWI_STRUCT_PDSM_Value status = valueRecord();
  const SWI_RCODE rc = SwiGetPdsmLocNotifyStatus(&status, 5000);
  if (rc != SWI_RCODE_OK) {
    showInfoString(fmt::format("SwiGetPdsmLocNotifyStatus failed with an error code of {}", rc));
    return false;
  }
  return status.nValue == 1;
}

void SierraDeviceController::enableGPS() {
  SWI_STRUCT_PDSM_Value status = valueRecord();
  SwiGetPdsmLocNotifyStatus(&status, 5000);
  // The switch is written only when the modem does not already report 1, which saves a second
  // blocking call.
  if (status.nValue != 1) {
    SWI_STRUCT_PDSM_Value on = valueRecord(1);
    if (SWI_RCODE rc = SwiSetPdsmLocNotifyStatus(&on, 5000); rc != SWI_RCODE_OK)
      showInfoString(fmt::format("SwiSetPdsmLocNotifyStatus failed with an error code of {}", rc));
  }
  Log("Sierra enableGPS");
  mGPSEnabledFlag = true;
}

void SierraDeviceController::disableGPS() {
  // Without a running session there is nothing to switch off in the modem, but the flag below must
  // still be cleared.
  if (isSDKStarted() && !isShuttingDownSDK()) {
    SWI_STRUCT_PDSM_Value status = valueRecord();
    SwiGetPdsmLocNotifyStatus(&status, 5000);
    if (status.nValue == 1) {
      SWI_STRUCT_PDSM_Value off = valueRecord(0);
      if (SWI_RCODE rc = SwiSetPdsmLocNotifyStatus(&off, 5000); rc != SWI_RCODE_OK)
        showInfoString(fmt::format("SwiSetPdsmLocNotifyStatus failed with an error code of {}", rc));
    }
    Log("Sierra disableGPS");
  }
  mGPSEnabledFlag = false;
}

// The answer carries no outcome; success or failure of the lock shows only in the log lines of
// lockGPSValue.
bool SierraDeviceController::lockGPS(bool lock) {
  lockGPSValue(lock ? 1 : 0);
  return false;
}

int SierraDeviceController::lockGPSValue(int value) {
  SWI_STRUCT_PDSM_Value current = valueRecord();
  SwiGetPdsmPaGpsLock(&current, 5000);
  // A lock already at the wanted value is not written again.
  if (current.nValue == static_cast<std::uint32_t>(value)) {
    Log(fmt::format("SwiSetPdsmPaGpsLock not called, lock value already {}", value));
    return 0;
  }
  SWI_STRUCT_PDSM_Value wanted = valueRecord(static_cast<std::uint16_t>(value));
  const SWI_RCODE rc = SwiSetPdsmPaGpsLock(&wanted, 5000);
  if (rc == SWI_RCODE_OK)
    Log(fmt::format("SwiSetPdsmPaGpsLock({}) succeeded", value));
  else
    Log(fmt::format("SwiSetPdsmPaGpsLock({}) failed with an error code of {}", value, rc));
  return 0;
}

void SierraDeviceController::privateStartFixGPS() {
  SWI_STRUCT_PDSM_GetPos request{};
  request.sizeStruct = sizeof request;
  // The controller's mode 2 becomes the SDK's 1 and every other mode becomes 2; startNMEAStreamGPS
  // maps its mode the same way.
  request.nMode = mGPS_Mode == 2 ? 1 : 2;
  request.nAccuracy = 16;
  request.nTimeout = 1000;
  const SWI_RCODE rc = SwiSetPdsmPdGetPos(&request, 5000);
  if (rc == SWI_RCODE_OK) {
    // A connection that is already up must not be marked as hidden.
    if (!isConnected()) setHiddenConnection(true);
    showInfoString("SwiSetPdsmPdGetPos succeeded");
  } else {
    showInfoString(fmt::format("SwiSetPdsmPdGetPos failed with an error code of {}", rc));
  }
  // Runs after a failed request too, so whatever data the SDK holds at this moment is still picked
  // up.
  aquireDataGPS();
}

void SierraDeviceController::startNMEAStreamGPS(const fnd::Value& mode) {
  enableGPS();
  SWI_STRUCT_PDSM_Value end = valueRecord();
  // A session that is still running is ended before tracking starts, and the timer below leaves it
  // a second to wind down.
  SwiSetPdsmPdEndSession(&end, 1000);
  const int tracking = mode.toInteger() == 2 ? 1 : 2;
  // Dropping the pending timer means two quick calls lead to one startTracking, with the mode of
  // the later call.
  invalidateTimer(mTrackingTimer);
  mTrackingTimer = performAfterDelay(1.0, [this, tracking] { startTracking(tracking); });
}

void SierraDeviceController::startTracking(int mode) {
  SWI_STRUCT_PDSM_Track request{};
  request.sizeStruct = sizeof request;
  request.nMode = static_cast<std::uint16_t>(mode);
  request.nAccuracy = 16;
  request.nTimeout = 1000;
  request.nInterval = 1000;
  request.nFixes = 1;
  const SWI_RCODE rc = SwiSetPdsmPdTrack(&request, 5000);
  // On failure the streaming flag stays as it was, since it may only be raised once the SDK has
  // accepted the request.
  if (rc != SWI_RCODE_OK) {
    showInfoString(fmt::format("SwiSetPdsmPdTrack failed with an error code of {}", rc));
    return;
  }
  Set_mNMEAStreamingOn(true);
  showInfoString("SwiSetPdsmPdTrack succeeded");
  SWI_STRUCT_PDSM_PD_Status status{};
  status.sizeStruct = sizeof status;
  // This status feeds the two log lines only and does not change the outcome.
  SwiGetPdsmPdStatus(&status, 5000);
  Log(fmt::format("SwiGetPdsmPdStatus after SwiSetPdsmPdTrack (SWI_TYPE_PDSM_Fix_Status): {}", status.nFixStatus));
  Log(fmt::format("SwiGetPdsmPdStatus after SwiSetPdsmPdTrack (SWI_PDSM_PDErrType): {}", status.nErrType));
  if (auto* gps = GPSManagerServices::shared()) gps->updateUI();
}

void SierraDeviceController::stopNMEAStreamGPS() {
  // Must come first: a start still waiting on the timer would otherwise switch the stream on again
  // after this stop.
  invalidateTimer(mTrackingTimer);
  if (isSDKStarted() && !isShuttingDownSDK()) {
    SWI_STRUCT_PDSM_Value end = valueRecord();
    const SWI_RCODE rc = SwiSetPdsmPdEndSession(&end, 5000);
    if (rc == SWI_RCODE_OK)
      showInfoString("SwiSetPdsmPdEndSession succeeded");
    else
      showInfoString(fmt::format("SwiSetPdsmPdEndSession failed with an error code of {}", rc));
  }
  Set_mNMEAStreamingOn(false);
}

void SierraDeviceController::aquireDataGPS() {
  SWI_STRUCT_PDSM_PD_Data record{};
  record.sizeStruct = sizeof record;
  const SWI_RCODE rc = SwiGetPdsmPdData(&record, 5000);
  if (rc != SWI_RCODE_OK) {
    showInfoString(fmt::format("SwiGetPdsmPdData failed with an error code of {}", rc));
    return;
  }
  // The whole record is compared byte by byte. The first repeat starts the clock and is still
  // published, repeats within 298 seconds are dropped, and the next one after that is published
  // and restarts the clock. With no fix stored yet, a repeat is published at any time.
  if (std::memcmp(&record, &mPreviousGPSFix, sizeof record) == 0) {
    const fnd::Date at = now();
    if (!previous_GPS_New_Fix_Time) {
      previous_GPS_New_Fix_Time = at;
    } else if (at.since(*previous_GPS_New_Fix_Time) >= kRepublishAfter) {
      previous_GPS_New_Fix_Time = at;
    } else if (!mLastFixGPS.isNull()) {
      return;
    }
  }
  mPreviousGPSFix = record;

  WAN_GPS_POSITION_STRUCT latitude, longitude;
  ConvertSierraLatLong(record.iLatitude, true, &latitude);
  ConvertSierraLatLong(record.iLongitude, false, &longitude);
  // The dictionary is built from scratch and replaces the old one at the end, so optional keys of
  // an earlier fix do not linger.
  fnd::Value fix = fnd::Value(fnd::Value::Dictionary{});
  // decimalDegrees has no sign, so the minus comes from the hemisphere: 37.5 degrees south becomes
  // "-37.500000".
  fix.set("Latitude", fnd::Value((latitude.hemisphere == 'S' ? "-" : "") + fmt::format("{:.6f}", latitude.decimalDegrees)));
  fix.set("Longitude",
          fnd::Value((longitude.hemisphere == 'W' ? "-" : "") + fmt::format("{:.6f}", longitude.decimalDegrees)));
  if (std::optional<fnd::Date> stamp = getDateFromCDMATime(record.iTimeStamp)) fix.set("Timestamp", fnd::Value(*stamp));
  fix.set("Host Timestamp", fnd::Value(now()));
  if (record.iHeightIncl != 0) {
    // The altitude is sent with an offset of 500, which lets it go below zero: 620 gives 120
    // metres and 393 feet, cut to a whole number.
    const std::int32_t elevation = static_cast<std::int32_t>(record.iAltitude) - 500;
    fix.set("Elevation", fnd::Value(static_cast<std::int64_t>(elevation)));
    fix.set("Elevation Feet", fnd::Value(static_cast<std::int64_t>(static_cast<std::int32_t>(elevation * 3.2808399))));
  }
  if (record.iVelocityIncl != 0) {
    // Quarter units to metres per second, with vertical speed in half units. iVelHoriz 40 and
    // iVelVert 15 give 10 and 7.5, and with iFix set a combined speed of 12.5, about 27.96 mph.
    const double horizontal = record.iVelHoriz * 0.25;
    double speed = horizontal;
    if (record.iFix != 0) {
      const float vertical = static_cast<float>(record.iVelVert * 0.5);
      const float verticalSquared = vertical * vertical;
      speed = std::sqrt(horizontal * horizontal + static_cast<double>(verticalSquared));
    }
    // 1024 steps make a full circle, so 256 is a heading of 90 degrees.
    fix.set("Heading", fnd::Value(record.iHeading * 0.3515625));
    fix.set("Speed", fnd::Value(speed));
    fix.set("Speed MPH", fnd::Value(speed * 2.2369362920544));
  }
  fix.set("HEPE", fnd::Value(static_cast<std::int64_t>(record.iHEPE)));
  // A count above 12 is not taken as valid, and the key is left out.
  if (record.iSatelliteNum <= 12) fix.set("Satellites", fnd::Value(static_cast<std::int64_t>(record.iSatelliteNum)));
  fix.set("NMEA Port", fnd::Value(sharedNMEAPort()));
  mLastFixGPS = std::move(fix);
  m_Gps_Data_Needs_Draw = true;
}

// Splits the magnitude and keeps the sign only in the hemisphere. A latitude of -6990507 gives
// 37.500002 decimal degrees, then 37 degrees, 30 minutes, 6 thousandths of a second and 'S'. Zero
// counts as 'N' or 'E'.
void SierraDeviceController::ConvertSierraLatLong(std::int32_t raw, bool isLat, WAN_GPS_POSITION_STRUCT* storeData) {
  if (!storeData) return;
  // Widened to 64 bits first, because the smallest 32-bit value has no positive counterpart in 32
  // bits.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(raw));
  const double decimal = static_cast<double>(magnitude) / kRawPerDegree;
  storeData->decimalDegrees = decimal;
  storeData->degrees = static_cast<std::int32_t>(decimal);
  const double minutes = (decimal - storeData->degrees) * 60.0;
  storeData->minutes = static_cast<std::int32_t>(minutes);
  const double fraction = static_cast<double>(static_cast<float>(minutes - storeData->minutes));
  storeData->thousandthsOfSecond = static_cast<std::int32_t>(fraction * 60.0 * 1000.0);
  if (isLat)
    storeData->hemisphere = raw < 0 ? 'S' : 'N';
  else
    storeData->hemisphere = raw < 0 ? 'W' : 'E';
}

void SierraDeviceController::clearAssistanceDataGPS() {
  SWI_STRUCT_PDSM_ClearAssistance record{};
  record.sizeStruct = sizeof record;
  // Every byte of the array is set, so the request covers all its entries.
  std::memset(record.bClear, 1, sizeof record.bClear);
  if (SWI_RCODE rc = SwiSetPdsmClearAssistance(&record, 5000); rc != SWI_RCODE_OK)
    showInfoString(fmt::format("SwiSetPdsmClearAssistance failed with an error code of {}", rc));
}

void SierraDeviceController::setPDE_IP(const std::string& address, int andPort) {
  if (address.empty()) return;
  SWI_STRUCT_PDSM_Value port = valueRecord(static_cast<std::uint32_t>(andPort));
  // The port goes out before the address is checked, so it is written even when the address does
  // not have four parts.
  SwiSetPdsmPaPortId(&port, 1000);
  const std::vector<std::string> parts = splitDots(address);
  if (parts.size() != 4) return;
  std::uint32_t value = 0;
  for (const std::string& part : parts) value = (value << 8) | (static_cast<std::uint32_t>(std::atoi(part.c_str())) & 0xFF);
  SWI_STRUCT_PDSM_Value ip = valueRecord(value);
  SwiSetPdsmPaIpAddr(&ip, 1000);
}

std::string SierraDeviceController::getPDE_Port() {
  if (!mSavedMSL) return "0";
  SwiPstUnlock(static_cast<std::uint32_t>(std::strtoll(mSavedMSL->c_str(), nullptr, 10)), 1000);
  SWI_STRUCT_PDSM_Value port = valueRecord();
  SwiGetPdsmPaPortId(&port, 1000);
  return "0";
}

std::string SierraDeviceController::getPDE_IPAddress() {
  if (!mSavedMSL) return "0.0.0.0";
  SwiPstUnlock(static_cast<std::uint32_t>(std::strtoll(mSavedMSL->c_str(), nullptr, 10)), 1000);
  SWI_STRUCT_PDSM_Value address = valueRecord();
  SwiGetPdsmPaIpAddr(&address, 1000);
  return "0.0.0.0";
}

}  // namespace devices
