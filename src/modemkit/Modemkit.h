/* modemkit: access to Corlind 3G cards over their diagnostic serial port.
 * The exported C interface. Everything else in the library is hidden. */
#ifndef MODEMKIT_MODEMKIT_H
#define MODEMKIT_MODEMKIT_H

#include <stdint.h>

#if defined(MODEMKIT_STATIC_FOR_TESTS)
#define MODEMKIT_API
#else
/* Has an effect only when the rest of the library is built with hidden visibility; the mark then
   puts just these functions into the symbol table for hosts. */
#define MODEMKIT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every exported operation answers a result code: an unsigned 16-bit number carried in an int
 * (0 success, 1 pending, 100 and up the failures). */
typedef int Modemkit_Result_Code;
/* The service programming code: a NUL-terminated text of exactly six decimal digits. */
typedef const char* Modemkit_SPC;
/* The A-key: a NUL-terminated text of exactly 26 characters (key digits and check digits). */
typedef const char* Modemkit_AKey;

#pragma pack(push, 1)

/* What every output record begins with: the version its caller writes (0 asks for the version). */
typedef struct Modemkit_Versioned_Record {
  /* Usable only for records that begin with a version. Modemkit_GPS_Fix,
     Modemkit_Mass_Storage_State and Modemkit_Network_Time have no such field and must not be
     passed through this type. */
  uint16_t version;
} Modemkit_Versioned_Record;

/* Argument of Startup. */
typedef struct Modemkit_Startup_Record {
  uint16_t version;       /* 0 asks for the version; otherwise 1 */
  /* Sits at offset 2 because of the packing, so a host in another language has to declare the
     record without padding. */
  uint32_t portType;      /* 0 to 12 */
  /* Leaves room for 255 characters and the NUL. */
  char devicePath[256];   /* NUL-terminated path of the diagnostic port */
} Modemkit_Startup_Record;

/* Handed to every callback; built on the raising thread's stack and valid only during the call
 * (type 7 excepted). The value field is wide enough to carry the type-7 table pointer. */
typedef struct Modemkit_Callback_Record {
  /* For type 7 the record is allocated once by the reporting thread and handed over again on each
     pass, then deleted when field testing is switched off. A host must not keep the pointer beyond
     that. */
  uint16_t version;       /* always 1 */
  uint16_t callbackType;  /* Modemkit_Callback_Type */
  uint16_t reserved;
  uint16_t code;          /* event or state code */
  union {
    /* Shares its storage with pointer, so callbackType has to be checked before either is read.
       With 8-byte pointers the union is 8 bytes wide, which puts data at offset 16 and flag at 24. */
    uint32_t value;       /* data length or a value */
    void* pointer;        /* type 7: Modemkit_Field_Test_Data* */
  } lengthOrValue;
  void* data;
  uint8_t flag;
} Modemkit_Callback_Record;

/* Type 18 (finger log packets) reads the bytes from the length field on as this. */
typedef struct Modemkit_Finger_Callback_Record {
  /* The first four fields match Modemkit_Callback_Record, so the type can be checked before the
     cast. The two records are also equally long: 25 bytes with 8-byte pointers and 17 with 4-byte
     ones. */
  uint16_t version;
  uint16_t callbackType;
  uint16_t reserved;
  uint16_t code;          /* 34 or 35 */
  uint8_t count;
  /* Starts at offset 9, which is not aligned for a pointer. Read it through the packed struct, not
     through a pointer to the field. */
  uint16_t* pnOffsets;    /* count PN offsets */
  void* slots;            /* count zeroed 8-byte slots */
} Modemkit_Finger_Callback_Record;

/* Handed (by pointer) with callback type 7 while field testing is on. */
typedef struct Modemkit_Field_Test_Data {
  /* The library owns this record and both tables. They stay valid until field testing is switched
     off, and the values are overwritten in place on each pass, so a host copies what it wants to
     keep. */
  uint16_t version;
  uint16_t entryCount;
  /* Entry i starts at names + i * 512, and its reading is at the same offset in values: entry 41
     is at 20992 in both tables. */
  char* names;            /* entryCount entries of 512 bytes, NUL-terminated names */
  char* values;           /* entryCount entries of 512 bytes */
} Modemkit_Field_Test_Data;


