// The SMS transport-layer codec against hand-made TIA/EIA-637-A vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modemkit/Api_Common.h"
#include "modemkit/WMS_Codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A record area with room for digits and bearer data.
struct Area {
  // The area is aligned because rec() views these same bytes as a record. Digits, subaddress
  // characters and bearer bytes lie from offset 48 on, one after the other, and the zero fill
  // means a test sets just the fields it needs.
  alignas(8) uint8_t bytes[512] = {};
  WMS_TS_Record* rec() { return reinterpret_cast<WMS_TS_Record*>(bytes); }
  uint8_t* data() { return bytes + 48; }
};

// cap is both the size of the output buffer and the limit handed to the encoder; the vector is
// then cut to the length the encoder reports, so comparisons see the message alone.
Bytes encode(Area& a, uint32_t cap = 255) {
  Bytes out(cap);
  uint32_t n = 0;
  EXPECT_EQ(wms_ts_encode_CDMA_tl(a.rec(), sizeof a.bytes, cap, out.data(), &n), kMKSuccess);
  out.resize(n);
  return out;
}

int decode(const Bytes& b, Area& a, uint32_t* size = nullptr, uint32_t rec_size = 512) {
  return wms_ts_decode_CDMA_tl(b.data(), static_cast<uint32_t>(b.size()), a.rec(), rec_size, size);
}

TEST(WmsBits, PackAndUnpackLeaveNeighbouringBits) {
  uint8_t buf[3] = {0xFF, 0xFF, 0xFF};
  // Bits are counted from the top of byte 0, so four bits at position 6 clear the low two bits of
  // byte 0 (0xFF to 0xFC) and the high two of byte 1 (0xFF to 0x3F).
  b_packb(0, buf, 6, 4);  // straddles bytes 0 and 1
  EXPECT_EQ(buf[0], 0xFC);
  EXPECT_EQ(buf[1], 0x3F);
  b_packb(0x5, buf, 6, 4);
  EXPECT_EQ(b_unpackb(buf, 6, 4), 0x5);
  EXPECT_EQ(buf[2], 0xFF);
  uint8_t w[3] = {};
  b_packw(0x1ABC, w, 3, 13);
  EXPECT_EQ(b_unpackw(w, 3, 13), 0x1ABC);
  EXPECT_EQ(w[0] & 0xE0, 0);
}

TEST(WmsBits, PackAsciiAbc) {
  uint8_t out[8] = {};
  uint8_t bytes = 0, fill = 0;
  // Three characters of 7 bits make 21 bits, which take 3 bytes and leave 3 fill bits; the return
  // value is the number of characters.
  EXPECT_EQ(uasmsu_pack_ascii("abc", out, sizeof out, &bytes, &fill), 3);
  EXPECT_EQ(bytes, 3);
  EXPECT_EQ(fill, 3);
  // 1100001 1100010 1100011 000
  EXPECT_EQ(out[0], 0xC3);
  EXPECT_EQ(out[1], 0x8B);
  EXPECT_EQ(out[2], 0x18);
  EXPECT_EQ(uasmsu_pack_ascii("abc", out, 2, &bytes, &fill), 0) << "too small an output is refused";
}

TEST(WmsBits, AsciiToDtmf) {
  uint8_t out[16] = {};
  EXPECT_EQ(uasmsu_ascii2dtmf("12#", out), 3);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  // Digit codes are not the digits' values throughout: 0 is coded 10, * is 11 and # is 12, while
  // 255 reports a character outside the set.
  EXPECT_EQ(out[2], 12);
  EXPECT_EQ(uasmsu_ascii2dtmf("0*", out), 2);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 11);
  EXPECT_EQ(uasmsu_ascii2dtmf("1a2", out), 255);
}

