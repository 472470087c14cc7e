// Mobile IP profiles, keys and settings of the exported interface.
#include <cstring>

#include "modemkit/Api_Common.h"
#include "modemkit/Diag_Commands.h"
#include "modemkit/NV_Items.h"

namespace {

constexpr size_t kSecretMax = 16;

// Fills the shared-secret profile; a secret longer than the card's 16-byte field is refused.
bool make_secret_profile(uint8_t index, const char* ha, const char* aaa, Mip_SS_User_Profile* out) {
  // The lengths are checked before either secret is copied. When this returns false, the record
  // holds no secret bytes, so a caller may drop it without wiping it.
  std::memset(out, 0, sizeof *out);
  out->index = index;
  // Counting stops at 17, one past the limit. That is enough to tell a 16-byte secret, which fits,
  // from a longer one, without scanning the rest. A null secret counts as length 0.
  size_t ha_len = ha ? strnlen(ha, kSecretMax + 1) : 0;
  size_t aaa_len = aaa ? strnlen(aaa, kSecretMax + 1) : 0;
  if (ha_len > kSecretMax || aaa_len > kSecretMax) return false;
  out->mn_ha_length = static_cast<uint8_t>(ha_len);
  if (ha_len) std::memcpy(out->mn_ha, ha, ha_len);
  out->mn_aaa_length = static_cast<uint8_t>(aaa_len);
  if (aaa_len) std::memcpy(out->mn_aaa, aaa, aaa_len);
  return true;
}

// The writes go through a volatile pointer because a plain memset on a buffer that is not read
// again may be removed by the optimiser, which would leave the secrets in memory.
void wipe(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  while (n--) *b++ = 0;
}

// A caller's profile index for the NV layer. An index beyond one byte must not wrap onto a real
// profile (256 would select profile 0): it becomes 255, which the NV layer refuses like any other
// index above 5.
uint8_t profile_index(int index) { return (index < 0 || index > 255) ? 255 : static_cast<uint8_t>(index); }

// Result codes for the profile getters. Error reply 42 becomes 404, the same code the calls taking
// an SPC return when SPC_Accepted refuses it.
int read_result(Modemkit_Status st) {
  switch (st) {
    case kMKSuccess: return 0;
    case kMKTimeout: return 200;
    case kMKErrorReply42: return 404;
    default: return 204;
  }
}

}  // namespace