/* ---- records of the exported operations (packed; host byte order) ---- */

typedef struct Modemkit_Device_Properties {
  /* The version-1 fields fill the first 1136 bytes. Newer fields are added behind them, so the
     older offsets never move. */
  uint16_t version;            /* newest 2 */
  uint32_t SID;
  uint32_t PRLVersion;
  uint32_t ERIVersion;
  char MDN[32];
  char MIN[32];
  char ESN[32];
  char manufacturer[256];
  char deviceModel[256];
  char firmwareVersion[256];
  char hardwareVersion[256];
  uint16_t unCapabilities;
  uint64_t IMSI_S0;            /* version 2 */
  uint32_t IMSI_S1;
  uint16_t IMSI_S2;
} Modemkit_Device_Properties;

typedef struct Modemkit_Device_Status {
  /* Three single-byte flags follow, which leaves callState at the odd offset 5. */
  uint16_t version;            /* newest 1 */
  uint8_t activated;
  uint8_t locked;
  uint8_t inService;
  uint32_t callState;          /* 0 idle ... 5 disconnecting, 6 unknown */
} Modemkit_Device_Status;

typedef struct Modemkit_Network_Service_Info {
  /* Each version extends the one before: version 1 ends at byte 276, version 2 at 284, version 3
     at 304 and version 4 at 308. A new field belongs at the end, under a new version number. */
  uint16_t version;            /* newest 4 */
  uint32_t nRSSIdBm;
  uint32_t nRSSI;
  uint8_t bRoaming;
  uint8_t nRoamingIndicator;
  uint32_t eServiceType;
  uint32_t eDORev;
  char carrierName[256];
  uint32_t nEvdoRssi;          /* version 2 */
  uint32_t nEvdoRssi_dBm;
  uint32_t primaryChannelA;    /* version 3 */
  uint32_t primaryChannelB;
  uint32_t secondaryChannelA;
  uint32_t secondaryChannelB;
  uint32_t statusWord1;
  /* Signed, like nid, so an identifier above 32767 shows as negative until it is cast to uint16_t;
     65535 reads as -1. */
  int16_t sid;                 /* version 4 */
  int16_t nid;
} Modemkit_Network_Service_Info;

typedef struct Modemkit_Connection_Info {
  /* Version 1 is the first 22 bytes; the seven floats of version 2 bring the record to 50. */
  uint16_t version;            /* newest 2 */
  uint32_t callState;
  uint32_t snapshot22;
  uint32_t snapshot26;
  uint32_t snapshot30;
  uint32_t snapshot34;
  float frameErrorRate;        /* version 2: pair 0, percent */
  float frameErrorRates[6];
} Modemkit_Connection_Info;

typedef struct Modemkit_MIP_Profile_Record {
  /* Version 2 adds a single byte at offset 229, so the two versions differ in size by just that
     byte. */
  uint16_t version;            /* newest 2 */
  uint8_t index;
  char MDN[32];
  char MIN[32];
  uint32_t homeSID;
  char NAI[72];
  char mnHaSharedSecret[32];   /* written only */
  char mnAaaSharedSecret[32];  /* written only */
  uint32_t mnHaSPI;
  /* A separate flag is needed because each 32-bit value of the SPI, 0 included, could be a real
     one. The flag also shifts the words after it off their natural alignment. */
  uint8_t mnHaSPISet;
  uint32_t mnAaaSPI;
  uint8_t mnAaaSPISet;
  uint32_t homeAddress;
  uint32_t primaryHAAddress;
  uint32_t secondaryHAAddress;
  uint8_t reverseTunneling;    /* version 2 */
} Modemkit_MIP_Profile_Record;

