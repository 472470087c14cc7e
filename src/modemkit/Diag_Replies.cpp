/*
 * Turns the raw bytes of a card's reply into a record or number plus a status, keeping no state
 * between calls. Fixed-size plain replies go through one shared parser that checks exact length
 * and command byte before copying. Most subsystem parsers test only the length and body of the
 * reply, so a comparison with the request through one of the two echo checks has to come first.
 * Lengths are tested before bytes are read, since the span does no bounds checking of its own.
 * Several parsers return success for a short reply without writing their output, so a caller that
 * reads the output afterwards must have initialised it.
 */
#include "modemkit/Diag_Replies.h"

#include <cstring>

#include "foundation/ByteOrder.h"

// ---- plain commands ----

Modemkit_Status Parse_Plain_Reply(Reply_Bytes reply, uint8_t cmd, size_t reply_len, std::span<uint8_t> out) {
  // The exact length rejects truncated and overlong replies alike. The second test protects the
  // copy: with a 54-byte out, reply_len must be at least 55, or the memcpy could run past the
  // reply.
  if (reply.size() != reply_len || reply_len < 1 + out.size() || reply[0] != cmd) return kMKBadReply;
  std::memcpy(out.data(), &reply[1], out.size());
  return kMKSuccess;
}

Modemkit_Status Parse_Version_Reply(Reply_Bytes reply, Diag_Version_Record& out) {
  return Parse_Plain_Reply(reply, 0x00, 55, out.bytes);
}

Modemkit_Status Parse_ESN_Reply(Reply_Bytes reply, uint32_t& esn) {
  uint8_t b[4];
  Modemkit_Status st = Parse_Plain_Reply(reply, 0x01, 5, b);
  // esn keeps its old value unless the reply was accepted.
  if (st == kMKSuccess) esn = fnd::getLE32(b);
  return st;
}

Modemkit_Status Parse_Status_Reply(Reply_Bytes reply, Diag_Status_Record& out) {
  return Parse_Plain_Reply(reply, 0x0C, 48, out.bytes);
}

Modemkit_Status Parse_Gain_Reply(Reply_Bytes reply, Diag_Gain_Record& out) {
  return Parse_Plain_Reply(reply, 0x19, 13, out.bytes);
}

Modemkit_Status Parse_Pilot_Set_Reply(Reply_Bytes reply, Diag_Pilot_Set_Record& out) {
  return Parse_Plain_Reply(reply, 0x40, 214, out.bytes);
}

Modemkit_Status Parse_FER_Reply(Reply_Bytes reply, uint32_t out[16]) {
  // The 64 bytes are copied as they arrive, without the getLE32 conversion used elsewhere, so the
  // 16 words hold the card's little-endian order.
  return Parse_Plain_Reply(reply, 0x55, 65, std::span<uint8_t>(reinterpret_cast<uint8_t*>(out), 64));
}

Modemkit_Status Parse_Status_Snapshot_Reply(Reply_Bytes reply, uint8_t out[35]) {
  return Parse_Plain_Reply(reply, 0x63, 36, std::span<uint8_t>(out, 35));
}

// Reads the mode from bytes 1 and 2 and accepts longer replies. The command byte is not compared
// here.
Modemkit_Status Parse_Mode_Change_Reply(Reply_Bytes reply, uint16_t mode) {
  if (reply.size() < 3) return kMKBadReply;
  return fnd::getLE16(&reply[1]) == mode ? kMKSuccess : kMKModeMismatch;
}

bool Parse_SPC_Reply(Reply_Bytes reply) { return reply.size() == 2 && reply[0] == 0x41 && reply[1] == 1; }

Modemkit_Status Parse_PRL_Write_Reply(Reply_Bytes reply) {
  if (reply.size() < 2) return kMKBadReply;
  // Both 0 and 1 count as success; only 2 and above is a failed write.
  return reply[1] > 1 ? kMKWriteFailed : kMKSuccess;
}

Modemkit_Status Parse_Ext_Build_ID_Reply(Reply_Bytes reply, Diag_Ext_Build_ID_Record& out) {
  if (reply.size() < 12) return kMKBadReply;
  // The two numbers are stored before the texts are examined, so they are set even when a missing
  // terminator makes the result kMKBadReply.
  out.value1 = fnd::getLE32(&reply[4]);
  out.value2 = fnd::getLE32(&reply[8]);
  const size_t at = 12;
  // The search is limited to the bytes left in the reply, so an unterminated text is refused
  // rather than read past the end.
  const void* nul1 = std::memchr(reply.data() + at, 0, reply.size() - at);
  if (nul1 == nullptr) return kMKBadReply;
  const size_t len1 = static_cast<size_t>(static_cast<const uint8_t*>(nul1) - (reply.data() + at));
  const size_t at2 = at + len1 + 1;
  // The first terminator may be the reply's last byte, which puts at2 equal to the size; the test
  // then skips the search. The shortest accepted reply is 14 bytes: the 12-byte head and two empty
  // texts.
  const void* nul2 = at2 < reply.size() ? std::memchr(reply.data() + at2, 0, reply.size() - at2) : nullptr;
  if (nul2 == nullptr) return kMKBadReply;
  const size_t len2 = static_cast<size_t>(static_cast<const uint8_t*>(nul2) - (reply.data() + at2));
  // The views point into the reply's own storage, so the reply buffer must outlive the record and
  // stay unchanged while the texts are in use.
  out.text1 = std::string_view(reinterpret_cast<const char*>(reply.data() + at), len1);
  out.text2 = std::string_view(reinterpret_cast<const char*>(reply.data() + at2), len2);
  return kMKSuccess;
}

