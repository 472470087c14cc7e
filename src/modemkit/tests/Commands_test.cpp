/*
 * Runs the library's commands against a simulated card and checks both the results handed to the
 * caller and the request bytes the card received. A test shapes the card through script, calls the
 * command and, where the wire format matters, looks at requests_with, which picks recorded
 * requests by command key. What a command may do depends on capabilities derived beforehand from
 * Card().identity, so a test that edits the identity calls fill_capabilities before the command
 * and again after putting the old values back. The network tests at the end use the same fixture
 * but feed several card records into one combined reading.
 */
#include <cstring>
#include <numeric>

#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// Adds nothing to the started card; it gives these tests a suite name of their own and NetworkTest
// a base.
class CommandTest : public StartedCardTest {};

}  // namespace

TEST_F(CommandTest, PlainReadsReturnTheCardsRecords) {
  card->script([](sim::Card_State& s) {
    s.esn = 0x12AB34CD;
    for (size_t i = 0; i < s.status.size(); ++i) s.status[i] = uint8_t(i + 1);
    s.gain[0] = 0xC4;
    // The product wraps at 256: entry 212 holds 636 mod 256 = 124, and the check below applies the
    // same cast.
    for (size_t i = 0; i < s.pilot_sets.size(); ++i) s.pilot_sets[i] = uint8_t(i * 3);
    for (int i = 0; i < 16; ++i) s.fer[i] = 1000u + i;
    s.status_snapshot[34] = 0x5A;
    s.build_value1 = 7;
    s.build_value2 = 9;
    s.build_text1 = "MSM6800";
    s.build_text2 = "M6800B-SCAUQSZ";
  });
  uint32_t esn = 0;
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKSuccess);
  EXPECT_EQ(esn, 0x12AB34CDu);
  Diag_Status_Record st{};
  EXPECT_EQ(Diag_Get_Status(&st), kMKSuccess);
  EXPECT_EQ(st.bytes[0], 1);
  EXPECT_EQ(st.bytes[46], 47);
  Diag_Gain_Record g{};
  EXPECT_EQ(Diag_TAGraph_Read(&g), kMKSuccess);
  // The record keeps raw bytes, so the caller has to read the gain as signed: 0xC4 is 196 unsigned
  // and 196 - 256 = -60 signed.
  EXPECT_EQ(static_cast<int8_t>(g.bytes[0]), -60);
  Diag_Pilot_Set_Record p{};
  EXPECT_EQ(ReadPilotOffset(&p), kMKSuccess);
  EXPECT_EQ(p.bytes[212], uint8_t(212 * 3));
  uint32_t fer[16] = {};
  EXPECT_EQ(Diag_FER_Read(fer), kMKSuccess);
  EXPECT_EQ(fer[15], 1015u);
  uint8_t snap[35] = {};
  EXPECT_EQ(Diag_Get_Status_Snapshot(snap), kMKSuccess);
  EXPECT_EQ(snap[34], 0x5A);
  uint32_t v1 = 0, v2 = 0;
  char t1[16], t2[16];
  EXPECT_EQ(Diag_Ext_Build_ID(&v1, &v2, t1, sizeof t1, t2, sizeof t2), kMKSuccess);
  EXPECT_EQ(v1, 7u);
  EXPECT_EQ(v2, 9u);
  EXPECT_STREQ(t1, "MSM6800");
  EXPECT_STREQ(t2, "M6800B-SCAUQSZ");
  // The second text has 14 characters and needs 15 bytes with its terminator. A buffer of 14 is
  // therefore refused instead of getting a cut text.
  EXPECT_EQ(Diag_Ext_Build_ID(&v1, &v2, t1, sizeof t1, t2, 14), kMKBufferTooSmall);
  EXPECT_EQ(Diag_Get_ESN(nullptr), kMKBadArgument);
}

TEST_F(CommandTest, RepliesOfTheWrongLengthAreRejected) {
  card->script([](sim::Card_State& s) {
    // Takes over the replies to the four requests sent below; nullopt means that this rule has no
    // reply for the request.
    s.responder = [](const Bytes& req) -> std::optional<Bytes> {
      if (req[0] == 0x01) return Bytes{0x01, 1, 2, 3};              // one byte short
      // Two 32-bit values and then text that runs to the end of the reply. Without a terminator
      // the end of the first string cannot be found, so the reply is refused as a whole.
      if (req[0] == 0x7C) return Bytes{0x7C, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};  // no NUL
      if (req[0] == 0x4B && req[1] == 15) return Bytes{0x4B, 15, 0, 0, 1, 2};  // short CM state
      if (req[0] == 0x4B && req[1] == 250 && req[2] == 11) return Bytes{0x4B, 250, 12, 0};  // other command
      return std::nullopt;
    };
  });
  uint32_t esn = 0;
  EXPECT_EQ(Diag_Get_ESN(&esn), kMKBadReply);
  uint32_t a, b;
  char t1[8], t2[8];
  EXPECT_EQ(Diag_Ext_Build_ID(&a, &b, t1, 8, t2, 8), kMKBadReply);
  Diag_CM_State_Record cm{};
  EXPECT_EQ(Diag_Subsys_Get_CM_State_Info(&cm), kMKBadReply);
  Diag_Device_Info_Record info{};
  EXPECT_EQ(Diag_Read_Device_Info(&info), kMKBadReply);
}

