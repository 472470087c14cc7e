#pragma once
// Where the WiMAX controller takes its EAP credentials from and how it hands them to the EAP
// framework (authcore's exported setters):
//   - the modem's own certificates and keys, read over the chip's security messages (34/2): two
//     slots of certificate and key; modems of vendor 0x19D2 keep the certificate in the key slot
//     and the key in the certificate slot, both scrambled (DecryptZTE); other makers' DER keys are
//     converted to PEM;
//   - a certificate and key of the user's certificate store (ZVCertificateStore), chosen by label
//     in the profile ("keychainCertPath");
//   - the alternative files "altCert.cert", "altCert.rsa" and "altCert.pass" of the resources;
//   - the user name, realm and device passphrase from the WiMAX profile and the modem's MAC text.
// A source answers a 16-bit result: bit 4 certificate, 2 key, 1 passphrase; 7 = all delivered.
//
// Settings (user defaults of the application):
//   "WiMAX Key Export Passphrase"  the passphrase a store key is exported under and handed to the
//                                  framework with (12 lowercase hex characters); without it a fresh
//                                  random one per process.
//   "WiMAX ZTE Descrambling Key"   the 48-character key of vendor 0x19D2's scrambling; without it
//                                  that vendor's device credentials cannot be read.
// No key, passphrase or password byte is ever logged; key copies are wiped after use.
//
// Threads: the data requests serialise on a lock of their own; the chip's answers arrive on the
// API's thread (callbackTYPE_SECURITY) while the requesting thread waits for them (at most 2 s).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/Value.h"

namespace wimax {

class WiMAX_Credential_Host {
 public:
  virtual ~WiMAX_Credential_Host() = default;
  // Sends one whole message (header included) to the chip under the caller name; the API result.
  virtual int32_t sendSecurityMessage(const char* callerName, const uint8_t* message, uint32_t length) = 0;
  virtual uint32_t vendorID() = 0;
  // `mMACAddress_Ascii`: 12 uppercase hex digits, nullopt until the chip told it.
  virtual std::optional<std::string> macAddressAscii() = 0;
  // `requestSSInfo`.
  virtual void requestSSInfo() = 0;
  virtual bool usingSplitSupplicant() = 0;
  virtual void setMIPError(int error) = 0;
  virtual fnd::Value wimaxProfile() = 0;
  // The application's resource folder (for the alternative files).
  virtual std::string resourceFolder() = 0;
};

class WiMAX_Credential_Sources {
 public:
  static constexpr uint32_t kZTEVendorID = 0x19D2;
  static constexpr const char* kKeyExportPassphraseKey = "WiMAX Key Export Passphrase";
  static constexpr const char* kZTEDescramblingKey = "WiMAX ZTE Descrambling Key";

  explicit WiMAX_Credential_Sources(WiMAX_Credential_Host& host) : mHost(host) {}

  uint16_t useDeviceCertAndRelated();
  uint16_t useMotorolaDeviceCertAndRelated();
  uint16_t useZTEDeviceCertAndRelated();
  uint16_t useKeychainCertAndRelated();
  uint16_t useAlternativeCertAndRelated();
  uint16_t useDeviceCertAndRelatedPostProcessed();
  // Logs which device slots hold what; a certificate shows as its length and thumbprint on
  // standard output, a key only as present or not.
  void dumpDeviceCertAndRelatedData();

  // The chip's security items.
  uint32_t certificateLength(int slot);
  uint32_t privateKeyLength(int slot);
  // Data requests: true when the request was sent; `size` in: capacity, out: the delivered length.
  bool certificate(int slot, uint8_t* buffer, uint32_t& size);
  bool privateKey(int slot, uint8_t* buffer, uint32_t& size);
  int32_t sendSecurityGetRequest(uint32_t item);
  void callbackTYPE_SECURITY(const fnd::Bytes& message);

  // Identity.
  std::string getUserName();
  std::string getRealm();
  std::string getPassword() { return getUserName(); }
  // The MAC text into `buffer` (cut to its capacity, terminated), `size` = length + 1; without a MAC
  // yet, asks the chip for it and leaves the buffer empty (size 1).
  void getPassPhrase(int slot, char* buffer, uint32_t& size);

  // Descrambling of vendor 0x19D2's credentials.
  static int DecryptZTE(uint8_t* buffer, uint32_t size, const std::string& key);
  static int DoDecryptZTE(const uint8_t* input, uint32_t length, uint8_t* output, const uint8_t* key, int32_t keyLength);
  // DER RSA key to PEM (in memory; empty when the bytes are no key).
  static fnd::Bytes convertKeyToPEM(const fnd::Bytes& der);
  static bool isPEMKey(const fnd::Bytes& key);

  uint32_t lastCertificateLength(int slot) const { return slot == 1 ? mCertificateLength1 : mCertificateLength2; }
  bool certComplaint() const { return mCertComplaint; }
  // The passphrase a store key is exported under.
  static std::string keyExportPassphrase();

 private:
  bool dataRequest(uint32_t item, uint8_t* buffer, uint32_t& size);
  uint32_t lengthRequest(uint32_t item);
  fnd::Bytes readCredential(bool key, int slot);
  void complain(const char* line, bool raiseMIPError);

  WiMAX_Credential_Host& mHost;
  std::recursive_mutex mRequestLock;
  std::mutex mAnswerLock;
  std::condition_variable mAnswered;
  uint32_t mAwaitedItem = 0;
  bool mAnswerArrived = false;
  uint32_t mPrivateKeyLength1 = 0, mPrivateKeyLength2 = 0;
  uint32_t mCertificateLength1 = 0, mCertificateLength2 = 0;
  uint8_t* mSecurityBuffer = nullptr;
  uint32_t mSecurityBufferSize = 0;
  bool mCertComplaint = false;
};

}  // namespace wimax
