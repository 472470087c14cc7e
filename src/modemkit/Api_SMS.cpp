// SMS operations of the exported interface.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "modemkit/Api_Common.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/WMS_Codec.h"

namespace {

// Atomic because exported calls may come from different threads. EnableSMSModule sets it, and the
// message operations return 222 while it is off.
std::atomic<bool> g_sms_enabled{false};
constexpr size_t kWorkArea = 512;
// Serves both as the longest text accepted and as the size of the buffer for the encoded message,
// headers included.
constexpr size_t kSimpleMessageSize = 160;

bool sms_on() { return g_sms_enabled.load(); }

// 0 when the card holds a message at the index; else the result code.
int check_index(int index, int missing_result, int failure_result) {
  // A negative index is answered here, since the cast below would turn -1 into 4294967295 and send
  // that to the card.
  if (index < 0) return missing_result;
  bool valid = false;
  Modemkit_Status st = WMSDIAG_IsValidSMSIndex(static_cast<uint32_t>(index), &valid);
  if (st == kMKSMSEmpty) return missing_result;
  if (st != kMKSuccess) return failure_result;
  return valid ? 0 : missing_result;
}

}  // namespace

// Builds the transport-layer bytes of a point-to-point text message; 0 when it does not fit.
size_t Build_Simple_SMS(const char* text, const char* destination, uint8_t* out, size_t capacity) {
  uint8_t dtmf[256];
  uint8_t digits = uasmsu_ascii2dtmf(destination, dtmf);
  // 255 is the converter's failure value, so it can't be a digit count.
  if (digits == 255) return 0;
  size_t chars = strnlen(text, 256);
  // The address takes 2 flag bits, an 8-bit digit count and 4 bits per digit. Ten digits need 50
  // bits, which round up to 7 bytes.
  size_t addr_bits = 2 + 8 + 4 * static_cast<size_t>(digits);
  size_t addr_len = (addr_bits + 7) / 8;
  // The text takes 5 bits of encoding, an 8-bit character count and 7 bits per character. "Hi"
  // needs 27 bits, so 4 bytes.
  size_t user_bits = 5 + 8 + 7 * chars;
  size_t user_len = (user_bits + 7) / 8;
  // The 7 extra bytes are the 5-byte message identifier and the id and length bytes of the user
  // data.
  size_t bearer_len = user_len + 7;
  // One leading byte, then three parts that each begin with an id and a length byte. "Hi" to ten
  // digits gives 1 + 4 + 2 + 7 + 2 + 11 = 27 bytes.
  size_t total = 1 + 4 + 2 + addr_len + 2 + bearer_len;
  if (addr_len > 255 || bearer_len > 255 || total > capacity) return 0;
  // The last byte of the address and of the text may be only partly filled by the packing below;
  // clearing the buffer first makes the leftover bits zero.
  std::memset(out, 0, total);
  size_t at = 0;
  out[at++] = 0;
  out[at++] = 0;
  out[at++] = 2;
  out[at++] = 0x10;
  out[at++] = 0x02;
  out[at++] = 4;
  out[at++] = static_cast<uint8_t>(addr_len);
  uint8_t* a = out + at;
  b_packb(0, a, 0, 1);
  b_packb(0, a, 1, 1);
  b_packb(digits, a, 2, 8);
  // Digits start at bit 10, after the flags and the count, so digit 0 fills bits 10 to 13 and
  // digit 1 bits 14 to 17.
  for (uint32_t i = 0; i < digits; ++i) b_packb(dtmf[i], a, 10 + 4 * i, 4);
  at += addr_len;
  out[at++] = 8;
  out[at++] = static_cast<uint8_t>(bearer_len);
  out[at++] = 0;  // message identifier
  out[at++] = 3;
  out[at++] = 0x23;
  out[at++] = 0xBB;
  out[at++] = 0x50;
  out[at++] = 1;  // user data
  out[at++] = static_cast<uint8_t>(user_len);
  uint8_t* u = out + at;
  b_packb(2, u, 0, 5);
  b_packb(static_cast<uint8_t>(chars), u, 5, 8);
  // Characters are cut to 7 bits and packed without gaps from bit 13: the first fills bits 13 to
  // 19, the second 20 to 26.
  for (size_t i = 0; i < chars; ++i) b_packb(static_cast<uint8_t>(text[i] & 0x7F), u, static_cast<uint32_t>(13 + 7 * i), 7);
  at += user_len;
  return at;
}

// Tests switch the module back off between cases.
void Modemkit_Reset_SMS_Module() { g_sms_enabled.store(false); }