typedef struct Modemkit_Manual_Activation_Record {
  uint16_t version;            /* newest 2 */
  /* Unlike a Modemkit_SPC argument this is a bare array. MDN follows it directly, so string
     functions would read on into the number; copy exactly six bytes. */
  char SPC[6];                 /* no terminating NUL */
  char MDN[32];
  char MIN[32];
  uint32_t homeSID;
  uint32_t prlLength;
  /* The record holds only a pointer, so the caller's bytes must stay in place during the call, and
     prlLength has to state how many there are. The fields behind it move with the pointer width:
     naiRealm is at 88 with 8-byte pointers and at 84 with 4-byte ones. */
  const uint8_t* prl;
  char naiRealm[32];
  char mnHaSharedSecret[32];   /* version 2 */
  char mnAaaSharedSecret[32];
} Modemkit_Manual_Activation_Record;

typedef struct Modemkit_GPS_Fix {
  /* Filled by GetStdGPSFix, which clears the whole record first. There is no version field, so the
     layout cannot grow without breaking existing hosts. */
  uint32_t timestamp;
  double latitude;
  double longitude;
  /* Already corrected for the raw offset of 500, so it can be negative; 0 also stands for no
     altitude reported. */
  int32_t altitude;
  double velocity_hor;
  double velocity_ver;
  double heading;
  /* A multiple of 5.625 degrees, while the three uncertainties after it are distances that read -1
     when unknown. */
  double uncertainty_angle;
  double uncertainty_along;
  double uncertainty_perp;
  double uncertainty_vertical;
  uint8_t satellites;
} Modemkit_GPS_Fix;

typedef struct Modemkit_GPS_Stream_Request {
  uint16_t version;
  /* Holds a path of up to 255 characters plus the NUL. */
  char nmeaPort[256];
  uint16_t reserved;
  uint32_t interval;
  uint32_t fixCount;           /* 0x7FFFFFFF: open-ended */
  uint8_t sessionType;
} Modemkit_GPS_Stream_Request;

typedef struct Modemkit_GPS_Config_Record {
  /* The two words behind it start at offsets 2 and 6, giving 10 bytes where natural alignment
     would make it 12. */
  uint16_t version;
  uint32_t selector;           /* 0 to 5 */
  uint32_t value;
} Modemkit_GPS_Config_Record;

typedef struct Modemkit_Mass_Storage_State {
  /* Three 32-bit words need no padding, so this record has the same layout with or without
     packing. */
  uint32_t memoryCardSlot;     /* 0 unknown, 1 enabled, 2 disabled */
  uint32_t massStorage;
  uint32_t reserved;
} Modemkit_Mass_Storage_State;

typedef struct Modemkit_Network_Time {
  uint16_t reserved;           /* left untouched */
  /* Starts at offset 2, right behind the reserved word. */
  uint16_t fields[8];
} Modemkit_Network_Time;

#pragma pack(pop)

/* These numbers are part of the binary interface and also index the table of installed callbacks,
   so existing values must not be renumbered; the gaps are harmless. */
enum {
  kModemkitCallbackSMS = 3,
  /* The code field tells how the activation stands. The monitor raises 1 while it is under way, 12
     when the call ended without success and 13 after its third failed state read. */
  kModemkitCallbackActivation = 6,
  kModemkitCallbackFieldTest = 7,
  kModemkitCallbackWirelessState = 9,
  kModemkitCallbackShutdown = 10,
  /* Raised with code 0 and no data: it only says that the port delivered something, so the host
     fetches the position itself. */
  kModemkitCallbackGPSData = 11,
  /* Raised by the reader thread as it ends, whether it was asked to stop or the port went away. */
  kModemkitCallbackGPSShutdown = 12,
  kModemkitCallbackOMADM = 15,
  kModemkitCallbackRawRead = 16,
  kModemkitCallbackRawRequest = 17,
  kModemkitCallbackFinger = 18,
  kModemkitCallbackError = 19,
  kModemkitCallbackEventA11 = 20,
  kModemkitCallbackSlots = 22
};

/* Runs on the library's own thread for field testing, activation and GPS. The thread does nothing
   else until the function returns, so a slow callback delays the next report. A field-test
   callback must not switch field testing off itself, because that has to wait for the very thread
   it is running on. */
typedef void (*Modemkit_Callback)(Modemkit_Callback_Record* record);