Modemkit_Status Parse_Extended_Messages_Reply(Reply_Bytes reply, uint8_t& result) {
  if (reply.size() < 7) return kMKBadReply;
  result = reply[6];
  return reply[6] == 0 ? kMKFailure : kMKSuccess;
}

Modemkit_Status Parse_NV_Reply(Reply_Bytes reply, uint8_t cmd, NV_Block& out) {
  // 133 is the command byte, a 2-byte item number, 128 data bytes and a 2-byte status at offset
  // 131. A refusal by the card still returns kMKSuccess here, so the caller must look at
  // out.status as well.
  if (reply.size() != 133 || reply[0] != cmd) return kMKBadReply;
  out.item = fnd::getLE16(&reply[1]);
  std::memcpy(out.data, &reply[3], sizeof out.data);
  out.status = fnd::getLE16(&reply[131]);
  return kMKSuccess;
}

// ---- subsystem commands ----

Modemkit_Status Check_Subsys_Echo(Reply_Bytes reply, Reply_Bytes request) {
  if (reply.size() < 4 || request.size() < 4 || reply[1] != request[1] || reply[2] != request[2] ||
      reply[3] != request[3])
    return kMKBadReply;
  return kMKSuccess;
}

Modemkit_Status Parse_Subsys_Body(Reply_Bytes reply, std::span<uint8_t> out) {
  if (reply.size() < 4 + out.size()) return kMKBadReply;
  std::memcpy(out.data(), &reply[4], out.size());
  return kMKSuccess;
}

Modemkit_Status Parse_Snapshot_Reply(Reply_Bytes reply, Diag_Snapshot_Record& out) {
  // The record starts at offset 13, after the 4-byte echo and 9 bytes that are not used; 13 + 43
  // gives the 56 required.
  if (reply.size() < 56) return kMKBadReply;
  std::memcpy(out.bytes, &reply[13], sizeof out.bytes);
  return kMKSuccess;
}

Modemkit_Status Parse_ERI_Reply(Reply_Bytes reply, Diag_ERI_Record& out, uint16_t& error) {
  // A nonzero byte 4 marks a refusal, whose 16-bit error code follows at offset 5. This is tested
  // before the length of the full record because a refusal may be much shorter.
  if (reply.size() >= 5 && reply[4] != 0) {
    if (reply.size() < 7) return kMKBadReply;
    error = fnd::getLE16(&reply[5]);
    return kMKFailure;
  }
  // 91 is the 4-byte echo plus the 87-byte record. A reply of another length that is no refusal
  // still succeeds, leaving out as it was.
  if (reply.size() == 91) std::memcpy(out.bytes, &reply[4], sizeof out.bytes);
  return kMKSuccess;
}

Modemkit_Status Parse_Lock_Flag_Reply(Reply_Bytes reply, uint8_t& out) {
  if (reply.size() < 6) return kMKBadReply;
  out = reply[5];
  return kMKSuccess;
}

Modemkit_Status Parse_Factory_Restore_Reply(Reply_Bytes reply, Diag_Factory_Restore_Record& out) {
  if (reply.size() == 4) return kMKSuccess;  // no reply body
  if (reply.size() < 17) return kMKBadReply;
  out.status = reply[4];
  // Six 16-bit values lie at offsets 5, 7, 9, 11, 13 and 15, so the last ends at byte 16 and 17
  // bytes are needed. Only values 1, 2 and 5 decide the result; the others are just handed on.
  for (int i = 0; i < 6; ++i) out.values[i] = fnd::getLE16(&reply[5 + 2 * i]);
  return (out.values[1] || out.values[2] || out.values[5]) ? kMKFailure : kMKSuccess;
}

Modemkit_Status Parse_Result_Byte_Reply(Reply_Bytes reply, uint8_t& out) {
  if (reply.size() < 5) return kMKBadReply;
  out = reply[4];
  return kMKSuccess;
}

