// A certificate in PEM text (a trust anchor or the client certificate file): X509v3CertDecodePEM.
#include <cstddef>
#include <cstdint>

#include "authcore/CertSupport.h"
#include "authcore/Log.h"

namespace {
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  X509v3CertRecord *record = X509v3CertDecodePEM(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  if (!record) return 0;
  (void)certsupport::SubjectCommonNames(record);
  (void)certsupport::SubjectDnsNames(record);
  X509v3CertDelete(record);
  return 0;
}
