#pragma once
// The EAP supplicant glue of the WiMAX controller: the chip hands every EAP packet of the network
// to the application as a TYPE_AUTHENTICATION message (4/6) and takes the answer as 4/7. The glue
// sets up the EAP framework (authcore) through its exported interface, answers Identity requests
// itself with the NAI, refuses other methods with a NAK, relays EAP-TLS and EAP-TTLS packets to the
// framework on one thread per message, re-fragments large EAP-TLS replies to the chip's message
// size, hands the 64-byte MSK to the chip after EAP-Success (4/8) and wipes it, and carries the
// split-supplicant mode (the chip signs the TLS CertificateVerify: 4/9 and 4/10).
//
// EAP-TTLS: the session begins with the framework's TTLS wrapper and a connection-data block for
// TTLS with PAP inside; the phase-2 identity is the profile's user name and the password the
// profile's "identity.password", else the user name (`getPassword`).
//
// The glue reaches its controller through WiMAX_EAP_Host and the framework through
// WiMAX_EAP_Framework (authcore's exported calls unless a test replaces one). Its trace lines
// ("EAP_TYPE_IDENTITY" ...) and, unless the program set a log hook of its own, the framework's log
// lines go to the debug log and nowhere else.
//
// Threads: callbackTYPE_AUTHENTICATION runs on the chip API's thread and starts one thread per
// message; the framework is entered from those threads and from the thread that calls reEap. The
// glue relies on the chip sending the next EAP request only after it has the answer to the
// previous one; the signature answer (4/10) is the one message that arrives while another thread
// waits inside the framework. Threads are joined by waitForAuthThreads() and by the destructor.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "authcore/EapInterface.h"
#include "foundation/Bytes.h"
#include "foundation/Value.h"

namespace wimax {

// What the glue asks of its controller.
class WiMAX_EAP_Host {
 public:
  virtual ~WiMAX_EAP_Host() = default;
  // Sends one whole message (header included) to the chip under the caller name; the API's result.
  virtual int32_t sendEAPMessage(const char* callerName, const uint8_t* message, uint32_t length) = 0;
  // The WiMAX profile (a null value without one), read anew at each use.
  virtual fnd::Value wimaxProfile() = 0;
  // `getNai`: user name followed by realm; nullopt without one.
  virtual std::optional<std::string> nai() = 0;
  // `getUserName`.
  virtual std::string userName() = 0;
  // The credential source chosen by `preflight`'s table: its result (7 = certificate, key and
  // passphrase delivered to the framework).
  virtual uint16_t useDeviceCertAndRelated() = 0;
  virtual uint16_t useKeychainCertAndRelated() = 0;
  virtual bool hasServiceToDial() = 0;
  virtual bool isScanning() = 0;
  // The base class's connection state.
  virtual int connectionState() = 0;
  // `setConnectionStateWithNumber:` on the main thread, not waiting.
  virtual void setConnectionStateOnMainThread(int state) = 0;
  virtual void setMIPError(int error) = 0;
  // `wimaxFailureDisconnect` on the main thread, not waiting.
  virtual void wimaxFailureDisconnectOnMainThread() = 0;
  // Supplicant-mode flags of the device (cleared when the device is opened).
  virtual bool isSupplicantTypeSet() = 0;
  virtual void setSupplicantTypeSet() = 0;
  virtual bool isSupplicantPending() = 0;
  virtual void setSupplicantPending() = 0;
  // The 32-byte passphrase block of a signature request; false when there is no sibling 3G
  // controller (then no request is sent).
  virtual bool signingPassphraseBlock(uint8_t block[32]) = 0;
};

// The framework calls the glue makes; authcore's exported calls by default.
struct WiMAX_EAP_Framework {
  uint8_t (*initialized)() = RasEapInitialized;
  void (*teardown)() = EapTeardown;
  void (*setEncryptionCallback)(Authcore_Encryption_Callback) = ::setEncryptionCallback;
  int (*infoSetup)() = EapInfoSetup;
  void (*tryToVerifyServerCertificates)(uint8_t) = ::tryToVerifyServerCertificates;
  int (*inputSetup)() = EapInputSetup;
  void (*setSplitSupplicant)() = ::setSplitSupplicant;
  void (*clearSplitSupplicant)() = ::clearSplitSupplicant;
  void (*setUserName)(const wchar_t*) = EapSetUserName;
  void (*setPassword)(const wchar_t*) = EapSetPassword;
  int (*userDataSetup)() = EapUserDataSetup;
  int (*tlsBegin)() = RasAuthcoreBeginWrapper;
  int (*ttlsBegin)() = RasEapTtlsBeginWrapper;
  int (*outputSetup)() = EapOutputSetup;
  int (*makeMessage)(PPP_EAP_PACKET*, PPP_EAP_PACKET*, uint32_t) = RasEapMakeMessageTlsWrapper;
  int (*getKeys)(unsigned char*, uint32_t*) = getKeysFromAttributes;
  void (*setCertVerifyBuffer)(const unsigned char*, uint32_t) = ::setCertVerifyBuffer;
  void (*setCertVerifyBufferLength)(uint32_t) = ::setCertVerifyBufferLength;
  void (*setCertificateVerifyBufferValid)() = ::setCertificateVerifyBufferValid;
  void (*deallocateSplitSupplicantOutBuffer)() = ::deallocateSplitSupplicantOutBuffer;
  void (*deallocateSplitSupplicantInBuffer)() = ::deallocateSplitSupplicantInBuffer;
};

// EAP numbers.
enum : uint8_t {
  kEapCodeRequest = 1,
  kEapCodeResponse = 2,
  kEapCodeSuccess = 3,
  kEapCodeFailure = 4,
  kEapTypeIdentity = 1,
  kEapTypeNotification = 2,
  kEapTypeNak = 3,
  kEapTypeTLS = 13,
  kEapTypeTTLS = 21,
  kEapTypePEAP = 25,
  kEapTypeFAST = 43,
};

// Subtypes of TYPE_AUTHENTICATION.
enum : uint16_t {
  kAuthSubtypeEAPRequest = 6,
  kAuthSubtypeEAPResponse = 7,
  kAuthSubtypeMSK = 8,
  kAuthSubtypeSignatureRequest = 9,
  kAuthSubtypeSignatureAnswer = 10,
};

// Results of WM_EAPResponse for the connection logic.
enum : int { kEAPFailureError = 67, kTLSProcessingError = 199 };

class WiMAX_EAP_Supplicant {
 public:
  static constexpr uint32_t kReplyBufferSize = 10240;
  static constexpr size_t kMSKLength = 64;

