/*
 * Converts text messages between a WMS_TS_Record and their bit-packed transport form, and manages
 * the messages stored on the card through diagnostic requests. The record's data area holds
 * address digits, subaddress characters and bearer bytes back to back, so the counts in the record
 * decide where each part begins. Encoding and decoding rest on the bit helpers, which trust the
 * caller for buffer room. The store functions take numbers from one shared transaction counter and
 * mostly go through wms_request; reading a message runs its own exchange because the message
 * arrives in a second packet.
 */
#include "modemkit/WMS_Codec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "modemkit/Diag_Commands.h"
#include "modemkit/Diag_Dispatcher.h"
#include "foundation/ByteOrder.h"

namespace {

uint8_t* data_of(WMS_TS_Record* r) { return reinterpret_cast<uint8_t*>(r) + offsetof(WMS_TS_Record, data); }
const uint8_t* data_of(const WMS_TS_Record* r) {
  return reinterpret_cast<const uint8_t*>(r) + offsetof(WMS_TS_Record, data);
}

std::atomic<uint8_t> g_transaction{0};
// fetch_add hands back the old value, so numbering starts at 0 and goes from 255 back to 0. Being
// atomic, it gives concurrent callers different numbers until it wraps.
uint8_t next_transaction() { return g_transaction.fetch_add(1); }

}  // namespace

// Writes the low len bits of value, highest first, where pos counts bits from the top of buf[0].
// Value 5 with pos 6 and len 3 sets bit 0x02 of byte 0, clears 0x01 and sets 0x80 of byte 1. Zero
// bits are cleared explicitly, so old content is overwritten and neighbouring bits survive. A len
// outside 1 to 8 writes nothing, and the caller must make sure that the bits fit the buffer.
void b_packb(uint8_t value, uint8_t* buf, uint32_t pos, uint32_t len) {
  if (buf == nullptr || len == 0 || len > 8) return;
  for (uint32_t i = 0; i < len; ++i) {
    uint32_t bit = pos + i;
    uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
    if ((value >> (len - 1 - i)) & 1)
      buf[bit / 8] |= mask;
    else
      buf[bit / 8] &= static_cast<uint8_t>(~mask);
  }
}

// The inverse of b_packb. It returns 0 for a null buffer or bad len, which looks the same as a
// field holding 0, so callers check bounds beforehand.
uint8_t b_unpackb(const uint8_t* buf, uint32_t pos, uint32_t len) {
  if (buf == nullptr || len == 0 || len > 8) return 0;
  uint8_t v = 0;
  for (uint32_t i = 0; i < len; ++i) {
    uint32_t bit = pos + i;
    v = static_cast<uint8_t>((v << 1) | ((buf[bit / 8] >> (7 - bit % 8)) & 1));
  }
  return v;
}

void b_packw(uint16_t value, uint8_t* buf, uint32_t pos, uint32_t len) {
  if (len == 0 || len > 16) return;
  // Longer fields are split so that the upper len - 8 bits come first: the 10-bit value 0x2A5 is
  // written as the two bits of 2, then the byte 0xA5.
  if (len > 8) {
    b_packb(static_cast<uint8_t>(value >> 8), buf, pos, len - 8);
    b_packb(static_cast<uint8_t>(value), buf, pos + len - 8, 8);
  } else {
    b_packb(static_cast<uint8_t>(value), buf, pos, len);
  }
}

uint16_t b_unpackw(const uint8_t* buf, uint32_t pos, uint32_t len) {
  if (len == 0 || len > 16) return 0;
  if (len > 8)
    return static_cast<uint16_t>((b_unpackb(buf, pos, len - 8) << 8) | b_unpackb(buf, pos + len - 8, 8));
  return b_unpackb(buf, pos, len);
}

