#pragma once
// The WiMAX chip maker's access API: four C calls. A message is a 16-bit type, a 16-bit subtype and a
// payload, little-endian; answers and indications arrive through the registered callback on a
// thread of the API, possibly before the send that caused them has returned.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// context: the pointer given to RegisterCallback; message: one received message (header and
// payload); length: the message's length in bytes, header included. The buffer is valid only during
// the call.
typedef void (*WiMAXCallback)(void* context, void* message, uint32_t length);

// Opens the device; a handle, or a negative failure value (-1 when no device is present).
int32_t OpenWiMAXDevice(void);
// Installs the callback for the handle; 0 on success.
int32_t RegisterCallback(int32_t handle, WiMAXCallback callback, void* context);
// Sends one message of `length` bytes (4-byte header plus payload); 0 when accepted.
int32_t SendWiMAXMessage(int32_t handle, const void* message, uint32_t length);
// Closes the open device. No callback runs once it has returned.
int32_t CloseWiMAXDevice(void);

// Failure values of the stand-in.
#define WIMAX_API_ERROR_NO_DEVICE (-1)
#define WIMAX_API_ERROR_NOT_OPEN (-5)
#define WIMAX_API_ERROR_BAD_LENGTH (-7)

// Largest message: 4-byte header and 10,240 bytes of payload.
#define WIMAX_API_MAX_MESSAGE 10244u

#ifdef __cplusplus
}
#endif
