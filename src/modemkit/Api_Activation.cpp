// Lock, provisioning, activation and OMA-DM operations of the exported interface.
#include <cstring>
#include <mutex>
#include <string>

#include "modemkit/Api_Common.h"
#include "modemkit/Diag_Commands.h"
#include "modemkit/Field_Test.h"
#include "modemkit/NV_Items.h"

namespace {

// Starts with '*', the same form that StartAutomaticActivationWithCode requires of a caller's dial
// string.
const char kActivationDialString[] = "*98744";

// Held for the assignment in Modemkit_Set_Default_Activation_Realm and for the append in
// StartManualActivation, so a change of the realm on one thread cannot tear the string another
// thread is reading.
std::mutex g_realm_mutex;
std::string g_default_realm;  // the carrier domain of manual activations; a setting of the library

// Looks at the first four characters and ignores the rest: "12" fails at its terminator, while
// "12345" passes and the lock commands below are given 4 as the length.
bool four_digits(const char* code) {
  for (int i = 0; i < 4; ++i)
    if (code[i] < '0' || code[i] > '9') return false;  // also stops at the terminator
  return true;
}

// MDN or MIN text for the NV writers (10 characters for the MIN).
Modemkit_Status write_mdn_min(const char* mdn, const char* min) {
  // The MDN goes first, and a failure there leaves the MIN untouched. If the MIN write fails
  // instead, the new MDN is already on the card.
  Modemkit_Status st = nam_directory_number_write(0, mdn);
  if (st != kMKSuccess) return st;
  // One byte more than the 32 that can be copied, so the text stays terminated even when min is
  // longer.
  char m[33] = {};
  std::memcpy(m, min, strnlen(min, 32));
  return nam_min1_min2_write(0, m);
}

// Clears secrets from the stack. The volatile pointer keeps the compiler from dropping writes to a
// buffer that is not read again.
void wipe(void* p, size_t n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  while (n--) *b++ = 0;
}

// Sends one OMA-DM command and leaves the reply in out for the caller. Byte 2 of the reply must be
// 0; a failed command and a nonzero byte both give 204.
int oma(uint32_t op, uint8_t out[8]) {
  std::memset(out, 0, 8);
  Modemkit_Status st = diag_oma_cmd(op, out);
  return (st == kMKSuccess && out[2] == 0) ? 0 : 204;
}

}  // namespace

// Null clears the setting, and a manual activation without a usable realm then ends its NAI right
// after the "@".
void Modemkit_Set_Default_Activation_Realm(const char* realm) {
  std::lock_guard<std::mutex> g(g_realm_mutex);
  g_default_realm = realm ? realm : "";
}

