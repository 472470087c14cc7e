// GPS: fix conversion, the session commands in both dialects, the GPS port reader, and the
// exported GPS family.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "modemkit/GPS_Session.h"
#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds the value byte by byte, so the offset need not be aligned and the host's byte order does
// not matter. The top byte is made unsigned before the shift, since 0x80 << 24 does not fit a
// signed int. There is no bounds check: at + 3 must lie inside the vector.
uint32_t le32_at(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

TEST(GpsFix, Conversion) {
  // Even codes n give 0.5 * 2^(n/2) and odd ones 0.75 * 2^((n-1)/2), so 29 gives 0.75 * 16384 =
  // 12288. Codes 30 and 31 have no distance and give -1, which callers must not take for a length.
  EXPECT_EQ(kGPSOne_UncerToMetric(0), 0.5);
  EXPECT_EQ(kGPSOne_UncerToMetric(1), 0.75);
  EXPECT_EQ(kGPSOne_UncerToMetric(2), 1.0);
  EXPECT_EQ(kGPSOne_UncerToMetric(29), 12288.0);
  EXPECT_EQ(kGPSOne_UncerToMetric(30), -1.0);
  EXPECT_EQ(kGPSOne_UncerToMetric(31), -1.0);

  GPS_Position_Record r{};
  // Angles count in units of 180 / 2^25 degrees: 2^23 is a quarter of that range, 45 degrees, and
  // -(2^24) is -90.
  r.latitude = 1 << 23;
  r.longitude = -(1 << 24);
  r.time = 777;
  r.altitude = 500;
  r.heading = 512;
  r.velocity_hor = 10;
  r.velocity_ver = -4;
  r.vertical_velocity_valid = 1;
  r.uncertainty_angle = 2;
  r.uncertainty_along = 0;
  r.uncertainty_perp = 29;
  r.uncertainty_vertical = 30;
  r.satellites = 6;
  Modemkit_GPS_Fix f;
  // The fill pattern makes a field that the conversion forgets to write stand out, where a zeroed
  // record would hide it behind the expected zeros.
  std::memset(&f, 0xAB, sizeof f);
  r.flags = 0;
  ASSERT_EQ(GetStdGPSFix(&f, &r), 0);
  // The unary plus yields a temporary, so the macro binds its reference to a copy and not to the
  // record's field, which a packed layout would not allow. It also makes byte-sized fields print
  // as numbers.
  EXPECT_EQ(+f.latitude, 45.0);
  EXPECT_EQ(+f.longitude, -90.0);
  EXPECT_EQ(+f.altitude, 0) << "no altitude without flag bit 0";
  EXPECT_EQ(+f.velocity_hor, 0.0);
  EXPECT_EQ(+f.heading, 0.0);
  EXPECT_EQ(+f.uncertainty_angle, 11.25);
  EXPECT_EQ(+f.uncertainty_along, 0.5);
  EXPECT_EQ(+f.uncertainty_perp, 12288.0);
  EXPECT_EQ(+f.uncertainty_vertical, -1.0);
  EXPECT_EQ(+f.timestamp, 777u);
  EXPECT_EQ(+f.satellites, 6);
  // Bit 0 makes the altitude valid, bit 1 the horizontal velocity and the heading. Altitude is
  // stored with 500 added, so 620 gives 120; velocity counts quarters, so 10 gives 2.5; heading
  // counts 1/1024 turns, so 512 gives 180.
  r.flags = 3;
  r.altitude = 620;
  ASSERT_EQ(GetStdGPSFix(&f, &r), 0);
  EXPECT_EQ(+f.altitude, 120);
  EXPECT_EQ(+f.velocity_hor, 2.5);
  EXPECT_EQ(+f.heading, 180.0);
  EXPECT_EQ(+f.velocity_ver, -2.0);
  r.flags = 0x102;  // only the low byte counts
  // Vertical velocity hangs on this byte of its own and not on the flags. With it cleared, the
  // stored -4 must come out as 0 instead of -2.
  r.vertical_velocity_valid = 0;
  ASSERT_EQ(GetStdGPSFix(&f, &r), 0);
  EXPECT_EQ(+f.altitude, 0);
  EXPECT_EQ(+f.velocity_ver, 0.0);
  EXPECT_EQ(GetStdGPSFix(nullptr, &r), 1);
  EXPECT_EQ(GetStdGPSFix(&f, nullptr), 1);

  uint8_t session[44];
  // Filled with a non-zero pattern so that the zeros expected at bytes 2 and 43 prove the whole 44
  // bytes are written. These 44 bytes become bytes 4 to 47 of the 48-byte start request.
  std::memset(session, 0xEE, sizeof session);
  ASSERT_EQ(DiagPrepareDefaultGpsSessionStartPacket(session, 0x11223344, 5), kMKSuccess);
  EXPECT_EQ(session[0], 4);
  EXPECT_EQ(session[1], 1);
  EXPECT_EQ(session[2], 0);
  EXPECT_EQ(session[3], 1);
  EXPECT_EQ(session[7], 16);
  EXPECT_EQ(session[20], 0x44);
  EXPECT_EQ(session[24], 5);
  EXPECT_EQ(session[43], 0);
  EXPECT_EQ(DiagPrepareDefaultGpsSessionStartPacket(nullptr, 0, 0), kMKBadArgument);
}

class GpsTest : public CardTest {
 protected:
  void configure(sim::Card_State& s) override { s.model = model(); }
  virtual uint8_t model() const { return 172; }
  void SetUp() override {
    CardTest::SetUp();
    start();
    card->clear_requests();
  }
  // The reader is told to end and then joined before the base class removes the card, because it
  // may still be reading from the card's GPS port.
  void TearDown() override {
    EndGPSDataReporting();
    GPS_Join_Reader();
    CardTest::TearDown();
  }
  // Returns the latest request for this subsystem 13 command. An empty result stands for none
  // sent, so that a size check fails cleanly where back() on an empty list would be undefined.
  Bytes last(uint16_t command) {
    auto r = card->requests_with(Sim_Card::subsys_key(13, command));
    return r.empty() ? Bytes{} : r.back();
  }
};

// Model 119 switches the library to the QSC dialect, in which start and end share command 100 and
// differ in the byte after the header.
class QscGpsTest : public GpsTest {
  uint8_t model() const override { return 119; }
};

}  // namespace

