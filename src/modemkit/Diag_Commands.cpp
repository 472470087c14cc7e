/*
 * Builds the request bytes for each card command, sends them and passes the reply to a parser that
 * fills the caller's output. Plain commands start with their own command byte and go straight to
 * Diag_Request. Subsystem commands start with a shared four-byte head and go through
 * Diag_Subsys_Request, which checks the reply against the request before it is parsed. Commands
 * that depend on the model consult the capability record first, and the maker's commands take
 * their subsystem number from the identity, so start-up must have identified the card. The
 * composite operations at the end are built from these single commands.
 */
#include "modemkit/Diag_Commands.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ByteOrder.h"
#include "modemkit/Diag_Replies.h"

namespace {

// A plain one-byte command; its reply goes to parse.
template <typename Parse>
Modemkit_Status plain_request(uint8_t cmd, uint32_t timeout_s, Parse&& parse) {
  uint8_t req[1] = {cmd};
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, 1, cmd, timeout_s, reply);
  if (st != kMKSuccess) return st;
  return parse(Reply_Bytes(reply));
}

// Writes four bytes, so req must hold at least that many. Subsystem 19 with command 0x0122 becomes
// 4B 13 22 01, the command low byte first.
void head(uint8_t* req, uint8_t subsys, uint16_t command) {
  req[0] = 0x4B;
  req[1] = subsys;
  fnd::putLE16(req + 2, command);
}

// A subsystem request whose checked reply goes to parse.
template <typename Parse>
Modemkit_Status subsys_request(const uint8_t* req, uint32_t len, uint32_t timeout_s, Parse&& parse) {
  // parse runs only after the request succeeded and the echo check passed; otherwise the caller's
  // output is left as it was.
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Subsys_Request(req, len, timeout_s, reply);
  if (st != kMKSuccess) return st;
  return parse(Reply_Bytes(reply));
}

// A subsystem command of the maker's subsystem with nothing after the head bytes; its reply goes
// to parse.
template <typename Parse>
Modemkit_Status subsys_read(uint16_t command, uint32_t req_len, uint32_t timeout_s, Parse&& parse) {
  // The buffer is zeroed, so a req_len above 4 sends zero bytes after the head. req_len must not
  // exceed kRequestBufferSize.
  uint8_t req[kRequestBufferSize] = {};
  head(req, Card().identity.subsys_id, command);
  return subsys_request(req, req_len, timeout_s, parse);
}

// The same, copying out.size() body bytes from offset 4.
Modemkit_Status subsys_read_body(uint16_t command, uint32_t req_len, uint32_t timeout_s, std::span<uint8_t> out) {
  // The size of out sets how many bytes are asked of the parser, so the record type passed by the
  // caller decides the body length.
  return subsys_read(command, req_len, timeout_s, [&](Reply_Bytes r) { return Parse_Subsys_Body(r, out); });
}

}  // namespace

Modemkit_Status Diag_Subsys_Request(const uint8_t* payload, uint32_t len, uint32_t timeout_s,
                                    std::vector<uint8_t>& reply) {
  // The first four bytes carry the subsystem and command, so a shorter request would leave the
  // echo check without a full head to compare.
  if (payload == nullptr || len < 4) return kMKBadArgument;
  Modemkit_Status st = Diag_Request(payload, len, 0x4B, timeout_s, reply);
  if (st != kMKSuccess) return st;
  return Check_Subsys_Echo(reply, Reply_Bytes(payload, len));
}

// ---- plain commands ----

Modemkit_Status Diag_Get_Software_Version(Diag_Version_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  // This plain command needs no subsystem number, which lets start-up send it before the identity
  // is known.
  return plain_request(0x00, 1, [&](Reply_Bytes r) { return Parse_Version_Reply(r, *out); });
}

Modemkit_Status Diag_Get_ESN(uint32_t* esn) {
  if (esn == nullptr) return kMKBadArgument;
  return plain_request(0x01, 1, [&](Reply_Bytes r) { return Parse_ESN_Reply(r, *esn); });
}

Modemkit_Status Diag_Get_Status(Diag_Status_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  return plain_request(0x0C, 1, [&](Reply_Bytes r) { return Parse_Status_Reply(r, *out); });
}