// Packs seven bits per character without gaps and returns the character count. Ten characters take
// 70 bits, so 9 bytes with 2 fill bits. The result 0 means either empty text or a failure, and on
// failure out_bytes and fill_bits are not written.
uint8_t uasmsu_pack_ascii(const char* text, uint8_t* out, size_t capacity, uint8_t* out_bytes, uint8_t* fill_bits) {
  if (text == nullptr || out == nullptr) return 0;
  // Looking one past the limit tells a 255-character text from a longer one without scanning
  // further. 255 is the most the returned byte can express.
  size_t n = strnlen(text, 256);
  if (n > 255) return 0;
  size_t bits = 7 * n;
  size_t bytes = (bits + 7) / 8;
  if (bytes > capacity) return 0;
  std::memset(out, 0, bytes);
  for (size_t i = 0; i < n; ++i) b_packb(static_cast<uint8_t>(text[i] & 0x7F), out, static_cast<uint32_t>(7 * i), 7);
  if (out_bytes) *out_bytes = static_cast<uint8_t>(bytes);
  if (fill_bits) *fill_bits = static_cast<uint8_t>(bytes * 8 - bits);
  return static_cast<uint8_t>(n);
}

// Maps digits and the two symbols to codes 1 to 12, with '0' becoming 10, so "10#" gives 1, 10,
// 12. 255 signals failure, which is why text is limited to 254 characters. out needs one byte per
// character and may be partly filled when a bad character turns up.
uint8_t uasmsu_ascii2dtmf(const char* text, uint8_t* out) {
  if (text == nullptr || out == nullptr) return 255;
  size_t n = strnlen(text, 256);
  if (n > 254) return 255;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    uint8_t d;
    if (c >= '1' && c <= '9')
      d = static_cast<uint8_t>(c - '0');
    else if (c == '0')
      d = 10;
    else if (c == '*')
      d = 11;
    else if (c == '#')
      d = 12;
    else
      return 255;
    out[i] = d;
  }
  return static_cast<uint8_t>(n);
}

// ---- address and subaddress ----

namespace {
// Has to match the fields that wms_ts_cdma_encode_address writes, since buffer sizes are worked
// out from it. Ten digits in 4-bit mode take 2 + 8 + 40 = 50 bits, or 7 bytes; in 8-bit mode with
// number_mode 0 they take 2 + 3 + 4 + 8 + 80 = 97 bits, or 13 bytes.
uint32_t address_bits(const WMS_TS_Record* r) {
  uint32_t bits = 2;
  if (r->digit_mode == 1) {
    bits += 3;
    if (r->number_mode == 0) bits += 4;
  }
  bits += 8 + r->address_count * (r->digit_mode == 1 ? 8u : 4u);
  return bits;
}
}  // namespace

// Returns the bytes written, or 0 on failure. The record's size is not known here, so the caller
// must have made sure that address_count digits really lie in the data area.
size_t wms_ts_cdma_encode_address(const WMS_TS_Record* r, uint8_t* out, size_t capacity) {
  if (r == nullptr || out == nullptr || r->address_count > kWMSMaxDigits) return 0;
  size_t bytes = (address_bits(r) + 7) / 8;
  if (bytes > capacity) return 0;
  // Clearing first leaves the unused bits of the last byte zero.
  std::memset(out, 0, bytes);
  uint32_t pos = 0;
  b_packb(r->digit_mode & 1, out, pos, 1);
  b_packb(r->number_mode & 1, out, pos + 1, 1);
  pos += 2;
  if (r->digit_mode == 1) {
    b_packb(r->number_type, out, pos, 3);
    pos += 3;
    if (r->number_mode == 0) {
      b_packb(r->number_plan, out, pos, 4);
      pos += 4;
    }
  }
  b_packb(static_cast<uint8_t>(r->address_count), out, pos, 8);
  pos += 8;
  const uint8_t* digits = data_of(r);
  uint32_t width = r->digit_mode == 1 ? 8 : 4;
  for (uint32_t i = 0; i < r->address_count; ++i, pos += width) b_packb(digits[i], out, pos, width);
  return bytes;
}

