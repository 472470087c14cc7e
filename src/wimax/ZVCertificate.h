#pragma once
// ZVCertificate: the application's model of one client certificate (from the certificate store,
// a file, DER bytes or the modem), with the queries the certificate dialog and the WiMAX
// information windows show: subject and issuer common names, expiry, SHA-1 thumbprint and a trust
// evaluation with the basic X.509 policy against the WiMAX trust anchors (WiMAX_Trust_Anchors).
//
// A plain object; used on one thread at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Date.h"
#include "foundation/Value.h"
#include "platform/CertificateStore.h"

namespace wimax {

// The basic X.509 policy, the one policy `findPolicy` knows.
inline constexpr const char* kBasicX509PolicyOID = "1.2.840.113635.100.1.2";

// `X509NameToDictionary`: the name's texts by attribute type ("CommonName", "Country", ...; a later
// pair replaces an earlier one of its type; other types in order under "Others"). Values are
// decoded by their ASN.1 tag: UTF8String, UniversalString and BMPString as Unicode,
// PrintableString and TeletexString as ISO Latin-1; other tags are skipped. Null for a null name.
fnd::Value X509NameToDictionary(const std::vector<platform::X509NameAttribute>* name);

// The validity-end time text (UTCTime "YYMMDDhhmmssZ" or GeneralizedTime "YYYYMMDDhhmmssZ", an
// optional trailing zero byte allowed) as an instant; nullopt for anything else, and for two-digit
// years 50-69.
std::optional<fnd::Date> CertificateTimeToDate(const std::string& text);

// `EvaluateCert`: 0 with the trust result, -108 without a certificate, -25300 without a policy.
int EvaluateCert(const fnd::Bytes& certificate, const char* policyOID, platform::TrustResult* result);

class ZVCertificate {
 public:
  // `certificateRefFromData:`: takes the DER certificate, evaluates it (logged "certref creation
  // result : %ld" with the evaluation's status) and answers 0 whatever the evaluation gave; -1 when
  // the bytes are no certificate.
  int certificateRefFromData(const fnd::Bytes& der);
  // `certificateRefFromFile:`: -1 when the file cannot be read or holds no certificate; on success
  // `filePath` is the path.
  int certificateRefFromFile(const std::string& path);
  // `certificateRefFromDevice`: certificate 1 of the modem through `readDeviceCertificate` (the
  // current device's credential source; an empty answer or no reader gives -1).
  int certificateRefFromDevice(const std::function<fnd::Bytes()>& readDeviceCertificate);

  std::optional<std::string> subjectFromCertRef() const;
  std::optional<std::string> issuerFromCertRef() const;
  std::optional<fnd::Date> expirationFromCertRef() const;
  // SHA-1 of the DER bytes, 20 uppercase hex pairs separated by single blanks (59 characters).
  std::optional<std::string> thumbprintFromCertRef() const;
  fnd::Value extensionsFromCertRef() const { return {}; }
  // Trust with the basic X.509 policy; the status, with the result in `result` when given.
  int checkCertificateRef(platform::TrustResult* result = nullptr) const;
  int checkCertificateRefWithPolicy(const char* policyOID, platform::TrustResult* result = nullptr) const;
  bool verify() const { return false; }

  // Fields.
  const std::string& filePath() const { return mFilePath; }
  void setFilePath(std::string path) { mFilePath = std::move(path); }
  const fnd::Bytes& certificateRef() const { return mCertificate; }
  void setCertificateRef(fnd::Bytes der) { mCertificate = std::move(der); }
  bool isDeviceCert() const { return mIsDeviceCert; }
  void setIsDeviceCert(bool on) { mIsDeviceCert = on; }
  bool inDefaultKeychain() const { return mInDefaultKeychain; }
  void setInDefaultKeychain(bool on) { mInDefaultKeychain = on; }
  const std::string& commonName() const { return mCommonName; }
  void setCommonName(std::string s) { mCommonName = std::move(s); }
  const std::string& certificateLabel() const { return mCertificateLabel; }
  void setCertificateLabel(std::string s) { mCertificateLabel = std::move(s); }
  const std::string& certificateHash() const { return mCertificateHash; }
  void setCertificateHash(std::string s) { mCertificateHash = std::move(s); }
  const fnd::Bytes& issuerName() const { return mIssuerName; }
  void setIssuerName(fnd::Bytes b) { mIssuerName = std::move(b); }
  uint32_t expiration() const { return mExpiration; }
  void setExpiration(uint32_t e) { mExpiration = e; }

 private:
  std::string mFilePath;
  fnd::Bytes mCertificate;
  bool mIsDeviceCert = false;
  bool mInDefaultKeychain = false;
  std::string mCommonName;
  std::string mCertificateLabel;
  std::string mCertificateHash;
  fnd::Bytes mIssuerName;
  uint32_t mExpiration = 0;
};

// Bytes as uppercase hex pairs separated by single blanks ("AB 01 FF").
std::string HexPairs(const fnd::Bytes& bytes);

}  // namespace wimax
