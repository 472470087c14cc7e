// The exported interface against the simulated card: records, guards, lock, Mobile IP, radio.
#include <algorithm>
#include <cstring>
#include <string>

#include "modemkit/Api_Common.h"
#include "support/Card_Fixture.h"
#include "support/Recording_Storage.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// The service code that the card accepts in tests built directly on ApiTest. SecretTest gives its
// card a different code, so tests there pass that one instead.
constexpr char kSpc[] = "000000";

// Builds an 11-byte number item: byte 0 stays zero and the ten digits fill bytes 1 to 10 with no
// terminator. The copy length is fixed, so d must hold at least ten characters.
Bytes digits10(const char* d) {
  Bytes b(11, 0);
  std::memcpy(&b[1], d, 10);
  return b;
}

// Fixture for calling the exported functions against a started library and a simulated card. The
// tests check three things: the status returned, the item contents left on the card, and the
// requests the card received.
class ApiTest : public CardTest {
 protected:
  // The recording storage is installed before start(), so the library has it from the outset. The
  // requests are cleared last because start-up traffic would otherwise count, and tests that
  // expect an empty request list would fail.
  void SetUp() override {
    CardTest::SetUp();
    Modemkit_Set_Storage_Devices(&storage);
    start();
    card->clear_requests();
  }
  // The base class tears down first, and then the library's pointer is reset, because storage is a
  // member of this fixture and dies with it.
  void TearDown() override {
    CardTest::TearDown();
    Modemkit_Set_Storage_Devices(nullptr);
  }
  // The key is either a bare command byte, such as 0x29 for a mode change, or a subsys_key() pair
  // of subsystem and command. The count covers everything since the last clear_requests().
  size_t count(uint32_t key) { return card->requests_with(key).size(); }
  size_t nv_writes() { return count(0x27); }
  // Stores the items that let the property and status calls succeed in full. A test that skips
  // this sees 216 from those calls, as NetworkAndConnectionRecords does for the device status.
  void provision() {
    card->set_nv(178, digits10("5551234567"));
    card->set_nv(32, Bytes(9, 0));
    card->set_nv(33, Bytes(5, 0));
    Bytes sid(81, 0);
    // The SID sits after a leading byte, low byte first: 0x34 at byte 1 and 0x12 at byte 2 read
    // back as 0x1234.
    sid[1] = 0x34;
    sid[2] = 0x12;  // SID 0x1234
    card->set_nv(259, sid);
    card->set_nv(81, Bytes{0});
    card->set_nv(2002, Bytes{'F', 'I', 'D', '-', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'X'});
  }
  Recording_Storage storage;
};

}  // namespace

// The records are value-initialized, so their version is 0. Each call must then return 215, put a
// version number in the record and send nothing to the card.
TEST_F(ApiTest, VersionZeroAsksForTheVersionWithoutTheCard) {
  Modemkit_Device_Properties props{};
  Modemkit_Device_Status status{};
  Modemkit_Network_Service_Info net{};
  Modemkit_Connection_Info conn{};
  Modemkit_MIP_Profile_Record prof{};
  Modemkit_Manual_Activation_Record manual{};
  struct Case {
    const char* name;
    int result;
    uint16_t version;
  };
  // Elements of a braced list are evaluated from left to right, so each call has already filled in
  // the version by the time the third element copies it. The same expressions as ordinary function
  // arguments would have no such order.
  const Case cases[] = {
      {"GetDeviceProperties", GetDeviceProperties(&props), props.version},
      {"GetDeviceStatus", GetDeviceStatus(&status), status.version},
      {"GetNetworkServiceInfo", GetNetworkServiceInfo(&net), net.version},
      {"GetConnectionInfo", GetConnectionInfo(&conn), conn.version},
      {"UpdateProfile", UpdateProfile(kSpc, &prof), prof.version},
      {"StartManualActivation", StartManualActivation(&manual), manual.version},
  };
  // Matched to cases by position, so a case that is added or moved needs the same change here.
  const uint16_t expected[] = {2, 1, 1, 2, 2, 2};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 215) << cases[i].name;
    EXPECT_EQ(cases[i].version, expected[i]) << cases[i].name;
  }
  Modemkit_GPS_Config_Record gps{};
  int st = 0;
  EXPECT_EQ(ConfigureGPS(&gps, &st), 215);
  // ConfigureGPS also answers 215 but leaves the version at 0, which is why it stands outside the
  // table. The unary plus passes a promoted value to the macro instead of the record's field
  // itself.
  EXPECT_EQ(+gps.version, 0);
  EXPECT_TRUE(card->requests().empty());
}