TEST(WmsAddress, ModesDecideTypeAndPlan) {
  struct Case {
    uint8_t digit_mode, number_mode;
    Bytes expected;  // parameter value for the two digits {1, 2} or "12"
  };
  const Case cases[] = {
      // 0 0 00000010 0001 0010 (pad)
      {0, 0, {0x00, 0x84, 0x80}},
      // 1 0 type 010 plan 0001 00000010 00110001 00110010 (pad)
      {1, 0, {0x90, 0x81, 0x18, 0x99, 0x00}},
      // 1 1 type 010 (no plan) 00000010 00110001 00110010 (pad)
      {1, 1, {0xD0, 0x11, 0x89, 0x90}},
  };
  for (const auto& c : cases) {
    Area a;
    a.rec()->digit_mode = c.digit_mode;
    a.rec()->number_mode = c.number_mode;
    // Type and plan are set in every case, so what the decoder gives back shows which modes put
    // them on the wire: type needs digit mode 1, plan also needs number mode 0.
    a.rec()->number_type = 2;
    a.rec()->number_plan = 1;
    a.rec()->address_count = 2;
    a.data()[0] = c.digit_mode ? '1' : 1;
    a.data()[1] = c.digit_mode ? '2' : 2;
    uint8_t out[16] = {};
    size_t n = wms_ts_cdma_encode_address(a.rec(), out, sizeof out);
    EXPECT_EQ(Bytes(out, out + n), c.expected) << int(c.digit_mode) << int(c.number_mode);
    Area b;
    uint8_t digits[32] = {};
    ASSERT_EQ(wms_ts_cdma_decode_address(out, n, b.rec(), digits), kMKSuccess);
    EXPECT_EQ(b.rec()->address_count, 2);
    EXPECT_EQ(b.rec()->number_type, c.digit_mode ? 2 : 0);
    EXPECT_EQ(b.rec()->number_plan, (c.digit_mode && !c.number_mode) ? 1 : 0);
    EXPECT_EQ(digits[1], a.data()[1]);
  }
}

TEST(WmsCodec, DecodesEveryParameterKind) {
  // Point-to-point: teleservice 4098, category 0x0102, originating address "12" (DTMF),
  // subaddress type 0 odd 1 "AB", bearer reply option seq 5, bearer data 3 bytes.
  const Bytes msg = {0x00, 0x00, 0x02, 0x10, 0x02, 0x01, 0x02, 0x01, 0x02, 0x02, 0x03, 0x00, 0x84, 0x80,
                     0x03, 0x04, 0x10, 0x24, 0x14, 0x20, 0x06, 0x01, 0x14, 0x08, 0x03, 0xAA, 0xBB, 0xCC};
  Area a;
  uint32_t size = 0;
  ASSERT_EQ(decode(msg, a, &size), kMKSuccess);
  const WMS_TS_Record* r = a.rec();
  EXPECT_EQ(r->teleservice, 4098u);
  EXPECT_EQ(r->service_category_present, 1);
  EXPECT_EQ(r->service_category, 0x0102u);
  EXPECT_EQ(r->is_destination, 0);
  EXPECT_EQ(r->address_count, 2);
  EXPECT_EQ(r->subaddress_count, 2);
  EXPECT_EQ(r->subaddress_odd, 1);
  EXPECT_EQ(r->reply_sequence, 5);
  EXPECT_EQ(r->bearer_length, 3u);
  // The reported size is 49 plus two digits, two subaddress characters and three bearer bytes, 56
  // in all.
  EXPECT_EQ(size, 49u + 2 + 2 + 3);
  EXPECT_EQ(Bytes(a.data(), a.data() + 7), (Bytes{1, 2, 'A', 'B', 0xAA, 0xBB, 0xCC}));
  // Re-encoding gives the same bytes except the reply option, which an originating message
  // does not carry.
  Bytes again = encode(a);
  Bytes expected = msg;
  // One type byte, 4 for the teleservice, 4 for the category, 5 for the address and 6 for the
  // subaddress put the reply option at offset 20, three bytes long.
  expected.erase(expected.begin() + 20, expected.begin() + 23);
  EXPECT_EQ(again, expected);
}

