// The card's replies to the host's DIAG commands, read as pure functions of the reply's bytes:
// each takes the whole reply payload (unescaped, from the command byte on) and gives its record or
// the error status the command returns. Nothing here touches the port or the card session; the
// commands (Diag_Commands, NV_Items) send the request, wait for the reply and hand it here, and
// the reply_parsers fuzz target calls these directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "modemkit/Modemkit_Status.h"

using Reply_Bytes = std::span<const uint8_t>;

// Records are copies of reply bytes; multi-byte fields inside them are little-endian.
struct Diag_Version_Record { uint8_t bytes[54]; };        // 48 model, 49 firmware revision
struct Diag_Device_Info_Record { uint8_t bytes[100]; };   // 0 text, 22 u16, 24 model name
struct Diag_Status_Record { uint8_t bytes[47]; };
struct Diag_Snapshot_Record { uint8_t bytes[43]; };
struct Diag_CM_State_Record { uint32_t fields[10]; };     // 0 call state, 1 system mode, 2 service kind
struct Diag_HDR_State_Record { uint8_t bytes[9]; };       // 1 session state, 2 protocol state, 8 flag
struct Diag_RSSI_Record { uint16_t quality_1x, signal_1x, quality_hdr, signal_hdr; };
struct Diag_Gain_Record { uint8_t bytes[12]; };           // 0 receive gain (signed), 1 transmit gain
struct Diag_Pilot_Set_Record { uint8_t bytes[213]; };
struct Diag_NV_Backup_Record { uint8_t bytes[13]; };
struct Diag_ERI_Record { uint8_t bytes[87]; };
struct Diag_Time_Record { uint8_t bytes[20]; };
struct Diag_Factory_Restore_Record {
  uint8_t status;
  uint16_t values[6];
};
// The extended build identity: two numbers and two texts (views into the reply, without their
// terminating zeros). The numbers are set whenever the reply carries them.
struct Diag_Ext_Build_ID_Record {
  uint32_t value1, value2;
  std::string_view text1, text2;
};

// One NV item as read or written: the item number, its 128 data bytes and the card's status.
#pragma pack(push, 1)
struct NV_Block {
  uint16_t item;
  uint8_t data[128];
  uint16_t status;  // 0 done; anything else is the card's refusal
};
#pragma pack(pop)

// ---- plain commands: the reply starts with the command byte ----

// A reply of exactly reply_len bytes to cmd; out gets the bytes from offset 1.
Modemkit_Status Parse_Plain_Reply(Reply_Bytes reply, uint8_t cmd, size_t reply_len, std::span<uint8_t> out);
Modemkit_Status Parse_Version_Reply(Reply_Bytes reply, Diag_Version_Record& out);
Modemkit_Status Parse_ESN_Reply(Reply_Bytes reply, uint32_t& esn);
Modemkit_Status Parse_Status_Reply(Reply_Bytes reply, Diag_Status_Record& out);
Modemkit_Status Parse_Gain_Reply(Reply_Bytes reply, Diag_Gain_Record& out);
Modemkit_Status Parse_Pilot_Set_Reply(Reply_Bytes reply, Diag_Pilot_Set_Record& out);
Modemkit_Status Parse_FER_Reply(Reply_Bytes reply, uint32_t out[16]);
Modemkit_Status Parse_Status_Snapshot_Reply(Reply_Bytes reply, uint8_t out[35]);
// Success when the card reports the mode asked for, kMKModeMismatch when another.
Modemkit_Status Parse_Mode_Change_Reply(Reply_Bytes reply, uint16_t mode);
// Whether the card took the service programming code.
bool Parse_SPC_Reply(Reply_Bytes reply);
Modemkit_Status Parse_PRL_Write_Reply(Reply_Bytes reply);
Modemkit_Status Parse_Ext_Build_ID_Reply(Reply_Bytes reply, Diag_Ext_Build_ID_Record& out);
// result is the card's answer byte; kMKFailure when it is 0.
Modemkit_Status Parse_Extended_Messages_Reply(Reply_Bytes reply, uint8_t& result);
// An NV read or write (cmd 0x26 or 0x27): exactly 133 bytes.
Modemkit_Status Parse_NV_Reply(Reply_Bytes reply, uint8_t cmd, NV_Block& out);

// ---- subsystem commands: 0x4B, the subsystem and the command echoed, then the body ----

// The reply echoes the request's first four bytes (0x4B, subsystem, command).
Modemkit_Status Check_Subsys_Echo(Reply_Bytes reply, Reply_Bytes request);
// A body of at least out.size() bytes; out gets them from offset 4.
Modemkit_Status Parse_Subsys_Body(Reply_Bytes reply, std::span<uint8_t> out);
Modemkit_Status Parse_Snapshot_Reply(Reply_Bytes reply, Diag_Snapshot_Record& out);
// kMKFailure with error set when the card refuses; out is filled only from a full record.
Modemkit_Status Parse_ERI_Reply(Reply_Bytes reply, Diag_ERI_Record& out, uint16_t& error);
Modemkit_Status Parse_Lock_Flag_Reply(Reply_Bytes reply, uint8_t& out);
// kMKFailure when the restore reports an error value; an echo-only reply is success.
Modemkit_Status Parse_Factory_Restore_Reply(Reply_Bytes reply, Diag_Factory_Restore_Record& out);
// The card's one result byte after the echo (MIP settings, password check and programming).
Modemkit_Status Parse_Result_Byte_Reply(Reply_Bytes reply, uint8_t& out);
Modemkit_Status Parse_Temperature_Reply(Reply_Bytes reply, uint32_t& out);
Modemkit_Status Parse_RSSI_Reply(Reply_Bytes reply, Diag_RSSI_Record& out);
Modemkit_Status Parse_LED_State_Reply(Reply_Bytes reply, bool& on);
Modemkit_Status Parse_LED_Control_Reply(Reply_Bytes reply);
Modemkit_Status Parse_Multiport_Filter_Reply(Reply_Bytes reply, uint8_t& flag1, uint8_t& flag2);
Modemkit_Status Parse_Multiport_Filter_Set_Reply(Reply_Bytes reply, uint8_t port);
Modemkit_Status Parse_CM_State_Reply(Reply_Bytes reply, Diag_CM_State_Record& out);
// kMKERIRejected when the card refuses the ERI write or clear; an echo-only reply is success.
Modemkit_Status Parse_ERI_Write_Reply(Reply_Bytes reply);