// Pins down which check wins when several would fail. The first call runs while the library is
// started, and those after stop_and_wait() show whether a function looks at its argument or at the
// started state first.
TEST_F(ApiTest, NullAndNotStarted) {
  Modemkit_Device_Properties props{};
  props.version = 2;
  EXPECT_EQ(GetDeviceProperties(nullptr), 209);
  stop_and_wait();
  EXPECT_EQ(GetDeviceProperties(&props), 201);
  EXPECT_EQ(GetPrefMode(nullptr), 201) << "the gate comes first";
  EXPECT_EQ(GetPRIVersion(nullptr), 209) << "null checked before the gate";
  EXPECT_EQ(SetMIPPrefMode(3), 209) << "range checked before the gate";
  EXPECT_EQ(StartOriginationTestCallCdma(nullptr), 209);
  char major = 0, minor = 0, build = 0;
  EXPECT_EQ(GetSDKVersion(&major, &minor, &build), 0);
  // The three parts combine into one number; for example 1, 6 and 19 give 10000 + 600 + 19 =
  // 10619.
  EXPECT_EQ(major * 10000 + minor * 100 + build, 10619);
  int16_t bars = 0;
  EXPECT_EQ(GetBars(4, &bars), 209);
  // The output started at 0, so -1 shows that a refused selector still writes the result.
  EXPECT_EQ(bars, -1);
}

TEST_F(ApiTest, DeviceProperties) {
  provision();
  card->script([](sim::Card_State& s) {
    // The ESN is stored low byte first in bytes 3 to 6, so 3D 2C 1B 8A is reported as 0x8a1b2c3d.
    s.status[3] = 0x3D;
    s.status[4] = 0x2C;
    s.status[5] = 0x1B;
    s.status[6] = 0x8A;
    s.prl_version = 10123;
    s.eri[1] = 7;
    // Every snapshot byte holds its own offset, so a decoded value shows where it was read:
    // IMSI_S1 is 0x07060504 and comes from bytes 4 to 7, IMSI_S2 from bytes 8 and 9, and IMSI_S0
    // from bytes 10 to 17, all low byte first.
    for (int i = 0; i < 35; ++i) s.status_snapshot[i] = static_cast<uint8_t>(i);
  });
  Modemkit_Device_Properties p{};
  p.version = 1;
  ASSERT_EQ(GetDeviceProperties(&p), 0);
  EXPECT_EQ(+p.version, 1);
  EXPECT_EQ(+p.SID, 0x1234u);
  EXPECT_EQ(+p.PRLVersion, 10123u);
  EXPECT_EQ(+p.ERIVersion, 7u);
  EXPECT_STREQ(p.MDN, "5551234567");
  EXPECT_STREQ(p.ESN, "0x8a1b2c3d");
  EXPECT_STREQ(p.manufacturer, "Corlind Wireless Inc.");
  EXPECT_STREQ(p.deviceModel, "FLUXV727");
  EXPECT_STREQ(p.firmwareVersion, "B1 [Dec 17 2026 12:00:00]");
  EXPECT_STREQ(p.hardwareVersion, "FID-1234567890X");
  EXPECT_EQ(+p.unCapabilities, 5120);
  EXPECT_EQ(+p.IMSI_S0, 0u);
  EXPECT_EQ(count(0x63), 0u) << "version 1 never asks for the status snapshot";

  // A version above the highest one supported is served as the highest: 7 comes back as 2, and the
  // fields that version 1 left at zero are now filled.
  p.version = 7;
  ASSERT_EQ(GetDeviceProperties(&p), 0);
  EXPECT_EQ(+p.version, 2);
  EXPECT_EQ(+p.IMSI_S1, 0x07060504u);
  EXPECT_EQ(+p.IMSI_S2, 0x0908);
  EXPECT_EQ(+p.IMSI_S0, 0x11100F0E0D0C0B0Aull);

  // A missing item leaves its field empty, fills the rest and reports 216.
  card->script([](sim::Card_State& s) { s.nv.erase({2002, 0}); });
  p.version = 1;
  EXPECT_EQ(GetDeviceProperties(&p), 216);
  // p still held the text from the earlier calls, so an empty string proves that the field is
  // cleared and not just skipped.
  EXPECT_STREQ(p.hardwareVersion, "");
  EXPECT_STREQ(p.MDN, "5551234567");
}