TEST(WmsCodec, DestinationRoundTripKeepsReplyOption) {
  Area a;
  WMS_TS_Record* r = a.rec();
  r->teleservice = 4098;
  r->is_destination = 1;
  r->bearer_reply_requested = 1;
  r->digit_mode = 1;
  r->number_mode = 1;
  r->number_type = 1;
  const std::string number = "5551234567";
  r->address_count = static_cast<uint16_t>(number.size());
  std::memcpy(a.data(), number.data(), number.size());
  const Bytes bearer = {0x00, 0x03, 0x23, 0xBB, 0x50};
  r->bearer_length = static_cast<uint32_t>(bearer.size());
  // No subaddress is set, so the bearer data starts right after the digits.
  std::memcpy(a.data() + number.size(), bearer.data(), bearer.size());
  Bytes wire = encode(a);
  ASSERT_GT(wire.size(), 0u);
  Area b;
  ASSERT_EQ(decode(wire, b), kMKSuccess);
  EXPECT_EQ(b.rec()->is_destination, 1);
  EXPECT_EQ(b.rec()->address_count, number.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), number.size()), number);
  EXPECT_EQ(Bytes(b.data() + number.size(), b.data() + number.size() + bearer.size()), bearer);
  // The reply option sits between the address and the bearer data; decoding keeps only its
  // sequence, so the message encoded again goes without it.
  const Bytes option = {0x06, 0x01, 0x00};
  auto at = std::search(wire.begin(), wire.end(), option.begin(), option.end());
  ASSERT_NE(at, wire.end());
  EXPECT_EQ(at + 3 + 2 + static_cast<long>(bearer.size()), wire.end());
  Bytes without = wire;
  without.erase(without.begin() + (at - wire.begin()), without.begin() + (at - wire.begin()) + 3);
  EXPECT_EQ(encode(b), without);
}

TEST(WmsCodec, MalformedInputGivesItsError) {
  struct Case {
    const char* what;
    Bytes msg;
    int status;
  };
  // Status 11 stands for a count that asks for more bits than its parameter holds: 0x00 0x84
  // announces two digits, 10 + 8 = 18 bits, in 16. The count 33 gives 8 instead, even where the
  // parameter is too short as well: 0x08 0x40 carries that count.
  const Case cases[] = {
      {"one byte", {0x00}, 8},
      {"teleservice of length 3", {0x00, 0x00, 0x03, 0x10, 0x02, 0x00, 0x04, 0x03, 0x00, 0x84, 0x80}, 8},
      {"acknowledgement", {0x02, 0x04, 0x03, 0x00, 0x84, 0x80}, 8},
      {"no address", {0x00, 0x00, 0x02, 0x10, 0x02}, 8},
      {"broadcast without category", {0x01, 0x00, 0x02, 0x10, 0x02}, 8},
      {"33 address digits", {0x00, 0x04, 0x03, 0x08, 0x40, 0x00}, 8},
      {"address digits beyond the parameter", {0x00, 0x04, 0x02, 0x00, 0x84}, 11},
      {"33 subaddress characters", {0x00, 0x04, 0x03, 0x00, 0x84, 0x80, 0x05, 0x02, 0x02, 0x10}, 8},
      {"subaddress beyond the parameter", {0x00, 0x04, 0x03, 0x00, 0x84, 0x80, 0x05, 0x03, 0x00, 0x50, 0x00}, 11},
      {"category of length 1", {0x01, 0x01, 0x01, 0x05}, 8},
  };
  for (const auto& c : cases) {
    Area a;
    EXPECT_EQ(decode(c.msg, a), c.status) << c.what;
  }
}