// Checks the remaining bits before reading each field. Digits go to a separate array of at least
// kWMSMaxDigits bytes instead of the record, whose layout is not settled until all counts are
// known. On failure address_count keeps its old value, though the mode fields may already have
// changed.
Modemkit_Status wms_ts_cdma_decode_address(const uint8_t* p, size_t len, WMS_TS_Record* r, uint8_t* digits) {
  if (p == nullptr || r == nullptr || digits == nullptr) return kMKBadArgument;
  size_t bits = len * 8;
  uint32_t pos = 0;
  if (bits < 2) return kMKBadReply;
  r->digit_mode = b_unpackb(p, 0, 1);
  r->number_mode = b_unpackb(p, 1, 1);
  pos = 2;
  r->number_type = 0;
  r->number_plan = 0;
  if (r->digit_mode == 1) {
    if (pos + 3 > bits) return kMKBadReply;
    r->number_type = b_unpackb(p, pos, 3);
    pos += 3;
    if (r->number_mode == 0) {
      if (pos + 4 > bits) return kMKBadReply;
      r->number_plan = b_unpackb(p, pos, 4);
      pos += 4;
    }
  }
  if (pos + 8 > bits) return kMKBadReply;
  uint8_t count = b_unpackb(p, pos, 8);
  pos += 8;
  if (count > kWMSMaxDigits) return kMKBadArgument;
  uint32_t width = r->digit_mode == 1 ? 8 : 4;
  if (pos + width * count > bits) return kMKBadReply;
  for (uint32_t i = 0; i < count; ++i, pos += width) digits[i] = b_unpackb(p, pos, width);
  r->address_count = count;
  return kMKSuccess;
}

// The head is 3 + 1 + 8 = 12 bits, so the characters start in the middle of a byte and the last
// four bits are padding. Three characters take 36 bits, or 5 bytes, which is the 2 + count used
// here.
size_t wms_ts_cdma_encode_subaddress(const WMS_TS_Record* r, uint8_t* out, size_t capacity) {
  if (r == nullptr || out == nullptr || r->subaddress_count > kWMSMaxDigits) return 0;
  size_t bytes = 2 + r->subaddress_count;
  if (bytes > capacity) return 0;
  std::memset(out, 0, bytes);
  b_packb(r->subaddress_type, out, 0, 3);
  b_packb(r->subaddress_odd & 1, out, 3, 1);
  b_packb(static_cast<uint8_t>(r->subaddress_count), out, 4, 8);
  // The characters follow the address digits, so address_count must be right even when only the
  // subaddress is encoded.
  const uint8_t* chars = data_of(r) + r->address_count;
  for (uint32_t i = 0; i < r->subaddress_count; ++i) b_packb(chars[i], out, 12 + 8 * i, 8);
  return bytes;
}

// Follows the same pattern as the address decoder: the count is checked against both the array
// limit and the input before any character is copied.
Modemkit_Status wms_ts_cdma_decode_subaddress(const uint8_t* p, size_t len, WMS_TS_Record* r, uint8_t* digits) {
  if (p == nullptr || r == nullptr || digits == nullptr) return kMKBadArgument;
  size_t bits = len * 8;
  if (bits < 12) return kMKBadReply;
  r->subaddress_type = b_unpackb(p, 0, 3);
  r->subaddress_odd = b_unpackb(p, 3, 1);
  uint8_t count = b_unpackb(p, 4, 8);
  if (count > kWMSMaxDigits) return kMKBadArgument;
  if (12 + 8u * count > bits) return kMKBadReply;
  for (uint32_t i = 0; i < count; ++i) digits[i] = b_unpackb(p, 12 + 8 * i, 8);
  r->subaddress_count = count;
  return kMKSuccess;
}

// ---- messages ----

