#include "modemkit/NV_Items.h"

#include <cstring>
#include <vector>

#include "modemkit/Diag_Commands.h"
#include "foundation/ByteOrder.h"

namespace {

Modemkit_Status nv_transact(uint8_t cmd, NV_Block* block) {
  if (block == nullptr) return kMKBadArgument;
  uint8_t req[133] = {};
  req[0] = cmd;
  fnd::putLE16(req + 1, block->item);
  std::memcpy(req + 3, block->data, sizeof block->data);
  // status is sent as 0
  std::vector<uint8_t> reply;
  Modemkit_Status st = Diag_Request(req, sizeof req, cmd, 7, reply);
  std::memset(req, 0, sizeof req);  // items may hold secrets
  if (st != kMKSuccess) return st;
  return Parse_NV_Reply(reply, cmd, *block);
}

constexpr int kNoNam = -1;

// Zeroes the block and sets the item (and the NAM in data 0).
void prepare(NV_Block& b, uint16_t item, int nam) {
  std::memset(&b, 0, sizeof b);
  b.item = item;
  if (nam >= 0) b.data[0] = static_cast<uint8_t>(nam);
}

Modemkit_Status finish(Modemkit_Status st, const NV_Block& b, uint16_t* nv_status) {
  if (st != kMKSuccess) return st;
  if (nv_status) *nv_status = b.status;
  return b.status != 0 ? kMKNVStatus : kMKSuccess;
}

Modemkit_Status read_item(uint16_t item, int nam, NV_Block& b, uint16_t* nv_status) {
  prepare(b, item, nam);
  return finish(Diag_NV_Read(&b), b, nv_status);
}

Modemkit_Status write_block(NV_Block& b, uint16_t* nv_status) { return finish(Diag_NV_Write(&b), b, nv_status); }

bool bad_nam(uint8_t nam) { return nam > 1; }

// Typed readers and writers of one field.
Modemkit_Status get_u8(uint16_t item, int nam, size_t at, uint8_t* out, uint16_t* nvs, bool flag = false) {
  if (out == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(item, nam, b, nvs);
  if (st == kMKSuccess) *out = flag ? (b.data[at] != 0 ? 1 : 0) : b.data[at];
  return st;
}
Modemkit_Status get_u16(uint16_t item, int nam, size_t at, uint16_t* out, uint16_t* nvs) {
  if (out == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(item, nam, b, nvs);
  if (st == kMKSuccess) *out = fnd::getLE16(b.data + at);
  return st;
}
Modemkit_Status get_u32(uint16_t item, int nam, size_t at, uint32_t* out, uint16_t* nvs) {
  if (out == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(item, nam, b, nvs);
  if (st == kMKSuccess) *out = fnd::getLE32(b.data + at);
  return st;
}
Modemkit_Status set_u8(uint16_t item, int nam, size_t at, uint8_t v, uint16_t* nvs) {
  NV_Block b;
  prepare(b, item, nam);
  b.data[at] = v;
  return write_block(b, nvs);
}
Modemkit_Status set_u16(uint16_t item, int nam, size_t at, uint16_t v, uint16_t* nvs) {
  NV_Block b;
  prepare(b, item, nam);
  fnd::putLE16(b.data + at, v);
  return write_block(b, nvs);
}

// Copies a fixed-width text of the item into the caller's buffer, which must hold it and its NUL.
Modemkit_Status get_text(uint16_t item, size_t at, size_t width, char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr) return kMKBadArgument;
  if (size < width + 1) return kMKBufferTooSmall;
  NV_Block b;
  Modemkit_Status st = read_item(item, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  std::memcpy(buffer, b.data + at, width);
  buffer[width] = '\0';
  return kMKSuccess;
}

// Texts stored as a length at data 0 and up to 127 bytes from data 1.
Modemkit_Status get_counted_text(uint16_t item, char* buffer, size_t size, size_t min_size, uint16_t* nvs) {
  if (buffer == nullptr) return kMKBadArgument;
  if (size < min_size) return kMKBufferTooSmall;
  NV_Block b;
  Modemkit_Status st = read_item(item, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  size_t len = b.data[0];
  if (len > 127) len = 127;
  if (size < len + 1) return kMKBufferTooSmall;
  std::memcpy(buffer, b.data + 1, len);
  buffer[len] = '\0';
  std::memset(&b, 0, sizeof b);
  return kMKSuccess;
}

Modemkit_Status set_counted_text(uint16_t item, const char* text, uint16_t* nvs) {
  if (text == nullptr) return kMKBadArgument;
  NV_Block b;
  prepare(b, item, kNoNam);
  size_t len = strnlen(text, 127);
  b.data[0] = static_cast<uint8_t>(len);
  std::memcpy(b.data + 1, text, len);
  Modemkit_Status st = write_block(b, nvs);
  std::memset(&b, 0, sizeof b);
  return st;
}

// TIA/EIA-95 digit coding: d -> (d - 1) mod 10; decoding by this table.
const char kMinDigits[] = "1234567890";

int min_code(char c) {
  if (c < '0' || c > '9') return -1;
  return (c - '0' + 9) % 10;
}

int min_code3(const char* t) {
  int a = min_code(t[0]), b = min_code(t[1]), c = min_code(t[2]);
  if (a < 0 || b < 0 || c < 0) return -1;
  return 100 * a + 10 * b + c;
}

void min_decode3(uint32_t v, char* out) {
  out[0] = kMinDigits[(v / 100) % 10];
  out[1] = kMinDigits[(v % 100) / 10];
  out[2] = kMinDigits[v % 10];
}

bool model_has_storage_slot() { return Card().capabilities().second_generation; }

}  // namespace

Modemkit_Status Diag_NV_Read(NV_Block* block) { return nv_transact(0x26, block); }
Modemkit_Status Diag_NV_Write(NV_Block* block) { return nv_transact(0x27, block); }

Modemkit_Status nam_pref_mode_get(uint8_t nam, uint16_t* mode, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u16(10, nam, 1, mode, nvs);
}
Modemkit_Status nam_pref_mode_set(uint8_t nam, uint16_t mode, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return set_u16(10, nam, 1, mode, nvs);
}

namespace {
Modemkit_Status channels(uint16_t item, uint8_t nam, uint16_t* a, uint16_t* b, uint16_t* nvs) {
  if (a == nullptr || b == nullptr || bad_nam(nam)) return kMKBadArgument;
  NV_Block blk;
  Modemkit_Status st = read_item(item, nam, blk, nvs);
  if (st != kMKSuccess) return st;
  *a = fnd::getLE16(blk.data + 1);
  *b = fnd::getLE16(blk.data + 3);
  return kMKSuccess;
}
}  // namespace

Modemkit_Status nam_pcdmach_read(uint8_t nam, uint16_t* a, uint16_t* b, uint16_t* nvs) { return channels(20, nam, a, b, nvs); }
Modemkit_Status nam_scdmach_read(uint8_t nam, uint16_t* a, uint16_t* b, uint16_t* nvs) { return channels(21, nam, a, b, nvs); }

Modemkit_Status A_Key_Write(uint8_t nam, const char* akey, uint16_t* nvs) {
  if (akey == nullptr || strnlen(akey, 27) != 26) return kMKErrorReply15;
  if (bad_nam(nam)) return kMKBadArgument;
  NV_Block b;
  prepare(b, 25, nam);
  std::memcpy(b.data + 1, akey, 26);
  Modemkit_Status st = write_block(b, nvs);
  std::memset(&b, 0, sizeof b);
  return st;
}

Modemkit_Status nam_min1_min2_read(uint8_t nam, char* buffer, size_t size) {
  if (buffer == nullptr || bad_nam(nam)) return kMKBadArgument;
  if (size < 10) return kMKBufferTooSmall;
  NV_Block b;
  prepare(b, 33, nam);
  Modemkit_Status st = Diag_NV_Read(&b);
  if (st != kMKSuccess) return kMKBufferTooSmall;
  if (b.status != 0) return kMKNVStatus;
  uint16_t min2 = fnd::getLE16(b.data + 3);
  char text[11] = {};
  min_decode3(min2, text);
  prepare(b, 32, nam);
  st = Diag_NV_Read(&b);
  if (st != kMKSuccess) return st;
  if (b.status != 0) return kMKFailure;
  uint32_t min1 = fnd::getLE32(b.data + 5);
  if (min1 == 0) {
    std::memcpy(text + 3, "0000000", 7);
  } else {
    min_decode3((min1 >> 14) & 0x3FF, text + 3);
    uint32_t thousands = (min1 >> 10) & 0xF;
    text[6] = static_cast<char>('0' + thousands % 10);
    min_decode3(min1 & 0x3FF, text + 7);
  }
  std::memcpy(buffer, text, 10);
  if (size > 10) buffer[10] = '\0';
  return kMKSuccess;
}

Modemkit_Status nam_min1_min2_write(uint8_t nam, char* text) {
  if (text == nullptr || bad_nam(nam) || strnlen(text, 10) != 10) return kMKBadArgument;
  for (int i = 0; i < 10; ++i)
    if (text[i] == ' ') text[i] = '0';
  int min2 = min_code3(text);
  int high = min_code3(text + 3);
  int low = min_code3(text + 7);
  if (min2 < 0 || high < 0 || low < 0 || text[6] < '0' || text[6] > '9') return kMKBadArgument;
  uint32_t thousands = text[6] == '0' ? 10u : static_cast<uint32_t>(text[6] - '0');
  uint32_t min1 = (static_cast<uint32_t>(high) << 14) | (thousands << 10) | static_cast<uint32_t>(low);

  NV_Block b;
  Modemkit_Status st = read_item(33, nam, b, nullptr);
  if (st != kMKSuccess) return st;
  fnd::putLE16(b.data + 3, static_cast<uint16_t>(min2));
  b.status = 0;
  st = write_block(b, nullptr);
  if (st != kMKSuccess) return st;
  st = read_item(32, nam, b, nullptr);
  if (st != kMKSuccess) return st;
  fnd::putLE32(b.data + 5, min1);
  b.status = 0;
  return write_block(b, nullptr);
}

Modemkit_Status nam_hsid_flag_get(uint8_t nam, uint8_t* f, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u8(34, nam, 2, f, nvs, true);
}
Modemkit_Status nam_fsid_flag_get(uint8_t nam, uint8_t* f, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u8(35, nam, 2, f, nvs, true);
}
Modemkit_Status nam_fnid_flag_get(uint8_t nam, uint8_t* f, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u8(36, nam, 2, f, nvs, true);
}
Modemkit_Status nam_accolc_read(uint8_t nam, uint8_t* v, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u8(37, nam, 2, v, nvs);
}
Modemkit_Status nam_accolc_write(uint8_t nam, uint8_t v, uint16_t* nvs) {
  if (nam > 2 || v > 9) return kMKFailure;
  return set_u8(37, nam, 2, v, nvs);
}

Modemkit_Status IsDeviceLocked(uint8_t* locked, uint16_t* nvs) { return get_u8(81, kNoNam, 0, locked, nvs); }

Modemkit_Status lock_code_get(char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr) return kMKBadArgument;
  if (size < 4) return kMKBufferTooSmall;
  NV_Block b;
  Modemkit_Status st = read_item(82, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  std::memcpy(buffer, b.data, 4);
  if (size > 4) buffer[4] = '\0';
  return kMKSuccess;
}

Modemkit_Status change_lock_code(const uint8_t code[4], uint8_t* changed) {
  if (code == nullptr || changed == nullptr) return kMKBadArgument;
  *changed = 0;
  NV_Block b;
  prepare(b, 82, kNoNam);
  std::memcpy(b.data, code, 4);
  Modemkit_Status st = Diag_NV_Write(&b);
  if (st != kMKSuccess) return st;
  *changed = b.status == 0 ? 1 : 0;
  return b.status != 0 ? kMKNVStatus : kMKSuccess;
}

Modemkit_Status auto_lock_flag_get(uint8_t* f, uint16_t* nvs) { return get_u8(83, kNoNam, 0, f, nvs); }
Modemkit_Status auto_lock_flag_set(uint8_t f, uint16_t* nvs) { return set_u8(83, kNoNam, 0, f, nvs); }
Modemkit_Status Enable_Extended_Messages(uint8_t on, uint16_t* nvs) { return set_u8(107, kNoNam, 0, on, nvs); }

Modemkit_Status nam_mcc_read(uint8_t nam, char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr || bad_nam(nam)) return kMKBadArgument;
  if (size < 3) return kMKBufferTooSmall;
  uint16_t v = 0;
  Modemkit_Status st = get_u16(176, nam, 1, &v, nvs);
  if (st != kMKSuccess) return st;
  min_decode3(v, buffer);
  if (size > 3) buffer[3] = '\0';
  return kMKSuccess;
}

Modemkit_Status nam_11_12_read(uint8_t nam, char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr || bad_nam(nam)) return kMKBadArgument;
  if (size < 2) return kMKBufferTooSmall;
  uint8_t v = 0;
  Modemkit_Status st = get_u8(177, nam, 1, &v, nvs);
  if (st != kMKSuccess) return st;
  buffer[0] = kMinDigits[(v / 10) % 10];
  buffer[1] = kMinDigits[v % 10];
  if (size > 2) buffer[2] = '\0';
  return kMKSuccess;
}

Modemkit_Status nam_directory_number_read(uint8_t nam, char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr || bad_nam(nam)) return kMKBadArgument;
  if (size < 11) return kMKBufferTooSmall;
  NV_Block b;
  Modemkit_Status st = read_item(178, nam, b, nvs);
  if (st != kMKSuccess) return st;
  std::memcpy(buffer, b.data + 1, 10);
  buffer[10] = '\0';
  return kMKSuccess;
}

Modemkit_Status nam_directory_number_write(uint8_t nam, const char* digits, uint16_t* nvs) {
  if (digits == nullptr || bad_nam(nam)) return kMKBadArgument;
  size_t len = strnlen(digits, 11);
  if (len > 10) return kMKBadArgument;
  NV_Block b;
  prepare(b, 178, nam);
  std::memcpy(b.data + 1, digits, len);
  return write_block(b, nvs);
}

Modemkit_Status warranty_code_read(char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr) return kMKBadArgument;
  if (size < 5) return kMKBufferTooSmall;
  NV_Block b;
  Modemkit_Status st = read_item(197, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  std::memcpy(buffer, b.data, 5);
  if (size > 5) buffer[5] = '\0';
  return kMKSuccess;
}

Modemkit_Status nam_system_pref_get(uint8_t nam, uint16_t* v, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u16(258, nam, 1, v, nvs);
}

Modemkit_Status nam_home_sid_nid_read(uint8_t nam, uint16_t sids[20], uint16_t nids[20], uint16_t* nvs) {
  if (sids == nullptr || nids == nullptr || bad_nam(nam)) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(259, nam, b, nvs);
  if (st != kMKSuccess) return st;
  for (int i = 0; i < 20; ++i) {
    sids[i] = fnd::getLE16(b.data + 1 + 4 * i);
    nids[i] = fnd::getLE16(b.data + 3 + 4 * i);
  }
  return kMKSuccess;
}

Modemkit_Status nam_home_sid_nid_write(uint8_t nam, const uint16_t* sids, const uint16_t* nids, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  NV_Block b;
  prepare(b, 259, nam);
  for (int i = 0; i < 20; ++i) {
    if (sids) fnd::putLE16(b.data + 1 + 4 * i, sids[i]);
    if (nids) fnd::putLE16(b.data + 3 + 4 * i, nids[i]);
  }
  return write_block(b, nvs);
}

Modemkit_Status nam_lock_flag_get(uint8_t nam, uint8_t* f, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u8(261, nam, 1, f, nvs, true);
}
Modemkit_Status nam_lock_flag_set(uint8_t nam, uint8_t f, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return set_u8(261, nam, 1, f ? 1 : 0, nvs);
}

Modemkit_Status get_mdr_mode(uint8_t* v, uint16_t* nvs) { return get_u8(297, kNoNam, 0, v, nvs); }

Modemkit_Status pkt_orig_string_read(char* buffer, size_t size, uint16_t* nvs) {
  return get_counted_text(298, buffer, size, 0, nvs);
}

Modemkit_Status primary_dns_get(uint32_t* a, uint16_t* nvs) { return get_u32(423, kNoNam, 0, a, nvs); }
Modemkit_Status secondary_dns_get(uint32_t* a, uint16_t* nvs) { return get_u32(424, kNoNam, 0, a, nvs); }
Modemkit_Status get_scrm_enabling_flag(uint8_t* f, uint16_t* nvs) { return get_u8(429, kNoNam, 0, f, nvs); }

Modemkit_Status nam_roam_pref_get(uint8_t nam, uint16_t* v, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return get_u16(442, nam, 1, v, nvs);
}
Modemkit_Status nam_roam_pref_set(uint8_t nam, uint16_t v, uint16_t* nvs) {
  if (bad_nam(nam)) return kMKBadArgument;
  return set_u16(442, nam, 1, v, nvs);
}

Modemkit_Status mip_qcmip_read(uint8_t* v, uint16_t* nvs) { return get_u8(459, kNoNam, 0, v, nvs); }
Modemkit_Status GetMIPPref(uint8_t* v, uint16_t* nvs) { return get_u8(459, kNoNam, 0, v, nvs); }
Modemkit_Status SetMIPPref(uint8_t v, uint16_t* nvs) { return set_u8(459, kNoNam, 0, v, nvs); }
Modemkit_Status mip_retries_read(uint8_t* v, uint16_t* nvs) { return get_u8(460, kNoNam, 0, v, nvs); }
Modemkit_Status mip_retries_write(uint8_t v, uint16_t* nvs) { return set_u8(460, kNoNam, 0, v, nvs); }
Modemkit_Status mip_retry_int_read(uint8_t* v, uint16_t* nvs) { return get_u8(461, kNoNam, 0, v, nvs); }
Modemkit_Status mip_retry_int_write(uint8_t v, uint16_t* nvs) { return set_u8(461, kNoNam, 0, v, nvs); }
Modemkit_Status mip_pre_re_rrq_time_read(uint8_t* v, uint16_t* nvs) { return get_u8(462, kNoNam, 0, v, nvs); }
Modemkit_Status mip_pre_re_rrq_time_write(uint8_t v, uint16_t* nvs) { return set_u8(462, kNoNam, 0, v, nvs); }
Modemkit_Status mip_active_prof_read(uint8_t* v, uint16_t* nvs) { return get_u8(464, kNoNam, 0, v, nvs); }
Modemkit_Status mip_active_prof_write(uint8_t v, uint16_t* nvs) {
  if (v > 5) return kMKBadArgument;
  return set_u8(464, kNoNam, 0, v, nvs);
}

Modemkit_Status mip_gen_user_prof_read(uint8_t profile, Mip_Gen_User_Profile* out, uint16_t* nvs) {
  if (out == nullptr) return kMKBadArgument;
  if (profile > 5) return kMKFailure;
  NV_Block b;
  Modemkit_Status st = read_item(465, profile, b, nvs);
  if (st != kMKSuccess) return st;
  const uint8_t* d = b.data;
  std::memset(out, 0, sizeof *out);
  out->index = d[0];
  out->nai_length = d[1] > 72 ? 72 : d[1];
  std::memcpy(out->nai, d + 2, 72);
  out->mn_ha_spi_set = d[74];
  out->mn_ha_spi = fnd::getLE32(d + 75);
  out->mn_aaa_spi_set = d[79];
  out->mn_aaa_spi = fnd::getLE32(d + 80);
  out->reverse_tunneling = d[84];
  out->home_address = fnd::getLE32(d + 85);
  out->primary_ha_address = fnd::getLE32(d + 89);
  out->secondary_ha_address = fnd::getLE32(d + 93);
  return kMKSuccess;
}

Modemkit_Status mip_gen_user_prof_write(const Mip_Gen_User_Profile* p, uint16_t* nvs) {
  if (p == nullptr || p->index > 5 || p->nai_length > 72) return kMKBadArgument;
  NV_Block b;
  prepare(b, 465, kNoNam);
  uint8_t* d = b.data;
  d[0] = p->index;
  d[1] = p->nai_length;
  std::memcpy(d + 2, p->nai, 72);
  d[74] = p->mn_ha_spi_set;
  fnd::putLE32(d + 75, p->mn_ha_spi);
  d[79] = p->mn_aaa_spi_set;
  fnd::putLE32(d + 80, p->mn_aaa_spi);
  d[84] = p->reverse_tunneling;
  fnd::putLE32(d + 85, p->home_address);
  fnd::putLE32(d + 89, p->primary_ha_address);
  fnd::putLE32(d + 93, p->secondary_ha_address);
  return write_block(b, nvs);
}

Modemkit_Status mip_ss_user_prof_write(const Mip_SS_User_Profile* p, uint16_t* nvs) {
  if (p == nullptr || p->index > 5 || p->mn_ha_length > 16 || p->mn_aaa_length > 16) return kMKBadArgument;
  uint8_t out = 0;
  Modemkit_Status st =
      Diag_Program_Mip_Password(p->index, p->mn_aaa, p->mn_aaa_length, p->mn_ha, p->mn_ha_length, &out);
  if (st != kMKErrorReply13) return st;
  // The firmware lacks the secret command: write the item itself, which needs both secrets.
  if (p->mn_ha_length == 0 || p->mn_aaa_length == 0) return kMKBadArgument;
  NV_Block b;
  prepare(b, 466, kNoNam);
  std::memcpy(b.data, p, sizeof *p);
  st = write_block(b, nvs);
  std::memset(&b, 0, sizeof b);
  return st;
}

Modemkit_Status get_hdramp_address_data(uint8_t out[43], uint16_t* nvs) {
  if (out == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(474, kNoNam, b, nvs);
  if (st == kMKSuccess) std::memcpy(out, b.data, 43);
  return st;
}

Modemkit_Status mip_qc_drs_opt_read(uint8_t* f, uint16_t* nvs) { return get_u8(495, kNoNam, 0, f, nvs, true); }
Modemkit_Status mip_qc_drs_opt_write(uint8_t f, uint16_t* nvs) { return set_u8(495, kNoNam, 0, f ? 1 : 0, nvs); }
Modemkit_Status mip_bis_mn_ha_auth_read(uint8_t* f, uint16_t* nvs) { return get_u8(546, kNoNam, 0, f, nvs, true); }
Modemkit_Status mip_bis_mn_ha_auth_write(uint8_t f, uint16_t* nvs) { return set_u8(546, kNoNam, 0, f ? 1 : 0, nvs); }
Modemkit_Status hybrid_pref_set(uint8_t v, uint16_t* nvs) { return set_u8(562, kNoNam, 0, v, nvs); }
Modemkit_Status mip_rrq_if_tfrk_read(uint8_t* f, uint16_t* nvs) { return get_u8(707, kNoNam, 0, f, nvs, true); }
Modemkit_Status mip_rrq_if_tfrk_write(uint8_t f, uint16_t* nvs) { return set_u8(707, kNoNam, 0, f ? 1 : 0, nvs); }

Modemkit_Status mip_enable_prof_read(uint8_t profile, uint8_t* enabled, uint16_t* nvs) {
  if (enabled == nullptr) return kMKBadArgument;
  if (profile > 5) return kMKFailure;
  return get_u8(714, kNoNam, profile, enabled, nvs, true);
}

Modemkit_Status mip_enable_prof_write(uint8_t profile, uint8_t enabled, uint16_t* nvs) {
  if (profile > 5) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(714, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  b.data[profile] = enabled ? 1 : 0;
  b.status = 0;
  return write_block(b, nvs);
}

Modemkit_Status total_tx_data_count_get(uint32_t* c, uint16_t* nvs) { return get_u32(887, kNoNam, 0, c, nvs); }
Modemkit_Status total_rx_data_count_get(uint32_t* c, uint16_t* nvs) { return get_u32(888, kNoNam, 0, c, nvs); }

namespace {
bool dates_refused() { return !Card().capabilities().activation_dates; }
uint32_t ymd(const uint8_t* p) {
  return static_cast<uint32_t>(fnd::getLE16(p)) * 1000000u + static_cast<uint32_t>(fnd::getLE16(p + 2)) * 10000u +
         fnd::getLE16(p + 4);
}
}  // namespace

Modemkit_Status activation_date_read(uint32_t* date, uint16_t* nvs) {
  if (date == nullptr) return kMKBadArgument;
  if (dates_refused()) return kMKNotSupported;
  NV_Block b;
  if (Card().capabilities().build_nv_items) {
    Modemkit_Status st = read_item(10010, kNoNam, b, nvs);
    if (st == kMKSuccess) *date = ymd(b.data);
    return st;
  }
  return get_u32(927, kNoNam, 27, date, nvs);
}

Modemkit_Status refurbish_date_read(uint32_t* date, uint16_t* nvs) {
  if (date == nullptr) return kMKBadArgument;
  if (dates_refused()) return kMKNotSupported;
  NV_Block b;
  if (Card().capabilities().build_nv_items) {
    Modemkit_Status st = read_item(10009, kNoNam, b, nvs);
    if (st == kMKSuccess) *date = ymd(b.data + 4);
    return st;
  }
  return get_u32(927, kNoNam, 23, date, nvs);
}

Modemkit_Status refurbish_status_read(uint8_t* status, uint16_t* nvs) {
  if (status == nullptr) return kMKBadArgument;
  if (dates_refused()) return kMKNotSupported;
  if (Card().capabilities().build_nv_items) return get_u8(10009, kNoNam, 0, status, nvs);
  return get_u8(927, kNoNam, 19, status, nvs);
}

Modemkit_Status hdr_an_auth_password_get(char* buffer, size_t size, uint16_t* nvs) {
  return get_counted_text(1192, buffer, size, 127, nvs);
}
Modemkit_Status hdr_an_auth_password_set(const char* text, uint16_t* nvs) { return set_counted_text(1192, text, nvs); }
Modemkit_Status hdr_an_auth_user_id_get(char* buffer, size_t size, uint16_t* nvs) {
  return get_counted_text(1194, buffer, size, 127, nvs);
}
Modemkit_Status hdr_an_auth_user_id_set(const char* text, uint16_t* nvs) { return set_counted_text(1194, text, nvs); }

Modemkit_Status ReadFID(char* buffer, size_t size, uint16_t* nvs) {
  if (buffer == nullptr) return kMKBadArgument;
  if (size < 15) return kMKBufferTooSmall;
  NV_Block b;
  Modemkit_Status st = read_item(2002, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  std::memcpy(buffer, b.data, 15);
  if (size > 15) buffer[15] = '\0';
  return kMKSuccess;
}

Modemkit_Status is_gps_smartmode_enabled(uint8_t* f, uint16_t* nvs) { return get_u8(3756, kNoNam, 0, f, nvs, true); }
Modemkit_Status enable_gps_smartmode(uint8_t on, uint16_t* nvs) { return set_u8(3756, kNoNam, 0, on ? 1 : 0, nvs); }

Modemkit_Status diag_activation_ctl_get(uint8_t* control, uint16_t* nvs) {
  if (control == nullptr) return kMKBadArgument;
  if (!Card().capabilities().build_nv_items) return kMKNotOnModel;
  return get_u8(10000, kNoNam, 7, control, nvs);
}

Modemkit_Status is_brisklane_enabled(uint8_t* f, uint16_t* nvs) {
  if (f == nullptr) return kMKBadArgument;
  if (!Card().capabilities().brisklane) return kMKNotOnModel;
  return get_u8(10000, kNoNam, 11, f, nvs, true);
}

Modemkit_Status enable_brisklane(uint8_t on, uint8_t* changed, uint16_t* nvs) {
  if (changed) *changed = 0;
  if (!Card().capabilities().brisklane) return kMKNotOnModel;
  NV_Block b;
  Modemkit_Status st = read_item(10000, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  uint8_t want = on ? 1 : 0;
  if (b.data[11] == want) return kMKSuccess;
  NV_Block w;
  prepare(w, 10000, kNoNam);
  std::memcpy(w.data, b.data, 32);
  w.data[11] = want;
  st = write_block(w, nvs);
  if (st == kMKSuccess && changed) *changed = 1;
  return st;
}

Modemkit_Status is_gps_autostart_enabled(uint8_t* f, uint16_t* nvs) {
  if (f == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(10000, kNoNam, b, nvs);
  if (st == kMKSuccess) *f = b.data[14] & 1;
  return st;
}

Modemkit_Status enable_gps_autostart(uint8_t on, uint16_t* nvs) {
  NV_Block b;
  Modemkit_Status st = read_item(10000, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  if ((b.data[14] != 0) == (on != 0)) return kMKSuccess;
  NV_Block w;
  prepare(w, 10000, kNoNam);
  std::memcpy(w.data, b.data, 32);
  if (on)
    w.data[14] |= 1;
  else
    w.data[14] &= static_cast<uint8_t>(~1);
  return write_block(w, nvs);
}

Modemkit_Status ppp_an_auth_status_get(uint8_t* f, uint16_t* nvs) { return get_u8(10002, kNoNam, 0, f, nvs, true); }
Modemkit_Status pri_checksum_get(uint16_t* c, uint16_t* nvs) { return get_u16(10011, kNoNam, 0, c, nvs); }
Modemkit_Status pri_version_num_get(uint8_t* v, uint16_t* nvs) { return get_u8(10011, kNoNam, 2, v, nvs); }

Modemkit_Status diag_modem_identity_get(uint8_t out[15], uint16_t* nvs) {
  if (out == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(10016, kNoNam, b, nvs);
  if (st == kMKSuccess) std::memcpy(out, b.data, 15);
  return st;
}

Modemkit_Status diag_modem_identity_set(const uint8_t identity[15], uint16_t* nvs) {
  if (identity == nullptr) return kMKBadArgument;
  NV_Block b;
  prepare(b, 10016, kNoNam);
  std::memcpy(b.data, identity, 15);
  return write_block(b, nvs);
}

namespace {
Modemkit_Status interface_bit_get(int bit, uint8_t* f, uint16_t* nvs) {
  if (f == nullptr) return kMKBadArgument;
  uint8_t id[15];
  Modemkit_Status st = diag_modem_identity_get(id, nvs);
  if (st == kMKSuccess) *f = (fnd::getLE16(id + 13) >> bit) & 1;
  return st;
}
Modemkit_Status interface_bit_set(int bit, uint8_t on, uint16_t* nvs, bool skip_when_clear_and_off,
                                  uint8_t* earlier_dm) {
  uint8_t id[15];
  Modemkit_Status st = diag_modem_identity_get(id, nvs);
  if (st != kMKSuccess) return st;
  uint16_t word = fnd::getLE16(id + 13);
  if (earlier_dm) *earlier_dm = (word >> 1) & 1;
  if (skip_when_clear_and_off && !on && !((word >> bit) & 1)) return kMKSuccess;
  if (on)
    word = static_cast<uint16_t>(word | (1u << bit));
  else
    word = static_cast<uint16_t>(word & ~(1u << bit));
  fnd::putLE16(id + 13, word);
  return diag_modem_identity_set(id, nvs);
}
}  // namespace

Modemkit_Status is_dm_interface_enabled(uint8_t* f, uint16_t* nvs) { return interface_bit_get(1, f, nvs); }
Modemkit_Status enable_dm_interface(uint8_t on, uint16_t* nvs) { return interface_bit_set(1, on, nvs, false, nullptr); }
Modemkit_Status is_gps_interface_enabled(uint8_t* f, uint16_t* nvs) { return interface_bit_get(2, f, nvs); }
Modemkit_Status enable_gps_interface(uint8_t on, uint16_t* nvs) {
  uint8_t dm = 0;
  Modemkit_Status st = interface_bit_set(2, on, nvs, false, &dm);
  if (st != kMKSuccess) return st;
  return enable_dm_interface(dm, nvs);
}
Modemkit_Status get_external_memory_card_slot_status(uint8_t* f, uint16_t* nvs) {
  if (!model_has_storage_slot()) return kMKNotOnModel;
  return interface_bit_get(3, f, nvs);
}
Modemkit_Status enable_external_memory_card_slot(uint8_t on, uint16_t* nvs) {
  if (!model_has_storage_slot()) return kMKNotOnModel;
  return interface_bit_set(3, on, nvs, true, nullptr);
}

Modemkit_Status pri_part_num_get(char* buffer, size_t size, uint16_t* nvs) {
  return get_text(10024, 0, 16, buffer, size, nvs);
}

Modemkit_Status diag_autoinstall_enable_get(uint8_t* f, uint16_t* nvs) { return get_u8(10026, kNoNam, 0, f, nvs); }
Modemkit_Status diag_autoinstall_enable_set(uint8_t f, uint16_t* nvs) { return set_u8(10026, kNoNam, 0, f, nvs); }

Modemkit_Status diag_mass_storage_enable_flag_get(uint8_t* f, uint16_t* nvs) {
  if (f == nullptr) return kMKBadArgument;
  if (!Card().capabilities().mass_storage) return kMKNotOnModel;
  return get_u8(10027, kNoNam, 0, f, nvs, true);
}
Modemkit_Status diag_mass_storage_enable_flag_set(uint8_t f, uint16_t* nvs) {
  if (!Card().capabilities().mass_storage) return kMKNotOnModel;
  return set_u8(10027, kNoNam, 0, f ? 1 : 0, nvs);
}
Modemkit_Status diag_autoinstall_disable_timeout_get(uint8_t* v, uint16_t* nvs) { return get_u8(10032, kNoNam, 0, v, nvs); }
Modemkit_Status diag_autoinstall_disable_timeout_set(uint8_t v, uint16_t* nvs) { return set_u8(10032, kNoNam, 0, v, nvs); }

Modemkit_Status diag_oma_config_get(OMA_Config* out, uint16_t* nvs) {
  if (out == nullptr) return kMKBadArgument;
  NV_Block b;
  Modemkit_Status st = read_item(10033, kNoNam, b, nvs);
  if (st != kMKSuccess) return st;
  out->dm_enabled = b.data[0] ? 1 : 0;
  out->prl_update_enabled = b.data[1] ? 1 : 0;
  out->flag2 = b.data[2] ? 1 : 0;
  out->value3 = b.data[3];
  out->value4 = fnd::getLE16(b.data + 4);
  return kMKSuccess;
}

Modemkit_Status diag_oma_config_set(const OMA_Config* c, uint16_t* nvs) {
  if (c == nullptr) return kMKBadArgument;
  NV_Block b;
  prepare(b, 10033, kNoNam);
  b.data[0] = c->dm_enabled;
  b.data[1] = c->prl_update_enabled;
  b.data[2] = c->flag2;
  b.data[3] = c->value3;
  fnd::putLE16(b.data + 4, c->value4);
  return write_block(b, nvs);
}

Modemkit_Status IsDeviceActivated(uint8_t nam, bool* activated) {
  if (activated == nullptr) return kMKBadArgument;
  *activated = false;
  char mdn[11] = {}, min[11] = {};
  Modemkit_Status st = nam_directory_number_read(nam, mdn, sizeof mdn);
  if (st != kMKSuccess) return st;
  st = nam_min1_min2_read(nam, min, sizeof min);
  if (st != kMKSuccess) return st;
  auto ok = [](const char* t) { return std::strlen(t) > 5 && std::strncmp(t, "000000", 6) != 0; };
  *activated = ok(mdn) && ok(min);
  return kMKSuccess;
}
