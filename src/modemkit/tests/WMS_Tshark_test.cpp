// Wireshark's ANSI IS-637-A dissector, driven through tshark, reads what the codec writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modemkit/Api_Common.h"
#include "modemkit/WMS_Codec.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Looks at two fixed paths for an executable file; without one the tests are skipped, not failed.
bool have_tshark() {
  for (const char* dir : {"/usr/bin/tshark", "/usr/local/bin/tshark"})
    if (::access(dir, X_OK) == 0) return true;
  return false;
}

// Writes the messages as a capture of the first user link type and asks tshark for the fields,
// one line per message.
std::vector<std::string> dissect(const std::vector<Bytes>& messages, const std::vector<std::string>& fields) {
  testsupport::TempFolder dir("wms-tshark");
  const std::string path = dir.file("sms.pcap");
  {
    // The inner block closes the stream, which flushes the capture to disk before tshark opens it.
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&f](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&f](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // Integers go out in the host's byte order; a reader of this format learns that order from the
    // magic number at the start. After it come version 2.4, two zero fields, the longest capture
    // length and the link type.
    u32(0xa1b2c3d4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(147);  // USER0
    for (const auto& m : messages) {
      u32(0);
      u32(0);
      u32(static_cast<uint32_t>(m.size()));
      u32(static_cast<uint32_t>(m.size()));
      f.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
    }
  }
  // Link type 147 has no fixed meaning, so the preference maps it to the transport-layer
  // dissector, with no header or trailer to strip. Fields are separated by a bar since tshark
  // joins repeated values of one field with commas.
  std::vector<std::string> argv = {"tshark", "-n", "-o",
                                   "uat:user_dlts:\"User 0 (DLT=147)\",\"ansi_637_trans\",\"0\",\"\",\"0\",\"\"",
                                   "-r", path, "-T", "fields", "-E", "separator=|"};
  for (const auto& f : fields) {
    argv.push_back("-e");
    argv.push_back(f);
  }
  auto r = testsupport::runProcess(argv);
  // An EXPECT lets this function still return its lines, as ASSERT needs a void function; callers
  // check the line count before indexing.
  EXPECT_TRUE(r.ok()) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct Area {
  alignas(8) uint8_t bytes[512] = {};
  WMS_TS_Record* rec() { return reinterpret_cast<WMS_TS_Record*>(bytes); }
  uint8_t* data() { return bytes + 48; }
};

Bytes encode(Area& a) {
  Bytes out(255);
  uint32_t n = 0;
  EXPECT_EQ(wms_ts_encode_CDMA_tl(a.rec(), sizeof a.bytes, 255, out.data(), &n), kMKSuccess);
  out.resize(n);
  return out;
}

}  // namespace

TEST(WmsTshark, DissectorReadsTheEncoderOutput) {
  if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
  std::vector<Bytes> messages;
  // 1: a text message from the simple builder, to DTMF digits with * and #.
  uint8_t simple[160];
  size_t n = Build_Simple_SMS("Hello, world", "5551234#", simple, sizeof simple);
  ASSERT_GT(n, 0u);
  messages.emplace_back(simple, simple + n);
  // 2: eight-bit digits with type and plan, a subaddress and the reply option.
  Area a;
  a.rec()->teleservice = 4098;
  a.rec()->is_destination = 1;
  a.rec()->bearer_reply_requested = 1;
  a.rec()->digit_mode = 1;
  a.rec()->number_mode = 0;
  a.rec()->number_type = 1;
  a.rec()->number_plan = 1;
  a.rec()->address_count = 11;
  std::memcpy(a.data(), "15551234567", 11);
  a.rec()->subaddress_type = 0;
  a.rec()->subaddress_odd = 1;
  a.rec()->subaddress_count = 2;
  // Subaddress characters follow the 11 digits directly, hence indexes 11 and 12.
  a.data()[11] = 0x41;
  a.data()[12] = 0x42;
  messages.push_back(encode(a));
  // 3: an originating address in DTMF digits, encoded and decoded again.
  Area b;
  b.rec()->teleservice = 4097;
  b.rec()->address_count = 3;
  b.data()[0] = 10;  // "0"
  b.data()[1] = 11;  // "*"
  b.data()[2] = 9;
  messages.push_back(encode(b));

  // The order of these names is the order of the columns in the expected lines; the last column,
  // left empty, shows that the dissector raised no expert note.
  auto lines = dissect(messages, {"ansi_637_trans.tele_id", "ansi_637_trans.param_id", "ansi_637_trans.addr_param.digit_mode",
                                  "ansi_637_trans.addr_param.ton", "ansi_637_trans.addr_param.plan",
                                  "ansi_637_trans.addr_param.number", "ansi_637_trans.subaddr.odd_even_ind",
                                  "ansi_637_trans.bearer_reply.seq_num", "ansi_637_tele.user_data.encoding",
                                  "ansi_637_tele.user_data.text", "_ws.expert"});
  ASSERT_EQ(lines.size(), 3u);
  // Parameters 0, 4 and 8 are teleservice, destination address and bearer data. Type and plan stay
  // empty because digits in DTMF mode carry neither.
  EXPECT_EQ(lines[0], "4098|0,4,8|0|||5551234#|||2|Hello, world|");
  // No bearer data was set, so parameter 8 is absent; the 1, 1, 1 are digit mode, type and plan,
  // then come the number, the odd flag and sequence 0.
  EXPECT_EQ(lines[1], "4098|0,4,5,6|1|1|1|15551234567|1|0|||");
  EXPECT_EQ(lines[2], "4097|0,2|0|||0*9|||||");
}

TEST(WmsTshark, DecoderAgreesOnHandMadeVectors) {
  if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
  const std::vector<Bytes> vectors = {
      {0x00, 0x00, 0x02, 0x10, 0x02, 0x02, 0x03, 0x00, 0x84, 0x80, 0x06, 0x01, 0x14, 0x08, 0x03, 0xAA, 0xBB, 0xCC},
      {0x00, 0x00, 0x02, 0x10, 0x05, 0x04, 0x05, 0x90, 0x81, 0x18, 0x99, 0x00},
  };
  auto lines = dissect(vectors, {"ansi_637_trans.tele_id", "ansi_637_trans.addr_param.num_fields",
                                 "ansi_637_trans.bearer_reply.seq_num"});
  ASSERT_EQ(lines.size(), vectors.size());
  for (size_t i = 0; i < vectors.size(); ++i) {
    Area a;
    ASSERT_EQ(wms_ts_decode_CDMA_tl(vectors[i].data(), static_cast<uint32_t>(vectors[i].size()), a.rec(),
                                    sizeof a.bytes, nullptr),
              kMKSuccess);
    std::string ours = std::to_string(a.rec()->teleservice) + "|" + std::to_string(a.rec()->address_count) + "|";
    // Only the first vector has a reply option, 0x14, whose upper six bits give 5. For the second
    // tshark prints an empty column, where the record would give a number.
    if (i == 0) ours += std::to_string(a.rec()->reply_sequence);
    EXPECT_EQ(lines[i], ours) << i;
  }
}