Modemkit_Status Diag_TAGraph_Read(Diag_Gain_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  return plain_request(0x19, 1, [&](Reply_Bytes r) { return Parse_Gain_Reply(r, *out); });
}

// The mode travels low byte first, so mode 1 is sent as 29 01 00. The parser is given the
// requested mode along with the reply.
Modemkit_Status Diag_Mode_Change(uint16_t mode, uint32_t timeout_s) {
  uint8_t req[3] = {0x29, 0, 0};
  fnd::putLE16(req + 1, mode);
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, 3, 0x29, timeout_s, reply);
  if (st != kMKSuccess) return st;
  return Parse_Mode_Change_Reply(reply, mode);
}

Modemkit_Status Mode_Change_Radio_Offline_Digital() { return Diag_Mode_Change(1, 5); }
Modemkit_Status Mode_Change_Radio_Reset() { return Diag_Mode_Change(2, 5); }
Modemkit_Status Mode_Change_Radio_Offline_FTM() { return Diag_Mode_Change(3, 5); }

Modemkit_Status Diag_Start_Origination_Call(const char* digits, uint32_t count, uint16_t service_option) {
  // count must equal the length of the terminated string, at most 32. Looking at 33 bytes is
  // enough to tell a 32-digit string from a longer one without reading further.
  if (digits == nullptr || count >= 33 || strnlen(digits, 33) != count) return kMKBadArgument;
  for (uint32_t i = 0; i < count; ++i) {
    char c = digits[i];
    if (!((c >= '0' && c <= '9') || c == '*' || c == '#')) return kMKBadArgument;
  }
  // The digits own bytes 2 to 33 whatever their number, and unused places stay zero. This keeps
  // the service option at byte 34: for "*228" the count byte is 4 and bytes 6 to 33 are zero.
  uint8_t req[36] = {};
  req[0] = 0x35;
  req[1] = static_cast<uint8_t>(count);
  std::memcpy(req + 2, digits, count);
  fnd::putLE16(req + 34, service_option);
  std::vector<uint8_t> reply;
  // The reply's content is not parsed, so success means that the request cycle completed, not that
  // the call was connected.
  return Diag_Request(req, sizeof req, 0x35, 7, reply);
}

namespace {
// Commands whose reply is awaited but not examined: only the write decides.
Modemkit_Status write_only(uint8_t cmd, uint32_t timeout_s) {
  uint8_t req[1] = {cmd};
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, 1, cmd, timeout_s, reply);
  // Any status other than a write failure becomes success, so End_Call and Diag_Serial_Chg do not
  // tell their callers whether the card carried out the command.
  return st == kMKWriteFailed ? st : kMKSuccess;
}
}  // namespace

Modemkit_Status End_Call() { return write_only(0x36, 7); }
Modemkit_Status Diag_Serial_Chg() { return write_only(0x44, 2); }

Modemkit_Status ReadPilotOffset(Diag_Pilot_Set_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  return plain_request(0x40, 1, [&](Reply_Bytes r) { return Parse_Pilot_Set_Reply(r, *out); });
}

Modemkit_Status Diag_SPC(const char* code, bool* accepted) {
  if (code == nullptr || accepted == nullptr) return kMKBadArgument;
  *accepted = false;
  uint8_t req[10] = {0x41};
  // At most six characters are taken; a shorter code leaves zeros in its place, and the last three
  // request bytes stay zero in either case.
  std::memcpy(req + 1, code, strnlen(code, 6));
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, sizeof req, 0x41, 1, reply);
  // The volatile pointer keeps the compiler from dropping these stores to a buffer that is not
  // read again. Wiping before the status check covers the failure path too.
  volatile uint8_t* wipe = req;
  for (size_t i = 0; i < sizeof req; ++i) wipe[i] = 0;
  if (st != kMKSuccess) return st;
  *accepted = Parse_SPC_Reply(reply);
  return kMKSuccess;
}