Modemkit_Status Parse_Temperature_Reply(Reply_Bytes reply, uint32_t& out) {
  if (reply.size() < 8) return kMKBadReply;
  out = fnd::getLE32(&reply[4]);
  return kMKSuccess;
}

Modemkit_Status Parse_RSSI_Reply(Reply_Bytes reply, Diag_RSSI_Record& out) {
  uint8_t b[8];
  Modemkit_Status st = Parse_Subsys_Body(reply, b);
  if (st != kMKSuccess) return st;
  out.quality_1x = fnd::getLE16(b);
  out.signal_1x = fnd::getLE16(b + 2);
  out.quality_hdr = fnd::getLE16(b + 4);
  out.signal_hdr = fnd::getLE16(b + 6);
  return kMKSuccess;
}

Modemkit_Status Parse_LED_State_Reply(Reply_Bytes reply, bool& on) {
  if (reply.size() < 5) return kMKBadReply;
  // Only 1 means off; 0 and all other values read as on.
  on = reply[4] != 1;
  return kMKSuccess;
}

Modemkit_Status Parse_LED_Control_Reply(Reply_Bytes reply) {
  if (reply.size() < 4) return kMKBadReply;
  if (reply.size() == 4) return kMKSuccess;
  return reply[4] == 1 ? kMKSuccess : kMKFailure;
}

Modemkit_Status Parse_Multiport_Filter_Reply(Reply_Bytes reply, uint8_t& flag1, uint8_t& flag2) {
  if (reply.size() < 7) return kMKBadReply;
  flag1 = reply[5];
  flag2 = reply[6];
  return kMKSuccess;
}

Modemkit_Status Parse_Multiport_Filter_Set_Reply(Reply_Bytes reply, uint8_t port) {
  // An echo with no body is accepted; a longer reply must name the same port and carry 1 in byte
  // 5.
  if (reply.size() == 4) return kMKSuccess;
  if (reply.size() < 6 || reply[4] != port || reply[5] != 1) return kMKBadReply;
  return kMKSuccess;
}

Modemkit_Status Parse_CM_State_Reply(Reply_Bytes reply, Diag_CM_State_Record& out) {
  if (reply.size() < 44) return kMKBadReply;
  for (int i = 0; i < 10; ++i) out.fields[i] = fnd::getLE32(&reply[4 + 4 * i]);
  return kMKSuccess;
}

Modemkit_Status Parse_ERI_Write_Reply(Reply_Bytes reply) {
  if (reply.size() == 4) return kMKSuccess;
  if (reply.size() < 8) return kMKBadReply;
  return fnd::getLE32(&reply[4]) != 0 ? kMKERIRejected : kMKSuccess;
}

Modemkit_Status Parse_Event_Mask_Reply(Reply_Bytes reply, Reply_Bytes& mask) {
  // Byte 5 tells the two event mask replies apart: 0 for a read, 1 for a set.
  if (reply.size() < 8 || reply[1] != 250 || fnd::getLE16(&reply[2]) != 22 || reply[5] != 0) return kMKBadReply;
  if (reply[4] != 0) return kMKFailure;
  const size_t len = fnd::getLE16(&reply[6]);
  // The length comes from the card, so it is checked against the bytes present before the view is
  // made. With a length of 10 the reply must have at least 18 bytes.
  if (8 + len > reply.size()) return kMKBadReply;
  mask = reply.subspan(8, len);
  return kMKSuccess;
}

Modemkit_Status Parse_Event_Mask_Set_Reply(Reply_Bytes reply) {
  if (reply.size() < 6 || reply[1] != 250 || fnd::getLE16(&reply[2]) != 22 || reply[5] != 1) return kMKBadReply;
  return reply[4] != 0 ? kMKThreadFailed : kMKSuccess;
}

Modemkit_Status Parse_Log_Mask_Reply(Reply_Bytes reply) {
  if (reply.size() < 12 || fnd::getLE32(&reply[8]) != 0) return kMKBadReply;
  return kMKSuccess;
}

// ---- the GPS subsystem ----

Modemkit_Status Check_Subsystem_Echo(Reply_Bytes reply, uint8_t subsystem, Reply_Bytes request) {
  // Unlike Check_Subsys_Echo, the expected subsystem is passed in rather than taken from the
  // request, so a reply may carry a different subsystem number from the one the request was sent
  // to.
  if (reply.size() < 4 || request.size() < 4 || reply[1] != subsystem ||
      fnd::getLE16(&reply[2]) != fnd::getLE16(&request[2]))
    return kMKBadReply;
  return kMKSuccess;
}

Modemkit_Status Parse_GPS_Configure_Reply(Reply_Bytes reply, uint32_t* out) {
  if (reply.size() < 8) return kMKSuccess;  // no reply body
  switch (fnd::getLE32(&reply[4])) {
    case 0:
      if (out && reply.size() >= 12) *out = fnd::getLE32(&reply[8]);
      return kMKSuccess;
    case 1: return kMKGPSRefused;
    case 2: return kMKErrorReply14;
    // A result word other than 0, 1 or 2 counts as success, but out is not written.
    default: return kMKSuccess;
  }
}

