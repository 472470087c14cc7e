/*
 * Declares the binary contract between a C or C++ client and the library behind it: result codes,
 * notification numbers, fixed-layout records and exported functions. A client opens with
 * SwiApiOpen, registers its callback, enables notifications with SwiNotify, makes its queries and
 * changes, and ends with SwiApiClose. Values come back in two ways: getters fill memory the caller
 * owns, while sessions and position fixes also report through a SWI_STRUCT_Notify. One record type
 * can serve both, as SWI_STRUCT_OMADM_SESSION_STATE does for SwiGetOMADMSessionState and
 * notification 128, so a layout change reaches both paths.
 */
#pragma once
// swimac: the 3G device SDK's C interface, as the Sierra controller calls it. Every call answers an
// SWI_RCODE (0 success); most take a time-out in milliseconds as their last argument. Records
// handed to the SDK begin with a `sizeStruct` field that the caller fills. Notifications arrive
// through the one registered callback, on the SDK's own thread; the record is valid only during
// the call.
//
// Byte layouts are fixed (host byte order); the static_asserts at the end hold them.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Keeps these functions exported even when the library is built with hidden visibility; without it
// a client linking to the shared library could not resolve them.
#define SWI_API __attribute__((visibility("default")))

typedef uint32_t SWI_RCODE;

// The numbers are part of the interface and leave gaps (12 is followed by 353), so they cannot
// index a table, and a new code needs its value written out.
enum {
  SWI_RCODE_OK = 0,
  SWI_RCODE_NOT_SUP = 1,
  SWI_RCODE_SMALL_BUF = 2,
  SWI_RCODE_CLOSED = 3,
  SWI_RCODE_INVALID_PAR = 4,
  SWI_RCODE_FAILED = 5,
  SWI_RCODE_UNEXPECTED_RESP = 6,
  SWI_RCODE_REQUEST_TIMEOUT = 7,
  SWI_RCODE_BUSY = 8,
  SWI_RCODE_SYSTEM_ERROR = 9,
  SWI_RCODE_API_NOT_OPEN = 10,
  SWI_RCODE_DEVICE_DISABLED = 11,
  SWI_RCODE_INVALID_FUNCPTR = 12,
  SWI_RCODE_PORT_OPEN_FAIL = 353,
  SWI_RCODE_REQUEST_REJECTED = 600,
  // SwiStartOMADMSession: the device refused the session (the status tells why).
  SWI_RCODE_OMADM_SESSION_REFUSED = 1100,
};

// Notification numbers (`eNotify`).
enum {
  // The same numbers go into SwiNotify and SwiStopNotify and come back as the eNotify of a record.
  // The two need not match, because some numbers switch on a group, so a callback must dispatch on
  // eNotify and not on what was enabled.
  SWI_NOTIFY_Rssi = 2,
  SWI_NOTIFY_RoamingStatus = 6,
  SWI_NOTIFY_CallConnecting = 10,
  SWI_NOTIFY_CallConnected = 11,
  SWI_NOTIFY_CallStatus = 15,
  SWI_NOTIFY_PRev = 19,
  // Works as a group switch: a client that enabled 33 also receives call notifications such as 11,
  // CallConnected, without enabling that number itself.
  SWI_NOTIFY_CallNotificationStatus = 33,
  SWI_NOTIFY_CallDormant = 34,
  SWI_NOTIFY_IOTA_State = 38,
  SWI_NOTIFY_Hdr_Roam_Status = 53,
  // Another group switch: enabling 60 lets HDR notifications such as 65, HdrUati, through.
  SWI_NOTIFY_TechHdrNotificationStatus = 60,
  SWI_NOTIFY_HdrSubnet = 62,
  SWI_NOTIFY_HdrSessionState = 63,
  SWI_NOTIFY_HdrUati = 65,
  SWI_NOTIFY_HdrAnAaa = 66,
  SWI_NOTIFY_HdrDrcRequest = 67,
  // Enabling 92 brings the session's state changes, number 38. Enabling the call group, 33, does
  // not.
  SWI_NOTIFY_IOTA_Status = 92,
  SWI_NOTIFY_PositionDataReady = 95,
  SWI_NOTIFY_PositionSessionEnded = 96,
  SWI_NOTIFY_HdrPacketErrorRate = 120,
  // Does not cover the download numbers: with just 128 enabled a download alert, 135, is not
  // delivered, so 134 and 135 need their own SwiNotify.
  SWI_NOTIFY_OMADM_State = 128,
  SWI_NOTIFY_OMADM_NI_Alert = 129,
  SWI_NOTIFY_DM_DL_Progress = 134,
  SWI_NOTIFY_DM_DL_Alert = 135,
  SWI_NOTIFY_DM_DL_InstallStatus = 136,
};

