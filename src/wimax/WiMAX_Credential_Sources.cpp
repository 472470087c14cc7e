#include "wimax/WiMAX_Credential_Sources.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "authcore/EapInterface.h"
#include "foundation/Files.h"
#include "foundation/UserDefaults.h"
#include "platform/CertificateStore.h"
#include "wimax/WiMAX_Log.h"
#include "wimax/WiMAX_Message.h"
#include "wimax/ZVCertificate.h"
#include "wimax/ZVCertificateStore.h"

namespace wimax {
namespace {

constexpr const char* kPemBegin = "-----BEGIN RSA PRIVATE KEY-----";
constexpr const char* kPemEnd = "-----END RSA PRIVATE KEY-----";
constexpr const char* kMacToken = "%MACADDR%";

bool allZero(const fnd::Bytes& b) {
  return std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == 0; });
}

void wipe(fnd::Bytes& b) {
  OPENSSL_cleanse(b.data(), b.size());
  b.clear();
}

std::optional<std::string> profileString(const fnd::Value& profile, const char* key) {
  const fnd::Value* v = profile.find(key);
  if (!v || v->isNull()) return std::nullopt;
  if (std::optional<std::string> s = v->getString()) return s;
  return v->toString();
}

}  // namespace

// ------------------------------------------------------------------------------ chip items

int32_t WiMAX_Credential_Sources::sendSecurityGetRequest(uint32_t item) {
  WiMAX_Message_Buffer buffer;
  FillWiMAXMsg(&buffer, TYPE_SECURITY, 2, 10);
  WM_PutU32(buffer.bytes, 4, item);
  return mHost.sendSecurityMessage("[WiMAXDeviceController privateKeyLength]", buffer.bytes, 14);
}

void WiMAX_Credential_Sources::callbackTYPE_SECURITY(const fnd::Bytes& message) {
  if (WM_MessageSubtype(message) != 2) return;
  uint32_t item = 0, length = 0;
  if (!WM_ReadU32(message, 4, item) || !WM_ReadU32(message, 8, length)) return;
  if (item < 3 || item > 10) return;
  {
    std::lock_guard<std::mutex> lock(mAnswerLock);
    uint16_t value = 0;
    switch (item) {
      case 3:
      case 5:
      case 7:
      case 9:
        if (!WM_ReadU16(message, 13, value)) return;
        (item == 3 ? mCertificateLength1 : item == 5 ? mPrivateKeyLength1 : item == 7 ? mCertificateLength2 : mPrivateKeyLength2) =
            value;
        break;
      default:
        if (mSecurityBuffer && mSecurityBufferSize >= length && message.size() >= 13 + size_t(length)) {
          std::memcpy(mSecurityBuffer, message.data() + 13, length);
          mSecurityBufferSize = length;
        }
        break;
    }
    if (item == mAwaitedItem) mAnswerArrived = true;
  }
  mAnswered.notify_all();
}

bool WiMAX_Credential_Sources::dataRequest(uint32_t item, uint8_t* buffer, uint32_t& size) {
  std::lock_guard<std::recursive_mutex> request(mRequestLock);
  {
    std::lock_guard<std::mutex> lock(mAnswerLock);
    mSecurityBuffer = buffer;
    mSecurityBufferSize = size;
    mAwaitedItem = item;
    mAnswerArrived = false;
  }
  bool sent = sendSecurityGetRequest(item) == 0;
  std::unique_lock<std::mutex> lock(mAnswerLock);
  // The chip answers before its send returns; a chip that answers later is waited for a while.
  if (sent) mAnswered.wait_for(lock, std::chrono::seconds(2), [&] { return mAnswerArrived; });
  if (sent) size = mSecurityBufferSize;
  mSecurityBuffer = nullptr;
  mSecurityBufferSize = 0;
  mAwaitedItem = 0;
  return sent;
}