TEST_F(CommandTest, ModeChanges) {
  EXPECT_EQ(Mode_Change_Radio_Offline_Digital(), kMKSuccess);
  EXPECT_EQ(Mode_Change_Radio_Offline_FTM(), kMKSuccess);
  // The card now answers with mode 6 whatever it was asked for, so the request for mode 5 ends in
  // a mismatch. The request itself still goes out, which is why three are counted below.
  card->script([](sim::Card_State& s) { s.mode_echo = 6; });
  EXPECT_EQ(Diag_Mode_Change(5, 1), kMKModeMismatch);
  auto reqs = card->requests_with(Sim_Card::key(0x29));
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0], (Bytes{0x29, 1, 0}));
  EXPECT_EQ(reqs[1], (Bytes{0x29, 3, 0}));
}

TEST_F(CommandTest, OriginationChecksItsDigits) {
  EXPECT_EQ(Diag_Start_Origination_Call("*98744", 6, 33), kMKSuccess);
  auto reqs = card->requests_with(Sim_Card::key(0x35));
  ASSERT_EQ(reqs.size(), 1u);
  // The size is fixed whatever the digit count: command, count, 32 digit places from byte 2 to 33,
  // and the last argument from byte 34.
  ASSERT_EQ(reqs[0].size(), 36u);
  EXPECT_EQ(reqs[0][1], 6);
  EXPECT_EQ(std::string(reqs[0].begin() + 2, reqs[0].begin() + 8), "*98744");
  EXPECT_EQ(reqs[0][34], 33);
  struct {
    // In order: a character that cannot be dialled, a count above and a count below the string's
    // length, no string, and 33 digits where the request has room for 32.
    const char* digits;
    uint32_t count;
  } bad[] = {{"*9874A", 6}, {"12345", 6}, {"123456", 5}, {nullptr, 0}, {"123456789012345678901234567890123", 33}};
  for (const auto& c : bad) EXPECT_EQ(Diag_Start_Origination_Call(c.digits, c.count, 33), kMKBadArgument);
  // Still only the request of the good call, so bad digits are refused before anything reaches the
  // card.
  EXPECT_EQ(card->requests_with(Sim_Card::key(0x35)).size(), 1u);
}

TEST_F(CommandTest, EndCallAndSerialChangeOnlyNeedTheWrite) {
  // The card takes both commands without replying. A call that insisted on a reply could not
  // report success here.
  card->script([](sim::Card_State& s) {
    s.silent.insert(Sim_Card::key(0x36));
    s.silent.insert(Sim_Card::key(0x44));
  });
  EXPECT_EQ(End_Call(), kMKSuccess);
  EXPECT_EQ(Diag_Serial_Chg(), kMKSuccess);
}

TEST_F(CommandTest, ServiceProgrammingCode) {
  card->script([](sim::Card_State& s) { s.spc = "246810"; });
  // Starts as true so that the false expected after the wrong code must have been written by the
  // call.
  bool ok = true;
  // The status tells only whether the exchange worked; a refused code is still kMKSuccess, and
  // callers must look at ok for the card's verdict.
  EXPECT_EQ(Diag_SPC("000000", &ok), kMKSuccess);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Diag_SPC("246810", &ok), kMKSuccess);
  EXPECT_TRUE(ok);
  auto reqs = card->requests_with(Sim_Card::key(0x41));
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].size(), 10u);
  // A longer reply is not an acceptance.
  card->script([](sim::Card_State& s) {
    s.responder = [](const Bytes& req) -> std::optional<Bytes> {
      if (req[0] == 0x41) return Bytes{0x41, 1, 0};
      return std::nullopt;
    };
  });
  // The second byte is 1, as in an acceptance, but the third byte makes the reply too long. ok was
  // true from the call before, so it has to be actively cleared.
  EXPECT_EQ(Diag_SPC("246810", &ok), kMKSuccess);
  EXPECT_FALSE(ok);
}

