// The reply parsers the reply_parsers target feeds, one entry each: the parser called on the
// reply bytes, with one parameter byte for those that take one (the mode, port or command asked
// for, or the GPS form). Shared by the target and the seed maker (which keeps, for each entry, the
// simulated card's replies that the entry reads without error).
#pragma once

#include <cstdint>
#include <vector>

#include "modemkit/Diag_Replies.h"

namespace modemkitfuzz {

// Gives reply parsers of many different shapes one common signature: reply bytes and a parameter
// byte in, a status out. Each adapter in the table supplies the output objects its parser needs,
// discards them and returns the status, so a caller can tell accepted replies from refused ones
// without knowing the record types. The parsers are called directly on the bytes, with no request
// sent first. Three adapters also compare the parsed result with the bounds of the reply and trap
// when it does not fit.
struct Reply_Parser {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything; whatever an
  // adapter needs has to come from its two arguments or be a constant.
  Modemkit_Status (*parse)(Reply_Bytes reply, uint8_t parameter);
};

// The table is created at the first call and lives until exit, so references to its entries stay
// valid for callers.
inline const std::vector<Reply_Parser>& replyParsers() {
  // Adapters that ignore the parameter leave it unnamed. Where it is used, it is cut to what the
  // parser takes: nv looks at bit 0 only, so 6 selects 0x26 and 7 selects 0x27. In subsys_body it
  // is the length of a span over 256 bytes; a byte reaches 255 at most, so the span stays inside
  // the array, and 0 makes it empty.
  static const std::vector<Reply_Parser> parsers = {
      {"version", [](Reply_Bytes r, uint8_t) { Diag_Version_Record o; return Parse_Version_Reply(r, o); }},
      {"esn", [](Reply_Bytes r, uint8_t) { uint32_t o; return Parse_ESN_Reply(r, o); }},
      {"status", [](Reply_Bytes r, uint8_t) { Diag_Status_Record o; return Parse_Status_Reply(r, o); }},
      {"gain", [](Reply_Bytes r, uint8_t) { Diag_Gain_Record o; return Parse_Gain_Reply(r, o); }},
      {"pilot_set", [](Reply_Bytes r, uint8_t) { Diag_Pilot_Set_Record o; return Parse_Pilot_Set_Reply(r, o); }},
      {"fer", [](Reply_Bytes r, uint8_t) { uint32_t o[16]; return Parse_FER_Reply(r, o); }},
      {"status_snapshot", [](Reply_Bytes r, uint8_t) { uint8_t o[35]; return Parse_Status_Snapshot_Reply(r, o); }},
      {"mode_change", [](Reply_Bytes r, uint8_t p) { return Parse_Mode_Change_Reply(r, p); }},
      {"spc", [](Reply_Bytes r, uint8_t) { return Parse_SPC_Reply(r) ? kMKSuccess : kMKFailure; }},
      {"prl_write", [](Reply_Bytes r, uint8_t) { return Parse_PRL_Write_Reply(r); }},
      {"ext_build_id",
       [](Reply_Bytes r, uint8_t) {
         Diag_Ext_Build_ID_Record o{};
         // The texts are views, not copies, so they are valid only as long as the reply bytes. The
         // check after this call is strict at the end: in a 40-byte reply text2 may end at offset
         // 39, while ending at 40 traps, so at least one byte must follow it. It runs only on
         // success, as the views need not point into the reply otherwise.
         Modemkit_Status st = Parse_Ext_Build_ID_Reply(r, o);
         // The texts lie inside the reply.
         if (st == kMKSuccess && (o.text1.data() < reinterpret_cast<const char*>(r.data()) ||
                                  o.text2.data() + o.text2.size() >= reinterpret_cast<const char*>(r.data() + r.size())))
           __builtin_trap();
         return st;
       }},
      {"extended_messages", [](Reply_Bytes r, uint8_t) { uint8_t o; return Parse_Extended_Messages_Reply(r, o); }},
      {"nv", [](Reply_Bytes r, uint8_t p) { NV_Block o; return Parse_NV_Reply(r, p & 1 ? 0x27 : 0x26, o); }},
      {"subsys_echo",
       [](Reply_Bytes r, uint8_t p) {
         // Rebuilds the request the reply is held against, with the parameter as its third byte: 7
         // gives 4B FA 07 00.
         const uint8_t request[4] = {0x4B, 250, p, 0};
         return Check_Subsys_Echo(r, request);
       }},
      {"subsys_body", [](Reply_Bytes r, uint8_t p) { uint8_t o[256]; return Parse_Subsys_Body(r, std::span<uint8_t>(o, p)); }},
      {"snapshot", [](Reply_Bytes r, uint8_t) { Diag_Snapshot_Record o; return Parse_Snapshot_Reply(r, o); }},
      {"eri", [](Reply_Bytes r, uint8_t) { Diag_ERI_Record o; uint16_t e; return Parse_ERI_Reply(r, o, e); }},
      {"lock_flag", [](Reply_Bytes r, uint8_t) { uint8_t o; return Parse_Lock_Flag_Reply(r, o); }},
      {"factory_restore", [](Reply_Bytes r, uint8_t) { Diag_Factory_Restore_Record o; return Parse_Factory_Restore_Reply(r, o); }},
      {"result_byte", [](Reply_Bytes r, uint8_t) { uint8_t o; return Parse_Result_Byte_Reply(r, o); }},
      {"temperature", [](Reply_Bytes r, uint8_t) { uint32_t o; return Parse_Temperature_Reply(r, o); }},
      {"rssi", [](Reply_Bytes r, uint8_t) { Diag_RSSI_Record o; return Parse_RSSI_Reply(r, o); }},
      {"led_state", [](Reply_Bytes r, uint8_t) { bool o; return Parse_LED_State_Reply(r, o); }},
      {"led_control", [](Reply_Bytes r, uint8_t) { return Parse_LED_Control_Reply(r); }},
      {"multiport_filter", [](Reply_Bytes r, uint8_t) { uint8_t a, b; return Parse_Multiport_Filter_Reply(r, a, b); }},
      {"multiport_filter_set", [](Reply_Bytes r, uint8_t p) { return Parse_Multiport_Filter_Set_Reply(r, p); }},
      {"cm_state", [](Reply_Bytes r, uint8_t) { Diag_CM_State_Record o; return Parse_CM_State_Reply(r, o); }},
      {"eri_write", [](Reply_Bytes r, uint8_t) { return Parse_ERI_Write_Reply(r); }},
      {"event_mask",
       [](Reply_Bytes r, uint8_t) {
         // A view that the parser points at part of the reply; it owns no bytes.
         Reply_Bytes mask;
         Modemkit_Status st = Parse_Event_Mask_Reply(r, mask);
         // Here the mask may run up to the very end of the reply: with 40 bytes, an end at offset
         // 40 passes and 41 traps. After a failure the mask is not looked at.
         if (st == kMKSuccess && mask.data() + mask.size() > r.data() + r.size()) __builtin_trap();
         return st;
       }},
      {"event_mask_set", [](Reply_Bytes r, uint8_t) { return Parse_Event_Mask_Set_Reply(r); }},
      {"log_mask", [](Reply_Bytes r, uint8_t) { return Parse_Log_Mask_Reply(r); }},
      {"subsystem_echo",
       [](Reply_Bytes r, uint8_t p) {
         // The whole parameter goes into the third byte, including the top bit that the next line
         // also tests.
         const uint8_t request[4] = {0x4B, 13, p, 0};
         // Parameters below 0x80 pass 13, the same number as in the request; from 0x80 on 14 is
         // passed while the request keeps 13. So 0x05 makes the two agree and 0x85 makes them
         // differ.
         return Check_Subsystem_Echo(r, p & 0x80 ? 14 : 13, request);
       }},
      {"gps_configure", [](Reply_Bytes r, uint8_t) { uint32_t o; return Parse_GPS_Configure_Reply(r, &o); }},
      {"gps_start", [](Reply_Bytes r, uint8_t p) { uint32_t o; return Parse_GPS_Start_Reply(r, p & 1, &o); }},
      {"gps_end", [](Reply_Bytes r, uint8_t) { uint32_t o; return Parse_GPS_End_Reply(r, &o); }},
      {"gps_position", [](Reply_Bytes r, uint8_t p) { GPS_Position_Record o; return Parse_GPS_Position_Reply(r, p & 1, o); }},
      {"sms_list",
       [](Reply_Bytes r, uint8_t) {
         std::vector<WMS_Msg_Entry> entries;
         // The status is not tested before the size check below, so a parser that gives up halfway
         // must keep the limit for the entries it has already added.
         Modemkit_Status st = Parse_SMS_List_Reply(r, entries);
         // Each entry has to be backed by at least 8 bytes of reply: 24 bytes allow 3 entries, and
         // a fourth would need 32 and traps. An empty reply allows none.
         if (entries.size() * 8 > r.size()) __builtin_trap();  // never more entries than the reply carries
         return st;
       }},
  };
  return parsers;
}

}  // namespace modemkitfuzz
