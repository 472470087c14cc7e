/*
 * Keeps certificates and private keys as files in one folder and checks certificate chains through
 * OpenSSL. Input in PEM or DER is parsed into OpenSSL objects, then handed on as DER bytes or as a
 * description of the certificate. The SHA-1 hash of the public key bits ties the two kinds of file
 * together: it is part of a certificate's description and, in hexadecimal, the name of the key
 * file. Trust evaluation works on the anchors and intermediates passed in and does not consult the
 * folder.
 */
#include "platform/CertificateStore.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "platform/Paths.h"

namespace platform {
namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

bool looksLikePem(const fnd::Bytes& b) {
  static const std::string marker = "-----BEGIN ";
  return std::search(b.begin(), b.end(), marker.begin(), marker.end()) != b.end();
}

// In PEM the first certificate is taken and the rest of the text ignored; in DER the certificate
// must fill the input exactly. The OpenSSL error queue is emptied so that a failed parse does not
// show up in a later, unrelated check.
X509Ptr parseOne(const fnd::Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  if (looksLikePem(bytes)) {
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) return nullptr;
    X509Ptr x(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return x;
  }
  const unsigned char* p = bytes.data();
  X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
  ERR_clear_error();
  // Trailing bytes after the certificate make it no certificate file.
  if (x && p != bytes.data() + bytes.size()) return nullptr;
  return x;
}

fnd::Bytes derOf(X509* x) {
  int n = i2d_X509(x, nullptr);
  if (n <= 0) return {};
  fnd::Bytes out(static_cast<size_t>(n));
  // i2d_X509 moves the pointer it is given past what it wrote, so it gets a copy of the start
  // address.
  unsigned char* p = out.data();
  i2d_X509(x, &p);
  return out;
}

std::vector<X509NameAttribute> nameAttributes(const X509_NAME* name) {
  std::vector<X509NameAttribute> out;
  int count = X509_NAME_entry_count(name);
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(e);
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(e);
    X509NameAttribute a;
    a.nid = OBJ_obj2nid(obj);
    char oid[128] = {};
    // The last argument asks for the dotted number even where OpenSSL knows a name for the
    // attribute.
    OBJ_obj2txt(oid, sizeof(oid), obj, 1);
    a.oid = oid;
    a.asn1Tag = ASN1_STRING_type(data);
    const unsigned char* v = ASN1_STRING_get0_data(data);
    a.value.assign(v, v + ASN1_STRING_length(data));
    out.push_back(std::move(a));
  }
  return out;
}

std::optional<CertificateInfo> infoOf(X509* x) {
  CertificateInfo info;
  info.der = derOf(x);
  if (info.der.empty()) return std::nullopt;
  const X509_NAME* subject = X509_get_subject_name(x);
  const X509_NAME* issuer = X509_get_issuer_name(x);
  if (!subject || !issuer) return std::nullopt;
  info.subject = nameAttributes(subject);
  info.issuer = nameAttributes(issuer);
  {
    // With a null pointer OpenSSL allocates the buffer itself, and it must go back through
    // OPENSSL_free.
    unsigned char* p = nullptr;
    int n = i2d_X509_NAME(issuer, &p);
    if (n > 0) info.issuerDer.assign(p, p + n);
    OPENSSL_free(p);
  }
  if (const ASN1_TIME* t = X509_get0_notAfter(x)) {
    const unsigned char* v = ASN1_STRING_get0_data(t);
    info.notAfterText.assign(reinterpret_cast<const char*>(v), static_cast<size_t>(ASN1_STRING_length(t)));
  }
  if (const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(x)) {
    const unsigned char* v = ASN1_STRING_get0_data(key);
    // The hash covers the contents of the key's bit string, without the algorithm around it, and
    // must be formed the same way as in publicKeyHashOf or no certificate would find its key file.
    info.publicKeyHash = sha1Digest(fnd::Bytes(v, v + ASN1_STRING_length(key)));
  }
  // Each search goes on after the index given, starting from -1, until none is left, so the last
  // common name wins: with names at 0 and 3, last ends as 3.
  int index = -1, last = -1;
  while ((index = X509_NAME_get_index_by_NID(subject, NID_commonName, index)) >= 0) last = index;
  if (last >= 0) {
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, last)));
    if (n >= 0) info.commonName.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
  }
  ERR_clear_error();
  return info;
}