Modemkit_Status Parse_GPS_Start_Reply(Reply_Bytes reply, bool qsc, uint32_t* out) {
  if (reply.size() <= 4) return kMKSuccess;
  if (qsc) {
    // In this form the word at offset 10 is a result that must be 0, and the session's value sits
    // before it at offset 6. A reply too short to hold the result is not treated as a failure.
    if (reply.size() >= 14 && fnd::getLE32(&reply[10]) != 0) return kMKFailure;
    if (out && reply.size() >= 10) *out = fnd::getLE32(&reply[6]);
    return kMKSuccess;
  }
  if (out && reply.size() >= 8) *out = fnd::getLE32(&reply[4]);
  return kMKSuccess;
}

Modemkit_Status Parse_GPS_End_Reply(Reply_Bytes reply, uint32_t* out) {
  if (out && reply.size() >= 12) *out = fnd::getLE32(&reply[8]);
  return kMKSuccess;
}

Modemkit_Status Parse_GPS_Position_Reply(Reply_Bytes reply, bool qsc, GPS_Position_Record& rec) {
  if (reply.size() <= 4) return kMKSuccess;
  if (qsc) {
    if (reply.size() < 39) return kMKBadReply;
    if (fnd::getLE32(&reply[10]) != 0) return kMKFailure;
    // Clearing the record first leaves satellites at 0, as neither form supplies it. An echo-only
    // or refused reply returns earlier and leaves rec untouched.
    std::memset(&rec, 0, sizeof rec);
    rec.latitude = static_cast<int32_t>(fnd::getLE32(&reply[14]));
    rec.longitude = static_cast<int32_t>(fnd::getLE32(&reply[18]));
    rec.time = fnd::getLE32(&reply[22]);
    rec.uncertainty_angle = reply[26];
    rec.uncertainty_along = reply[27];
    rec.uncertainty_perp = reply[28];
    rec.vertical_velocity_valid = reply[36];
    // Here the flags are a single byte, and the vertical velocity marker follows the horizontal
    // velocity; the older form below has a 32-bit flags word at offset 20 and the marker at 19.
    rec.flags = reply[29];
    rec.altitude = fnd::getLE16(&reply[30]);
    rec.heading = fnd::getLE16(&reply[32]);
    rec.velocity_hor = fnd::getLE16(&reply[34]);
    rec.velocity_ver = static_cast<int8_t>(reply[37]);
    rec.uncertainty_vertical = reply[38];
    rec.further = fnd::getLE32(&reply[6]);
    return kMKSuccess;
  }
  if (reply.size() < 36) return kMKBadReply;
  std::memset(&rec, 0, sizeof rec);
  rec.latitude = static_cast<int32_t>(fnd::getLE32(&reply[4]));
  rec.longitude = static_cast<int32_t>(fnd::getLE32(&reply[8]));
  rec.time = fnd::getLE32(&reply[12]);
  rec.uncertainty_angle = reply[16];
  rec.uncertainty_along = reply[17];
  rec.uncertainty_perp = reply[18];
  rec.vertical_velocity_valid = reply[19];
  rec.flags = fnd::getLE32(&reply[20]);
  rec.altitude = fnd::getLE16(&reply[24]);
  rec.heading = fnd::getLE16(&reply[26]);
  rec.velocity_hor = fnd::getLE16(&reply[28]);
  rec.velocity_ver = static_cast<int8_t>(reply[30]);
  rec.uncertainty_vertical = reply[31];
  rec.further = fnd::getLE32(&reply[32]);
  return kMKSuccess;
}

// ---- the message store ----

Modemkit_Status Parse_SMS_List_Reply(Reply_Bytes reply, std::vector<WMS_Msg_Entry>& entries) {
  entries.clear();
  if (reply.size() <= 4) return kMKSuccess;
  if (reply.size() < 8) return kMKBadReply;
  const uint32_t n = fnd::getLE32(&reply[4]);
  if (n == 0) return kMKSuccess;
  // Entries are 8 bytes each from offset 24, so a 40-byte reply has room for 2. Dividing the
  // space, rather than multiplying the card's count, avoids overflow, and testing before the
  // resize keeps a false count from causing a huge allocation.
  const size_t room = reply.size() > 24 ? (reply.size() - 24) / 8 : 0;
  if (n > room) return kMKBadReply;
  entries.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    entries[i].index = fnd::getLE32(&reply[24 + 8 * i]);
    entries[i].tag = fnd::getLE32(&reply[28 + 8 * i]);
  }
  return kMKSuccess;
}