TEST_F(GpsTest, StreamRequestCarriesTheSession) {
  Modemkit_GPS_Stream_Request req{};
  req.version = 1;
  req.interval = 5;
  req.fixCount = 0x7FFFFFFF;
  req.sessionType = 3;
  EXPECT_EQ(StartGPSStreamEx(&req), 0);
  Bytes r = last(0);
  ASSERT_EQ(r.size(), 48u);
  EXPECT_EQ(r[4], 4) << "first parameter (fix count) is not 1";
  EXPECT_EQ(r[5], 3);
  EXPECT_EQ(r[7], 1);
  EXPECT_EQ(r[11], 89);
  EXPECT_EQ(le32_at(r, 20), 50u);
  EXPECT_EQ(le32_at(r, 24), 5u);
  EXPECT_EQ(le32_at(r, 28), 0x7FFFFFFFu);
  // A fix count of 1 turns byte 4 from 4 into 1. The odd session type 0xFF shows that the older
  // call ignores the field, whereas the Ex form passed its 3 through.
  req.fixCount = 1;
  req.sessionType = 0xFF;
  EXPECT_EQ(StartGPSStream(&req), 0);
  r = last(0);
  EXPECT_EQ(r[4], 1);
  EXPECT_EQ(r[5], 1) << "the older form always asks for session type 1";
  EXPECT_EQ(StartGPSStreamEx(nullptr), 209);

  card->clear_requests();
  EXPECT_EQ(EndGPSStream(), 0);
  auto all = card->requests();
  ASSERT_EQ(all.size(), 2u) << "a plain start before the end on this family";
  EXPECT_EQ(Sim_Card::request_key(all[0]), Sim_Card::subsys_key(13, 0));
  EXPECT_EQ(Sim_Card::request_key(all[1]), Sim_Card::subsys_key(13, 1));
  EXPECT_EQ(all[1].size(), 12u);
  EXPECT_EQ(le32_at(all[1], 4), 1u);
}

