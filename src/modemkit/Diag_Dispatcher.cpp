/*
 * Sorts the card's payloads by their first byte: 0x60 is walked as events, 0x10 is decoded as a
 * log packet, 0x79 is dropped, and the rest is queued as a reply while a request is in progress.
 * Events turn into host callbacks and activation state; log packets feed the field-test table,
 * finger callbacks and GPS values. Activation state and the field-test table each have their own
 * mutex. The mask commands at the end wait in Diag_Request for replies that Process_Diag_Response
 * queues, so they must not run on the thread that feeds it.
 */
#include "modemkit/Diag_Dispatcher.h"
#include "foundation/ByteOrder.h"
#include "modemkit/Diag_Replies.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>






// The table is one flat block in which entry n starts at n * kFieldTestEntrySize. A bad index or
// null text is ignored, and snprintf cuts a long text to the entry and still terminates it.
void Field_Test_Set_Entry(int index, const char* text) {
  if (index < 0 || index >= kFieldTestEntryCount || text == nullptr) return;
  // The mutex is recursive, so a caller that already holds it may set entries.
  std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
  if (Card().field_test.values == nullptr) return;
  char* entry = Card().field_test.values + static_cast<size_t>(index) * kFieldTestEntrySize;
  std::snprintf(entry, kFieldTestEntrySize, "%s", text);
}

