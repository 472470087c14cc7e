#include "authcore/CertSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "authcore/Des3.h"
#include "authcore/Log.h"
#include "authcore/Md5.h"
#include "authcore/Rsa.h"
#include "authcore/SplitSupplicant.h"

#include "AttributeTypeAndValue.h"
#include "BasicConstraints.h"
#include "Certificate.h"
#include "Extension.h"
#include "Extensions.h"
#include "GeneralName.h"
#include "GeneralNames.h"
#include "KeyUsage.h"
#include "Name.h"
#include "RelativeDistinguishedName.h"
#include "RSAPrivateKey.h"
#include "RSAPublicKey.h"
#include "TBSCertificate.h"

namespace {

uint32_t gPrivKeyLen = 0;

constexpr uint32_t kTripleDesAlgorithm = 0x6603;

// One element header: class, constructed flag, tag, header length and content length.
struct Element {
  int tagClass = 0;
  int constructed = 0;
  uint32_t tag = 0;
  uint32_t header = 0;
  uint32_t length = 0;
};

// Reads a header with a single-byte tag and a length that fits the bytes given.
bool ReadElement(const unsigned char *p, uint32_t size, Element *e) {
  int tagBytes = BERDecodeTag(p, size, &e->tagClass, &e->constructed, &e->tag);
  if (tagBytes != 1) return false;
  int lengthBytes = BERDecodeLength(p + 1, size - 1, &e->length);
  if (lengthBytes < 0) return false;
  e->header = 1 + static_cast<uint32_t>(lengthBytes);
  if (e->length > size - e->header) return false;
  return true;
}

bool Expect(const unsigned char *p, uint32_t size, int constructed, uint32_t tag, Element *e) {
  if (!ReadElement(p, size, e)) return false;
  return e->tagClass == 0 && e->constructed == constructed && e->tag == tag;
}

void SkipLeadingZero(const unsigned char **p, uint32_t *n) {
  if (*n > 1 && (*p)[0] == 0) {
    ++*p;
    --*n;
  }
}

const Certificate_t *AsCertificate(const X509v3CertRecord *record) {
  if (!record || record->fromBuffers || !record->certificate) return nullptr;
  return static_cast<const Certificate_t *>(record->certificate);
}

bool DerEncode(asn_TYPE_descriptor_t *type, const void *structure, std::vector<unsigned char> *out) {
  asn_enc_rval_t size = der_encode(type, const_cast<void *>(structure), nullptr, nullptr);
  if (size.encoded < 0) return false;
  out->assign(static_cast<size_t>(size.encoded), 0);
  asn_enc_rval_t done = der_encode_to_buffer(type, const_cast<void *>(structure), out->data(), out->size());
  return done.encoded == size.encoded;
}

// Incremental decode of one structure from a file through a window that starts at 200 bytes.
// A window that is full without the decoder taking anything grows, so that an element larger
// than the window (a 2048-bit modulus or signature) still decodes.
enum class FileDecode { Ok, Empty, Failed };
FileDecode DecodeFile(const std::string &path, asn_TYPE_descriptor_t *type, void **out) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return FileDecode::Failed;
  std::vector<unsigned char> window(200);
  size_t filled = 0;
  bool sawData = false;
  FileDecode result = FileDecode::Failed;
  for (;;) {
    size_t got = fread(window.data() + filled, 1, window.size() - filled, file);
    filled += got;
    if (filled == 0 && !sawData) {
      result = FileDecode::Empty;
      break;
    }
    sawData = true;
    asn_dec_rval_t rv = ber_decode(nullptr, type, out, window.data(), filled);
    if (rv.code == RC_OK) {
      result = FileDecode::Ok;
      break;
    }
    if (rv.code != RC_WMORE) break;
    memmove(window.data(), window.data() + rv.consumed, filled - rv.consumed);
    filled -= rv.consumed;
    if (got == 0 && feof(file)) break;  // the file ended before the structure
    if (filled == window.size()) window.resize(window.size() * 2);
  }
  fclose(file);
  if (result != FileDecode::Ok && *out) {
    type->free_struct(type, *out, 0);
    *out = nullptr;
  }
  return result;
}

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

// Next token from position *pos (separators: blank, comma, tab, newline).
std::string NextToken(const std::string &text, size_t *pos) {
  size_t i = *pos;
  while (i < text.size() && IsSeparator(text[i])) ++i;
  size_t start = i;
  while (i < text.size() && !IsSeparator(text[i])) ++i;
  *pos = i;
  return text.substr(start, i - start);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 0;
  return -1;
}

const char kPemBegin[] = "-----BEGIN RSA PRIVATE KEY-----";
const char kPemEnd[] = "-----END RSA PRIVATE KEY-----";

