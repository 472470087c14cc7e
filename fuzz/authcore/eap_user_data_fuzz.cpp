// The caller's user-data blob through the exported EAP entry (RasEapCustomBegin) and what reads it
// afterwards: the TLV search of every user-data type, the inner method's user data, and the blob
// handed back when an EAP-Failure ends the session (SaveUserData wipes the list when credentials
// are not saved).
//
// Input: byte 0 picks the method (bits 0-1); the rest is the user-data blob, in a buffer of its
// own size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "authcore/EapFuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static const uint32_t kTypes[] = {13, 21, 25, 43};
  eapfuzz::Session session(kTypes[data[0] & 3], std::vector<uint8_t>(data + 1, data + size));
  if (!session.Begun()) return 0;
  const uint8_t *blob = session.Handler()->userData;
  for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 19u, 20u}) {
    uint32_t length = 0;
    unsigned char *value = nullptr;
    if (FindTlvInUserData(blob, type, &length, &value) == 0 && length) {
      volatile uint8_t ends = value[0] ^ value[length - 1];
      (void)ends;
    }
  }
  unsigned char *inner = nullptr;
  uint32_t innerLength = 0;
  if (GetInnerUserData(blob, &inner, &innerLength) == 0 && innerLength) {
    volatile uint8_t ends = inner[0] ^ inner[innerLength - 1];
    (void)ends;
  }
  std::vector<uint8_t> failure = {4, 1, 0, 4};
  session.Send(failure, 1024);
  return 0;
}
