/*
 * Checks the typed NV getters and setters against a simulated card. Test bodies put item bytes on
 * the card with set_nv, call the library, and then compare either the decoded value or the raw
 * bytes read back through nv. Refusals, error replies and malformed replies are injected through
 * script, which changes the card's state for the rest of that test. Requests are counted by
 * command, 0x26 for a read and 0x27 for a write, to show whether a call reached the card. Where
 * support depends on the model, Card().identity is edited and fill_capabilities is called before
 * the next library call.
 */
#include <cstring>
#include <functional>
#include <string>

#include "support/Card_Fixture.h"

using namespace mktest;
using sim::Sim_Card;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds the per-NAM items whose layout several tests share. Both helpers put the NAM number in
// byte 0 of the item and also pass it to set_nv, which files the item under that NAM.
class NVTest : public StartedCardTest {
 protected:
  // MIN1 item 32 and MIN2 item 33 of a NAM.
  void set_min(uint8_t nam, uint32_t min1, uint16_t min2) {
    // MIN1 goes low byte first into bytes 5 to 8 and MIN2 into bytes 3 and 4; the bytes between
    // the NAM number and the value stay zero. For example, a MIN2 of 191 gives m2[3] = 0xBF and
    // m2[4] = 0.
    Bytes m1(9, 0), m2(5, 0);
    m1[0] = nam;
    for (int i = 0; i < 4; ++i) m1[5 + i] = uint8_t(min1 >> (8 * i));
    m2[0] = nam;
    m2[3] = uint8_t(min2);
    m2[4] = uint8_t(min2 >> 8);
    card->set_nv(32, m1, nam);
    card->set_nv(33, m2, nam);
  }
  // The number must have at most 10 characters, since it is copied without a check into the 10
  // bytes after the NAM number. A shorter one leaves zero bytes behind it, which is how the
  // activation test makes an incomplete number.
  void set_mdn(uint8_t nam, const std::string& mdn) {
    Bytes d(11, 0);
    d[0] = nam;
    std::memcpy(&d[1], mdn.data(), mdn.size());
    card->set_nv(178, d, nam);
  }
};

}  // namespace

// Follows one read down to the bytes on the wire, then feeds the typed reader a reply of the wrong
// size.
TEST_F(NVTest, BlockTravelsAsOneHundredThirtyThreeBytes) {
  card->set_nv(423, {10, 0, 0, 1});
  NV_Block b{};
  b.item = 423;
  EXPECT_EQ(Diag_NV_Read(&b), kMKSuccess);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.data[0], 10);
  auto reqs = card->requests_with(Sim_Card::key(0x26));
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].size(), 133u);
  // The item number follows the command byte, low byte first: 423 is 0x01A7, so bytes 1 and 2 are
  // 0xA7 and 0x01.
  EXPECT_EQ(reqs[0][1] | (reqs[0][2] << 8), 423);
  uint32_t dns = 0;
  EXPECT_EQ(primary_dns_get(&dns), kMKSuccess);
  EXPECT_EQ(dns, 0x0100000Au);
  // A reply of the wrong length.
  card->script([](sim::Card_State& s) {
    // The command byte is right and only the length is wrong, so kMKBadReply here comes from the
    // length. Other commands get no value from this responder.
    s.responder = [](const Bytes& req) -> std::optional<Bytes> {
      if (req[0] == 0x26) return Bytes(100, 0x26);
      return std::nullopt;
    };
  });
  EXPECT_EQ(primary_dns_get(&dns), kMKBadReply);
}

// Separates three kinds of failure: an NV status from the card, passed on through the optional
// second argument; an argument refused by the library; and an error reply, which has its own
// status code.
TEST_F(NVTest, MissingItemsAndRefusalsGiveTheNvStatus) {
  uint16_t nvs = 0;
  uint8_t v = 0;
  // No item has been stored yet, so the card answers with NV status 5.
  EXPECT_EQ(get_mdr_mode(&v, &nvs), kMKNVStatus);
  EXPECT_EQ(nvs, 5);
  card->script([](sim::Card_State& s) { s.nv_refused[460] = 6; });
  EXPECT_EQ(mip_retries_write(3, &nvs), kMKNVStatus);
  EXPECT_EQ(nvs, 6);
  EXPECT_EQ(get_mdr_mode(nullptr), kMKBadArgument);
  // Once this is set, every 0x26 request gets error reply 0x14, which must come back as
  // kMKErrorReply14 and not as an NV status.
  card->script([](sim::Card_State& s) { s.error_reply[Sim_Card::key(0x26)] = 0x14; });
  EXPECT_EQ(get_mdr_mode(&v), kMKErrorReply14);
}

