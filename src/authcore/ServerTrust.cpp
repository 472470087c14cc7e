#include "authcore/ServerTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "authcore/ByteOrder.h"
#include "authcore/RasEapRecords.h"

const char kBasicX509PolicyOid[] = "1.2.840.113635.100.1.2";

struct TrustPolicy {
  std::string oid;
};

struct TrustObject {
  int result = kTrustResultInvalid;
};

namespace {

std::mutex gAnchorLock;
// The configured anchors as their DER bytes, each once: a folder of system CAs names most of them
// two or three times (the file, its hash link, the bundle), and a decoded certificate takes several
// times its encoding. With each go the hashes of its subject and issuer names (as OpenSSL compares
// names): a judgement takes only the anchors its certificate can reach, and an anchor is decoded
// when a judgement first reaches it (decoding a key costs more than a short handshake's own work),
// then kept for the next ones.
struct Anchor {
  std::vector<unsigned char> der;
  unsigned long subject = 0;
  unsigned long issuer = 0;
  bool named = false;  // false when the names could not be hashed: such an anchor goes to every judgement
  struct Free {
    void operator()(X509 *x) const { X509_free(x); }
  };
  std::unique_ptr<X509, Free> decoded;  // once a judgement has reached it
};
std::vector<Anchor> gAnchors;
int64_t gEvaluationTime = 0;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "*" matches any run of characters; the segments between stars are found in order.
bool PatternMatches(const std::string &pattern, const std::string &name) {
  size_t star = pattern.find('*');
  if (star == std::string::npos) return pattern == name;
  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    size_t next = pattern.find('*', start);
    segments.push_back(pattern.substr(start, next == std::string::npos ? std::string::npos : next - start));
    if (next == std::string::npos) break;
    start = next + 1;
  }
  const std::string &first = segments.front();
  if (name.compare(0, first.size(), first) != 0) return false;
  size_t at = first.size();
  bool endsWithStar = pattern.back() == '*';
  for (size_t i = 1; i < segments.size(); ++i) {
    const std::string &segment = segments[i];
    bool last = i + 1 == segments.size();
    if (last && !endsWithStar) {
      // The last segment must be found at the very end of the name.
      if (name.size() < at + segment.size()) return false;
      return name.compare(name.size() - segment.size(), segment.size(), segment) == 0;
    }
    if (segment.empty()) continue;
    size_t found = name.find(segment, at);
    if (found == std::string::npos) return false;
    at = found + segment.size();
  }
  return true;
}

// The hash of a certificate name as the verifier compares names (its canonical form); false when it
// cannot be made.
bool NameHash(const X509_NAME *name, unsigned long *hash) {
  int ok = 0;
  *hash = X509_NAME_hash_ex(name, nullptr, nullptr, &ok);
  return ok == 1;
}

// Takes the certificate's encoding into the anchors (once) and releases the certificate.
bool AddAnchor(X509 *certificate) {
  if (!certificate) return false;
  Anchor anchor;
  anchor.named = NameHash(X509_get_subject_name(certificate), &anchor.subject) &&
                 NameHash(X509_get_issuer_name(certificate), &anchor.issuer);
  unsigned char *der = nullptr;
  const int length = i2d_X509(certificate, &der);
  X509_free(certificate);
  if (length <= 0) return false;
  anchor.der.assign(der, der + length);
  OPENSSL_free(der);
  std::lock_guard<std::mutex> lock(gAnchorLock);
  if (std::none_of(gAnchors.begin(), gAnchors.end(), [&](const Anchor &held) { return held.der == anchor.der; }))
    gAnchors.push_back(std::move(anchor));
  return true;
}

X509 *DecodeAnchor(const std::vector<unsigned char> &der) {
  const unsigned char *p = der.data();
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// Puts into `store` every anchor a chain from `certificate` can reach: those named as its issuer,
// the issuers of those, and so on (every anchor of such a name, as the verifier may try each).
// Called with gAnchorLock held.
void AddReachableAnchors(X509_STORE *store, X509 *certificate) {
  std::vector<unsigned long> wanted(1);
  // A name that cannot be hashed: every anchor, as for an anchor whose names could not be.
  const bool every = !NameHash(X509_get_issuer_name(certificate), &wanted.front());
  std::vector<bool> taken(gAnchors.size(), false);
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < gAnchors.size(); ++i) {
      Anchor &held = gAnchors[i];
      if (taken[i]) continue;
      if (!every && held.named && std::find(wanted.begin(), wanted.end(), held.subject) == wanted.end()) continue;
      taken[i] = true;
      if (held.named && std::find(wanted.begin(), wanted.end(), held.issuer) == wanted.end()) {
        wanted.push_back(held.issuer);
        grew = true;
      }
      if (!held.decoded) held.decoded.reset(DecodeAnchor(held.der));
      // The store holds a reference of its own.
      if (held.decoded) X509_STORE_add_cert(store, held.decoded.get());
    }
  }
}

}  // namespace