// Sends one piece of a roaming list. The frame is 126 bytes even for a short piece, 6 of header
// and 120 of data, so bit_count has to tell how much is used. It is not checked against data_len;
// the caller must keep the two in step, as Prl_Write does with 8 bits per byte.
Modemkit_Status Diag_PRL_Write(uint8_t sequence, uint8_t more, uint8_t nam, uint16_t bit_count,
                               const uint8_t* data, size_t data_len) {
  if (data == nullptr || data_len > 120) return kMKBadArgument;
  uint8_t req[126] = {};
  req[0] = 0x48;
  req[1] = sequence;
  req[2] = more;
  req[3] = nam;
  fnd::putLE16(req + 4, bit_count);
  std::memcpy(req + 6, data, data_len);
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, sizeof req, 0x48, 1, reply);
  if (st != kMKSuccess) return st;
  return Parse_PRL_Write_Reply(reply);
}

Modemkit_Status Diag_FER_Read(uint32_t out[16]) {
  if (out == nullptr) return kMKBadArgument;
  return plain_request(0x55, 1, [&](Reply_Bytes r) { return Parse_FER_Reply(r, out); });
}

Modemkit_Status Diag_Get_Status_Snapshot(uint8_t out[35]) {
  if (out == nullptr) return kMKBadArgument;
  return plain_request(0x63, 1, [&](Reply_Bytes r) { return Parse_Status_Snapshot_Reply(r, out); });
}

Modemkit_Status Diag_Ext_Build_ID(uint32_t* value1, uint32_t* value2, char* text1, size_t size1,
                                  char* text2, size_t size2) {
  if (value1 == nullptr || value2 == nullptr || text1 == nullptr || text2 == nullptr) return kMKBadArgument;
  uint8_t req[1] = {0x7C};
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, 1, 0x7C, 1, reply);
  if (st != kMKSuccess) return st;
  Diag_Ext_Build_ID_Record id{};
  st = Parse_Ext_Build_ID_Reply(reply, id);
  // The two numbers are handed over before the status is looked at, so a caller may find them set
  // although the call returns an error.
  if (reply.size() >= 12) *value1 = id.value1, *value2 = id.value2;  // set even when the texts are bad
  if (st != kMKSuccess) return st;
  // Both sizes are checked before either copy, so a short buffer leaves both texts untouched. The
  // comparison keeps room for the terminator: a text of 31 characters needs a buffer of 32.
  if (id.text1.size() >= size1 || id.text2.size() >= size2) return kMKBufferTooSmall;
  std::memcpy(text1, id.text1.data(), id.text1.size());
  text1[id.text1.size()] = '\0';
  std::memcpy(text2, id.text2.data(), id.text2.size());
  text2[id.text2.size()] = '\0';
  return kMKSuccess;
}

Modemkit_Status Config_Extended_Messages(uint16_t first_id, uint16_t last_id, const uint8_t* masks, uint8_t* out) {
  if (out == nullptr || last_id < first_id) return kMKBadArgument;
  // One four-byte mask per id, with both ends included: ids 0 to 3 give 16 mask bytes and a
  // request of 8 + 16 + 1 = 25 bytes.
  size_t mask_len = 4 * (static_cast<size_t>(last_id - first_id) + 1);
  size_t len = 8 + mask_len + 1;
  // The largest range that passes is 1021 ids, which makes 4093 bytes; one more id would make
  // 4097.
  if (len > 4096) return kMKBadArgument;  // beyond any frame the card accepts
  std::vector<uint8_t> req(len, 0);
  req[0] = 0x7D;
  req[1] = 0x04;
  fnd::putLE16(&req[2], first_id);
  fnd::putLE16(&req[4], last_id);
  // masks must hold mask_len bytes, copied in the order given. A null pointer is allowed and sends
  // zero for each mask in the range.
  if (masks) std::memcpy(&req[8], masks, mask_len);
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req.data(), static_cast<uint32_t>(len), 0x7D, 1, reply);
  if (st != kMKSuccess) return st;
  return Parse_Extended_Messages_Reply(reply, *out);
}

// ---- subsystem commands ----

namespace {
// Backup and restore differ only in the command number, and the nv_backup capability gates both.
// The wait of 180 seconds is far longer than the 15 or fewer used by the other commands here, so a
// caller can be held for minutes.
Modemkit_Status nv_backup_restore(uint16_t command, Diag_NV_Backup_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  if (!Card().capabilities().nv_backup) return kMKNotSupported;
  return subsys_read_body(command, 4, 180, out->bytes);
}
}  // namespace