// Writes each item through its setter and reads it back through its getter on one card, so an item
// written by an earlier row is still there when a later row runs.
TEST_F(NVTest, SimpleItemsRoundTrip) {
  struct Case {
    const char* name;
    std::function<Modemkit_Status()> write;
    std::function<Modemkit_Status(uint32_t&)> read;
    // The value the getter must give, which can differ from the one written: "nam lock" writes 5
    // and "drs opt" writes 7, yet both read back as 1 because nonzero counts as set.
    uint32_t expect;
  };
  // Each read lambda widens its own 8-bit or 16-bit output to uint32_t, so that getters of both
  // widths fit one table. A new row needs a setter and getter for the same item and, where there
  // is one, the same NAM.
  std::vector<Case> cases = {
      {"pref mode", [] { return nam_pref_mode_set(1, 0x0104); },
       [](uint32_t& v) { uint16_t x; auto s = nam_pref_mode_get(1, &x); v = x; return s; }, 0x0104},
      {"roam pref", [] { return nam_roam_pref_set(0, 2); },
       [](uint32_t& v) { uint16_t x; auto s = nam_roam_pref_get(0, &x); v = x; return s; }, 2},
      {"auto lock", [] { return auto_lock_flag_set(1); },
       [](uint32_t& v) { uint8_t x; auto s = auto_lock_flag_get(&x); v = x; return s; }, 1},
      {"nam lock", [] { return nam_lock_flag_set(1, 5); },
       [](uint32_t& v) { uint8_t x; auto s = nam_lock_flag_get(1, &x); v = x; return s; }, 1},
      {"mip pref", [] { return SetMIPPref(2); },
       [](uint32_t& v) { uint8_t x; auto s = GetMIPPref(&x); v = x; return s; }, 2},
      {"mip retries", [] { return mip_retries_write(4); },
       [](uint32_t& v) { uint8_t x; auto s = mip_retries_read(&x); v = x; return s; }, 4},
      {"mip retry interval", [] { return mip_retry_int_write(3); },
       [](uint32_t& v) { uint8_t x; auto s = mip_retry_int_read(&x); v = x; return s; }, 3},
      {"mip pre rrq", [] { return mip_pre_re_rrq_time_write(9); },
       [](uint32_t& v) { uint8_t x; auto s = mip_pre_re_rrq_time_read(&x); v = x; return s; }, 9},
      {"active profile", [] { return mip_active_prof_write(5); },
       [](uint32_t& v) { uint8_t x; auto s = mip_active_prof_read(&x); v = x; return s; }, 5},
      {"drs opt", [] { return mip_qc_drs_opt_write(7); },
       [](uint32_t& v) { uint8_t x; auto s = mip_qc_drs_opt_read(&x); v = x; return s; }, 1},
      {"mn-ha auth", [] { return mip_bis_mn_ha_auth_write(1); },
       [](uint32_t& v) { uint8_t x; auto s = mip_bis_mn_ha_auth_read(&x); v = x; return s; }, 1},
      {"rrq tfrk", [] { return mip_rrq_if_tfrk_write(1); },
       [](uint32_t& v) { uint8_t x; auto s = mip_rrq_if_tfrk_read(&x); v = x; return s; }, 1},
      {"smart mode", [] { return enable_gps_smartmode(1); },
       [](uint32_t& v) { uint8_t x; auto s = is_gps_smartmode_enabled(&x); v = x; return s; }, 1},
      {"autoinstall", [] { return diag_autoinstall_enable_set(1); },
       [](uint32_t& v) { uint8_t x; auto s = diag_autoinstall_enable_get(&x); v = x; return s; }, 1},
      {"autoinstall timeout", [] { return diag_autoinstall_disable_timeout_set(30); },
       [](uint32_t& v) { uint8_t x; auto s = diag_autoinstall_disable_timeout_get(&x); v = x; return s; }, 30},
      {"mass storage", [] { return diag_mass_storage_enable_flag_set(1); },
       [](uint32_t& v) { uint8_t x; auto s = diag_mass_storage_enable_flag_get(&x); v = x; return s; }, 1},
      {"accolc", [] { return nam_accolc_write(1, 9); },
       [](uint32_t& v) { uint8_t x; auto s = nam_accolc_read(1, &x); v = x; return s; }, 9},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.write(), kMKSuccess) << c.name;
    uint32_t v = 0;
    EXPECT_EQ(c.read(v), kMKSuccess) << c.name;
    EXPECT_EQ(v, c.expect) << c.name;
  }
  // Per-NAM items keep the NAMs apart.
  uint16_t mode = 0;
  // The table wrote the preferred mode for NAM 1 only, so NAM 0 must still lack the item. A value
  // here would mean that the NAM number was lost on the way to the card.
  EXPECT_EQ(nam_pref_mode_get(0, &mode), kMKNVStatus);
  EXPECT_EQ(nam_pref_mode_get(2, &mode), kMKBadArgument);
  // Profile 5 was accepted in the table above, so 6 is the first index past the accepted range.
  EXPECT_EQ(mip_active_prof_write(6), kMKBadArgument);
}

