// Short messages: the CDMA SMS transport-layer codec (TIA/EIA-637-A), its bit and character
// routines, and the card's message-store commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modemkit/Diag_Loader.h"
#include "modemkit/Diag_Replies.h"

// The codec's message record: a 48-byte head, then the address digits, the subaddress digits and
// the bearer data.
#pragma pack(push, 1)
struct WMS_TS_Record {
  uint8_t reply_sequence;
  uint8_t other[19];
  uint32_t teleservice;
  uint8_t digit_mode;
  uint8_t number_mode;
  uint8_t number_type;
  uint8_t number_plan;
  uint8_t subaddress_type;
  uint8_t decoded_marker;  // reset when bearer data is decoded
  uint8_t reserved[2];
  uint8_t subaddress_odd;
  uint8_t bearer_reply_requested;
  uint8_t service_category_present;
  uint8_t is_destination;
  uint32_t service_category;
  uint16_t address_count;
  uint16_t subaddress_count;
  uint32_t bearer_length;
  uint8_t data[1];
};
#pragma pack(pop)
static_assert(sizeof(WMS_TS_Record) == 49);
static_assert(offsetof(WMS_TS_Record, teleservice) == 20);
static_assert(offsetof(WMS_TS_Record, subaddress_odd) == 32);
static_assert(offsetof(WMS_TS_Record, service_category) == 36);
static_assert(offsetof(WMS_TS_Record, bearer_length) == 44);
static_assert(offsetof(WMS_TS_Record, data) == 48);

inline constexpr size_t kWMSRecordHead = 49;  // a decoded record's size without its data
inline constexpr size_t kWMSMaxDigits = 32;
// The card's message record: a 16-byte head that the send command fills, then the codec record.
inline constexpr size_t kWMSCardHead = 16;
inline constexpr uint8_t kWMSSubsystem = 14;
inline constexpr uint32_t kWMSMemoryStore = 6;
inline constexpr uint16_t kWMSLogCode = 0x1160;

// Bit fields, counted from the most significant bit of byte 0.
void b_packb(uint8_t value, uint8_t* buf, uint32_t pos, uint32_t len);
uint8_t b_unpackb(const uint8_t* buf, uint32_t pos, uint32_t len);
void b_packw(uint16_t value, uint8_t* buf, uint32_t pos, uint32_t len);
uint16_t b_unpackw(const uint8_t* buf, uint32_t pos, uint32_t len);

// Packs text as 7-bit characters into out (capacity bytes). Returns the character count, or 0
// with nothing written when out is too small.
uint8_t uasmsu_pack_ascii(const char* text, uint8_t* out, size_t capacity, uint8_t* out_bytes, uint8_t* fill_bits);
// DTMF codes of the characters; 255 for any other character.
uint8_t uasmsu_ascii2dtmf(const char* text, uint8_t* out);

// Address and subaddress parameter values. Encoders return the byte count (0: does not fit);
// decoders a status (8 too many digits, 11 beyond the parameter).
size_t wms_ts_cdma_encode_address(const WMS_TS_Record* rec, uint8_t* out, size_t capacity);
Modemkit_Status wms_ts_cdma_decode_address(const uint8_t* p, size_t len, WMS_TS_Record* rec, uint8_t* digits);
size_t wms_ts_cdma_encode_subaddress(const WMS_TS_Record* rec, uint8_t* out, size_t capacity);
Modemkit_Status wms_ts_cdma_decode_subaddress(const uint8_t* p, size_t len, WMS_TS_Record* rec, uint8_t* digits);

// rec_size is the record area's size in bytes (head plus data).
Modemkit_Status wms_ts_encode_CDMA_tl(const WMS_TS_Record* rec, size_t rec_size, uint32_t buf_size, uint8_t* buf,
                                      uint32_t* out_count);
Modemkit_Status wms_ts_decode_CDMA_tl(const uint8_t* bytes, uint32_t length, WMS_TS_Record* rec, uint32_t rec_size,
                                      uint32_t* out_size);

// The message store.
Modemkit_Status WMSDiag_SendWriteCmd(uint8_t* txn, uint8_t* card_record, uint32_t length);
Modemkit_Status WMSDiag_ClearMsg(uint8_t* txn, uint32_t index);
Modemkit_Status WMSDiag_ClearAllMsgs(uint8_t* txn);
// list: a new[]-allocated array the caller deletes (null when the count is 0).
Modemkit_Status WMSDiag_GetMsgList(uint8_t* txn, uint32_t* count, WMS_Msg_Entry** list);
Modemkit_Status WMSDiag_ReadMsg(uint8_t* txn, uint32_t index, uint8_t* record, uint32_t size, uint32_t* out_length);
Modemkit_Status WMSDiag_SetMessageTag(uint8_t* txn, uint32_t index, bool read);
Modemkit_Status WMSDIAG_IsValidSMSIndex(uint32_t index, bool* valid);