Modemkit_Status Diag_NV_Backup(Diag_NV_Backup_Record* out) { return nv_backup_restore(5, out); }
Modemkit_Status Diag_NV_Restore(Diag_NV_Backup_Record* out) { return nv_backup_restore(6, out); }

Modemkit_Status Diag_Get_New_Snapshot(Diag_Snapshot_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  uint8_t req[9] = {};
  head(req, Card().identity.subsys_id, 7);
  req[4] = 7;
  // The value goes out low byte first, so bytes 5 to 8 are FF FF 00 00.
  fnd::putLE32(req + 5, 0x0000FFFF);
  return subsys_request(req, sizeof req, 7, [&](Reply_Bytes r) { return Parse_Snapshot_Reply(r, *out); });
}

Modemkit_Status Diag_Get_ERI(Diag_ERI_Record* out, uint16_t* error) {
  if (out == nullptr || error == nullptr) return kMKBadArgument;
  uint8_t req[5] = {};
  head(req, Card().identity.subsys_id, 8);
  // The parser receives both the record and the error word, so the caller should look at the
  // returned status before using either.
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_ERI_Reply(r, *out, *error); });
}

Modemkit_Status Diag_Get_Local_CDMA_Network_Time(Diag_Time_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  return subsys_read_body(9, 4, 1, out->bytes);
}

// code_len only has to reach 4; of a longer code the first four bytes are sent. They are copied as
// raw bytes to offsets 6 to 9, and byte 4 stays zero.
Modemkit_Status lock_flag_set(uint8_t operation, const uint8_t* code, size_t code_len, uint8_t* out) {
  if (code == nullptr || code_len < 4 || out == nullptr) return kMKBadArgument;
  uint8_t req[10] = {};
  head(req, Card().identity.subsys_id, 10);
  req[5] = operation;
  std::memcpy(req + 6, code, 4);
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_Lock_Flag_Reply(r, *out); });
}

Modemkit_Status lock_code_verify(const uint8_t* code, size_t code_len, bool* correct) {
  if (correct == nullptr) return kMKBadArgument;
  *correct = false;
  uint8_t b = 0;
  // Operation 2 of the same command does the check, and a nonzero result byte counts as a match.
  // Since correct was cleared beforehand, a failed request reads as no match.
  Modemkit_Status st = lock_flag_set(2, code, code_len, &b);
  if (st == kMKSuccess) *correct = b != 0;
  return st;
}

Modemkit_Status Diag_Read_Device_Info(Diag_Device_Info_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  // Six zero bytes follow the head to make up the ten. The head needs the identity's subsystem
  // number, so Identify_Model has to come before this call.
  return subsys_read_body(11, 10, 1, out->bytes);
}

Modemkit_Status Diag_Read_PRL_Version(uint16_t* version) {
  if (version == nullptr) return kMKBadArgument;
  uint8_t b[2];
  Modemkit_Status st = subsys_read_body(12, 4, 1, b);
  if (st == kMKSuccess) *version = fnd::getLE16(b);
  return st;
}

Modemkit_Status Diag_IOTA_CMD(uint32_t operation, uint8_t out[256]) {
  // The operation is sent as one byte. Refusing larger values keeps 256 from being cut down to
  // operation 0.
  if (out == nullptr || operation > 255) return kMKBadArgument;
  uint8_t req[5] = {};
  head(req, Card().identity.subsys_id, 13);
  req[4] = static_cast<uint8_t>(operation);
  return subsys_request(req, sizeof req, 5,
                        [&](Reply_Bytes r) { return Parse_Subsys_Body(r, std::span<uint8_t>(out, 256)); });
}

Modemkit_Status Diag_Factory_Restore(Diag_Factory_Restore_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  // The refusal comes before the request is built, so an unsuitable card receives nothing.
  if (!Card().capabilities().factory_restore) return kMKNotOnModel;
  uint8_t req[4] = {};
  head(req, Card().identity.subsys_id, 15);
  return subsys_request(req, sizeof req, 15, [&](Reply_Bytes r) { return Parse_Factory_Restore_Reply(r, *out); });
}