namespace {

bool field_testing() { return Card().field_test.enabled.load(); }

std::string fmt_int(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld", v);
  return b;
}

// Strength of a pilot or finger in dB, two decimals.
std::string fmt_strength(uint16_t s) {
  char b[32];
  // The raw value counts in units of 1/512: 512 gives 0.00, 256 gives -3.01. Zero is handled apart
  // because its logarithm is minus infinity; it prints as 0.00 too.
  double v = s == 0 ? 0.0 : 10.0 * std::log10(static_cast<double>(s) / 512.0);
  std::snprintf(b, sizeof b, "%.2lf ", v);
  return b;
}

void raise_value(uint16_t type, uint16_t code, uint32_t value) { Raise_Callback(type, code, value, nullptr); }

// ---- events ----

void handle_activation_byte(uint8_t b) {
  // Translates the event's byte into the code the host gets, for example 6 into 7 and 10 into 2.
  // An unlisted byte, such as 8, returns before any state changes or callback.
  int code;
  switch (b) {
    case 1: code = 0; break;
    case 4: code = 4; break;
    case 5: code = 5; break;
    case 6: code = 7; break;
    case 7: code = 8; break;
    case 10: code = 2; break;
    case 11: code = 3; break;
    case 12: code = 9; break;
    case 13: code = 10; break;
    case 14: code = 11; break;
    case 15: code = 12; break;
    default: return;
  }
  // Just 14 and 15 touch the shared state. Both count a signal and wake the waiters, but 14 alone
  // marks success. The change is made under the mutex so that a waiter checking the state cannot
  // miss it.
  if (b == 14) {
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    Card().activation.successful = true;
    ++Card().activation.signals;
    Card().activation_cond.notify_all();
  } else if (b == 15) {
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    ++Card().activation.signals;
    Card().activation_cond.notify_all();
  }
  // Raised with the activation mutex already released, because host code runs inside the callback
  // and could otherwise block on that mutex.
  raise_value(kModemkitCallbackActivation, static_cast<uint16_t>(code), 0);
}

// The data is a kind byte followed by a little-endian 32-bit value, hence the minimum of five
// bytes.
void handle_activation_long(const uint8_t* d, size_t n) {
  if (n < 5) return;
  uint8_t kind = d[0];
  uint32_t value = fnd::getLE32(d + 1);
  int code = -1;
  {
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    switch (kind) {
      case 2:
        // Kind 5 counts failures and kind 2 consults the count. After failures 1 and 2 a kind 2
        // still reports 0; once three are counted it reports 15 and finalises the activation as
        // unsuccessful.
        if (Card().activation.failures < 3) {
          code = 0;
        } else {
          Card().activation.finalised = true;
          Card().activation.successful = false;
          code = 15;
        }
        break;
      case 5:
        ++Card().activation.failures;
        code = 14;
        break;
      case 7: code = 0; break;
      case 11:
        // Kind 11 finalises the activation whatever its value: zero means success and code 11,
        // anything else code 12. Waiters are woken in both cases.
        Card().activation.finalised = true;
        if (value == 0) {
          Card().activation.successful = true;
          code = 11;
        } else {
          code = 12;
        }
        ++Card().activation.signals;
        Card().activation_cond.notify_all();
        break;
      default: return;
    }
  }
  // The starting value -1 never gets here, since unlisted kinds have returned and the listed ones
  // set a code.
  raise_value(kModemkitCallbackActivation, static_cast<uint16_t>(code), 0);
}

void handle_oma(const uint8_t* d, size_t n) {
  // Twelve bytes are needed because the 32-bit value occupies bytes 8 to 11.
  if (n < 12 || Card().callbacks[kModemkitCallbackOMADM].load() == nullptr) return;
  uint8_t state = d[1];
  uint16_t kind = fnd::getLE16(d + 4);
  uint32_t value = fnd::getLE32(d + 8);
  if (state > 12) return;
  if (state == 5) {
    // State 5 reports the low byte of the value under code 31, and just for kind 1; the other
    // states below 12 report the state number itself under that code.
    if (kind != 1) return;
    raise_value(kModemkitCallbackOMADM, 31, value & 0xFF);
  } else if (state == 12) {
    // State 12 yields 33 for kind 4 with value 7 or 9, and 32 for kind 5. Other combinations raise
    // nothing.
    if (kind == 4 && (value == 7 || value == 9))
      raise_value(kModemkitCallbackOMADM, 33, 0);
    else if (kind == 5)
      raise_value(kModemkitCallbackOMADM, 32, 0);
  } else {
    raise_value(kModemkitCallbackOMADM, 31, state);
  }
}

void walk_events(const uint8_t* p, size_t len) {
  if (len < 3) return;
  // The 16-bit length counts the bytes after the three-byte head, so a length of 10 ends the
  // events at offset 13.
  size_t end = 3 + static_cast<size_t>(fnd::getLE16(p + 1));
  if (end > len) end = len;  // never past the packet
  size_t off = 3;
  while (off + 2 <= end) {
    // The low 12 bits are the id, bits 13 and 14 the payload kind, and bit 15 selects a two-byte
    // time instead of eight. 0x212A is id 0x12A with kind 1 and a long time: 2 + 8 + 1 = 11 bytes.
    uint16_t hdr = fnd::getLE16(p + off);
    uint16_t id = hdr & 0x0FFF;
    int kind = (hdr >> 13) & 3;
    bool short_ts = (hdr & 0x8000) != 0;
    size_t data_off = off + 2 + (short_ts ? 2 : 8);
    size_t data_len;
    size_t size;
    // Kind 3 puts a length byte before its data, and that byte must itself lie inside the packet.
    // Kinds 0 to 2 are the data length.
    if (kind == 3) {
      if (data_off + 1 > end) return;
      data_len = p[data_off];
      ++data_off;
      size = data_off + data_len - off;
    } else {
      data_len = static_cast<size_t>(kind);
      size = data_off + data_len - off;
    }
    if (off + size > end) return;  // truncated event
    const uint8_t* d = p + data_off;
    switch (id) {
      case 0x12A: raise_value(kModemkitCallbackSMS, 30, 0); break;
      case 0xA00:
        // The kind check also guards the read: with kind 0 there is no data, and d may point at
        // the end of the packet.
        if (kind == 1) handle_activation_byte(d[0]);
        break;
      case 0xA02:
        if (kind == 3) handle_activation_long(d, data_len);
        break;
      case 0xA05:
        if (kind == 3 && data_len >= 3 && Card().callbacks[kModemkitCallbackWirelessState].load())
          raise_value(kModemkitCallbackWirelessState, (d[1] != 0 && d[2] == 0) ? 22 : 23, 0);
        break;
      case 0xA0E:
        // Id 0xA0E is handled just on second-generation cards, then shares the path of 0xA0F,
        // which has no such condition.
        if (!Card().capabilities().second_generation) break;
        [[fallthrough]];
      case 0xA0F:
        if (kind == 3) handle_oma(d, data_len);
        break;
      case 0xA11:
        if (kind == 1 && !short_ts) raise_value(kModemkitCallbackEventA11, d[0] == 1 ? 38 : 37, 0);
        break;
      default: break;
    }
    off += size;
  }
}

// ---- log packets ----

void finger_report(uint16_t code, const uint8_t* P, size_t n) {
  // The pointer is loaded once, so clearing the callback from another thread cannot turn it null
  // between this test and the call below.
  Modemkit_Callback cb18 = Card().callbacks[kModemkitCallbackFinger].load();
  if (cb18 == nullptr) {
    if (Card().callbacks[kModemkitCallbackError].load()) raise_value(kModemkitCallbackError, 36, 219);
    return;
  }
  uint16_t cbcode;
  size_t count;
  std::unique_ptr<uint16_t[]> pn;
  if (code == 0x1019) {
    // Four 16-bit offsets start at byte 29, so the last one ends at 29 + 8 = 37.
    if (n < 37) return;
    cbcode = 34;
    count = 4;
    pn.reset(new (std::nothrow) uint16_t[4]);
    if (!pn) return;
    for (int i = 0; i < 4; ++i) pn[i] = fnd::getLE16(P + 29 + 2 * i);
  } else if (code == 0x108A) {
    if (n < 10) return;
    cbcode = 35;
    count = P[9];
    // Entries of 14 bytes follow a ten-byte head; three fingers need 10 + 42 = 52 bytes. A packet
    // too short for its own count is rejected whole.
    if (count == 0 || 10 + 14 * count > n) return;
    pn.reset(new (std::nothrow) uint16_t[count]);
    if (!pn) return;
    for (size_t i = 0; i < count; ++i) pn[i] = fnd::getLE16(P + 10 + 14 * i);
  } else {
    return;
  }
  std::unique_ptr<uint8_t[]> slots(new (std::nothrow) uint8_t[8 * count]());
  if (!slots) return;
  Modemkit_Finger_Callback_Record rec{};
  rec.version = 1;
  rec.callbackType = kModemkitCallbackFinger;
  rec.code = cbcode;
  rec.count = static_cast<uint8_t>(count);
  // The record only borrows both arrays. They are freed when this function returns, so the host
  // has to copy what it wants to keep.
  rec.pnOffsets = pn.get();
  rec.slots = slots.get();
  cb18(reinterpret_cast<Modemkit_Callback_Record*>(&rec));
}

void log_drc(const uint8_t* P, size_t n) {
  if (n < 2) return;
  uint8_t drc = P[1] & 0x0F;
  // Entry 50 is rewritten just when the low four bits differ from the last stored value, which
  // saves formatting the same text for repeated packets.
  if (drc == Card().field_test.mac_index.load()) return;
  Card().field_test.mac_index.store(drc);
  char b[96];
  std::snprintf(b, sizeof b, "Pilot: %d DRC: %d MAC: %d", 0, drc, Card().field_test.last_mac_index.load());
  Field_Test_Set_Entry(50, b);
}

void log_uati(const uint8_t* P, size_t n) {
  if (n < 31) return;
  if ((P[11] & 0x7F) != 15 || P[12] != 1) return;
  std::string hex;
  for (int k = 0; k < 16; ++k) {
    uint8_t v = 0;
    for (int j = 0; j < 8; ++j) {
      // The 16 bytes start in the middle of a byte, at bit 20 counted from P[12]. With P[14] =
      // 0x3A and P[15] = 0xB0 the first one is 0xAB. The last bit, 147, lies in P[30], hence the
      // minimum of 31 bytes.
      size_t bit = 20 + 8 * static_cast<size_t>(k) + static_cast<size_t>(j);
      uint8_t byte = P[12 + bit / 8];
      v = static_cast<uint8_t>((v << 1) | ((byte >> (7 - bit % 8)) & 1));
    }
    char b[4];
    std::snprintf(b, sizeof b, "%02x", v);
    hex += b;
  }
  Field_Test_Set_Entry(84, hex.c_str());
}

void log_hdr_fingers(const uint8_t* P, size_t n) {
  if (n < 10) return;
  size_t count = P[9];
  Field_Test_Set_Entry(69, fmt_int(static_cast<long>(count)).c_str());
  std::string list;
  // The list stops at the last complete entry, while entry 69 above shows the count the packet
  // claims, so the two can differ.
  for (size_t i = 0; i < count && 10 + 14 * (i + 1) <= n; ++i) {
    const uint8_t* r = P + 10 + 14 * i;
    uint16_t pn = fnd::getLE16(r);
    list += pn == 0xFFFF ? std::string("0:") : fmt_int(pn) + ":";
    list += fmt_strength(fnd::getLE16(r + 6));
  }
  Field_Test_Set_Entry(71, list.c_str());
}

void hdr_set(const uint8_t* P, size_t n, size_t start, size_t count, size_t max, int pn_entry,
             int strength_entry, int channel_entry) {
  std::string pns, strengths, channels;
  for (size_t i = 0; i < count && i < max; ++i) {
    size_t r = start + 10 * i;
    if (r + 10 > n) break;
    pns += fmt_int(fnd::getLE16(P + r)) + " ";
    strengths += fmt_strength(fnd::getLE16(P + r + 2));
    if (channel_entry >= 0) {
      // The channel has 11 bits: the low three bits of the second byte above the whole first byte.
      // Bytes 0x2C, 0x1A give 0x200 | 0x2C = 556.
      long ch = ((P[r + 5] << 8) & 0x7FF) | P[r + 4];
      channels += fmt_int(ch) + " ";
    }
  }
  Field_Test_Set_Entry(pn_entry, pns.c_str());
  Field_Test_Set_Entry(strength_entry, strengths.c_str());
  if (channel_entry >= 0) Field_Test_Set_Entry(channel_entry, channels.c_str());
}

void log_hdr_sets(const uint8_t* P, size_t n) {
  if (n < 11) return;
  size_t active = P[1], candidate = P[6], neighbour = P[8];
  Field_Test_Set_Entry(72, fmt_int(static_cast<long>(active)).c_str());
  Field_Test_Set_Entry(80, fmt_int(static_cast<long>(candidate)).c_str());
  Field_Test_Set_Entry(76, fmt_int(static_cast<long>(neighbour)).c_str());
  if (active != 0) {
    hdr_set(P, n, 11, active, 6, 73, 74, -1);
    long ch = ((P[4] << 8) & 0x7FF) | P[3];
    Field_Test_Set_Entry(75, fmt_int(ch).c_str());
  }
  // The sets follow one another in ten-byte entries, so the offsets use the full counts, not the
  // display limits given to hdr_set. Two active pilots and one candidate put the candidates at 31
  // and the neighbours at 41.
  size_t cand_start = 11 + 10 * active;
  if (candidate != 0) hdr_set(P, n, cand_start, candidate, 6, 81, 82, 83);
  size_t neigh_start = cand_start + 10 * candidate;
  if (neighbour != 0) hdr_set(P, n, neigh_start, neighbour, 40, 77, 78, 79);
}

void log_1x_fingers(const uint8_t* P, size_t n) {
  if (n < 20) return;
  Field_Test_Set_Entry(54, fmt_int(P[19]).c_str());
  // Finds the first finger record behind a block of four-byte items, whose number is tripled when
  // P[17] is 0 or 2. With P[17] = 0 and P[18] = 2 the records start at 22 + 4 * 6 = 46.
  size_t first = P[17] == 0xFF ? 20 : 22;
  size_t k = (P[17] == 0 || P[17] == 2) ? static_cast<size_t>(P[18]) * 3 : P[18];
  size_t r = first + 4 * k;
  std::string list;
  for (int f = 0; f < 12 && f < P[19]; ++f) {
    if (r + 6 > n) break;
    list += fmt_int(fnd::getLE16(P + r + 2)) + ":" + fmt_int(P[r + 5]) + " ";
    // Records come in two sizes, told apart by their second byte, so they must be walked in order.
    r += P[r + 1] == 0xFF ? 12 : 64;
  }
  Field_Test_Set_Entry(56, list.c_str());
}

void log_service_options(const uint8_t* P, size_t n) {
  if (n < 10) return;
  size_t count = P[7];
  if (count == 0) return;
  uint8_t flags = P[6];
  // Flag bits announce optional blocks ahead of the records. Flags 5 sets bits 0 and 2, so the
  // first record starts at 10 + 2 + 7 = 19.
  size_t r = 10;
  if (flags & 1) r += 2;
  if (flags & 2) r += 2;
  if (flags & 4) r += 7;
  if (flags & 8) r += 7;
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    if (r + 9 > n) break;
    uint16_t so = fnd::getBE16(P + r + 1);
    if (!list.empty()) list += " ";
    list += fmt_int(so);
    // The record length depends on two counts inside it: 1 and 2 give 81 + 27 = 108 bytes. The
    // bounds check above covers both count bytes.
    r += 81 + 9 * (static_cast<size_t>(P[r + 7]) + P[r + 8]);
  }
  Field_Test_Set_Entry(47, list.c_str());
}

