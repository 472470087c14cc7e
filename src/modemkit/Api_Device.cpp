// Device identity, status and radio operations of the exported interface.
#include <cstdio>
#include <cstring>
#include <string>

#include "modemkit/Api_Common.h"
#include "modemkit/Diag_Commands.h"
#include "modemkit/Network_Info.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/Field_Test.h"
#include "modemkit/NV_Items.h"
#include "foundation/ByteOrder.h"

namespace {

// The display names of the two carriers that the card's model name tells apart.
const char* const kCarrierNames[2] = {"Verizon Wireless", "Sprint"};

// Where the readings sit in the card's records.
constexpr size_t kStatusEsnOffset = 3;      // status record: the 32-bit ESN
constexpr size_t kERIVersionOffset = 1;     // ERI record: version (16-bit)
constexpr size_t kERIIndicatorOffset = 4;   // ERI record: roaming indicator
constexpr size_t kSnapshotPilotOffset = 11; // snapshot: PN of the dominant pilot (16-bit)

// States 0 to 5 pass through and anything higher becomes 6, so 9 gives 6.
uint32_t call_state_of(uint8_t device_state) { return device_state <= 5 ? device_state : 6; }

// Clears a caller's record without losing the version that says what was asked for. Works for
// plain structs with a 16-bit version field.
template <typename T>
bool zero_fill_keep_version(T* rec) {
  uint16_t v = rec->version;
  std::memset(rec, 0, sizeof *rec);
  rec->version = v;
  return true;
}

}  // namespace