// Stores items as raw bytes and checks how each getter decodes them: multi-byte numbers low byte
// first, flags as 0 or 1, and network codes as text.
TEST_F(NVTest, ReadOnlyItems) {
  card->set_nv(887, {0x78, 0x56, 0x34, 0x12});
  card->set_nv(888, {1, 0, 0, 0});
  // One item feeds two getters: the first two bytes are the checksum 0x1234, low byte first, and
  // the third is the version, 7.
  card->set_nv(10011, {0x34, 0x12, 7});
  // The last byte is 3 while the getter must give 1, so the flag is reduced to 0 or 1 and not
  // passed on raw.
  card->set_nv(34, {0, 0, 3}, 0);
  // Each digit is stored one lower than it reads, so 266 becomes 3, 7, 7. The value follows the
  // NAM byte, low byte first: 0x0A, 0x01 is 0x010A, or 266.
  card->set_nv(176, {0, 0x0A, 0x01}, 0);  // 266 -> "377"
  card->set_nv(177, {0, 0x22}, 0);         // 34 -> "45"
  card->set_nv(258, {0, 1, 0}, 0);
  card->set_nv(474, Bytes(43, 0x5A));
  uint32_t c = 0;
  EXPECT_EQ(total_tx_data_count_get(&c), kMKSuccess);
  EXPECT_EQ(c, 0x12345678u);
  EXPECT_EQ(total_rx_data_count_get(&c), kMKSuccess);
  EXPECT_EQ(c, 1u);
  uint16_t sum = 0;
  uint8_t ver = 0, flag = 0;
  EXPECT_EQ(pri_checksum_get(&sum), kMKSuccess);
  EXPECT_EQ(sum, 0x1234);
  EXPECT_EQ(pri_version_num_get(&ver), kMKSuccess);
  EXPECT_EQ(ver, 7);
  EXPECT_EQ(nam_hsid_flag_get(0, &flag), kMKSuccess);
  EXPECT_EQ(flag, 1);
  char mcc[4] = {}, mnc[3] = {};
  EXPECT_EQ(nam_mcc_read(0, mcc, sizeof mcc), kMKSuccess);
  EXPECT_STREQ(mcc, "377");
  EXPECT_EQ(nam_11_12_read(0, mnc, sizeof mnc), kMKSuccess);
  EXPECT_STREQ(mnc, "45");
  uint16_t pref = 0;
  EXPECT_EQ(nam_system_pref_get(0, &pref), kMKSuccess);
  EXPECT_EQ(pref, 1);
  uint8_t hdr[43];
  EXPECT_EQ(get_hdramp_address_data(hdr), kMKSuccess);
  // Index 42 is the last of the 43 bytes, so this shows that the copy reaches the end of the
  // caller's array.
  EXPECT_EQ(hdr[42], 0x5A);
}