// Power states.
enum { SWI_TYPE_PowerFull = 0, SWI_TYPE_RFPowerOff = 5 };

// One notification: `eNotify` at offset 0, then the notification's own record from offset 4.
typedef struct {
  uint32_t eNotify;
  // Holds a record that starts with its own sizeStruct, so a single 32-bit value sits at data[4],
  // byte 8 of the whole notification. Copy it out with memcpy into the matching struct; the
  // eNotify value decides which struct that is.
  uint8_t data[252];
} SWI_STRUCT_Notify;

// Takes no context pointer, so a handler has to reach its state through globals or statics. It
// runs beside the thread that makes the calls, so that state needs a lock.
typedef void (*SWI_CALLBACK)(SWI_STRUCT_Notify* notify);

// Has no sizeStruct, unlike most records here: its first two bytes are a reserved field, and
// writing a size there would be wrong.
typedef struct {
  uint16_t iReserved;
  // A magnitude with the minus sign dropped: 97 means -97 dBm, so a larger number is a weaker
  // signal.
  int16_t iRssi;  // received strength, dB below 0 dBm
} SWI_STRUCT_Rssi;

// The caller sets sizeStruct to 12 before the call.
typedef struct {
  uint32_t sizeStruct;
  uint16_t iEcio1x;
  uint16_t iEcioHdr;
  // Unsigned here but signed in SWI_STRUCT_Rssi; widen both to int before comparing them or
  // negating them to dBm.
  uint16_t iRssi;  // received strength, dB below 0 dBm
  uint16_t iRssiHdr;
} SWI_STRUCT_RssiEcio;

// Each entry carries its own size field, which is why one takes 12 bytes and not 8.
typedef struct {
  uint32_t sizeStruct;
  int32_t iPilot;
  int32_t iEcio;
} SWI_STRUCT_ActiveSetEntry;

typedef struct {
  uint32_t sizeStruct;
  // Entries in use. The array has six slots, so a loop over ActiveSet must stop at six whatever
  // this says. The full record is 4 + 4 + 6 * 12 = 80 bytes.
  uint32_t nCount;
  SWI_STRUCT_ActiveSetEntry ActiveSet[6];
} SWI_STRUCT_TechActiveSet;

typedef struct {
  uint32_t sizeStruct;
  uint8_t reserved[6];
  // The four size bytes and six reserved ones put this at byte 10; being single bytes, the fields
  // need no padding and the record ends at 20.
  uint8_t bEnable[10];  // bEnable[0] at byte 10
} SWI_STRUCT_LedEnable;

typedef struct {
  uint32_t sizeStruct;
  uint8_t bMacIndexAvailable;
  uint8_t nMacIndex;
  uint8_t reserved[2];
} SWI_STRUCT_TechHdrMacIndex;

// Also without a sizeStruct: nHomeSid is at byte 0. The reserved tail brings the record to 80
// bytes, so a caller must provide all of them and not just the four it reads.
typedef struct {
  uint16_t nHomeSid;
  uint16_t nHomeNid;
  uint8_t reserved[76];
} SWI_STRUCT_HomeSidNid;

typedef struct {
  uint32_t sizeStruct;
  // One 16-bit switch for each profile, indexed by profile number from 0 to 5; 4 + 6 * 2 gives the
  // 16 bytes asserted below.
  uint16_t bEnabled[6];
} SWI_STRUCT_MipEnableProf;

typedef struct {
  uint32_t sizeStruct;
  uint8_t reserved[534];
  // Starts at an even offset that is no multiple of four, which a char array allows. Changing it
  // to a wider type would insert padding and move it.
  char szRealm[256];  // at byte 538
  uint8_t tail[6];
} SWI_STRUCT_WimaxSubscription;