extern "C" {

MODEMKIT_API int EnableSMSModule(int enable) {
  if (!Loader_Started()) return 201;
  if (Diag_Set_Log_Mask(kWMSLogCode, enable != 0) != kMKSuccess) return 204;
  // The flag follows the log mask: if the card refuses the mask, the module stays in its previous
  // state.
  g_sms_enabled.store(enable != 0);
  return 0;
}

MODEMKIT_API int IsSMSEnabled(char* enabled) {
  if (!Loader_Started()) return 201;
  if (enabled == nullptr) return 209;
  *enabled = sms_on() ? 1 : 0;
  return 0;
}

MODEMKIT_API int SendSimpleSMSMessage(const char* text, const char* destination) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  if (text == nullptr || destination == nullptr) return 209;
  if (strnlen(text, kSimpleMessageSize + 1) > kSimpleMessageSize) return 210;
  std::unique_ptr<uint8_t[]> msg(new (std::nothrow) uint8_t[kSimpleMessageSize]);
  if (!msg) return 205;
  // A destination that is not DTMF digits, or a message beyond the buffer, is refused.
  size_t n = Build_Simple_SMS(text, destination, msg.get(), kSimpleMessageSize);
  // The buffer limit can apply before the 160-character one. With a ten-digit destination, 154
  // characters encode to exactly 160 bytes, and 155 are refused.
  if (n == 0) return 210;
  return SendSMS(msg.get(), static_cast<uint32_t>(n));
}

// On success with a count above zero, the caller receives two parallel malloc arrays, where entry
// i of each describes the same message, and must release them with free. With a count of zero
// neither pointer is written.
MODEMKIT_API int GetSMSIndexList(int** indexes, int** tags, unsigned char* count) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  if (indexes == nullptr || tags == nullptr || count == nullptr) return 210;
  uint8_t txn = 0;
  uint32_t n = 0;
  WMS_Msg_Entry* list = nullptr;
  if (WMSDiag_GetMsgList(&txn, &n, &list) != kMKSuccess) return 204;
  // The list handed back by the card layer belongs to this function, and this owner deletes it on
  // each return below.
  std::unique_ptr<WMS_Msg_Entry[]> owned(list);
  if (n > 255) n = 255;  // the count output is one byte
  *count = static_cast<unsigned char>(n);
  if (n == 0) return 0;
  int* ix = static_cast<int*>(std::malloc(n * sizeof(int)));
  int* tg = static_cast<int*>(std::malloc(n * sizeof(int)));
  if (ix == nullptr || tg == nullptr) {
    std::free(ix);
    std::free(tg);
    *indexes = nullptr;
    *tags = nullptr;
    return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    ix[i] = static_cast<int>(list[i].index);
    tg[i] = static_cast<int>(list[i].tag);
  }
  *indexes = ix;
  *tags = tg;
  return 0;
}

MODEMKIT_API int GetSMS(int index, uint8_t* bytes, uint32_t* length) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  if (bytes == nullptr || length == nullptr) return 209;
  // A missing message gives 601 and a failed query 204; the delete and tag calls answer 601 for
  // both.
  int r = check_index(index, 601, 204);
  if (r != 0) return r;
  std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[kWorkArea]());
  if (!area) return 205;
  uint8_t txn = 0;
  uint32_t got = 0;
  if (WMSDiag_ReadMsg(&txn, static_cast<uint32_t>(index), area.get(), kWorkArea, &got) != kMKSuccess) return 204;
  // A reply shorter than the record head can't be read as a record, so it is rejected before the
  // cast below.
  if (got < kWMSRecordHead) return 204;
  // The caller's *length is the capacity of its buffer.
  uint32_t count = 0;
  Modemkit_Status st = wms_ts_encode_CDMA_tl(reinterpret_cast<const WMS_TS_Record*>(area.get()), got, *length,
                                             bytes, &count);
  if (st == kMKBufferTooSmall) {
    *length = count;
    return 206;
  }
  if (st != kMKSuccess) return 204;
  *length = count;
  return 0;
}

// Turns transport-layer bytes into the card's record format and sends that. SendSimpleSMSMessage
// ends here too, so both routes share the decoding step.
MODEMKIT_API int SendSMS(const uint8_t* bytes, uint32_t count) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  if (bytes == nullptr || count == 0) return 209;
  std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[kWMSCardHead + kWorkArea]());
  if (!area) return 210;
  // The record is decoded behind kWMSCardHead zeroed bytes, so the head and the record form one
  // block that is sent without another copy. The size sent therefore includes the head.
  auto* rec = reinterpret_cast<WMS_TS_Record*>(area.get() + kWMSCardHead);
  uint32_t size = 0;
  Modemkit_Status st = wms_ts_decode_CDMA_tl(bytes, count, rec, kWorkArea, &size);
  if (st != kMKSuccess) return 204;  // not a message the card can send
  uint8_t txn = 0;
  return WMSDiag_SendWriteCmd(&txn, area.get(), static_cast<uint32_t>(kWMSCardHead + size)) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int DeleteSMS(int index) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  int r = check_index(index, 601, 601);
  if (r != 0) return r;
  uint8_t txn = 0;
  return WMSDiag_ClearMsg(&txn, static_cast<uint32_t>(index)) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int DeleteAllSMS(void) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  uint8_t txn = 0;
  return WMSDiag_ClearAllMsgs(&txn) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int EditMobileTerminatedMsgStatus(int index, int tag) {
  if (!Loader_Started()) return 201;
  if (!sms_on()) return 222;
  int r = check_index(index, 601, 601);
  if (r != 0) return r;
  uint8_t txn = 0;
  return WMSDiag_SetMessageTag(&txn, static_cast<uint32_t>(index), tag != 0) == kMKSuccess ? 0 : 204;
}

}  // extern "C"