Modemkit_Status wms_ts_encode_CDMA_tl(const WMS_TS_Record* r, size_t rec_size, uint32_t buf_size, uint8_t* buf,
                                      uint32_t* out_count) {
  if (r == nullptr || buf == nullptr || out_count == nullptr || rec_size < kWMSRecordHead) return kMKBadArgument;
  *out_count = 0;
  const uint8_t* data = data_of(r);
  size_t data_room = rec_size - offsetof(WMS_TS_Record, data);
  if (r->teleservice == 0x10000 || r->teleservice == 0x20000 || r->teleservice == 0x30000 ||
      r->teleservice == 0x40000) {
    // Already encoded: the data area holds the message as it is.
    if (r->bearer_length > data_room) return kMKBadArgument;
    // A buffer that is too small is reported together with the size needed, so a caller can
    // allocate that much and call again.
    if (buf_size < r->bearer_length) {
      *out_count = r->bearer_length;
      return kMKBufferTooSmall;
    }
    std::memcpy(buf, data, r->bearer_length);
    *out_count = r->bearer_length;
    return kMKSuccess;
  }
  // The bearer length is later stored in a single byte, hence the limit of 255.
  if (r->address_count > kWMSMaxDigits || r->subaddress_count > kWMSMaxDigits || r->bearer_length > 255)
    return kMKBadArgument;
  if (static_cast<size_t>(r->address_count) + r->subaddress_count + r->bearer_length > data_room)
    return kMKBadArgument;
  // The exact size of what follows (the size estimate of the original undercounts the parameter
  // heads, which would let a small buffer overflow).
  size_t addr_len = (address_bits(r) + 7) / 8;
  // One byte of message type, four for the teleservice parameter, then the address with its
  // two-byte head. With ten 4-bit digits that is 1 + 4 + 7 + 2 = 14; a 20-byte bearer adds 22 to
  // make 36. A parameter added below must be counted here too, because the writes that follow rely
  // on this check.
  size_t need = 1 + 4 + addr_len + 2;
  if (r->service_category_present) need += 4;
  if (r->subaddress_count) need += 2 + 2 + r->subaddress_count;
  bool reply_option = r->is_destination && r->bearer_reply_requested;
  if (reply_option) need += 3;
  if (r->bearer_length) need += 2 + r->bearer_length;
  if (buf_size < need) {
    *out_count = static_cast<uint32_t>(need);
    return kMKBufferTooSmall;
  }
  size_t at = 0;
  buf[at++] = 0;  // point-to-point
  buf[at++] = 0;
  buf[at++] = 2;
  fnd::putBE16(buf + at, r->teleservice);
  at += 2;
  if (r->service_category_present) {
    buf[at++] = 1;
    buf[at++] = 2;
    fnd::putBE16(buf + at, r->service_category);
    at += 2;
  }
  // The address id carries the direction: 4 for a destination, 2 otherwise. The subaddress ids 5
  // and 3 follow the same rule, and the decoder restores is_destination from the address id.
  buf[at++] = r->is_destination ? 4 : 2;
  buf[at++] = static_cast<uint8_t>(addr_len);
  at += wms_ts_cdma_encode_address(r, buf + at, buf_size - at);
  if (r->subaddress_count) {
    buf[at++] = r->is_destination ? 5 : 3;
    buf[at++] = static_cast<uint8_t>(2 + r->subaddress_count);
    at += wms_ts_cdma_encode_subaddress(r, buf + at, buf_size - at);
  }
  if (reply_option) {
    buf[at++] = 6;
    buf[at++] = 1;
    buf[at++] = 0;
  }
  if (r->bearer_length) {
    buf[at++] = 8;
    buf[at++] = static_cast<uint8_t>(r->bearer_length);
    std::memcpy(buf + at, data + r->address_count + r->subaddress_count, r->bearer_length);
    at += r->bearer_length;
  }
  *out_count = static_cast<uint32_t>(at);
  return kMKSuccess;
}

