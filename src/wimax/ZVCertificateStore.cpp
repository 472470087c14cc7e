/*
 * Keeps a mutex-guarded list of identities and answers lookups by label or public-key hash. Both
 * load calls end in addFrom, which appends an entry for each certificate whose private key lies in
 * the same store. Lookups by label and key hash bypass the list and ask mStore, so they need no
 * earlier load. Certificates added from files or DER also go to mStore, and reach the list only
 * through a later load.
 */
#include "wimax/ZVCertificateStore.h"

#include <cstring>

#include <openssl/crypto.h>

#include "foundation/Files.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

// The object is created once, under the language's thread-safe static initialisation, and is never
// deleted, so no destructor runs at exit while another thread may still use it.
ZVCertificateStore& ZVCertificateStore::sharedCertificateStore() {
  static ZVCertificateStore* shared = new ZVCertificateStore();  // kept until exit
  return *shared;
}

ZVCertificateStore::ZVCertificateStore(std::string folder) : mStore(std::move(folder)) {}

// Loading the same store twice lists its identities twice, because entries are appended without
// comparing them with those present.
int ZVCertificateStore::addFrom(const platform::CertificateStore& store, bool inDefault, const char* searchName) {
  std::vector<std::string> unreadable;
  std::vector<platform::CertificateStore::Item> items = store.certificates(&unreadable);
  // A null item makes the check do nothing but log, so this gives one log line for each unreadable
  // entry.
  for (size_t i = 0; i < unreadable.size(); ++i) isKeychainItemAcceptable(store, nullptr);
  // The certificates are read before the lock is taken, but the private-key checks in the loop run
  // while it is held.
  std::lock_guard<std::mutex> lock(mLock);
  mHaveList = true;
  for (platform::CertificateStore::Item& item : items) {
    if (!isKeychainItemAcceptable(store, &item)) continue;
    auto c = std::make_shared<ZVCertificate>();
    c->setInDefaultKeychain(inDefault);
    c->setIsDeviceCert(false);
    c->setCertificateLabel(item.label);
    if (!item.info.commonName.empty()) c->setCommonName(item.info.commonName);
    c->setCertificateHash(HexPairs(item.info.publicKeyHash));
    // The first four characters are packed into a word in the machine's byte order: text starting
    // with "2031" gives 0x31333032 on a little-endian machine. Shorter text leaves the expiration
    // unset.
    if (item.info.notAfterText.size() >= 4) {
      uint32_t word = 0;
      std::memcpy(&word, item.info.notAfterText.data(), 4);
      c->setExpiration(word);
    }
    fnd::Bytes issuer = item.info.issuerDer;
    // The stored issuer is one byte longer than its DER, since a zero byte closes it.
    issuer.push_back(0);
    c->setIssuerName(std::move(issuer));
    c->setCertificateRef(item.info.der);
    c->setFilePath(item.path);
    mCertificatesAvailable.push_back(std::move(c));
  }
  // The walk ends when no further item is found.
  WM_Log(std::string(searchName) + " : SecKeychainSearchCopyNext returned " + std::to_string(kZVStatusItemNotFound) +
         ".\n");
  // The status reflects the whole list: a walk that finds nothing still gives 0 when an earlier
  // load left entries.
  return mCertificatesAvailable.empty() ? kZVStatusItemNotFound : kZVStatusOk;
}

int ZVCertificateStore::addCertficatesFromDefaultKeychain() {
  return addFrom(mStore, true, "addCertificatesFromDefaultKeychain");
}

// Entries count as being in the default store only when the folder string equals mStore's exactly;
// another spelling of the same path does not match.
int ZVCertificateStore::addCertficatesFromKeychain(const std::string& folder) {
  if (!fnd::files::isDirectory(folder)) {
    WM_Log("SecKeychainOpen returned " + std::to_string(kZVStatusItemNotFound) + ".\n");
    return kZVStatusItemNotFound;
  }
  return addFrom(platform::CertificateStore(folder), folder == mStore.folder(), "addCertsFromKeychain");
}

std::vector<std::string> ZVCertificateStore::listCertificatesByLabel() const {
  std::lock_guard<std::mutex> lock(mLock);
  std::vector<std::string> labels;
  for (const auto& c : mCertificatesAvailable) labels.push_back(c->certificateLabel());
  return labels;
}

// A label of 8191 bytes is still looked up, while 8192 gives -50. On either failure the output
// stays untouched.
int ZVCertificateStore::loadCertificateWithLabel(const std::string& label, fnd::Bytes& out) const {
  if (label.size() > 8191) return kZVStatusParam;
  std::optional<platform::CertificateStore::Item> item = mStore.findCertificateWithLabel(label);
  if (!item) {
    WM_Log("status " + std::to_string(kZVStatusItemNotFound) + " from SecKeychainSearchCreateFromAttributes\n");
    return kZVStatusItemNotFound;
  }
  out = item->info.der;
  return kZVStatusOk;
}

// Unreadable bytes and a certificate without a key hash both give nullopt, so callers can't tell
// them apart.
std::optional<fnd::Bytes> ZVCertificateStore::hashValueOfCert(const fnd::Bytes& certificate) const {
  std::optional<platform::CertificateInfo> info = platform::readCertificate(certificate);
  if (!info || info->publicKeyHash.empty()) return std::nullopt;
  return info->publicKeyHash;
}

bool ZVCertificateStore::findKeyForHash(const fnd::Bytes& hash) const { return mStore.hasPrivateKeyFor(hash); }

