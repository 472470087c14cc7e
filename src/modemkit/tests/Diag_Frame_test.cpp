/*
 * Checks the frame encoder, the checksum and the streaming decoder without any device. An
 * independent implementation in the simulated card, sim::Sim_Card, serves as the oracle for
 * checksum and framing. Most tests send a payload through encode, cut the resulting bytes into
 * chunks and give them to decode_chunks, then compare the frames that come out with the payloads
 * that went in. A decoder keeps its state between feeds, so a test uses one decoder for one stream
 * and a new one where it needs a clean start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "modemkit/Diag_Frame.h"
#include "sim/card/Sim_Card.h"

using modemkit::Diag_Frame_Decoder;
using Bytes = std::vector<uint8_t>;

namespace {

// The buffer first gets the worst-case size, because escaping can lengthen the data, and is then
// cut to the length that the encoder returns.
Bytes encode(const Bytes& payload) {
  Bytes out(modemkit::Diag_Frame_Max_Encoded(payload.size()));
  out.resize(modemkit::Diag_Frame_Encode(payload.data(), payload.size(), out.data()));
  return out;
}

// Frames are gathered in the order the decoder reports them, across all chunks. The lambda copies
// the bytes, so the result does not depend on how long the decoder keeps them.
std::vector<Bytes> decode_chunks(Diag_Frame_Decoder& d, const std::vector<Bytes>& chunks) {
  std::vector<Bytes> frames;
  for (const auto& c : chunks)
    d.feed(c.data(), c.size(), [&](const uint8_t* p, size_t n) { frames.emplace_back(p, p + n); });
  return frames;
}

// The generator comes from the caller with a fixed seed, so a failing case comes back on the next
// run.
Bytes random_bytes(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

}  // namespace

TEST(DiagFrame, CheckValueOf123456789) {
  const char* s = "123456789";
  // The length argument counts bits, not bytes, hence 9 * 8 = 72.
  EXPECT_EQ(crc_16_l_calc(reinterpret_cast<const uint8_t*>(s), 9 * 8), 0x906E);
}

TEST(DiagFrame, FcsAgreesWithBitwiseOracleForManyLengths) {
  std::mt19937 rng(7);
  // Besides empty input, the lengths sit just below, at and above 8, 16 and 64.
  for (size_t n : {0, 1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 4093}) {
    Bytes b = random_bytes(rng, n);
    EXPECT_EQ(crc_16_l_calc(b.data(), static_cast<uint32_t>(n * 8)), sim::Sim_Card::fcs16(b.data(), n)) << n;
  }
}

TEST(DiagFrame, IntactFrameChecksToGoodValue) {
  Bytes p = {0x4B, 0x0F, 0x00, 0x00};
  uint16_t f = crc_16_l_calc(p.data(), 32);
  // The FCS goes on low byte first; with the bytes swapped the check over the whole frame would
  // not give kFcsGood.
  p.push_back(static_cast<uint8_t>(f));
  p.push_back(static_cast<uint8_t>(f >> 8));
  EXPECT_EQ(crc_16_l_calc(p.data(), static_cast<uint32_t>(p.size() * 8)), modemkit::kFcsGood);
}

TEST(DiagFrame, EncodingMatchesOracleAndEscapesPayloadAndFcs) {
  std::mt19937 rng(11);
  // Payloads with the two special bytes, and payloads whose FCS holds one of them.
  std::vector<Bytes> cases = {{0x7E}, {0x7D}, {0x01, 0x7E, 0x7D, 0x5E, 0x5D, 0x20}, {0x00}};
  int fcs_hits = 0;
  // About 4 in 256 random payloads have a special byte in the FCS, so six hits take some hundreds
  // of tries; 20000 only bounds the search.
  for (int i = 0; i < 20000 && fcs_hits < 6; ++i) {
    Bytes b = random_bytes(rng, 1 + (i % 12));
    uint16_t f = sim::Sim_Card::fcs16(b.data(), b.size());
    uint8_t lo = f & 0xFF, hi = f >> 8;
    if (lo == 0x7E || lo == 0x7D || hi == 0x7E || hi == 0x7D) {
      cases.push_back(b);
      ++fcs_hits;
    }
  }
  ASSERT_GE(fcs_hits, 4);
  for (const auto& p : cases) {
    Bytes e = encode(p);
    EXPECT_EQ(e, sim::Sim_Card::frame(p));
    // Only the closing flag is a bare 0x7E, and no request opens with one.
    for (size_t i = 0; i + 1 < e.size(); ++i) EXPECT_NE(e[i], 0x7E);
    EXPECT_EQ(e.back(), 0x7E);
  }
  // Two escaped payload bytes make 4, then 2 FCS bytes that need no escape, then the flag: 7.
  EXPECT_EQ(encode({0x7E, 0x7D}).size(), 2u * 2 + 2 + 1);
}

TEST(DiagFrame, RoundTripSplitAtEveryPosition) {
  // The payload holds both special bytes, so some splits fall right after an escape byte.
  Bytes payload = {0x4B, 0x7E, 0x32, 0x7D, 0x0B, 0x00, 0x7D, 0x7E, 0x11};
  Bytes wire = encode(payload);
  int escape_last = 0;
  // The cut runs from 0 to the full size, so the first and last rounds also feed an empty chunk.
  for (size_t cut = 0; cut <= wire.size(); ++cut) {
    Diag_Frame_Decoder d;
    Bytes a(wire.begin(), wire.begin() + cut), b(wire.begin() + cut, wire.end());
    if (!a.empty() && a.back() == 0x7D) ++escape_last;
    auto frames = decode_chunks(d, {a, b});
    ASSERT_EQ(frames.size(), 1u) << "cut " << cut;
    EXPECT_EQ(frames[0], payload) << "cut " << cut;
  }
  // The payload's four special bytes put at least four escape bytes on the wire, so this guards
  // against a test that never splits an escape pair.
  EXPECT_GE(escape_last, 2);
  // Byte by byte as well.
  Diag_Frame_Decoder d;
  std::vector<Bytes> singles;
  for (uint8_t x : wire) singles.push_back({x});
  auto frames = decode_chunks(d, singles);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], payload);
}

TEST(DiagFrame, SeveralFramesInOneChunkInOrder) {
  Bytes a = {0x01, 0x02}, b = {0x7E, 0x7E}, c = {0x0C};
  Bytes wire = encode(a);
  for (auto& p : {b, c}) {
    Bytes e = encode(p);
    wire.insert(wire.end(), e.begin(), e.end());
  }
  Diag_Frame_Decoder d;
  auto frames = decode_chunks(d, {wire});
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], a);
  EXPECT_EQ(frames[1], b);
  EXPECT_EQ(frames[2], c);
}

TEST(DiagFrame, BadChecksumAndRuntFramesAreDropped) {
  Bytes good = {0x00, 0x01, 0x02};
  Bytes wire = sim::Sim_Card::frame({0x26, 0x01}, /*corrupt=*/true);
  // The runts have zero, one and two bytes before the flag, too few for a payload and its FCS.
  for (Bytes runt : {Bytes{0x7E}, Bytes{0x55, 0x7E}, Bytes{0x55, 0x66, 0x7E}}) wire.insert(wire.end(), runt.begin(), runt.end());
  Bytes e = encode(good);
  wire.insert(wire.end(), e.begin(), e.end());
  Diag_Frame_Decoder d;
  auto frames = decode_chunks(d, {wire});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], good);
  // One bad checksum plus three runts; the bare flag counts as a dropped frame too.
  EXPECT_EQ(d.dropped_frames(), 4u);
}

