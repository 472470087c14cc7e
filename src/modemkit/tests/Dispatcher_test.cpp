/*
 * Checks how received payloads turn into callbacks, shared card state and field-test entries, and
 * how the log and event masks are read and written. The DispatchTest cases build a payload with
 * Sim_Card's helpers, hand it straight to Process_Diag_Response and look at Callback_Log or Card()
 * afterwards. The mask tests start a simulated card and go through real requests and replies.
 * Card() and the callback log are shared by the tests, so state has to be reset or restored around
 * each use.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes an unframed payload and runs on the calling thread, so there is no flag, escape or FCS to
// supply.
void dispatch(const Bytes& p) { Process_Diag_Response(p.data(), static_cast<uint32_t>(p.size())); }

// Least significant byte first: 0x1234 becomes 34 12 00 00.
Bytes u32le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Field-test table present, as while field testing is on.
class FieldTestTable {
 public:
  // Card() gets a raw pointer into values_, so the vector must not be resized and the object must
  // not be copied while the table is in use. The pointer is set before enabled.
  FieldTestTable() : values_(kFieldTestEntryCount * kFieldTestEntrySize, '\0') {
    std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
    Card().field_test.values = values_.data();
    Card().field_test.enabled.store(true);
  }
  // The destructor body runs before values_ is freed, so the card's pointer is cleared while the
  // memory still exists.
  ~FieldTestTable() {
    std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
    Card().field_test.values = nullptr;
    Card().field_test.enabled.store(false);
  }
  // Reads slot i up to its first zero byte; an entry that was not written reads as an empty
  // string.
  std::string entry(int i) const { return std::string(values_.data() + i * kFieldTestEntrySize); }

 private:
  std::vector<char> values_;
};

class DispatchTest : public ::testing::Test {
 protected:
  // The activation state is put back to its defaults because flags such as finalised and
  // successful would otherwise carry over from one test to the next.
  void SetUp() override {
    Callback_Log::instance().clear();
    register_all_callbacks();
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    Card().activation = Activation_State{};
  }
  void TearDown() override { clear_all_callbacks(); }
  // Keeps the order of the log, so the comparisons check sequence as well as content.
  std::vector<uint16_t> codes(uint16_t type) {
    std::vector<uint16_t> out;
    for (const auto& e : Callback_Log::instance().of_type(type)) out.push_back(e.code);
    return out;
  }
};

}  // namespace

// The second argument of event picks the payload form: 0 for none, 1 and 2 for that many bytes, 3
// for a payload with its own length byte. The unlisted events stand between listed ones on
// purpose: if the walk stepped over them by the wrong size, the later codes would be missing.
TEST_F(DispatchTest, EventReportIsWalkedEventByEvent) {
  Bytes report = Sim_Card::event_report({
      Sim_Card::event(0x12A, 0, {}),                  // SMS, no payload
      Sim_Card::event(0xA00, 1, {10}, true),          // activation byte, short time stamp
      Sim_Card::event(0x555, 3, {1, 2, 3, 4, 5, 6}),  // unlisted, long payload
      Sim_Card::event(0x777, 2, {9, 9}, true),        // unlisted, two bytes
      Sim_Card::event(0xA05, 3, {0, 1, 0}),           // radio online
      Sim_Card::event(0xA05, 3, {0, 1, 1}, true),     // low power
      Sim_Card::event(0xA11, 1, {1}),                 // full time stamp: code 38
      Sim_Card::event(0xA11, 1, {1}, true),           // short time stamp: ignored
  });
  dispatch(report);
  EXPECT_EQ(codes(kModemkitCallbackSMS), (std::vector<uint16_t>{30}));
  EXPECT_EQ(codes(kModemkitCallbackActivation), (std::vector<uint16_t>{2}));
  EXPECT_EQ(codes(kModemkitCallbackWirelessState), (std::vector<uint16_t>{22, 23}));
  EXPECT_EQ(codes(kModemkitCallbackEventA11), (std::vector<uint16_t>{38}));
}

TEST_F(DispatchTest, TruncatedOrOverstatedEventsStopTheWalkSafely) {
  Bytes report = Sim_Card::event_report({Sim_Card::event(0x12A, 0, {}), Sim_Card::event(0xA02, 3, {5, 0, 0, 0, 0})});
  // Claim more than is there, and cut the last event short.
  Bytes cut(report.begin(), report.end() - 3);
  // Bytes 1 and 2 hold the claimed length, now 0xFFFF.
  cut[1] = 0xFF;
  cut[2] = 0xFF;
  dispatch(cut);
  // The first event is whole and is still reported; the walk ends at the one that was cut.
  EXPECT_EQ(codes(kModemkitCallbackSMS).size(), 1u);
  EXPECT_TRUE(codes(kModemkitCallbackActivation).empty());
  // A long payload whose length byte runs past the packet.
  Bytes bad = Sim_Card::event_report({Sim_Card::event(0xA0F, 3, {0, 3})});
  // The last three bytes are the length byte and the data 0 and 3, so this changes the length from
  // 2 to 200.
  bad[bad.size() - 3] = 200;
  dispatch(bad);
  EXPECT_TRUE(codes(kModemkitCallbackOMADM).empty());
  // Reports too short to hold the length field have to return without reading further; there is no
  // result to compare.
  dispatch({0x60});
  dispatch({0x60, 0x01});
}

TEST_F(DispatchTest, ActivationByteCodes) {
  // Each pair is the payload byte and the callback code expected for it, with -1 for no callback.
  const std::pair<uint8_t, int> cases[] = {{1, 0}, {4, 4},  {5, 5},  {6, 7},   {7, 8},   {10, 2},
                                           {11, 3}, {12, 9}, {13, 10}, {14, 11}, {15, 12}, {2, -1}};
  for (auto [byte, code] : cases) {
    Callback_Log::instance().clear();
    dispatch(Sim_Card::event_report({Sim_Card::event(0xA00, 1, {byte})}));
    auto got = codes(kModemkitCallbackActivation);
    if (code < 0) {
      EXPECT_TRUE(got.empty()) << int(byte);
    } else {
      EXPECT_EQ(got, (std::vector<uint16_t>{static_cast<uint16_t>(code)})) << int(byte);
    }
  }
  // Bytes 15 and 2 were dispatched after 14, and the flag is still set.
  std::lock_guard<std::mutex> g(Card().activation_mutex);
  EXPECT_TRUE(Card().activation.successful);  // set by 14
}

TEST_F(DispatchTest, ActivationFailuresFinaliseAfterThree) {
  // The event data is the kind byte followed by a 32-bit value, low byte first, five bytes in all.
  auto kind = [](uint8_t k, uint32_t v = 0) {
    Bytes d = {k};
    Bytes val = u32le(v);
    d.insert(d.end(), val.begin(), val.end());
    return Sim_Card::event_report({Sim_Card::event(0xA02, 3, d)});
  };
  dispatch(kind(5));
  dispatch(kind(5));
  dispatch(kind(2));
  {
    // The block releases the lock before the next dispatch. The mutex is not recursive, so a
    // handler taking it on this same thread would deadlock.
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    EXPECT_FALSE(Card().activation.finalised);
  }
  dispatch(kind(5));
  dispatch(kind(2));
  dispatch(kind(7));
  dispatch(kind(9));  // other kinds: nothing
  // The three events of kind 5 give 14 each and the two of kind 2 give 0 each. The single 15 comes
  // after the third 14, and kinds 7 and 9 add nothing.
  EXPECT_EQ(codes(kModemkitCallbackActivation), (std::vector<uint16_t>{14, 14, 0, 14, 15, 0}));
  {
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    EXPECT_TRUE(Card().activation.finalised);
    EXPECT_FALSE(Card().activation.successful);
  }
  Callback_Log::instance().clear();
  // For kind 11 the value decides: 0 gives code 11 and 3 gives code 12.
  dispatch(kind(11, 0));
  dispatch(kind(11, 3));
  EXPECT_EQ(codes(kModemkitCallbackActivation), (std::vector<uint16_t>{11, 12}));
}

TEST_F(DispatchTest, OmaDmEventStates) {
  // One row is an event, the model it arrives on, and the callback expected. The model matters for
  // 0xA0E: state 3 is ignored on 153 but gives code 31 on 172. In state 5 with kind 1, only the
  // low byte of the value is reported, 0x34 out of 0x1234.
  struct Case {
    uint16_t id;
    uint8_t model;
    uint8_t state;
    uint16_t kind;
    uint32_t value;
    int code;  // -1: nothing
    uint32_t reported;
  } cases[] = {
      {0xA0F, 153, 3, 0, 0, 31, 3},          {0xA0F, 153, 11, 0, 0, 31, 11},
      {0xA0F, 153, 5, 1, 0x1234, 31, 0x34},  {0xA0F, 153, 5, 2, 0x1234, -1, 0},
      {0xA0F, 153, 12, 4, 7, 33, 0},         {0xA0F, 153, 12, 4, 9, 33, 0},
      {0xA0F, 153, 12, 4, 8, -1, 0},         {0xA0F, 153, 12, 5, 1, 32, 0},
      {0xA0F, 153, 13, 0, 0, -1, 0},         {0xA0E, 153, 3, 0, 0, -1, 0},
      {0xA0E, 172, 3, 0, 0, 31, 3},          {0xA0E, 119, 12, 5, 0, 32, 0},
  };
  for (const auto& c : cases) {
    Callback_Log::instance().clear();
    Card().identity.model = c.model;
    // Has to follow each change of model, or the dispatch would work with the capabilities of the
    // previous row.
    Card().fill_capabilities();
    // The state is at byte 1, the kind at bytes 4 and 5, and the value at bytes 8 to 11, both low
    // byte first.
    Bytes d(12, 0);
    d[1] = c.state;
    d[4] = uint8_t(c.kind);
    d[5] = uint8_t(c.kind >> 8);
    Bytes v = u32le(c.value);
    std::copy(v.begin(), v.end(), d.begin() + 8);
    dispatch(Sim_Card::event_report({Sim_Card::event(c.id, 3, d)}));
    auto got = Callback_Log::instance().of_type(kModemkitCallbackOMADM);
    if (c.code < 0) {
      EXPECT_TRUE(got.empty()) << std::hex << c.id << " state " << int(c.state);
    } else {
      ASSERT_EQ(got.size(), 1u) << std::hex << c.id << " state " << int(c.state);
      EXPECT_EQ(got[0].code, c.code);
      EXPECT_EQ(got[0].value, c.reported);
    }
  }
  // Card() outlives this test, so the model and its capabilities go back to 153.
  Card().identity.model = 153;
  Card().fill_capabilities();
}

TEST_F(DispatchTest, GpsLogPackets) {
  Card().gps.satellite_count.store(0);
  Card().gps.got_valid_fix.store(false);
  // 177 bytes is the size that just includes byte 176, where the satellite count is.
  Bytes p(177, 0);
  p[0] = 2;  // not a position report: only the fix flag
  p[176] = 9;
  dispatch(Sim_Card::log_packet(0x1154, p));
  EXPECT_TRUE(Card().gps.got_valid_fix.load());
  EXPECT_EQ(Card().gps.satellite_count.load(), 0);
  p[0] = 1;
  p[17] = 0x40;  // flagged: count kept
  dispatch(Sim_Card::log_packet(0x1154, p));
  EXPECT_EQ(Card().gps.satellite_count.load(), 0);
  p[17] = 0;
  dispatch(Sim_Card::log_packet(0x1154, p));
  EXPECT_EQ(Card().gps.satellite_count.load(), 9);
  // A short packet only sets the flag.
  dispatch(Sim_Card::log_packet(0x1154, Bytes(10, 1)));
  EXPECT_EQ(Card().gps.satellite_count.load(), 9);

  // A 21-byte header, then four records of 16 bytes. Byte 5 is the number of records, and a record
  // counts when its first byte is 4: here 4, 3, 4, 4 gives 3.
  Bytes q(21 + 16 * 4, 0);
  q[5] = 4;
  q[21] = 4;
  q[21 + 16] = 3;
  q[21 + 32] = 4;
  q[21 + 48] = 4;
  dispatch(Sim_Card::log_packet(0x1385, q));
  EXPECT_EQ(Card().gps.satellite_count.load(), 3);
  q[5] = 200;  // more records claimed than sent: counts what is there
  dispatch(Sim_Card::log_packet(0x1385, q));
  EXPECT_EQ(Card().gps.satellite_count.load(), 3);

  Card().gps.got_valid_fix.store(false);
  // For this code an empty payload is enough to set the fix flag.
  dispatch(Sim_Card::log_packet(0x137C, {}));
  EXPECT_TRUE(Card().gps.got_valid_fix.load());
}

TEST_F(DispatchTest, FingerReports) {
  // Four PNs of two bytes each start at byte 29, so 29 + 8 = 37. They are stored low byte first:
  // 10 and 1 make 0x10A.
  Bytes p1019(37, 0);
  for (int i = 0; i < 4; ++i) {
    p1019[29 + 2 * i] = uint8_t(10 + i);
    p1019[30 + 2 * i] = 1;
  }
  dispatch(Sim_Card::log_packet(0x1019, p1019));
  // A 10-byte header with the count in byte 9, then records of 14 bytes, so the PNs are at bytes
  // 10 and 24.
  Bytes p108a(10 + 14 * 2, 0);
  p108a[9] = 2;
  p108a[10] = 0x34;
  p108a[11] = 0x12;
  p108a[24] = 0xFF;
  p108a[25] = 0xFF;
  dispatch(Sim_Card::log_packet(0x108A, p108a));
  Bytes empty108a(10, 0);
  dispatch(Sim_Card::log_packet(0x108A, empty108a));  // count 0: nothing
  auto got = Callback_Log::instance().of_type(kModemkitCallbackFinger);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, 34);
  EXPECT_EQ(got[0].pns, (std::vector<uint16_t>{0x10A, 0x10B, 0x10C, 0x10D}));
  EXPECT_EQ(got[0].data, Bytes(32, 0));
  EXPECT_EQ(got[1].code, 35);
  EXPECT_EQ(got[1].pns, (std::vector<uint16_t>{0x1234, 0xFFFF}));

  // Without a type-18 callback each finger code reports error 219 instead.
  ClearCallbackFunction(kModemkitCallbackFinger);
  Callback_Log::instance().clear();
  // The same payload goes out under all four codes, since the error is expected whatever the
  // packet holds.
  for (uint16_t code : {0x1019, 0x108A, 0x108B, 0x10C4}) dispatch(Sim_Card::log_packet(code, p1019));
  auto errs = Callback_Log::instance().of_type(kModemkitCallbackError);
  ASSERT_EQ(errs.size(), 4u);
  for (const auto& e : errs) {
    EXPECT_EQ(e.code, 36);
    EXPECT_EQ(e.value, 219u);
  }
}

TEST_F(DispatchTest, FieldTestEntriesFromLogPackets) {
  FieldTestTable table;
  Card().field_test.mac_index.store(0);
  Card().field_test.last_mac_index.store(7);
  dispatch(Sim_Card::log_packet(0x1066, {0, 0xA5}));
  // DRC 5 is the low half of 0xA5. With mac_index at 0, the entry shows last_mac_index, 7.
  EXPECT_EQ(table.entry(50), "Pilot: 0 DRC: 5 MAC: 7");

  Bytes p1068(79, 0);
  // Low byte first: 0x3039 is 12345.
  p1068[77] = 0x39;
  p1068[78] = 0x30;
  dispatch(Sim_Card::log_packet(0x1068, p1068));
  EXPECT_EQ(table.entry(88), "12345");

  Bytes p1069(13, 0);
  for (int i = 0; i < 6; ++i) p1069[2 + 2 * i] = uint8_t(i + 1);
  dispatch(Sim_Card::log_packet(0x1069, p1069));
  EXPECT_FLOAT_EQ(Card().field_test.power[0], 1.0f);
  EXPECT_FLOAT_EQ(Card().field_test.power[5], 6.0f);

  // UATI: 128 bits starting 20 bits into payload byte 12.
  Bytes p107c(31, 0);
  p107c[11] = 0x80 | 15;
  p107c[12] = 1;
  Bytes uati = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  // Copies the UATI bit by bit, highest bit first, to a position that is not byte-aligned. For k =
  // 7, the set bit of 0x01 goes to position 27, which is byte 12 + 3 = 15, mask 0x10. The last
  // bit, k = 127, goes to position 147 in byte 30, the final byte of the packet.
  for (int k = 0; k < 128; ++k) {
    int bit = (uati[k / 8] >> (7 - k % 8)) & 1;
    size_t pos = 20 + k;
    if (bit) p107c[12 + pos / 8] |= uint8_t(1 << (7 - pos % 8));
  }
  dispatch(Sim_Card::log_packet(0x107C, p107c));
  EXPECT_EQ(table.entry(84), "0123456789abcdeffedcba9876543210");

  // HDR fingers: count and PN list.
  Bytes p108a(10 + 28, 0);
  p108a[9] = 2;
  p108a[10] = 100;
  p108a[16] = 0x00;
  p108a[17] = 0x02;  // strength 512: 0.00 dB
  p108a[24] = 0xFF;
  // The second record's PN 0xFFFF is printed as 0 in entry 71, while the callback list in
  // FingerReports keeps 0xFFFF.
  p108a[25] = 0xFF;
  dispatch(Sim_Card::log_packet(0x108A, p108a));
  EXPECT_EQ(table.entry(69), "2");
  EXPECT_EQ(table.entry(71), "100:0.00 0:0.00 ");

  // HDR sets: one active, one candidate, no neighbours.
  Bytes p108b(11 + 20, 0);
  p108b[1] = 1;
  p108b[3] = 0x10;
  p108b[4] = 0x03;
  p108b[6] = 1;
  p108b[8] = 0;
  p108b[11] = 40;
  p108b[13] = 0x00;
  p108b[14] = 0x04;  // 1024: 3.01 dB
  p108b[21] = 41;
  p108b[25] = 0x22;
  p108b[26] = 0x01;
  dispatch(Sim_Card::log_packet(0x108B, p108b));
  EXPECT_EQ(table.entry(72), "1");
  EXPECT_EQ(table.entry(80), "1");
  EXPECT_EQ(table.entry(76), "0");
  EXPECT_EQ(table.entry(73), "40 ");
  EXPECT_EQ(table.entry(74), "3.01 ");
  // Header bytes 3 and 4 give 0x310, so the entry reads 784.
  EXPECT_EQ(table.entry(75), std::to_string(((0x03 << 8) & 0x7FF) | 0x10));
  EXPECT_EQ(table.entry(81), "41 ");
  EXPECT_EQ(table.entry(82), "0.00 ");
  // Record bytes +4 and +5 give 0x122, so the entry reads 290, with a trailing space as in the
  // other list entries.
  EXPECT_EQ(table.entry(83), std::to_string(((0x01 << 8) & 0x7FF) | 0x22) + " ");
  EXPECT_EQ(table.entry(77), "");  // empty neighbour set leaves its entries

  // 1x fingers.
  Bytes p10c4(22 + 12 + 12, 0);
  p10c4[17] = 1;
  p10c4[18] = 0;
  p10c4[19] = 2;
  p10c4[22 + 1] = 0xFF;  // next record at +12
  p10c4[22 + 2] = 44;
  p10c4[22 + 5] = 3;
  // The second record starts at 22 + 12 = 34 and has its two printed values at the same offsets,
  // +2 and +5.
  p10c4[34 + 2] = 45;
  p10c4[34 + 5] = 4;
  dispatch(Sim_Card::log_packet(0x10C4, p10c4));
  EXPECT_EQ(table.entry(54), "2");
  EXPECT_EQ(table.entry(56), "44:3 45:4 ");

  // Service options: flags 1 and 4 move the first record by 2 + 7.
  Bytes p10c5(10 + 9 + 81 + 9 + 9, 0);
  p10c5[6] = 0x05;
  p10c5[7] = 2;
  // 10 + 2 + 7 = 19. The next record follows 81 bytes later, at 100.
  size_t r = 19;
  p10c5[r + 1] = 0x10;
  // The service option is stored high byte first, unlike the PNs in the finger packets.
  p10c5[r + 2] = 0x21;  // 0x1021 = 4129
  size_t r2 = r + 81;
  p10c5[r2 + 1] = 0x00;
  p10c5[r2 + 2] = 0x21;
  dispatch(Sim_Card::log_packet(0x10C5, p10c5));
  EXPECT_EQ(table.entry(47), "4129 33");
}

TEST_F(DispatchTest, FieldTestPacketsAreIgnoredWhileOff) {
  Bytes p1068(79, 0);
  p1068[77] = 5;
  dispatch(Sim_Card::log_packet(0x1068, p1068));  // no table: nothing written, nothing crashes
  Field_Test_Set_Entry(88, "x");
  SUCCEED();
}

TEST_F(DispatchTest, SmsLogIsQueuedOnlyWhileAReadWaits) {
  // Holding write_mutex with send_in_process set puts the card in the state of a request under
  // way, and keeps out any other sender that takes this mutex.
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  Card().packets.flush_list();
  Bytes log = Sim_Card::log_packet(0x1160, {1, 2, 3});
  dispatch(log);
  EXPECT_EQ(Card().packets.get_size(), 0u);
  {
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    Card().waiting_sms_read = true;
  }
  dispatch(log);
  EXPECT_EQ(Card().packets.get_size(), 1u);
  {
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    Card().waiting_sms_read = false;
  }
  std::vector<uint8_t> got;
  EXPECT_EQ(GetResponse(0x10, got, 0x1160, 1), kMKSuccess);
  // The response is the complete log packet, header included, not just the three data bytes.
  EXPECT_EQ(got, log);
  // Undone by hand because these flags and the packet list belong to the shared Card().
  Card().send_in_process.store(false);
  Card().packets.flush_list();
}

// Runs without a card or fixture. The refused configuration must leave no trace, so each id still
// reads as not enabled.
TEST(LocalEventMask, EmptyMaskAnswersBadIdAndNeverEnabled) {
  for (uint32_t id : {0u, 0x12Au, 0xA00u, 0xFFFu}) {
    EXPECT_EQ(Config_Event_Mask(id, true), kMKBadArgument);
    EXPECT_FALSE(IsEventEnabled(id));
  }
  EXPECT_EQ(enable_port_events(0), 1);
  EXPECT_EQ(is_port_logging_enabled(), 1);
}

class MaskTest : public CardTest {};

TEST_F(MaskTest, LogMaskChangesOneBitAndFailedReadWritesNothing) {
  start();
  std::array<uint8_t, 113> before{};
  card->script([&](sim::Card_State& s) {
    // The 0xAA pattern gives the mask bits that a careless write would lose; the copy taken here
    // is the reference for all 113 bytes.
    s.log_mask[3] = 0xAA;
    before = s.log_mask;
  });
  EXPECT_EQ(Diag_Set_Log_Mask(0x1154, false), kMKSuccess);
  EXPECT_EQ(Diag_Set_Log_Mask(0x1154, true), kMKSuccess);
  card->script([&](sim::Card_State& s) {
    for (size_t i = 0; i < 113; ++i) {
      uint8_t expect = before[i];
      // The low twelve bits of 0x1154 are 0x154 = 340; 340 / 8 = 42 and 340 % 8 = 4, so the bit is
      // 0x10 in byte 42. It ends up set because the call with true came last.
      if (i == 42) expect |= 0x10;
      EXPECT_EQ(s.log_mask[i], expect) << i;
    }
  });
  card->clear_requests();
  card->script([](sim::Card_State& s) { s.log_mask_status = 1; });
  EXPECT_EQ(Diag_Set_Log_Mask(0x1154, false), kMKFailure);
  auto reqs = card->requests_with(Sim_Card::key(0x73));
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].size(), 67u);  // the read only
  // Clearing everything needs no read, and the card's refusal is a wrong reply.
  EXPECT_EQ(Diag_Set_Log_Mask(0xFFFF, false), kMKBadReply);
  // By the same arithmetic 0x0FFF would fall in byte 511, beyond the 113 bytes of the mask.
  EXPECT_EQ(Diag_Set_Log_Mask(0x0FFF, true), kMKBadArgument);
}

// The firmware is pinned because event masks work at 150 and are refused at 146, as the test below
// shows.
class EventMaskTest : public CardTest {
  void configure(sim::Card_State& s) override {
    s.model = 153;
    s.firmware = 150;
  }
};

TEST_F(EventMaskTest, RoundTripAndRefusals) {
  start();
  // 0x7E and 0x7D are in the mask so that it also has to survive escaping in both directions.
  Bytes mask = {0xFF, 0x00, 0x7E, 0x7D, 0x01};
  EXPECT_EQ(Diag_Set_Event_Mask(mask.data(), 5), kMKSuccess);
  uint8_t buf[16] = {};
  uint32_t len = 0;
  EXPECT_EQ(Diag_Get_Event_Mask(buf, sizeof buf, &len), kMKSuccess);
  EXPECT_EQ(Bytes(buf, buf + len), mask);
  EXPECT_EQ(Diag_Get_Event_Mask(buf, 2, &len), kMKBufferTooSmall);
  // The needed length is reported even when the buffer is too small, so a caller can try again
  // with 5 bytes.
  EXPECT_EQ(len, 5u);
  card->script([](sim::Card_State& s) { s.event_mask_status = 1; });
  EXPECT_EQ(Diag_Get_Event_Mask(buf, sizeof buf, &len), kMKFailure);
  // A refused write gives a different error from a refused read.
  EXPECT_EQ(Diag_Set_Event_Mask(mask.data(), 5), kMKThreadFailed);
  // A reply claiming more mask bytes than it carries.
  card->script([](sim::Card_State& s) {
    s.responder = [](const Bytes& req) -> std::optional<Bytes> {
      if (req[0] != 0x4B) return std::nullopt;
      // Bytes 6 and 7 claim 200 mask bytes, but only two follow.
      return Bytes{0x4B, 250, 22, 0, 0, 0, 200, 0, 1, 2};
    };
  });
  EXPECT_EQ(Diag_Get_Event_Mask(buf, sizeof buf, &len), kMKBadReply);
  // Only the host's idea of the firmware changes, not the card's. fill_capabilities must run again
  // before the refusal can show.
  Card().identity.firmware = 146;
  Card().fill_capabilities();
  EXPECT_EQ(Diag_Get_Event_Mask(buf, sizeof buf, &len), kMKNotSupported);
  Card().identity.firmware = 150;
  Card().identity.build_base = 1;
  Card().fill_capabilities();
  EXPECT_EQ(Diag_Set_Event_Mask(mask.data(), 5), kMKNotSupported);
  Card().identity.build_base = 0;
  Card().fill_capabilities();
}

TEST_F(MaskTest, EventReportSentByTheCardReachesCallbacks) {
  start();
  register_all_callbacks();
  card->send_payload(Sim_Card::event_report({Sim_Card::event(0x12A, 0, {}), Sim_Card::event(0xA00, 1, {13})}));
  // The report arrives through the link rather than by a direct call, so the test has to wait. The
  // SMS event comes before the activation event in the report, so it needs no wait of its own.
  EXPECT_TRUE(Callback_Log::instance().wait_for(kModemkitCallbackActivation, 1, 10000));
  auto act = Callback_Log::instance().of_type(kModemkitCallbackActivation);
  EXPECT_EQ(act[0].code, 10);
  EXPECT_EQ(Callback_Log::instance().of_type(kModemkitCallbackSMS).size(), 1u);
}