std::optional<fnd::Bytes> ZVCertificateStore::exportKeyForHash(const fnd::Bytes& hash,
                                                               const std::string& passphrase) const {
  return mStore.exportPrivateKey(hash, passphrase);
}

// This looks for the key in the default store, whereas isKeychainItemAcceptable asks the store it
// is given.
bool ZVCertificateStore::isCertificateAcceptable(const fnd::Bytes& certificate) const {
  std::optional<fnd::Bytes> hash = hashValueOfCert(certificate);
  return hash && findKeyForHash(*hash);
}

bool ZVCertificateStore::isKeychainItemAcceptable(const platform::CertificateStore& store,
                                                  const platform::CertificateStore::Item* item) const {
  if (!item) {
    WM_Log("Not real cert?");
    return false;
  }
  return !item->info.publicKeyHash.empty() && store.hasPrivateKeyFor(item->info.publicKeyHash);
}

fnd::Value ZVCertificateStore::dictionaryOfAssociatedKeys() const {
  fnd::Value keys(fnd::Value::Dictionary{});
  std::optional<std::vector<fnd::Bytes>> labels = mStore.privateKeyLabels();
  if (!labels) return keys;
  // The number is the position in the label list, counting skipped entries: labels A, empty, B
  // give A the number 0 and B the number 2.
  for (size_t i = 0; i < labels->size(); ++i) {
    const fnd::Bytes& label = (*labels)[i];
    if (label.empty()) {
      WM_Log(std::to_string(i) + " : kSecKeyLabel length 0");
      continue;
    }
    keys.set(HexPairs(label), static_cast<int64_t>(i));
  }
  return keys;
}

bool ZVCertificateStore::keyDataTest(const fnd::Bytes& hash) const {
  if (!findKeyForHash(hash)) return false;
  // The key itself must load, not only be listed.
  std::optional<fnd::Bytes> key = mStore.exportPrivateKey(hash, "keyDataTest");
  if (!key) return false;
  // The exported key is wiped before its buffer is released; OPENSSL_cleanse is used because a
  // plain memset could be optimised away.
  OPENSSL_cleanse(key->data(), key->size());
  return true;
}

// The count covers files tried, not certificates added, because the result of addCertificateInFile
// is ignored here.
int ZVCertificateStore::addCertificatesInFolder(const std::string& path) {
  if (!fnd::files::exists(path)) return 0;
  if (!fnd::files::isDirectory(path)) {
    addCertificateInFile(path);
    return 0;
  }
  std::vector<std::string> names;
  if (!fnd::files::enumerate(path, true, names)) return 0;
  int tried = 0;
  for (const std::string& name : names) {
    std::string full = path + "/" + name;
    if (fnd::files::isDirectory(full)) continue;
    addCertificateInFile(full);
    ++tried;
  }
  return tried;
}

// The result tells whether the file could be read as a certificate; the status of storing it is
// not passed on.
int ZVCertificateStore::addCertificateInFile(const std::string& path) {
  ZVCertificate c;
  if (c.certificateRefFromFile(path) != 0) return -1;
  addCertificate(c);
  return 0;
}

int ZVCertificateStore::addCertificateFromData(const fnd::Bytes& der) {
  ZVCertificate c;
  if (c.certificateRefFromData(der) != 0) return -1;
  addCertificate(c);
  return 0;
}

// A certificate already marked as stored, or one without DER, returns 0 with nothing written. The
// mark is set only after a successful write, so a failed one stays eligible for
// putNewCertsIntoDefaultKeychain.
int ZVCertificateStore::addCertificate(ZVCertificate& certificate) {
  if (certificate.inDefaultKeychain() || certificate.certificateRef().empty()) return kZVStatusOk;
  fnd::Status s = mStore.addCertificate(certificate.certificateRef());
  if (!s) return kZVStatusParam;
  certificate.setInDefaultKeychain(true);
  return kZVStatusOk;
}

int ZVCertificateStore::putNewCertsIntoDefaultKeychain() {
  // Working on a copy of the list keeps the lock free during store writes. The copy shares its
  // entries with the list, so the marks set by addCertificate show there too.
  std::vector<std::shared_ptr<ZVCertificate>> list = certificatesAvailable();
  int status = kZVStatusOk;
  for (auto& c : list)
    if (!c->inDefaultKeychain()) status = addCertificate(*c);
  return status;
}

std::shared_ptr<ZVCertificate> ZVCertificateStore::currentCertificate() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCurrentCertificate;
}

// An index past the end clears the selection to null.
void ZVCertificateStore::setCurrentCertificateToIndex(size_t index) {
  std::lock_guard<std::mutex> lock(mLock);
  mCurrentCertificate = index < mCertificatesAvailable.size() ? mCertificatesAvailable[index] : nullptr;
}

size_t ZVCertificateStore::numberOfRowsInTableView() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCertificatesAvailable.size();
}

// A row past the end yields "Empty" instead of failing, which covers a list with no entries.
std::string ZVCertificateStore::objectValueForRow(size_t row) const {
  std::lock_guard<std::mutex> lock(mLock);
  if (row >= mCertificatesAvailable.size()) return "Empty";
  return mCertificatesAvailable[row]->certificateLabel();
}

std::vector<std::shared_ptr<ZVCertificate>> ZVCertificateStore::certificatesAvailable() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCertificatesAvailable;
}

}  // namespace wimax
