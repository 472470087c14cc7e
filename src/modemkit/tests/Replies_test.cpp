// The reply parsers on their own, on replies the simulated card never sends: short, echo-only,
// refusing and overlong ones.
#include "modemkit/Diag_Replies.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the parser table: a raw reply, the parser bound to its outputs, and the status it
// must give. The text in what names the row when a check fails.
struct Reply_Case {
  std::string what;
  Bytes reply;
  std::function<Modemkit_Status(Reply_Bytes)> parse;
  Modemkit_Status expect;
};

}  // namespace

// Runs each parser just inside and just outside the lengths it accepts. Some accept a bare echo,
// as the restore and GPS position rows show, but a body that has begun must be complete: a restore
// reply of 4 bytes passes, 16 bytes are too few, and 17 are read for their error value.
TEST(Replies, StatusOfEachParserAtItsEdges) {
  Diag_Factory_Restore_Record restore{};
  Diag_ERI_Record eri{};
  uint16_t error = 0;
  Diag_Version_Record version{};
  NV_Block nv{};
  GPS_Position_Record position{};
  std::vector<WMS_Msg_Entry> entries;
  Reply_Bytes mask;
  uint8_t byte = 0;
  // The echo check compares these four bytes with the start of the reply. Extra bytes after them
  // are allowed, fewer are not.
  const Bytes request = {0x4B, 250, 15, 0};
  Bytes nv_reply(133, 0);
  nv_reply[0] = 0x26;
  // A version reply must be exactly 55 bytes; the row with 56 is refused.
  Bytes version_reply(55, 0);
  // The lambdas capture the records above by reference, so rows share their outputs and those must
  // outlive the loop. Counts inside a reply are checked against its real size: the event mask row
  // announces 5 bytes and carries 2, and the message list row announces two entries and carries
  // one.
  const Reply_Case cases[] = {
      {"echo of another command", {0x4B, 250, 16, 0}, [&](Reply_Bytes r) { return Check_Subsys_Echo(r, request); }, kMKBadReply},
      {"echo too short", {0x4B, 250, 15}, [&](Reply_Bytes r) { return Check_Subsys_Echo(r, request); }, kMKBadReply},
      {"echo", {0x4B, 250, 15, 0, 9}, [&](Reply_Bytes r) { return Check_Subsys_Echo(r, request); }, kMKSuccess},
      {"restore echo only", {0x4B, 250, 15, 0}, [&](Reply_Bytes r) { return Parse_Factory_Restore_Reply(r, restore); }, kMKSuccess},
      {"restore short body", Bytes(16, 0), [&](Reply_Bytes r) { return Parse_Factory_Restore_Reply(r, restore); }, kMKBadReply},
      {"restore error value", {0x4B, 250, 15, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, [&](Reply_Bytes r) { return Parse_Factory_Restore_Reply(r, restore); }, kMKFailure},
      {"ERI refused without code", {0x4B, 250, 8, 0, 1, 0}, [&](Reply_Bytes r) { return Parse_ERI_Reply(r, eri, error); }, kMKBadReply},
      {"ERI refused", {0x4B, 250, 8, 0, 1, 0x34, 0x12}, [&](Reply_Bytes r) { return Parse_ERI_Reply(r, eri, error); }, kMKFailure},
      {"ERI write rejected", {0x4B, 19, 0x21, 1, 1, 0, 0, 0}, [](Reply_Bytes r) { return Parse_ERI_Write_Reply(r); }, kMKERIRejected},
      {"ERI write short", {0x4B, 19, 0x21, 1, 0, 0}, [](Reply_Bytes r) { return Parse_ERI_Write_Reply(r); }, kMKBadReply},
      {"LED control short", {0x4B, 250}, [](Reply_Bytes r) { return Parse_LED_Control_Reply(r); }, kMKBadReply},
      {"result byte missing", {0x4B, 250, 55, 0}, [&](Reply_Bytes r) { return Parse_Result_Byte_Reply(r, byte); }, kMKBadReply},
      {"version one byte long", Bytes(56, 0), [&](Reply_Bytes r) { return Parse_Version_Reply(r, version); }, kMKBadReply},
      {"version", version_reply, [&](Reply_Bytes r) { return Parse_Version_Reply(r, version); }, kMKSuccess},
      {"NV reply to a write", nv_reply, [&](Reply_Bytes r) { return Parse_NV_Reply(r, 0x27, nv); }, kMKBadReply},
      {"NV reply", nv_reply, [&](Reply_Bytes r) { return Parse_NV_Reply(r, 0x26, nv); }, kMKSuccess},
      {"event mask longer than the reply", {0x4B, 250, 22, 0, 0, 0, 5, 0, 1, 2}, [&](Reply_Bytes r) { return Parse_Event_Mask_Reply(r, mask); }, kMKBadReply},
      {"event mask refused", {0x4B, 250, 22, 0, 1, 0, 0, 0}, [&](Reply_Bytes r) { return Parse_Event_Mask_Reply(r, mask); }, kMKFailure},
      {"GPS position echo only", {0x4B, 13, 4, 0}, [&](Reply_Bytes r) { return Parse_GPS_Position_Reply(r, false, position); }, kMKSuccess},
      {"GPS position short", Bytes(35, 0), [&](Reply_Bytes r) { return Parse_GPS_Position_Reply(r, false, position); }, kMKBadReply},
      {"QSC position short", Bytes(38, 0), [&](Reply_Bytes r) { return Parse_GPS_Position_Reply(r, true, position); }, kMKBadReply},
      {"GPS refused", {0x4B, 13, 3, 0, 1, 0, 0, 0}, [](Reply_Bytes r) { return Parse_GPS_Configure_Reply(r, nullptr); }, kMKGPSRefused},
      {"message list beyond the reply", {0x4B, 14, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, [&](Reply_Bytes r) { return Parse_SMS_List_Reply(r, entries); }, kMKBadReply},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parse(c.reply), c.expect) << c.what;
  // Left by the "ERI refused" row, whose code bytes 0x34, 0x12 are read low byte first even though
  // the parser returns a failure. The check therefore has to follow the loop.
  EXPECT_EQ(error, 0x1234);
}

// Twelve bytes come before the texts, with the two numbers at offsets 4 and 8, low byte first. The
// texts follow one after the other, and each must end in a zero.
TEST(Replies, ExtendedBuildIdentityTexts) {
  Bytes reply = {0x7C, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 'c', 0};
  Diag_Ext_Build_ID_Record id{};
  ASSERT_EQ(Parse_Ext_Build_ID_Reply(reply, id), kMKSuccess);
  EXPECT_EQ(id.value1, 1u);
  EXPECT_EQ(id.value2, 2u);
  EXPECT_EQ(id.text1, "ab");
  EXPECT_EQ(id.text2, "c");
  // The second text without its terminating zero: the numbers are read, the reply is bad.
  reply.pop_back();
  // A fresh record, so its second number can only come from parsing the shortened reply.
  Diag_Ext_Build_ID_Record cut{};
  EXPECT_EQ(Parse_Ext_Build_ID_Reply(reply, cut), kMKBadReply);
  EXPECT_EQ(cut.value2, 2u);
}

// Entries start at offset 24 and take 8 bytes each, the index in the first four and the tag in the
// next four. The second entry therefore begins at 32.
TEST(Replies, MessageListCarriesOnlyItsEntries) {
  Bytes reply(24 + 16, 0);
  reply[0] = 0x4B;
  // The entry count; two entries of 8 bytes fill the 16 bytes after the head exactly.
  reply[4] = 2;
  reply[24] = 7;
  reply[28] = 1;
  reply[32] = 9;
  std::vector<WMS_Msg_Entry> entries;
  ASSERT_EQ(Parse_SMS_List_Reply(reply, entries), kMKSuccess);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].index, 7u);
  EXPECT_EQ(entries[0].tag, 1u);
  EXPECT_EQ(entries[1].index, 9u);
}