TEST_F(ApiTest, NetworkAndConnectionRecords) {
  Modemkit_Network_Service_Info n{};
  n.version = 9;
  ASSERT_EQ(GetNetworkServiceInfo(&n), 0);
  EXPECT_EQ(+n.version, 4);
  EXPECT_STREQ(n.carrierName, "Verizon Wireless");
  EXPECT_EQ(+n.eServiceType, 0u) << "no call-manager service on a fresh card";

  card->script([](sim::Card_State& s) {
    s.snapshot[38] = 2;  // authenticating
    s.snapshot[22] = 9;
    // Pair n takes its error count from entry n and its total from entry n + 8. Pair 1 is
    // therefore 5 of 10, or 50 percent, while pairs 0 and 2 have a zero total and must give 0
    // instead of a division by zero.
    s.fer = {};
    s.fer[1] = 5;
    s.fer[9] = 10;  // pair 1: 50 %
    s.fer[2] = 1;   // pair 2: total 0
  });
  Modemkit_Connection_Info c{};
  c.version = 2;
  ASSERT_EQ(GetConnectionInfo(&c), 0);
  EXPECT_EQ(+c.callState, 2u);
  EXPECT_EQ(+c.snapshot22, 0u) << "the four words only in connected and dormant states";
  EXPECT_EQ(+c.frameErrorRates[0], 0.0f);
  EXPECT_EQ(+c.frameErrorRates[1], 50.0f);
  EXPECT_EQ(+c.frameErrorRates[2], 0.0f);
  card->script([](sim::Card_State& s) { s.snapshot[38] = 9; });
  Modemkit_Device_Status d{};
  d.version = 3;
  EXPECT_EQ(GetDeviceStatus(&d), 216) << "no MDN, MIN or lock item on the card";
  EXPECT_EQ(+d.version, 1);
  EXPECT_EQ(+d.callState, 6u);
}

TEST_F(ApiTest, SpcGuard) {
  provision();
  struct Case {
    const char* name;
    int (*call)(const char* spc);
  };
  // Static because the table stores plain function pointers: a lambda converts to one only without
  // captures, and without a capture it cannot use an automatic local.
  static Modemkit_MIP_Profile_Record prof;
  const Case cases[] = {
      {"SetAOC", [](const char* s) { return SetAOC(3, s); }},
      {"UpdateProfile",
       [](const char* s) {
         // The record is rebuilt for every call. With version 0 the function would answer 215 as a
         // version query, and the code check would not be exercised.
         prof = {};
         prof.version = 2;
         return UpdateProfile(s, &prof);
       }},
      {"SetMIPKeys", [](const char* s) { return SetMIPKeys(s, 0, "ha", "aaa"); }},
      {"SetActivationData", [](const char* s) { return SetActivationData(s, "5550001111", "5550001111"); }},
      {"StartAutomaticActivationEx",
       [](const char* s) { return StartAutomaticActivationEx(s, "5550001111", "5550001111"); }},
      {"ResetDeviceToFactoryDefaults", [](const char* s) { return ResetDeviceToFactoryDefaults(s); }},
      {"LockDeviceEx", [](const char* s) { return LockDeviceEx("1234", 1, s); }},
      {"ChangeDeviceLock", [](const char* s) { return ChangeDeviceLock(s, "4321"); }},
  };
  for (const auto& c : cases) {
    card->clear_requests();
    int empty = c.call("");
    if (std::string(c.name) == "ChangeDeviceLock") {
      EXPECT_EQ(empty, 404) << c.name << ": only a null code is refused before the card";
    } else {
      EXPECT_EQ(empty, 209) << c.name;
      EXPECT_EQ(count(0x41), 0u) << c.name;
    }
    card->clear_requests();
    EXPECT_EQ(c.call("123456"), 404) << c.name;
    // Exactly one 0x41 request means that a refused code is not retried. The two checks after it
    // show that nothing was written and that the factory restore, command 15 of subsystem 250, was
    // not sent.
    EXPECT_EQ(count(0x41), 1u) << c.name;
    EXPECT_EQ(nv_writes(), 0u) << c.name << " wrote with a refused code";
    EXPECT_EQ(count(Sim_Card::subsys_key(250, 15)), 0u) << c.name;
  }
  // The PRL writer separates the two cases: a null code gives 400, while an empty one gives the
  // same 404 as a wrong code.
  EXPECT_EQ(WritePRLData(nullptr, reinterpret_cast<const uint8_t*>("x"), 1), 400);
  EXPECT_EQ(WritePRLData("", reinterpret_cast<const uint8_t*>("x"), 1), 404);
  EXPECT_EQ(WriteAKey("12345678901234567890123456", "00000"), 209) << "the A-key's SPC must be 6 characters";
}

TEST_F(ApiTest, LockAndUnlock) {
  card->set_nv(81, Bytes{0});
  card->clear_requests();
  EXPECT_EQ(LockDevice("12a4", 1), 400);
  EXPECT_TRUE(card->requests().empty()) << "a non-digit is refused before the card is asked";
  EXPECT_EQ(LockDevice("9999", 1), 400) << "the card does not accept the code";
  EXPECT_EQ(card->nv(81)[0], 0);
  EXPECT_EQ(LockDevice("1234", 1), 0);
  EXPECT_EQ(card->nv(81)[0], 1);
  // Asking for the state the card is already in has its own results: 402 when it is already locked
  // and 403 when already unlocked. A wrong code gives 400 in either direction.
  EXPECT_EQ(LockDevice("1234", 1), 402);
  EXPECT_EQ(LockDevice("9999", 0), 400);
  EXPECT_EQ(LockDevice("1234", 0), 0);
  EXPECT_EQ(card->nv(81)[0], 0);
  EXPECT_EQ(LockDevice("1234", 0), 403);
  // With the lock item gone the current state cannot be read, and the call reports 217 even though
  // the code is right.
  card->script([](sim::Card_State& s) { s.nv.erase({81, 0}); });
  EXPECT_EQ(LockDevice("1234", 1), 217);
  // The guarded form compares with the stored code itself.
  card->set_nv(81, Bytes{0});
  card->set_nv(82, Bytes{'1', '2', '3', '4'});
  EXPECT_EQ(LockDeviceEx("4321", 1, kSpc), 400);
  EXPECT_EQ(LockDeviceEx("1234", 1, kSpc), 0);
  EXPECT_EQ(card->nv(81)[0], 1);
}