void queue_reply(const uint8_t* payload, uint32_t len) {
  if (!Card().packets.add(payload, len)) return;
  {
    // GetResponse tests packet_ready under this mutex, so setting it here without the lock could
    // lose a wake-up. The packet is already in the list by then.
    std::lock_guard<std::mutex> g(Card().packet_mutex);
    Card().packet_ready = true;
  }
  Card().packet_arrived.notify_all();
}

void handle_log(const uint8_t* p, size_t len) {
  if (len < 8) return;
  uint16_t code = fnd::getLE16(p + 6);
  const uint8_t* P = p + 16;
  size_t n = len > 16 ? len - 16 : 0;
  switch (code) {
    case 0x1019: finger_report(code, P, n); break;
    case 0x1066:
      if (field_testing()) log_drc(P, n);
      break;
    case 0x1068:
      if (field_testing() && n >= 79) Field_Test_Set_Entry(88, fmt_int(fnd::getLE16(P + 77)).c_str());
      break;
    case 0x1069:
      if (field_testing() && n >= 13) {
        std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
        for (int i = 0; i < 6; ++i) Card().field_test.power[i] = static_cast<float>(P[1 + 2 * i + 1]);
      }
      break;
    case 0x107C:
      if (field_testing()) log_uati(P, n);
      break;
    case 0x108A:
      finger_report(code, P, n);
      if (field_testing()) log_hdr_fingers(P, n);
      break;
    case 0x108B:
      finger_report(code, P, n);
      if (field_testing()) log_hdr_sets(P, n);
      break;
    case 0x10C4:
      finger_report(code, P, n);
      if (field_testing()) log_1x_fingers(P, n);
      break;
    case 0x10C5:
      if (field_testing()) log_service_options(P, n);
      break;
    case 0x1154:
      if (n >= 177 && P[0] == 1 && (P[17] & 0x40) == 0 && fnd::getLE16(P + 19) == 0)
        Card().gps.satellite_count.store(P[176]);
      Card().gps.got_valid_fix.store(true);
      break;
    case 0x1160: {
      bool waiting;
      {
        std::lock_guard<std::mutex> g(Card().sms_read_mutex);
        waiting = Card().waiting_sms_read;
      }
      // The whole packet is queued, not just its body, because scan_packets looks for the log code
      // at offset 6.
      if (waiting && Card().send_in_process.load()) queue_reply(p, static_cast<uint32_t>(len));
      break;
    }
    case 0x137C: Card().gps.got_valid_fix.store(true); break;
    case 0x1385:
      if (n >= 6) {
        uint8_t count = 0;
        // Counts the 16-byte entries, starting at byte 21, whose first byte is 4, and stops where
        // the packet ends even if P[5] claims more.
        for (size_t k = 0; k < P[5]; ++k) {
          size_t at = 21 + 16 * k;
          if (at >= n) break;
          if (P[at] == 4) ++count;
        }
        Card().gps.satellite_count.store(count);
      }
      break;
    default: break;
  }
}

}  // namespace