TEST_F(GpsTest, SupportConfigurationAndTheLastFix) {
  char supported = 0;
  // On this family support is found out by trying a start. The call itself succeeds either way: a
  // 0x14 reply sets the flag to 0, while the same reply to a real start comes back as 212.
  EXPECT_EQ(IsGPSFeatureSupported(&supported), 0);
  EXPECT_EQ(supported, 1);
  card->script([](sim::Card_State& s) { s.error_reply[Sim_Card::subsys_key(13, 0)] = 0x14; });
  EXPECT_EQ(IsGPSFeatureSupported(&supported), 0);
  EXPECT_EQ(supported, 0) << "a start refused as unsupported";
  Modemkit_GPS_Stream_Request req{};
  EXPECT_EQ(StartGPSStreamEx(&req), 212);
  card->script([](sim::Card_State& s) { s.error_reply.clear(); });

  card->clear_requests();
  // Out-of-range values are turned down before a request is built, which the empty request list
  // confirms.
  EXPECT_EQ(SetGpsSessionLockMode(4), 210);
  EXPECT_EQ(SetGpsPrivacylevel(3), 210);
  EXPECT_TRUE(card->requests().empty());
  EXPECT_EQ(SetGpsServerIPAddress(0xC0A80001), 0);
  EXPECT_EQ(SetGpsNetworkAccessType(3), 0);
  Modemkit_GPS_Config_Record cfg{};
  cfg.version = 1;
  cfg.selector = 6;
  int status = 0;
  EXPECT_EQ(ConfigureGPS(&cfg, &status), 214);
  EXPECT_EQ(+cfg.version, 1);
  cfg.selector = 1;
  cfg.value = 4911;
  card->script([](sim::Card_State& s) { s.gps_config_value = 42; });
  EXPECT_EQ(ConfigureGPS(&cfg, &status), 0);
  EXPECT_EQ(status, 42);
  card->script([](sim::Card_State& s) {
    // Three entries come from the two setters and the accepted ConfigureGPS call. The refused
    // selector 6 left nothing behind, so it was stopped before reaching the card.
    EXPECT_EQ(s.gps_configs.size(), 3u);
    EXPECT_EQ(s.gps_configs[0], std::make_pair(0u, 0xC0A80001u));
    EXPECT_EQ(s.gps_configs[2], std::make_pair(1u, 4911u));
    // The status inside an otherwise good reply decides: 2 maps to kMKErrorReply14 and 1 to
    // kMKGPSRefused, which the exported setter turns into 204.
    s.gps_config_status = 2;
  });
  uint32_t out = 0;
  EXPECT_EQ(DiagConfigureGPS(2, 1, &out), kMKErrorReply14);
  card->script([](sim::Card_State& s) { s.gps_config_status = 1; });
  EXPECT_EQ(DiagConfigureGPS(2, 1, &out), kMKGPSRefused);
  EXPECT_EQ(SetGpsSessionLockMode(1), 204);

  // No fix before the first GPS log packet: the card is not asked.
  card->clear_requests();
  GPS_Position_Record rec{};
  EXPECT_EQ(DiagGPSGetLastKnownPosition(&rec), kMKNoFix);
  Modemkit_GPS_Fix fix{};
  EXPECT_EQ(GetLastPositionFix(&fix), 204);
  EXPECT_TRUE(card->requests().empty());

  Bytes payload(177, 0);
  payload[0] = 1;
  // The satellite count is taken from this last byte of the log packet and kept. The position
  // reply scripted below sets no count, yet the converted fix must report 7.
  payload[176] = 7;
  card->send_payload(Sim_Card::log_packet(0x1154, payload));
  // The packet is handled on another thread, so the flag is polled for up to 2 seconds. Asking
  // earlier would still give kMKNoFix.
  for (int i = 0; i < 400 && !Card().gps.got_valid_fix.load(); ++i) usleep(5000);
  card->script([](sim::Card_State& s) {
    s.gps_fix.latitude = 1 << 23;
    s.gps_fix.longitude = 1 << 22;
    s.gps_fix.flags = 1;
    s.gps_fix.altitude = 600;
    s.gps_fix.time = 12345;
  });
  ASSERT_EQ(GetLastPositionFix(&fix), 0);
  EXPECT_EQ(+fix.latitude, 45.0);
  EXPECT_EQ(+fix.longitude, 22.5);
  EXPECT_EQ(+fix.altitude, 100);
  EXPECT_EQ(+fix.timestamp, 12345u);
  EXPECT_EQ(+fix.satellites, 7);
}

