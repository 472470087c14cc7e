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
#include <vector>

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

// The last position the card's GPS engine holds, in the card's units.
#pragma pack(push, 1)
struct GPS_Position_Record {
  int32_t latitude;        // units of 180 / 2^25 degrees
  int32_t longitude;
  uint32_t time;
  uint8_t uncertainty_angle;  // units of 5.625 degrees
  uint8_t uncertainty_along;  // codes
  uint8_t uncertainty_perp;
  uint8_t vertical_velocity_valid;
  uint32_t flags;             // bit 0 altitude valid, bit 1 velocity valid
  uint16_t altitude;          // metres + 500
  uint16_t heading;           // units of 360 / 1024 degrees
  uint16_t velocity_hor;      // units of 0.25 m/s
  int8_t velocity_ver;        // units of 0.5 m/s
  uint8_t uncertainty_vertical;
  uint32_t further;
  uint8_t satellites;
};
#pragma pack(pop)
static_assert(sizeof(GPS_Position_Record) == 33);

// One entry of the card's message store.
struct WMS_Msg_Entry {
  uint32_t index;
  uint32_t tag;
};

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
// The event mask (subsystem 250, command 22): mask is a view into the reply. kMKFailure when the
// card refuses to read it.
Modemkit_Status Parse_Event_Mask_Reply(Reply_Bytes reply, Reply_Bytes& mask);
// kMKThreadFailed when the card refuses the new mask.
Modemkit_Status Parse_Event_Mask_Set_Reply(Reply_Bytes reply);
// The log mask (0x73): the card's status word must be 0.
Modemkit_Status Parse_Log_Mask_Reply(Reply_Bytes reply);

// The reply of a subsystem that answers with its own number (GPS, message store) echoes it and
// the request's command.
Modemkit_Status Check_Subsystem_Echo(Reply_Bytes reply, uint8_t subsystem, Reply_Bytes request);

// ---- the GPS subsystem (13); an echo-only reply carries no body and is success ----
// out (when given) gets the configuration's value; kMKGPSRefused and kMKErrorReply14 for the
// card's refusals.
Modemkit_Status Parse_GPS_Configure_Reply(Reply_Bytes reply, uint32_t* out);
// A session start in the QSC chipset's form (qsc) or the older one; out (when given) gets the
// session's value.
Modemkit_Status Parse_GPS_Start_Reply(Reply_Bytes reply, bool qsc, uint32_t* out);
Modemkit_Status Parse_GPS_End_Reply(Reply_Bytes reply, uint32_t* out);
// The last known position in either form; the satellite count is not in the reply and stays 0.
Modemkit_Status Parse_GPS_Position_Reply(Reply_Bytes reply, bool qsc, GPS_Position_Record& out);

// ---- the message store (WMS subsystem) ----

// The message list: only the entries the reply really carries.
Modemkit_Status Parse_SMS_List_Reply(Reply_Bytes reply, std::vector<WMS_Msg_Entry>& entries);