TEST_F(CommandTest, PrlIsWrittenInChunks) {
  struct {
    size_t length;
    // A chunk carries up to 120 bytes, which is 960 bits. 250 bytes split into 120 + 120 + 10, the
    // last being 80 bits; 240 bytes end exactly on a full chunk, which itself carries the 0 flag,
    // with no empty chunk after it.
    std::vector<std::pair<uint8_t, uint16_t>> chunks;  // more, bit count
  } cases[] = {{240, {{1, 960}, {0, 960}}}, {250, {{1, 960}, {1, 960}, {0, 80}}}, {5, {{0, 40}}}};
  for (const auto& c : cases) {
    card->clear_requests();
    // Drops what the previous case wrote, since the comparison at the end of the round must cover
    // one list only.
    card->script([](sim::Card_State& s) { s.prl_written.clear(); });
    Bytes prl(c.length);
    // Counting bytes differ from each other throughout these lengths, so a lost, repeated or
    // swapped chunk shows up in the comparison.
    std::iota(prl.begin(), prl.end(), 0);
    EXPECT_EQ(Prl_Write(1, prl.data(), static_cast<uint32_t>(prl.size())), kMKSuccess);
    auto reqs = card->requests_with(Sim_Card::key(0x48));
    ASSERT_EQ(reqs.size(), c.chunks.size()) << c.length;
    for (size_t i = 0; i < reqs.size(); ++i) {
      // Six header bytes and 120 data bytes. Short chunks have the same size, so only the bit
      // count tells how much of the data is valid.
      EXPECT_EQ(reqs[i].size(), 126u);
      // The sequence number starts at 0 for each write.
      EXPECT_EQ(reqs[i][1], i);
      EXPECT_EQ(reqs[i][2], c.chunks[i].first);
      EXPECT_EQ(reqs[i][3], 1);
      // The bit count is sent low byte first: 960 is 0x03C0 and travels as C0 03.
      EXPECT_EQ(reqs[i][4] | (reqs[i][5] << 8), c.chunks[i].second);
    }
    card->script([&](sim::Card_State& s) { EXPECT_EQ(s.prl_written, prl); });
  }
  // An empty list does not count as a bad argument here; it gives kMKErrorReply15.
  EXPECT_EQ(Prl_Write(0, nullptr, 0), kMKErrorReply15);
  card->clear_requests();
  card->script([](sim::Card_State& s) { s.prl_write_status = 2; });
  Bytes prl(300, 1);
  EXPECT_EQ(Prl_Write(0, prl.data(), 300), kMKWriteFailed);
  // 300 bytes would take three chunks. The refusal of the first one ends the write, so the rest is
  // never sent.
  EXPECT_EQ(card->requests_with(Sim_Card::key(0x48)).size(), 1u);
}

TEST_F(CommandTest, EriWriteChunksOnNewFirmware) {
  struct {
    size_t length;
    // Each request has 107 bytes besides its data, which holds at most 1344 bytes. So 1344 gives
    // one request of 1451, and one byte more gives a second request of 1 + 107 = 108.
    std::vector<size_t> sizes;
  } cases[] = {{1344, {1451}}, {1345, {1451, 108}}, {10, {117}}};
  for (const auto& c : cases) {
    card->clear_requests();
    card->script([](sim::Card_State& s) { s.eri_written.clear(); });
    Bytes eri(c.length);
    // The step 7 is odd, so the pattern passes through all 256 byte values before it repeats.
    for (size_t i = 0; i < eri.size(); ++i) eri[i] = uint8_t(i * 7);
    EXPECT_EQ(Diag_ERI_Write(eri.data(), static_cast<uint32_t>(eri.size())), kMKSuccess);
    auto reqs = card->requests_with(Sim_Card::subsys_key(19, 0x0121));
    ASSERT_EQ(reqs.size(), c.sizes.size());
    for (size_t i = 0; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].size(), c.sizes[i]);
    card->script([&](sim::Card_State& s) { EXPECT_EQ(s.eri_written, eri); });
  }
  card->script([](sim::Card_State& s) { s.eri_write_result = 3; });
  Bytes eri(2000, 1);
  EXPECT_EQ(Diag_ERI_Write(eri.data(), 2000), kMKERIRejected);
  // Clearing is judged by the same result of the card as writing, so both fail while it is 3 and
  // the clear works once it is 0.
  EXPECT_EQ(Diag_ERI_Clear(), kMKERIRejected);
  card->script([](sim::Card_State& s) { s.eri_write_result = 0; });
  EXPECT_EQ(Diag_ERI_Clear(), kMKSuccess);
  // Empty data is refused, so an empty write cannot serve as a clear; Diag_ERI_Clear is the way to
  // do that.
  EXPECT_EQ(Diag_ERI_Write(nullptr, 0), kMKBadArgument);
}

