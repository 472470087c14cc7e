// A received TLS flight: the record layer (TlsParseRecords) and the handshake messages in it
// (TlsMakeStructsFromBuffers), as the handshake driver reads the server's flights. Byte 0 picks
// the EAP type of the context.
#include <cstddef>
#include <cstdint>

#include "authcore/Log.h"
#include "authcore/Tls.h"

namespace {
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  if (size < 1) return 0;
  static const uint8_t kTypes[] = {13, 21, 25, 43};
  TlsContext *context = nullptr;
  if (!TlsNewContext(kTypes[data[0] & 3], &context)) return 0;
  HigherProtocolData flight{};
  if (TlsParseRecords(context, data + 1, static_cast<uint32_t>(size - 1), &flight) == 1) {
    HigherProtocolStructData messages{};
    TlsMakeStructsFromBuffers(context, &flight, &messages);
    TlsFreeHigherProtocolStructData(&messages);
  }
  TlsFreeHigherProtocolData(&flight);
  TlsFreeContext(context);
  return 0;
}
