/* modemkit: access to Corlind 3G cards over their diagnostic serial port.
 * The exported C interface. Everything else in the library is hidden. */
#ifndef MODEMKIT_MODEMKIT_H
#define MODEMKIT_MODEMKIT_H

#include <stdint.h>

#if defined(MODEMKIT_STATIC_FOR_TESTS)
#define MODEMKIT_API
#else
#define MODEMKIT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* Argument of Startup. */
typedef struct Modemkit_Startup_Record {
  uint16_t version;       /* 0 asks for the version; otherwise 1 */
  uint32_t portType;      /* 0 to 12 */
  char devicePath[256];   /* NUL-terminated path of the diagnostic port */
} Modemkit_Startup_Record;

/* Handed to every callback; built on the raising thread's stack and valid only during the call
 * (type 7 excepted). The value field is wide enough to carry the type-7 table pointer. */
typedef struct Modemkit_Callback_Record {
  uint16_t version;       /* always 1 */
  uint16_t callbackType;  /* Modemkit_Callback_Type */
  uint16_t reserved;
  uint16_t code;          /* event or state code */
  union {
    uint32_t value;       /* data length or a value */
    void* pointer;        /* type 7: Modemkit_Field_Test_Data* */
  } lengthOrValue;
  void* data;
  uint8_t flag;
} Modemkit_Callback_Record;

/* Type 18 (finger log packets) reads the bytes from the length field on as this. */
typedef struct Modemkit_Finger_Callback_Record {
  uint16_t version;
  uint16_t callbackType;
  uint16_t reserved;
  uint16_t code;          /* 34 or 35 */
  uint8_t count;
  uint16_t* pnOffsets;    /* count PN offsets */
  void* slots;            /* count zeroed 8-byte slots */
} Modemkit_Finger_Callback_Record;

/* Handed (by pointer) with callback type 7 while field testing is on. */
typedef struct Modemkit_Field_Test_Data {
  uint16_t version;
  uint16_t entryCount;
  char** names;           /* entryCount NUL-terminated names */
  char* values;           /* entryCount entries of 512 bytes */
} Modemkit_Field_Test_Data;

#pragma pack(pop)

enum {
  kModemkitCallbackSMS = 3,
  kModemkitCallbackActivation = 6,
  kModemkitCallbackFieldTest = 7,
  kModemkitCallbackWirelessState = 9,
  kModemkitCallbackShutdown = 10,
  kModemkitCallbackGPSData = 11,
  kModemkitCallbackGPSShutdown = 12,
  kModemkitCallbackOMADM = 15,
  kModemkitCallbackRawRead = 16,
  kModemkitCallbackRawRequest = 17,
  kModemkitCallbackFinger = 18,
  kModemkitCallbackError = 19,
  kModemkitCallbackEventA11 = 20,
  kModemkitCallbackSlots = 22
};

typedef void (*Modemkit_Callback)(Modemkit_Callback_Record* record);

/* Start and stop the library on one card's diagnostic port. */
MODEMKIT_API int Startup(Modemkit_Startup_Record* record);
MODEMKIT_API int Shutdown(void);
MODEMKIT_API int SetCallbackFunction(uint32_t type, Modemkit_Callback function);
MODEMKIT_API int ClearCallbackFunction(uint32_t type);
MODEMKIT_API int IsLoaderStarted(void);
MODEMKIT_API uint32_t GetCarrierID(void);
MODEMKIT_API uint16_t SWP16(uint16_t value);
MODEMKIT_API uint32_t SWP32(uint32_t value);
MODEMKIT_API uint64_t SWP64(uint64_t value);
MODEMKIT_API void ReceivedCorlindSDKDestroyReadThreadSignal(void);

#ifdef __cplusplus
}
#endif

#endif