extern "C" {

// The present lock state decides the path, so asking for the state the card already has gives 402
// or 403 before the code is tried. Unlocking lets the card judge the code as part of the flag
// change; locking verifies it first.
MODEMKIT_API int LockDevice(const char* code, int lock) {
  if (code == nullptr) return 209;
  if (!Loader_Started()) return 201;
  if (!four_digits(code)) return 400;
  uint8_t locked = 0;
  if (IsDeviceLocked(&locked) != kMKSuccess) return 217;
  uint8_t out = 0;
  if (locked) {
    if (lock) return 402;
    if (lock_flag_set(0, reinterpret_cast<const uint8_t*>(code), 4, &out) != kMKSuccess) return 204;
    // The command itself went through here, so a zero answer means the card refused the code: 400
    // rather than 204.
    return out ? 0 : 400;
  }
  if (!lock) return 403;
  bool correct = false;
  if (lock_code_verify(reinterpret_cast<const uint8_t*>(code), 4, &correct) != kMKSuccess || !correct) return 400;
  // The code has already been verified at this point, so a refusal counts as a failed operation
  // (204), not as a wrong code.
  if (lock_flag_set(1, reinterpret_cast<const uint8_t*>(code), 4, &out) != kMKSuccess || !out) return 204;
  return 0;
}

// Like LockDevice, but locking also needs the service programming code and compares the lock code
// on the host. Unlocking sends just the lock code to the card, though spc must still be non-empty.
MODEMKIT_API int LockDeviceEx(const char* code, int lock, const char* spc) {
  if (code == nullptr || spc == nullptr || spc[0] == '\0') return 209;
  if (!Loader_Started()) return 201;
  if (!four_digits(code)) return 400;
  uint8_t locked = 0;
  if (IsDeviceLocked(&locked) != kMKSuccess) return 217;
  if (locked && lock) return 402;
  if (!locked && !lock) return 403;
  uint8_t out = 0;
  if (!locked) {
    if (!SPC_Accepted(spc)) return 404;
    char stored[16] = {};
    if (lock_code_get(stored, sizeof stored) != kMKSuccess) return 204;
    bool same = std::memcmp(stored, code, 4) == 0;
    // Cleared before the comparison is acted on, so the stored code is gone whether or not it
    // matched.
    wipe(stored, sizeof stored);
    if (!same) return 400;
  }
  if (lock_flag_set(lock ? 1 : 0, reinterpret_cast<const uint8_t*>(code), 4, &out) != kMKSuccess) return 204;
  return out ? 0 : 400;
}

// The old lock code is not asked for; an accepted service programming code takes its place.
MODEMKIT_API int ChangeDeviceLock(const char* spc, const char* newCode) {
  if (spc == nullptr || newCode == nullptr) return 209;
  if (!Loader_Started()) return 201;
  if (!four_digits(newCode)) return 400;
  if (!SPC_Accepted(spc)) return 404;
  uint8_t changed = 0;
  if (change_lock_code(reinterpret_cast<const uint8_t*>(newCode), &changed) != kMKSuccess || !changed) return 400;
  return 0;
}

// Takes the radio offline, polls until the card is out of service, writes the key and resets the
// card. The early returns come before the radio is touched; after them every path runs through the
// reset. The spc must have exactly 6 characters: counting up to 7 tells a longer one apart without
// reading further.
MODEMKIT_API int WriteAKey(const char* akey, const char* spc) {
  if (!Loader_Started()) return 201;
  if (akey == nullptr || spc == nullptr || strnlen(spc, 7) != 6) return 209;
  if (!SPC_Accepted(spc)) return 404;
  int result = 204;
  if (Mode_Change_Radio_Offline_Digital() == kMKSuccess) {
    // Wait, with an upper bound, until the card reports that it is out of service.
    for (uint32_t waited = 0; waited <= kAKeyServiceWaitSeconds; ++waited) {
      Modemkit_Device_Status s{};
      // With version 0, GetDeviceStatus would just fill in the version and return 215 without
      // asking the card.
      s.version = 1;
      int r = GetDeviceStatus(&s);
      // inService also stays 0 when the network query failed, so the zero counts as out of service
      // only together with r == 0. Otherwise the loop ends with 204 and no key is written.
      if (!s.inService) {
        if (r == 0) {
          if (strnlen(akey, 27) != 26) {
            result = 210;
          } else {
            uint16_t nv = 0;
            Modemkit_Status st = A_Key_Write(0, akey, &nv);
            result = st == kMKSuccess ? 0 : (st == kMKErrorReply15 ? 210 : 204);
          }
        }
        break;
      }
      // No sleep after the last poll: with a limit of 30 there are at most 31 polls and 30 sleeps.
      if (waited < kAKeyServiceWaitSeconds) Sleep_Units(1);
    }
  }
  // Takes the card out of offline mode whatever happened above. Its own result is dropped so that
  // the caller sees how the key write went.
  ResetDevice();
  return result;
}

// The service programming code is sent before data and length are checked, so a wrong code gives
// 404 even when the data is unusable too. The radio mode is left alone, unlike in WritePRLDataEx.
MODEMKIT_API int WritePRLData(const char* spc, const uint8_t* data, int length) {
  if (!Loader_Started()) return 201;
  if (spc == nullptr) return 400;
  if (!SPC_Accepted(spc)) return 404;
  if (data == nullptr || length <= 0) return 209;
  return Prl_Write(0, data, static_cast<uint32_t>(length)) == kMKSuccess ? 0 : 406;
}

MODEMKIT_API int WriteERIData(const char* spc, const uint8_t* data, int length) {
  if (!Loader_Started()) return 201;
  if (spc == nullptr) return 400;
  if (!SPC_Accepted(spc)) return 404;
  if (data == nullptr || length <= 0) return 209;
  return Diag_ERI_Write(data, static_cast<uint32_t>(length)) == kMKSuccess ? 0 : 406;
}

// Needs no service programming code, but works with the radio offline and ends in a reset. The NV
// backup and its restore must both succeed before the list is written.
MODEMKIT_API int WritePRLDataEx(const uint8_t* data, int length) {
  if (data == nullptr || length <= 0) return 209;
  if (!Loader_Started()) return 201;
  Modemkit_Status st = Mode_Change_Radio_Offline_Digital();
  if (st != kMKSuccess) return Radio_Map(st);
  Diag_NV_Backup_Record rec{};
  st = Diag_NV_Backup(&rec);
  if (st == kMKSuccess) st = Diag_NV_Restore(&rec);
  if (st != kMKSuccess) {
    // The radio is offline by now, so the failure path has to reset the card as well before it
    // returns.
    ResetDevice();
    switch (st) {
      case kMKBadArgument: return 209;
      case kMKBadReply: return 217;
      case kMKNotSupported: return 212;
      default: return 204;
    }
  }
  st = Prl_Write(0, data, static_cast<uint32_t>(length));
  ResetDevice();
  return st == kMKSuccess ? 0 : 406;
}

// Makes up to three attempts, each from the start: if just the reset fails, the next attempt
// repeats the restore too. Three failures take two sleeps and give 204.
MODEMKIT_API int ResetDeviceToFactoryDefaults(const char* spc) {
  if (spc == nullptr || spc[0] == '\0') return 209;
  if (!SPC_Accepted(spc)) return 404;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) Sleep_Units(1);
    Diag_Factory_Restore_Record rec{};
    if (Diag_Factory_Restore(&rec) != kMKSuccess) continue;
    // ResetDevice also goes offline but ignores the outcome; asking here first turns a failure
    // into another attempt.
    if (Mode_Change_Radio_Offline_Digital() != kMKSuccess) continue;
    if (ResetDevice() != 0) continue;
    return 0;
  }
  return 204;
}