TEST_F(ApiTest, MobileIpProfileRoundTrip) {
  provision();
  // The card's existing profile 1, which the update must merge into. Its home address differs from
  // zero while the new record leaves that field zero, so the read-back shows which of the two
  // survives.
  Mip_Gen_User_Profile stored{};
  stored.index = 1;
  stored.nai_length = 9;
  std::memcpy(stored.nai, "old@x.com", 9);
  stored.home_address = 0x0A000001;
  Bytes raw(reinterpret_cast<uint8_t*>(&stored), reinterpret_cast<uint8_t*>(&stored) + sizeof stored);
  card->set_nv(465, raw, 1);

  Modemkit_MIP_Profile_Record r{};
  r.version = 2;
  r.index = 1;
  std::strcpy(r.MDN, "5559876543");
  std::strcpy(r.MIN, "5559876543");
  r.homeSID = 0x4321;
  std::strcpy(r.NAI, "user@carrier.com");
  r.mnAaaSPI = 2;
  r.mnHaSPISet = 1;
  r.mnHaSPI = 300;
  r.primaryHAAddress = 0x0B000001;
  r.reverseTunneling = 1;
  card->clear_requests();
  ASSERT_EQ(UpdateProfile(kSpc, &r), 0);
  EXPECT_EQ(+r.version, 1);
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 56)), 0u) << "both secrets empty: the card's secrets stay";

  Modemkit_MIP_Profile_Record back{};
  back.version = 1;
  back.index = 1;
  // A marker value: version 1 must leave it alone, and the later version 2 read must replace it
  // with the stored 1.
  back.reverseTunneling = 0x55;
  ASSERT_EQ(GetProfile(&back), 0);
  EXPECT_STREQ(back.NAI, "user@carrier.com");
  EXPECT_EQ(+back.homeAddress, 0x0A000001u) << "a zero home address keeps the card's";
  EXPECT_EQ(+back.primaryHAAddress, 0x0B000001u);
  EXPECT_EQ(+back.mnHaSPI, 300u);
  EXPECT_EQ(+back.mnAaaSPISet, 1) << "a non-zero MN-AAA SPI sets its flag";
  EXPECT_EQ(+back.homeSID, 0x4321u);
  EXPECT_STREQ(back.MDN, "5559876543");
  EXPECT_EQ(+back.reverseTunneling, 0x55) << "version 1 leaves the byte as given";
  back.version = 2;
  ASSERT_EQ(GetProfile(&back), 0);
  EXPECT_EQ(+back.reverseTunneling, 1);

  // Secrets go to the card only when given, and a secret longer than the card's field is refused.
  card->clear_requests();
  std::strcpy(r.mnHaSharedSecret, "hasecret");
  // The previous update set the version in the record to 1, so it has to be raised again before
  // the record is reused.
  r.version = 2;
  ASSERT_EQ(UpdateProfile(kSpc, &r), 0);
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 56)), 1u);
  // Here two empty secrets are an error, whereas UpdateProfile takes them to mean that the card's
  // secrets stay. The next call fails on length, with 17 characters.
  EXPECT_EQ(SetMIPKeys(kSpc, 1, "", ""), 209);
  EXPECT_EQ(SetMIPKeys(kSpc, 1, "0123456789abcdefX", nullptr), 209);
  int set = 0;
  EXPECT_EQ(CheckMIPKeys(1, &set), 0);
  EXPECT_EQ(set, 1);
}