typedef struct {
  uint32_t sizeStruct;
  uint32_t bOMADMEnabled;
  uint32_t nReserved1;
  // At byte 12 here but at byte 4 in SWI_STRUCT_OMADM_SET_CONFIG, so a configuration that was read
  // must be carried over field by field and not copied as a block.
  uint32_t nServerConfig;
  uint32_t nSessionMask;
  uint32_t nReserved2;
} SWI_STRUCT_OMADM_GET_CONFIG;

// Sent to the device with sizeStruct set to 16; it has no counterpart of bOMADMEnabled.
typedef struct {
  uint32_t sizeStruct;
  uint32_t nServerConfig;
  uint32_t nSessionMask;
  uint8_t bReserved;
  uint8_t pad[3];
} SWI_STRUCT_OMADM_SET_CONFIG;

typedef struct {
  uint32_t sizeStruct;
  int32_t nState;  // 0 ended, 1 network started, 2 hands-free pending, others in progress
  uint16_t nReserved;
  // Spells out the two bytes the compiler would insert anyway, which keeps nSessionType at byte
  // 12.
  uint16_t pad;
  int32_t nSessionType;  // 1 DC, 2 PRL, 3 FUMO, 4 HFA, 5 descriptor, 6 package, 7 status report
  int32_t nReserved1;
  int32_t nReserved2;
  // Meaningful once nState is 0; while the session is in progress there is no result yet.
  int32_t nSessionResult;  // 0 success
  int32_t nCommitted;      // 1 committed / package available
} SWI_STRUCT_OMADM_SESSION_STATE;

typedef struct {
  uint32_t sizeStruct;
  // Uses the session type numbers listed in SWI_STRUCT_OMADM_SESSION_STATE, so 2 starts a PRL
  // session and 3 a FUMO session.
  uint32_t nSessionType;
  uint8_t bReserved;
  uint8_t pad[3];
} SWI_STRUCT_OMADM_START_SESSION;

// The records of SwiCancelOMADMSession and SwiSetOMADMNIAlertResponse.
typedef struct {
  // Set to 12 by the caller, which counts the eight reserved bytes too.
  uint32_t sizeStruct;
  uint8_t reserved[8];
} SWI_STRUCT_OMADM_Request;

typedef struct {
  uint32_t sizeStruct;
  uint8_t reserved[2];
  uint8_t nInstallState;  // at byte 6: 0 none, 1 starting, 2 success, 0xFF failed
  uint8_t pad;
  // Needs an even offset: the two reserved bytes, the state byte and the pad fill bytes 4 to 7, so
  // it lands on 8 without hidden padding.
  uint16_t nDMStatusCode;  // at byte 8
  uint8_t pad2[2];
} SWI_STRUCT_DM_DL_InstallStatus;

// Notify status, GPS lock, PDE port and address, end session: a size and one value.
typedef struct {
  uint32_t sizeStruct;
  // Being in host order on a little-endian machine, a 16-bit value occupies bytes 4 and 5. Assign
  // the whole field so that the upper half is zero.
  uint32_t nValue;  // a 16-bit value sits in the low half
} SWI_STRUCT_PDSM_Value;

typedef struct {
  uint32_t sizeStruct;
  uint8_t reserved[16];
} SWI_STRUCT_PDSM_PaParam;

// Asks for one fix; SWI_STRUCT_PDSM_Track starts with the same four fields and adds the
// repetition.
typedef struct {
  uint32_t sizeStruct;
  uint16_t nMode;
  uint16_t nAccuracy;
  uint32_t nTimeout;
} SWI_STRUCT_PDSM_GetPos;

typedef struct {
  uint32_t sizeStruct;
  uint16_t nMode;
  uint16_t nAccuracy;
  uint32_t nTimeout;
  uint16_t nInterval;
  // A real member, so a positional initialiser must give it a value before nFixes; leaving it out
  // would put the fix count in the padding.
  uint16_t pad;
  uint32_t nFixes;
} SWI_STRUCT_PDSM_Track;

typedef struct {
  uint32_t sizeStruct;
  uint8_t reserved[56];
  // Follows 4 + 56 bytes. The reserved block must keep its length or this field and nErrType would
  // be read from the wrong place.
  uint16_t nFixStatus;  // at byte 60
  uint16_t nErrType;    // at byte 62
  uint8_t tail[20];
} SWI_STRUCT_PDSM_PD_Status;

typedef struct {
  uint32_t sizeStruct;
  // Seven separate one-byte switches; the pad after them rounds the record up to 12.
  uint8_t bClear[7];
  uint8_t pad;
} SWI_STRUCT_PDSM_ClearAssistance;