void MakeKeyAttributeValue(uint8_t value[56], uint8_t vendorType, const uint8_t key[32]) {
  memset(value, 0, 56);
  value[0] = 0x00;
  value[1] = 0x00;
  value[2] = 0x01;
  value[3] = 0x37;
  value[4] = vendorType;
  value[5] = 52;
  value[8] = 32;
  memcpy(value + 9, key, 32);
}

extern "C" {

int ProcessAttribute(const RAS_AUTH_ATTRIBUTE *attribute, uint8_t *key, uint32_t *length) {
  if (!attribute || !key || !length) return -1;
  if (attribute->raaType != raatVendorSpecific || attribute->dwLength < 9 || !attribute->Value)
    return -1;
  const auto *v = static_cast<const uint8_t *>(attribute->Value);
  uint32_t vendor = byteorder::GetBe32(v);
  if (vendor != 311) return -1;
  uint32_t keyLength = v[8];
  if (9 + keyLength > attribute->dwLength || keyLength > 32) return -1;
  memcpy(key, v + 9, keyLength);
  *length = keyLength;
  return 0;
}

int GetGeneratedKeys(const PPP_EAP_OUTPUT *output, uint8_t *msk, uint32_t *length) {
  if (!output || !output->pUserAttributes || !length) return -1;
  const RAS_AUTH_ATTRIBUTE *list = output->pUserAttributes;
  if (list[0].raaType == raatMinimum) return -1;
  uint8_t send[32], receive[32];
  uint32_t sendLength = 0, receiveLength = 0;
  if (ProcessAttribute(&list[0], send, &sendLength) != 0) return -1;
  if (list[1].raaType == raatMinimum || ProcessAttribute(&list[1], receive, &receiveLength) != 0)
    return -1;
  if (msk && *length >= 64) {
    memset(msk, 0, 64);
    memcpy(msk, send, sendLength);
    memcpy(msk + 32, receive, receiveLength);
  }
  *length = 64;
  memset(send, 0, sizeof(send));
  memset(receive, 0, sizeof(receive));
  return 0;
}

int AcceptableServerName(const char *required, const char *serverName) {
  if (!required || !serverName) return 0;
  if (!*required) return 1;
  std::string name = Lower(serverName);
  std::string text(required);
  size_t start = 0;
  for (;;) {
    size_t end = text.find(';', start);
    std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!entry.empty()) {
      // A quoted entry is a pattern as written; any other entry is contained in the name.
      std::string pattern = entry.size() >= 2 && entry.front() == '"' && entry.back() == '"'
                                ? entry.substr(1, entry.size() - 2)
                                : "*" + entry + "*";
      if (PatternMatches(Lower(pattern), name)) return 1;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}

int AuthcoreAddTrustAnchor(const unsigned char *certificate, uint32_t length) {
  if (!certificate || length == 0) return 0;
  const unsigned char *p = certificate;
  X509 *x = d2i_X509(nullptr, &p, static_cast<long>(length));
  if (!x) {
    BIO *bio = BIO_new_mem_buf(certificate, static_cast<int>(length));
    if (!bio) return 0;
    int added = 0;
    while (X509 *pem = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) added += AddAnchor(pem);
    BIO_free(bio);
    ERR_clear_error();  // the end of the PEM text leaves a "no start line" behind
    return added > 0 ? 1 : 0;
  }
  return AddAnchor(x) ? 1 : 0;
}

int AuthcoreLoadTrustAnchors(const char *path) {
  if (!path) return 0;
  BIO *bio = BIO_new_file(path, "rb");
  if (!bio) return 0;
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  int n;
  while ((n = BIO_read(bio, chunk, sizeof(chunk))) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  BIO_free(bio);
  return AuthcoreAddTrustAnchor(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void AuthcoreClearTrustAnchors(void) {
  std::lock_guard<std::mutex> lock(gAnchorLock);
  gAnchors.clear();
  gAnchors.shrink_to_fit();
}

}  // extern "C"

void SetTrustEvaluationTime(int64_t seconds) { gEvaluationTime = seconds; }

int64_t TrustEvaluationTime() {
  return gEvaluationTime ? gEvaluationTime : static_cast<int64_t>(time(nullptr));
}

int FindPolicy(const char *oid, TrustPolicy **policy) {
  if (!policy) return kTrustStatusNoPolicy;
  *policy = nullptr;
  if (!oid || strcmp(oid, kBasicX509PolicyOid) != 0) return kTrustStatusNoPolicy;
  *policy = new (std::nothrow) TrustPolicy{oid};
  return *policy ? kTrustStatusOk : kTrustStatusMemory;
}

void ReleasePolicy(TrustPolicy *policy) { delete policy; }
void ReleaseTrust(TrustObject *trust) { delete trust; }

int checkPolicy() {
  TrustPolicy *policy = nullptr;
  int status = FindPolicy(kBasicX509PolicyOid, &policy);
  ReleasePolicy(policy);
  return status;
}

int EvaluateCert(X509 *certificate, TrustPolicy *policy, int *result, TrustObject **trust) {
  if (result) *result = kTrustResultInvalid;
  if (trust) *trust = nullptr;
  if (!certificate || !policy) return kTrustStatusBadCertificate;
  STACK_OF(X509) *chain = sk_X509_new_null();
  if (!chain) return kTrustStatusMemory;
  auto *object = new (std::nothrow) TrustObject();
  X509_STORE *store = X509_STORE_new();
  X509_STORE_CTX *ctx = X509_STORE_CTX_new();
  int status = kTrustStatusOk;
  if (!object || !store || !ctx) {
    status = kTrustStatusMemory;
  } else {
    {
      std::lock_guard<std::mutex> lock(gAnchorLock);
      AddReachableAnchors(store, certificate);
    }
    if (!X509_STORE_CTX_init(ctx, store, certificate, chain)) {
      status = kTrustStatusMemory;
    } else {
      X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
      // Security level 1: weak digests such as MD5 are refused in the chain.
      X509_VERIFY_PARAM_set_auth_level(param, 1);
      if (gEvaluationTime) X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(gEvaluationTime));
      int ok = X509_verify_cert(ctx);
      if (ok == 1) {
        object->result = kTrustResultUnspecified;
      } else {
        int error = X509_STORE_CTX_get_error(ctx);
        object->result = error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID
                             ? kTrustResultRecoverableTrustFailure
                             : kTrustResultFatalTrustFailure;
      }
    }
  }
  if (ctx) X509_STORE_CTX_free(ctx);
  if (store) X509_STORE_free(store);
  sk_X509_free(chain);
  if (status != kTrustStatusOk) {
    delete object;
    return status;
  }
  if (result) *result = object->result;
  if (trust)
    *trust = object;
  else
    delete object;
  return status;
}

int certCheck(X509 *certificate, int *result) {
  TrustPolicy *policy = nullptr;
  int status = FindPolicy(kBasicX509PolicyOid, &policy);
  if (status != kTrustStatusOk) return status;
  TrustObject *trust = nullptr;
  int evaluated = kTrustResultInvalid;
  status = EvaluateCert(certificate, policy, &evaluated, &trust);
  if (result) *result = evaluated;
  ReleasePolicy(policy);
  ReleaseTrust(trust);
  return status;
}

int WorkFromIncoming(const uint8_t *der, uint32_t length, int *result) {
  if (result) *result = kTrustResultInvalid;
  if (!der || length == 0) return kTrustStatusBadCertificate;
  const unsigned char *p = der;
  X509 *x = d2i_X509(nullptr, &p, static_cast<long>(length));
  if (!x) return kTrustStatusBadCertificate;
  int status = certCheck(x, result);
  X509_free(x);
  return status;
}

int GetCertRef(const char *commonName, X509 **item) {
  if (!item) return kTrustStatusItemNotFound;
  *item = nullptr;
  if (!commonName) return kTrustStatusItemNotFound;
  std::lock_guard<std::mutex> lock(gAnchorLock);
  for (const Anchor &held : gAnchors) {
    X509 *anchor = DecodeAnchor(held.der);
    if (!anchor) continue;
    char cn[256] = {};
    X509_NAME *subject = X509_get_subject_name(anchor);
    if (X509_NAME_get_text_by_NID(subject, NID_commonName, cn, sizeof(cn)) > 0 &&
        strcmp(cn, commonName) == 0) {
      *item = anchor;  // the caller's to release
      return kTrustStatusOk;
    }
    X509_free(anchor);
  }
  return kTrustStatusItemNotFound;
}