TEST(WmsCodec, RepeatedParametersKeepTheFirst) {
  // The second address holds the digits 3 and 1 and the second bearer parameter two bytes; neither
  // may change the counts or the stored bytes of the first.
  const Bytes msg = {0x00, 0x04, 0x03, 0x00, 0x84, 0x80, 0x08, 0x01, 0x11, 0x08, 0x02, 0x22, 0x33,
                     0x04, 0x03, 0x00, 0x8C, 0x40};
  Area a;
  ASSERT_EQ(decode(msg, a), kMKSuccess);
  EXPECT_EQ(a.rec()->bearer_length, 1u);
  EXPECT_EQ(a.rec()->address_count, 2);
  EXPECT_EQ(a.data()[0], 1);
  EXPECT_EQ(a.data()[2], 0x11);
}

TEST(WmsCodec, SizesAreBounded) {
  const Bytes msg = {0x00, 0x04, 0x03, 0x00, 0x84, 0x80, 0x08, 0x04, 1, 2, 3, 4};
  Area a;
  EXPECT_EQ(decode(msg, a, nullptr, 11), kMKBufferTooSmall) << "area smaller than the bytes";
  // The decoded record needs 49 + 2 digits + 4 bearer bytes = 55 bytes, so 53 fails and 55 is just
  // enough.
  EXPECT_EQ(decode(msg, a, nullptr, 53), kMKBufferTooSmall) << "area too small for the decoded record";
  uint32_t size = 0;
  ASSERT_EQ(decode(msg, a, &size, 55), kMKSuccess);
  EXPECT_EQ(size, 55u);
  // The encoder reports the size it needs instead of overrunning a small buffer.
  uint8_t out[64];
  uint32_t n = 0;
  EXPECT_EQ(wms_ts_encode_CDMA_tl(a.rec(), 55, 5, out, &n), kMKBufferTooSmall);
  // The message had no teleservice parameter, yet the encoder writes one of 4 bytes, so 12 bytes
  // grow to 16.
  EXPECT_EQ(n, msg.size() + 4) << "type, teleservice, address and bearer data";
  // An already-encoded message is copied as it is.
  Area e;
  // This teleservice value makes the encoder copy bearer_length bytes from the data without adding
  // any parameter heads.
  e.rec()->teleservice = 0x20000;
  e.rec()->bearer_length = 3;
  e.data()[0] = 9;
  e.data()[1] = 8;
  e.data()[2] = 7;
  EXPECT_EQ(encode(e), (Bytes{9, 8, 7}));
  EXPECT_EQ(wms_ts_encode_CDMA_tl(e.rec(), sizeof e.bytes, 2, out, &n), kMKBufferTooSmall);
  EXPECT_EQ(n, 3u);
}

TEST(WmsSimpleMessage, HandMadeVector) {
  uint8_t out[160];
  // The user data 10 14 8D 20 reads as 5 bits of encoding 2, 8 bits of count 2, then H and i in 7
  // bits each: 27 bits, padded to 4 bytes.
  size_t n = Build_Simple_SMS("Hi", "12", out, sizeof out);
  const Bytes expected = {0x00, 0x00, 0x02, 0x10, 0x02, 0x04, 0x03, 0x00, 0x84, 0x80, 0x08, 0x0B,
                          0x00, 0x03, 0x23, 0xBB, 0x50, 0x01, 0x04, 0x10, 0x14, 0x8D, 0x20};
  EXPECT_EQ(Bytes(out, out + n), expected);
  EXPECT_EQ(Build_Simple_SMS("Hi", "12a", out, sizeof out), 0u) << "not a DTMF number";
  // The text alone takes 5 + 8 + 160 * 7 = 1133 bits, or 142 bytes, and the parameters around it
  // need more than the 18 left.
  EXPECT_EQ(Build_Simple_SMS(std::string(160, 'x').c_str(), "5551234567", out, sizeof out), 0u)
      << "160 characters do not fit 160 bytes with the heads";
  Area a;
  ASSERT_EQ(decode(expected, a), kMKSuccess);
  EXPECT_EQ(a.rec()->teleservice, 4098u);
  EXPECT_EQ(a.rec()->is_destination, 1);
}

}  // namespace
