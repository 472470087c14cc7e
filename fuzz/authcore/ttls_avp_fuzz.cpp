// EAP-TTLS attribute-value pairs read from the wire (the TtlsAvp reading constructor), one after
// the other over the input as a phase-2 message lists them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "authcore/Log.h"
#include "authcore/TtlsAvp.h"

namespace {
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  std::vector<uint8_t> bytes(data, data + size);
  uint32_t at = 0;
  const auto total = static_cast<uint32_t>(bytes.size());
  while (at < total) {
    uint32_t available = total - at;
    TtlsAvp avp(bytes.data() + at, &available);
    if (avp.Length() == 0) break;
    if (available == 0 || available > total - at) __builtin_trap();
    uint32_t dataLength = 0;
    if (avp.GetData(nullptr, &dataLength)) {
      std::vector<uint8_t> value(dataLength + 1);
      uint32_t room = dataLength;
      (void)avp.GetData(value.data(), &room);
    }
    at += available;
  }
  return 0;
}
