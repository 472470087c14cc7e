/*
 * Drives the simulated card through the same C calls a client makes, and uses SimulatedSierraCard
 * itself to script faults, load scenarios and inspect the outcome. The card is one shared
 * instance, so the fixture resets it around each test. Notifications arrive on another thread,
 * where Collect stores copies under gMutex; a test calls waitUntilDelivered before it looks at
 * them through received. Expected results are therefore checked on both sides, in what the client
 * receives and in the card's own state.
 */
#include "sim/swimac/SimulatedSierraCard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/swimac/SwiApi.h"
#include "support/TempFolder.h"

namespace {

using sim::swimac::Card_State;
using sim::swimac::SimulatedSierraCard;

struct Received {
  SWI_STRUCT_Notify record;
  std::thread::id thread;
};
std::mutex gMutex;
std::vector<Received> gReceived;

// Copies the whole record because the pointer is valid only while this runs, and notes the thread
// so that a test can tell where it was called.
void Collect(SWI_STRUCT_Notify* n) {
  std::lock_guard lock(gMutex);
  gReceived.push_back({*n, std::this_thread::get_id()});
}

// Returns a copy taken under the lock, so a test can index it without racing a delivery.
std::vector<Received> received() {
  std::lock_guard lock(gMutex);
  return gReceived;
}

class SwiCard : public ::testing::Test {
 protected:
  void SetUp() override {
    card().reset();
    std::lock_guard lock(gMutex);
    // Cleared after the card's reset, so that anything the previous session delivered up to then
    // is dropped as well.
    gReceived.clear();
  }
  void TearDown() override { card().reset(); }
  static SimulatedSierraCard& card() { return SimulatedSierraCard::instance(); }
  // A failed ASSERT leaves just this helper, not the test that called it; the test goes on and
  // fails at its later checks.
  void open() {
    ASSERT_EQ(SwiApiOpen(18, port, "/dev/cu.sierra-test"), SWI_RCODE_OK);
    ASSERT_EQ(SwiRegisterCallback(Collect), SWI_RCODE_OK);
  }
  // Passed as portInfo with its contents unset; the tests rely on no value in it.
  unsigned char port[608];
};

// Each row enables some numbers, sends one and says whether it should arrive. The rows cover an
// exact match, nothing enabled, and group numbers that do or do not cover the one sent.
TEST_F(SwiCard, DeliversOnlyEnabledNotificationsOnItsOwnThread) {
  struct Row {
    std::vector<uint32_t> enable;
    uint32_t sent;
    bool delivered;
  };
  const Row rows[] = {
      {{SWI_NOTIFY_Rssi}, SWI_NOTIFY_Rssi, true},
      {{}, SWI_NOTIFY_Rssi, false},
      {{SWI_NOTIFY_CallNotificationStatus}, SWI_NOTIFY_CallConnected, true},
      {{SWI_NOTIFY_CallNotificationStatus}, SWI_NOTIFY_IOTA_State, false},
      {{SWI_NOTIFY_IOTA_Status}, SWI_NOTIFY_IOTA_State, true},
      {{SWI_NOTIFY_TechHdrNotificationStatus}, SWI_NOTIFY_HdrUati, true},
      {{SWI_NOTIFY_OMADM_State}, SWI_NOTIFY_DM_DL_Alert, false},
  };
  for (const Row& row : rows) {
    // Called by hand because the rows share one test; without it, numbers enabled and records
    // received for one row would carry into the next.
    SetUp();
    open();
    for (uint32_t e : row.enable) ASSERT_EQ(SwiNotify(e, 1000), SWI_RCODE_OK);
    card().notifyU32(row.sent, 0x44);
    // Matters most for the rows that expect nothing: an empty list proves something only once the
    // queue has drained.
    ASSERT_TRUE(card().waitUntilDelivered());
    auto got = received();
    ASSERT_EQ(got.size(), row.delivered ? 1u : 0u) << "notification " << row.sent;
    if (row.delivered) {
      EXPECT_EQ(got[0].record.eNotify, row.sent);
      uint32_t value = 0;
      // Byte 8 skips the 4 bytes of eNotify and the 4 bytes of the inner record's size.
      std::memcpy(&value, reinterpret_cast<const unsigned char*>(&got[0].record) + 8, 4);
      EXPECT_EQ(value, 0x44u);
      EXPECT_NE(got[0].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(SwiApiClose(), SWI_RCODE_OK);
  }
}

// The first request is made with the switch off and must stay silent; the second, with it on, must
// give exactly one record. SwiNotify is never called here, which shows that the switch alone
// decides.
TEST_F(SwiCard, PositionNotificationsFollowTheLocationNotifySwitch) {
  open();
  SWI_STRUCT_PDSM_GetPos request{sizeof(SWI_STRUCT_PDSM_GetPos), 2, 16, 1000};
  ASSERT_EQ(SwiSetPdsmPdGetPos(&request, 5000), SWI_RCODE_OK);
  ASSERT_TRUE(card().waitUntilDelivered());
  EXPECT_TRUE(received().empty());
  SWI_STRUCT_PDSM_Value on{8, 1};
  ASSERT_EQ(SwiSetPdsmLocNotifyStatus(&on, 5000), SWI_RCODE_OK);
  ASSERT_EQ(SwiSetPdsmPdGetPos(&request, 5000), SWI_RCODE_OK);
  ASSERT_TRUE(card().waitUntilDelivered());
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].record.eNotify, uint32_t(SWI_NOTIFY_PositionDataReady));
  SWI_STRUCT_PDSM_PD_Data fix{};
  // Set before the call, as for any record with a size field.
  fix.sizeStruct = sizeof fix;
  ASSERT_EQ(SwiGetPdsmPdData(&fix, 5000), SWI_RCODE_OK);
  EXPECT_EQ(fix.iLatitude, card().state().fix.iLatitude);
  SwiApiClose();
}

TEST_F(SwiCard, ClosedAbsentAndFailingCallsAnswerTheirCodes) {
  uint16_t value = 0;
  EXPECT_EQ(SwiGetRoamingStatus(&value, 1000), SWI_RCODE_API_NOT_OPEN);
  open();
  EXPECT_EQ(SwiGetRoamingStatus(&value, 1000), SWI_RCODE_OK);
  // The last argument is how many calls fail, so the next call must succeed again.
  card().failCall("SwiGetRoamingStatus", SWI_RCODE_FAILED, 1);
  EXPECT_EQ(SwiGetRoamingStatus(&value, 1000), SWI_RCODE_FAILED);
  EXPECT_EQ(SwiGetRoamingStatus(&value, 1000), SWI_RCODE_OK) << "the failure was for one call";
  // With the card gone a query times out, yet unregistering and closing still succeed, so a client
  // can shut down. Opening again then fails at the port.
  card().setPresent(false);
  EXPECT_EQ(SwiGetRoamingStatus(&value, 1000), SWI_RCODE_REQUEST_TIMEOUT);
  EXPECT_EQ(SwiUnregisterCallback(), SWI_RCODE_OK);
  EXPECT_EQ(SwiApiClose(), SWI_RCODE_OK);
  EXPECT_EQ(SwiApiOpen(18, port, "/dev/cu.sierra-test"), SWI_RCODE_PORT_OPEN_FAIL);
  EXPECT_FALSE(card().isOpen());
}

TEST_F(SwiCard, OpenChecksDeviceTypeAndRefusesASecondOpen) {
  // Both refused opens must leave the card closed, or the valid open below would answer
  // SWI_RCODE_BUSY.
  EXPECT_EQ(SwiApiOpen(17, port, "/dev/cu.x"), SWI_RCODE_INVALID_PAR);
  EXPECT_EQ(SwiApiOpen(18, port, ""), SWI_RCODE_INVALID_PAR);
  ASSERT_EQ(SwiApiOpen(18, port, "/dev/cu.x"), SWI_RCODE_OK);
  EXPECT_EQ(SwiApiOpen(18, port, "/dev/cu.x"), SWI_RCODE_BUSY);
  EXPECT_EQ(card().openedPath(), "/dev/cu.x");
  EXPECT_EQ(SwiApiClose(), SWI_RCODE_OK);
  EXPECT_EQ(SwiApiClose(), SWI_RCODE_API_NOT_OPEN);
}

TEST_F(SwiCard, ClientSessionPlaysProgressThenTheScriptedEnd) {
  open();
  SwiNotify(SWI_NOTIFY_OMADM_State, 1000);
  SwiNotify(SWI_NOTIFY_DM_DL_Progress, 1000);
  SwiNotify(SWI_NOTIFY_DM_DL_Alert, 1000);
  // Kept from before the session, since a committed PRL session is expected to raise the version
  // by one.
  const uint16_t prl = card().state().prlVersion;
  SWI_STRUCT_OMADM_START_SESSION start{sizeof(SWI_STRUCT_OMADM_START_SESSION), 2, 0, {}};
  int32_t status = -1;
  ASSERT_EQ(SwiStartOMADMSession(&start, &status, 5000), SWI_RCODE_OK);
  ASSERT_TRUE(card().waitUntilDelivered());
  auto got = received();
  // One progress record, state 3, and the end, state 0. The download numbers are enabled too, but
  // a PRL session sends none.
  ASSERT_EQ(got.size(), 2u);
  SWI_STRUCT_OMADM_SESSION_STATE first{}, last{};
  std::memcpy(&first, got[0].record.data, sizeof first);
  std::memcpy(&last, got[1].record.data, sizeof last);
  EXPECT_EQ(first.nState, 3);
  EXPECT_EQ(last.nState, 0);
  EXPECT_EQ(last.nSessionType, 2);
  EXPECT_EQ(last.nCommitted, 1);
  EXPECT_EQ(card().state().prlVersion, prl + 1);

  // A FUMO session with a package: progress, the end, then the download alert.
  SetUp();
  open();
  // The literal numbers are OMADM_State, DM_DL_Progress and DM_DL_Alert.
  for (uint32_t e : {128u, 134u, 135u}) SwiNotify(e, 1000);
  start.nSessionType = 3;
  ASSERT_EQ(SwiStartOMADMSession(&start, &status, 5000), SWI_RCODE_OK);
  ASSERT_TRUE(card().waitUntilDelivered());
  std::vector<uint32_t> numbers;
  for (const auto& r : received()) numbers.push_back(r.record.eNotify);
  // Order is the point: session in progress, three download steps, session ended, and only then
  // the alert that a package waits.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{128, 134, 134, 134, 128, 135}));

  // The session is still open and start is reused, so the changed answer comes from the scripted
  // refusal alone.
  card().script([](Card_State& s) { s.omaOutcome.startRefused = true; });
  EXPECT_EQ(SwiStartOMADMSession(&start, &status, 5000), SWI_RCODE_OMADM_SESSION_REFUSED);
  SwiApiClose();
}

TEST_F(SwiCard, LockCodeAndStoreUnlockDecideProvisioningWrites) {
  open();
  // Starts at a value that the card does not answer, so a call that failed to write it would show.
  uint16_t state = 7;
  EXPECT_EQ(SwiLockModem("0000", &state, 1000), SWI_RCODE_OK);
  EXPECT_EQ(state, 0) << "a wrong code leaves the card unlocked";
  EXPECT_EQ(SwiLockModem("1234", &state, 1000), SWI_RCODE_OK);
  EXPECT_EQ(state, 1);
  // The same write is refused here and accepted after SwiPstUnlock has matched the scripted code;
  // a wrong number in between is itself refused.
  EXPECT_EQ(SwiSetMobileDirNum(0, "2125550000", 1000), SWI_RCODE_REQUEST_REJECTED);
  card().script([](Card_State& s) { s.spc = 123456; });
  EXPECT_EQ(SwiPstUnlock(111111, 1000), SWI_RCODE_REQUEST_REJECTED);
  EXPECT_EQ(SwiPstUnlock(123456, 1000), SWI_RCODE_OK);
  EXPECT_EQ(SwiSetMobileDirNum(0, "2125550000", 1000), SWI_RCODE_OK);
  EXPECT_EQ(card().state().mdn, "2125550000");
  for (const auto& call : card().calls()) EXPECT_EQ(call.find("1234\""), std::string::npos) << "codes stay unrecorded";
  SwiApiClose();
}

TEST_F(SwiCard, ScenarioSetsIdentitySignalAndProfiles) {
  testsupport::TempFolder folder("swimac-scenario");
  const std::string path = folder.path() + "/world.plist";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadScenario reads it.
  std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Sierra Card</key><dict>
<key>ESN</key><integer>43981</integer>
<key>MDN</key><string>3035551212</string>
<key>RSSI</key><integer>97</integer>
<key>Activated</key><false/>
<key>Mobile IP Profiles</key><array><dict/><dict><key>NAI</key><string>me@carrier.example</string></dict></array>
</dict></dict></plist>)";
  ASSERT_TRUE(card().loadScenario(path));
  // A failed load must also leave the first one in force: the values checked below come from it.
  EXPECT_FALSE(card().loadScenario(folder.path() + "/missing.plist"));
  open();
  uint32_t esn = 0;
  SwiGetESN(&esn, 1000);
  // 43981 in the scenario is 0xABCD.
  EXPECT_EQ(esn, 0xABCDu);
  SWI_STRUCT_Rssi rssi{};
  SwiGetRssi(&rssi, 1000);
  EXPECT_EQ(rssi.iRssi, 97);
  uint16_t activated = 9;
  SwiGetActivationStatus(&activated, 1000);
  EXPECT_EQ(activated, 0);
  char nai[256] = {};
  uint16_t a, c, e;
  uint32_t b, d, f, g, h;
  // Index 1 is the second array entry, the one with a NAI; the empty dict before it holds place 0.
  // The size 255 leaves the last zero byte of nai as terminator.
  ASSERT_EQ(SwiPstGetDsMipGenUser(1, 255, nai, &a, &b, &c, &d, &e, &f, &g, &h, 1000), SWI_RCODE_OK);
  EXPECT_STREQ(nai, "me@carrier.example");
  SwiApiClose();
}