// Filled by SwiGetPdsmPdData after the caller sets sizeStruct to 52. Latitude, longitude, altitude
// and vertical speed are signed, the other values are not.
typedef struct {
  uint32_t sizeStruct;
  int32_t iLatitude;
  int32_t iLongitude;
  uint32_t iTimeStamp;
  uint16_t iLocUncAngle;
  uint16_t iLocUncA;
  uint16_t iLocUncP;
  uint16_t iFix;
  uint16_t iHeightIncl;
  int16_t iAltitude;
  uint16_t iLocUncVe;
  uint16_t iVelocityIncl;
  uint16_t iHeading;
  uint16_t iVelHoriz;
  // The ten 16-bit fields before it take 20 bytes from byte 16, which puts this at 36, a multiple
  // of four. Adding or removing a single 16-bit field above would make the compiler insert padding
  // here.
  int32_t iVelVert;
  uint16_t iUncertaintyA;
  uint16_t iUncertaintyP;
  uint16_t iUncertaintyV;
  uint16_t iHEPE;
  uint8_t iSatelliteNum;
  // Rounds 49 bytes up to the 52 that the alignment of the 32-bit fields requires.
  uint8_t pad[3];
} SWI_STRUCT_PDSM_PD_Data;

// --- session and notifications
SWI_API SWI_RCODE SwiApiOpen(uint32_t deviceType, void* portInfo, const char* devicePath);
// Succeeds even when the device has gone, so a client can clean up after an unplug. A second close
// answers SWI_RCODE_API_NOT_OPEN.
SWI_API SWI_RCODE SwiApiClose(void);
SWI_API SWI_RCODE SwiGetSDKVersion(char* version, uint32_t length);
SWI_API SWI_RCODE SwiGetDriverVersion(char* version, uint32_t length, uint32_t timeout);
// Comes after a successful SwiApiOpen. Registering alone brings no radio notifications; each
// number or its group must also be enabled with SwiNotify.
SWI_API SWI_RCODE SwiRegisterCallback(SWI_CALLBACK callback);
SWI_API SWI_RCODE SwiUnregisterCallback(void);
// Enables one number for each call, so a client interested in several calls it once for each.
SWI_API SWI_RCODE SwiNotify(uint32_t eNotify, uint32_t timeout);
SWI_API SWI_RCODE SwiStopNotify(uint32_t eNotify, uint32_t timeout);
SWI_API SWI_RCODE SwiResetModem(uint32_t timeout);
SWI_API SWI_RCODE SwiRtnReset(uint16_t kind, uint32_t timeout);