MODEMKIT_API int StartAutomaticActivation(void) {
  if (!Loader_Started()) return 201;
  // Success is 1, not 0, in the three automatic activation calls, so a caller must not test for
  // zero.
  return ActivateDevice(kActivationDialString) == kMKSuccess ? 1 : 300;
}

MODEMKIT_API int StartAutomaticActivationWithCode(const char* dialString) {
  if (!Loader_Started()) return 201;
  // An empty string is caught here as well, since its first character is the terminator.
  if (dialString == nullptr || dialString[0] != '*') return 209;
  return ActivateDevice(dialString) == kMKSuccess ? 1 : 300;
}

MODEMKIT_API int StartAutomaticActivationEx(const char* spc, const char* mdn, const char* min) {
  if (!Loader_Started()) return 201;
  if (!spc || !spc[0] || !mdn || !mdn[0] || !min || !min[0]) return 209;
  if (!SPC_Accepted(spc)) return 404;
  // The numbers have to be on the card before the call is dialled; if they cannot be written,
  // nothing is dialled.
  if (write_mdn_min(mdn, min) != kMKSuccess) return 300;
  return ActivateDevice(kActivationDialString) == kMKSuccess ? 1 : 300;
}

MODEMKIT_API int SetActivationData(const char* spc, const char* mdn, const char* min) {
  if (!Loader_Started()) return 201;
  if (!spc || !spc[0] || !mdn || !mdn[0] || !min || !min[0]) return 209;
  if (!SPC_Accepted(spc)) return 404;
  return write_mdn_min(mdn, min) == kMKSuccess ? 0 : 204;
}