TEST_F(CommandTest, EriWriteInOneRequestOnOldFirmware) {
  // Build base 0 with firmware 120 lies where ERI can be written but only in one request. The
  // capabilities are not derived again by themselves, hence the call to fill_capabilities after
  // the edit.
  Card().identity.build_base = 0;
  Card().identity.firmware = 120;
  Card().fill_capabilities();
  Bytes eri(2000, 5);
  EXPECT_EQ(Diag_ERI_Write(eri.data(), 2000), kMKSuccess);
  auto reqs = card->requests_with(Sim_Card::subsys_key(19, 0x0121));
  ASSERT_EQ(reqs.size(), 1u);
  // The 2000 data bytes go out in one piece with 8 bytes in front, although the chunked form would
  // have split them after 1344.
  EXPECT_EQ(reqs[0].size(), 2008u);
  card->script([&](sim::Card_State& s) { EXPECT_EQ(s.eri_written, eri); });
  // One below 114, the first firmware of build base 0 that can write ERI.
  Card().identity.firmware = 113;
  Card().fill_capabilities();
  EXPECT_EQ(Diag_ERI_Write(eri.data(), 2000), kMKNotOnModel);
  Card().identity.build_base = 1;
  Card().identity.firmware = 140;
  Card().fill_capabilities();
}

TEST_F(CommandTest, SubsystemReadsRoundTrip) {
  card->script([](sim::Card_State& s) {
    // The marked bytes sit mostly at or near the end of their records, so a reply copied too short
    // or from a shifted start would miss them.
    s.nv_backup[12] = 0x42;
    s.snapshot[16] = 0x21;
    s.snapshot[42] = 1;
    s.network_time[19] = 0x99;
    s.prl_version = 10234;
    s.iota[255] = 0xEE;
    s.temperature = 41;
    s.oma[7] = 0x77;
    s.eri[86] = 0x86;
    s.cm_state = {1, 5, 4, 0, 0, 0, 0, 0, 0, 9};
    s.hdr_state = {0, 4, 3, 0, 0, 0, 0, 0, 1};
  });
  Diag_NV_Backup_Record backup{};
  EXPECT_EQ(Diag_NV_Backup(&backup), kMKSuccess);
  EXPECT_EQ(backup.bytes[12], 0x42);
  EXPECT_EQ(Diag_NV_Restore(&backup), kMKSuccess);
  Diag_Snapshot_Record snap{};
  EXPECT_EQ(Diag_Get_New_Snapshot(&snap), kMKSuccess);
  EXPECT_EQ(snap.bytes[42], 1);
  // Counted before ReadLastMIPError is called, because that result comes from the snapshot too,
  // from byte 16.
  auto reqs = card->requests_with(Sim_Card::subsys_key(250, 7));
  ASSERT_EQ(reqs.size(), 1u);
  // The command code, the subsystem and the command number, sent low byte first as 7, 0, come
  // before the request's own five bytes.
  EXPECT_EQ(reqs[0], (Bytes{0x4B, 250, 7, 0, 7, 0xFF, 0xFF, 0, 0}));
  uint8_t err = 0;
  EXPECT_EQ(ReadLastMIPError(&err), kMKSuccess);
  EXPECT_EQ(err, 0x21);
  Diag_Time_Record t{};
  EXPECT_EQ(Diag_Get_Local_CDMA_Network_Time(&t), kMKSuccess);
  EXPECT_EQ(t.bytes[19], 0x99);
  uint16_t prl = 0;
  EXPECT_EQ(Diag_Read_PRL_Version(&prl), kMKSuccess);
  EXPECT_EQ(prl, 10234);
  uint8_t iota[256];
  EXPECT_EQ(Diag_IOTA_CMD(3, iota), kMKSuccess);
  EXPECT_EQ(iota[255], 0xEE);
  // 256 no longer fits into one byte and is refused.
  EXPECT_EQ(Diag_IOTA_CMD(256, iota), kMKBadArgument);
  uint32_t temp = 0;
  EXPECT_EQ(Diag_Read_Temperature(0, &temp), kMKSuccess);
  EXPECT_EQ(temp, 41u);
  uint8_t oma[8];
  EXPECT_EQ(diag_oma_cmd(1, oma), kMKSuccess);
  EXPECT_EQ(oma[7], 0x77);
  Diag_ERI_Record eri{};
  uint16_t eri_err = 0;
  EXPECT_EQ(Diag_Get_ERI(&eri, &eri_err), kMKSuccess);
  EXPECT_EQ(eri.bytes[86], 0x86);
  card->script([](sim::Card_State& s) {
    s.eri_status = 1;
    s.eri_error = 0x1234;
  });
  // The error word is filled in although the call fails, so a caller can read the card's reason
  // after kMKFailure.
  EXPECT_EQ(Diag_Get_ERI(&eri, &eri_err), kMKFailure);
  EXPECT_EQ(eri_err, 0x1234);
  Diag_CM_State_Record cm{};
  EXPECT_EQ(Diag_Subsys_Get_CM_State_Info(&cm), kMKSuccess);
  EXPECT_EQ(cm.fields[9], 9u);
  Diag_HDR_State_Record hdr{};
  EXPECT_EQ(Diag_Subsys_Get_HDR_State_Info(&hdr), kMKSuccess);
  EXPECT_EQ(hdr.bytes[8], 1);
}