/* Start and stop the library on one card's diagnostic port. */
MODEMKIT_API int Startup(Modemkit_Startup_Record* record);
/* The void matters to C hosts: before C23, empty parentheses would declare a function with
   unspecified parameters and leave calls unchecked. */
MODEMKIT_API int Shutdown(void);
MODEMKIT_API int SetCallbackFunction(uint32_t type, Modemkit_Callback function);
MODEMKIT_API int ClearCallbackFunction(uint32_t type);
MODEMKIT_API int IsLoaderStarted(void);
MODEMKIT_API uint32_t GetCarrierID(void);
MODEMKIT_API uint16_t SWP16(uint16_t value);
MODEMKIT_API uint32_t SWP32(uint32_t value);
MODEMKIT_API uint64_t SWP64(uint64_t value);
MODEMKIT_API void ReceivedCorlindSDKDestroyReadThreadSignal(void);

/* Device identity, status and radio. */
MODEMKIT_API int GetDeviceProperties(Modemkit_Device_Properties* properties);
MODEMKIT_API int GetDeviceStatus(Modemkit_Device_Status* status);
MODEMKIT_API int GetNetworkServiceInfo(Modemkit_Network_Service_Info* info);
MODEMKIT_API int GetConnectionInfo(Modemkit_Connection_Info* info);
MODEMKIT_API int SetDeviceRadioOffline(void);
MODEMKIT_API int ResetDevice(void);
MODEMKIT_API int SetDeviceRadioStateLPM(void);
MODEMKIT_API int SetDeviceRadioStateOnline(void);
MODEMKIT_API int GetPrefMode(int* mode);
MODEMKIT_API int SetPrefMode(uint32_t mode);
MODEMKIT_API int SetPrefModeEx(uint32_t mode);
MODEMKIT_API int GetRoamPref(int* pref);
MODEMKIT_API int SetRoamPref(uint32_t pref);
MODEMKIT_API int SetRoamPrefEx(uint32_t pref);
MODEMKIT_API int GetAOC(char* accessClass);
MODEMKIT_API int SetAOC(uint32_t accessClass, Modemkit_SPC spc);
MODEMKIT_API int GetDominantPN(int16_t* pn);
MODEMKIT_API int GetHDRSessionState(int* state);
MODEMKIT_API int GetLocalNetworkTime(Modemkit_Network_Time* time);
MODEMKIT_API int GetSDKVersion(char* major, char* minor, char* build);
MODEMKIT_API int GetPRIVersion(unsigned char* version);
MODEMKIT_API int GetPRIPartNum(char* buffer);
MODEMKIT_API int GetPRIChecksum(unsigned short* checksum);
MODEMKIT_API int GetRefurbishStatus(char* status);
MODEMKIT_API int GetRefurbishDate(int* date);
MODEMKIT_API int GetActivationDate(int* date);
MODEMKIT_API int GetDataSentCount(int* count);
MODEMKIT_API int GetDataReceiveCount(int* count);
MODEMKIT_API int IsModemActivated(char* activated);
MODEMKIT_API int GetLEDStatus(char* on);
MODEMKIT_API int SetLEDStatus(int on);
MODEMKIT_API int GetBars(int levels, int16_t* bars);
MODEMKIT_API int SetFieldTesting(int enable);
MODEMKIT_API int EnableDiagnostics(int enable);
MODEMKIT_API int StartOriginationTestCallCdma(const char* dialString);
MODEMKIT_API int CallboxLoopbackTest(void);
MODEMKIT_API int EnableExtendedMessages(void);
MODEMKIT_API int StartExtendedMessages(void);
MODEMKIT_API int StopExtendedMessages(void);