Modemkit_Status Diag_Set_Mip_Temp_AAA_SS(const uint8_t* secret, uint32_t length, uint8_t* out) {
  if (out == nullptr || (secret == nullptr && length != 0)) return kMKBadArgument;
  // The capability is tested before the length, so a card without the feature answers not
  // supported even for an overlong secret.
  if (!Card().capabilities().mip_temp_settings) return kMKNotSupported;
  if (length > 16) return kMKBadArgument;
  uint8_t req[21] = {};
  head(req, Card().identity.subsys_id, 16);
  // The secret has a fixed field of 16 bytes, 4 to 19, padded with zeros, and its true length
  // follows at byte 20. Length 0 with a null pointer is valid and sends an empty field.
  if (length) std::memcpy(req + 4, secret, length);
  req[20] = static_cast<uint8_t>(length);
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_Result_Byte_Reply(r, *out); });
}

// Works like the secret above with a field of 72 bytes: the text fills bytes 4 to 75 and its
// length sits at byte 76. No terminator is needed, since the length is explicit.
Modemkit_Status Diag_Set_Mip_Temp_NAI(const uint8_t* nai, uint32_t length, uint8_t* out) {
  if (out == nullptr || (nai == nullptr && length != 0)) return kMKBadArgument;
  if (!Card().capabilities().mip_temp_settings) return kMKNotSupported;
  if (length > 72) return kMKBadArgument;
  uint8_t req[77] = {};
  head(req, Card().identity.subsys_id, 17);
  if (length) std::memcpy(req + 4, nai, length);
  req[76] = static_cast<uint8_t>(length);
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_Result_Byte_Reply(r, *out); });
}

Modemkit_Status Diag_Read_Temperature(uint8_t sensor, uint32_t* out) {
  if (out == nullptr) return kMKBadArgument;
  uint8_t req[5] = {};
  head(req, Card().identity.subsys_id, 18);
  req[4] = sensor;
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_Temperature_Reply(r, *out); });
}

Modemkit_Status Diag_Get_RSSI(Diag_RSSI_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  // Without this capability the command is not sent, and the caller gets a different status from
  // the not supported used by the LED commands.
  if (!Card().capabilities().rssi) return kMKNotOnModel;
  return subsys_read(31, 4, 2, [&](Reply_Bytes r) { return Parse_RSSI_Reply(r, *out); });
}

namespace {
bool led_refused() {
  return !Card().capabilities().led_control;
}
}  // namespace

Modemkit_Status Diag_Is_LED_On(bool* on) {
  if (on == nullptr) return kMKBadArgument;
  if (led_refused()) return kMKNotSupported;
  // Reading and setting the LED share command 32. Byte 4 tells them apart: it stays zero here and
  // is 1 in Diag_LED_On_Off_Ctl.
  uint8_t req[6] = {};
  head(req, Card().identity.subsys_id, 32);
  return subsys_request(req, sizeof req, 5, [&](Reply_Bytes r) { return Parse_LED_State_Reply(r, *on); });
}

Modemkit_Status Diag_LED_On_Off_Ctl(bool on) {
  if (led_refused()) return kMKNotSupported;
  uint8_t req[6] = {};
  head(req, Card().identity.subsys_id, 32);
  req[4] = 1;
  // The sense is inverted on the wire: on is sent as 0 and off as 1.
  req[5] = on ? 0 : 1;
  return subsys_request(req, sizeof req, 5, [](Reply_Bytes r) { return Parse_LED_Control_Reply(r); });
}

Modemkit_Status diag_multiport_event_filter_get(uint8_t port, uint8_t* flag1, uint8_t* flag2) {
  if (flag1 == nullptr || flag2 == nullptr) return kMKBadArgument;
  uint8_t req[5] = {};
  head(req, Card().identity.subsys_id, 36);
  req[4] = port;
  return subsys_request(req, sizeof req, 5,
                        [&](Reply_Bytes r) { return Parse_Multiport_Filter_Reply(r, *flag1, *flag2); });
}