PkeyPtr parseKey(const fnd::Bytes& bytes, const std::string& passphrase) {
  if (bytes.empty()) return nullptr;
  BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) return nullptr;
  PkeyPtr key;
  if (looksLikePem(bytes)) {
    // With no callback, OpenSSL takes the last argument as a null-terminated passphrase. An empty
    // string is still passed, since a null pointer would make it prompt on the terminal.
    key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(passphrase.c_str())));
  } else {
    key.reset(d2i_PrivateKey_bio(bio.get(), nullptr));
  }
  ERR_clear_error();
  return key;
}

fnd::Bytes publicKeyHashOf(EVP_PKEY* key) {
  // The public half as a SubjectPublicKeyInfo; its bit string is what a certificate carries.
  unsigned char* spki = nullptr;
  int n = i2d_PUBKEY(key, &spki);
  if (n <= 0) return {};
  const unsigned char* p = spki;
  X509_PUBKEY* pub = d2i_X509_PUBKEY(nullptr, &p, n);
  OPENSSL_free(spki);
  if (!pub) return {};
  const unsigned char* bits = nullptr;
  int bitsLength = 0;
  fnd::Bytes hash;
  // bits points into pub, so the hash is taken before pub is freed.
  if (X509_PUBKEY_get0_param(nullptr, &bits, &bitsLength, nullptr, pub) == 1)
    hash = sha1Digest(fnd::Bytes(bits, bits + bitsLength));
  X509_PUBKEY_free(pub);
  return hash;
}

fnd::Bytes bioBytes(BIO* bio) {
  char* data = nullptr;
  // The pointer refers to memory the BIO owns; the result is a copy that outlives it.
  long n = BIO_get_mem_data(bio, &data);
  if (n <= 0 || !data) return {};
  return fnd::Bytes(data, data + n);
}

}  // namespace

std::string hexUpper(const fnd::Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

fnd::Bytes sha1Digest(const fnd::Bytes& data) {
  fnd::Bytes out(SHA_DIGEST_LENGTH);
  SHA1(data.data(), data.size(), out.data());
  return out;
}

std::optional<CertificateInfo> readCertificate(const fnd::Bytes& derOrPem) {
  X509Ptr x = parseOne(derOrPem);
  if (!x) return std::nullopt;
  return infoOf(x.get());
}

// Gives the DER form of each certificate read from a PEM file, or of the single one in a DER file.
// The result is empty both when the file cannot be read and when it holds no certificate.
std::vector<fnd::Bytes> readCertificateFile(const std::string& path) {
  std::vector<fnd::Bytes> out;
  fnd::Bytes bytes;
  if (!fnd::files::readFile(path, bytes, size_t(16) << 20)) return out;
  if (!looksLikePem(bytes)) {
    if (X509Ptr x = parseOne(bytes)) out.push_back(derOf(x.get()));
    return out;
  }
  BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) return out;
  // The loop ends at the first failed read, which includes the plain end of the input; that leaves
  // an error queued, hence the clearing below.
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    out.push_back(derOf(x));
    X509_free(x);
  }
  ERR_clear_error();
  return out;
}

std::vector<fnd::Bytes> loadAnchorCertificates(const std::vector<std::string>& locations) {
  return loadAnchorCertificates(locations, nullptr);
}

std::vector<fnd::Bytes> loadAnchorCertificates(const std::vector<std::string>& locations,
                                               std::vector<AnchorLocationReport>* reports) {
  using State = AnchorLocationReport::State;
  std::vector<fnd::Bytes> anchors;
  for (const std::string& location : locations) {
    AnchorLocationReport report;
    report.location = location;
    // The count before this location lets its share be told from the total: 3 before and 5 after
    // is a count of 2.
    const size_t before = anchors.size();
    fnd::files::FileAttributes followed;
    if (location.empty() || !fnd::files::attributes(location, followed, true)) {
      report.state = State::Missing;
    } else if (followed.type == fnd::files::FileType::Directory) {
      std::vector<std::string> names;
      if (!fnd::files::enumerate(location, false, names)) {
        report.state = State::Unreadable;
      } else {
        for (const std::string& name : names) {
          std::string path = location + "/" + name;
          // One level is read; subfolders are passed over. A file that cannot be read adds nothing
          // and does not make the folder Unreadable.
          if (fnd::files::isDirectory(path)) continue;
          for (fnd::Bytes& der : readCertificateFile(path)) anchors.push_back(std::move(der));
        }
        report.state = anchors.size() > before ? State::Loaded : State::NoCertificates;
      }
    } else {
      // Reads the file once just to tell Unreadable from NoCertificates, as readCertificateFile
      // returns an empty list for both.
      fnd::Bytes probe;
      if (!fnd::files::readFile(location, probe, size_t(16) << 20)) {
        report.state = State::Unreadable;
      } else {
        for (fnd::Bytes& der : readCertificateFile(location)) anchors.push_back(std::move(der));
        report.state = anchors.size() > before ? State::Loaded : State::NoCertificates;
      }
    }
    report.count = anchors.size() - before;
    if (reports) reports->push_back(std::move(report));
  }
  return anchors;
}