int Process_Diag_Response(const uint8_t* payload, uint32_t len) {
  if (payload == nullptr || len == 0) return 0;
  switch (payload[0]) {
    case 0x60: walk_events(payload, len); break;
    case 0x79: break;
    case 0x10: handle_log(payload, len); break;
    default:
      // A reply that arrives with no request in progress is dropped, so it cannot pile up in the
      // list.
      if (Card().send_in_process.load()) queue_reply(payload, len);
      break;
  }
  return 0;
}

// ---- event and log control ----

Modemkit_Status Diag_Event_Report(bool on) {
  uint8_t req[2] = {0x60, static_cast<uint8_t>(on ? 1 : 0)};
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, 2, 0x60, 1, reply);
  if (st != kMKSuccess) return st;
  return (!reply.empty() && reply[0] == 0x60) ? kMKSuccess : kMKBadReply;
}

// Changes one bit by reading the card's mask, editing it and writing it all back. These are two
// separate exchanges, so callers must not change log codes from two threads at once. Code 0x1066
// is byte 12, bit 6.
Modemkit_Status Diag_Set_Log_Mask(uint16_t code, bool on) {
  constexpr size_t kMaskBytes = 113;
  uint8_t mask[kMaskBytes] = {};
  if (code != 0xFFFF) {
    // 113 bytes hold 904 bits, so the accepted codes run from 0x1000 to 0x1387.
    if (code < 0x1000 || static_cast<size_t>(code - 0x1000) / 8 >= kMaskBytes) return kMKBadArgument;
    uint8_t req[67] = {};
    req[0] = 0x73;
    fnd::putLE32(req + 4, 4);
    fnd::putLE32(req + 8, 1);
    std::vector<uint8_t> reply;
    Modemkit_Status st = Diag_Request(req, sizeof req, 0x73, 15, reply);
    // The mask fills bytes 20 to 132 of the reply. If it cannot be read, nothing is written, as
    // writing the zeroed local mask would switch off the other codes.
    if (st != kMKSuccess || reply.size() < 20 + kMaskBytes || fnd::getLE32(&reply[8]) != 0) return kMKFailure;
    std::memcpy(mask, &reply[20], kMaskBytes);
    size_t byte = static_cast<size_t>(code - 0x1000) / 8;
    uint8_t bit = static_cast<uint8_t>(1u << (code & 7));
    if (on)
      mask[byte] |= bit;
    else
      mask[byte] &= static_cast<uint8_t>(~bit);
  }
  uint8_t req[16 + kMaskBytes] = {};
  req[0] = 0x73;
  fnd::putLE32(req + 4, 3);
  fnd::putLE32(req + 8, 1);
  fnd::putLE32(req + 12, 902);
  std::memcpy(req + 16, mask, kMaskBytes);
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, sizeof req, 0x73, 15, reply);
  if (st != kMKSuccess) return st;
  return Parse_Log_Mask_Reply(reply);
}