extern "C" {

// Gathers the properties from many separate reads. A failed read usually leaves its field zero and
// turns the result into 216, but the rest are still tried, so a 216 record is partly usable.
// Version 0 is a query: the call stores the newest version, returns 215 and reads nothing.
MODEMKIT_API int GetDeviceProperties(Modemkit_Device_Properties* p) {
  if (p == nullptr) return 209;
  if (p->version == 0) {
    p->version = 2;
    return 215;
  }
  if (!Loader_Started()) return 201;
  // Kept aside because the version field is overwritten at the end with the version that was
  // filled.
  uint16_t asked = p->version;
  zero_fill_keep_version(p);
  int result = 0;
  uint16_t sids[20] = {}, nids[20] = {};
  if (nam_home_sid_nid_read(0, sids, nids) == kMKSuccess)
    p->SID = sids[0];
  else
    result = 216;
  uint16_t prl = 0;
  if (Diag_Read_PRL_Version(&prl) == kMKSuccess)
    p->PRLVersion = prl;
  else
    result = 216;
  Diag_ERI_Record eri{};
  uint16_t eri_error = 0;
  // A missing ERI leaves the version at 0 and does not count as a failure.
  if (Diag_Get_ERI(&eri, &eri_error) == kMKSuccess) p->ERIVersion = fnd::getLE16(&eri.bytes[kERIVersionOffset]);
  char mdn[32] = {}, min[32] = {};
  // Both numbers are read before either status is checked, so one failing does not cost the caller
  // the other.
  Modemkit_Status a = nam_directory_number_read(0, mdn, sizeof mdn);
  Modemkit_Status b = nam_min1_min2_read(0, min, sizeof min);
  if (a == kMKSuccess) Copy_Text(p->MDN, sizeof p->MDN, mdn);
  if (b == kMKSuccess) Copy_Text(p->MIN, sizeof p->MIN, min);
  if (a != kMKSuccess || b != kMKSuccess) result = 216;
  Diag_Status_Record status{};
  if (Diag_Get_Status(&status) == kMKSuccess)
    std::snprintf(p->ESN, sizeof p->ESN, "0x%x", fnd::getLE32(&status.bytes[kStatusEsnOffset]));
  else
    result = 216;
  Copy_Text(p->manufacturer, sizeof p->manufacturer, "Corlind Wireless Inc.");
  Diag_Device_Info_Record info{};
  if (Diag_Read_Device_Info(&info) == kMKSuccess) {
    // The name starts at byte 24 and may fill its 76 bytes without a terminator, so it is bounded
    // and copied before being used as text.
    const char* name = reinterpret_cast<const char*>(info.bytes + 24);
    Copy_Text(p->deviceModel, sizeof p->deviceModel, std::string(name, strnlen(name, 76)).c_str());
  } else {
    result = 216;
  }
  uint32_t v1 = 0, v2 = 0;
  char build[64] = {}, text2[64] = {};
  Diag_Version_Record ver{};
  // Both reads must succeed, as the text joins the build name from one with the date and time from
  // the other. If the first fails, the second is not sent.
  if (Diag_Ext_Build_ID(&v1, &v2, build, sizeof build, text2, sizeof text2) == kMKSuccess &&
      Diag_Get_Software_Version(&ver) == kMKSuccess) {
    // The date takes 11 bytes and the time the next 8, with no terminator between them; each
    // zeroed buffer has one spare byte to end the text.
    char date[12] = {}, time[9] = {};
    std::memcpy(date, ver.bytes + 0, 11);
    std::memcpy(time, ver.bytes + 11, 8);
    std::snprintf(p->firmwareVersion, sizeof p->firmwareVersion, "%s [%s %s]", build, date, time);
  } else {
    result = 216;
  }
  char fid[64] = {};
  if (ReadFID(fid, sizeof fid) == kMKSuccess)
    Copy_Text(p->hardwareVersion, sizeof p->hardwareVersion, fid, 32);
  else
    result = 216;
  // A fixed value, not read from the card.
  p->unCapabilities = 5120;
  // The IMSI fields are filled from version 2 on. The version written back tells the caller which
  // fields to rely on, so asking for 5 gives back 2.
  if (asked >= 2) {
    uint8_t snap[35] = {};
    if (Diag_Get_Status_Snapshot(snap) == kMKSuccess) {
      // ESN at 0, IMSI S1 at 4, S2 at 8, the 64-bit IMSI S at 10.
      p->IMSI_S0 = fnd::getLE64(snap + 10);
      p->IMSI_S1 = fnd::getLE32(snap + 4);
      p->IMSI_S2 = fnd::getLE16(snap + 8);
    } else {
      result = 216;
    }
    p->version = 2;
  } else {
    p->version = 1;
  }
  return result;
}

// Answers from four independent queries; each failed one leaves its field at 0 and makes the
// result 216. A zero is therefore not proof by itself, which is why WriteAKey checks the result
// along with inService.
MODEMKIT_API int GetDeviceStatus(Modemkit_Device_Status* s) {
  if (s == nullptr) return 209;
  if (s->version == 0) {
    s->version = 1;
    return 215;
  }
  if (!Loader_Started()) return 201;
  std::memset(s, 0, sizeof *s);
  s->version = 1;
  int result = 0;
  bool activated = false;
  if (IsDeviceActivated(0, &activated) == kMKSuccess)
    s->activated = activated ? 1 : 0;
  else
    result = 216;
  uint8_t locked = 0;
  if (IsDeviceLocked(&locked) == kMKSuccess)
    s->locked = locked ? 1 : 0;
  else
    result = 216;
  Network_Info ni{};
  // Either a nonzero service state or a nonzero 1x quality is enough to count as in service.
  if (GetNetworkInfo(&ni) == kMKSuccess)
    s->inService = (ni.service_state != 0 || ni.quality_1x != 0) ? 1 : 0;
  else
    result = 216;
  Diag_Snapshot_Record snap{};
  if (Diag_Get_New_Snapshot(&snap) == kMKSuccess)
    s->callState = call_state_of(snap.bytes[38]);
  else
    result = 216;
  return result;
}

// Each version adds fields to the one before, up to 4. Unlike GetDeviceStatus it gives up with 217
// when the network query fails, since nearly all fields come from that one reply.
MODEMKIT_API int GetNetworkServiceInfo(Modemkit_Network_Service_Info* n) {
  if (n == nullptr) return 209;
  if (n->version == 0) {
    n->version = 1;
    return 215;
  }
  if (!Loader_Started()) return 201;
  uint16_t asked = n->version;
  zero_fill_keep_version(n);
  Network_Info ni{};
  if (GetNetworkInfo(&ni) != kMKSuccess) {
    n->version = 1;
    return 217;
  }
  n->nRSSIdBm = ni.signal_1x;
  n->nRSSI = ni.quality_1x;
  n->bRoaming = ni.roaming != 0 ? 1 : 0;
  // The roaming indicator comes from the ERI record when the card supplies one, otherwise from the
  // low byte of the network's roaming value.
  Diag_ERI_Record eri{};
  uint16_t eri_error = 0;
  if (Diag_Get_ERI(&eri, &eri_error) == kMKSuccess)
    n->nRoamingIndicator = eri.bytes[kERIIndicatorOffset];
  else
    n->nRoamingIndicator = static_cast<uint8_t>(ni.roaming & 0xFF);
  // Several states share a service type: 4 and 7 give 16, while 2, 3 and 5 give 1024. An unknown
  // state is reported like state 0.
  switch (ni.service_state) {
    case 0: n->eServiceType = 0; break;
    case 1: n->eServiceType = 1; break;
    case 4:
    case 7: n->eServiceType = 16; break;
    case 6: n->eServiceType = 4096; break;
    case 2:
    case 3:
    case 5: n->eServiceType = 1024; break;
    default: n->eServiceType = 0; break;
  }
  n->eDORev = ni.hdr_service == 1 ? 1 : (ni.hdr_service == 2 ? 2 : 0);
  // Carrier IDs 1 and 2 index the name table after subtracting 1; the test on both values keeps
  // other IDs from reading outside it.
  uint32_t carrier = GetCarrierID();
  Copy_Text(n->carrierName, sizeof n->carrierName,
            (carrier == 1 || carrier == 2) ? kCarrierNames[carrier - 1] : "Unknown Carrier");
  // Grows with each block below and ends as the version reported back: asking for 3 fills the
  // version 2 fields too and reports 3, asking for 9 reports 4.
  uint16_t filled = 1;
  if (asked >= 2) {
    n->nEvdoRssi = ni.quality_hdr;
    n->nEvdoRssi_dBm = ni.signal_hdr;
    filled = 2;
  }
  if (asked >= 3) {
    n->primaryChannelA = ni.primary_channels[0];
    n->primaryChannelB = ni.primary_channels[1];
    n->secondaryChannelA = ni.secondary_channels[0];
    n->secondaryChannelB = ni.secondary_channels[1];
    n->statusWord1 = ni.status_word1;
    filled = 3;
  }
  if (asked >= 4) {
    // The fields are signed 16-bit, so values above 32767 come out negative: 65535 reads as -1.
    n->sid = static_cast<int16_t>(ni.status_word2);
    n->nid = static_cast<int16_t>(ni.status_word3);
    filled = 4;
  }
  n->version = filled;
  return 0;
}

// A failed snapshot or frame error read gives 216 but does not stop the other, so the part that
// succeeded is still filled in.
MODEMKIT_API int GetConnectionInfo(Modemkit_Connection_Info* c) {
  if (c == nullptr) return 209;
  if (c->version == 0) {
    c->version = 2;
    return 215;
  }
  if (!Loader_Started()) return 201;
  uint16_t asked = c->version;
  zero_fill_keep_version(c);
  int result = 0;
  Diag_Snapshot_Record snap{};
  if (Diag_Get_New_Snapshot(&snap) == kMKSuccess) {
    c->callState = call_state_of(snap.bytes[38]);
    // The four snapshot words are copied in call states 3 and 4; in other states they stay zero.
    if (c->callState == 3 || c->callState == 4) {
      c->snapshot22 = fnd::getLE32(&snap.bytes[22]);
      c->snapshot26 = fnd::getLE32(&snap.bytes[26]);
      c->snapshot30 = fnd::getLE32(&snap.bytes[30]);
      c->snapshot34 = fnd::getLE32(&snap.bytes[34]);
    }
  } else {
    result = 216;
  }
  if (asked >= 2) {
    uint32_t fer[16] = {};
    if (Diag_FER_Read(fer) == kMKSuccess) {
      for (int k = 0; k < 6; ++k) {
        // The total for entry k sits eight words after its count, so entry 2 pairs word 2 with
        // word 10.
        uint32_t total = fer[k + 8];
        // A whole percentage, divided as integers before it becomes a float: 7 of 200 gives 700 /
        // 200 = 3.0. A total of 0 gives 0 instead of dividing by it.
        c->frameErrorRates[k] = total ? static_cast<float>(fer[k] * 100u / total) : 0.0f;
      }
      // The single rate repeats the first entry of the array.
      c->frameErrorRate = c->frameErrorRates[0];
    } else {
      result = 216;
    }
    c->version = 2;
  } else {
    c->version = 1;
  }
  return result;
}

// ---- radio and reset ----

MODEMKIT_API int SetDeviceRadioOffline(void) { return Radio_Map(Mode_Change_Radio_Offline_Digital()); }

// The outcomes of the first two calls are ignored and the reset is requested regardless, so the
// return value speaks for the reset request alone. WriteAKey, WritePRLDataEx and the factory reset
// end with this call.
MODEMKIT_API int ResetDevice(void) {
  detectDeviceAndUnmountMedia(0);
  Mode_Change_Radio_Offline_Digital();
  return Radio_Map(Mode_Change_Radio_Reset());
}

// Changes the radio mode if the card's present state is one of the two allowed, and gives 213
// otherwise without sending a change. Success is 1, not 0.
static int radio_state_change(uint32_t allowed1, uint32_t allowed2, uint16_t mode) {
  Diag_CM_State_Record cm{};
  Modemkit_Status st = Diag_Subsys_Get_CM_State_Info(&cm);
  if (st != kMKSuccess) return Radio_Map(st);
  if (cm.fields[1] != allowed1 && cm.fields[1] != allowed2) return 213;
  st = Diag_Mode_Change(mode, 5);
  return st == kMKSuccess ? 1 : Radio_Map(st);
}

// Low power is allowed from states 5 and 6 and sends mode 5; online is allowed from 1 and 6 and
// sends mode 4.
MODEMKIT_API int SetDeviceRadioStateLPM(void) { return radio_state_change(5, 6, 5); }
MODEMKIT_API int SetDeviceRadioStateOnline(void) { return radio_state_change(1, 6, 4); }

// ---- preferences ----

MODEMKIT_API int GetPrefMode(int* mode) {
  if (!Loader_Started()) return 201;
  if (mode == nullptr) return 209;
  uint16_t v = 0;
  if (nam_pref_mode_get(0, &v) != kMKSuccess) return 217;
  // The reverse of the table in SetPrefMode, so the two must change together. A value outside it
  // stores 5 and gives 217, whereas a failed read also gives 217 but leaves mode as it was.
  switch (v) {
    case 4: *mode = 0; return 0;
    case 9: *mode = 1; return 0;
    case 10: *mode = 2; return 0;
    default: *mode = 5; return 217;
  }
}

MODEMKIT_API int SetPrefMode(uint32_t mode) {
  if (!Loader_Started()) return 201;
  static const uint16_t kValues[3] = {4, 9, 10};
  if (mode > 2) return 209;
  uint16_t v = kValues[mode];
  if (nam_pref_mode_set(0, v) != kMKSuccess) return 204;
  // Mode 0, stored as 4, turns the hybrid preference on and the other two turn it off. It follows
  // a successful mode write, and its own result does not change the 104.
  hybrid_pref_set(v == 4 ? 1 : 0);
  return 104;
}

MODEMKIT_API int SetPrefModeEx(uint32_t mode) { return SetPrefMode(mode); }

MODEMKIT_API int GetRoamPref(int* pref) {
  if (!Loader_Started()) return 201;
  if (pref == nullptr) return 209;
  uint16_t v = 0;
  if (nam_roam_pref_get(0, &v) != kMKSuccess) return 217;
  // Pairs with the table in SetRoamPref: 1, 255 and 6 on the card are 0, 1 and 2 for the caller,
  // so the card's 255 is reported as 1.
  switch (v) {
    case 1: *pref = 0; return 0;
    case 255: *pref = 1; return 0;
    case 6: *pref = 2; return 0;
    default: *pref = 3; return 217;
  }
}

MODEMKIT_API int SetRoamPref(uint32_t pref) {
  if (!Loader_Started()) return 201;
  static const uint16_t kValues[3] = {1, 255, 6};
  if (pref > 2) return 209;
  return nam_roam_pref_set(0, kValues[pref]) == kMKSuccess ? 104 : 204;
}

MODEMKIT_API int SetRoamPrefEx(uint32_t pref) { return SetRoamPref(pref); }

MODEMKIT_API int GetAOC(char* accessClass) {
  if (accessClass == nullptr) return 204;
  uint8_t v = 0;
  if (nam_accolc_read(0, &v) != kMKSuccess) return 204;
  *accessClass = static_cast<char>(v);
  return 0;
}

MODEMKIT_API int SetAOC(uint32_t accessClass, const char* spc) {
  if (!Loader_Started()) return 201;
  if (spc == nullptr || spc[0] == '\0') return 209;
  if (!SPC_Accepted(spc)) return 404;
  // Just the low 8 bits are sent.
  Modemkit_Status st = nam_accolc_write(0, static_cast<uint8_t>(accessClass & 0xFF));
  if (st == kMKSuccess) return 0;
  return st == kMKTimeout ? 200 : 204;
}

// ---- simple readers ----

MODEMKIT_API int GetDominantPN(int16_t* pn) {
  if (!Loader_Started()) return 201;
  if (pn == nullptr) return 209;
  Diag_Snapshot_Record snap{};
  if (Diag_Get_New_Snapshot(&snap) != kMKSuccess) return 204;
  *pn = static_cast<int16_t>(fnd::getLE16(&snap.bytes[kSnapshotPilotOffset]));
  return 0;
}

MODEMKIT_API int GetHDRSessionState(int* state) {
  if (!Loader_Started()) return 201;
  if (state == nullptr) return 209;
  Diag_CM_State_Record cm{};
  // The session state is asked for when field 1 of the call manager state is 5; in any other state
  // the answer is 204, like a failed read.
  if (Diag_Subsys_Get_CM_State_Info(&cm) != kMKSuccess || cm.fields[1] != 5) return 204;
  Diag_HDR_State_Record hdr{};
  if (Diag_Subsys_Get_HDR_State_Info(&hdr) != kMKSuccess) return 204;
  *state = hdr.bytes[1];
  return 0;
}

MODEMKIT_API int GetLocalNetworkTime(Modemkit_Network_Time* t) {
  if (t == nullptr) return 209;
  if (!Loader_Started()) return 201;
  Diag_Time_Record rec{};
  Modemkit_Status st = Diag_Get_Local_CDMA_Network_Time(&rec);
  switch (st) {
    case kMKSuccess:
      // Eight little-endian 16-bit words one after another: field 7 comes from bytes 14 and 15.
      for (int i = 0; i < 8; ++i) t->fields[i] = fnd::getLE16(&rec.bytes[2 * i]);
      return 0;
    case kMKWriteFailed: return 405;
    case kMKErrorReply42: return 404;
    case kMKTimeout: return 200;
    default: return 204;
  }
}

MODEMKIT_API int GetSDKVersion(char* major, char* minor, char* build) {
  if (major == nullptr || minor == nullptr || build == nullptr) return 209;
  *major = 1;
  *minor = 6;
  *build = 19;
  return 0;
}

MODEMKIT_API int GetPRIVersion(unsigned char* version) {
  if (version == nullptr) return 209;
  if (!Loader_Started()) return 201;
  uint8_t v = 0;
  if (pri_version_num_get(&v) != kMKSuccess) return 204;
  *version = v;
  return 0;
}

MODEMKIT_API int GetPRIPartNum(char* buffer) {
  if (buffer == nullptr) return 209;
  if (!Loader_Started()) return 201;
  char text[128] = {};
  if (pri_part_num_get(text, sizeof text) != kMKSuccess) return 204;
  // Copies the text and the byte after it, at most 128 bytes. There is no size argument, so the
  // caller must supply a buffer that large.
  std::memcpy(buffer, text, strnlen(text, sizeof text - 1) + 1);
  return 0;
}

MODEMKIT_API int GetPRIChecksum(unsigned short* checksum) {
  if (checksum == nullptr) return 209;
  if (!Loader_Started()) return 201;
  uint16_t v = 0;
  if (pri_checksum_get(&v) != kMKSuccess) return 204;
  *checksum = v;
  return 0;
}

// Builds a reader that checks the start-up gate, then the pointer, then reads into the card's own
// type. The output is written on success alone. The 32-bit values become int, so anything above
// 2147483647 turns negative.
#define MK_SIMPLE_READER(Name, OutType, ReadType, Reader)        \
  MODEMKIT_API int Name(OutType* out) {                          \
    if (!Loader_Started()) return 201;                           \
    if (out == nullptr) return 209;                              \
    ReadType v{};                                                \
    if (Reader(&v) != kMKSuccess) return 204;                    \
    *out = static_cast<OutType>(v);                              \
    return 0;                                                    \
  }

MK_SIMPLE_READER(GetRefurbishStatus, char, uint8_t, refurbish_status_read)
MK_SIMPLE_READER(GetRefurbishDate, int, uint32_t, refurbish_date_read)
MK_SIMPLE_READER(GetActivationDate, int, uint32_t, activation_date_read)
MK_SIMPLE_READER(GetDataSentCount, int, uint32_t, total_tx_data_count_get)
MK_SIMPLE_READER(GetDataReceiveCount, int, uint32_t, total_rx_data_count_get)
#undef MK_SIMPLE_READER

MODEMKIT_API int IsModemActivated(char* activated) {
  if (!Loader_Started()) return 201;
  if (activated == nullptr) return 209;
  bool a = false;
  if (IsDeviceActivated(0, &a) != kMKSuccess) return 300;
  *activated = a ? 1 : 0;
  return 0;
}

MODEMKIT_API int GetLEDStatus(char* on) {
  if (!Loader_Started()) return 201;
  if (on == nullptr) return 209;
  bool v = false;
  Modemkit_Status st = Diag_Is_LED_On(&v);
  // Told apart from other failures so that a caller can see the card has no such feature.
  if (st == kMKNotSupported) return 212;
  if (st != kMKSuccess) return 204;
  *on = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int SetLEDStatus(int on) {
  if (!Loader_Started()) return 201;
  Modemkit_Status st = Diag_LED_On_Off_Ctl(on != 0);
  if (st == kMKSuccess) return 0;
  return st == kMKNotSupported ? 212 : 204;
}

// A failed reading still returns 0 and shows as -1 in bars, so a caller must check the value as
// well as the result. Levels outside 5 to 31 give 209, also with -1 stored.
MODEMKIT_API int GetBars(int levels, int16_t* bars) {
  if (bars == nullptr) return 209;
  *bars = -1;
  if (levels < 5 || levels > 31) return 209;
  int out = -1;
  if (Get_Bars(levels, &out) == kMKSuccess) *bars = static_cast<int16_t>(out);
  return 0;
}

MODEMKIT_API int SetFieldTesting(int enable) {
  if (!Loader_Started()) return 201;
  // A field test callback must be registered beforehand, otherwise 218 is returned and the mode is
  // not touched. The check also applies when switching off.
  if (Card().callbacks[kModemkitCallbackFieldTest].load() == nullptr) return 218;
  Modemkit_Status st = EnableFieldTesting(enable != 0);
  switch (st) {
    case kMKSuccess: return 0;
    case kMKFieldTestOn: return 220;
    case kMKFieldTestOff: return 221;
    default: return 204;
  }
}

MODEMKIT_API int EnableDiagnostics(int enable) {
  if (!Loader_Started()) return 201;
  Diag_Set_Log_Mask(0x1019, enable != 0);
  Diag_Set_Log_Mask(0x108A, enable != 0);
  return Diag_Set_Log_Mask(0x108B, enable != 0) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int StartOriginationTestCallCdma(const char* dialString) {
  if (dialString == nullptr) return 209;
  if (!Loader_Started()) return 201;
  Modemkit_Status st =
      Diag_Start_Origination_Call(dialString, static_cast<uint32_t>(strnlen(dialString, 33)), 2);
  switch (st) {
    case kMKSuccess: return 0;
    case kMKBadArgument: return 209;
    case kMKWriteFailed: return 405;
    case kMKBadReply: return 216;
    default: return 204;
  }
}

// This and the three calls below answer 212, the not-supported result, without contacting the card
// or checking the start-up gate.
MODEMKIT_API int CallboxLoopbackTest(void) { return 212; }
MODEMKIT_API int EnableExtendedMessages(void) { return 212; }
MODEMKIT_API int StartExtendedMessages(void) { return 212; }
MODEMKIT_API int StopExtendedMessages(void) { return 212; }

}  // extern "C"