TrustEvaluation evaluateTrust(const fnd::Bytes& der, const std::vector<fnd::Bytes>& intermediates,
                              const std::vector<fnd::Bytes>& anchors, std::optional<std::time_t> at) {
  TrustEvaluation evaluation;
  X509Ptr leaf = parseOne(der);
  if (!leaf) {
    evaluation.status = -108;
    return evaluation;
  }
  X509_STORE* store = X509_STORE_new();
  STACK_OF(X509)* chain = sk_X509_new_null();
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (!store || !chain || !ctx) {
    X509_STORE_free(store);
    sk_X509_free(chain);
    X509_STORE_CTX_free(ctx);
    evaluation.status = -108;
    return evaluation;
  }
  for (const fnd::Bytes& a : anchors) {
    // The store takes its own reference, so x may go at the end of each pass. Anchors that do not
    // parse are skipped.
    if (X509Ptr x = parseOne(a)) X509_STORE_add_cert(store, x.get());
  }
  // Pushing onto the stack takes no reference, so held must keep the intermediates alive until
  // verification is over; sk_X509_free releases the stack but not its certificates.
  std::vector<X509Ptr> held;
  for (const fnd::Bytes& i : intermediates) {
    if (X509Ptr x = parseOne(i)) {
      sk_X509_push(chain, x.get());
      held.push_back(std::move(x));
    }
  }
  X509_STORE_CTX_init(ctx, store, leaf.get(), chain);
  // Without a given time OpenSSL checks validity against the current clock.
  if (at) X509_STORE_CTX_set_time(ctx, 0, *at);
  int ok = X509_verify_cert(ctx);
  if (ok == 1) {
    // Unspecified is the result for a chain that verifies up to an anchor.
    evaluation.result = TrustResult::Unspecified;
  } else {
    int err = X509_STORE_CTX_get_error(ctx);
    evaluation.reason = X509_verify_cert_error_string(err);
    // Dates, self-signed or unknown issuers and an invalid CA count as recoverable; other errors,
    // such as a certificate signature that does not match, are fatal.
    switch (err) {
      case X509_V_ERR_CERT_HAS_EXPIRED:
      case X509_V_ERR_CERT_NOT_YET_VALID:
      case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      case X509_V_ERR_CERT_UNTRUSTED:
      case X509_V_ERR_INVALID_CA:
        evaluation.result = TrustResult::RecoverableTrustFailure;
        break;
      default:
        evaluation.result = TrustResult::FatalTrustFailure;
        break;
    }
  }
  // The context refers to the chain and the store, so it goes first.
  X509_STORE_CTX_free(ctx);
  sk_X509_free(chain);
  X509_STORE_free(store);
  ERR_clear_error();
  return evaluation;
}

CertificateStore::CertificateStore(std::string folder) : mFolder(std::move(folder)) {}

std::string CertificateStore::defaultFolder() {
  std::optional<std::string> library = Paths::searchPath(SearchPathDirectory::Library, Domain::User);
  return library.value_or(Paths::home() + "/.local/share/airdeck/Library") + "/Keychains/login";
}

fnd::Status CertificateStore::ensureFolder() const {
  if (fnd::files::isDirectory(mFolder)) return fnd::Status::success();
  // The mode for the owner alone is asked for when the folder is created; an existing folder is
  // left as it is.
  return fnd::files::createDirectories(mFolder, 0700);
}

std::string CertificateStore::keyPath(const fnd::Bytes& publicKeyHash) const {
  return mFolder + "/" + hexUpper(publicKeyHash) + ".key";
}

fnd::Status CertificateStore::addCertificate(const fnd::Bytes& derOrPem) {
  X509Ptr x = parseOne(derOrPem);
  if (!x) return fnd::Status::failure("not a certificate");
  fnd::Bytes der = derOf(x.get());
  if (fnd::Status s = ensureFolder(); !s) return s;
  // The name comes from the hash of the DER form, so the same certificate given as PEM or DER
  // meets the same file and adding it again succeeds without a write.
  std::string path = mFolder + "/" + hexUpper(sha1Digest(der)) + ".crt";
  if (fnd::files::exists(path)) return fnd::Status::success();
  return fnd::files::writeAtomically(path, der, 0600);
}