uint32_t WiMAX_Credential_Sources::lengthRequest(uint32_t item) {
  std::lock_guard<std::recursive_mutex> request(mRequestLock);
  {
    std::lock_guard<std::mutex> lock(mAnswerLock);
    mAwaitedItem = item;
    mAnswerArrived = false;
  }
  if (sendSecurityGetRequest(item) != 0) return 0;
  std::unique_lock<std::mutex> lock(mAnswerLock);
  mAnswered.wait_for(lock, std::chrono::seconds(2), [&] { return mAnswerArrived; });
  mAwaitedItem = 0;
  switch (item) {
    case 3: return mCertificateLength1;
    case 5: return mPrivateKeyLength1;
    case 7: return mCertificateLength2;
    default: return mPrivateKeyLength2;
  }
}

uint32_t WiMAX_Credential_Sources::certificateLength(int slot) {
  if (slot != 1 && slot != 2) return 0;
  return lengthRequest(slot == 1 ? 3 : 7);
}

uint32_t WiMAX_Credential_Sources::privateKeyLength(int slot) {
  if (slot != 1 && slot != 2) return 0;
  return lengthRequest(slot == 1 ? 5 : 9);
}

bool WiMAX_Credential_Sources::certificate(int slot, uint8_t* buffer, uint32_t& size) {
  if (slot != 1 && slot != 2) return false;
  return dataRequest(slot == 1 ? 4 : 8, buffer, size);
}

bool WiMAX_Credential_Sources::privateKey(int slot, uint8_t* buffer, uint32_t& size) {
  if (slot != 1 && slot != 2) return false;
  return dataRequest(slot == 1 ? 6 : 10, buffer, size);
}

fnd::Bytes WiMAX_Credential_Sources::readCredential(bool key, int slot) {
  uint32_t length = key ? privateKeyLength(slot) : certificateLength(slot);
  if (length == 0) return {};
  fnd::Bytes data(length, 0);
  uint32_t size = length;
  bool ok = key ? privateKey(slot, data.data(), size) : certificate(slot, data.data(), size);
  if (!ok) {
    wipe(data);
    return {};
  }
  if (size < data.size()) data.resize(size);
  return data;
}

void WiMAX_Credential_Sources::complain(const char* line, bool raiseMIPError) {
  if (mCertComplaint) return;
  if (line) WM_Log(line);
  if (raiseMIPError) mHost.setMIPError(67);
  mCertComplaint = true;
}

// ------------------------------------------------------------------------------ key forms

bool WiMAX_Credential_Sources::isPEMKey(const fnd::Bytes& key) {
  std::string text(key.begin(), key.end());
  size_t begin = text.find(kPemBegin);
  if (begin == std::string::npos) return false;
  return text.find(kPemEnd, begin) != std::string::npos;
}

fnd::Bytes WiMAX_Credential_Sources::convertKeyToPEM(const fnd::Bytes& der) {
  if (der.empty()) return {};
  const unsigned char* p = der.data();
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
  if (!key) {
    ERR_clear_error();
    return {};
  }
  fnd::Bytes out;
  if (BIO* bio = BIO_new(BIO_s_mem())) {
    if (PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
      char* data = nullptr;
      long n = BIO_get_mem_data(bio, &data);
      if (n > 0) out.assign(data, data + n);
      OPENSSL_cleanse(data, static_cast<size_t>(std::max<long>(n, 0)));
    }
    BIO_free(bio);
  }
  EVP_PKEY_free(key);
  ERR_clear_error();
  return out;
}

int WiMAX_Credential_Sources::DoDecryptZTE(const uint8_t* input, uint32_t length, uint8_t* output, const uint8_t* key,
                                           int32_t keyLength) {
  if (keyLength <= 0) return 0;
  int32_t x = 2, s = 1;
  for (uint32_t u = 0; u < length; ++u) {
    int32_t i = static_cast<int32_t>(u);
    int32_t sp = s == 0 ? 1 : s;
    int32_t m = i % keyLength;
    static const int32_t add[5] = {2, 3, 6, 7, 10};
    if (m < 5) x += add[m];
    int32_t r = i % sp;
    if (r == 1 || r == 6) x += 7;
    x = (x + sp) % keyLength;
    s = m == 0 ? sp + 1 : sp;
    output[u] = static_cast<uint8_t>(key[x] ^ input[u]);
  }
  return 0;
}

