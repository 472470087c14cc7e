#pragma once
// The certificate and key store that stands in for the user's keychain: a private folder of
// certificate files (DER) and private-key files (PEM), every file 0600 and the folder 0700, read
// and checked with OpenSSL. Items are identified as a keychain identifies them:
//   - a certificate's label is its subject common name (the label a keychain gives an imported
//     certificate), "Untitled" without one;
//   - its public-key hash is the SHA-1 of the subject public key's bits;
//   - a private key is labelled with the public-key hash of its certificate, so a certificate is an
//     identity exactly when a key with that label is stored.
// File names come from hashes of the contents, never from labels or other outside text.
//
// Trust is evaluated with OpenSSL X.509 verification against anchor files and folders (PEM or DER,
// a PEM file may hold several certificates), the way the basic X.509 policy judges a chain.
//
// Thread-safe: every operation reads or writes the files anew and keeps no state but the folder.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Files.h"

namespace platform {

// One attribute of an X.509 name as encoded: the attribute type's OpenSSL NID (NID_undef for types
// OpenSSL does not know), its dotted OID, the ASN.1 string tag of the value and the value's bytes.
struct X509NameAttribute {
  int nid = 0;
  std::string oid;
  int asn1Tag = 0;
  fnd::Bytes value;
};

struct CertificateInfo {
  fnd::Bytes der;
  std::vector<X509NameAttribute> subject;  // in encoding order, every RDN's pairs in turn
  std::vector<X509NameAttribute> issuer;
  fnd::Bytes issuerDer;            // the issuer name's DER encoding
  std::string notAfterText;        // the validity end as encoded (UTCTime or GeneralizedTime text)
  fnd::Bytes publicKeyHash;        // SHA-1 of the subject public key's bits (20 bytes)
  std::string commonName;          // the subject's last common name as UTF-8; "" without one
};

// Reads one certificate from DER bytes, or from the first certificate of PEM text.
std::optional<CertificateInfo> readCertificate(const fnd::Bytes& derOrPem);
// Every certificate of a PEM or DER file (a PEM bundle gives several); empty when none can be read.
std::vector<fnd::Bytes> readCertificateFile(const std::string& path);
// SHA-1 of the bytes.
fnd::Bytes sha1Digest(const fnd::Bytes& data);

// Results of a trust evaluation, numbered like the platform trust service's.
enum class TrustResult : int {
  Invalid = 0,
  Proceed = 1,
  Confirm = 2,
  Deny = 3,
  Unspecified = 4,              // the chain reaches an anchor and every certificate is valid
  RecoverableTrustFailure = 5,  // expired or not yet valid, no path to an anchor, untrusted root
  FatalTrustFailure = 6,        // a signature that does not verify, a malformed chain
  OtherError = 7,
};

struct TrustEvaluation {
  int status = 0;  // 0 when the evaluation ran; -108 without a certificate to evaluate
  TrustResult result = TrustResult::Invalid;
  std::string reason;  // OpenSSL's text for a failure; "" when trusted
};

// Anchor locations: files (PEM or DER) and folders (their regular files and links to files, each
// read as PEM or DER; unreadable ones are skipped).
std::vector<fnd::Bytes> loadAnchorCertificates(const std::vector<std::string>& locations);

// What one anchor location gave.
struct AnchorLocationReport {
  enum class State {
    Loaded,          // one or more certificates
    Missing,         // nothing stands at the path (or the path is empty)
    Unreadable,      // a file that cannot be read, or a folder that cannot be listed
    NoCertificates,  // read, but it holds no certificate (an empty folder, a file of other text)
  };
  std::string location;
  State state = State::Missing;
  size_t count = 0;
};
// loadAnchorCertificates, with one report per location in `reports` (in the order given). A link
// to a folder counts as that folder.
std::vector<fnd::Bytes> loadAnchorCertificates(const std::vector<std::string>& locations,
                                               std::vector<AnchorLocationReport>* reports);

// Evaluates `der` with the basic X.509 policy: `intermediates` may complete the chain, `anchors`
// (DER) are trusted. `at` fixes the evaluation time (nullopt: now).
TrustEvaluation evaluateTrust(const fnd::Bytes& der, const std::vector<fnd::Bytes>& intermediates,
                              const std::vector<fnd::Bytes>& anchors, std::optional<std::time_t> at = std::nullopt);

class CertificateStore {
 public:
  struct Item {
    std::string path;   // the certificate's file
    std::string label;  // common name, or "Untitled"
    CertificateInfo info;
  };

  // A store over `folder` (created 0700 on the first write).
  explicit CertificateStore(std::string folder);
  // The user's default store: <Library (user)>/Keychains/login.
  static std::string defaultFolder();
  const std::string& folder() const { return mFolder; }

  // Stores a certificate (DER, or the first of PEM text); storing the same certificate again
  // changes nothing. Fails for bytes that are no certificate.
  fnd::Status addCertificate(const fnd::Bytes& derOrPem);
  // Stores an RSA private key (PEM or DER; an encrypted PEM key needs its passphrase) under the
  // public-key hash of its public half. The stored file is unencrypted PEM, 0600.
  fnd::Status addPrivateKey(const fnd::Bytes& pemOrDer, const std::string& passphrase = "");

  // The stored certificates, in file-name order. `unreadable` receives the paths of certificate
  // files that give no certificate (unreadable or not X.509).
  std::vector<Item> certificates(std::vector<std::string>* unreadable = nullptr) const;
  // The labels of the stored private keys (their certificates' public-key hashes), in file-name
  // order; a key file without a label gives an empty one. Nullopt when the store cannot be listed.
  std::optional<std::vector<fnd::Bytes>> privateKeyLabels() const;
  // The first stored certificate with the label.
  std::optional<Item> findCertificateWithLabel(const std::string& label) const;
  // Whether a private key labelled with the hash is stored.
  bool hasPrivateKeyFor(const fnd::Bytes& publicKeyHash) const;
  // The private key of the hash as PEM (traditional RSA form) encrypted with triple DES under the
  // passphrase: the wrapped OpenSSL form a keychain export gives. Nullopt without the key, or when
  // the passphrase is empty.
  std::optional<fnd::Bytes> exportPrivateKey(const fnd::Bytes& publicKeyHash, const std::string& passphrase) const;

 private:
  fnd::Status ensureFolder() const;
  std::string keyPath(const fnd::Bytes& publicKeyHash) const;

  std::string mFolder;
};

// Uppercase hexadecimal without separators.
std::string hexUpper(const fnd::Bytes& bytes);

}  // namespace platform