// Scenario files are outside input: texts holding NUL bytes, reals beyond the integers and
// integers at the ends of their range are read without harm; a value that cannot be a number is
// skipped and the card keeps its own.
TEST_F(SwiCard, ScenarioValuesOfAnyShapeAreReadWithoutHarm) {
  testsupport::TempFolder folder("swimac-shapes");
  const std::string path = folder.path() + "/world.plist";
  // Taken after SetUp has reset the card, as the reference for values that a scenario must not
  // change.
  const Card_State defaults = card().state();
  struct Case {
    const char* what;
    std::string entries;
    std::function<void(const Card_State&)> check;
  } cases[] = {
      {"a text holding NUL bytes is kept whole", "<key>MDN</key><string>30" + std::string(2, '\0') + "35</string>",
       [](const Card_State& s) {
         // The property-list reader keeps the text's length (what follows a NUL is its own affair).
         EXPECT_EQ(s.mdn.size(), 6u);
         // The text is two digits, two NUL bytes and two digits, six in all. The row builds the
         // NULs with std::string(2, '\0') because a plain literal would end at the first one.
         EXPECT_EQ(s.mdn.substr(0, 2), "30");
       }},
      {"a real beyond the integers is skipped", "<key>ESN</key><real>1e300</real><key>RSSI</key><real>-1e300</real>",
       [&](const Card_State& s) {
         // Neither 1e300 nor -1e300 fits an integer, so both keys keep what the reset gave them.
         EXPECT_EQ(s.esn, defaults.esn);
         EXPECT_EQ(s.rssi, defaults.rssi);
       }},
      {"a real inside the integers is taken", "<key>ESN</key><real>4660.7</real>",
       [](const Card_State& s) { EXPECT_EQ(s.esn, 4660u); }},
      {"an altitude at the end of the integers is read on",
       "<key>GPS Fix</key><dict><key>Altitude</key><integer>9223372036854775807</integer>"
       "<key>Satellites</key><integer>4</integer></dict>",
       [](const Card_State& s) { EXPECT_EQ(s.fix.iSatelliteNum, 4); }},
  };
  // The third row expects 4660.7 to be cut to 4660, not rounded up. The last gives an altitude of
  // 2^63 - 1 and checks the satellite count, which shows that reading goes on past the extreme
  // value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card().reset();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Sierra Card</key><dict>"
        << c.entries << "</dict></dict></plist>";
    ASSERT_TRUE(card().loadScenario(path));
    c.check(card().state());
  }
}