TEST_F(QscGpsTest, QscDialect) {
  Modemkit_GPS_Stream_Request req{};
  req.interval = 5;
  req.fixCount = 1;
  req.sessionType = 5;
  EXPECT_EQ(StartGPSStreamEx(&req), 0);
  Bytes r = last(100);
  ASSERT_EQ(r.size(), 61u);
  EXPECT_EQ(r[4], 10);
  EXPECT_EQ(r[6], 1);
  EXPECT_EQ(r[7], 3);
  EXPECT_EQ(r[14], 89);
  // In this dialect the numeric fields start at the odd offset 15, so they can't be read through
  // an aligned pointer. Interval and fix count follow the 50 at bytes 19 and 23.
  EXPECT_EQ(le32_at(r, 15), 50u);
  EXPECT_EQ(le32_at(r, 19), 5u);
  EXPECT_EQ(le32_at(r, 23), 1u);
  EXPECT_EQ(le32_at(r, 27), 1001u);
  card->clear_requests();
  EXPECT_EQ(EndGPSStream(), 0);
  ASSERT_EQ(card->requests().size(), 1u) << "no plain start on the QSC family";
  r = last(100);
  EXPECT_EQ(r.size(), 14u);
  EXPECT_EQ(r[4], 11);
  char supported = 0;
  card->clear_requests();
  EXPECT_EQ(IsGPSFeatureSupported(&supported), 0);
  EXPECT_EQ(supported, 1);
  // Support is answered from the model alone here, without the trial start that the other family
  // needs.
  EXPECT_TRUE(card->requests().empty());
  card->script([](sim::Card_State& s) { s.gps_qsc_error = 3; });
  EXPECT_EQ(StartGPSStreamEx(&req), 204);
  // Position fields come from their own offsets in this dialect.
  card->send_payload(Sim_Card::log_packet(0x137C, {}));
  for (int i = 0; i < 400 && !Card().gps.got_valid_fix.load(); ++i) usleep(5000);
  card->script([](sim::Card_State& s) {
    s.gps_qsc_error = 0;
    s.gps_fix.latitude = -(1 << 23);
    // Value 2 marks the horizontal velocity and heading as valid. The record keeps the raw
    // numbers, and the exported call then turns 8 into 2.0 and 256 into 90 degrees.
    s.gps_fix.flags = 2;
    s.gps_fix.velocity_hor = 8;
    s.gps_fix.heading = 256;
    s.gps_fix.further = 99;
  });
  GPS_Position_Record rec{};
  ASSERT_EQ(DiagGPSGetLastKnownPosition(&rec), kMKSuccess);
  EXPECT_EQ(+rec.latitude, -(1 << 23));
  EXPECT_EQ(+rec.further, 99u);
  Modemkit_GPS_Fix fix{};
  ASSERT_EQ(GetLastPositionFix(&fix), 0);
  EXPECT_EQ(+fix.latitude, -45.0);
  EXPECT_EQ(+fix.velocity_hor, 2.0);
  EXPECT_EQ(+fix.heading, 90.0);
}

TEST_F(GpsTest, PortReaderReportsDataAndEnds) {
  register_all_callbacks();
  EXPECT_EQ(CreateGPSStream(""), kMKFailure);
  EXPECT_EQ(CreateGPSStream(nullptr), kMKFailure);
  EXPECT_EQ(CreateGPSStream("/nonexistent/gps-port"), kMKNoDeviceFile);
  EXPECT_FALSE(GPS_Stream_Started());
  ASSERT_EQ(CreateGPSStream(card->gps_path().c_str()), kMKSuccess);
  EXPECT_TRUE(GPS_Stream_Started());
  card->send_nmea("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackGPSData, 1, 5000));
  EndGPSDataReporting();
  // The started flag drops at once, while the reader may still be finishing. Its end is known from
  // the shutdown callback, and the join comes before the port is opened again.
  EXPECT_FALSE(GPS_Stream_Started());
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackGPSShutdown, 1, 5000));
  GPS_Join_Reader();
  // The loader's shutdown ends a running reader as well, without its 30-second wait.
  ASSERT_EQ(CreateGPSStream(card->gps_path().c_str()), kMKSuccess);
  stop_and_wait();
  // The log counts from the start of the test, so the second shutdown is number 2. The limit of 2
  // seconds is what proves that the 30-second wait was skipped.
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackGPSShutdown, 2, 2000));
}
