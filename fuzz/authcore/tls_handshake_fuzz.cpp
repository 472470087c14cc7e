// Handshake messages without the record layer: the handshake bytes of a flight (and an alert
// part) through TlsMakeStructsFromBuffers. Byte 0 picks the EAP type, byte 1 how many of the
// following bytes are alert bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "authcore/Log.h"
#include "authcore/Tls.h"

namespace {

void Quiet(const char *) {}

uint8_t *Copy(const uint8_t *bytes, size_t length) {
  if (length == 0) return nullptr;
  auto *out = static_cast<uint8_t *>(malloc(length));
  if (out) memcpy(out, bytes, length);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  if (size < 2) return 0;
  static const uint8_t kTypes[] = {13, 21, 25, 43};
  TlsContext *context = nullptr;
  if (!TlsNewContext(kTypes[data[0] & 3], &context)) return 0;
  size_t alertLength = data[1] & 7;
  data += 2;
  size -= 2;
  if (alertLength > size) alertLength = size;
  HigherProtocolData flight{};
  flight.alert = Copy(data, alertLength);
  flight.alert_length = flight.alert ? static_cast<uint32_t>(alertLength) : 0;
  flight.handshake = Copy(data + alertLength, size - alertLength);
  flight.handshake_length = flight.handshake ? static_cast<uint32_t>(size - alertLength) : 0;
  HigherProtocolStructData messages{};
  TlsMakeStructsFromBuffers(context, &flight, &messages);
  TlsFreeHigherProtocolStructData(&messages);
  TlsFreeHigherProtocolData(&flight);
  TlsFreeContext(context);
  return 0;
}