int WiMAX_Credential_Sources::DecryptZTE(uint8_t* buffer, uint32_t size, const std::string& key) {
  if (!buffer || size == 0 || key.empty()) return -1;
  std::vector<uint8_t> copy(buffer, buffer + size);
  std::memset(buffer, 0, size);
  DoDecryptZTE(copy.data(), size, buffer, reinterpret_cast<const uint8_t*>(key.data()),
               static_cast<int32_t>(key.size()));
  OPENSSL_cleanse(copy.data(), copy.size());
  return 0;
}

std::string WiMAX_Credential_Sources::keyExportPassphrase() {
  if (std::optional<std::string> s = fnd::UserDefaults::standardUserDefaults().stringForKey(kKeyExportPassphraseKey);
      s && !s->empty())
    return *s;
  static const std::string fresh = [] {
    uint8_t bytes[6] = {};
    RAND_bytes(bytes, sizeof bytes);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
    return out;
  }();
  return fresh;
}

// ------------------------------------------------------------------------------ identity

void WiMAX_Credential_Sources::getPassPhrase(int, char* buffer, uint32_t& size) {
  if (!buffer || size == 0) return;
  std::optional<std::string> mac = mHost.macAddressAscii();
  if (!mac || mac->empty()) {
    mHost.requestSSInfo();
    buffer[0] = 0;
    size = 1;
    return;
  }
  size_t n = std::min<size_t>(mac->size(), size - 1);
  std::memcpy(buffer, mac->data(), n);
  buffer[n] = 0;
  size = static_cast<uint32_t>(n + 1);
}

std::string WiMAX_Credential_Sources::getUserName() {
  char mac[256] = {};
  uint32_t size = sizeof mac;
  getPassPhrase(1, mac, size);
  fnd::Value profile = mHost.wimaxProfile();
  std::string name;
  if (profile.isNull()) {
    WM_Log("getUserName called with no current profile");
    name = kMacToken;
  } else if (std::optional<std::string> n = profileString(profile, "identity.username")) {
    name = *n;
  } else {
    WM_Log("userName is nil in profile?");
    name = kMacToken;
  }
  if (name.compare(0, std::strlen(kMacToken), kMacToken) == 0) name = std::string(mac) + name.substr(std::strlen(kMacToken));
  return name;
}

std::string WiMAX_Credential_Sources::getRealm() {
  fnd::Value profile = mHost.wimaxProfile();
  if (profile.isNull()) {
    WM_Log("getRealm called with no current profile");
    return "@UNKNOWN";
  }
  return profileString(profile, "identity.realm").value_or("@UNKNOWN");
}

// ------------------------------------------------------------------------------ sources

uint16_t WiMAX_Credential_Sources::useDeviceCertAndRelated() {
  return mHost.vendorID() == kZTEVendorID ? useZTEDeviceCertAndRelated() : useMotorolaDeviceCertAndRelated();
}

namespace {
// Hands the device passphrase to the framework unless it holds one; false when no buffer could be
// had (the source then stops without the passphrase bit).
bool deliverDevicePassphrase(WiMAX_Credential_Sources& sources) {
  if (EapPassphraseLength() != 0) {
    WM_Log("Passphrase already set?");
    return true;
  }
  std::vector<char> buffer(13, 0);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  sources.getPassPhrase(1, buffer.data(), size);
  EapSetPassphrase(buffer.data());
  OPENSSL_cleanse(buffer.data(), buffer.size());
  WM_Log("Device passphrase was set");
  return true;
}
}  // namespace