/* Mobile IP. */
MODEMKIT_API int GetProfile(Modemkit_MIP_Profile_Record* profile);
MODEMKIT_API int UpdateProfile(Modemkit_SPC spc, Modemkit_MIP_Profile_Record* profile);
MODEMKIT_API int CheckMIPKeys(int index, int* set);
MODEMKIT_API int SetMIPKeys(Modemkit_SPC spc, int index, const char* mnHaSecret, const char* mnAaaSecret);
MODEMKIT_API int SetAAAKeyTemp(const char* secret);
MODEMKIT_API int SetNAITemp(const char* nai);
MODEMKIT_API int SelectActiveMIPProfile(int index);
MODEMKIT_API int GetActiveMIPProfile(char* index);
MODEMKIT_API int EnableMIPProfile(int index, int enable);
MODEMKIT_API int IsMIPProfileEnabled(int index, char* enabled);
MODEMKIT_API int GetMIPPrefMode(int* mode);
MODEMKIT_API int SetMIPPrefMode(uint32_t mode);
MODEMKIT_API int GetLastMIPError(char* error);
MODEMKIT_API int GetMIPRetryInterval(char* value);
MODEMKIT_API int SetMIPRetryInterval(int value);
MODEMKIT_API int GetMIPRegistrationRetries(char* value);
MODEMKIT_API int SetMIPRegistrationRetries(int value);
MODEMKIT_API int GetMIPPreLifetimeExpiryReRegistration(char* value);
MODEMKIT_API int SetMIPPreLifetimeExpiryReRegistration(int value);
MODEMKIT_API int GetMIPQCOptimizedDormantHandoff(char* value);
MODEMKIT_API int SetMIPQCOptimizedDormantHandoff(int value);
MODEMKIT_API int GetMIPBisMNHAAuthenticatorCalculation(char* value);
MODEMKIT_API int SetMIPBisMNHAAuthenticatorCalculation(int value);
MODEMKIT_API int GetMIPReRegistrationRecentTrafficPolicy(char* value);
MODEMKIT_API int SetMIPReRegistrationRecentTrafficPolicy(int value);

/* Lock, provisioning, activation and OMA-DM. */
MODEMKIT_API int LockDevice(const char* code, int lock);
MODEMKIT_API int LockDeviceEx(const char* code, int lock, Modemkit_SPC spc);
MODEMKIT_API int ChangeDeviceLock(Modemkit_SPC spc, const char* newCode);
MODEMKIT_API int WriteAKey(Modemkit_AKey akey, Modemkit_SPC spc);
MODEMKIT_API int WritePRLData(Modemkit_SPC spc, const uint8_t* data, int length);
MODEMKIT_API int WriteERIData(Modemkit_SPC spc, const uint8_t* data, int length);
MODEMKIT_API int WritePRLDataEx(const uint8_t* data, int length);
MODEMKIT_API int ResetDeviceToFactoryDefaults(Modemkit_SPC spc);
MODEMKIT_API int StartAutomaticActivation(void);
MODEMKIT_API int StartAutomaticActivationWithCode(const char* dialString);
MODEMKIT_API int StartAutomaticActivationEx(Modemkit_SPC spc, const char* mdn, const char* min);
MODEMKIT_API int SetActivationData(Modemkit_SPC spc, const char* mdn, const char* min);
MODEMKIT_API int SetActivationDataEx(Modemkit_SPC spc, const char* mdn, const char* min, const char* anUserId,
                                     const char* anPassword, const char* nai, int profileIndex);
MODEMKIT_API int StartManualActivation(Modemkit_Manual_Activation_Record* record);
MODEMKIT_API int StartOMAOperation(int type);
MODEMKIT_API int AbortOMAOperation(void);
MODEMKIT_API int GetOMAState(int which, int* state);
MODEMKIT_API int EnableOMAFeature(int feature, int enable);
MODEMKIT_API int IsIOTACapable(char* capable);
MODEMKIT_API int IsOMADMCapable(char* capable);
MODEMKIT_API int IsOMADMEnabled(char* enabled);
MODEMKIT_API int IsOMAPRLEnabled(char* enabled);

