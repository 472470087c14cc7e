// Key attributes of a finished session and server trust: the MS-MPPE key attributes that carry the
// MSK out, the required-name rule, and the evaluation of the server chain's top certificate
// against the configured trust anchors.
#pragma once

#include <cstdint>

#include "authcore/authcore_export.h"

struct RAS_AUTH_ATTRIBUTE;
struct PPP_EAP_OUTPUT;
typedef struct x509_st X509;

// Value length of one MS-MPPE key attribute.
constexpr uint32_t kKeyAttributeLength = 56;

// Trust evaluation results.
enum TrustResult : int {
  kTrustResultInvalid = 0,
  kTrustResultProceed = 1,
  kTrustResultConfirm = 2,
  kTrustResultDeny = 3,
  kTrustResultUnspecified = 4,
  kTrustResultRecoverableTrustFailure = 5,
  kTrustResultFatalTrustFailure = 6,
  kTrustResultOtherError = 7,
};

// Statuses of the trust service.
enum : int {
  kTrustStatusOk = 0,
  kTrustStatusMemory = -108,
  kTrustStatusNoPolicy = -25300,
  kTrustStatusBadCertificate = -67701,
  kTrustStatusItemNotFound = -25300,
};

// The basic X.509 policy.
extern const char kBasicX509PolicyOid[];

struct TrustPolicy;
struct TrustObject;

// Fills a 56-byte key attribute value (vendor 311, vendor type 16 or 17, 32 key bytes).
void MakeKeyAttributeValue(uint8_t value[56], uint8_t vendorType, const uint8_t key[32]);

extern "C" {
// Key of one MS-MPPE key attribute: 0 with the key copied and its length set, else -1.
AUTHCORE_EXPORT int ProcessAttribute(const RAS_AUTH_ATTRIBUTE *attribute, uint8_t *key,
                                     uint32_t *length);
// The MSK from the output's key attributes (Send-Key half first).
AUTHCORE_EXPORT int GetGeneratedKeys(const PPP_EAP_OUTPUT *output, uint8_t *msk, uint32_t *length);
// 1 when the server name is acceptable for the required-name text, else 0.
AUTHCORE_EXPORT int AcceptableServerName(const char *required, const char *serverName);

// Trust anchors for the evaluation: DER or PEM certificates (a PEM file may hold several). The
// anchors are copied; a certificate given again is held once and still answers 1.
AUTHCORE_EXPORT int AuthcoreAddTrustAnchor(const unsigned char *certificate, uint32_t length);
AUTHCORE_EXPORT int AuthcoreLoadTrustAnchors(const char *path);
AUTHCORE_EXPORT void AuthcoreClearTrustAnchors(void);
}

// Creates a certificate from DER bytes and evaluates it; the status (0 = evaluated), with the
// evaluation's result in *result when given.
int WorkFromIncoming(const uint8_t *der, uint32_t length, int *result = nullptr);
int certCheck(X509 *certificate, int *result = nullptr);
int EvaluateCert(X509 *certificate, TrustPolicy *policy, int *result, TrustObject **trust);
int FindPolicy(const char *oid, TrustPolicy **policy);
void ReleasePolicy(TrustPolicy *policy);
void ReleaseTrust(TrustObject *trust);
int checkPolicy();
// A certificate among the trust anchors whose subject common name is the given text, decoded for
// the caller, who releases it (X509_free).
int GetCertRef(const char *commonName, X509 **item);
// The time at which chains are judged (tests fix it; 0 = now).
void SetTrustEvaluationTime(int64_t seconds);
int64_t TrustEvaluationTime();
