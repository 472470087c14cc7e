// A DER certificate as the server's Certificate message brings it: X509v3CertDecode and every
// field the trust checks read, the self-signature check, and the plain BER readers on the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "authcore/CertSupport.h"
#include "authcore/Log.h"

namespace {
// Feeds one input to the certificate readers and drops their results, since only a crash or a
// sanitizer report matters here. The readers that work on raw bytes run first, so they also see
// input the decoder rejects. If decoding gives a record, the field readers, the checks and the
// encoder run on it, and it is deleted last.
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  const auto length = static_cast<uint32_t>(size);
  uint32_t outLength = 0;
  const unsigned char *out = nullptr;
  (void)MpGetTbsCertificate(data, length, &outLength, &out);
  (void)MpGetIssuerSignature(data, length, &outLength, &out);
  const unsigned char *modulus = nullptr, *exponent = nullptr;
  uint32_t modulusLength = 0, exponentLength = 0;
  (void)MpGetPublicKey(data, length, &modulus, &modulusLength, &exponent, &exponentLength);
  // The calls below need a record, so bytes that do not decode end the run here with nothing to
  // delete.
  X509v3CertRecord *record = X509v3CertDecode(data, length);
  if (!record) return 0;
  int64_t seconds = 0;
  (void)certsupport::NotBefore(record, &seconds);
  (void)certsupport::NotAfter(record, &seconds);
  (void)certsupport::ValidAt(record, 1700000000);
  (void)certsupport::SubjectCommonNames(record);
  (void)certsupport::SubjectDnsNames(record);
  (void)certsupport::IssuerAttributes(record, "2.5.4.10");
  // Shared by several calls below, so a reader may be handed a vector that still holds an earlier
  // result.
  std::vector<unsigned char> der, modulusBytes, exponentBytes;
  (void)certsupport::IssuerNameDer(record, &der);
  (void)certsupport::SubjectNameDer(record, &der);
  (void)certsupport::SignatureAlgorithm(record);
  bool isCA = false;
  long pathLength = 0;
  (void)certsupport::BasicConstraints(record, &isCA, &pathLength);
  uint32_t usage = 0;
  (void)certsupport::KeyUsage(record, &usage);
  (void)certsupport::HasUnknownCriticalExtension(record);
  (void)certsupport::Version(record);
  (void)certsupport::SerialNumber(record);
  (void)certsupport::PublicKey(record, &modulusBytes, &exponentBytes);
  (void)certsupport::EncodeCertificate(record, &der);
  (void)X509v3CertTimeValidityOK(record);
  (void)X509v3CertSignatureOk(record, record);
  // The room grows with the input: 1000 bytes of certificate get a buffer of 1064. The length
  // variable starts as that room.
  std::vector<unsigned char> encoded(size + 64);
  uint32_t encodedLength = static_cast<uint32_t>(encoded.size());
  (void)X509v3CertEncode(record, encoded.data(), &encodedLength);
  // Must stay after the encoder, the last user of the record.
  X509v3CertDelete(record);
  return 0;
}