// Walks the id, length and value parameters after the type byte, gathering address, subaddress and
// bearer outside the record. They are placed in the data area only after the whole message has
// been accepted and its total size is known. On failure the head fields of the record may already
// be altered.
Modemkit_Status wms_ts_decode_CDMA_tl(const uint8_t* bytes, uint32_t length, WMS_TS_Record* r, uint32_t rec_size,
                                      uint32_t* out_size) {
  if (bytes == nullptr || r == nullptr) return kMKBadArgument;
  if (rec_size < length || rec_size < kWMSRecordHead) return kMKBufferTooSmall;
  if (length < 2 || length > 255) return kMKBadArgument;
  uint8_t* data = data_of(r);
  const size_t data_room = rec_size - offsetof(WMS_TS_Record, data);
  uint8_t type = bytes[0];
  bool seen[256] = {};
  bool have_address = false;
  uint8_t address[kWMSMaxDigits] = {}, subaddress[kWMSMaxDigits] = {};
  const uint8_t* bearer = nullptr;
  uint32_t bearer_len = 0;
  r->address_count = 0;
  r->subaddress_count = 0;
  r->service_category_present = 0;
  r->is_destination = 0;
  uint32_t pos = 1;
  while (pos + 2 <= length) {
    uint8_t id = bytes[pos];
    uint8_t plen = bytes[pos + 1];
    if (pos + 2 + plen > length) break;  // not a whole parameter
    const uint8_t* v = bytes + pos + 2;
    uint32_t next = pos + 2 + plen;
    // Only the first parameter with a given id counts; repeats are stepped over.
    if (!seen[id]) {
      seen[id] = true;
      Modemkit_Status st = kMKSuccess;
      switch (id) {
        case 0:
          if (plen != 2) return kMKBadArgument;
          r->teleservice = fnd::getBE16(v);
          break;
        case 1:
          if (plen != 2) return kMKBadArgument;
          r->service_category = fnd::getBE16(v);
          r->service_category_present = 1;
          break;
        case 2:
        case 4:
          st = wms_ts_cdma_decode_address(v, plen, r, address);
          if (st == kMKSuccess) {
            have_address = true;
            r->is_destination = id == 4 ? 1 : 0;
          }
          break;
        case 3:
        case 5: st = wms_ts_cdma_decode_subaddress(v, plen, r, subaddress); break;
        case 6:
          if (plen >= 1) r->reply_sequence = static_cast<uint8_t>(v[0] >> 2);
          next = pos + 3;
          break;
        case 8:
          if (plen != 0) {
            bearer = v;
            bearer_len = plen;
          }
          break;
        default: break;
      }
      if (st != kMKSuccess) return st;
    }
    pos = next;
  }
  // Type 0 has to bring an address and type 1 a service category; other types are refused.
  if (!((type == 0 && have_address) || (type == 1 && r->service_category_present))) return kMKBadArgument;
  // Tested before the copies because together the three parts may exceed the room even when each
  // would fit alone.
  size_t total = static_cast<size_t>(r->address_count) + r->subaddress_count + bearer_len;
  if (total > data_room) return kMKBufferTooSmall;
  std::memcpy(data, address, r->address_count);
  std::memcpy(data + r->address_count, subaddress, r->subaddress_count);
  if (bearer_len) {
    std::memcpy(data + r->address_count + r->subaddress_count, bearer, bearer_len);
    r->decoded_marker = 0;
  }
  r->bearer_length = bearer_len;
  if (out_size) *out_size = static_cast<uint32_t>(kWMSRecordHead + total);
  return kMKSuccess;
}

// ---- message store ----

namespace {

// Fills the five bytes that open a store request. Bytes 5 to 7 stay zero from the caller's
// initialised array, and the request's own fields begin at byte 8.
void wms_head(uint8_t* req, uint16_t command, uint8_t txn) {
  req[0] = 0x4B;
  req[1] = kWMSSubsystem;
  fnd::putLE16(req + 2, command);
  req[4] = txn;
}

// Sends the request and then has the reply checked against it, so a caller sees kMKSuccess only
// when both steps pass.
Modemkit_Status wms_request(const uint8_t* req, uint32_t len, std::vector<uint8_t>& reply) {
  Modemkit_Status st = Diag_Request(req, len, 0x4B, 5, reply);
  if (st != kMKSuccess) return st;
  return Check_Subsystem_Echo(reply, kWMSSubsystem, Reply_Bytes(req, len));
}

}  // namespace