TEST_F(ApiTest, MobileIpSettings) {
  card->set_nv(459, Bytes{7});
  int mode = -1;
  // The stored 7 is not an accepted mode, so the call reports 217 and still fills the output with
  // 3.
  EXPECT_EQ(GetMIPPrefMode(&mode), 217);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(SetMIPPrefMode(1), 104);
  EXPECT_EQ(GetMIPPrefMode(&mode), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(SetMIPRetryInterval(0x1FF), 0);
  char v = 0;
  EXPECT_EQ(GetMIPRetryInterval(&v), 0);
  // 0x1FF is cut to 0xFF. The cast is needed because char may be signed, and the byte would then
  // compare as -1.
  EXPECT_EQ(static_cast<uint8_t>(v), 0xFF) << "only the low byte is written";
  EXPECT_EQ(GetMIPRegistrationRetries(nullptr), 204);
  card->set_nv(714, Bytes(6, 0));
  // Any non-zero argument is meant as on: 5 goes in and the flag reads back as 1.
  EXPECT_EQ(EnableMIPProfile(2, 5), 0);
  char enabled = 0;
  EXPECT_EQ(IsMIPProfileEnabled(2, &enabled), 0);
  EXPECT_EQ(enabled, 1);
}

// An index that does not name a profile is refused and changes nothing; one beyond a byte must not
// wrap onto profile 0.
TEST_F(ApiTest, MobileIpProfileIndexOutOfRange) {
  card->set_nv(714, Bytes(6, 0));
  card->set_nv(464, Bytes{3});
  // 6 is the first index past the six flags. Cut to a byte, 256 and -256 would become 0 and 257
  // would become 1, which are real profiles, so the range check must come before any narrowing.
  for (int index : {6, 256, 257, -1, -256}) {
    SCOPED_TRACE(index);
    card->clear_requests();
    EXPECT_EQ(SelectActiveMIPProfile(index), 204);
    EXPECT_EQ(EnableMIPProfile(index, 1), 204);
    // 7 is neither on nor off, so finding it unchanged shows that a refused call leaves the output
    // alone.
    char enabled = 7;
    EXPECT_EQ(IsMIPProfileEnabled(index, &enabled), 204);
    EXPECT_EQ(enabled, 7);
    EXPECT_EQ(nv_writes(), 0u);
  }
  EXPECT_EQ(card->nv(464)[0], 3);
  auto flags = card->nv(714);
  EXPECT_TRUE(std::all_of(flags.begin(), flags.begin() + 6, [](uint8_t f) { return f == 0; }));
}

TEST_F(ApiTest, PreferencesAndRadio) {
  card->set_nv(10, Bytes{0, 7, 0});
  int mode = -1;
  EXPECT_EQ(GetPrefMode(&mode), 217);
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(SetPrefModeEx(2), 104);
  EXPECT_EQ(GetPrefMode(&mode), 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(SetPrefModeEx(3), 209);
  EXPECT_EQ(SetRoamPrefEx(1), 104);
  int pref = -1;
  EXPECT_EQ(GetRoamPref(&pref), 0);
  EXPECT_EQ(pref, 1);

  // In this state going online is refused with 213 and no mode request is sent, yet low power mode
  // is still accepted. Once the value is 1, going online works too.
  card->script([](sim::Card_State& s) { s.cm_state[1] = 5; });
  card->clear_requests();
  EXPECT_EQ(SetDeviceRadioStateOnline(), 213);
  EXPECT_EQ(count(0x29), 0u);
  EXPECT_EQ(SetDeviceRadioStateLPM(), 1);
  card->script([](sim::Card_State& s) { s.cm_state[1] = 1; });
  EXPECT_EQ(SetDeviceRadioStateOnline(), 1);
  EXPECT_EQ(SetDeviceRadioOffline(), 0);
  // The card now echoes a mode other than the one asked for, and the call must report that as 105
  // and not as success.
  card->script([](sim::Card_State& s) { s.mode_echo = 0; });
  EXPECT_EQ(SetDeviceRadioOffline(), 105);
}

TEST_F(ApiTest, FactoryResetRetries) {
  int calls = 0;
  card->script([&calls](sim::Card_State& s) {
    // Answers only the factory restore; returning nullopt for other requests leaves them to the
    // simulator. The first two replies carry a non-zero byte 7 and the third a zero, so the reset
    // must succeed on its third attempt.
    s.responder = [&calls](const Bytes& req) -> std::optional<Bytes> {
      if (Sim_Card::request_key(req) != Sim_Card::subsys_key(250, 15)) return std::nullopt;
      Bytes r(req.begin(), req.begin() + 4);
      r.resize(17, 0);
      if (++calls < 3) r[7] = 1;  // a non-zero value: the restore failed
      return r;
    };
  });
  EXPECT_EQ(ResetDeviceToFactoryDefaults(kSpc), 0);
  EXPECT_EQ(calls, 3);
  // Only the attempt that got through the restore took the radio offline and reset the card
  // (which takes it offline once more).
  auto modes = card->requests_with(0x29);
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0][1], 1);
  EXPECT_EQ(modes[1][1], 1);
  EXPECT_EQ(modes[2][1], 2);
  // The responder refers to the local counter, so it is removed before that goes out of scope.
  // Making the restore silent then tests the timeout path, which also ends after three attempts.
  card->script([](sim::Card_State& s) { s.responder = nullptr; s.silent.insert(Sim_Card::subsys_key(250, 15)); });
  Modemkit_Set_Time_Unit_Ms(60);
  EXPECT_EQ(ResetDeviceToFactoryDefaults(kSpc), 204);
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  // The requests were not cleared in between, so the three from the first reset are still in the
  // total.
  EXPECT_EQ(card->requests_with(Sim_Card::subsys_key(250, 15)).size(), 3u + 3u);
}

