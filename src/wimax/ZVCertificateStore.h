#pragma once
// ZVCertificateStore: the application's shared view of the user's client certificates, over the
// file-backed certificate and key store (platform::CertificateStore). It lists the store's
// identities (certificates whose private key is stored too), finds a certificate by its label and
// the private key that belongs to it, and adds certificates from files, folders and DER bytes.
//
// The list only grows: every load appends what it finds, nothing removes.
// Used on the main thread and on the thread that sets up the EAP credentials; the list is guarded.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Value.h"
#include "platform/CertificateStore.h"
#include "wimax/ZVCertificate.h"

namespace wimax {

// Statuses of the store, numbered like the platform keychain's.
enum : int {
  kZVStatusOk = 0,
  kZVStatusItemNotFound = -25300,
  kZVStatusParam = -50,
};

class ZVCertificateStore {
 public:
  // `sharedCertificateStore`: over the user's default store, made on first use.
  static ZVCertificateStore& sharedCertificateStore();
  // A store over another folder (tests, other stores).
  explicit ZVCertificateStore(std::string folder = platform::CertificateStore::defaultFolder());

  // Appends the default store's identities; 0 when the list holds at least one entry afterwards,
  // else -25300.
  int addCertficatesFromDefaultKeychain();
  // The same for the store in `folder`.
  int addCertficatesFromKeychain(const std::string& folder);
  std::vector<std::string> listCertificatesByLabel() const;
  // The first certificate with the label in the default store, as DER: 0, or -25300.
  int loadCertificateWithLabel(const std::string& label, fnd::Bytes& out) const;
  // The public-key hash of a certificate; nullopt when it has none.
  std::optional<fnd::Bytes> hashValueOfCert(const fnd::Bytes& certificate) const;
  // Whether a private key labelled with the hash exists.
  bool findKeyForHash(const fnd::Bytes& hash) const;
  // The private key of the hash, exported in the wrapped OpenSSL form under the passphrase.
  std::optional<fnd::Bytes> exportKeyForHash(const fnd::Bytes& hash, const std::string& passphrase) const;
  bool isCertificateAcceptable(const fnd::Bytes& certificate) const;
  // A stored item found by a search: acceptable when it is a certificate with a public-key hash
  // whose private key is stored. An item that gives no certificate (null) logs "Not real cert?".
  bool isKeychainItemAcceptable(const platform::CertificateStore& store,
                                const platform::CertificateStore::Item* item) const;

  // Diagnostics over the default store's private keys: their labels (public-key hashes, as
  // blank-separated hexadecimal pairs) with each key's number; a key without a label logs
  // "<number> : kSecKeyLabel length 0". And findKeyForHash that also loads the key.
  fnd::Value dictionaryOfAssociatedKeys() const;
  bool keyDataTest(const fnd::Bytes& hash) const;

  // For a folder, every file below it through addCertificateInFile and the number of files
  // tried; for a plain file, that file and 0; a missing path gives 0.
  int addCertificatesInFolder(const std::string& path);
  int addCertificateInFile(const std::string& path);
  int addCertificateFromData(const fnd::Bytes& der);
  // Puts a certificate not yet in the default store there; the list does not change.
  int addCertificate(ZVCertificate& certificate);
  int putNewCertsIntoDefaultKeychain();

  std::shared_ptr<ZVCertificate> currentCertificate() const;
  void setCurrentCertificateToIndex(size_t index);
  // Table data source over the list.
  size_t numberOfRowsInTableView() const;
  std::string objectValueForRow(size_t row) const;

  void importCertificatesIfNeeded() {}
  void releaseCertificate(const std::shared_ptr<ZVCertificate>&) {}

  std::vector<std::shared_ptr<ZVCertificate>> certificatesAvailable() const;

 private:
  // `searchName` names the walk in its closing log line.
  int addFrom(const platform::CertificateStore& store, bool inDefault, const char* searchName);

  platform::CertificateStore mStore;
  mutable std::mutex mLock;
  std::shared_ptr<ZVCertificate> mCurrentCertificate;
  std::vector<std::shared_ptr<ZVCertificate>> mCertificatesAvailable;
  bool mHaveList = false;
};

}  // namespace wimax