fnd::Status CertificateStore::addPrivateKey(const fnd::Bytes& pemOrDer, const std::string& passphrase) {
  PkeyPtr key = parseKey(pemOrDer, passphrase);
  if (!key) return fnd::Status::failure("not a private key, or a wrong passphrase");
  // Deriving the name from the key itself lets a certificate's publicKeyHash find it without an
  // index.
  fnd::Bytes hash = publicKeyHashOf(key.get());
  if (hash.empty()) return fnd::Status::failure("no public half");
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return fnd::Status::failure("cannot encode the key");
  fnd::Bytes pem = bioBytes(bio.get());
  if (fnd::Status s = ensureFolder(); !s) return s;
  fnd::Status s = fnd::files::writeAtomically(keyPath(hash), pem, 0600);
  std::fill(pem.begin(), pem.end(), 0);
  return s;
}

std::vector<CertificateStore::Item> CertificateStore::certificates(std::vector<std::string>* unreadable) const {
  std::vector<Item> out;
  std::vector<std::string> names;
  if (!fnd::files::enumerate(mFolder, false, names)) return out;
  for (const std::string& name : names) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".crt") != 0) continue;
    std::string path = mFolder + "/" + name;
    fnd::Bytes der;
    std::optional<CertificateInfo> info;
    if (fnd::files::readFile(path, der, size_t(1) << 20)) info = readCertificate(der);
    if (!info) {
      if (unreadable) unreadable->push_back(path);
      continue;
    }
    Item item;
    item.path = path;
    item.label = info->commonName.empty() ? "Untitled" : info->commonName;
    item.info = std::move(*info);
    out.push_back(std::move(item));
  }
  return out;
}

std::optional<CertificateStore::Item> CertificateStore::findCertificateWithLabel(const std::string& label) const {
  // The first match in enumeration order wins when several share a label; Untitled can find a
  // certificate without a common name.
  for (Item& item : certificates()) {
    if (item.label == label) return std::move(item);
  }
  return std::nullopt;
}

std::optional<std::vector<fnd::Bytes>> CertificateStore::privateKeyLabels() const {
  std::vector<std::string> names;
  // No value means the folder could not be listed; a folder without keys gives an empty list.
  if (!fnd::files::enumerate(mFolder, false, names)) return std::nullopt;
  std::vector<fnd::Bytes> labels;
  for (const std::string& name : names) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".key") != 0) continue;
    // The file name is the label in uppercase hexadecimal; anything else is no label.
    const std::string hex = name.substr(0, name.size() - 4);
    fnd::Bytes label;
    bool valid = hex.size() % 2 == 0;
    for (size_t i = 0; valid && i < hex.size(); i += 2) {
      const std::string pair = hex.substr(i, 2);
      valid = std::isxdigit(static_cast<unsigned char>(pair[0])) && std::isxdigit(static_cast<unsigned char>(pair[1]));
      if (valid) label.push_back(static_cast<std::uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    // An ill-formed name still yields an entry, an empty one: 0AFF.key gives the bytes 0A FF,
    // 0AF.key gives an empty label.
    labels.push_back(valid ? label : fnd::Bytes());
  }
  return labels;
}

bool CertificateStore::hasPrivateKeyFor(const fnd::Bytes& publicKeyHash) const {
  // An empty hash would name the bare file .key, so it is refused first.
  if (publicKeyHash.empty()) return false;
  return fnd::files::exists(keyPath(publicKeyHash));
}

std::optional<fnd::Bytes> CertificateStore::exportPrivateKey(const fnd::Bytes& publicKeyHash,
                                                              const std::string& passphrase) const {
  if (publicKeyHash.empty() || passphrase.empty()) return std::nullopt;
  fnd::Bytes pem;
  if (!fnd::files::readFile(keyPath(publicKeyHash), pem, size_t(1) << 20)) return std::nullopt;
  // Stored keys carry no passphrase, as addPrivateKey encodes them with no cipher; the passphrase
  // argument is for the exported copy.
  PkeyPtr key = parseKey(pem, "");
  std::fill(pem.begin(), pem.end(), 0);
  if (!key) return std::nullopt;
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return std::nullopt;
  if (PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), EVP_des_ede3_cbc(),
                                           reinterpret_cast<const unsigned char*>(passphrase.data()),
                                           static_cast<int>(passphrase.size()), nullptr, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  return bioBytes(bio.get());
}

}  // namespace platform