TEST_F(ApiTest, AKeyWaitsForNoServiceAndAlwaysResets) {
  provision();
  card->set_nv(81, Bytes{0});
  card->clear_requests();
  EXPECT_EQ(WriteAKey("1234", kSpc), 210);
  // A key of the wrong length is rejected with 210 only after the card has gone offline, so the
  // card must still be reset.
  EXPECT_EQ(count(0x29), 3u) << "offline, then the reset's offline and reset";
  const std::string key = "12345678901234567890123456";
  EXPECT_EQ(WriteAKey(key.c_str(), kSpc), 0);
  auto item = card->nv(25);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&item[1]), 26), key);
  // A card that stays in service: the wait ends, nothing is written, and the card is reset.
  card->set_nv(25, Bytes{});
  card->script([](sim::Card_State& s) {
    s.cm_state[1] = 5;
    s.cm_state[2] = 1;
  });
  card->clear_requests();
  Modemkit_Set_Time_Unit_Ms(60);
  EXPECT_EQ(WriteAKey(key.c_str(), kSpc), 204);
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  EXPECT_EQ(card->nv(25)[1], 0);
  auto modes = card->requests_with(0x29);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back()[1], 2) << "reset after all";
  EXPECT_GT(count(Sim_Card::subsys_key(15, 0)), 5u) << "the status was polled";
}

TEST_F(ApiTest, ResetEjectsOnlyThisCardsVolumes) {
  // Same vendor and product as the card's own device but a different serial port, so only the port
  // can tell the two apart.
  platform::UsbStorageDevice other;
  other.vendor = 0x1410;
  other.product = 0x6000;
  other.serial_ports = {"/dev/ttyUSB7"};
  other.volumes = {{"/dev/sdz", {}, true, false}};
  platform::UsbStorageDevice ours;
  ours.vendor = 0x1410;
  ours.product = 0x6000;
  ours.serial_ports = {"/dev/ttyUSB0", card->device_path()};
  // sdx has its third field false and must stay untouched. sdy has the fourth field true, which
  // puts it with the memory cards.
  ours.volumes = {{"/dev/sr0", {}, true, false}, {"/dev/sdy", {"/dev/sdy1"}, true, true}, {"/dev/sdx", {}, false, false}};
  storage.set({other, ours});
  EXPECT_EQ(ResetDevice(), 0);
  EXPECT_EQ(storage.ejected(), (std::vector<std::string>{"/dev/sr0", "/dev/sdy"}));
  EXPECT_EQ(storage.queries(), (std::vector<std::pair<uint16_t, std::vector<uint16_t>>>{{0x1410, {0x4100, 0x6000}}}));
  // Forgets the recorded ejections but keeps the devices set above, which the mode change below
  // still needs.
  storage.clear();
  // Disabling mass storage ejects the other volumes; disabling the slot, the memory cards.
  Bytes identity(15, 0);
  identity[13] = 0x08;  // memory-card slot on
  card->set_nv(10016, identity);
  EXPECT_EQ(SetMassStorageMode(1, 0), 0);
  // Bit 0x08 of byte 13 is the memory-card slot switch. Turning it off returns 0, while turning it
  // back on returns 104.
  EXPECT_EQ(card->nv(10016)[13] & 0x08, 0);
  EXPECT_EQ(storage.ejected(), (std::vector<std::string>{"/dev/sdy"}));
  EXPECT_EQ(SetMassStorageMode(1, 1), 104);
  EXPECT_EQ(SetMassStorageMode(3, 1), 212);
  EXPECT_EQ(SetMassStorageMode(4, 1), 209);
}