TEST_F(CommandTest, LockLedFiltersAndPasswords) {
  const uint8_t good[4] = {'1', '2', '3', '4'}, wrong[4] = {'9', '9', '9', '9'};
  bool correct = false;
  EXPECT_EQ(lock_code_verify(good, 4, &correct), kMKSuccess);
  EXPECT_TRUE(correct);
  // A wrong code is a completed exchange, so the status stays kMKSuccess and only the flag reports
  // the mismatch. A code of another length than four is refused as an argument.
  EXPECT_EQ(lock_code_verify(wrong, 4, &correct), kMKSuccess);
  EXPECT_FALSE(correct);
  EXPECT_EQ(lock_code_verify(good, 3, &correct), kMKBadArgument);
  uint8_t out = 0;
  EXPECT_EQ(lock_flag_set(1, good, 4, &out), kMKSuccess);
  EXPECT_EQ(out, 1);

  bool on = false;
  EXPECT_EQ(Diag_LED_On_Off_Ctl(false), kMKSuccess);
  EXPECT_EQ(Diag_Is_LED_On(&on), kMKSuccess);
  EXPECT_FALSE(on);
  EXPECT_EQ(Diag_LED_On_Off_Ctl(true), kMKSuccess);
  EXPECT_EQ(Diag_Is_LED_On(&on), kMKSuccess);
  EXPECT_TRUE(on);
  // The card now answers the LED command with 0, which the library reports as a failure even
  // though a well-formed reply arrived.
  card->script([](sim::Card_State& s) { s.led_ctl_result = 0; });
  EXPECT_EQ(Diag_LED_On_Off_Ctl(true), kMKFailure);

  // Both start at 9, a value neither flag is set to, so the 1 and the 0 below must come from the
  // card.
  uint8_t f1 = 9, f2 = 9;
  EXPECT_EQ(diag_multiport_event_filter_set(2, 1, 0), kMKSuccess);
  EXPECT_EQ(diag_multiport_event_filter_get(2, &f1, &f2), kMKSuccess);
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, 0);
  EXPECT_EQ(diag_multiport_event_filter_set(2, 2, 0), kMKBadArgument);

  const uint8_t aaa[] = "aaa-secret", ha[] = "ha-secret";
  EXPECT_EQ(Diag_Check_Password(3, &out), kMKSuccess);
  EXPECT_EQ(out, 0);
  // The lengths leave out the terminator that the arrays hold: 10 for the first text and 9 for the
  // second.
  EXPECT_EQ(Diag_Program_Mip_Password(3, aaa, 10, ha, 9, &out), kMKSuccess);
  auto reqs = card->requests_with(Sim_Card::subsys_key(250, 56));
  ASSERT_EQ(reqs.size(), 1u);
  // Both passwords lie in fields of fixed size: the first from byte 10 to 41, 32 bytes, the second
  // from 42 to 57, 16 bytes. Bytes 8 and 9 hold their real lengths.
  ASSERT_EQ(reqs[0].size(), 58u);
  EXPECT_EQ(reqs[0][6], 3);
  EXPECT_EQ(reqs[0][7], 2);
  EXPECT_EQ(reqs[0][8], 10);
  EXPECT_EQ(reqs[0][9], 9);
  EXPECT_EQ(std::memcmp(&reqs[0][10], aaa, 10), 0);
  EXPECT_EQ(std::memcmp(&reqs[0][42], ha, 9), 0);
  EXPECT_EQ(Diag_Check_Password(3, &out), kMKSuccess);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(Diag_Program_Mip_Password(6, aaa, 10, ha, 9, &out), kMKBadArgument);
  // At least one password has to be given; with neither there is nothing to program.
  EXPECT_EQ(Diag_Program_Mip_Password(1, nullptr, 0, nullptr, 0, &out), kMKBadArgument);
  EXPECT_EQ(Diag_Check_Password(6, &out), kMKBadArgument);
}