uint16_t WiMAX_Credential_Sources::useMotorolaDeviceCertAndRelated() {
  uint16_t result = 0;
  const bool split = mHost.usingSplitSupplicant();
  if (EapCert1Length() != 0) {
    result |= 4;
  } else {
    fnd::Bytes cert = readCredential(false, 1);
    if (!cert.empty()) {
      if (allZero(cert)) {
        complain("Certificate is zeros", true);
      } else {
        WM_Log("setting Device cert 1");
        EapSetCert1(cert.data(), static_cast<uint32_t>(cert.size()));
        result |= 4;
        fnd::Bytes cert2 = readCredential(false, 2);
        if (!cert2.empty() && !allZero(cert2)) {
          WM_Log("setting cert 2");
          EapSetCert2(cert2.data(), static_cast<uint32_t>(cert2.size()));
        }
      }
    }
  }
  if (EapKeyLength() != 0) {
    WM_Log("Device key already set?");
    result |= 2;
  } else {
    fnd::Bytes key = readCredential(true, 1);
    if (!key.empty()) {
      if (!isPEMKey(key) && !split) {
        WM_Log("Device key 1 not PEM");
        fnd::Bytes converted = convertKeyToPEM(key);
        if (converted.empty()) WM_Log("Motorola Cert Convert Error: 1");
        wipe(key);
        key = std::move(converted);
        if (!isPEMKey(key)) {
          WM_Log("Device key 1 doesn't convert to PEM; try 2");
          fnd::Bytes key2 = readCredential(true, 2);
          if (!key2.empty()) {
            wipe(key);
            if (isPEMKey(key2)) {
              key = std::move(key2);
            } else {
              key = convertKeyToPEM(key2);
              if (key.empty()) WM_Log("Motorola Cert Convert Error: 1");
              wipe(key2);
            }
          }
        }
      }
      if (!key.empty() && !allZero(key)) {
        EapSetKey(key.data(), static_cast<uint32_t>(key.size()));
        result |= 2;
      } else {
        complain("Key is zeros", !split);
      }
      wipe(key);
    }
  }
  if (!deliverDevicePassphrase(*this)) return result;
  result |= 1;
  return result;
}

uint16_t WiMAX_Credential_Sources::useZTEDeviceCertAndRelated() {
  uint16_t result = 2;
  std::string scramblingKey = fnd::UserDefaults::standardUserDefaults().stringForKey(kZTEDescramblingKey).value_or("");
  if (EapCert1Length() == 0) {
    fnd::Bytes cert = readCredential(true, 1);
    result = 0;
    DecryptZTE(cert.data(), static_cast<uint32_t>(cert.size()), scramblingKey);
    if (!cert.empty() && !allZero(cert)) {
      EapSetCert1(cert.data(), static_cast<uint32_t>(cert.size()));
      result = 1;
    } else {
      complain(nullptr, true);
    }
  }
  fnd::Bytes key = readCredential(false, 1);
  if (!key.empty()) {
    DecryptZTE(key.data(), static_cast<uint32_t>(key.size()), scramblingKey);
    if (!isPEMKey(key)) {
      fnd::Bytes converted = convertKeyToPEM(key);
      wipe(key);
      key = std::move(converted);
    }
    if (!key.empty() && !allZero(key)) {
      EapSetKey(key.data(), static_cast<uint32_t>(key.size()));
      result += 4;
    } else {
      complain(nullptr, true);
    }
    wipe(key);
  }
  WM_Log("Device passphrase");
  deliverDevicePassphrase(*this);
  result += 1;
  return result >= 5 ? 7 : result;
}