// --- power, LED, radio values
SWI_API SWI_RCODE SwiHWGetPower(uint32_t* state);
SWI_API SWI_RCODE SwiSetPower(uint32_t state);
SWI_API SWI_RCODE SwiGetPower(uint32_t* state);
SWI_API SWI_RCODE SwiSetWimaxOperatingMode(uint32_t mode, uint32_t timeout);
SWI_API SWI_RCODE SwiGetGeneralFeatureSupport(uint32_t* features, uint32_t timeout);
SWI_API SWI_RCODE SwiGetLEDEnable(uint8_t* enabled, uint32_t timeout);
// Fills the ten-entry record, where SwiGetLEDEnable answers a single byte. Read it before
// SwiSetLEDEnableEx, which takes all ten entries together.
SWI_API SWI_RCODE SwiGetLEDEnableEx(SWI_STRUCT_LedEnable* record, uint32_t timeout);
SWI_API SWI_RCODE SwiSetLEDEnable(uint8_t enabled, uint32_t timeout);
SWI_API SWI_RCODE SwiSetLEDEnableEx(SWI_STRUCT_LedEnable* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTemperature(int32_t* celsius, uint32_t timeout);
SWI_API SWI_RCODE SwiGetHdrSrvState(uint16_t* state, uint32_t timeout);
SWI_API SWI_RCODE SwiGetRssi(SWI_STRUCT_Rssi* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetRssiEcio(SWI_STRUCT_RssiEcio* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetRoamingStatus(uint16_t* status, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTechActiveSet(SWI_STRUCT_TechActiveSet* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetChannelNumber(uint32_t* channel, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTechNID(uint16_t* nid, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTechPacketZone(uint16_t* zone, uint32_t timeout);
SWI_API SWI_RCODE SwiGetStationClassMark(uint8_t* mark, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetSci(uint16_t* sci, uint32_t timeout);
// nam selects the number assignment and comes before the output pointer; the calls without it have
// the output first.
SWI_API SWI_RCODE SwiPstGetAccolc(uint16_t nam, uint16_t* accolc, uint32_t timeout);
SWI_API SWI_RCODE SwiGetCumulativeByteCounter(uint32_t* sent, uint32_t* received, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTechHdrMacIndex(SWI_STRUCT_TechHdrMacIndex* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTechFrame(uint32_t* errors, uint32_t* frames, uint32_t timeout);
SWI_API SWI_RCODE SwiGetTechSID(uint16_t* sid, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetHomeSidNid(uint16_t nam, SWI_STRUCT_HomeSidNid* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetCarrierID(int32_t* carrier, uint32_t timeout);
SWI_API SWI_RCODE SwiGetCurrentBaseStation(uint16_t* protocol, uint32_t timeout);

// --- identity
SWI_API SWI_RCODE SwiGetFirmwareVersion(char* text, uint32_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiGetHardwareVersion(char* text, uint32_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiGetESN(uint32_t* esn, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPhoneNumber(char* text, uint32_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiGetIMSI(uint16_t nam, char* text, uint32_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPRLVersion(uint16_t* version, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPRIVersion(uint8_t* major, uint8_t* minor, uint32_t timeout);
SWI_API SWI_RCODE SwiGetProvisioningDate(uint16_t nam, char* text, uint32_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiGetMipErrCodeEx(uint16_t* code, uint16_t* extended, uint32_t timeout);
SWI_API SWI_RCODE SwiGetWimaxSubscriptionParameters(SWI_STRUCT_WimaxSubscription* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetDeviceMode(int32_t* mode, uint32_t timeout);
SWI_API SWI_RCODE SwiGetActivationStatus(uint16_t* status, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetNamName(uint16_t nam, char* text, uint32_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetImsi1112(uint16_t nam, uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetImsiMcc(uint16_t nam, uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetTermNid(uint16_t nam, uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetTermSid(uint16_t nam, uint16_t* value, uint32_t timeout);

// --- Mobile IP store
SWI_API SWI_RCODE SwiPstGetDsQcMip(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMip2002BisMnHaAuth(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipPrereRrqTime(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipRetries(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipRrqIfTfrk(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipQcDrsOpt(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipRetryInt(uint16_t* value, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipActiveProf(uint16_t* index, uint32_t timeout);
SWI_API SWI_RCODE SwiPstSetDsMipActiveProf(uint16_t index, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetDsMipEnableProf(SWI_STRUCT_MipEnableProf* record, uint32_t timeout);
// Carries all six switches at once. To change one profile, read the record with the getter, alter
// bEnabled[i] and write the whole record back, or the other five are overwritten.
SWI_API SWI_RCODE SwiPstSetDsMipEnableProf(SWI_STRUCT_MipEnableProf* record, uint32_t timeout);
// Reads one profile by index from 0. naiSize is the room in nai; passing one less than a zeroed
// buffer's size, 255 for 256 bytes, leaves a terminator whatever is written. The other outputs are
// separate pointers, several of the same type, so the compiler will not notice two being swapped.
SWI_API SWI_RCODE SwiPstGetDsMipGenUser(uint16_t index, uint16_t naiSize, char* nai, uint16_t* haSsEnabled,
                                        uint32_t* haSpi, uint16_t* aaaSsEnabled, uint32_t* aaaSpi,
                                        uint16_t* reverseTunneling, uint32_t* homeAddress, uint32_t* primaryHa,
                                        uint32_t* secondaryHa, uint32_t timeout);
// Replaces every general setting of the profile together, so a change to one value starts from
// what SwiPstGetDsMipGenUser answered. naiLength counts the text being sent, not a buffer size.
SWI_API SWI_RCODE SwiPstSetDsMipGenUser(uint16_t index, uint16_t naiLength, const char* nai, uint16_t haSsEnabled,
                                        uint32_t haSpi, uint16_t aaaSsEnabled, uint32_t aaaSpi,
                                        uint16_t reverseTunneling, uint32_t homeAddress, uint32_t primaryHa,
                                        uint32_t secondaryHa, uint32_t timeout);
// Each secret has two numbers: the Size argument gives the room in the buffer, the Length pointer
// receives how much of it is used.
SWI_API SWI_RCODE SwiPstGetDsMipSsUserProf(uint16_t index, char* haSecret, uint16_t* haLength, uint16_t haSize,
                                           char* aaaSecret, uint16_t* aaaLength, uint16_t aaaSize, uint32_t timeout);
// The order differs from the getter: here each length comes before its secret.
SWI_API SWI_RCODE SwiPstSetDsMipSsUserProf(uint16_t index, uint16_t haLength, const char* haSecret,
                                           uint16_t aaaLength, const char* aaaSecret, uint32_t timeout);
SWI_API SWI_RCODE SwiGetEVDOSCPSettings(uint8_t* custom, uint16_t* revA, uint32_t* protocolMask,
                                        uint32_t* broadcastMask, uint32_t* applicationMask, uint32_t timeout);

// --- provisioning, lock, modes
SWI_API SWI_RCODE SwiSetAKey(const char* akey, uint32_t timeout);
SWI_API SWI_RCODE SwiGetLockStatus(uint16_t* status, uint32_t timeout);
// SWI_RCODE_OK means that the exchange worked, not that the code was right. A wrong code also
// answers OK and leaves 0 in newStatus, so callers must check newStatus.
SWI_API SWI_RCODE SwiLockModem(const char* code, uint16_t* newStatus, uint32_t timeout);
// Takes the code as a number, so leading zeros vanish: 001234 and 1234 are the same argument.
// Unlike SwiLockModem, it reports a wrong code in its result, SWI_RCODE_REQUEST_REJECTED.
SWI_API SWI_RCODE SwiPstUnlock(uint32_t spc, uint32_t timeout);
SWI_API SWI_RCODE SwiPstLock(uint16_t lock, uint16_t reserved, uint16_t* status1, uint16_t* status2, uint32_t timeout);
SWI_API SWI_RCODE SwiSetMobileDirNum(uint16_t nam, const char* mdn, uint32_t timeout);
SWI_API SWI_RCODE SwiSetIMSI(uint16_t nam, const char* imsi, uint32_t timeout);
// length is 16 bits, so check the size before the call: 70000 bytes would silently arrive as 4464.
// The same holds for SwiSetERI.
SWI_API SWI_RCODE SwiSetPRLEx(uint16_t nam, const uint8_t* prl, uint16_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiSetERI(const uint8_t* eri, uint16_t length, uint32_t timeout);
SWI_API SWI_RCODE SwiGetOMADMWorkMode(uint32_t* mode, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetPrefMode(uint16_t nam, uint16_t* mode, uint32_t timeout);
SWI_API SWI_RCODE SwiPstSetPrefMode(uint16_t nam, uint16_t mode, uint32_t timeout);
SWI_API SWI_RCODE SwiSetHdrHybrPref(uint16_t hybrid, uint32_t timeout);
SWI_API SWI_RCODE SwiPstGetSystemPref(uint16_t nam, uint16_t* preference, uint32_t timeout);
SWI_API SWI_RCODE SwiSetTempModePref(uint16_t mode, uint16_t reserved1, uint16_t reserved2, uint32_t bands,
                                     uint16_t roam, uint32_t timeout);

// --- OMA-DM, FUMO, IOTA
SWI_API SWI_RCODE SwiGetOMADMConfig(SWI_STRUCT_OMADM_GET_CONFIG* config, uint32_t timeout);
SWI_API SWI_RCODE SwiSetOMADMConfig(SWI_STRUCT_OMADM_SET_CONFIG* config, int32_t* status, uint32_t timeout);
SWI_API SWI_RCODE SwiGetOMADMSessionState(SWI_STRUCT_OMADM_SESSION_STATE* state, uint32_t timeout);
// An OK result says that the session was accepted; how it ends comes later in notification 128 or
// from SwiGetOMADMSessionState.
SWI_API SWI_RCODE SwiStartOMADMSession(SWI_STRUCT_OMADM_START_SESSION* session, int32_t* status, uint32_t timeout);
SWI_API SWI_RCODE SwiCancelOMADMSession(SWI_STRUCT_OMADM_Request* request, uint32_t timeout);
SWI_API SWI_RCODE SwiSetOMADMNIAlertResponse(uint16_t response, SWI_STRUCT_OMADM_Request* request, uint32_t timeout);
SWI_API SWI_RCODE SwiSetDMDLAlertResponse(uint8_t response, uint8_t* status, uint32_t timeout);
SWI_API SWI_RCODE SwiGetDMDLInstallStatus(SWI_STRUCT_DM_DL_InstallStatus* status, uint32_t timeout);
SWI_API SWI_RCODE SwiSetIOTADisable(uint32_t disable, uint32_t timeout);
SWI_API SWI_RCODE SwiStartIOTASession(uint32_t timeout);

// --- GPS
SWI_API SWI_RCODE SwiGetPdsmPaParam(SWI_STRUCT_PDSM_PaParam* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPdsmLocNotifyStatus(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
// Turns position notifications on or off with nValue 1 or 0. They follow this switch and not
// SwiNotify.
SWI_API SWI_RCODE SwiSetPdsmLocNotifyStatus(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPdsmPaGpsLock(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
SWI_API SWI_RCODE SwiSetPdsmPaGpsLock(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
// Starts the fix; the client then waits for SWI_NOTIFY_PositionDataReady and reads the result with
// SwiGetPdsmPdData.
SWI_API SWI_RCODE SwiSetPdsmPdGetPos(SWI_STRUCT_PDSM_GetPos* request, uint32_t timeout);
SWI_API SWI_RCODE SwiSetPdsmPdTrack(SWI_STRUCT_PDSM_Track* request, uint32_t timeout);
SWI_API SWI_RCODE SwiSetPdsmPdEndSession(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPdsmPdStatus(SWI_STRUCT_PDSM_PD_Status* status, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPdsmPdData(SWI_STRUCT_PDSM_PD_Data* data, uint32_t timeout);
SWI_API SWI_RCODE SwiSetPdsmClearAssistance(SWI_STRUCT_PDSM_ClearAssistance* record, uint32_t timeout);
SWI_API SWI_RCODE SwiSetPdsmPaPortId(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPdsmPaPortId(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
SWI_API SWI_RCODE SwiSetPdsmPaIpAddr(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);
SWI_API SWI_RCODE SwiGetPdsmPaIpAddr(SWI_STRUCT_PDSM_Value* record, uint32_t timeout);

#ifdef __cplusplus
}

// Checked in C++ builds alone, since they sit inside the __cplusplus block. They compare total
// sizes, so swapping two fields of equal width would pass unnoticed and still break the layout.
static_assert(sizeof(SWI_STRUCT_Rssi) == 4);
static_assert(sizeof(SWI_STRUCT_RssiEcio) == 12);
static_assert(sizeof(SWI_STRUCT_TechActiveSet) == 80);
static_assert(sizeof(SWI_STRUCT_LedEnable) == 20);
static_assert(sizeof(SWI_STRUCT_TechHdrMacIndex) == 8);
static_assert(sizeof(SWI_STRUCT_HomeSidNid) == 80);
static_assert(sizeof(SWI_STRUCT_MipEnableProf) == 16);
static_assert(sizeof(SWI_STRUCT_WimaxSubscription) == 800);
static_assert(sizeof(SWI_STRUCT_OMADM_GET_CONFIG) == 24);
static_assert(sizeof(SWI_STRUCT_OMADM_SET_CONFIG) == 16);
static_assert(sizeof(SWI_STRUCT_OMADM_SESSION_STATE) == 32);
static_assert(sizeof(SWI_STRUCT_OMADM_START_SESSION) == 12);
static_assert(sizeof(SWI_STRUCT_OMADM_Request) == 12);
static_assert(sizeof(SWI_STRUCT_DM_DL_InstallStatus) == 12);
static_assert(sizeof(SWI_STRUCT_PDSM_Value) == 8);
static_assert(sizeof(SWI_STRUCT_PDSM_PaParam) == 20);
static_assert(sizeof(SWI_STRUCT_PDSM_GetPos) == 12);
static_assert(sizeof(SWI_STRUCT_PDSM_Track) == 20);
static_assert(sizeof(SWI_STRUCT_PDSM_PD_Status) == 84);
static_assert(sizeof(SWI_STRUCT_PDSM_ClearAssistance) == 12);
static_assert(sizeof(SWI_STRUCT_PDSM_PD_Data) == 52);
static_assert(sizeof(SWI_STRUCT_Notify) == 256);
#endif