// Covers the remaining getters with stored items, then checks setters by looking at the bytes they
// leave on the card.
TEST_F(NVTest, RemainingReadersAndWriters) {
  card->set_nv(35, {1, 0, 9}, 1);
  card->set_nv(36, {1, 0, 0}, 1);
  card->set_nv(81, {1});
  card->set_nv(424, {8, 8, 4, 4});
  card->set_nv(429, {1});
  card->set_nv(10002, {3});
  card->set_nv(297, {2});
  card->set_nv(459, {1});
  card->set_nv(21, {1, 0x05, 0x00, 0x06, 0x00}, 1);
  // Starts at a value that no reader below returns, so the first check fails if the output is left
  // untouched.
  uint8_t f = 9;
  EXPECT_EQ(nam_fsid_flag_get(1, &f), kMKSuccess);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(nam_fnid_flag_get(1, &f), kMKSuccess);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(IsDeviceLocked(&f), kMKSuccess);
  EXPECT_EQ(f, 1);
  uint32_t dns = 0;
  EXPECT_EQ(secondary_dns_get(&dns), kMKSuccess);
  EXPECT_EQ(dns, 0x04040808u);
  EXPECT_EQ(get_scrm_enabling_flag(&f), kMKSuccess);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(ppp_an_auth_status_get(&f), kMKSuccess);
  EXPECT_EQ(f, 1);  // a flag
  EXPECT_EQ(get_mdr_mode(&f), kMKSuccess);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(mip_qcmip_read(&f), kMKSuccess);
  EXPECT_EQ(f, 1);
  uint16_t a = 0, b = 0;
  EXPECT_EQ(nam_scdmach_read(1, &a, &b), kMKSuccess);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  // No item was stored for this reader, unlike the one just before it, so the card's NV status
  // comes back.
  EXPECT_EQ(nam_pcdmach_read(1, &a, &b), kMKNVStatus);

  EXPECT_EQ(Enable_Extended_Messages(1), kMKSuccess);
  EXPECT_EQ(card->nv(107)[0], 1);
  EXPECT_EQ(hybrid_pref_set(2), kMKSuccess);
  EXPECT_EQ(card->nv(562)[0], 2);
  // Fifteen different values make a swapped, dropped or repeated byte show up in the comparison.
  uint8_t id[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(diag_modem_identity_set(id), kMKSuccess);
  uint8_t back[15] = {};
  EXPECT_EQ(diag_modem_identity_get(back), kMKSuccess);
  EXPECT_EQ(std::memcmp(id, back, 15), 0);
}

// Text getters must refuse a buffer that is too small instead of cutting the text. Some items
// start with a length byte, while others are fixed-width text without one.
TEST_F(NVTest, TextItemsCheckTheCallersBuffer) {
  Bytes pwd(128, 0);
  // Byte 0 holds the text length. With 100 characters the caller needs 101 bytes for the
  // terminating zero, so the 100-byte buffer is one short.
  pwd[0] = 100;
  for (int i = 1; i <= 100; ++i) pwd[i] = uint8_t('a' + i % 26);
  card->set_nv(1192, pwd);
  char big[200] = {}, small[100] = {};
  EXPECT_EQ(hdr_an_auth_password_get(small, sizeof small), kMKBufferTooSmall);
  EXPECT_EQ(hdr_an_auth_password_get(big, sizeof big), kMKSuccess);
  EXPECT_EQ(std::strlen(big), 100u);

  // An id that is too long is cut, not refused: the setter succeeds, stores length 127 and keeps
  // the first 127 characters.
  std::string long_id(200, 'u');
  EXPECT_EQ(hdr_an_auth_user_id_set(long_id.c_str()), kMKSuccess);
  auto item = card->nv(1194);
  EXPECT_EQ(item[0], 127);
  EXPECT_EQ(hdr_an_auth_user_id_get(big, sizeof big), kMKSuccess);
  EXPECT_EQ(std::string(big), std::string(127, 'u'));

  Bytes orig = {5, '#', '7', '7', '7', 'x'};
  card->set_nv(298, orig);
  // The text has five characters, so five bytes leave no room for the terminating zero and six are
  // just enough.
  char s5[5];
  EXPECT_EQ(pkt_orig_string_read(s5, sizeof s5), kMKBufferTooSmall);
  char s6[6];
  EXPECT_EQ(pkt_orig_string_read(s6, sizeof s6), kMKSuccess);
  EXPECT_STREQ(s6, "#777x");

  // These items are exactly as long as their text, with no length byte and no terminator. The
  // getters add the zero, which is why the arrays below are one byte larger than the items.
  card->set_nv(2002, Bytes(15, 'F'));
  card->set_nv(197, {'W', 'A', 'R', 'R', 'N'});
  card->set_nv(82, {'4', '3', '2', '1'});
  card->set_nv(10024, Bytes(16, 'P'));
  char fid[16], w[6], lock[5], part[17];
  EXPECT_EQ(ReadFID(fid, 14), kMKBufferTooSmall);
  EXPECT_EQ(ReadFID(fid, sizeof fid), kMKSuccess);
  EXPECT_EQ(std::string(fid), std::string(15, 'F'));
  EXPECT_EQ(warranty_code_read(w, 4), kMKBufferTooSmall);
  EXPECT_EQ(warranty_code_read(w, sizeof w), kMKSuccess);
  EXPECT_STREQ(w, "WARRN");
  EXPECT_EQ(lock_code_get(lock, 3), kMKBufferTooSmall);
  EXPECT_EQ(lock_code_get(lock, sizeof lock), kMKSuccess);
  EXPECT_STREQ(lock, "4321");
  EXPECT_EQ(pri_part_num_get(part, sizeof part), kMKSuccess);
  EXPECT_EQ(std::string(part), std::string(16, 'P'));

  // The code is four raw characters without a terminator. It differs from the stored "4321", so
  // the call must report a change.
  const uint8_t code[4] = {'9', '8', '7', '6'};
  uint8_t changed = 0;
  EXPECT_EQ(change_lock_code(code, &changed), kMKSuccess);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(card->nv(82)[0], '9');
}

// Each MIN digit is stored one lower, with 0 stored as 9. MIN2 holds the first three digits; MIN1
// holds the next three in the bits from 14 up, then one digit in 4 bits with 0 stored as 10, then
// the last three in the low 10 bits.
TEST_F(NVTest, MinDecodingAndEncoding) {
  char min[11] = {};
  set_min(0, 0, 0);
  EXPECT_EQ(nam_min1_min2_read(0, min, sizeof min), kMKSuccess);
  // A zero MIN2 decodes digit by digit to "111", but an all-zero MIN1 reads as seven zeros and not
  // as digits each raised by one.
  EXPECT_STREQ(min, "1110000000");

  // A writable array, because the writer may change the caller's text, as the blank case below
  // shows.
  char text[] = "2025550123";
  EXPECT_EQ(nam_min1_min2_write(1, text), kMKNVStatus);  // the items must exist first
  set_min(1, 0, 0);
  EXPECT_EQ(nam_min1_min2_write(1, text), kMKSuccess);
  auto m2 = card->nv(33, 1);
  auto m1 = card->nv(32, 1);
  // 202 is stored as 1, 9, 1.
  EXPECT_EQ(m2[3] | (m2[4] << 8), 191);
  uint32_t min1 = uint32_t(m1[5]) | (uint32_t(m1[6]) << 8) | (uint32_t(m1[7]) << 16) | (uint32_t(m1[8]) << 24);
  // 555 becomes 444, the single digit 0 becomes 10, and 123 becomes 012.
  EXPECT_EQ(min1, (444u << 14) | (10u << 10) | 12u);
  EXPECT_EQ(nam_min1_min2_read(1, min, sizeof min), kMKSuccess);
  EXPECT_STREQ(min, "2025550123");

  // A blank is taken as 0 and replaced in the caller's own buffer, while the letter in the next
  // case is refused.
  char blanks[] = "202 550123";
  EXPECT_EQ(nam_min1_min2_write(1, blanks), kMKSuccess);
  EXPECT_STREQ(blanks, "2020550123");
  char bad[] = "20A5550123";
  EXPECT_EQ(nam_min1_min2_write(1, bad), kMKBadArgument);
  EXPECT_EQ(nam_min1_min2_read(0, min, 9), kMKBufferTooSmall);

  // Out-of-range codes from the card are decoded within the digit table.
  set_min(0, 0xFFFFFFFF, 0xFFFF);
  EXPECT_EQ(nam_min1_min2_read(0, min, sizeof min), kMKSuccess);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(min[i] >= '0' && min[i] <= '9') << min;

  // A MIN2 refusal is its NV status; a MIN1 refusal reads as failure.
  card->script([](sim::Card_State& s) { s.nv_refused[33] = 5; });
  EXPECT_EQ(nam_min1_min2_read(0, min, sizeof min), kMKNVStatus);
  card->script([](sim::Card_State& s) {
    // The refusal of item 33 would otherwise stay in force and could hide the result of refusing
    // item 32.
    s.nv_refused.clear();
    s.nv_refused[32] = 5;
  });
  EXPECT_EQ(nam_min1_min2_read(0, min, sizeof min), kMKFailure);
}

// A device that is not activated is still a successful query; the answer comes only through the
// output flag.
TEST_F(NVTest, ActivationTest) {
  // The three negative rows each spoil one thing: a directory number starting with six zeros, one
  // with only five digits, and a MIN that is all zeros.
  struct {
    const char* mdn;
    uint32_t min1;
    bool activated;
  } cases[] = {{"2025550123", (444u << 14) | (10u << 10) | 12u, true},
               {"0000001234", (444u << 14) | (10u << 10) | 12u, false},
               {"12345", (444u << 14) | (10u << 10) | 12u, false},
               {"2025550123", 0, true},  // MIN "1110000000"
               {"2025550123", (999u << 14) | (10u << 10) | 999u, false}};  // MIN "0000000000"
  for (const auto& c : cases) {
    set_mdn(0, c.mdn);
    // MIN2 is 999, which decodes to "000", only in the row whose MIN1 also stands for zeros. The
    // other rows use 191, which decodes to "202".
    set_min(0, c.min1, c.min1 == (999u << 14 | 10u << 10 | 999u) ? 999 : 191);
    // Starts as the opposite of the expected answer, so a call that never writes the output fails
    // the check.
    bool activated = !c.activated;
    EXPECT_EQ(IsDeviceActivated(0, &activated), kMKSuccess) << c.mdn;
    EXPECT_EQ(activated, c.activated) << c.mdn << " " << c.min1;
  }
}

// Checks the exact lengths: a directory number of eleven digits is refused, reading ten digits
// needs eleven bytes, and an A-key must have 26 digits.
TEST_F(NVTest, DirectoryNumberAndAKey) {
  EXPECT_EQ(nam_directory_number_write(1, "5551234567"), kMKSuccess);
  char mdn[11];
  EXPECT_EQ(nam_directory_number_read(1, mdn, sizeof mdn), kMKSuccess);
  EXPECT_STREQ(mdn, "5551234567");
  EXPECT_EQ(nam_directory_number_write(1, "55512345678"), kMKBadArgument);
  EXPECT_EQ(nam_directory_number_read(1, mdn, 10), kMKBufferTooSmall);

  card->clear_requests();
  std::string akey25(25, '1'), akey26 = "12345678901234567890123456";
  // The status is named after an error reply, but the library returns it without asking the card:
  // the request list is still empty.
  EXPECT_EQ(A_Key_Write(0, akey25.c_str()), kMKErrorReply15);
  EXPECT_TRUE(card->requests().empty());
  EXPECT_EQ(A_Key_Write(2, akey26.c_str()), kMKBadArgument);
  EXPECT_EQ(A_Key_Write(1, akey26.c_str()), kMKSuccess);
  auto item = card->nv(25, 1);
  // The 26 digits sit in bytes 1 to 26 of the item, after its first byte.
  EXPECT_EQ(std::string(item.begin() + 1, item.begin() + 27), akey26);
}

// Class 9 passes in the round-trip test and 10 is refused here. NAM 2 is accepted, although the
// preferred-mode getter refuses it, and both refusals are kMKFailure, not kMKBadArgument.
TEST_F(NVTest, AccessOverloadClassLimits) {
  EXPECT_EQ(nam_accolc_write(0, 10), kMKFailure);
  EXPECT_EQ(nam_accolc_write(3, 1), kMKFailure);
  EXPECT_EQ(nam_accolc_write(2, 1), kMKSuccess);
}

TEST_F(NVTest, HomeSidNidList) {
  // Neither call takes a count, so the caller's arrays must hold all twenty entries.
  uint16_t sids[20], nids[20];
  for (int i = 0; i < 20; ++i) {
    sids[i] = uint16_t(4000 + i);
    nids[i] = uint16_t(65535 - i);
  }
  EXPECT_EQ(nam_home_sid_nid_write(0, sids, nullptr), kMKSuccess);
  uint16_t rs[20], rn[20];
  EXPECT_EQ(nam_home_sid_nid_read(0, rs, rn), kMKSuccess);
  EXPECT_EQ(rs[19], 4019);
  // Passing null for the NIDs is allowed and stores zero for them.
  EXPECT_EQ(rn[0], 0);
  EXPECT_EQ(nam_home_sid_nid_write(0, sids, nids), kMKSuccess);
  EXPECT_EQ(nam_home_sid_nid_read(0, rs, rn), kMKSuccess);
  // 65535 - 19 = 65516, so the last entry is kept and the value survives as an unsigned 16-bit
  // number.
  EXPECT_EQ(rn[19], 65516);
}

// Profile indexes run from 0 to 5. An index of 6 gives kMKFailure from the readers but
// kMKBadArgument from the writers.
TEST_F(NVTest, MobileIpProfiles) {
  Mip_Gen_User_Profile p{};
  p.index = 2;
  // The address has 20 characters; the length of 21 counts its terminating zero, which the copy
  // includes.
  p.nai_length = 21;
  std::memcpy(p.nai, "user@mip.example.com", 21);
  p.mn_ha_spi_set = 1;
  p.mn_ha_spi = 0x11223344;
  p.mn_aaa_spi_set = 1;
  p.mn_aaa_spi = 2;
  p.reverse_tunneling = 1;
  p.home_address = 0x0A000001;
  p.primary_ha_address = 0xC0A80001;
  p.secondary_ha_address = 0xFFFFFFFF;
  EXPECT_EQ(mip_gen_user_prof_write(&p), kMKSuccess);
  Mip_Gen_User_Profile r{};
  EXPECT_EQ(mip_gen_user_prof_read(2, &r), kMKSuccess);
  // Compares the whole structure, so a field that is not carried both ways fails even if it is not
  // named here.
  EXPECT_EQ(std::memcmp(&p, &r, sizeof p), 0);
  EXPECT_EQ(mip_gen_user_prof_read(0, &r), kMKNVStatus);  // another profile
  EXPECT_EQ(mip_gen_user_prof_read(6, &r), kMKFailure);
  p.index = 6;
  EXPECT_EQ(mip_gen_user_prof_write(&p), kMKBadArgument);
  // Goes back to a valid index so that the length of 73 is the only reason left for refusal.
  p.index = 1;
  p.nai_length = 73;
  EXPECT_EQ(mip_gen_user_prof_write(&p), kMKBadArgument);

  // One byte per profile. Enabling profile 3 must change byte 3 alone, so the writer has to keep
  // the flags of the other profiles.
  card->set_nv(714, {1, 0, 0, 0, 0, 1});
  EXPECT_EQ(mip_enable_prof_write(3, 1), kMKSuccess);
  auto en = card->nv(714);
  EXPECT_EQ(Bytes(en.begin(), en.begin() + 6), (Bytes{1, 0, 0, 1, 0, 1}));
  uint8_t e = 0;
  EXPECT_EQ(mip_enable_prof_read(3, &e), kMKSuccess);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(mip_enable_prof_read(6, &e), kMKFailure);
  EXPECT_EQ(mip_enable_prof_write(6, 1), kMKBadArgument);
}

// The secrets go out by a dedicated command first. Only an error reply of 0x13 makes the library
// write item 466 instead; 0x14 is returned to the caller.
TEST_F(NVTest, SharedSecretsFallBackToTheItem) {
  Mip_SS_User_Profile ss{};
  ss.index = 1;
  ss.mn_ha_length = 4;
  std::memcpy(ss.mn_ha, "hahA", 4);
  ss.mn_aaa_length = 5;
  std::memcpy(ss.mn_aaa, "aaaA!", 5);
  EXPECT_EQ(mip_ss_user_prof_write(&ss), kMKSuccess);  // by the secret command
  EXPECT_EQ(card->requests_with(Sim_Card::key(0x27)).size(), 0u);

  card->script([](sim::Card_State& s) { s.error_reply[Sim_Card::subsys_key(250, 56)] = 0x13; });
  EXPECT_EQ(mip_ss_user_prof_write(&ss), kMKSuccess);
  auto item = card->nv(466, 1);
  // The item holds the structure byte for byte, so changing the order or size of its fields would
  // change what is stored on the card.
  EXPECT_EQ(std::memcmp(item.data(), &ss, sizeof ss), 0);
  ss.mn_ha_length = 0;
  EXPECT_EQ(mip_ss_user_prof_write(&ss), kMKBadArgument);
  card->script([](sim::Card_State& s) { s.error_reply[Sim_Card::subsys_key(250, 56)] = 0x14; });
  // A valid length again, so the status below comes from the card's error reply and not from the
  // argument check.
  ss.mn_ha_length = 4;
  EXPECT_EQ(mip_ss_user_prof_write(&ss), kMKErrorReply14);
  ss.mn_aaa_length = 17;
  // The card is still set to answer 0x14, so kMKBadArgument shows that the lengths are checked
  // before the reply counts.
  EXPECT_EQ(mip_ss_user_prof_write(&ss), kMKBadArgument);
}

// Several settings share item 10000, so each setter has to read it, change its own byte and write
// it back with the rest intact.
TEST_F(NVTest, MakersConfigurationItem) {
  Bytes cfg(32, 0);
  // Byte 7 is the activation control and byte 11 the brisklane switch. Byte 31, the last one, is a
  // marker that must survive the writes.
  cfg[7] = 0x02;
  cfg[11] = 1;
  cfg[31] = 0xAB;
  card->set_nv(10000, cfg);
  uint8_t v = 0, changed = 9;
  EXPECT_EQ(diag_activation_ctl_get(&v), kMKSuccess);
  EXPECT_EQ(v, 2);
  card->clear_requests();
  // The switch is already 1, so the call succeeds, reports no change and sends no 0x27 request.
  EXPECT_EQ(enable_brisklane(1, &changed), kMKSuccess);
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(card->requests_with(Sim_Card::key(0x27)).empty());
  EXPECT_EQ(enable_brisklane(0, &changed), kMKSuccess);
  EXPECT_EQ(changed, 1);
  auto item = card->nv(10000);
  EXPECT_EQ(item[11], 0);
  EXPECT_EQ(item[31], 0xAB);  // the rest of the first 32 bytes kept
  EXPECT_EQ(is_brisklane_enabled(&v), kMKSuccess);
  EXPECT_EQ(v, 0);

  EXPECT_EQ(enable_gps_autostart(1), kMKSuccess);
  EXPECT_EQ(is_gps_autostart_enabled(&v), kMKSuccess);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(card->nv(10000)[7], 0x02);

  Card().identity.firmware = 123;
  // The capabilities are worked out from the identity, so they must be refreshed after each edit
  // before a library call can see it.
  Card().fill_capabilities();
  EXPECT_EQ(enable_brisklane(1, &changed), kMKNotOnModel);
  Card().identity.firmware = 140;
  Card().identity.build_base = 0;
  Card().fill_capabilities();
  EXPECT_EQ(diag_activation_ctl_get(&v), kMKNotOnModel);
  Card().identity.build_base = 1;
  Card().fill_capabilities();
  // A failed read writes nothing.
  card->clear_requests();
  card->script([](sim::Card_State& s) { s.nv_refused[10000] = 5; });
  EXPECT_EQ(enable_gps_autostart(0), kMKNVStatus);
  EXPECT_TRUE(card->requests_with(Sim_Card::key(0x27)).empty());
}

// Interface switches are single bits in byte 13 of item 10016: 0x02 for DM and 0x04 for GPS.
// Turning GPS on takes 0x02 to 0x06, and turning DM off then leaves 0x04.
TEST_F(NVTest, ModemIdentityInterfaceBits) {
  Bytes id(15, 0x11);
  id[13] = 0x02;  // DM on
  id[14] = 0x00;
  card->set_nv(10016, id);
  uint8_t f = 0;
  EXPECT_EQ(is_dm_interface_enabled(&f), kMKSuccess);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(enable_gps_interface(1), kMKSuccess);
  auto item = card->nv(10016);
  EXPECT_EQ(item[13], 0x06);
  EXPECT_EQ(item[0], 0x11);
  EXPECT_EQ(is_gps_interface_enabled(&f), kMKSuccess);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(enable_dm_interface(0), kMKSuccess);
  EXPECT_EQ(card->nv(10016)[13], 0x04);
  card->clear_requests();
  EXPECT_EQ(enable_external_memory_card_slot(0), kMKSuccess);  // already off: nothing written
  EXPECT_TRUE(card->requests_with(Sim_Card::key(0x27)).empty());
  EXPECT_EQ(enable_external_memory_card_slot(1), kMKSuccess);
  EXPECT_EQ(get_external_memory_card_slot_status(&f), kMKSuccess);
  EXPECT_EQ(f, 1);
  Card().identity.model = 153;
  Card().fill_capabilities();
  EXPECT_EQ(get_external_memory_card_slot_status(&f), kMKNotOnModel);
  EXPECT_EQ(diag_mass_storage_enable_flag_get(&f), kMKNotOnModel);
  // On model 172 the carrier decides: with carrier 1 the mass storage setter is refused.
  Card().identity.model = 172;
  Card().identity.carrier = 1;
  Card().fill_capabilities();
  EXPECT_EQ(diag_mass_storage_enable_flag_set(1), kMKNotOnModel);
  Card().identity.carrier = 2;
  Card().fill_capabilities();
}

// The same three getters use different items and formats depending on the build base.
TEST_F(NVTest, DatesByBuildBase) {
  // Build base 1: items 10010 and 10009 as year, month, day.
  card->set_nv(10010, {0xDA, 0x07, 3, 0, 15, 0});  // 2010-03-15
  // The first four bytes are the refurbish status, 1; the date follows as year, month and day in
  // two bytes each, low byte first.
  card->set_nv(10009, {1, 0, 0, 0, 0xDB, 0x07, 12, 0, 1, 0});
  uint32_t date = 0;
  uint8_t status = 0;
  EXPECT_EQ(activation_date_read(&date), kMKSuccess);
  // The month is multiplied by 10000, which leaves four digits for the day: 2010-03-15 becomes
  // 2010030015, not 20100315.
  EXPECT_EQ(date, 2010u * 1000000 + 3 * 10000 + 15);
  EXPECT_EQ(refurbish_date_read(&date), kMKSuccess);
  EXPECT_EQ(date, 2011u * 1000000 + 12 * 10000 + 1);
  EXPECT_EQ(refurbish_status_read(&status), kMKSuccess);
  EXPECT_EQ(status, 1);
  // Build base 0: item 927, only for carrier 2.
  Bytes d927(31, 0);
  // Byte 19 starts the status, byte 23 the refurbish date and byte 27 the activation date. These
  // dates are returned as stored, without the year, month and day arithmetic.
  d927[19] = 4;
  d927[23] = 0x44;
  d927[27] = 0x55;
  card->set_nv(927, d927);
  Card().identity.build_base = 0;
  Card().fill_capabilities();
  EXPECT_EQ(activation_date_read(&date), kMKSuccess);
  EXPECT_EQ(date, 0x55u);
  EXPECT_EQ(refurbish_date_read(&date), kMKSuccess);
  EXPECT_EQ(date, 0x44u);
  EXPECT_EQ(refurbish_status_read(&status), kMKSuccess);
  EXPECT_EQ(status, 4);
  Card().identity.carrier = 1;
  Card().fill_capabilities();
  EXPECT_EQ(activation_date_read(&date), kMKNotSupported);
  Card().identity.carrier = 2;
  Card().identity.build_base = 1;
  Card().fill_capabilities();
}

TEST_F(NVTest, OmaConfiguration) {
  // Filled by position, so the declared order of the fields matters. The first two differ, so
  // swapping them would show.
  OMA_Config c{1, 0, 1, 7, 0x1234};
  EXPECT_EQ(diag_oma_config_set(&c), kMKSuccess);
  OMA_Config r{};
  EXPECT_EQ(diag_oma_config_get(&r), kMKSuccess);
  EXPECT_EQ(r.dm_enabled, 1);
  EXPECT_EQ(r.prl_update_enabled, 0);
  EXPECT_EQ(r.value3, 7);
  EXPECT_EQ(r.value4, 0x1234);
}