Modemkit_Status diag_multiport_event_filter_set(uint8_t port, uint8_t flag1, uint8_t flag2) {
  // Each flag must be 0 or 1; other values are refused here instead of being turned into 1.
  if (flag1 > 1 || flag2 > 1) return kMKBadArgument;
  uint8_t req[7] = {};
  head(req, Card().identity.subsys_id, 37);
  req[4] = port;
  req[5] = flag1;
  req[6] = flag2;
  // The parser gets the port that was asked for, so the reply can be compared with it.
  return subsys_request(req, sizeof req, 5, [&](Reply_Bytes r) { return Parse_Multiport_Filter_Set_Reply(r, port); });
}

Modemkit_Status diag_oma_cmd(uint32_t operation, uint8_t out[8]) {
  if (out == nullptr || operation > 255) return kMKBadArgument;
  uint8_t req[5] = {};
  head(req, Card().identity.subsys_id, 38);
  req[4] = static_cast<uint8_t>(operation);
  return subsys_request(req, sizeof req, 5,
                        [&](Reply_Bytes r) { return Parse_Subsys_Body(r, std::span<uint8_t>(out, 8)); });
}

Modemkit_Status Diag_Check_Password(uint8_t profile, uint8_t* out) {
  if (out == nullptr) return kMKBadArgument;
  // This test precedes the profile check, so build base 0 answers not supported whatever profile
  // is given.
  if (!Card().capabilities().mip_password_check) return kMKNotSupported;
  if (profile > 5) return kMKBadArgument;
  uint8_t req[7] = {};
  head(req, Card().identity.subsys_id, 55);
  fnd::putLE16(req + 4, 466);
  req[6] = profile;
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_Result_Byte_Reply(r, *out); });
}

// Sets one or both secrets of a profile from 0 to 5 in a single request of fixed size. A secret
// counts as given only if its pointer is not null and its length is not zero, and at least one
// must be given. The length limits apply even to a secret whose pointer is null.
Modemkit_Status Diag_Program_Mip_Password(uint8_t profile, const uint8_t* aaa_secret, uint32_t aaa_len,
                                          const uint8_t* ha_secret, uint32_t ha_len, uint8_t* out) {
  if (out == nullptr || profile > 5) return kMKBadArgument;
  bool have_aaa = aaa_secret != nullptr && aaa_len > 0;
  bool have_ha = ha_secret != nullptr && ha_len > 0;
  if (!have_aaa && !have_ha) return kMKBadArgument;
  if (aaa_len > 32 || ha_len > 16) return kMKBadArgument;
  uint8_t req[58] = {};
  head(req, Card().identity.subsys_id, 56);
  fnd::putLE16(req + 4, 466);
  req[6] = profile;
  // The selector is 2 for both secrets, 1 for the AAA secret alone and 0 for the HA secret alone.
  // An AAA secret of 6 bytes alone gives bytes 7 to 9 the values 1, 6, 0.
  req[7] = have_aaa && have_ha ? 2 : (have_aaa ? 1 : 0);
  req[8] = static_cast<uint8_t>(have_aaa ? aaa_len : 0);
  req[9] = static_cast<uint8_t>(have_ha ? ha_len : 0);
  if (have_aaa) std::memcpy(req + 10, aaa_secret, aaa_len);
  // The HA secret starts at 42 whether or not an AAA secret is present, because bytes 10 to 41 are
  // reserved for the latter's 32 bytes.
  if (have_ha) std::memcpy(req + 42, ha_secret, ha_len);
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Subsys_Request(req, sizeof req, 1, reply);
  std::memset(req, 0, sizeof req);  // the secrets do not outlive the request
  if (st != kMKSuccess) return st;
  return Parse_Result_Byte_Reply(reply, *out);
}

// ---- other subsystems ----

Modemkit_Status Diag_Subsys_Get_CM_State_Info(Diag_CM_State_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  uint8_t req[4] = {};
  // This and the commands for subsystems 5 and 19 below use fixed numbers, so they do not depend
  // on the identity's subsys_id.
  head(req, 15, 0);
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_CM_State_Reply(r, *out); });
}

Modemkit_Status Diag_Subsys_Get_HDR_State_Info(Diag_HDR_State_Record* out) {
  if (out == nullptr) return kMKBadArgument;
  uint8_t req[4] = {};
  head(req, 5, 8);
  return subsys_request(req, sizeof req, 1, [&](Reply_Bytes r) { return Parse_Subsys_Body(r, out->bytes); });
}