TEST_F(SwiCard, ResetAppliesTheWorldScenarioNamedByTheEnvironment) {
  testsupport::TempFolder folder("swimac-world");
  const std::string path = folder.path() + "/world.plist";
  std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Sierra Card</key><dict>
<key>Work Mode</key><integer>2</integer><key>Device Mode</key><integer>1</integer>
<key>GPS Fix</key><dict><key>Latitude</key><integer>-16777216</integer><key>Satellites</key><integer>4</integer></dict>
</dict></dict></plist>)";
  const char* before = std::getenv("AIRDECK_SCENARIO");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  ::setenv("AIRDECK_SCENARIO", path.c_str(), 1);
  card().reset();
  const Card_State s = card().state();
  // The environment is restored before the checks, so that TearDown's reset and later tests do not
  // load this scenario. A variable that was set but empty ends up unset.
  if (saved.empty())
    ::unsetenv("AIRDECK_SCENARIO");
  else
    ::setenv("AIRDECK_SCENARIO", saved.c_str(), 1);
  EXPECT_EQ(s.workMode, 2u);
  EXPECT_EQ(s.deviceMode, 1);
  EXPECT_EQ(s.fix.iLatitude, -16777216);
  EXPECT_EQ(s.fix.iSatelliteNum, 4);
}