void AppendUtf8(uint32_t cp, std::string *out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool ValidUtf8(const unsigned char *p, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    size_t extra;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if ((c & 0xF8) == 0xF0) extra = 3;
    else return false;
    if (extra > n - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::string DottedOid(const OBJECT_IDENTIFIER_t &oid) {
  std::string out;
  unsigned long arcs[32];
  int count = OBJECT_IDENTIFIER_get_arcs(&oid, arcs, sizeof(arcs[0]), 32);
  if (count <= 0 || count > 32) return out;
  for (int i = 0; i < count; ++i) {
    if (i) out.push_back('.');
    out += std::to_string(arcs[i]);
  }
  return out;
}

std::vector<std::string> NameAttributes(const Name_t &name, const char *oid) {
  std::vector<std::string> values;
  if (name.present != Name_PR_rdnSequence) return values;
  const RDNSequence_t &seq = name.choice.rdnSequence;
  for (int i = 0; i < seq.list.count; ++i) {
    const RelativeDistinguishedName *rdn = seq.list.array[i];
    for (int j = 0; rdn && j < rdn->list.count; ++j) {
      const AttributeTypeAndValue *atv = rdn->list.array[j];
      if (!atv || DottedOid(atv->type) != oid) continue;
      std::string text;
      if (certsupport::DecodeDirectoryString(atv->value.buf, atv->value.size, &text))
        values.push_back(text);
    }
  }
  return values;
}

const Extension_t *FindExtension(const Certificate_t *cert, const char *oid) {
  const Extensions *exts = cert->tbsCertificate.extensions;
  if (!exts) return nullptr;
  for (int i = 0; i < exts->list.count; ++i) {
    const Extension_t *e = exts->list.array[i];
    if (e && DottedOid(e->extnID) == oid) return e;
  }
  return nullptr;
}

bool TimeOf(const Time_t &t, int64_t *seconds) {
  if (t.present == Time_PR_utcTime)
    return certsupport::ParseAsn1Time(reinterpret_cast<const char *>(t.choice.utcTime.buf),
                                      t.choice.utcTime.size, false, seconds);
  if (t.present == Time_PR_generalTime)
    return certsupport::ParseAsn1Time(reinterpret_cast<const char *>(t.choice.generalTime.buf),
                                      t.choice.generalTime.size, true, seconds);
  return false;
}

// Modulus and exponent of a decoded public key, without leading zero bytes.
bool PublicKeyParts(const X509v3CertRecord *record, const unsigned char **mod, uint32_t *modLen,
                    const unsigned char **exp, uint32_t *expLen) {
  if (!record || !record->publicKey) return false;
  const auto *key = static_cast<const RSAPublicKey_t *>(record->publicKey);
  if (!key->modulus.buf || key->modulus.size <= 0 || !key->publicExponent.buf ||
      key->publicExponent.size <= 0)
    return false;
  *mod = key->modulus.buf;
  *modLen = static_cast<uint32_t>(key->modulus.size);
  *exp = key->publicExponent.buf;
  *expLen = static_cast<uint32_t>(key->publicExponent.size);
  SkipLeadingZero(mod, modLen);
  SkipLeadingZero(exp, expLen);
  return true;
}

// The value of a DER INTEGER that fits a long (two's complement, big-endian; redundant sign
// bytes allowed). asn1c's own asn_INTEGER2long shifts negative values left, which C leaves
// undefined, and a certificate may well carry a negative version or path length.
bool IntegerToLong(const INTEGER_t *integer, long *out) {
  if (!integer || !out || (integer->size > 0 && !integer->buf) || integer->size < 0) return false;
  const uint8_t *b = integer->buf;
  size_t size = static_cast<size_t>(integer->size);
  if (size == 0) {
    *out = 0;
    return true;
  }
  const bool negative = b[0] & 0x80;
  while (size > 1 && ((b[0] == 0x00 && !(b[1] & 0x80)) || (b[0] == 0xFF && (b[1] & 0x80)))) {
    ++b;
    --size;
  }
  if (size > sizeof(long)) return false;
  unsigned long v = negative ? ~0UL : 0UL;
  for (size_t i = 0; i < size; ++i) v = (v << 8) | b[i];
  *out = static_cast<long>(v);
  return true;
}

}  // namespace

extern "C" {

int BERDecodeTag(const unsigned char *bytes, uint32_t length, int *tagClass, int *constructed,
                 uint32_t *tagNumber) {
  if (!bytes || length == 0) return -1;
  *tagClass = bytes[0] >> 6;
  *constructed = (bytes[0] >> 5) & 1;
  uint32_t tag = bytes[0] & 0x1F;
  if (tag != 31) {
    *tagNumber = tag;
    return 1;
  }
  tag = 0;
  for (uint32_t i = 1; i <= 4; ++i) {
    if (i >= length) return -1;
    tag = (tag << 7) | (bytes[i] & 0x7F);
    if (!(bytes[i] & 0x80)) {
      *tagNumber = tag;
      return static_cast<int>(i + 1);
    }
  }
  return -1;
}

int BERDecodeLength(const unsigned char *bytes, uint32_t length, uint32_t *out) {
  if (!bytes || length == 0) return -1;
  if (bytes[0] < 0x80) {
    *out = bytes[0];
    return 1;
  }
  uint32_t n = bytes[0] & 0x7F;
  if (n > 4) return -1;
  if (n + 1 > length) return -1;
  uint32_t value = 0;
  for (uint32_t i = 1; i <= n; ++i) value = (value << 8) | bytes[i];
  *out = value;
  return static_cast<int>(n + 1);
}

int MpDigestInfoParse(const unsigned char *b, uint32_t length, MpDigestInfo *out) {
  if (!b || !out || length <= 9) return -1;
  if (b[0] != 0x30 || b[1] >= 0x80 || b[1] != length - 2) return -1;
  if (b[2] != 0x30 || b[3] >= 0x80) return -1;
  if (b[4] != 0x06 || b[5] >= 0x80) return -1;
  uint32_t oidLength = b[5];
  if (b[3] != oidLength + 4) return -1;
  if (8 + oidLength + 2 > length) return -1;
  if (b[6 + oidLength] != 0x05 || b[7 + oidLength] != 0x00) return -1;
  if (b[8 + oidLength] != 0x04 || b[9 + oidLength] >= 0x80) return -1;
  uint32_t digestLength = b[9 + oidLength];
  if (oidLength + digestLength + 10 != length) return -1;
  memset(out, 0, sizeof(*out));
  static const unsigned char kMd5[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};
  static const unsigned char kSha1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
  static const unsigned char kSha256[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
  const unsigned char *oid = b + 6;
  const unsigned char *digest = b + 10 + oidLength;
  struct Known {
    const unsigned char *oid;
    uint32_t oidLength;
    uint32_t digestLength;
    uint32_t algorithm;
  } known[] = {{kMd5, sizeof(kMd5), 16, kMpDigestMD5},
               {kSha1, sizeof(kSha1), 20, kMpDigestSHA1},
               {kSha256, sizeof(kSha256), 32, kMpDigestSHA256}};
  for (const Known &k : known) {
    if (oidLength == k.oidLength && memcmp(oid, k.oid, oidLength) == 0 &&
        digestLength == k.digestLength) {
      out->algorithm = k.algorithm;
      memcpy(out->digest, digest, digestLength);
    }
  }
  return 0;
}

int MpGetPrivateKeyParts(const unsigned char *der, uint32_t length, MpPrivateKeyParts *out) {
  if (!out) return -1;
  memset(out, 0, sizeof(*out));
  if (!der) return -1;
  int cls = 0, cons = 0;
  uint32_t tag = 0;
  if (BERDecodeTag(der, length, &cls, &cons, &tag) != 1) return -1;
  if (cls != 0 || !cons || tag != 16) return -1;
  uint32_t content = 0;
  int lengthBytes = BERDecodeLength(der + 1, length - 1, &content);
  if (lengthBytes < 0) return -2;
  uint32_t header = 1 + static_cast<uint32_t>(lengthBytes);
  if (header + content != length) return -3;
  const unsigned char *p = der + header;
  uint32_t left = content;
  for (int i = 0; i < 9; ++i) {
    int step = 4 + 3 * i;
    if (BERDecodeTag(p, left, &cls, &cons, &tag) != 1 || cls != 0 || cons || tag != 2) {
      MpFreePrivateKeyParts(out);
      return -step;
    }
    uint32_t n = 0;
    int lb = BERDecodeLength(p + 1, left - 1, &n);
    if (lb < 0) {
      MpFreePrivateKeyParts(out);
      return -(step + 1);
    }
    uint32_t h = 1 + static_cast<uint32_t>(lb);
    if (n > left - h) {
      MpFreePrivateKeyParts(out);
      return -(step + 2);
    }
    auto *copy = static_cast<unsigned char *>(malloc(n ? n : 1));
    if (!copy) {
      MpFreePrivateKeyParts(out);
      return -(step + 2);
    }
    if (n) memcpy(copy, p + h, n);
    out->part[i].data = copy;
    out->part[i].length = n;
    p += h + n;
    left -= h + n;
  }
  return 0;
}

void MpFreePrivateKeyParts(MpPrivateKeyParts *parts) {
  if (!parts) return;
  for (auto &part : parts->part) {
    if (part.data) {
      memset(part.data, 0, part.length);
      free(part.data);
    }
  }
  memset(parts, 0, sizeof(*parts));
}

// Walks certificate -> tbsCertificate and hands the content of the to-be-signed SEQUENCE.
static bool WalkToTbs(const unsigned char *der, uint32_t length, Element *certificate,
                      Element *tbs) {
  if (!der || !Expect(der, length, 1, 16, certificate)) return false;
  const unsigned char *p = der + certificate->header;
  return Expect(p, certificate->length, 1, 16, tbs);
}

int MpGetPublicKey(const unsigned char *der, uint32_t length, const unsigned char **modulus,
                   uint32_t *modulusLength, const unsigned char **exponent,
                   uint32_t *exponentLength) {
  Element cert, tbs, e;
  if (!WalkToTbs(der, length, &cert, &tbs)) return -1;
  const unsigned char *p = der + cert.header + tbs.header;
  uint32_t left = tbs.length;
  // Optional [0] version.
  if (!ReadElement(p, left, &e)) return -1;
  if (e.tagClass == 2 && e.constructed && e.tag == 0) {
    p += e.header + e.length;
    left -= e.header + e.length;
  }
  // serial, signature algorithm, issuer, validity, subject.
  const struct {
    int constructed;
    uint32_t tag;
  } skip[] = {{0, 2}, {1, 16}, {1, 16}, {1, 16}, {1, 16}};
  for (const auto &s : skip) {
    if (!Expect(p, left, s.constructed, s.tag, &e)) return -1;
    p += e.header + e.length;
    left -= e.header + e.length;
  }
  Element spki, alg, bits, key, n, x;
  if (!Expect(p, left, 1, 16, &spki)) return -1;
  p += spki.header;
  left = spki.length;
  if (!Expect(p, left, 1, 16, &alg)) return -1;
  p += alg.header + alg.length;
  left -= alg.header + alg.length;
  if (!Expect(p, left, 0, 3, &bits) || bits.length < 1) return -1;
  p += bits.header + 1;  // the unused-bits byte
  left = bits.length - 1;
  if (!Expect(p, left, 1, 16, &key)) return -1;
  p += key.header;
  left = key.length;
  if (!Expect(p, left, 0, 2, &n)) return -1;
  const unsigned char *mod = p + n.header;
  uint32_t modLen = n.length;
  p += n.header + n.length;
  left -= n.header + n.length;
  if (!Expect(p, left, 0, 2, &x)) return -1;
  const unsigned char *exp = p + x.header;
  uint32_t expLen = x.length;
  if (modLen == 0 || expLen == 0) return -1;
  SkipLeadingZero(&mod, &modLen);
  SkipLeadingZero(&exp, &expLen);
  if (modulus) *modulus = mod;
  if (modulusLength) *modulusLength = modLen;
  if (exponent) *exponent = exp;
  if (exponentLength) *exponentLength = expLen;
  return 0;
}

int MpGetPrivateKey(const unsigned char *der, uint32_t length, const unsigned char **modulus,
                    uint32_t *modulusLength, const unsigned char **exponent,
                    uint32_t *exponentLength) {
  Element seq, e;
  if (!der || !Expect(der, length, 1, 16, &seq)) return -1;
  const unsigned char *p = der + seq.header;
  uint32_t left = seq.length;
  const unsigned char *values[4] = {};
  uint32_t lengths[4] = {};
  for (int i = 0; i < 4; ++i) {  // version, modulus, public exponent, private exponent
    if (!Expect(p, left, 0, 2, &e)) return -1;
    values[i] = p + e.header;
    lengths[i] = e.length;
    p += e.header + e.length;
    left -= e.header + e.length;
  }
  if (lengths[1] == 0 || lengths[3] == 0) return -1;
  SkipLeadingZero(&values[1], &lengths[1]);
  SkipLeadingZero(&values[3], &lengths[3]);
  if (modulus) *modulus = values[1];
  if (modulusLength) *modulusLength = lengths[1];
  if (exponent) *exponent = values[3];
  if (exponentLength) *exponentLength = lengths[3];
  return 0;
}

int MpGetTbsCertificate(const unsigned char *der, uint32_t length, uint32_t *outLength,
                        const unsigned char **out) {
  Element cert, tbs;
  if (!WalkToTbs(der, length, &cert, &tbs)) return -1;
  if (outLength) *outLength = tbs.header + tbs.length;
  if (out) *out = der + cert.header;
  return 0;
}

int MpGetIssuerSignature(const unsigned char *der, uint32_t length, uint32_t *outLength,
                         const unsigned char **out) {
  Element cert, tbs, alg, sig;
  if (!WalkToTbs(der, length, &cert, &tbs)) return -1;
  const unsigned char *p = der + cert.header + tbs.header + tbs.length;
  uint32_t left = cert.length - tbs.header - tbs.length;
  if (!Expect(p, left, 1, 16, &alg)) return -1;
  p += alg.header + alg.length;
  left -= alg.header + alg.length;
  if (!Expect(p, left, 0, 3, &sig)) return -1;
  if (outLength) *outLength = sig.header + sig.length;
  if (out) *out = p;
  return 0;
}

X509v3CertRecord *X509v3CertDecode(const unsigned char *der, uint32_t length) {
  if (!der || length == 0) return nullptr;
  auto *record = static_cast<X509v3CertRecord *>(calloc(1, sizeof(X509v3CertRecord)));
  if (!record) return nullptr;
  Certificate_t *cert = nullptr;
  asn_dec_rval_t rv = ber_decode(nullptr, &asn_DEF_Certificate, reinterpret_cast<void **>(&cert), der, length);
  // A BIT STRING's count of unused bits lies within 0-7 (and is 0 when there are no bits); the
  // codecs take any value and would shift by it when the certificate is written again.
  auto wellFormed = [](const BIT_STRING_t *bits) {
    return !bits || (bits->bits_unused >= 0 && bits->bits_unused <= 7 && (bits->size > 0 || bits->bits_unused == 0));
  };
  if (rv.code != RC_OK || !wellFormed(&cert->signatureValue) ||
      !wellFormed(&cert->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey) ||
      !wellFormed(cert->tbsCertificate.issuerUniqueID) || !wellFormed(cert->tbsCertificate.subjectUniqueID)) {
    ASN_STRUCT_FREE(asn_DEF_Certificate, cert);
    free(record);
    return nullptr;
  }
  record->certificate = cert;
  const BIT_STRING_t &bits = cert->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
  RSAPublicKey_t *key = nullptr;
  rv = ber_decode(nullptr, &asn_DEF_RSAPublicKey, reinterpret_cast<void **>(&key), bits.buf,
                  static_cast<size_t>(bits.size));
  if (rv.code != RC_OK || !bits.buf) {
    ASN_STRUCT_FREE(asn_DEF_RSAPublicKey, key);
    ASN_STRUCT_FREE(asn_DEF_Certificate, cert);
    free(record);
    return nullptr;
  }
  record->publicKey = key;
  return record;
}

X509v3CertRecord *X509v3CertDecodePEM(const char *text, uint32_t length) {
  if (!text) return nullptr;
  std::string pem(text, strnlen(text, length));
  static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
  static const char kEnd[] = "-----END CERTIFICATE-----";
  size_t begin = pem.find(kBegin);
  size_t end = begin == std::string::npos ? std::string::npos : pem.find(kEnd, begin);
  if (end == std::string::npos) return nullptr;
  std::string body = pem.substr(begin + strlen(kBegin), end - begin - strlen(kBegin));
  std::string joined;
  size_t pos = 0;
  for (;;) {
    std::string token = NextToken(body, &pos);
    if (token.empty()) break;
    joined += token;
  }
  std::vector<unsigned char> der(joined.size() / 4 * 3 + 3);
  uint32_t derLength = 0;
  if (!base64_decode(joined.data(), static_cast<uint32_t>(joined.size()), der.data(), &derLength))
    return nullptr;
  return X509v3CertDecode(der.data(), derLength);
}

X509v3CertRecord *X509v3CertFromFile(const char *pathWithoutExtension) {
  if (!pathWithoutExtension) return nullptr;
  auto *record = static_cast<X509v3CertRecord *>(calloc(1, sizeof(X509v3CertRecord)));
  if (!record) return nullptr;
  std::string base(pathWithoutExtension);
  void *cert = nullptr;
  if (DecodeFile(base + ".crt", &asn_DEF_Certificate, &cert) != FileDecode::Ok) {
    free(record);
    return nullptr;
  }
  void *key = nullptr;
  FileDecode keyResult = DecodeFile(base + ".key", &asn_DEF_RSAPrivateKey, &key);
  if (keyResult == FileDecode::Failed) {
    ASN_STRUCT_FREE(asn_DEF_Certificate, cert);
    free(record);
    return nullptr;
  }
  record->certificate = cert;
  record->privateKey = key;  // null for an empty key file
  return record;
}

X509v3CertRecord *X509v3CertFromBuffers(const unsigned char *certificate,
                                        uint32_t certificateLength, const unsigned char *key,
                                        uint32_t keyLength) {
  auto *record = static_cast<X509v3CertRecord *>(calloc(1, sizeof(X509v3CertRecord)));
  if (!record) return nullptr;
  record->fromBuffers = 1;
  auto *certCopy = static_cast<unsigned char *>(calloc(1, certificateLength + 1));
  auto *keyCopy = static_cast<unsigned char *>(calloc(1, keyLength + 1));
  if (!certCopy || !keyCopy) {
    free(certCopy);
    free(keyCopy);
    free(record);
    return nullptr;
  }
  if (certificate && certificateLength) memcpy(certCopy, certificate, certificateLength);
  if (key && keyLength) memcpy(keyCopy, key, keyLength);
  record->certificate = certCopy;
  record->certificateLength = certificateLength;
  record->privateKey = keyCopy;
  record->privateKeyLength = keyLength;
  return record;
}

int base64_decode(const char *in, uint32_t length, unsigned char *out, uint32_t *outLength) {
  if (!in || !out || !outLength || length % 4 != 0) return 0;
  uint32_t written = 0;
  for (uint32_t i = 0; i < length; i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = Base64Value(in[i + k]);
      if (v[k] < 0) return 0;
    }
    uint32_t group = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                     (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    out[written++] = static_cast<unsigned char>(group >> 16);
    out[written++] = static_cast<unsigned char>(group >> 8);
    out[written++] = static_cast<unsigned char>(group);
  }
  if (length >= 1 && in[length - 1] == '=') --written;
  if (length >= 2 && in[length - 2] == '=') --written;
  *outLength = written;
  return 1;
}

void pem_generate_key(const char *passphrase, const unsigned char salt[8], unsigned char *key,
                      uint32_t keyLength) {
  size_t passLength = passphrase ? strlen(passphrase) : 0;
  unsigned char block[16];
  uint32_t made = 0;
  bool first = true;
  while (made < keyLength) {
    Md5Context md5;
    MD5_Init(&md5);
    if (!first) MD5_Update(&md5, block, 16);
    MD5_Update(&md5, reinterpret_cast<const unsigned char *>(passphrase ? passphrase : ""),
               static_cast<uint32_t>(passLength));
    MD5_Update(&md5, salt, 8);
    MD5_Final(&md5, block);
    uint32_t take = keyLength - made < 16 ? keyLength - made : 16;
    memcpy(key + made, block, take);
    made += take;
    first = false;
  }
  memset(block, 0, sizeof(block));
}

int pem_decrypt(unsigned char *data, uint32_t length, uint32_t algorithm, const char *passphrase,
                const unsigned char *iv, uint32_t ivLength, unsigned char *out,
                uint32_t *outLength) {
  if (algorithm != kTripleDesAlgorithm) return 1;
  if (!data || !out || !outLength || !iv || ivLength < 8) return 3;
  unsigned char key[24];
  pem_generate_key(passphrase, iv, key, sizeof(key));
  if (length % 8 != 0 || length > *outLength || length == 0) {
    memset(key, 0, sizeof(key));
    return 3;
  }
  unsigned char chain[8];
  memcpy(chain, iv, 8);
  int rc = Des3Decrypt(key, chain, data, out, length);
  memset(key, 0, sizeof(key));
  if (rc != 0) return 3;
  unsigned char p = out[length - 1];
  if (p < 1 || p > 8) return 5;
  for (uint32_t i = 0; i < p; ++i)
    if (out[length - 1 - i] != p) return 5;
  *outLength = length - p;
  return 0;
}

int X509v3PEMPrivateKeyDecode(const char *pem, uint32_t length, const char *passphrase,
                              unsigned char *out, uint32_t *outLength) {
  int parseError = 0;
  std::string text;
  std::vector<unsigned char> decoded;
  size_t bodyStart = 0, bodyEnd = 0, base64Start = 0;
  bool encrypted = false;
  std::vector<unsigned char> iv;
  std::string cipher;
  if (!pem || !out || !outLength) {
    Log("PEM Parse Error : %d\n", 2);
    return 0;
  }
  text.assign(pem, strnlen(pem, length));
  {
    size_t begin = text.find(kPemBegin);
    size_t end = begin == std::string::npos ? std::string::npos : text.find(kPemEnd, begin);
    if (begin == std::string::npos || end == std::string::npos) {
      parseError = 2;
      goto parse_error;
    }
    bodyStart = begin + strlen(kPemBegin);
    bodyEnd = end;
  }
  {
    std::string body = text.substr(bodyStart, bodyEnd - bodyStart);
    size_t procType = body.find("Proc-Type:");
    size_t dekInfo = body.find("DEK-Info:");
    if ((procType == std::string::npos) != (dekInfo == std::string::npos)) {
      parseError = 2;
      goto parse_error;
    }
    if (procType != std::string::npos) {
      size_t pos = procType + strlen("Proc-Type:");
      if (NextToken(body, &pos) != "4" || NextToken(body, &pos) != "ENCRYPTED") {
        parseError = 2;
        goto parse_error;
      }
      pos = dekInfo + strlen("DEK-Info:");
      cipher = NextToken(body, &pos);
      std::string ivText = NextToken(body, &pos);
      if (ivText.empty() || ivText.size() % 2 != 0 || ivText.size() != 16) {
        parseError = 2;
        goto parse_error;
      }
      for (size_t i = 0; i < ivText.size(); i += 2) {
        int hi = HexValue(ivText[i]), lo = HexValue(ivText[i + 1]);
        if (hi < 0 || lo < 0) {
          parseError = 2;
          goto parse_error;
        }
        iv.push_back(static_cast<unsigned char>(hi << 4 | lo));
      }
      encrypted = true;
      base64Start = pos;
    }
    std::string joined;
    size_t pos = base64Start;
    for (;;) {
      std::string token = NextToken(body, &pos);
      if (token.empty()) break;
      joined += token;
    }
    decoded.assign(joined.size() / 4 * 3 + 3, 0);
    uint32_t decodedLength = 0;
    if (!base64_decode(joined.data(), static_cast<uint32_t>(joined.size()), decoded.data(),
                       &decodedLength)) {
      parseError = 2;
      goto parse_error;
    }
    decoded.resize(decodedLength);
  }
  if (SplitSupplicantInUse) return 1;  // the private key lives with the application
  if (encrypted) {
    uint32_t algorithm = cipher == "DES-EDE3-CBC" ? kTripleDesAlgorithm : 0;
    uint32_t plainLength = static_cast<uint32_t>(decoded.size());
    int rc = pem_decrypt(decoded.data(), plainLength, algorithm, passphrase, iv.data(),
                         static_cast<uint32_t>(iv.size()), decoded.data(), &plainLength);
    if (rc != 0) {
      Log("PEM decrypt Error : %d\n", rc);
      memset(decoded.data(), 0, decoded.size());
      return 0;
    }
    decoded.resize(plainLength);
  }
  if (decoded.size() > length) {
    parseError = 2;
    goto parse_error;
  }
  memcpy(out, decoded.data(), decoded.size());
  *outLength = static_cast<uint32_t>(decoded.size());
  memset(decoded.data(), 0, decoded.size());
  return 1;
parse_error:
  Log("PEM Parse Error : %d\n", parseError);
  return 0;
}

int X509v3CertSign(X509v3CertRecord *record, const unsigned char *data, uint32_t dataLength,
                   unsigned char *signature, uint32_t *signatureLength) {
  if (!signatureLength) return 0;
  MpPrivateKeyParts parts{};
  const unsigned char *modulus = nullptr, *exponent = nullptr;
  uint32_t modulusLength = 0, exponentLength = 0;
  if (!SplitSupplicantInUse) {
    std::vector<unsigned char> der;
    if (!record || !certsupport::PrivateKeyDer(record, &der) ||
        MpGetPrivateKeyParts(der.data(), static_cast<uint32_t>(der.size()), &parts) != 0) {
      memset(der.data(), 0, der.size());
      *signatureLength = 0;
      return 0;
    }
    memset(der.data(), 0, der.size());
    modulus = parts.part[kKeyPartModulus].data;
    modulusLength = parts.part[kKeyPartModulus].length;
    exponent = parts.part[kKeyPartPrivateExponent].data;
    exponentLength = parts.part[kKeyPartPrivateExponent].length;
    SkipLeadingZero(&modulus, &modulusLength);
    SkipLeadingZero(&exponent, &exponentLength);
  } else {
    // The application's key: the size is the data length rounded down to a multiple of 128, plus
    // 256 (256 for the 36-byte digest pair of a CertificateVerify).
    const uint64_t announced = uint64_t(dataLength) / 128 * 128 + 256;
    if (announced > UINT32_MAX) {
      *signatureLength = 0;
      return 0;
    }
    modulusLength = static_cast<uint32_t>(announced);
  }
  if (!signature) {
    *signatureLength = modulusLength;
    MpFreePrivateKeyParts(&parts);
    return 1;
  }
  if (*signatureLength < modulusLength) {
    MpFreePrivateKeyParts(&parts);
    return 0;
  }
  SplitSupplicantKeepInBuffer(data, dataLength);
  bool ok;
  if (SplitSupplicantInUse) {
    uint32_t length = *signatureLength;
    ok = SplitSupplicantObtainSignature(signature, &length);
    if (ok) modulusLength = length;
  } else {
    auto part = [&](int which) { return RsaKeyPart{parts.part[which].data, parts.part[which].length}; };
    RsaPrivateKey key;
    key.modulus = {modulus, modulusLength};
    key.privateExponent = {exponent, exponentLength};
    key.publicExponent = part(kKeyPartPublicExponent);
    key.prime1 = part(kKeyPartPrime1);
    key.prime2 = part(kKeyPartPrime2);
    key.exponent1 = part(kKeyPartExponent1);
    key.exponent2 = part(kKeyPartExponent2);
    key.coefficient = part(kKeyPartCoefficient);
    ok = rsa_sign_with_key(signature, data, dataLength, key) == 0;
  }
  SplitSupplicantReleaseVerifyBuffer();
  MpFreePrivateKeyParts(&parts);
  if (!ok) {
    Log("%s", "Bad key?");
    return 0;
  }
  *signatureLength = modulusLength;
  return 1;
}

int X509v3CertEncrypt(X509v3CertRecord *record, const unsigned char *data, uint32_t dataLength,
                      unsigned char *out, uint32_t *outLength) {
  const unsigned char *modulus, *exponent;
  uint32_t modulusLength, exponentLength;
  if (!outLength || !PublicKeyParts(record, &modulus, &modulusLength, &exponent, &exponentLength))
    return 0;
  if (!out) {
    *outLength = modulusLength;
    return 1;
  }
  if (*outLength < modulusLength) return 0;
  if (rsa_encrypt(out, 2, data, dataLength, exponent, exponentLength, modulus, modulusLength) != 0)
    return 0;
  *outLength = modulusLength;
  return 1;
}

int X509v3CertSignatureOk(X509v3CertRecord *certificate, X509v3CertRecord *issuer) {
  const Certificate_t *cert = AsCertificate(certificate);
  if (!cert) return 0;
  std::vector<unsigned char> tbs;
  asn_enc_rval_t size = der_encode(&asn_DEF_TBSCertificate, const_cast<TBSCertificate_t *>(&cert->tbsCertificate), nullptr, nullptr);
  if (size.encoded <= 0) return 0;
  tbs.assign(static_cast<size_t>(size.encoded), 0);
  asn_enc_rval_t again = der_encode_to_buffer(&asn_DEF_TBSCertificate, const_cast<TBSCertificate_t *>(&cert->tbsCertificate), tbs.data(), tbs.size());
  if (again.encoded != size.encoded) return 0;
  const unsigned char *modulus, *exponent;
  uint32_t modulusLength, exponentLength;
  if (!PublicKeyParts(issuer, &modulus, &modulusLength, &exponent, &exponentLength)) return 0;
  const BIT_STRING_t &sig = cert->signatureValue;
  if (!sig.buf || static_cast<uint32_t>(sig.size) != modulusLength) return 0;
  if (rsa_verify(sig.buf, tbs.data(), static_cast<uint32_t>(tbs.size()), exponent, exponentLength,
                 modulus, modulusLength) != 0)
    return 0;
  // The digest inside the signature must be the one the certificate names, and never MD5.
  std::vector<unsigned char> block(modulusLength);
  uint32_t blockLength = modulusLength;
  if (rsa_decrypt(block.data(), &blockLength, 1, sig.buf, exponent, exponentLength, modulus,
                  modulusLength) != 0)
    return 0;
  MpDigestInfo info;
  if (MpDigestInfoParse(block.data(), blockLength, &info) != 0) return 0;
  std::string named = certsupport::SignatureAlgorithm(certificate);
  uint32_t expected = named == "1.2.840.113549.1.1.5"    ? kMpDigestSHA1
                      : named == "1.2.840.113549.1.1.11" ? kMpDigestSHA256
                                                         : kMpDigestNone;
  if (info.algorithm == kMpDigestMD5 || info.algorithm == kMpDigestNone ||
      info.algorithm != expected) {
    Log("%s", "Authcore: Certificate signature uses a refused or mismatched digest");
    return 0;
  }
  return 1;
}

int X509v3CertTimeValidityOK(X509v3CertRecord *record) {
  if (!AsCertificate(record)) return 0;
  return certsupport::ValidAt(record, static_cast<int64_t>(time(nullptr))) ? 1 : 0;
}

int X509v3CertEncode(X509v3CertRecord *record, unsigned char *out, uint32_t *length) {
  if (!length) return 0;
  if (!record) {
    *length = 0;
    return 0;
  }
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return 0;
  asn_enc_rval_t size = der_encode(&asn_DEF_Certificate, const_cast<Certificate_t *>(cert), nullptr, nullptr);
  if (size.encoded < 0) return 0;
  if (!out) {
    *length = static_cast<uint32_t>(size.encoded);
    return 1;
  }
  if (*length != static_cast<uint32_t>(size.encoded)) return 0;
  asn_enc_rval_t done = der_encode_to_buffer(&asn_DEF_Certificate, const_cast<Certificate_t *>(cert), out, *length);
  return done.encoded == size.encoded ? 1 : 0;
}

void X509v3CertDelete(X509v3CertRecord *record) {
  if (!record) return;
  if (record->fromBuffers) {
    X509v3CertMyDelete(record);
    return;
  }
  if (record->certificate) ASN_STRUCT_FREE(asn_DEF_Certificate, static_cast<Certificate_t *>(record->certificate));
  if (record->publicKey) ASN_STRUCT_FREE(asn_DEF_RSAPublicKey, static_cast<RSAPublicKey_t *>(record->publicKey));
  if (record->privateKey) ASN_STRUCT_FREE(asn_DEF_RSAPrivateKey, static_cast<RSAPrivateKey_t *>(record->privateKey));
  free(record);
}

void X509v3CertMyDelete(X509v3CertRecord *record) {
  if (!record) return;
  if (!record->fromBuffers) {
    X509v3CertDelete(record);
    return;
  }
  free(record->certificate);
  if (record->privateKey) {
    memset(record->privateKey, 0, record->privateKeyLength);
    free(record->privateKey);
  }
  free(record);
}

void setPrivKeyLen(uint32_t length) { gPrivKeyLen = length; }
uint32_t getPrivKeyLen(void) { return gPrivKeyLen; }

}  // extern "C"

namespace certsupport {

bool DecodeDirectoryString(const unsigned char *element, size_t length, std::string *utf8) {
  if (!element || length < 2) return false;
  int cls, cons;
  uint32_t tag, n;
  int tb = BERDecodeTag(element, static_cast<uint32_t>(length), &cls, &cons, &tag);
  if (tb != 1 || cls != 0 || cons) return false;
  int lb = BERDecodeLength(element + 1, static_cast<uint32_t>(length - 1), &n);
  if (lb < 0 || n > length - 1 - static_cast<size_t>(lb)) return false;
  const unsigned char *p = element + 1 + lb;
  utf8->clear();
  switch (tag) {
    case 12:  // UTF8String
      if (!ValidUtf8(p, n)) return false;
      utf8->assign(reinterpret_cast<const char *>(p), n);
      return true;
    case 30:  // BMPString: UTF-16BE
      if (n % 2) return false;
      for (size_t i = 0; i < n; i += 2) {
        uint32_t unit = static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < n) {
          uint32_t low = static_cast<uint32_t>(p[i + 2] << 8 | p[i + 3]);
          if (low >= 0xDC00 && low < 0xE000) {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), utf8);
            i += 2;
            continue;
          }
        }
        if (unit >= 0xD800 && unit < 0xE000) return false;
        AppendUtf8(unit, utf8);
      }
      return true;
    case 28:  // UniversalString: UCS-4BE
      if (n % 4) return false;
      for (size_t i = 0; i < n; i += 4) {
        uint32_t cp = static_cast<uint32_t>(p[i]) << 24 | static_cast<uint32_t>(p[i + 1]) << 16 |
                      static_cast<uint32_t>(p[i + 2]) << 8 | p[i + 3];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        AppendUtf8(cp, utf8);
      }
      return true;
    case 19:  // PrintableString
    case 22:  // IA5String
    case 26:  // VisibleString
    case 20:  // TeletexString
    case 18:  // NumericString
      for (size_t i = 0; i < n; ++i) AppendUtf8(p[i], utf8);
      return true;
    default:
      return false;
  }
}

bool ParseAsn1Time(const char *text, size_t length, bool generalized, int64_t *seconds) {
  if (!text) return false;
  size_t yearDigits = generalized ? 4 : 2;
  if (length != yearDigits + 11) return false;  // YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ
  if (text[length - 1] != 'Z') return false;
  int values[7] = {};
  for (size_t i = 0; i < length - 1; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  auto num = [&](size_t at, size_t digits) {
    int v = 0;
    for (size_t i = 0; i < digits; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  int year = num(0, yearDigits);
  if (!generalized) year += year >= 50 ? 1900 : 2000;
  values[0] = year;
  size_t at = yearDigits;
  for (int k = 1; k < 6; ++k, at += 2) values[k] = num(at, 2);
  int month = values[1], day = values[2], hour = values[3], minute = values[4], second = values[5];
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  // Days from the civil date (proleptic Gregorian).
  int y = year - (month <= 2);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  *seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

bool NotBefore(const X509v3CertRecord *record, int64_t *seconds) {
  const Certificate_t *cert = AsCertificate(record);
  return cert && TimeOf(cert->tbsCertificate.validity.notBefore, seconds);
}

bool NotAfter(const X509v3CertRecord *record, int64_t *seconds) {
  const Certificate_t *cert = AsCertificate(record);
  return cert && TimeOf(cert->tbsCertificate.validity.notAfter, seconds);
}

bool ValidAt(const X509v3CertRecord *record, int64_t now) {
  int64_t from, to;
  if (!NotBefore(record, &from) || !NotAfter(record, &to)) return false;
  return now >= from && now <= to;
}

std::vector<std::string> SubjectAttributes(const X509v3CertRecord *record, const char *oid) {
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return {};
  return NameAttributes(cert->tbsCertificate.subject, oid);
}

std::vector<std::string> IssuerAttributes(const X509v3CertRecord *record, const char *oid) {
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return {};
  return NameAttributes(cert->tbsCertificate.issuer, oid);
}

std::vector<std::string> SubjectCommonNames(const X509v3CertRecord *record) {
  return SubjectAttributes(record, "2.5.4.3");
}

std::vector<std::string> SubjectDnsNames(const X509v3CertRecord *record) {
  std::vector<std::string> names;
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return names;
  const Extension_t *ext = FindExtension(cert, "2.5.29.17");
  if (!ext) return names;
  GeneralNames_t *list = nullptr;
  asn_dec_rval_t rv = ber_decode(nullptr, &asn_DEF_GeneralNames, reinterpret_cast<void **>(&list),
                                 ext->extnValue.buf, static_cast<size_t>(ext->extnValue.size));
  if (rv.code == RC_OK && list) {
    for (int i = 0; i < list->list.count; ++i) {
      const GeneralName_t *g = list->list.array[i];
      if (g && g->present == GeneralName_PR_dNSName)
        names.emplace_back(reinterpret_cast<const char *>(g->choice.dNSName.buf),
                           static_cast<size_t>(g->choice.dNSName.size));
    }
  }
  ASN_STRUCT_FREE(asn_DEF_GeneralNames, list);
  return names;
}

bool IssuerNameDer(const X509v3CertRecord *record, std::vector<unsigned char> *der) {
  const Certificate_t *cert = AsCertificate(record);
  return cert && DerEncode(&asn_DEF_Name, &cert->tbsCertificate.issuer, der);
}

bool SubjectNameDer(const X509v3CertRecord *record, std::vector<unsigned char> *der) {
  const Certificate_t *cert = AsCertificate(record);
  return cert && DerEncode(&asn_DEF_Name, &cert->tbsCertificate.subject, der);
}

std::string SignatureAlgorithm(const X509v3CertRecord *record) {
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return {};
  return DottedOid(cert->signatureAlgorithm.algorithm);
}

bool BasicConstraints(const X509v3CertRecord *record, bool *isCA, long *pathLength) {
  *isCA = false;
  *pathLength = -1;
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return false;
  const Extension_t *ext = FindExtension(cert, "2.5.29.19");
  if (!ext) return false;
  BasicConstraints_t *bc = nullptr;
  asn_dec_rval_t rv = ber_decode(nullptr, &asn_DEF_BasicConstraints, reinterpret_cast<void **>(&bc),
                                 ext->extnValue.buf, static_cast<size_t>(ext->extnValue.size));
  bool ok = rv.code == RC_OK && bc;
  if (ok) {
    *isCA = bc->cA && *bc->cA;
    if (bc->pathLenConstraint) {
      long v = -1;
      if (IntegerToLong(bc->pathLenConstraint, &v) && v >= 0) *pathLength = v;
    }
  }
  ASN_STRUCT_FREE(asn_DEF_BasicConstraints, bc);
  return ok;
}

bool KeyUsage(const X509v3CertRecord *record, uint32_t *bits) {
  *bits = 0;
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return false;
  const Extension_t *ext = FindExtension(cert, "2.5.29.15");
  if (!ext) return false;
  KeyUsage_t *ku = nullptr;
  asn_dec_rval_t rv = ber_decode(nullptr, &asn_DEF_KeyUsage, reinterpret_cast<void **>(&ku),
                                 ext->extnValue.buf, static_cast<size_t>(ext->extnValue.size));
  bool ok = rv.code == RC_OK && ku;
  if (ok) {
    for (int i = 0; i < ku->size && i < 4; ++i)
      for (int b = 0; b < 8; ++b)
        if (ku->buf[i] & (0x80 >> b)) *bits |= 1u << (i * 8 + b);
  }
  ASN_STRUCT_FREE(asn_DEF_KeyUsage, ku);
  return ok;
}

bool HasUnknownCriticalExtension(const X509v3CertRecord *record) {
  const Certificate_t *cert = AsCertificate(record);
  if (!cert || !cert->tbsCertificate.extensions) return false;
  static const char *const kUnderstood[] = {"2.5.29.19", "2.5.29.15", "2.5.29.17", "2.5.29.37",
                                            "2.5.29.14", "2.5.29.35"};
  const Extensions *exts = cert->tbsCertificate.extensions;
  for (int i = 0; i < exts->list.count; ++i) {
    const Extension_t *e = exts->list.array[i];
    if (!e || !e->critical || !*e->critical) continue;
    std::string oid = DottedOid(e->extnID);
    bool known = false;
    for (const char *k : kUnderstood) known = known || oid == k;
    if (!known) return true;
  }
  return false;
}

long Version(const X509v3CertRecord *record) {
  const Certificate_t *cert = AsCertificate(record);
  if (!cert || !cert->tbsCertificate.version) return 0;
  long v = 0;
  if (!IntegerToLong(cert->tbsCertificate.version, &v)) return -1;
  return v;
}

std::vector<unsigned char> SerialNumber(const X509v3CertRecord *record) {
  const Certificate_t *cert = AsCertificate(record);
  if (!cert) return {};
  const INTEGER_t &s = cert->tbsCertificate.serialNumber;
  return std::vector<unsigned char>(s.buf, s.buf + s.size);
}

bool PublicKey(const X509v3CertRecord *record, std::vector<unsigned char> *modulus,
               std::vector<unsigned char> *exponent) {
  const unsigned char *m, *e;
  uint32_t ml, el;
  if (!PublicKeyParts(record, &m, &ml, &e, &el)) return false;
  modulus->assign(m, m + ml);
  exponent->assign(e, e + el);
  return true;
}

bool EncodeCertificate(const X509v3CertRecord *record, std::vector<unsigned char> *der) {
  if (record && record->fromBuffers && record->certificate) {
    const auto *p = static_cast<const unsigned char *>(record->certificate);
    der->assign(p, p + record->certificateLength);
    return true;
  }
  const Certificate_t *cert = AsCertificate(record);
  return cert && DerEncode(&asn_DEF_Certificate, cert, der);
}

bool PrivateKeyDer(const X509v3CertRecord *record, std::vector<unsigned char> *der) {
  if (!record || !record->privateKey) return false;
  if (record->fromBuffers) {
    // The outer handler records the length of the DER key it decoded; the copy bounds it.
    uint32_t length = gPrivKeyLen && gPrivKeyLen <= record->privateKeyLength ? gPrivKeyLen
                                                                             : record->privateKeyLength;
    const auto *p = static_cast<const unsigned char *>(record->privateKey);
    der->assign(p, p + length);
    return length > 0;
  }
  return DerEncode(&asn_DEF_RSAPrivateKey, record->privateKey, der);
}

}  // namespace certsupport