// Runs step by step and stops at the first failure, so whatever was written earlier stays on the
// card. The nai is checked up front because SetActivationData does not see it.
MODEMKIT_API int SetActivationDataEx(const char* spc, const char* mdn, const char* min, const char* anUserId,
                                     const char* anPassword, const char* nai, int profileIndex) {
  if (nai == nullptr || nai[0] == '\0') return 209;
  int r = SetActivationData(spc, mdn, min);
  if (r != 0) return r;
  if (profileIndex < 0 || profileIndex > 255) return 209;
  // The profile is read first so that its other fields go back unchanged with the new NAI.
  Mip_Gen_User_Profile prof{};
  if (mip_gen_user_prof_read(static_cast<uint8_t>(profileIndex), &prof) != kMKSuccess) return 204;
  size_t n = strnlen(nai, sizeof prof.nai);
  std::memset(prof.nai, 0, sizeof prof.nai);
  std::memcpy(prof.nai, nai, n);
  // A nai as long as the field leaves no room for a terminator, so the length marks its end; a
  // longer one is cut.
  prof.nai_length = static_cast<uint8_t>(n);
  if (mip_gen_user_prof_write(&prof) != kMKSuccess) return 204;
  // Null or empty text leaves the user ID, and likewise the password below, as the card has it.
  if (anUserId && anUserId[0] && hdr_an_auth_user_id_set(anUserId) != kMKSuccess) return 204;
  if (anPassword && anPassword[0] && hdr_an_auth_password_set(anPassword) != kMKSuccess) return 204;
  return 0;
}

MODEMKIT_API int StartManualActivation(Modemkit_Manual_Activation_Record* r) {
  if (r == nullptr) return 209;
  if (r->version == 0) {
    r->version = 2;
    return 215;
  }
  if (!Loader_Started()) return 201;
  // Versions above 2 are handled as 2.
  const uint16_t v = r->version >= 2 ? 2 : 1;
  // The record shows version 1 until the service programming code is accepted, then the version
  // actually used. After a 300 or 404 from this stretch the caller finds 1 there.
  r->version = 1;
  if (Mode_Change_Radio_Offline_Digital() != kMKSuccess) return 300;
  char spc[7] = {};
  std::memcpy(spc, r->SPC, 6);
  bool ok = SPC_Accepted(spc);
  wipe(spc, sizeof spc);
  if (!ok) return 404;
  r->version = v;
  // The result to return if nothing more serious happens. Some failed writes below turn it into
  // 300 and let the activation go on, while others return at once.
  int working = 104;
  if (v == 2) {
    char ha[33] = {}, aaa[33] = {};
    std::memcpy(ha, r->mnHaSharedSecret, 32);
    std::memcpy(aaa, r->mnAaaSharedSecret, 32);
    // The secrets are written as a pair; if either is empty, both are left alone.
    if (ha[0] && aaa[0]) {
      Mip_SS_User_Profile ss{};
      // Counting up to 17 is enough to notice a secret over the 16 limit: one of 20 characters
      // counts as 17, is not written and makes the result 300.
      size_t hl = strnlen(ha, 17), al = strnlen(aaa, 17);
      if (hl > 16 || al > 16) {
        working = 300;
      } else {
        ss.mn_ha_length = static_cast<uint8_t>(hl);
        std::memcpy(ss.mn_ha, ha, hl);
        ss.mn_aaa_length = static_cast<uint8_t>(al);
        std::memcpy(ss.mn_aaa, aaa, al);
        if (mip_ss_user_prof_write(&ss) != kMKSuccess) working = 300;
      }
      wipe(&ss, sizeof ss);
    }
    wipe(ha, sizeof ha);
    wipe(aaa, sizeof aaa);
  }
  char mdn[33] = {}, min[33] = {};
  std::memcpy(mdn, r->MDN, 32);
  std::memcpy(min, r->MIN, 32);
  if (write_mdn_min(mdn, min) != kMKSuccess) return 300;
  Mip_Gen_User_Profile prof{};
  if (mip_gen_user_prof_read(0, &prof) == kMKSuccess) {
    char realm[33] = {};
    std::memcpy(realm, r->naiRealm, 32);
    std::string nai = mdn;
    nai += "@";
    // The record's realm is used if it contains ".com"; any other text, such as "test", gives way
    // to the default realm.
    if (realm[0] && std::strstr(realm, ".com")) {
      nai += realm;
    } else {
      std::lock_guard<std::mutex> g(g_realm_mutex);
      nai += g_default_realm;
    }
    size_t n = nai.size() < sizeof prof.nai ? nai.size() : sizeof prof.nai;
    std::memset(prof.nai, 0, sizeof prof.nai);
    std::memcpy(prof.nai, nai.data(), n);
    prof.nai_length = static_cast<uint8_t>(n);
    if (mip_gen_user_prof_write(&prof) != kMKSuccess) working = 300;
  }
  uint16_t sids[20] = {}, nids[20] = {};
  if (nam_home_sid_nid_read(0, sids, nids) != kMKSuccess) return working;
  // Replaces the first of the 20 entries, keeping the low 16 bits of homeSID; the other SIDs and
  // the NIDs are written back as they were read.
  sids[0] = static_cast<uint16_t>(r->homeSID);
  if (nam_home_sid_nid_write(0, sids, nids) != kMKSuccess) return 300;
  // Length 0 means there is no list to write, and prl is then not looked at.
  if (r->prlLength != 0) {
    if (r->prl == nullptr) return 209;
    if (Prl_Write(0, r->prl, r->prlLength) != kMKSuccess) return 300;
  }
  // Every write went through (or the working result says which did not); the card applies them
  // after a reset.
  return working;
}