  explicit WiMAX_EAP_Supplicant(WiMAX_EAP_Host& host, WiMAX_EAP_Framework framework = {});
  ~WiMAX_EAP_Supplicant();
  WiMAX_EAP_Supplicant(const WiMAX_EAP_Supplicant&) = delete;
  WiMAX_EAP_Supplicant& operator=(const WiMAX_EAP_Supplicant&) = delete;

  // `splitSupplicantConfigured`: a constant of the build, NO here.
  static bool splitSupplicantConfigured() { return false; }

  // Session set-up and credentials.
  void reEap();
  bool preflight();
  void useSplitSupplicant();
  void useFullSupplicant();

  // Chip messages.
  void callbackTYPE_AUTHENTICATION(const fnd::Bytes& message);
  void authThread(const fnd::Bytes& message);
  int WM_EAPResponse(const fnd::Bytes& message);
  int WM_ProcessTLSPacket(PPP_EAP_PACKET* packet, PPP_EAP_PACKET* reply, uint32_t replySize);
  int32_t WM_SendNak(uint8_t identifier, uint8_t desiredType);
  int32_t WM_SplitSupplicantRequest();
  int32_t WM_LocalFullSupplicantRequest();
  int32_t WM_EncryptRequest(uint32_t blockLength, const uint8_t passphrase[32], const uint8_t* block);
  // The split-signing request for `data` (the framework's callback lands here).
  void requestBeceemEncryption(const uint8_t* data, uint32_t length);

  // Accessors.
  fnd::Bytes fragmentationBuffer() const;
  void setFragmentationBuffer(fnd::Bytes buffer);
  uint32_t dataRemaining() const { return mDataRemaining; }
  void setDataRemaining(uint32_t n) { mDataRemaining = n; }
  uint32_t packetSizeLimit() const { return mPacketSizeLimit; }
  bool areWeUsingSplitSupplicant() const { return mUseSplitSupplicant; }
  bool isPrivateEncryptionPending() const { return mPrivateEncryptionPending; }
  void setPrivateEncryptionPending() { mPrivateEncryptionPending = true; }
  void clearPrivateEncryptionPending();
  fnd::Bytes getPatchBuffer() const;
  void setPatchBuffer(fnd::Bytes b);
  fnd::Bytes getBytesToReplace() const;
  void setBytesToReplace(fnd::Bytes b);
  bool isPatched() const { return mIsPatched; }
  void setPatched() { mIsPatched = true; }
  void clearPatched() { mIsPatched = false; }

  // The configured EAP type: the profile's "NorquillEapMethod.Type", 13 without one.
  int64_t configuredEapType();
  // Joins every authentication thread that has been started.
  void waitForAuthThreads();
  // The number of authentication threads running now.
  static int32_t authThreadCount();

  // The glue that the framework's signing callback reaches (the current controller's).
  static void setCurrent(WiMAX_EAP_Supplicant* glue);
  static WiMAX_EAP_Supplicant* current();

 private:
  int32_t sendResponse(const char* name, const uint8_t* eap, uint32_t eapLength);
  int processTLSRequest(const fnd::Bytes& message, const uint8_t* eap, uint32_t eapLength);
  void sendFragmentChunk(uint8_t identifier);
  // Fragments of a reply are still to go to the chip.
  bool fragmentsPending();
  void setUpTtlsBlocks(const fnd::Value& profile);
  int beginSession();
  static void encryptionCallback(unsigned char* data, uint32_t length);

  WiMAX_EAP_Host& mHost;
  WiMAX_EAP_Framework mFramework;
  mutable std::mutex mBufferLock;
  fnd::Bytes mFragmentationBuffer;
  std::atomic<uint32_t> mDataRemaining{0};
  const uint32_t mPacketSizeLimit = 1000;
  std::atomic<bool> mUseSplitSupplicant{false};
  std::atomic<bool> mPrivateEncryptionPending{false};
  fnd::Bytes mPatchBuffer;
  fnd::Bytes mBytesToReplaceBuffer;
  std::atomic<bool> mIsPatched{false};
  // The session begun by reEap is a TTLS session.
  std::atomic<bool> mTtlsSession{false};

  struct Auth_Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mThreadLock;
  std::vector<Auth_Thread> mThreads;
};

}  // namespace wimax
