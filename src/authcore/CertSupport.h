// Certificate and private-key layer: DER certificates and RSA keys decoded with the asn1c codecs,
// PEM RSA private keys (optionally DES-EDE3-CBC encrypted), the CertificateVerify signature, the
// pre-master secret encryption, certificate signature checks, and small BER readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "authcore/authcore_export.h"

// One certificate with its keys. Each pointer is null when not set.
struct X509v3CertRecord {
  // The decoded certificate (asn1c Certificate_t), or, when built from buffers, a private copy of
  // the certificate's DER bytes.
  void *certificate;
  // The decoded RSAPublicKey_t of the subject public key (X509v3CertDecode only).
  void *publicKey;
  // From a key file: the decoded RSAPrivateKey_t; from buffers: a private copy of the DER key.
  void *privateKey;
  // How the fields are held: 1 when built from buffers (plain copies), 0 when decoded.
  int fromBuffers;
  // Byte counts of the plain copies (buffers only).
  uint32_t certificateLength;
  uint32_t privateKeyLength;
};

// A parsed PKCS#1 DigestInfo: algorithm 0 none recognised, 1 MD5, 3 SHA-1, 5 SHA-256.
struct MpDigestInfo {
  uint32_t algorithm;
  unsigned char digest[64];
};

enum : uint32_t {
  kMpDigestNone = 0,
  kMpDigestMD5 = 1,
  kMpDigestSHA1 = 3,
  kMpDigestSHA256 = 5,
};

// The nine INTEGERs of an RSAPrivateKey, each a separately allocated copy of the content bytes
// (a leading zero byte included): version, modulus, public exponent, private exponent, prime 1,
// prime 2, exponent 1, exponent 2, coefficient.
struct MpPrivateKeyPart {
  unsigned char *data;
  uint32_t length;
};
struct MpPrivateKeyParts {
  MpPrivateKeyPart part[9];
  uint32_t reserved[4];
};
enum {
  kKeyPartVersion = 0,
  kKeyPartModulus,
  kKeyPartPublicExponent,
  kKeyPartPrivateExponent,
  kKeyPartPrime1,
  kKeyPartPrime2,
  kKeyPartExponent1,
  kKeyPartExponent2,
  kKeyPartCoefficient,
};

extern "C" {

// BER element header readers. Bytes consumed, or -1.
AUTHCORE_EXPORT int BERDecodeTag(const unsigned char *bytes, uint32_t length, int *tagClass,
                                 int *constructed, uint32_t *tagNumber);
AUTHCORE_EXPORT int BERDecodeLength(const unsigned char *bytes, uint32_t length, uint32_t *out);

AUTHCORE_EXPORT int MpDigestInfoParse(const unsigned char *bytes, uint32_t length, MpDigestInfo *out);
AUTHCORE_EXPORT int MpGetPrivateKeyParts(const unsigned char *der, uint32_t length,
                                         MpPrivateKeyParts *out);
// Releases the copies made by MpGetPrivateKeyParts and zeroes the record.
AUTHCORE_EXPORT void MpFreePrivateKeyParts(MpPrivateKeyParts *parts);
AUTHCORE_EXPORT int MpGetPublicKey(const unsigned char *der, uint32_t length,
                                   const unsigned char **modulus, uint32_t *modulusLength,
                                   const unsigned char **exponent, uint32_t *exponentLength);
AUTHCORE_EXPORT int MpGetPrivateKey(const unsigned char *der, uint32_t length,
                                    const unsigned char **modulus, uint32_t *modulusLength,
                                    const unsigned char **exponent, uint32_t *exponentLength);
AUTHCORE_EXPORT int MpGetTbsCertificate(const unsigned char *der, uint32_t length,
                                        uint32_t *outLength, const unsigned char **out);
AUTHCORE_EXPORT int MpGetIssuerSignature(const unsigned char *der, uint32_t length,
                                         uint32_t *outLength, const unsigned char **out);

AUTHCORE_EXPORT X509v3CertRecord *X509v3CertDecode(const unsigned char *der, uint32_t length);
// A certificate in PEM text (the first CERTIFICATE block), decoded like X509v3CertDecode.
AUTHCORE_EXPORT X509v3CertRecord *X509v3CertDecodePEM(const char *text, uint32_t length);
AUTHCORE_EXPORT X509v3CertRecord *X509v3CertFromFile(const char *pathWithoutExtension);
AUTHCORE_EXPORT X509v3CertRecord *X509v3CertFromBuffers(const unsigned char *certificate,
                                                        uint32_t certificateLength,
                                                        const unsigned char *key,
                                                        uint32_t keyLength);
AUTHCORE_EXPORT int X509v3PEMPrivateKeyDecode(const char *pem, uint32_t length,
                                              const char *passphrase, unsigned char *out,
                                              uint32_t *outLength);
AUTHCORE_EXPORT int X509v3CertSign(X509v3CertRecord *record, const unsigned char *data,
                                   uint32_t dataLength, unsigned char *signature,
                                   uint32_t *signatureLength);
AUTHCORE_EXPORT int X509v3CertEncrypt(X509v3CertRecord *record, const unsigned char *data,
                                      uint32_t dataLength, unsigned char *out, uint32_t *outLength);
AUTHCORE_EXPORT int X509v3CertSignatureOk(X509v3CertRecord *certificate, X509v3CertRecord *issuer);
AUTHCORE_EXPORT int X509v3CertTimeValidityOK(X509v3CertRecord *record);
AUTHCORE_EXPORT int X509v3CertEncode(X509v3CertRecord *record, unsigned char *out, uint32_t *length);
AUTHCORE_EXPORT void X509v3CertDelete(X509v3CertRecord *record);
AUTHCORE_EXPORT void X509v3CertMyDelete(X509v3CertRecord *record);
AUTHCORE_EXPORT void setPrivKeyLen(uint32_t length);
AUTHCORE_EXPORT uint32_t getPrivKeyLen(void);

AUTHCORE_EXPORT int base64_decode(const char *in, uint32_t length, unsigned char *out,
                                  uint32_t *outLength);
AUTHCORE_EXPORT void pem_generate_key(const char *passphrase, const unsigned char salt[8],
                                      unsigned char *key, uint32_t keyLength);
AUTHCORE_EXPORT int pem_decrypt(unsigned char *data, uint32_t length, uint32_t algorithm,
                                const char *passphrase, const unsigned char *iv, uint32_t ivLength,
                                unsigned char *out, uint32_t *outLength);
}