// Writes the head fields into the caller's own rec before copying it, so that buffer is changed by
// the call. rec[0] lands at byte 4 of the request, where wms_head puts the transaction number for
// the other commands.
Modemkit_Status WMSDiag_SendWriteCmd(uint8_t* txn, uint8_t* rec, uint32_t length) {
  if (txn == nullptr || rec == nullptr || length == 0) return kMKBadArgument;
  if (length < kWMSCardHead) return kMKBadArgument;  // the head fields below must fit
  std::vector<uint8_t> req;
  try {
    req.resize(4 + static_cast<size_t>(length));
  } catch (...) {
    return kMKNoMemory;
  }
  uint8_t t = next_transaction();
  rec[0] = t;
  rec[4] = 2;
  rec[5] = 0;
  rec[6] = 1;
  rec[7] = 0;
  fnd::putLE32(rec + 8, 3);
  fnd::putLE32(rec + 12, kWMSMemoryStore);
  req[0] = 0x4B;
  req[1] = kWMSSubsystem;
  fnd::putLE16(&req[2], 0);
  std::memcpy(&req[4], rec, length);
  std::vector<uint8_t> reply;
  Modemkit_Status st = wms_request(req.data(), static_cast<uint32_t>(req.size()), reply);
  *txn = t;
  return st;
}

// Here the index comes before the memory store; the read and tag requests have these two fields
// the other way round.
Modemkit_Status WMSDiag_ClearMsg(uint8_t* txn, uint32_t index) {
  if (txn == nullptr) return kMKBadArgument;
  uint8_t req[16] = {};
  uint8_t t = next_transaction();
  wms_head(req, 1, t);
  fnd::putLE32(req + 8, index);
  fnd::putLE32(req + 12, kWMSMemoryStore);
  std::vector<uint8_t> reply;
  *txn = t;
  return wms_request(req, sizeof req, reply);
}

Modemkit_Status WMSDiag_ClearAllMsgs(uint8_t* txn) {
  if (txn == nullptr) return kMKBadArgument;
  uint8_t req[12] = {};
  uint8_t t = next_transaction();
  wms_head(req, 2, t);
  fnd::putLE32(req + 8, kWMSMemoryStore);
  std::vector<uint8_t> reply;
  *txn = t;
  return wms_request(req, sizeof req, reply);
}

// On success with messages, the caller owns the array and must release it with delete[]. An empty
// store is also kMKSuccess, with count 0 and a null list.
Modemkit_Status WMSDiag_GetMsgList(uint8_t* txn, uint32_t* count, WMS_Msg_Entry** list) {
  if (txn == nullptr || count == nullptr || list == nullptr) return kMKBadArgument;
  *count = 0;
  *list = nullptr;
  uint8_t req[12] = {};
  uint8_t t = next_transaction();
  wms_head(req, 3, t);
  fnd::putLE32(req + 8, kWMSMemoryStore);
  std::vector<uint8_t> reply;
  *txn = t;
  Modemkit_Status st = wms_request(req, sizeof req, reply);
  if (st != kMKSuccess) return st;
  std::vector<WMS_Msg_Entry> parsed;
  try {
    st = Parse_SMS_List_Reply(reply, parsed);
  } catch (const std::bad_alloc&) {
    return kMKNoMemory;
  }
  if (st != kMKSuccess || parsed.empty()) return st;
  WMS_Msg_Entry* entries = new (std::nothrow) WMS_Msg_Entry[parsed.size()];
  if (entries == nullptr) return kMKNoMemory;
  std::copy(parsed.begin(), parsed.end(), entries);
  *count = static_cast<uint32_t>(parsed.size());
  *list = entries;
  return kMKSuccess;
}