TEST_F(CommandTest, FactoryRestoreAndTemporaryMobileIp) {
  Diag_Factory_Restore_Record rec{};
  // A reply that ends after its header counts as success.
  EXPECT_EQ(Diag_Factory_Restore(&rec), kMKSuccess);  // no reply body
  // Byte 0 is the status and the values follow two bytes apart, so values[5] starts at byte 1 + 2
  // * 5 = 11, where the 5 stands.
  card->script([](sim::Card_State& s) { s.factory_restore_body = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0}; });
  EXPECT_EQ(Diag_Factory_Restore(&rec), kMKFailure);  // sixth value non-zero
  // The record is filled in even when the call reports failure, so the caller can see which value
  // was set.
  EXPECT_EQ(rec.status, 1);
  EXPECT_EQ(rec.values[5], 5);
  card->script([](sim::Card_State& s) { s.factory_restore_body = {0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; });
  EXPECT_EQ(Diag_Factory_Restore(&rec), kMKSuccess);  // only the first value set

  uint8_t out = 0;
  const uint8_t secret[16] = {1};
  EXPECT_EQ(Diag_Set_Mip_Temp_AAA_SS(secret, 16, &out), kMKSuccess);  // carrier 2 (S)
  EXPECT_EQ(Diag_Set_Mip_Temp_AAA_SS(secret, 17, &out), kMKBadArgument);
  const uint8_t nai[72] = {'u'};
  EXPECT_EQ(Diag_Set_Mip_Temp_NAI(nai, 72, &out), kMKSuccess);
  EXPECT_EQ(Diag_Set_Mip_Temp_NAI(nai, 73, &out), kMKBadArgument);
  auto reqs = card->requests_with(Sim_Card::subsys_key(250, 17));
  // Only the name of 72 bytes was sent; the one of 73 was refused before any request.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].size(), 77u);
  // The length follows the name field: 4 header bytes and 72 name bytes put it at byte 76, the
  // last of 77.
  EXPECT_EQ(reqs[0][76], 72);
  // Only the carrier changes here, and that alone withdraws the temporary settings.
  Card().identity.carrier = 1;
  Card().fill_capabilities();
  EXPECT_EQ(Diag_Set_Mip_Temp_NAI(nai, 10, &out), kMKNotSupported);
  Card().identity.carrier = 2;
  Card().fill_capabilities();
}

TEST_F(CommandTest, OperationsRefusedByModelOrFirmware) {
  struct {
    uint8_t model, build_base;
    // Keeps the identity the fixture set up, as the loop overwrites these three fields for every
    // case.
    uint16_t firmware;
  } saved{Card().identity.model, Card().identity.build_base, Card().identity.firmware};
  Diag_RSSI_Record r{};
  bool on;
  Diag_NV_Backup_Record b{};
  Diag_Factory_Restore_Record f{};
  uint8_t out;
  struct Case {
    uint8_t model, build_base;
    uint16_t firmware;
    // The operation is stored and not run while the table is built, so it meets the identity and
    // capabilities of its own row.
    std::function<Modemkit_Status()> op;
    // Two statuses stand for a refusal, and which one comes back depends on the operation. Code
    // that looks for a missing feature has to expect both kMKNotOnModel and kMKNotSupported.
    Modemkit_Status expect;
  } cases[] = {
      {153, 0, 150, [&] { return Diag_Get_RSSI(&r); }, kMKNotOnModel},
      {200, 1, 133, [&] { return Diag_Get_RSSI(&r); }, kMKNotOnModel},
      {153, 0, 150, [&] { return Diag_Is_LED_On(&on); }, kMKNotSupported},
      {238, 1, 138, [&] { return Diag_LED_On_Off_Ctl(true); }, kMKNotSupported},
      {153, 0, 110, [&] { return Diag_NV_Backup(&b); }, kMKNotSupported},
      {153, 0, 125, [&] { return Diag_Factory_Restore(&f); }, kMKNotOnModel},
      {153, 0, 135, [&] { return Diag_Set_Mip_Temp_AAA_SS(nullptr, 0, &out); }, kMKNotSupported},
      {153, 0, 150, [&] { return Diag_Check_Password(0, &out); }, kMKNotSupported},
  };
  // Forgets the earlier requests, so that the empty list checked after the loop speaks for these
  // operations alone.
  card->clear_requests();
  for (auto& c : cases) {
    // The fields are set directly and not through Identify_Model, so a row can pair a model with
    // whatever build base it needs.
    Card().identity.model = c.model;
    Card().identity.build_base = c.build_base;
    Card().identity.firmware = c.firmware;
    Card().fill_capabilities();
    EXPECT_EQ(c.op(), c.expect) << int(c.model) << "/" << c.firmware;
  }
  EXPECT_TRUE(card->requests().empty());  // none of them asked the card
  Card().identity.model = saved.model;
  Card().identity.build_base = saved.build_base;
  Card().identity.firmware = saved.firmware;
  Card().fill_capabilities();
}