// The exported ejection helper by media kind, on this card's volumes only.
TEST_F(ApiTest, DetectDeviceAndUnmountMediaByKind) {
  platform::UsbStorageDevice other;
  other.vendor = 0x1410;
  other.product = 0x4100;
  other.serial_ports = {"/dev/ttyUSB7"};
  other.volumes = {{"/dev/sdz", {}, true, true}, {"/dev/sdw", {}, true, false}};
  platform::UsbStorageDevice ours;
  ours.vendor = 0x1410;
  ours.product = 0x6000;
  std::string port = card->device_path();
  std::transform(port.begin(), port.end(), port.begin(), ::toupper);  // ports compare without case
  ours.serial_ports = {port};
  ours.volumes = {{"/dev/sr0", {}, true, false}, {"/dev/sdy", {"/dev/sdy1"}, true, true}, {"/dev/sdx", {}, false, false}};
  struct Case {
    int kind;
    std::vector<std::string> ejected;
  } cases[] = {
      {0, {"/dev/sr0", "/dev/sdy"}},
      {1, {"/dev/sdy"}},
      {2, {"/dev/sr0"}},
      {3, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    storage.clear();
    storage.set({other, ours});
    EXPECT_EQ(detectDeviceAndUnmountMedia(c.kind), 0) << c.kind;
    EXPECT_EQ(storage.ejected(), c.ejected) << c.kind;
  }
}

namespace {
class SecretTest : public ApiTest {
  void configure(sim::Card_State& s) override { s.spc = "314159"; }
};
}  // namespace

TEST_F(SecretTest, RawRequestCopiesGoWithoutCodesAndSecrets) {
  ASSERT_EQ(SetCallbackFunction(kModemkitCallbackRawRequest, &Callback_Log::record), 0);
  provision();
  EXPECT_EQ(SetAOC(2, "314159"), 0) << "the card itself gets the code";
  EXPECT_EQ(SetMIPKeys("314159", 0, "hasecret", "aaasecret"), 0);
  EXPECT_EQ(WriteAKey("98765432109876543210987654", "314159"), 0);
  auto has = [](const std::vector<uint8_t>& d, const std::string& text) {
    return std::search(d.begin(), d.end(), text.begin(), text.end()) != d.end();
  };
  auto frames = Callback_Log::instance().of_type(kModemkitCallbackRawRequest);
  // Without this check and the saw_spc_request flag, the loop would pass trivially if no frames
  // were reported.
  ASSERT_GT(frames.size(), 5u);
  bool saw_spc_request = false;
  for (const auto& f : frames) {
    EXPECT_FALSE(has(f.data, "314159"));
    EXPECT_FALSE(has(f.data, "hasecret"));
    EXPECT_FALSE(has(f.data, "aaasecret"));
    // The 26-digit key repeats this ten-digit run, so the search also catches a copy in which only
    // part of the key was blanked.
    EXPECT_FALSE(has(f.data, "9876543210"));
    if (!f.data.empty() && f.data[0] == 0x41) saw_spc_request = true;
  }
  EXPECT_TRUE(saw_spc_request) << "the request is still reported, its code blanked";
  auto item = card->nv(25);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&item[1]), 10), "9876543210");
}