MODEMKIT_API int StartOMAOperation(int type) {
  if (!Loader_Started()) return 201;
  // Command numbers by type; type 2, for example, sends command 5. The range check below must stay
  // in step with the table size.
  static const uint32_t kOps[3] = {0, 1, 5};
  if (type < 0 || type > 2) return 214;
  uint8_t out[8];
  return oma(kOps[type], out);
}

MODEMKIT_API int AbortOMAOperation(void) {
  if (!Loader_Started()) return 201;
  uint8_t out[8];
  // A clean reply is not enough: byte 1, which GetOMAState hands out as the state, must also be
  // 11.
  return (oma(4, out) == 0 && out[1] == 11) ? 0 : 304;
}

MODEMKIT_API int GetOMAState(int which, int* state) {
  if (!Loader_Started()) return 201;
  if (state == nullptr || (which != 0 && which != 1)) return 209;
  uint8_t out[8] = {};
  // Calls the command directly instead of through oma, so byte 2 of the reply does not affect the
  // result.
  if (diag_oma_cmd(which == 0 ? 2 : 3, out) != kMKSuccess) return 204;
  *state = out[1];
  return 0;
}

MODEMKIT_API int EnableOMAFeature(int feature, int enable) {
  if (!Loader_Started()) return 201;
  // Enabling sends 7 or 8 and disabling 9 or 10, by feature. Only an enable of exactly 1 switches
  // on; 2, for example, disables.
  uint32_t op;
  if (feature == 0)
    op = enable == 1 ? 7 : 9;
  else if (feature == 1)
    op = enable == 1 ? 8 : 10;
  else
    return 214;
  uint8_t out[8];
  return oma(op, out);
}

// Tests one bit of the activation control byte: a control of 2 makes IsIOTACapable give 0 and
// IsOMADMCapable give 1. The output is zeroed before the card is asked, so it reads 0 after a 204.
static int activation_bit(char* out, uint8_t bit) {
  if (!Loader_Started()) return 201;
  if (out == nullptr) return 209;
  *out = 0;
  uint8_t control = 0;
  if (diag_activation_ctl_get(&control) != kMKSuccess) return 204;
  *out = (control & bit) ? 1 : 0;
  return 0;
}

MODEMKIT_API int IsIOTACapable(char* capable) { return activation_bit(capable, 1); }
MODEMKIT_API int IsOMADMCapable(char* capable) { return activation_bit(capable, 2); }

static int oma_flag(char* out, bool second) {
  if (!Loader_Started()) return 201;
  if (out == nullptr) return 209;
  *out = 0;
  OMA_Config c{};
  if (diag_oma_config_get(&c) != kMKSuccess) return 204;
  *out = (second ? c.prl_update_enabled : c.dm_enabled) ? 1 : 0;
  return 0;
}

MODEMKIT_API int IsOMADMEnabled(char* enabled) { return oma_flag(enabled, false); }
MODEMKIT_API int IsOMAPRLEnabled(char* enabled) { return oma_flag(enabled, true); }

}  // extern "C"