namespace {
Modemkit_Status eri_request(const uint8_t* req, uint32_t len) {
  return subsys_request(req, len, 1, [](Reply_Bytes r) { return Parse_ERI_Write_Reply(r); });
}
}  // namespace

Modemkit_Status Diag_ERI_Clear() {
  uint8_t req[4] = {};
  head(req, 19, 0x0122);
  return eri_request(req, sizeof req);
}

// Sends the ERI data in one of two layouts chosen by the capability record. The single request has
// the total length at byte 4 and the data at byte 8. The chunked form has the offset at byte 4,
// the chunk length at byte 8 and the data at byte 12, so the two must not be mixed.
Modemkit_Status Diag_ERI_Write(const uint8_t* data, uint32_t length) {
  if (!Card().capabilities().eri_write) return kMKNotOnModel;
  if (data == nullptr || length == 0) return kMKBadArgument;
  if (Card().capabilities().eri_write_in_one_request) {
    std::vector<uint8_t> req(static_cast<size_t>(length) + 8, 0);
    head(req.data(), 19, 0x0121);
    fnd::putLE32(&req[4], length);
    std::memcpy(&req[8], data, length);
    return eri_request(req.data(), static_cast<uint32_t>(req.size()));
  }
  constexpr uint32_t kChunk = 1344;
  // 3000 bytes go out as 1344, 1344 and 312 at offsets 0, 1344 and 2688. Each chunk waits for its
  // reply before the next is sent.
  for (uint32_t offset = 0; offset < length; offset += kChunk) {
    uint32_t n = length - offset < kChunk ? length - offset : kChunk;
    // The 107 extra bytes are 12 of header and 95 zeros after the data, so a full chunk makes a
    // request of 1451 bytes.
    std::vector<uint8_t> req(static_cast<size_t>(n) + 107, 0);
    head(req.data(), 19, 0x0121);
    fnd::putLE32(&req[4], offset);
    fnd::putLE32(&req[8], n);
    std::memcpy(&req[12], data + offset, n);
    Modemkit_Status st = eri_request(req.data(), static_cast<uint32_t>(req.size()));
    // The first failure ends the write; chunks already sent are not taken back, and a repeated
    // call starts again at offset 0.
    if (st != kMKSuccess) return st;
  }
  return kMKSuccess;
}

// ---- composite operations ----

Modemkit_Status ReadLastMIPError(uint8_t* out) {
  if (out == nullptr) return kMKBadArgument;
  Diag_Snapshot_Record snap{};
  Modemkit_Status st = Diag_Get_New_Snapshot(&snap);
  // Taken from byte 16 of a fresh snapshot; on failure out keeps its old value.
  if (st == kMKSuccess) *out = snap.bytes[16];
  return st;
}

// Splits a roaming list into pieces of 120 bytes, numbered from 0, with the more flag set on all
// but the last. A list of 250 bytes becomes 120, 120 and 10, sent with bit counts 960, 960 and 80
// and more flags 1, 1 and 0. An empty list is refused without sending.
Modemkit_Status Prl_Write(uint8_t nam, const uint8_t* prl, uint32_t length) {
  if (length == 0) return kMKErrorReply15;
  if (prl == nullptr) return kMKBadArgument;
  constexpr uint32_t kChunk = 120;
  uint32_t chunks = (length + kChunk - 1) / kChunk;
  // 256 pieces use the sequence numbers 0 to 255, which allows lists of up to 30720 bytes.
  if (chunks > 256) return kMKBadArgument;  // the sequence number is one byte
  for (uint32_t i = 0; i < chunks; ++i) {
    uint32_t off = i * kChunk;
    uint32_t n = length - off < kChunk ? length - off : kChunk;
    Modemkit_Status st = Diag_PRL_Write(static_cast<uint8_t>(i), i + 1 < chunks ? 1 : 0, nam,
                                        static_cast<uint16_t>(8 * n), prl + off, n);
    // Stops at the first refused piece. There is no way to resume, so another attempt sends the
    // whole list again from sequence 0.
    if (st != kMKSuccess) return st;
  }
  return kMKSuccess;
}
