// SMS operations against the simulated card's message store.
#include <cstdlib>
#include <cstring>
#include <string>

#include "modemkit/Api_Common.h"
#include "modemkit/WMS_Codec.h"
#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// Starts each test with a running card, the SMS module off and an empty request list.
class SmsTest : public CardTest {
 protected:
  // The module is reset before the start so that a switch left on elsewhere does not carry over.
  // Requests are cleared after it, so that tests count only the traffic they cause.
  void SetUp() override {
    CardTest::SetUp();
    Modemkit_Reset_SMS_Module();
    start();
    card->clear_requests();
  }
  void TearDown() override {
    Modemkit_Reset_SMS_Module();
    CardTest::TearDown();
  }
  // A message stored on the card as it would arrive: originating address and bearer data.
  uint32_t store_incoming(const Bytes& tl, uint32_t tag) {
    // The decoder writes a WMS_TS_Record into this buffer, hence the alignment. Only the size it
    // reports is stored, not all 512 bytes.
    alignas(8) uint8_t area[512] = {};
    uint32_t size = 0;
    EXPECT_EQ(wms_ts_decode_CDMA_tl(tl.data(), static_cast<uint32_t>(tl.size()),
                                    reinterpret_cast<WMS_TS_Record*>(area), sizeof area, &size),
              kMKSuccess);
    uint32_t index = 0;
    card->script([&](sim::Card_State& s) {
      // Takes the card's own counter, so the new index cannot clash with that of a message sent
      // earlier.
      index = s.next_sms_index++;
      s.sms.push_back({index, tag, Bytes(area, area + size)});
    });
    return index;
  }
};

// Must stay decodable, since store_incoming runs it through the decoder, and GetSMS is expected to
// encode the record back into exactly these bytes.
const Bytes kIncoming = {0x00, 0x00, 0x02, 0x10, 0x02, 0x02, 0x03, 0x00, 0x84, 0x80,
                         0x08, 0x05, 0x00, 0x03, 0x11, 0x22, 0x30};

}  // namespace