extern "C" {

// Fills the record from separate reads, and a read that fails leaves its fields as the caller had
// them without changing the result. The caller sets index and version beforehand. Version 0 gives
// 215 and skips the profile fields, yet the home SID and the phone numbers are still filled in.
MODEMKIT_API int GetProfile(Modemkit_MIP_Profile_Record* r) {
  if (r == nullptr) return 209;
  uint16_t sids[20] = {}, nids[20] = {};
  if (nam_home_sid_nid_read(0, sids, nids) == kMKSuccess) r->homeSID = sids[0];
  int result = 0;
  Mip_Gen_User_Profile prof{};
  if (mip_gen_user_prof_read(r->index, &prof) == kMKSuccess) {
    if (r->version == 0) {
      result = 215;
    } else {
      r->index = prof.index;
      std::memset(r->NAI, 0, sizeof r->NAI);
      // The count is limited twice: first to the source array, in case the stored length is larger
      // than it, then to one less than the caller's field, so that the last byte stays zero and
      // the text is terminated.
      size_t n = prof.nai_length < sizeof prof.nai ? prof.nai_length : sizeof prof.nai;
      if (n >= sizeof r->NAI) n = sizeof r->NAI - 1;
      std::memcpy(r->NAI, prof.nai, n);
      r->mnHaSPI = prof.mn_ha_spi;
      r->mnHaSPISet = prof.mn_ha_spi_set;
      r->mnAaaSPI = prof.mn_aaa_spi;
      r->mnAaaSPISet = prof.mn_aaa_spi_set;
      r->homeAddress = prof.home_address;
      r->primaryHAAddress = prof.primary_ha_address;
      r->secondaryHAAddress = prof.secondary_ha_address;
      // Only records of version 2 or later receive this field.
      if (r->version >= 2) r->reverseTunneling = prof.reverse_tunneling;
    }
  }
  char mdn[32] = {}, min[32] = {};
  // MDN and MIN are copied together or not at all: if either read fails, both keep the caller's
  // content.
  if (nam_directory_number_read(0, mdn, sizeof mdn) == kMKSuccess && nam_min1_min2_read(0, min, sizeof min) == kMKSuccess) {
    std::memcpy(r->MDN, mdn, sizeof r->MDN);
    std::memcpy(r->MIN, min, sizeof r->MIN);
  }
  return result;
}

// Writes in a fixed order: shared secrets, phone numbers, general profile, home SID. Nothing is
// rolled back, so a return of 300 can leave the earlier parts already changed on the card. The SPC
// has to be accepted before the first write.
MODEMKIT_API int UpdateProfile(const char* spc, Modemkit_MIP_Profile_Record* r) {
  if (r == nullptr || spc == nullptr || spc[0] == '\0') return 209;
  if (r->version == 0) {
    // The caller gets the record back with version 2 filled in, along with the 215.
    r->version = 2;
    return 215;
  }
  if (!Loader_Started()) return 201;
  if (!SPC_Accepted(spc)) return 404;
  // The requested version is saved because the next line overwrites it in the caller's record, and
  // the reverse tunneling step below still depends on it.
  const uint16_t asked = r->version;
  r->version = 1;
  // One byte more than the 32 copied, so a field filled to its end is still terminated. The number
  // buffers further down follow the same rule.
  char ha[33] = {}, aaa[33] = {};
  std::memcpy(ha, r->mnHaSharedSecret, 32);
  std::memcpy(aaa, r->mnAaaSharedSecret, 32);
  if (ha[0] != '\0' || aaa[0] != '\0') {
    Mip_SS_User_Profile ss{};
    if (make_secret_profile(r->index, ha, aaa, &ss)) mip_ss_user_prof_write(&ss);
    wipe(&ss, sizeof ss);
  }
  wipe(ha, sizeof ha);
  wipe(aaa, sizeof aaa);
  char mdn[33] = {}, min[33] = {};
  std::memcpy(mdn, r->MDN, 32);
  std::memcpy(min, r->MIN, 32);
  if (nam_directory_number_write(0, mdn) != kMKSuccess || nam_min1_min2_write(0, min) != kMKSuccess) return 300;
  Mip_Gen_User_Profile prof{};
  // The stored profile is read first and changed in place, so whatever the caller left empty keeps
  // the card's value. If it can't be read, this whole part is skipped and the call goes on to the
  // home SID.
  if (mip_gen_user_prof_read(r->index, &prof) == kMKSuccess) {
    if (asked == 2) prof.reverse_tunneling = r->reverseTunneling;
    size_t nai_len = Field_Length(r->NAI, sizeof r->NAI);
    if (nai_len) {
      std::memset(prof.nai, 0, sizeof prof.nai);
      std::memcpy(prof.nai, r->NAI, nai_len);
      prof.nai_length = static_cast<uint8_t>(nai_len);
    }
    // Zero means "leave as it is" for the three addresses, so this call can't be used to clear
    // one.
    if (r->homeAddress) prof.home_address = r->homeAddress;
    if (r->primaryHAAddress) prof.primary_ha_address = r->primaryHAAddress;
    if (r->secondaryHAAddress) prof.secondary_ha_address = r->secondaryHAAddress;
    if (r->mnHaSPISet) {
      prof.mn_ha_spi_set = 1;
      prof.mn_ha_spi = r->mnHaSPI;
    }
    if (r->mnAaaSPI) {
      prof.mn_aaa_spi_set = 1;
      prof.mn_aaa_spi = r->mnAaaSPI;
    }
    prof.index = r->index;
    mip_gen_user_prof_write(&prof);
  }
  uint16_t sids[20] = {}, nids[20] = {};
  // The lists are written back whole, so they are read first and only entry 0 is replaced; the
  // other 19 SIDs and all the NIDs go back as they were read.
  if (nam_home_sid_nid_read(0, sids, nids) != kMKSuccess) return 300;
  sids[0] = static_cast<uint16_t>(r->homeSID);
  if (nam_home_sid_nid_write(0, sids, nids) != kMKSuccess) return 300;
  return 0;
}

MODEMKIT_API int CheckMIPKeys(int index, int* set) {
  if (!Loader_Started()) return 201;
  if (set == nullptr) return 209;
  // Checked before the cast to one byte, which would otherwise turn 256 into index 0.
  if (index < 0 || index > 255) return 209;
  uint8_t out = 0;
  if (Diag_Check_Password(static_cast<uint8_t>(index), &out) != kMKSuccess) return 204;
  *set = out;
  return 0;
}

MODEMKIT_API int SetMIPKeys(const char* spc, int index, const char* mnHaSecret, const char* mnAaaSecret) {
  if (!Loader_Started()) return 201;
  if (spc == nullptr || spc[0] == '\0') return 209;
  if (!SPC_Accepted(spc)) return 404;
  // An empty string counts the same as a null pointer. One secret is enough; the missing one goes
  // into the record with length 0.
  bool ha = mnHaSecret && mnHaSecret[0], aaa = mnAaaSecret && mnAaaSecret[0];
  if (!ha && !aaa) return 209;
  if (index < 0 || index > 255) return 209;
  Mip_SS_User_Profile ss{};
  if (!make_secret_profile(static_cast<uint8_t>(index), mnHaSecret, mnAaaSecret, &ss)) return 209;
  Modemkit_Status st = mip_ss_user_prof_write(&ss);
  // Wiped before the result is examined, so the secrets are cleared from the stack whether or not
  // the write worked.
  wipe(&ss, sizeof ss);
  if (st == kMKSuccess) return 0;
  return st == kMKBadArgument ? 209 : 204;
}

MODEMKIT_API int SetAAAKeyTemp(const char* secret) {
  if (!Loader_Started()) return 201;
  if (secret == nullptr || secret[0] == '\0') return 209;
  uint8_t out = 0;
  // The scan is bounded: at most 4096 bytes of the secret are counted and passed on.
  size_t n = strnlen(secret, 4096);
  return Full_Map(Diag_Set_Mip_Temp_AAA_SS(reinterpret_cast<const uint8_t*>(secret), static_cast<uint32_t>(n), &out));
}

MODEMKIT_API int SetNAITemp(const char* nai) {
  if (!Loader_Started()) return 201;
  if (nai == nullptr || nai[0] == '\0') return 209;
  uint8_t out = 0;
  size_t n = strnlen(nai, 4096);
  return Full_Map(Diag_Set_Mip_Temp_NAI(reinterpret_cast<const uint8_t*>(nai), static_cast<uint32_t>(n), &out));
}

MODEMKIT_API int SelectActiveMIPProfile(int index) {
  if (!Loader_Started()) return 201;
  return Profile_Map(mip_active_prof_write(profile_index(index)));
}

MODEMKIT_API int GetActiveMIPProfile(char* index) {
  if (index == nullptr) return 209;
  if (!Loader_Started()) return 201;
  uint8_t v = 0;
  Modemkit_Status st = mip_active_prof_read(&v);
  if (st == kMKSuccess) *index = static_cast<char>(v);
  return read_result(st);
}

MODEMKIT_API int EnableMIPProfile(int index, int enable) {
  if (!Loader_Started()) return 201;
  return Profile_Map(mip_enable_prof_write(profile_index(index), enable ? 1 : 0));
}

MODEMKIT_API int IsMIPProfileEnabled(int index, char* enabled) {
  if (enabled == nullptr) return 209;
  if (!Loader_Started()) return 201;
  uint8_t v = 0;
  Modemkit_Status st = mip_enable_prof_read(profile_index(index), &v);
  if (st == kMKSuccess) *enabled = static_cast<char>(v);
  return read_result(st);
}

MODEMKIT_API int GetMIPPrefMode(int* mode) {
  if (mode == nullptr) return 209;
  if (!Loader_Started()) return 201;
  uint8_t v = 0;
  if (GetMIPPref(&v) != kMKSuccess) return 217;
  // Both failures return 217, but they can be told apart: an out-of-range preference sets *mode to
  // 3, while a failed read leaves it alone.
  if (v > 2) {
    *mode = 3;
    return 217;
  }
  *mode = v;
  return 0;
}

MODEMKIT_API int SetMIPPrefMode(uint32_t mode) {
  if (mode > 2) return 209;
  if (!Loader_Started()) return 201;
  return SetMIPPref(static_cast<uint8_t>(mode)) == kMKSuccess ? 104 : 204;
}

MODEMKIT_API int GetLastMIPError(char* error) {
  if (error == nullptr) return 209;
  if (!Loader_Started()) return 201;
  uint8_t v = 0;
  if (ReadLastMIPError(&v) != kMKSuccess) return 204;
  *error = static_cast<char>(v);
  return 0;
}

// Generates a getter and setter pair for a one-byte setting. The getter returns 204 for a null
// pointer as well as for a failed read. The setter passes on only the low byte of its argument, so
// 300 would be written as 44.
#define MK_MIP_SETTING(Getter, Setter, Reader, Writer)                      \
  MODEMKIT_API int Getter(char* value) {                                    \
    if (value == nullptr) return 204;                                       \
    uint8_t v = 0;                                                          \
    if (Reader(&v) != kMKSuccess) return 204;                               \
    *value = static_cast<char>(v);                                          \
    return 0;                                                               \
  }                                                                         \
  MODEMKIT_API int Setter(int value) {                                      \
    if (!Loader_Started()) return 201;                                      \
    return Writer(static_cast<uint8_t>(value & 0xFF)) == kMKSuccess ? 0 : 204; \
  }

MK_MIP_SETTING(GetMIPRetryInterval, SetMIPRetryInterval, mip_retry_int_read, mip_retry_int_write)
MK_MIP_SETTING(GetMIPRegistrationRetries, SetMIPRegistrationRetries, mip_retries_read, mip_retries_write)
MK_MIP_SETTING(GetMIPPreLifetimeExpiryReRegistration, SetMIPPreLifetimeExpiryReRegistration,
               mip_pre_re_rrq_time_read, mip_pre_re_rrq_time_write)
MK_MIP_SETTING(GetMIPQCOptimizedDormantHandoff, SetMIPQCOptimizedDormantHandoff, mip_qc_drs_opt_read,
               mip_qc_drs_opt_write)
MK_MIP_SETTING(GetMIPBisMNHAAuthenticatorCalculation, SetMIPBisMNHAAuthenticatorCalculation,
               mip_bis_mn_ha_auth_read, mip_bis_mn_ha_auth_write)
MK_MIP_SETTING(GetMIPReRegistrationRecentTrafficPolicy, SetMIPReRegistrationRecentTrafficPolicy,
               mip_rrq_if_tfrk_read, mip_rrq_if_tfrk_write)
#undef MK_MIP_SETTING

}  // extern "C"