uint16_t WiMAX_Credential_Sources::useKeychainCertAndRelated() {
  fnd::Value profile = mHost.wimaxProfile();
  if (profile.isNull()) return 0;
  std::optional<std::string> label = profileString(profile, "keychainCertPath");
  if (!label || label->empty()) return 0;
  ZVCertificateStore& store = ZVCertificateStore::sharedCertificateStore();
  fnd::Bytes der;
  int status = store.loadCertificateWithLabel(*label, der);
  if (status != 0 || der.empty()) {
    char line[96];
    std::snprintf(line, sizeof line, "err : %ld theRef: 0x%.8lX", static_cast<long>(status), 0ul);
    WM_Log(line);
    return 0;
  }
  EapSetCert1(der.data(), static_cast<uint32_t>(der.size()));
  uint16_t result = 0;
  std::string passphrase = keyExportPassphrase();
  std::optional<fnd::Bytes> hash = store.hashValueOfCert(der);
  if (!hash) {
    WM_Log("hash is NIL");
    result = 4;
  } else {
    WM_Log("hash <" + HexPairs(*hash) + ">");
    if (std::optional<fnd::Bytes> key = store.exportKeyForHash(*hash, passphrase)) {
      WM_Log("keyData bytes: " + std::to_string(key->size()));
      EapSetKey(key->data(), static_cast<uint32_t>(key->size()));
      wipe(*key);
      result = 6;
    }
  }
  EapSetPassphrase(passphrase.c_str());
  OPENSSL_cleanse(passphrase.data(), passphrase.size());
  return result | 1;
}

uint16_t WiMAX_Credential_Sources::useAlternativeCertAndRelated() {
  std::string folder = mHost.resourceFolder();
  uint16_t result = 0;
  fnd::Bytes cert, key, pass;
  if (fnd::files::readFile(folder + "/altCert.cert", cert, size_t(1) << 20) && !cert.empty()) {
    EapSetCert1(cert.data(), static_cast<uint32_t>(cert.size()));
    result |= 4;
  }
  if (fnd::files::readFile(folder + "/altCert.rsa", key, size_t(1) << 20) && !key.empty()) {
    EapSetKey(key.data(), static_cast<uint32_t>(key.size()));
    result |= 2;
  }
  wipe(key);
  if (!fnd::files::readFile(folder + "/altCert.pass", pass, 255)) pass.clear();
  std::string text(pass.begin(), pass.end());
  EapSetPassphrase(text.c_str());
  OPENSSL_cleanse(text.data(), text.size());
  wipe(pass);
  result |= 1;
  return result >= 5 ? 7 : result;
}

uint16_t WiMAX_Credential_Sources::useDeviceCertAndRelatedPostProcessed() {
  uint16_t result = 0;
  if (EapCert1Length() != 0) {
    result |= 4;
  } else {
    fnd::Bytes cert = readCredential(false, 1);
    if (!cert.empty() && !allZero(cert)) {
      EapSetCert1(cert.data(), static_cast<uint32_t>(cert.size()));
      result |= 4;
    }
  }
  if (EapKeyLength() != 0) {
    result |= 2;
  } else {
    fnd::Bytes key = readCredential(true, 1);
    fnd::Bytes converted = isPEMKey(key) ? key : convertKeyToPEM(key);
    if (converted.empty()) WM_Log("Device Cert Convert Error: 1");
    if (!converted.empty() && !allZero(converted)) {
      EapSetKey(converted.data(), static_cast<uint32_t>(converted.size()));
      result |= 2;
    }
    wipe(key);
    wipe(converted);
  }
  deliverDevicePassphrase(*this);
  result |= 1;
  if (result >= 5) {
    WM_Log("useDevice - result " + std::to_string(result) + " promoted to 7");
    result = 7;
  }
  return result;
}

void WiMAX_Credential_Sources::dumpDeviceCertAndRelatedData() {
  for (int slot = 1; slot <= 2; ++slot) {
    fnd::Bytes cert = readCredential(false, slot);
    if (cert.empty()) {
      WM_Log("Device Cert " + std::to_string(slot) + " zero length");
    } else {
      WM_Log("Device Cert " + std::to_string(slot));
      // The certificate is identified by its length and SHA-1 thumbprint; its bytes are not written.
      std::printf("Device Cert %d: %zu bytes, SHA-1 %s\n", slot, cert.size(), HexPairs(platform::sha1Digest(cert)).c_str());
    }
    if (privateKeyLength(slot) == 0) WM_Log("Device Key " + std::to_string(slot) + " zero length");
  }
}

}  // namespace wimax
