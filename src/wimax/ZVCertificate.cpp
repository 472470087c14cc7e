/*
 * Decodes X.509 names and validity times into the application's values and runs trust evaluations
 * for one stored certificate. ZVCertificate keeps just the DER bytes; its subject, issuer and
 * expiry queries parse them again on each call, so they follow whatever was stored last. The three
 * loaders end in certificateRefFromData, which stores the bytes and then evaluates them.
 * Evaluations go through EvaluateCert, which fetches the current WiMAX trust anchors every time.
 */
#include "wimax/ZVCertificate.h"

#include <openssl/objects.h>

#include <cstring>
#include <ctime>

#include "foundation/Files.h"
#include "foundation/Syslog.h"
#include "wimax/WiMAX_Log.h"
#include "wimax/WiMAX_Trust_Anchors.h"

namespace wimax {
namespace {

// Encodes one code point as one to four bytes: U+00E9 gives C3 (C0 | 3) and A9 (80 | 29). It does
// no range check; decodeValue refuses surrogates and values above 10FFFF before calling.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Walks the bytes one sequence at a time, checking the lead byte's pattern and then its
// continuation bytes. Empty input is valid.
bool validUtf8(const fnd::Bytes& b) {
  size_t i = 0;
  while (i < b.size()) {
    uint8_t c = b[i];
    size_t n;
    // `n` is the number of continuation bytes: the shifts match the lead patterns 110xxxxx,
    // 1110xxxx and 11110xxx. A stray continuation byte matches none and fails.
    if (c < 0x80) n = 0;
    else if ((c >> 5) == 6) n = 1;
    else if ((c >> 4) == 14) n = 2;
    else if ((c >> 3) == 30) n = 3;
    else return false;
    // Refuses a sequence cut off by the end before its bytes are read: with 2 bytes left and n =
    // 2, the last index would be one past the end.
    if (i + n >= b.size() && n > 0) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((b[i + k] & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// The text of one value by its tag; nullopt when the tag is not a text tag or the bytes do not decode.
std::optional<std::string> decodeValue(int tag, const fnd::Bytes& v) {
  std::string out;
  switch (tag) {
    case 12:  // UTF8String
      if (!validUtf8(v)) return std::nullopt;
      return std::string(v.begin(), v.end());
    case 28:  // UniversalString: UCS-4, big-endian
      // With a whole number of 4-byte units, v[i + 3] below stays inside the value.
      if (v.size() % 4) return std::nullopt;
      for (size_t i = 0; i < v.size(); i += 4) {
        uint32_t c = uint32_t(v[i]) << 24 | uint32_t(v[i + 1]) << 16 | uint32_t(v[i + 2]) << 8 | v[i + 3];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        appendUtf8(out, c);
      }
      return out;
    case 30:  // BMPString: UCS-2, big-endian
      if (v.size() % 2) return std::nullopt;
      for (size_t i = 0; i < v.size(); i += 2) {
        uint32_t c = uint32_t(v[i]) << 8 | v[i + 1];
        // UCS-2 has no surrogate pairs, so a surrogate unit makes the whole value undecodable.
        if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
        appendUtf8(out, c);
      }
      return out;
    case 19:  // PrintableString
    case 20:  // TeletexString, read as ISO Latin-1
      // Each byte is its own code point, so bytes from 80 up become two UTF-8 bytes.
      for (uint8_t c : v) appendUtf8(out, c);
      return out;
    // IA5String (tag 22) lands here too, so an e-mail address in that encoding is left out of the
    // dictionary.
    default:
      return std::nullopt;
  }
}

// Null for a type without a key of its own; X509NameToDictionary then files the text under
// "Others".
const char* keyForNid(int nid) {
  switch (nid) {
    case NID_countryName: return "Country";
    case NID_organizationName: return "Organization";
    case NID_localityName: return "Locality";
    case NID_organizationalUnitName: return "OrganizationalUnit";
    case NID_commonName: return "CommonName";
    case NID_surname: return "Surname";
    case NID_title: return "Title";
    case NID_stateOrProvinceName: return "StateProvince";
    case NID_pkcs9_emailAddress: return "EmailAddress";
    case NID_streetAddress: return "StreetAddress";
    case NID_postalCode: return "PostalCode";
    default: return nullptr;
  }
}

// Collective state or province name (2.5.4.8.1) has no NID of its own.
constexpr const char* kCollectiveStateOID = "2.5.4.8.1";

// Reads `count` decimal digits starting at `from`. The caller makes sure they lie inside the text;
// on false, `out` holds the digits read so far.
bool digits(const std::string& s, size_t from, size_t count, int& out) {
  out = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

// n bytes give 3n - 1 characters, as the blank goes before each pair but the first; no bytes give
// an empty text.
std::string HexPairs(const fnd::Bytes& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(' ');
    out.push_back(hex[bytes[i] >> 4]);
    out.push_back(hex[bytes[i] & 15]);
  }
  return out;
}

// A null name gives a null value, while a name without decodable attributes gives an empty
// dictionary.
fnd::Value X509NameToDictionary(const std::vector<platform::X509NameAttribute>* name) {
  if (!name) return {};
  fnd::Value dict = fnd::Value::dictionaryOf({});
  fnd::Value::Array others;
  for (const platform::X509NameAttribute& a : *name) {
    std::optional<std::string> text = decodeValue(a.asn1Tag, a.value);
    if (!text) continue;
    const char* key = a.oid == kCollectiveStateOID ? "CollectiveStateProvince" : keyForNid(a.nid);
    if (key) dict.set(key, fnd::Value(*text));
    else others.push_back(fnd::Value(*text));
  }
  if (!others.empty()) dict.set("Others", fnd::Value(std::move(others)));
  return dict;
}

// The length picks the format: 13 characters carry a two-digit year, 15 a four-digit one.
// "250131120000Z" gives year 25, so 2025, and the month is read from offset 2: 31 January,
// 12:00:00 UTC.
std::optional<fnd::Date> CertificateTimeToDate(const std::string& input) {
  std::string text = input;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.size() != 13 && text.size() != 15) return std::nullopt;
  if (text.back() != 'Z') return std::nullopt;
  // From here on all characters before the "Z" are digits, which is why the results of digits()
  // below can be ignored.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  int year = 0;
  size_t at = 0;
  if (text.size() == 13) {
    digits(text, 0, 2, year);
    // 49 becomes 2049 and 70 becomes 1970.
    if (year <= 49) year += 2000;
    else if (year >= 70) year += 1900;
    else return std::nullopt;
    at = 2;
  } else {
    digits(text, 0, 4, year);
    at = 4;
  }
  int month, day, hour, minute, second;
  digits(text, at, 2, month);
  digits(text, at + 2, 2, day);
  digits(text, at + 4, 2, hour);
  digits(text, at + 6, 2, minute);
  digits(text, at + 8, 2, second);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  // std::tm counts years from 1900 and months from 0.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC, as the "Z" demands; mktime would apply the local time zone.
  return fnd::Date::from1970(static_cast<double>(timegm(&tm)));
}

// A status of 0 means that the evaluation ran, not that the certificate is trusted: the verdict is
// in `result`, which is left untouched on any other status. The empty certificate is tested first,
// so it gives -108 whatever the policy.
int EvaluateCert(const fnd::Bytes& certificate, const char* policyOID, platform::TrustResult* result) {
  if (certificate.empty()) return -108;
  if (!policyOID || std::strcmp(policyOID, kBasicX509PolicyOID) != 0) return -25300;
  platform::TrustEvaluation e = platform::evaluateTrust(certificate, {}, WiMAX_Trust_Anchors::certificates());
  if (e.status != 0) return e.status;
  if (result) *result = e.result;
  return 0;
}

// Bytes that do not parse leave the certificate held before in place.
int ZVCertificate::certificateRefFromData(const fnd::Bytes& der) {
  std::optional<platform::CertificateInfo> info = platform::readCertificate(der);
  if (!info) return -1;
  // Stored before the evaluation, because checkCertificateRef works on mCertificate.
  mCertificate = info->der;
  int status = checkCertificateRef();
  WM_Log("certref creation result : " + std::to_string(status));
  return 0;
}

int ZVCertificate::certificateRefFromFile(const std::string& path) {
  fnd::Bytes data;
  if (!fnd::files::readFile(path, data, size_t(1) << 20)) return -1;
  if (certificateRefFromData(data) != 0) return -1;
  // Set last, so a failed load keeps the previous path.
  mFilePath = path;
  return 0;
}

int ZVCertificate::certificateRefFromDevice(const std::function<fnd::Bytes()>& readDeviceCertificate) {
  // Calling an empty std::function would throw.
  if (!readDeviceCertificate) return -1;
  fnd::Bytes der = readDeviceCertificate();
  if (der.empty()) return -1;
  return certificateRefFromData(der);
}

std::optional<std::string> ZVCertificate::subjectFromCertRef() const {
  std::optional<platform::CertificateInfo> info = platform::readCertificate(mCertificate);
  if (!info) return std::nullopt;
  fnd::Value dict = X509NameToDictionary(&info->subject);
  fnd::syslog::notice("subject is nameDict: " + dict.description());
  return dict["CommonName"].getString();
}

std::optional<std::string> ZVCertificate::issuerFromCertRef() const {
  std::optional<platform::CertificateInfo> info = platform::readCertificate(mCertificate);
  if (!info) return std::nullopt;
  return X509NameToDictionary(&info->issuer)["CommonName"].getString();
}

// Also nullopt when CertificateTimeToDate refuses the certificate's time text.
std::optional<fnd::Date> ZVCertificate::expirationFromCertRef() const {
  std::optional<platform::CertificateInfo> info = platform::readCertificate(mCertificate);
  if (!info) return std::nullopt;
  return CertificateTimeToDate(info->notAfterText);
}

// Hashes the stored bytes without parsing them, so it needs only that some are held.
std::optional<std::string> ZVCertificate::thumbprintFromCertRef() const {
  if (mCertificate.empty()) return std::nullopt;
  return HexPairs(platform::sha1Digest(mCertificate));
}

int ZVCertificate::checkCertificateRef(platform::TrustResult* result) const {
  return checkCertificateRefWithPolicy(kBasicX509PolicyOID, result);
}

// With a certificate held, any policy other than the basic one gives -25300.
int ZVCertificate::checkCertificateRefWithPolicy(const char* policyOID, platform::TrustResult* result) const {
  return EvaluateCert(mCertificate, policyOID, result);
}

}  // namespace wimax
