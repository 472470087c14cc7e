// What every exported operation shares: the start-up gate, the status maps and the service
// programming code guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "modemkit/Diag_Loader.h"

// Full, radio and profile maps from a status of the layer below to a result code.
int Full_Map(Modemkit_Status status);
int Radio_Map(Modemkit_Status status);
int Profile_Map(Modemkit_Status status);
// GPS commands: 2 or 3 (not supported by the card) give 212, others 204.
int GPS_Map(Modemkit_Status status);

inline bool Loader_Started() { return IsLoaderStarted() != 0; }

// Sends the code to the card; true only when the card answered two bytes with 1 in the second.
bool SPC_Accepted(const char* spc);

// Copies text into a fixed field, always terminated, at most limit characters.
inline void Copy_Text(char* field, size_t size, const char* text, size_t limit = SIZE_MAX) {
  std::memset(field, 0, size);
  if (text == nullptr || size == 0) return;
  size_t n = strnlen(text, size - 1);
  if (n > limit) n = limit;
  std::memcpy(field, text, n);
}

// Length of a text inside a fixed field that may lack its terminator.
inline size_t Field_Length(const char* field, size_t size) { return strnlen(field, size); }

// Time-outs of the exported operations that the protocol leaves to the library, in protocol
// seconds (shortened by tests through the time unit).
inline constexpr uint32_t kAKeyServiceWaitSeconds = 30;

// Sleeps for protocol seconds.
void Sleep_Units(uint32_t seconds);

// The carrier domain that manual activations put after the MDN when the record has no realm.
void Modemkit_Set_Default_Activation_Realm(const char* realm);

// The transport-layer bytes of a point-to-point text message to DTMF digits; 0 when the
// destination is not digits or the message does not fit capacity.
size_t Build_Simple_SMS(const char* text, const char* destination, uint8_t* out, size_t capacity);
void Modemkit_Reset_SMS_Module();

namespace platform {
class StorageDevices;
}
// Replaces the system's storage lookup (tests); null restores it.
void Modemkit_Set_Storage_Devices(platform::StorageDevices* devices);