// While the module is off, the operations in the table return 222 and send nothing, but
// IsSMSEnabled still answers.
TEST_F(SmsTest, ModuleSwitch) {
  uint8_t bytes[64];
  uint32_t len = sizeof bytes;
  int* ix = nullptr;
  int* tags = nullptr;
  unsigned char count = 0;
  struct Case {
    const char* name;
    int result;
  };
  // The calls run while this table is being built, so it has to stay ahead of EnableSMSModule.
  const Case off[] = {
      {"SendSimpleSMSMessage", SendSimpleSMSMessage("hi", "12")},
      {"GetSMSIndexList", GetSMSIndexList(&ix, &tags, &count)},
      {"GetSMS", GetSMS(0, bytes, &len)},
      {"SendSMS", SendSMS(kIncoming.data(), static_cast<uint32_t>(kIncoming.size()))},
      {"DeleteSMS", DeleteSMS(0)},
      {"DeleteAllSMS", DeleteAllSMS()},
      {"EditMobileTerminatedMsgStatus", EditMobileTerminatedMsgStatus(0, 1)},
  };
  for (const auto& c : off) EXPECT_EQ(c.result, 222) << c.name;
  EXPECT_TRUE(card->requests().empty());
  char enabled = 9;
  EXPECT_EQ(IsSMSEnabled(&enabled), 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(EnableSMSModule(1), 0);
  EXPECT_EQ(IsSMSEnabled(&enabled), 0);
  EXPECT_EQ(enabled, 1);
  // Enabling the module also turns on log code 0x1160: (0x1160 - 0x1000) / 8 is 44, so its flag is
  // bit 0 of mask byte 44.
  card->script([](sim::Card_State& s) { EXPECT_TRUE(s.log_mask[(0x1160 - 0x1000) / 8] & 1); });
}

// Takes messages through their whole life. The order matters: the sent message gets index 0 and
// the incoming one follows it, which the later index and position checks rely on.
TEST_F(SmsTest, SendListReadTagAndDelete) {
  ASSERT_EQ(EnableSMSModule(1), 0);
  int* ix = nullptr;
  int* tags = nullptr;
  unsigned char count = 9;
  EXPECT_EQ(GetSMSIndexList(&ix, &tags, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ix, nullptr) << "an empty list leaves the outputs";
  EXPECT_EQ(DeleteSMS(3), 601);
  EXPECT_EQ(GetSMSIndexList(nullptr, &tags, &count), 210);

  // One character over the accepted length gives 210, while a null text gives 209. Neither reaches
  // the card, as the single write counted below shows.
  EXPECT_EQ(SendSimpleSMSMessage(std::string(161, 'a').c_str(), "12"), 210);
  EXPECT_EQ(SendSimpleSMSMessage(nullptr, "12"), 209);
  EXPECT_EQ(SendSimpleSMSMessage("Hi", "12"), 0);
  auto writes = card->requests_with(Sim_Card::subsys_key(14, 0));
  ASSERT_EQ(writes.size(), 1u);
  // The first four bytes are the command head, so the checks below count their offsets from 4.
  const Bytes& w = writes[0];
  EXPECT_EQ(w[4 + 4], 2);
  EXPECT_EQ(w[4 + 6], 1);
  EXPECT_EQ(w[4 + 8], 3);
  EXPECT_EQ(w[4 + 12], 6);
  uint32_t incoming = store_incoming(kIncoming, 1);

  ASSERT_EQ(GetSMSIndexList(&ix, &tags, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ix[0], 0);
  EXPECT_EQ(ix[1], static_cast<int>(incoming));
  EXPECT_EQ(tags[1], 1);
  // The caller owns both arrays and must release them with free.
  std::free(ix);
  std::free(tags);

  // The sent message comes back as the bytes that were sent.
  uint8_t bytes[160];
  // Goes in as the buffer's capacity and comes back as the message length, so it is set again
  // before each read.
  uint32_t len = sizeof bytes;
  ASSERT_EQ(GetSMS(0, bytes, &len), 0);
  uint8_t expected[160];
  size_t n = Build_Simple_SMS("Hi", "12", expected, sizeof expected);
  EXPECT_EQ(Bytes(bytes, bytes + len), Bytes(expected, expected + n));
  len = sizeof bytes;
  ASSERT_EQ(GetSMS(static_cast<int>(incoming), bytes, &len), 0);
  EXPECT_EQ(Bytes(bytes, bytes + len), kIncoming);
  len = 4;
  EXPECT_EQ(GetSMS(static_cast<int>(incoming), bytes, &len), 206) << "the caller's buffer is too small";
  // Even when the buffer is too small, the call reports the length needed, 17 here.
  EXPECT_EQ(len, kIncoming.size());
  EXPECT_EQ(GetSMS(77, bytes, &len), 601);
  EXPECT_EQ(GetSMS(0, nullptr, &len), 209);

  EXPECT_EQ(EditMobileTerminatedMsgStatus(static_cast<int>(incoming), 0), 0);
  // Position 1 is the incoming message only while the sent one is still stored, so this check
  // comes before the deletions. A status of 0 is stored as tag 2.
  card->script([&](sim::Card_State& s) { EXPECT_EQ(s.sms[1].tag, 2u); });
  EXPECT_EQ(DeleteSMS(0), 0);
  EXPECT_EQ(DeleteSMS(0), 601);
  EXPECT_EQ(DeleteAllSMS(), 0);
  card->script([](sim::Card_State& s) { EXPECT_TRUE(s.sms.empty()); });
}

// Makes a read fail at each stage, then shows that the same call still works afterwards.
TEST_F(SmsTest, ReadFailuresAndBounds) {
  ASSERT_EQ(EnableSMSModule(1), 0);
  uint32_t index = store_incoming(kIncoming, 1);
  alignas(8) uint8_t area[512];
  uint8_t txn = 0;
  uint32_t got = 0;
  card->script([](sim::Card_State& s) { s.sms_read_status = 1; });
  EXPECT_EQ(WMSDiag_ReadMsg(&txn, index, area, sizeof area, &got), kMKSMSReadRefused);
  card->script([](sim::Card_State& s) {
    s.sms_read_status = 0;
    s.sms_wrong_log = true;
  });
  // Shortens the wait, because this read can only end by timing out; the usual unit is put back
  // right after.
  Modemkit_Set_Time_Unit_Ms(60);
  EXPECT_EQ(WMSDiag_ReadMsg(&txn, index, area, sizeof area, &got), kMKTimeout)
      << "another log code is not what the read waits for";
  Modemkit_Set_Time_Unit_Ms(kUnitMs);
  card->script([](sim::Card_State& s) {
    s.sms_wrong_log = false;
    s.sms_declared_extra = 200;
  });
  EXPECT_EQ(WMSDiag_ReadMsg(&txn, index, area, sizeof area, &got), kMKBadReply)
      << "a declared length beyond the packet is not copied";
  card->script([](sim::Card_State& s) { s.sms_declared_extra = 0; });
  EXPECT_EQ(WMSDiag_ReadMsg(&txn, index, area, 20, &got), kMKBufferTooSmall);
  ASSERT_EQ(WMSDiag_ReadMsg(&txn, index, area, sizeof area, &got), kMKSuccess);
  // The record is 56 bytes, so the 20-byte limit just above could not hold it.
  EXPECT_EQ(got, 49u + 2 + 5);
  {
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    // After the failures and the final success, no read may still be marked as waiting. The flag
    // is looked at under its mutex.
    EXPECT_FALSE(Card().waiting_sms_read);
  }
  // Transaction ids count up by one per request.
  uint8_t a = 0, b = 0;
  EXPECT_EQ(WMSDiag_ClearAllMsgs(&a), kMKSuccess);
  EXPECT_EQ(WMSDiag_ClearAllMsgs(&b), kMKSuccess);
  // The cast lets the comparison hold when the id wraps from 255 to 0.
  EXPECT_EQ(static_cast<uint8_t>(a + 1), b);
  bool valid = true;
  // Depends on the two clears above, which left the store empty.
  EXPECT_EQ(WMSDIAG_IsValidSMSIndex(0, &valid), kMKSMSEmpty);
  uint8_t rec[8] = {};
  EXPECT_EQ(WMSDiag_SendWriteCmd(&a, rec, sizeof rec), kMKBadArgument) << "shorter than the head it fills";
}
