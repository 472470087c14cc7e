// The Sierra controller's GPS: coordinate conversion, the fix dictionary, single fixes and
// tracking against the simulated card, the GPS lock and the PDE settings.

#include <cmath>

#include <fmt/format.h>

#include "support/SierraDeviceController_Fixture.h"

namespace {

using devices::SierraDeviceController;
using devices::WAN_GPS_POSITION_STRUCT;
using devices_test::Sierra_Test;
using sim::swimac::Card_State;
using SierraGPS = Sierra_Test;

// A SierraDeviceController is run against a simulated card: a test scripts the card's state, calls
// the controller, and checks the fix dictionary, the card's recorded calls and the logged
// messages. Conversion is a static function and needs no card; the other tests call start() before
// using the device. Delays and fix ages depend on virtual time moved with advance(), so exact
// limits can be tested. failCall makes a named card call return an error code, to show what the
// controller keeps when a read or a tracking start fails.
TEST_F(SierraGPS, CoordinateConversion) {
  struct Row {
    std::int32_t raw;
    bool latitude;
    int degrees;
    char hemisphere;
    const char* decimal;
  };
  // One raw unit is 180/2^25 degrees on both axes, so 2^24 gives 90 and 2^25 gives 180. The sign
  // goes into the hemisphere letter and the degrees stay positive. INT32_MIN has no positive
  // 32-bit counterpart; its size of 2^31 is 64 times 2^25, hence 11520.
  const Row rows[] = {
      {16777216, true, 90, 'N', "90.000000"},
      {-16777216, true, 90, 'S', "90.000000"},
      {-33554432, false, 180, 'W', "180.000000"},
      {7595971, false, 40, 'E', "40.747964"},
      {0, true, 0, 'N', "0.000000"},
      {INT32_MIN, false, 11520, 'W', "11520.000001"},
  };
  for (const Row& row : rows) {
    WAN_GPS_POSITION_STRUCT p;
    SierraDeviceController::ConvertSierraLatLong(row.raw, row.latitude, &p);
    EXPECT_EQ(p.degrees, row.degrees) << row.raw;
    EXPECT_EQ(p.hemisphere, row.hemisphere) << row.raw;
    EXPECT_EQ(fmt::format("{:.6f}", p.decimalDegrees), row.decimal) << row.raw;
    EXPECT_GE(p.minutes, 0);
    EXPECT_LT(p.minutes, 60);
    // The field holds whole seconds as well as their thousandths, so it runs from 0 to 59999.
    EXPECT_LT(p.thousandthsOfSecond, 60000);
  }
  WAN_GPS_POSITION_STRUCT p;
  SierraDeviceController::ConvertSierraLatLong(7595971, true, &p);
  EXPECT_EQ(p.minutes, 44);  // 0.747964 degrees
  // The remaining 0.877827 minutes are 52.66963 seconds; the value is cut off, not rounded, to
  // 52669.
  EXPECT_EQ(p.thousandthsOfSecond, 52669);
}

TEST_F(SierraGPS, FixDictionaryFromTheCardsRecord) {
  start();
  struct Row {
    std::uint16_t heightIncl;
    std::int16_t altitude;
    std::uint8_t satellites;
    std::int64_t elevation, feet;  // -1: absent
    bool hasSatellites;
  };
  // Elevation is the raw altitude less 500: 600 gives 100 and 400 gives -100, or about 328 feet
  // either way. A heightIncl of 0 leaves both elevation entries out. A satellite count of 12 is
  // still reported, but 13 is dropped.
  const Row rows[] = {{1, 600, 7, 100, 328, true}, {0, 600, 12, -1, -1, true}, {1, 400, 13, -100, -328, false}};
  // One raw unit north of -90 degrees, which prints as -89.999995; starting at -16777216 would
  // print -90.000000 and fail the prefix check. The step per row also keeps the repeat rule for
  // unchanged fixes from suppressing a row.
  std::int32_t latitude = -16777215;
  // The fix time: the controller's (virtual) now as seconds since 6 January 1980.
  const auto cdmaNow = static_cast<std::uint32_t>(clock->now().since1970() - 315964800);
  for (const Row& row : rows) {
    card().script([&](Card_State& s) {
      s.fix.iLatitude = latitude++;  // a new fix each time
      s.fix.iLongitude = -33554432;
      s.fix.iHeightIncl = row.heightIncl;
      s.fix.iAltitude = row.altitude;
      s.fix.iSatelliteNum = row.satellites;
      s.fix.iVelocityIncl = 1;
      s.fix.iFix = 1;
      s.fix.iVelHoriz = 12;
      s.fix.iVelVert = 8;
      s.fix.iHeading = 512;
      s.fix.iTimeStamp = cdmaNow;
    });
    device->aquireDataGPS();
    const fnd::Value& fix = device->lastFixGPS();
    ASSERT_TRUE(fix.isDictionary());
    EXPECT_EQ(fix["Latitude"].toString().substr(0, 3), "-89") << "south of -90 by a raw unit or more";
    EXPECT_EQ(fix["Longitude"].toString(), "-180.000000");
    EXPECT_EQ(fix.contains("Elevation"), row.elevation != -1);
    if (row.elevation != -1) {
      EXPECT_EQ(fix["Elevation"].toInteger(), row.elevation);
      EXPECT_EQ(fix["Elevation Feet"].toInteger(), row.feet);
    }
    EXPECT_EQ(fix.contains("Satellites"), row.hasSatellites) << int(row.satellites);
    // 1024 heading units make a full circle, so 512 is 180 degrees.
    EXPECT_DOUBLE_EQ(fix["Heading"].toReal(), 180.0);
    // Horizontal speed counts in quarters and vertical in halves: 12 gives 3, 8 gives 4, and the
    // root of 9 + 16 is 5. The next line converts this from metres per second to miles per hour.
    EXPECT_DOUBLE_EQ(fix["Speed"].toReal(), 5.0) << "3 horizontal and 4 vertical";
    EXPECT_NEAR(fix["Speed MPH"].toReal(), 5.0 * 2.2369362920544, 1e-9);
    EXPECT_EQ(fix["NMEA Port"].toString(), "cu.sierra05");
    EXPECT_TRUE(fix.contains("Timestamp"));
    EXPECT_TRUE(fix.contains("Host Timestamp"));
  }
  EXPECT_TRUE(device->Get_M_Gps_Data_Needs_Draw());
}

TEST_F(SierraGPS, TheSameFixIsPublishedAgainOnlyAfter298Seconds) {
  start();
  auto hostTime = [&] { return device->lastFixGPS()["Host Timestamp"].getDate(); };
  device->aquireDataGPS();
  advance(1.0);
  device->aquireDataGPS();  // the first repeat starts the republishing clock
  // Taken 1 second after the first read, since the first repeat still builds a dictionary. The
  // reads that follow are at 298 seconds (297 later, unchanged), 299 (298 later, republished) and
  // 300, where the new fix gives the 299.0 checked below.
  const auto published = hostTime();
  advance(297.0);
  device->aquireDataGPS();
  EXPECT_EQ(hostTime(), published) << "the same fix within 298 seconds builds no new dictionary";
  advance(1.0);
  device->aquireDataGPS();
  EXPECT_NE(hostTime(), published) << "republished after 298 seconds";
  card().script([](Card_State& s) { s.fix.iLatitude += 5; });
  advance(1.0);
  device->aquireDataGPS();
  EXPECT_EQ(hostTime()->since(*published), 299.0) << "a different fix is taken at once";

  // The last argument limits the error to one call.
  card().failCall("SwiGetPdsmPdData", 1062, 1);
  const fnd::Value kept = device->lastFixGPS();
  device->aquireDataGPS();
  EXPECT_TRUE(manager.infoContains("SwiGetPdsmPdData failed with an error code of 1062"));
  EXPECT_EQ(hostTime(), kept["Host Timestamp"].getDate()) << "a failed read keeps the last dictionary";
}

TEST_F(SierraGPS, SingleFixArrivesThroughThePositionNotification) {
  start();
  device->enableGPS();
  EXPECT_TRUE(device->isGPSEnabled());
  EXPECT_TRUE(device->privateIsGPSEnabled());
  device->setGPS_Mode(2);
  card().script([](Card_State& s) { s.fix.iSatelliteNum = 9; });
  device->privateStartFixGPS();
  EXPECT_TRUE(card().called("SwiSetPdsmPdGetPos(1,16,1000,5000)"));
  EXPECT_TRUE(device->isHiddenConnection());
  EXPECT_TRUE(manager.infoContains("SwiSetPdsmPdGetPos succeeded"));
  // Counted beforehand so that the wait below ends on a new read. The test never asks for the data
  // itself, so that read must come from the card's position notification.
  const std::size_t before = card().callsStartingWith("SwiGetPdsmPdData").size();
  ASSERT_TRUE(pumpUntil([&] { return card().callsStartingWith("SwiGetPdsmPdData").size() > before; }));
  EXPECT_EQ(device->lastFixGPS()["Satellites"].toInteger(), 9);
  device->disableGPS();
  EXPECT_FALSE(device->isGPSEnabled());
  EXPECT_EQ(card().state().locNotifyStatus, 0u);
}

TEST_F(SierraGPS, NMEAStreamStartsTrackingOneSecondLater) {
  start();
  // Pairs of requested mode and the value expected as the first argument of the tracking call:
  // mode 2 becomes 1, while 0 and 3 both become 2.
  for (auto [mode, tracking] : {std::pair{2, 1}, {0, 2}, {3, 2}}) {
    card().clearCalls();
    device->startNMEAStreamGPS(fnd::Value(std::int64_t(mode)));
    // The old session is ended at once and tracking follows a second later. The two advances, 0.9
    // and 0.1, pin that delay from both sides.
    EXPECT_TRUE(card().called("SwiSetPdsmPdEndSession(1000)"));
    advance(0.9);
    EXPECT_TRUE(card().callsStartingWith("SwiSetPdsmPdTrack").empty());
    advance(0.1);
    EXPECT_TRUE(card().called(fmt::format("SwiSetPdsmPdTrack({},16,1000,1000,1,5000)", tracking))) << mode;
    EXPECT_TRUE(device->isNMEAStreamingOn());
    EXPECT_TRUE(gps.saw("updateUI"));
  }
  card().stepTracking(100, 100);
  // Three starts and one step at two sentences each make 8; clearCalls in the loop does not clear
  // the sentences.
  EXPECT_EQ(card().nmeaSentences().size(), 8u) << "one pair per tracking start and one for the step";
  device->stopNMEAStreamGPS();
  EXPECT_FALSE(device->isNMEAStreamingOn());
  EXPECT_FALSE(card().state().tracking);
  EXPECT_TRUE(manager.infoContains("SwiSetPdsmPdEndSession succeeded"));
  card().failCall("SwiSetPdsmPdTrack", 1067, 1);
  device->startTracking(1);
  EXPECT_TRUE(manager.infoContains("SwiSetPdsmPdTrack failed with an error code of 1067"));
  // Streaming was stopped above, and a failed start must not turn the flag back on.
  EXPECT_FALSE(device->isNMEAStreamingOn());
}

TEST_F(SierraGPS, LockSupportAndServerSettings) {
  start();
  card().clearCalls();
  // The card's lock is already 0, so the controller logs that and makes no call; the call list was
  // cleared just before so that this can be seen.
  device->lockGPS(false);
  EXPECT_TRUE(controller.logged("SwiSetPdsmPaGpsLock not called, lock value already 0"));
  EXPECT_TRUE(card().callsStartingWith("SwiSetPdsmPaGpsLock").empty());
  EXPECT_FALSE(device->lockGPS(true));
  EXPECT_EQ(card().state().gpsLock, 1u);
  EXPECT_TRUE(controller.logged("SwiSetPdsmPaGpsLock(1) succeeded"));

  EXPECT_TRUE(device->privateIsGPSSupported());
  device->setPDE_IP("10.1.2", 8888);
  EXPECT_EQ(card().state().pdePort, 8888u);
  EXPECT_TRUE(card().callsStartingWith("SwiSetPdsmPaIpAddr").empty()) << "three parts set only the port";
  device->setPDE_IP("192.168.10.3", 4911);
  // The first part of the address is the highest byte: 192, 168, 10 and 3 are C0, A8, 0A and 03.
  EXPECT_EQ(card().state().pdeAddress, 0xC0A80A03u);
  EXPECT_EQ(device->getPDE_Port(), "0");
  EXPECT_EQ(device->getPDE_IPAddress(), "0.0.0.0");

  device->clearAssistanceDataGPS();
  EXPECT_EQ(card().state().clearedAssistance, 1u);

  // Replaces the device with another model, which has to be started again before it is asked.
  make(0x0019);  // the AC595
  start();
  EXPECT_FALSE(device->privateIsGPSSupported());
}

}  // namespace
