// The client's private key as the user data carries it, read the way the session reads it: PEM
// (plain, or DES-EDE3-CBC encrypted under the passphrase "secret") through
// X509v3PEMPrivateKeyDecode, else the bytes as DER; the DER key then through the RSA key readers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "authcore/CertSupport.h"
#include "authcore/Log.h"

namespace {
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  const auto length = static_cast<uint32_t>(size);
  std::vector<unsigned char> der(size + 1);
  uint32_t derLength = 0;
  if (!X509v3PEMPrivateKeyDecode(reinterpret_cast<const char *>(data), length, "secret", der.data(), &derLength)) {
    std::memcpy(der.data(), data, size);
    derLength = length;
  }
  if (derLength > der.size()) __builtin_trap();
  MpPrivateKeyParts parts{};
  (void)MpGetPrivateKeyParts(der.data(), derLength, &parts);
  MpFreePrivateKeyParts(&parts);
  const unsigned char *modulus = nullptr, *exponent = nullptr;
  uint32_t modulusLength = 0, exponentLength = 0;
  (void)MpGetPrivateKey(der.data(), derLength, &modulus, &modulusLength, &exponent, &exponentLength);
  return 0;
}