/* GPS. */
MODEMKIT_API int StartGPSStreamEx(Modemkit_GPS_Stream_Request* request);
MODEMKIT_API int StartGPSStream(Modemkit_GPS_Stream_Request* request);
MODEMKIT_API int EndGPSStream(void);
MODEMKIT_API int IsGPSFeatureSupported(char* supported);
MODEMKIT_API int GetLastPositionFix(Modemkit_GPS_Fix* fix);
MODEMKIT_API int ConfigureGPS(Modemkit_GPS_Config_Record* record, int* status);
MODEMKIT_API int SetGpsServerIPAddress(uint32_t address);
MODEMKIT_API int SetGpsServerPortNumber(uint32_t port);
MODEMKIT_API int SetGpsSessionLockMode(uint32_t mode);
MODEMKIT_API int SetGpsTransportSessionProtocol(uint32_t protocol);
MODEMKIT_API int SetGpsPrivacylevel(uint32_t level);
MODEMKIT_API int SetGpsNetworkAccessType(uint32_t type);
MODEMKIT_API int EnableGPSInterface(int enable);
MODEMKIT_API int IsGPSInterfaceEnabled(char* enabled);
MODEMKIT_API int IsGPSSmartModeEnabled(char* enabled);
MODEMKIT_API int EnableGPSSmartMode(int enable);
MODEMKIT_API int IsGPSAutoStartEnabled(char* enabled);
MODEMKIT_API int EnableGPSAutoStart(int enable);

/* SMS. */
MODEMKIT_API int SendSimpleSMSMessage(const char* text, const char* destination);
MODEMKIT_API int EnableSMSModule(int enable);
MODEMKIT_API int IsSMSEnabled(char* enabled);
MODEMKIT_API int GetSMSIndexList(int** indexes, int** tags, unsigned char* count);
MODEMKIT_API int GetSMS(int index, uint8_t* bytes, uint32_t* length);
MODEMKIT_API int SendSMS(const uint8_t* bytes, uint32_t count);
MODEMKIT_API int DeleteSMS(int index);
MODEMKIT_API int DeleteAllSMS(void);
MODEMKIT_API int EditMobileTerminatedMsgStatus(int index, int tag);

/* Card storage, port configuration, raw requests and vendor feature. */
/* Ejects the ejectable volumes of the card whose diagnostic port Startup opened: kind 0 every
 * volume, 1 only memory cards, 2 only the others. 0, also when no volume matched; 1 when the
 * system's USB devices cannot be looked up. */
MODEMKIT_API int detectDeviceAndUnmountMedia(int kind);
MODEMKIT_API int IsMassStorageEnabled(char* enabled);
MODEMKIT_API int EnableMassStorage(int enable);
MODEMKIT_API int SetMassStorageMode(uint32_t target, int enable);
MODEMKIT_API int GetMassStorageMode(Modemkit_Mass_Storage_State* state);
MODEMKIT_API int EnableAutoInstall(int enable);
MODEMKIT_API int IsAutoInstallEnabled(char* enabled);
MODEMKIT_API int SetAutoInstallEnableTimeout(uint32_t timeout);
MODEMKIT_API int GetAutoInstallEnableTimeout(char* timeout);
MODEMKIT_API int EnableDMInterface(int enable);
MODEMKIT_API int IsDMInterfaceEnabled(char* enabled);
MODEMKIT_API int UseDMInterface(int use);
/* The parameter has a trailing underscore because using is a keyword in C++, and this header is
   read by both languages. */