TEST_F(ApiTest, PortConfigurationRawRequestsAndVendorFeature) {
  Bytes identity(15, 0);
  card->set_nv(10016, identity);
  EXPECT_EQ(UseDMInterface(1), 1) << "the DM port is off";
  char flag = 9;
  EXPECT_EQ(IsUsingDMInterface(&flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(EnableDMInterface(1), 104);
  EXPECT_EQ(IsDMInterfaceEnabled(&flag), 0);
  EXPECT_EQ(flag, 1);
  card->clear_requests();
  EXPECT_EQ(UseDMInterface(1), 0);
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 37)), 1u);
  EXPECT_EQ(IsUsingDMInterface(&flag), 0);
  EXPECT_EQ(flag, 1);
  card->clear_requests();
  EXPECT_EQ(UseDMInterface(1), 0);
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 37)), 0u) << "already as asked: nothing written";

  EXPECT_EQ(EnableGPSInterface(1), 104);
  EXPECT_EQ(IsGPSInterfaceEnabled(&flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(IsDMInterfaceEnabled(&flag), 0);
  EXPECT_EQ(flag, 1) << "the DM bit survives the GPS switch";
  Bytes config(32, 0);
  config[14] = 1;
  // Bit 0 of byte 14 is the auto-start switch. It is already set, so turning it on must find
  // nothing to change and skip the write.
  card->set_nv(10000, config);
  card->clear_requests();
  EXPECT_EQ(EnableGPSAutoStart(1), 0);
  EXPECT_EQ(nv_writes(), 0u) << "auto-start already on";
  EXPECT_EQ(EnableGPSAutoStart(0), 0);
  EXPECT_EQ(card->nv(10000)[14] & 1, 0);

  // A request whose reply nobody waits for; its answer must not be an error reply, which would
  // spoil the next request's wait.
  const uint8_t raw[] = {0x7D, 0x7E, 0x00, 0x01};
  card->clear_requests();
  EXPECT_EQ(SendDMRequest(raw, sizeof raw), 0);
  ASSERT_TRUE(card->wait_for_requests(1, 2000));
  EXPECT_EQ(card->requests()[0], Bytes(raw, raw + sizeof raw)) << "framed and escaped on the way";
  EXPECT_EQ(SendDMRequest(raw, 0), 209);

  int value = -1;
  EXPECT_EQ(GetVendorFeature("crld_brisklane", &value), 700);
  EXPECT_EQ(GetVendorFeature("CRLD_Brisklane", nullptr), 209);
  EXPECT_EQ(GetVendorFeature("CRLD_Brisklane", &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(SetVendorFeature("CRLD_Brisklane", 7), 104);
  // The 7 is stored as 1, which is why setting 1 afterwards counts as no change.
  EXPECT_EQ(card->nv(10000)[11], 1);
  EXPECT_EQ(SetVendorFeature("CRLD_Brisklane", 1), 0) << "no change, no reset";
}

namespace {
// A different model name makes the library report a second carrier, for which a valid feature name
// gives 701 and not a value.
class SprintApiTest : public ApiTest {
  void configure(sim::Card_State& s) override { s.model_name = "FLUXS727"; }
};
}  // namespace

TEST_F(SprintApiTest, VendorFeatureOnlyForTheFirstCarrier) {
  int value = 0;
  EXPECT_EQ(GetVendorFeature("CRLD_Brisklane", &value), 701);
  EXPECT_EQ(SetVendorFeature("CRLD_Brisklane", 1), 701);
  Modemkit_Network_Service_Info n{};
  n.version = 1;
  ASSERT_EQ(GetNetworkServiceInfo(&n), 0);
  EXPECT_STREQ(n.carrierName, "Sprint");
}

TEST_F(ApiTest, ProvisioningWrites) {
  provision();
  Mip_Gen_User_Profile prof{};
  card->set_nv(465, Bytes(reinterpret_cast<uint8_t*>(&prof), reinterpret_cast<uint8_t*>(&prof) + sizeof prof), 0);
  EXPECT_EQ(SetActivationData(kSpc, "5550001111", "5552223333"), 0);
  Modemkit_Device_Properties p{};
  p.version = 1;
  GetDeviceProperties(&p);
  EXPECT_STREQ(p.MDN, "5550001111");
  EXPECT_STREQ(p.MIN, "5552223333");
  EXPECT_EQ(SetActivationData(kSpc, "5550001111", "55522"), 204) << "a MIN the card cannot hold";

  // A manual activation builds the NAI from the MDN and the realm, or the library's default realm.
  Modemkit_Set_Default_Activation_Realm("carrier.example");
  Modemkit_Manual_Activation_Record m{};
  m.version = 1;
  std::memcpy(m.SPC, "000000", 6);
  std::strcpy(m.MDN, "5554445555");
  std::strcpy(m.MIN, "5554445555");
  // Version 1 ignores this field, so the NAI ends in the default realm, carrier.example. The
  // version 2 call further down uses the record's own realm.
  std::strcpy(m.naiRealm, "realm.net");
  m.homeSID = 77;
  EXPECT_EQ(StartManualActivation(&m), 104);
  EXPECT_EQ(+m.version, 1);
  Modemkit_MIP_Profile_Record r{};
  r.version = 1;
  ASSERT_EQ(GetProfile(&r), 0);
  EXPECT_STREQ(r.NAI, "5554445555@carrier.example");
  EXPECT_EQ(+r.homeSID, 77u);
  std::strcpy(m.naiRealm, "mobile.com");
  const uint8_t prl[] = {1, 2, 3, 4};
  m.prl = prl;
  m.prlLength = sizeof prl;
  m.version = 2;
  card->clear_requests();
  EXPECT_EQ(StartManualActivation(&m), 104);
  EXPECT_EQ(+m.version, 2);
  ASSERT_EQ(GetProfile(&r), 0);
  EXPECT_STREQ(r.NAI, "5554445555@mobile.com");
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 56)), 0u) << "no secrets in the record: none written";
  card->script([](sim::Card_State& s) { EXPECT_EQ(s.prl_written, Bytes({1, 2, 3, 4})); });
  // prlLength is still 4, and a length without data is refused with 209.
  m.prl = nullptr;
  EXPECT_EQ(StartManualActivation(&m), 209);
  // The PRL pointer is still null, so getting 404 and not 209 shows that the code is checked
  // before the PRL arguments.
  std::memcpy(m.SPC, "999999", 6);
  EXPECT_EQ(StartManualActivation(&m), 404);

  // The PRL without a code: backup, restore, write, reset.
  card->script([](sim::Card_State& s) { s.prl_written.clear(); });
  card->clear_requests();
  const uint8_t prl2[] = {9, 8, 7};
  EXPECT_EQ(WritePRLDataEx(prl2, sizeof prl2), 0);
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 5)), 1u);
  EXPECT_EQ(count(Sim_Card::subsys_key(250, 6)), 1u);
  auto modes = card->requests_with(0x29);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back()[1], 2);
  card->script([](sim::Card_State& s) {
    EXPECT_EQ(s.prl_written, Bytes({9, 8, 7}));
    // A non-zero write status from the card must come back as 406 although the request itself was
    // answered.
    s.prl_write_status = 2;
  });
  EXPECT_EQ(WritePRLDataEx(prl2, sizeof prl2), 406);
  EXPECT_EQ(WritePRLDataEx(nullptr, 3), 209);

  Modemkit_Mass_Storage_State ms{};
  EXPECT_EQ(GetMassStorageMode(&ms), 0);
  EXPECT_EQ(+ms.reserved, 0u);
}