Modemkit_Status Diag_Get_Event_Mask(uint8_t* buffer, uint32_t size, uint32_t* out_len) {
  if (out_len == nullptr) return kMKBadArgument;
  *out_len = 0;
  if (!Card().capabilities().event_mask) return kMKNotSupported;
  uint8_t req[7] = {0x4B, 250, 22, 0, 0, 0, 0};
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, sizeof req, 0x4B, 5, reply);
  if (st != kMKSuccess) return st;
  Reply_Bytes mask;
  st = Parse_Event_Mask_Reply(reply, mask);
  if (st != kMKSuccess) return st;
  // The length is reported before the buffer is checked, so a caller can pass a null buffer, get
  // kMKBufferTooSmall and learn the size it needs.
  const uint32_t len = static_cast<uint32_t>(mask.size());
  *out_len = len;
  if (buffer == nullptr || size < len) return kMKBufferTooSmall;
  if (len) std::memcpy(buffer, mask.data(), len);
  return kMKSuccess;
}

Modemkit_Status Diag_Set_Event_Mask(const uint8_t* mask, uint32_t count) {
  if (mask == nullptr && count != 0) return kMKBadArgument;
  // The count travels in a 16-bit field, so a larger one would be cut off silently.
  if (count > 0xFFFF) return kMKBadArgument;
  if (!Card().capabilities().event_mask) return kMKNotSupported;
  std::vector<uint8_t> req(7 + count, 0);
  req[0] = 0x4B;
  req[1] = 250;
  fnd::putLE16(&req[2], 22);
  req[4] = 1;
  fnd::putLE16(&req[5], static_cast<uint16_t>(count));
  if (count) std::memcpy(&req[7], mask, count);
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req.data(), static_cast<uint32_t>(req.size()), 0x4B, 5, reply);
  if (st != kMKSuccess) return st;
  return Parse_Event_Mask_Set_Reply(reply);
}

Modemkit_Status Config_Event_Mask(uint32_t event_id, bool on) {
  if (Card().event_mask == nullptr || event_id / 8 >= Card().event_mask_length) return kMKBadArgument;
  uint8_t bit = static_cast<uint8_t>(1u << (event_id & 7));
  if (on)
    Card().event_mask[event_id / 8] |= bit;
  else
    Card().event_mask[event_id / 8] &= static_cast<uint8_t>(~bit);
  return kMKFailure;
}

// Looks at the mask held in memory and does not ask the card. Event 0x12A is byte 37, bit 2; an id
// beyond the mask counts as disabled.
bool IsEventEnabled(uint32_t event_id) {
  if (Card().event_mask == nullptr || event_id / 8 >= Card().event_mask_length) return false;
  return (Card().event_mask[event_id / 8] >> (event_id & 7)) & 1;
}

int enable_port_events(int) { return 1; }
int enable_port_logging(int) { return 1; }
int is_port_event_enabled() { return 1; }
int is_port_logging_enabled() { return 1; }