TEST_F(CommandTest, ExtendedMessageConfiguration) {
  uint8_t out = 0;
  // Four bytes for each number in the range: 10 and 11 are two numbers, hence eight bytes.
  uint8_t masks[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Config_Extended_Messages(10, 11, masks, &out), kMKSuccess);
  EXPECT_EQ(out, 1);
  auto reqs = card->requests_with(Sim_Card::key(0x7D));
  ASSERT_EQ(reqs.size(), 1u);
  // First and last number go low byte first, and the masks start at byte 8. With 8 bytes before
  // them and one after, two masks make 17 bytes.
  EXPECT_EQ(reqs[0], (Bytes{0x7D, 0x04, 10, 0, 11, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
  card->script([](sim::Card_State& s) { s.ext_msg_result = 0; });
  // Ends in kMKFailure and not kMKBadArgument, so a null mask pointer passes the argument check
  // and it is the card's result of 0 that fails the call.
  EXPECT_EQ(Config_Extended_Messages(10, 10, nullptr, &out), kMKFailure);
  EXPECT_EQ(Config_Extended_Messages(11, 10, nullptr, &out), kMKBadArgument);
}

// ---- network readings ----

namespace {
// Adds a helper that sets the records a network reading is built from; single tests then change
// what they need on top.
class NetworkTest : public CommandTest {
 protected:
  // In service on 1x/EV-DO with the given kind and protocol revision.
  void in_service(uint32_t kind, uint8_t prev, uint32_t figure, int8_t rx_gain, std::array<uint16_t, 4> rssi) {
    // rssi holds 1x quality, 1x signal, HDR quality and HDR signal in that order. hdr_state is not
    // touched, so a test that depends on it must set it itself.
    card->script([=](sim::Card_State& s) {
      s.cm_state = {0, 5, kind, 0, 0, 0, 0, 0, 0, 0};
      s.snapshot = {};
      s.snapshot[0] = uint8_t(figure);
      s.snapshot[18] = prev;
      s.snapshot[20] = 1;
      s.snapshot[38] = 4;
      s.gain = {};
      s.gain[0] = uint8_t(rx_gain);
      s.rssi = rssi;
    });
  }
};
}  // namespace

TEST_F(NetworkTest, GainGivesTheOneXFigures) {
  Card().identity.model = 153;  // no receive-power command: the gain reading is used
  Card().identity.build_base = 0;
  Card().fill_capabilities();
  in_service(2, 4, 40, -60, {0, 0, 0, 0});
  Network_Info info{};
  EXPECT_EQ(GetNetworkInfo(&info), kMKSuccess);
  EXPECT_EQ(info.service_state, 3u);
  // The RSSI record was set to zeros, so these figures show that the reading did not come from it.
  EXPECT_EQ(info.signal_1x, 83);
  EXPECT_EQ(info.quality_1x, 26);
  EXPECT_EQ(info.quality_hdr, 0);
  // 118 is what the HDR signal shows when there is no HDR service, and the HDR quality is then 0.
  EXPECT_EQ(info.signal_hdr, 118);
  EXPECT_EQ(info.dormant, 1);
  EXPECT_EQ(info.roaming, 1u);
  Card().identity.model = 172;
  Card().identity.build_base = 1;
  Card().fill_capabilities();
}

TEST_F(NetworkTest, ServiceStatesAndHdrFigures) {
  // For kind 2 the protocol revision picks the state: 2 gives 2 and 6 gives 5, but a suitable HDR
  // state lifts the same card to 6.
  struct Case {
    uint32_t kind;
    uint8_t prev;
    std::array<uint8_t, 9> hdr;
    uint32_t figure;
    uint32_t state;
    // The signal follows from the quality: figure 100 gives quality 15, and 125 - 50 * 15 / 31 =
    // 100.8 is cut to 100. Figure 60 gives quality 32, where the formula would reach 73, but the
    // signal stops at 75.
    uint16_t q_hdr, s_hdr;
  } cases[] = {
      {1, 0, {}, 50, 1, 0, 118},
      {2, 2, {}, 50, 2, 0, 118},
      {2, 6, {}, 50, 5, 0, 118},
      {2, 6, {0, 4, 2, 0, 0, 0, 0, 0, 1}, 20, 6, 20, 92},  // 125 - 50*20/31 = 92.7
      {0, 0, {0, 4, 3, 0, 0, 0, 0, 0, 0}, 60, 6, 32, 75},  // kind taken as 4
      {4, 0, {}, 100, 6, 15, 100},
      {4, 0, {}, 200, 6, 0, 125},
  };
  Card().identity.model = 153;
  Card().identity.build_base = 0;
  Card().fill_capabilities();
  for (const auto& c : cases) {
    in_service(c.kind, c.prev, c.figure, 0, {0, 0, 0, 0});
    // Set in every round, because in_service leaves this record alone and the state of the
    // previous row would otherwise remain.
    card->script([&](sim::Card_State& s) { s.hdr_state = c.hdr; });
    Network_Info info{};
    EXPECT_EQ(GetNetworkInfo(&info), kMKSuccess);
    EXPECT_EQ(info.service_state, c.state) << c.kind << "/" << int(c.prev);
    EXPECT_EQ(info.quality_hdr, c.q_hdr) << c.kind << "/" << c.figure;
    EXPECT_EQ(info.signal_hdr, c.s_hdr) << c.kind << "/" << c.figure;
  }
  Card().identity.model = 172;
  Card().identity.build_base = 1;
  Card().fill_capabilities();
}

TEST_F(NetworkTest, NoServiceAndReceivePowerRecord) {
  // The second field decides: with 4 there is no service even though the kind is 1, while
  // in_service puts 5 there.
  card->script([](sim::Card_State& s) { s.cm_state = {0, 4, 1, 0, 0, 0, 0, 0, 0, 0}; });
  Network_Info info{};
  EXPECT_EQ(GetNetworkInfo(&info), kMKSuccess);
  EXPECT_EQ(info.service_state, 0u);
  EXPECT_EQ(info.signal_1x, 125);
  EXPECT_EQ(info.signal_hdr, 118);
  // A card that does not answer the call-manager request has no service either.
  card->script([](sim::Card_State& s) { s.error_reply[Sim_Card::subsys_key(15, 0)] = 0x13; });
  EXPECT_EQ(GetNetworkInfo(&info), kMKSuccess);
  EXPECT_EQ(info.service_state, 0u);
  // Removes the error reply, or the readings below would still find no service.
  card->script([](sim::Card_State& s) { s.error_reply.clear(); });

  in_service(4, 0, 0, 0, {20, 90, 31, 76});
  // After the first byte come two channel numbers, low byte first: 10 01 is 0x110 and 20 02 is
  // 0x220.
  card->set_nv(20, {0, 0x10, 0x01, 0x20, 0x02}, 0);
  card->script([](sim::Card_State& s) {
    s.status[33] = 0x34;
    s.status[34] = 0x12;
    s.snapshot[42] = 1;
  });
  // Emptied so that no figure of the earlier readings can satisfy the checks below.
  info = {};
  EXPECT_EQ(GetNetworkInfo(&info), kMKSuccess);
  EXPECT_EQ(info.quality_1x, 20);
  EXPECT_EQ(info.signal_1x, 90);
  EXPECT_EQ(info.quality_hdr, 31);
  EXPECT_EQ(info.signal_hdr, 76);
  EXPECT_EQ(info.hdr_service, 2);
  EXPECT_EQ(info.primary_channels[0], 0x110u);
  EXPECT_EQ(info.primary_channels[1], 0x220u);
  EXPECT_EQ(info.status_word1, 0x1234u);
  // A failing snapshot ends the reading with its status.
  card->script([](sim::Card_State& s) { s.error_reply[Sim_Card::subsys_key(250, 7)] = 0x14; });
  // Unlike a failed call-manager request, which only counts as no service, this error is passed on
  // to the caller.
  EXPECT_EQ(GetNetworkInfo(&info), kMKErrorReply14);
}

TEST_F(NetworkTest, Bars) {
  int bars = 0;
  // Quality 31 fills all five bars. The next reading keeps the signal at 76 but drops the quality
  // to 0 and gets none, so the bars follow the quality.
  in_service(4, 0, 0, 0, {0, 0, 31, 76});
  EXPECT_EQ(Get_Bars(5, &bars), kMKSuccess);
  EXPECT_EQ(bars, 5);
  in_service(4, 0, 0, 0, {0, 0, 0, 76});
  EXPECT_EQ(Get_Bars(5, &bars), kMKSuccess);
  EXPECT_EQ(bars, 0);
  // The HDR pair holds the values of an absent service, so the 3 bars come from the 1x quality of
  // 16.
  in_service(1, 0, 0, 0, {16, 90, 0, 118});  // 1x only
  EXPECT_EQ(Get_Bars(5, &bars), kMKSuccess);
  EXPECT_EQ(bars, 3);
  card->script([](sim::Card_State& s) { s.cm_state[1] = 0; });
  EXPECT_EQ(Get_Bars(5, &bars), kMKSuccess);  // no service: 125 and 118
  // -1 means no service and differs from 0 bars. The status is kMKSuccess in both cases, so a
  // display has to handle the negative value.
  EXPECT_EQ(bars, -1);
  // A scale of one bar is refused.
  EXPECT_EQ(Get_Bars(1, &bars), kMKBadArgument);
}