// The card answers twice: a short reply that accepts or refuses the request, then a log packet
// with the message itself. txn is set only after acceptance. When record is too small, out_length
// still tells the size needed.
Modemkit_Status WMSDiag_ReadMsg(uint8_t* txn, uint32_t index, uint8_t* record, uint32_t size, uint32_t* out_length) {
  if (txn == nullptr || record == nullptr || out_length == nullptr) return kMKBadArgument;
  *out_length = 0;
  uint8_t req[16 + 2] = {};
  uint8_t t = next_transaction();
  wms_head(req, 4, t);
  fnd::putLE32(req + 8, kWMSMemoryStore);
  fnd::putLE32(req + 12, index);
  // Held to the end of the function, so another holder of this mutex cannot come between the
  // request and its two answers.
  std::lock_guard<std::mutex> w(Card().write_mutex);
  Card().send_in_process.store(true);
  Card().packets.flush_list();
  {
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    // Raised before sending, so that it is already set when the log packet arrives.
    Card().waiting_sms_read = true;
  }
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Write_Req(req, 16);
  if (st == kMKSuccess) st = GetResponse(0x4B, reply, 0, 5);
  if (st == kMKSuccess &&
      (reply.size() < 5 || reply[1] != kWMSSubsystem || fnd::getLE16(&reply[2]) != 4))
    st = kMKBadReply;
  if (st == kMKSuccess && reply[4] != 0) st = kMKSMSReadRefused;
  if (st == kMKSuccess) {
    *txn = t;
    std::vector<uint8_t> log;
    // The second wait is for the log packet, selected by its log code and confirmed from bytes 6
    // and 7.
    st = GetResponse(0x10, log, kWMSLogCode, 10);
    if (st == kMKSuccess && (log.size() < 8 || fnd::getLE16(&log[6]) != kWMSLogCode)) st = kMKSMSWrongLog;
    if (st == kMKSuccess) {
      uint16_t declared = fnd::getLE16(&log[2]);
      // The declared length starts at byte 4 and includes 12 bytes of head, which puts the message
      // at byte 16. A declared 52 means 40 message bytes and needs a packet of at least 56;
      // anything below 12 counts as an empty message.
      uint32_t len = declared >= 12 ? declared - 12u : 0u;
      *out_length = len;
      // The copy is bounded by what the packet really holds as well as by the record area.
      if (len > size)
        st = kMKBufferTooSmall;
      else if (16 + static_cast<size_t>(len) > log.size())
        st = kMKBadReply;
      else
        std::memcpy(record, &log[16], len);
    }
  }
  {
    // Failures above are carried in st instead of returning early, so the flags are lowered and
    // the packet list flushed on those paths too.
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    Card().waiting_sms_read = false;
  }
  Card().send_in_process.store(false);
  Card().packets.flush_list();
  return st;
}

Modemkit_Status WMSDiag_SetMessageTag(uint8_t* txn, uint32_t index, bool read) {
  if (txn == nullptr) return kMKBadArgument;
  uint8_t req[20] = {};
  uint8_t t = next_transaction();
  wms_head(req, 5, t);
  fnd::putLE32(req + 8, kWMSMemoryStore);
  fnd::putLE32(req + 12, index);
  // The tag is 1 for read and 2 for not read.
  fnd::putLE32(req + 16, read ? 1 : 2);
  std::vector<uint8_t> reply;
  *txn = t;
  return wms_request(req, sizeof req, reply);
}

// Fetches the whole list and looks for the index. An unknown index gives kMKSuccess with valid
// false, while an empty store gives kMKSMSEmpty, where there is no list to release.
Modemkit_Status WMSDIAG_IsValidSMSIndex(uint32_t index, bool* valid) {
  if (valid == nullptr) return kMKBadArgument;
  *valid = false;
  uint8_t txn = 0;
  uint32_t count = 0;
  WMS_Msg_Entry* list = nullptr;
  Modemkit_Status st = WMSDiag_GetMsgList(&txn, &count, &list);
  if (st != kMKSuccess) return st;
  if (count == 0) return kMKSMSEmpty;
  for (uint32_t i = 0; i < count; ++i)
    if (list[i].index == index) *valid = true;
  delete[] list;
  return kMKSuccess;
}