TEST(DiagFrame, FourKilobytesWithoutFlagAreDiscarded) {
  std::mt19937 rng(3);
  Bytes junk(4096);
  for (auto& x : junk) {
    // A flag would end a frame early and reset the count, so both special bytes are redrawn.
    do x = static_cast<uint8_t>(rng());
    while (x == 0x7E || x == 0x7D);
  }
  Bytes good = {0x0C, 0x42};
  // Exactly 4096 bytes without a flag, in odd-sized reads: discarded, and the next frame decodes.
  Diag_Frame_Decoder d;
  std::vector<Bytes> chunks;
  for (size_t at = 0; at < junk.size(); at += 1000)
    chunks.emplace_back(junk.begin() + at, junk.begin() + std::min(junk.size(), at + 1000));
  auto frames = decode_chunks(d, chunks);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(d.discarded_overflows(), 1u);
  EXPECT_EQ(d.pending(), 0u);
  frames = decode_chunks(d, {encode(good)});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], good);

  // 5000 bytes: the 904 after the discard join the next frame, which fails its check; the frame
  // after that decodes.
  Bytes more(junk.begin(), junk.end());
  more.insert(more.end(), junk.begin(), junk.begin() + 904);
  Diag_Frame_Decoder d1;
  Bytes wire = more;
  for (int i = 0; i < 2; ++i) {
    Bytes e = encode(good);
    wire.insert(wire.end(), e.begin(), e.end());
  }
  // The first read ends exactly where the discard happens, at 4096 bytes.
  frames = decode_chunks(d1, {Bytes(wire.begin(), wire.begin() + 4096), Bytes(wire.begin() + 4096, wire.end())});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], good);
  EXPECT_EQ(d1.dropped_frames(), 1u);

  // A frame that fits exactly (payload + FCS + flag = 4096 bytes) still decodes.
  Bytes big(4093, 0x33);
  Diag_Frame_Decoder d2;
  frames = decode_chunks(d2, {encode(big)});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].size(), 4093u);
  // One byte more is discarded.
  Bytes bigger(4094, 0x33);
  Diag_Frame_Decoder d3;
  // 4094 payload bytes and 2 FCS bytes reach 4096 before the flag arrives, as the junk did.
  frames = decode_chunks(d3, {encode(bigger)});
  EXPECT_TRUE(frames.empty());
}

TEST(DiagFrame, RandomFramesInRandomChunksSurvive) {
  std::mt19937 rng(99);
  std::vector<Bytes> sent;
  Bytes wire;
  for (int i = 0; i < 200; ++i) {
    Bytes p = random_bytes(rng, 1 + rng() % 300);
    sent.push_back(p);
    Bytes e = encode(p);
    wire.insert(wire.end(), e.begin(), e.end());
  }
  std::vector<Bytes> chunks;
  for (size_t at = 0; at < wire.size();) {
    // Chunks of 1 to 700 bytes against payloads of 1 to 300 mean that a chunk may hold part of a
    // frame or several.
    size_t n = 1 + rng() % 700;
    n = std::min(n, wire.size() - at);
    chunks.emplace_back(wire.begin() + at, wire.begin() + at + n);
    at += n;
  }
  Diag_Frame_Decoder d;
  EXPECT_EQ(decode_chunks(d, chunks), sent);
}