TEST_F(SwiCard, TrackingWritesChecksummedSentencesToTheNMEADevice) {
  open();
  const std::string device = card().nmeaDevicePath();
  ASSERT_FALSE(device.empty());
  // O_NONBLOCK keeps the reads below from hanging when nothing has arrived, and O_NOCTTY keeps the
  // device from becoming the process's controlling terminal.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // Positional: the 0 fills the pad member, so that the final 1 reaches nFixes.
  SWI_STRUCT_PDSM_Track track{sizeof(SWI_STRUCT_PDSM_Track), 1, 16, 1000, 1000, 0, 1};
  ASSERT_EQ(SwiSetPdsmPdTrack(&track, 5000), SWI_RCODE_OK);
  card().stepTracking(1000, -1000);
  const auto sentences = card().nmeaSentences();
  ASSERT_EQ(sentences.size(), 4u);
  for (const std::string& s : sentences) {
    ASSERT_GE(s.size(), 6u);
    const size_t star = s.find('*');
    unsigned char sum = 0;
    // The NMEA checksum is the XOR of the bytes between '$' and '*', hence the start at 1. For
    // "$AB*03" it is 0x41 ^ 0x42 = 0x03, matching the two hex digits after the star.
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
    EXPECT_EQ(std::stoul(s.substr(star + 1, 2), nullptr, 16), sum) << s;
  }
  // rfind with position 0 tests for a prefix without searching the rest of the sentence.
  EXPECT_EQ(sentences[0].rfind("$GPGGA,", 0), 0u);
  EXPECT_NE(sentences[0].find(",N,"), std::string::npos);
  EXPECT_NE(sentences[0].find(",W,"), std::string::npos);
  std::string read;
  char buffer[1024];
  // Waits for the last of the four sentences, since the earlier ones come before it. At most 100
  // tries with 5 ms pauses bound the wait to about half a second.
  for (int i = 0; i < 100 && read.find(sentences[3]) == std::string::npos; ++i) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) read.append(buffer, static_cast<size_t>(n));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(read.find(sentences[0]), std::string::npos);
  ::close(fd);
  SWI_STRUCT_PDSM_Value end{8, 0};
  SwiSetPdsmPdEndSession(&end, 1000);
  // Steps once more after the end request; the count must stay at the four sentences already
  // written.
  card().stepTracking();
  EXPECT_EQ(card().nmeaSentences().size(), 4u) << "no sentences once tracking ended";
  SwiApiClose();
}

}  // namespace