// Field access for the trust checks and the certificate model (decoded records only).
namespace certsupport {

// Text of an X.509 directory string element (tag and content), decoded by its ASN.1 string type:
// UTF8String as is, BMPString as UTF-16BE, UniversalString as UCS-4BE, the 8-bit types as
// Latin-1. False for another tag or a malformed text.
bool DecodeDirectoryString(const unsigned char *element, size_t length, std::string *utf8);

// UTCTime (years 50-99 as 19xx, 00-49 as 20xx) or GeneralizedTime text ending in Z, to seconds.
bool ParseAsn1Time(const char *text, size_t length, bool generalized, int64_t *seconds);

bool NotBefore(const X509v3CertRecord *record, int64_t *seconds);
bool NotAfter(const X509v3CertRecord *record, int64_t *seconds);
// Whether now lies within the validity period.
bool ValidAt(const X509v3CertRecord *record, int64_t now);

// Values of the subject's or issuer's attributes of one type (OID in dotted form), in order.
std::vector<std::string> SubjectAttributes(const X509v3CertRecord *record, const char *oid);
std::vector<std::string> IssuerAttributes(const X509v3CertRecord *record, const char *oid);
// The subject's common names.
std::vector<std::string> SubjectCommonNames(const X509v3CertRecord *record);
// dNSName entries of the subject alternative name extension.
std::vector<std::string> SubjectDnsNames(const X509v3CertRecord *record);
// DER of the issuer and subject names, to chain certificates by name.
bool IssuerNameDer(const X509v3CertRecord *record, std::vector<unsigned char> *der);
bool SubjectNameDer(const X509v3CertRecord *record, std::vector<unsigned char> *der);
// The signature algorithm OID of the certificate, dotted.
std::string SignatureAlgorithm(const X509v3CertRecord *record);
// Basic constraints: whether the extension exists, its cA flag and path length (-1 none).
bool BasicConstraints(const X509v3CertRecord *record, bool *isCA, long *pathLength);
// Key usage bits (bit 0 = digitalSignature ... bit 5 = keyCertSign); false without the extension.
bool KeyUsage(const X509v3CertRecord *record, uint32_t *bits);
// Whether an extension marked critical is one that these checks do not understand.
bool HasUnknownCriticalExtension(const X509v3CertRecord *record);
// Version number as written (0 for v1, 2 for v3).
long Version(const X509v3CertRecord *record);
// Serial number bytes as encoded.
std::vector<unsigned char> SerialNumber(const X509v3CertRecord *record);
// Public key modulus and exponent without a leading zero byte.
bool PublicKey(const X509v3CertRecord *record, std::vector<unsigned char> *modulus,
               std::vector<unsigned char> *exponent);
// DER of the whole certificate.
bool EncodeCertificate(const X509v3CertRecord *record, std::vector<unsigned char> *der);
// DER of a decoded private key, or the copy a record built from buffers holds.
bool PrivateKeyDer(const X509v3CertRecord *record, std::vector<unsigned char> *der);

}  // namespace certsupport