MODEMKIT_API int IsUsingDMInterface(char* using_);
MODEMKIT_API int SendDMRequest(const uint8_t* bytes, int count);
MODEMKIT_API int SendHDLCDMRequest(const uint8_t* bytes, int length);
MODEMKIT_API int GetVendorFeature(const char* name, int* value);
MODEMKIT_API int SetVendorFeature(const char* name, int value);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(Modemkit_Device_Properties) == 1150);
static_assert(offsetof(Modemkit_Device_Properties, ERIVersion) == 10);
static_assert(offsetof(Modemkit_Device_Properties, ESN) == 78);
static_assert(offsetof(Modemkit_Device_Properties, hardwareVersion) == 878);
static_assert(offsetof(Modemkit_Device_Properties, unCapabilities) == 1134);
static_assert(offsetof(Modemkit_Device_Properties, IMSI_S1) == 1144);
static_assert(sizeof(Modemkit_Device_Status) == 9);
/* Would be 8 with natural alignment, so this one also proves that the packing is in force. */
static_assert(offsetof(Modemkit_Device_Status, callState) == 5);
static_assert(sizeof(Modemkit_Network_Service_Info) == 308);
static_assert(offsetof(Modemkit_Network_Service_Info, eServiceType) == 12);
static_assert(offsetof(Modemkit_Network_Service_Info, carrierName) == 20);
/* The end of version 1: 20 bytes of leading fields plus the 256 of carrierName. */
static_assert(offsetof(Modemkit_Network_Service_Info, nEvdoRssi) == 276);
static_assert(offsetof(Modemkit_Network_Service_Info, statusWord1) == 300);
static_assert(offsetof(Modemkit_Network_Service_Info, nid) == 306);
static_assert(sizeof(Modemkit_Connection_Info) == 50);
/* The end of version 1: the version word and five 32-bit words, 2 + 20. */
static_assert(offsetof(Modemkit_Connection_Info, frameErrorRate) == 22);
static_assert(offsetof(Modemkit_Connection_Info, frameErrorRates) == 26);
static_assert(sizeof(Modemkit_MIP_Profile_Record) == 230);
static_assert(offsetof(Modemkit_MIP_Profile_Record, homeSID) == 67);
static_assert(offsetof(Modemkit_MIP_Profile_Record, NAI) == 71);
static_assert(offsetof(Modemkit_MIP_Profile_Record, mnHaSharedSecret) == 143);
static_assert(offsetof(Modemkit_MIP_Profile_Record, mnAaaSharedSecret) == 175);
static_assert(offsetof(Modemkit_MIP_Profile_Record, mnHaSPI) == 207);
static_assert(offsetof(Modemkit_MIP_Profile_Record, mnAaaSPISet) == 216);
/* Follows two pairs of a 4-byte SPI and its flag: 207 + 5 + 5 = 217. */
static_assert(offsetof(Modemkit_MIP_Profile_Record, homeAddress) == 217);
static_assert(offsetof(Modemkit_MIP_Profile_Record, secondaryHAAddress) == 225);
static_assert(offsetof(Modemkit_MIP_Profile_Record, reverseTunneling) == 229);
/* The PRL pointer takes the host's pointer width; the fields before it keep their offsets. */
static_assert(offsetof(Modemkit_Manual_Activation_Record, MDN) == 8);
static_assert(offsetof(Modemkit_Manual_Activation_Record, homeSID) == 72);
/* The last offset that is the same for each pointer width: 72 + 4 + 4 = 80. */
static_assert(offsetof(Modemkit_Manual_Activation_Record, prl) == 80);
static_assert(offsetof(Modemkit_Manual_Activation_Record, naiRealm) == 80 + sizeof(void*));
/* With 8-byte pointers the version-2 fields begin at 120, which is 80 + 8 + 32. */
static_assert(offsetof(Modemkit_Manual_Activation_Record, mnHaSharedSecret) == 112 + sizeof(void*));
/* One 4-byte time, two doubles, a 4-byte altitude, seven doubles and one byte: 4 + 16 + 4 + 56 + 1
   = 81. */
static_assert(sizeof(Modemkit_GPS_Fix) == 81);
static_assert(offsetof(Modemkit_GPS_Fix, altitude) == 20);
static_assert(offsetof(Modemkit_GPS_Fix, uncertainty_vertical) == 72);
static_assert(offsetof(Modemkit_GPS_Fix, satellites) == 80);
/* The lone sessionType byte at the end makes the size odd: 2 + 256 + 2 + 4 + 4 + 1 = 269. */
static_assert(sizeof(Modemkit_GPS_Stream_Request) == 269);
static_assert(offsetof(Modemkit_GPS_Stream_Request, interval) == 260);
static_assert(offsetof(Modemkit_GPS_Stream_Request, fixCount) == 264);
static_assert(offsetof(Modemkit_GPS_Stream_Request, sessionType) == 268);
static_assert(sizeof(Modemkit_GPS_Config_Record) == 10);
static_assert(sizeof(Modemkit_Mass_Storage_State) == 12);
static_assert(sizeof(Modemkit_Network_Time) == 18);
#endif

#endif
