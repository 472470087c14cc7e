/*
 * Runs the client side of EAP authentication for the WiMAX chip, from an incoming authentication
 * message to the answer sent back. callbackTYPE_AUTHENTICATION gives each accepted message its own
 * thread, where WM_EAPResponse picks the reply by subtype, EAP code and EAP type. TLS and TTLS
 * packets pass through WM_ProcessTLSPacket, which runs reEap first when the framework holds no
 * session, so set-up happens lazily on the first such packet. Outgoing EAP packets are wrapped by
 * sendResponse and leave through the host. Message threads share the fragment and signature
 * buffers under mBufferLock, while the flags and the remaining-byte count are atomics.
 */
#include "wimax/WiMAX_EAP_Supplicant.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "authcore/Log.h"
#include "authcore/UserData.h"
#include "wimax/Authcore_On_Demand.h"
#include "foundation/Files.h"
#include "wimax/WiMAX_Log.h"
#include "wimax/WiMAX_Message.h"
#include "wimax/WiMAX_Trust_Anchors.h"

namespace wimax {
namespace {

// Counts running authThread calls across all glue instances, not per object.
std::atomic<int32_t> gAuthThreadCount{0};
// The framework's signing callback carries data and a length but no object, so encryptionCallback
// finds its instance through this pointer.
std::atomic<WiMAX_EAP_Supplicant*> gCurrentGlue{nullptr};

// The chip's message sizes: a 4/7 message holds at most this many EAP bytes.
constexpr uint32_t kMaxEAPInMessage = kWiMAXMaxPayload - 2;

// The glue's trace lines go to the debug log, one line each without the line breaks around
// them, and nowhere else (data never used as a format).
void print(const std::string& text) {
  // Strips line breaks at both ends and keeps inner ones: "\nEAP_TYPE_TTLS" is logged as
  // "EAP_TYPE_TTLS", and a text of nothing but line breaks, or an empty one, logs nothing.
  const std::size_t first = text.find_first_not_of('\n');
  if (first == std::string::npos) return;
  const std::size_t last = text.find_last_not_of('\n');
  WM_Log(text.substr(first, last - first + 1));
}

// The EAP framework's log lines ("Tls: ", "Authcore: " ...) go to the debug log as well.
void Framework_Log_Line(const char* line) {
  if (line) WM_Log(line);
}

// Reads the big-endian length in bytes 2 and 3 of an EAP header, so 03 E2 gives 994. The value
// counts the header itself, and the caller must supply at least four readable bytes.
uint32_t eapLengthOf(const uint8_t* p) { return uint32_t(p[2]) << 8 | p[3]; }

// `isTrue` of the profile's flags: integer value 1, or "Yes", "On", "True" in any case.
std::optional<bool> profileFlag(const fnd::Value& profile, const char* key) {
  const fnd::Value* v = profile.find(key);
  // An absent or null flag stays distinct from a false one. preflight depends on the three states:
  // a missing verify flag means yes, and the credential choice logs a missing flag differently
  // from a NO.
  if (!v || v->isNull()) return std::nullopt;
  if (std::optional<std::string> s = v->getString()) {
    std::string lower;
    for (char c : *s) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "yes" || lower == "on" || lower == "true") return true;
    // Other text counts by its leading integer, so "1" is true while "0", "2" and "no" are false.
    return std::atoi(s->c_str()) == 1;
  }
  if (std::optional<int64_t> i = v->getInteger()) return *i == 1;
  return v->toString() == "1" || v->toString() == "true" || v->toString() == "YES";
}

// Decodes UTF-8 by taking the sequence length from the lead byte. C3 A9 becomes (0x03 << 6) | 0x29
// = 0xE9, one character. Input is not validated: a stray continuation byte is kept as its own
// value.
std::wstring wide(const std::string& utf8) {
  // The framework's character form: one 32-bit character per code point.
  std::wstring out;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = c;
    size_t n = 0;
    if (c >= 0xF0) { cp = c & 0x07; n = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; n = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; n = 1; }
    ++i;
    // The bound on i ends a sequence that is cut off at the end of the string, leaving a partial
    // code point instead of reading past it.
    for (size_t k = 0; k < n && i < utf8.size(); ++k, ++i) cp = cp << 6 | (static_cast<uint8_t>(utf8[i]) & 0x3F);
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

// Writes text as 32-bit little-endian characters into a field of size bytes. At most size / 4 - 1
// characters fit, so a 40-byte field takes 9 and longer text is cut. The last character slot is
// left as the block already had it, and no terminator is written after the text. The size must be
// at least 4, or the subtraction wraps round.
void putWideField(unsigned char* blob, uint32_t offset, uint32_t size, const std::wstring& text) {
  size_t n = std::min<size_t>(text.size(), size / 4 - 1);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    for (int b = 0; b < 4; ++b) blob[offset + 4 * i + b] = static_cast<unsigned char>(c >> (8 * b));
  }
}

void putLe32(unsigned char* p, uint32_t v) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(v >> (8 * b));
}

// The anchors handed to the framework, installed again only when their locations change: another
// list, or a location added, removed or changed since (its modification time, so a folder that was
// missing or empty counts once the user fills it).
void installTrustAnchors() {
  static std::mutex lock;
  static std::vector<std::string> installed;
  // Tells "nothing installed yet" apart from "an empty list was installed"; comparing the lists
  // alone would skip the first install when there are no locations.
  static bool done = false;
  std::vector<std::string> now = WiMAX_Trust_Anchors::locations();
  for (std::string& location : now) {
    fnd::files::FileAttributes a;
    // The modification time becomes part of the string, so one vector comparison notices both a
    // changed list and a changed location. A location whose attributes cannot be read keeps its
    // bare name and therefore differs once they can be.
    if (fnd::files::attributes(location, a, true)) location += "\n" + fmt::format("{}", a.modified.sinceReference());
  }
  // Held across the comparison and the install, so two threads setting up at once cannot both
  // install the same list.
  std::lock_guard<std::mutex> guard(lock);
  if (done && now == installed) return;
  WiMAX_Trust_Anchors::installIntoAuthcore();
  installed = now;
  done = true;
}

}  // namespace

WiMAX_EAP_Supplicant::WiMAX_EAP_Supplicant(WiMAX_EAP_Host& host, WiMAX_EAP_Framework framework)
    : mHost(host), mFramework(framework) {
  // Unless the program routes them elsewhere already, the framework's lines join the glue's.
  Route_Authcore_Log(Framework_Log_Line);
}

WiMAX_EAP_Supplicant::~WiMAX_EAP_Supplicant() {
  // The message threads use this object's members, so they must have ended before any member goes
  // away.
  waitForAuthThreads();
  WiMAX_EAP_Supplicant* self = this;
  // Clears the global pointer if it still names this object; when a newer glue has been registered
  // in the meantime, that registration stays.
  gCurrentGlue.compare_exchange_strong(self, nullptr);
  std::lock_guard<std::mutex> lock(mBufferLock);
  OPENSSL_cleanse(mFragmentationBuffer.data(), mFragmentationBuffer.size());
}

// Construction does not register the glue. Until the owner calls this, signing callbacks from the
// framework find no instance and are dropped.
void WiMAX_EAP_Supplicant::setCurrent(WiMAX_EAP_Supplicant* glue) { gCurrentGlue = glue; }
WiMAX_EAP_Supplicant* WiMAX_EAP_Supplicant::current() { return gCurrentGlue; }
int32_t WiMAX_EAP_Supplicant::authThreadCount() { return gAuthThreadCount; }

// ------------------------------------------------------------------------------ accessors

fnd::Bytes WiMAX_EAP_Supplicant::fragmentationBuffer() const {
  std::lock_guard<std::mutex> lock(mBufferLock);
  return mFragmentationBuffer;
}
void WiMAX_EAP_Supplicant::setFragmentationBuffer(fnd::Bytes buffer) {
  // Replaces the bytes but not mDataRemaining, which has its own setter. sendFragmentChunk works
  // with the smaller of the count and the buffer size, so the two must be set together for a
  // fragment run to be complete.
  std::lock_guard<std::mutex> lock(mBufferLock);
  mFragmentationBuffer = std::move(buffer);
}
// Also releases the framework's split-signing buffers, so WM_EAPResponse calls it after the
// signature has been handed over.
void WiMAX_EAP_Supplicant::clearPrivateEncryptionPending() {
  mPrivateEncryptionPending = false;
  mFramework.deallocateSplitSupplicantOutBuffer();
  mFramework.deallocateSplitSupplicantInBuffer();
}
fnd::Bytes WiMAX_EAP_Supplicant::getPatchBuffer() const {
  std::lock_guard<std::mutex> lock(mBufferLock);
  return mPatchBuffer;
}
void WiMAX_EAP_Supplicant::setPatchBuffer(fnd::Bytes b) {
  std::lock_guard<std::mutex> lock(mBufferLock);
  mPatchBuffer = std::move(b);
}
fnd::Bytes WiMAX_EAP_Supplicant::getBytesToReplace() const {
  std::lock_guard<std::mutex> lock(mBufferLock);
  return mBytesToReplaceBuffer;
}
void WiMAX_EAP_Supplicant::setBytesToReplace(fnd::Bytes b) {
  std::lock_guard<std::mutex> lock(mBufferLock);
  mBytesToReplaceBuffer = std::move(b);
}

// Accepts the type as an integer or as text; a missing, null or otherwise typed value gives 13
// (EAP-TLS). Text that does not start with a number gives 0, not 13. The profile is fetched on
// each call, so a changed type takes effect with the next message.
int64_t WiMAX_EAP_Supplicant::configuredEapType() {
  fnd::Value profile = mHost.wimaxProfile();
  const fnd::Value* type = profile.find("NorquillEapMethod.Type");
  if (!type || type->isNull()) return 13;
  if (std::optional<int64_t> i = type->getInteger()) return *i;
  if (std::optional<std::string> s = type->getString()) return std::atoll(s->c_str());
  return 13;
}

// ------------------------------------------------------------------------------ set-up

void WiMAX_EAP_Supplicant::reEap() {
  WM_Log("in reEap");
  // A live session is torn down first. If the framework still reports itself initialized
  // afterwards, set-up is abandoned and the old state is left alone.
  if (mFramework.initialized() == 1) {
    WM_Log("reEap - EapTeardown");
    mFramework.teardown();
    if (mFramework.initialized() == 1) return;
  }
  mFramework.setEncryptionCallback(&WiMAX_EAP_Supplicant::encryptionCallback);
  WM_Log("Re-EAPing in reEap");
  mFramework.infoSetup();
  fnd::Value profile = mHost.wimaxProfile();
  // Server certificates are verified unless the profile turns it off explicitly.
  std::optional<bool> verify = profileFlag(profile, "NorquillEapMethod.ConnectionData.VerifyServerCertificate");
  mFramework.tryToVerifyServerCertificates(verify.value_or(true) ? 1 : 0);
  installTrustAnchors();
  mFramework.inputSetup();
  // Selects the supplicant mode and delivers credentials and user name to the framework before the
  // user data is built and the session begins. Its result is not used here; a credential failure
  // is reported through the host inside preflight.
  preflight();
  // Must be set before beginSession, which reads it to choose between the TTLS and TLS begin
  // calls. The same flag decides how processTLSRequest restarts a session.
  mTtlsSession = static_cast<int16_t>(configuredEapType()) == kEapTypeTTLS;
  if (mTtlsSession) setUpTtlsBlocks(profile);
  else mFramework.userDataSetup();
  beginSession();
  mFramework.outputSetup();
}

int WiMAX_EAP_Supplicant::beginSession() { return mTtlsSession ? mFramework.ttlsBegin() : mFramework.tlsBegin(); }

void WiMAX_EAP_Supplicant::setUpTtlsBlocks(const fnd::Value& profile) {
  PPP_EAP_INPUT** input_Slot = Authcore_Eap_Input();
  unsigned char** user_Data = Authcore_Eap_User_Data();
  // The TTLS data is written straight into the framework's own input structure, so this has to run
  // after inputSetup. Without that structure nothing is changed.
  if (!input_Slot || !*input_Slot || !user_Data) return;
  PPP_EAP_INPUT* input = *input_Slot;
  // Connection data for EAP-TTLS with PAP inside, keeping the verify-server choice.
  if (input->pConnectionData && input->dwSizeOfConnectionData >= kConnectionDataDefaultSize) {
    unsigned char* c = input->pConnectionData;
    // Read before the defaults overwrite the block, then written back as a 32-bit value.
    uint32_t verify = c[kConnVerifyServerOffset];
    FillDefaultConnectionData(c, kEapTypeTTLS);
    putLe32(c + kConnVerifyServerOffset, verify);
    putLe32(c + kConnInnerSelectorOffset, 1);
  }
  std::string identity = mHost.userName();
  // A profile without a text password falls back to the user name, so identity "anna" would also
  // be sent as password "anna".
  std::string password = profile["identity.password"].getString().value_or(identity);
  // Allocated with calloc because a later pass through this method releases the block with
  // std::free.
  auto* blob = static_cast<unsigned char*>(std::calloc(1, kUserDataDefaultSize + 1));
  if (!blob) return;
  FillDefaultUserData(blob);
  std::wstring wIdentity = wide(identity), wPassword = wide(password);
  putWideField(blob, kUserIdentityOffset, kUserIdentitySize, wIdentity);
  putWideField(blob, kUserPasswordOffset, kUserPasswordSize, wPassword);
  putWideField(blob, kUserNameOffset, kUserNameSize, wIdentity);
  putLe32(blob + kUserSaveCredentialsOffset, 1);
  OPENSSL_cleanse(password.data(), password.size());
  std::fill(wPassword.begin(), wPassword.end(), L'\0');
  if (input->pUserData) {
    OPENSSL_cleanse(input->pUserData, input->dwSizeOfUserData);
    // Both framework slots can name the same block. Clearing the second one before the free keeps
    // it from pointing at released memory until the new block is stored in both.
    if (input->pUserData == *user_Data) *user_Data = nullptr;
    std::free(input->pUserData);
  }
  input->pUserData = blob;
  input->dwSizeOfUserData = kUserDataDefaultSize;
  *user_Data = blob;
}

// Returns true when credentials are in place: for TTLS a non-empty user name, otherwise a host
// status of 7. A missing profile or an unsupported type returns false without raising an error or
// a disconnect.
bool WiMAX_EAP_Supplicant::preflight() {
  bool result = false;
  fnd::Value profile = mHost.wimaxProfile();
  if (profile.isNull()) {
    WM_Log("Connection Attempt With No Profile.");
  } else {
    WM_Log("About To Connect To Profile: " + profile["Veldra Profile Name"].toString());
    std::optional<bool> verify = profileFlag(profile, "NorquillEapMethod.ConnectionData.VerifyServerCertificate");
    mFramework.tryToVerifyServerCertificates(verify.value_or(true) ? 1 : 0);
    int16_t type = static_cast<int16_t>(configuredEapType());
    bool typeOk = true;
    if (type == kEapTypePEAP || type == kEapTypeFAST) {
      WM_Log("PEAP, FAST: Not supported yet.");
      typeOk = false;
    } else if (type != 0 && type != kEapTypeTLS && type != kEapTypeTTLS) {
      char text[64];
      std::snprintf(text, sizeof text, "Unknown type not supported : 0x%lX.", static_cast<long>(type));
      WM_Log(text);
      typeOk = false;
    }
    if (typeOk) {
      // splitSupplicantConfigured() is the constant false in this build, so the full supplicant is
      // chosen whatever the profile says.
      if (splitSupplicantConfigured() && !profileFlag(profile, "useKeychainCert").value_or(false))
        useSplitSupplicant();
      else
        useFullSupplicant();
      if (type == kEapTypeTTLS) {
        // EAP-TTLS authenticates with the profile's name and password; no client certificate.
        result = !mHost.userName().empty();
      } else {
        std::optional<bool> deviceFirst = profileFlag(profile, "attemptdevicecertfirst");
        std::optional<bool> keychain = profileFlag(profile, "useKeychainCert");
        uint16_t status = 0;
        if (!deviceFirst) WM_Log("kRLQ_UseDeviceCertFirst nil");
        // The keychain certificate is used in one combination: device-first is absent or false and
        // the keychain flag is true. Device-first true, or no true flag at all, leads to the
        // device certificate.
        if (deviceFirst.value_or(false)) {
          WM_Log("kRLQ_UseDeviceCertFirst");
          status = mHost.useDeviceCertAndRelated();
        } else {
          WM_Log("Don't kRLQ_UseDeviceCertFirst");
          if (keychain && *keychain) {
            WM_Log("kRLQ_UseKeychainCert yes");
            status = mHost.useKeychainCertAndRelated();
          } else if (keychain) {
            WM_Log("kRLQ_UseKeychainCert no");
            WM_Log("Two NOs; forcing device cert");
            status = mHost.useDeviceCertAndRelated();
            WM_Log("stat: " + std::to_string(status));
          } else {
            WM_Log("kRLQ_UseKeychainCert nil");
            WM_Log("Two nils; forcing device cert");
            status = mHost.useDeviceCertAndRelated();
          }
        }
        result = status == 7;
      }
      // A failure during a scan stays silent, so scanning does not tear a connection down over
      // missing credentials.
      if (!result && !mHost.isScanning()) {
        mHost.setMIPError(kEAPFailureError);
        mHost.wimaxFailureDisconnectOnMainThread();
      }
    }
  }
  // Runs on every path, failed ones included. The framework gets the user name as its password
  // too; the profile's real password enters through setUpTtlsBlocks, which reEap calls after this
  // method.
  std::wstring name = wide(mHost.userName());
  mFramework.setUserName(name.c_str());
  mFramework.setPassword(name.c_str());
  return result;
}

void WiMAX_EAP_Supplicant::useSplitSupplicant() {
  // The mode is chosen once per device opening. With the flag already set, neither the chip nor
  // the framework is switched again.
  if (mHost.isSupplicantTypeSet()) return;
  int32_t r = WM_SplitSupplicantRequest();
  WM_Log("WM_SplitSupplicantRequest : " + std::to_string(r));
  mFramework.setSplitSupplicant();
  mUseSplitSupplicant = true;
  mHost.setSupplicantTypeSet();
}

void WiMAX_EAP_Supplicant::useFullSupplicant() {
  if (mHost.isSupplicantTypeSet()) return;
  int32_t r = WM_LocalFullSupplicantRequest();
  WM_Log("WM_LocalFullSupplicantRequest : " + std::to_string(r));
  mFramework.clearSplitSupplicant();
  mUseSplitSupplicant = false;
  mHost.setSupplicantTypeSet();
}

namespace {
int32_t sendSupplicantMode(WiMAX_EAP_Host& host, const char* name, uint32_t value) {
  WiMAX_Message_Buffer buffer;
  FillWiMAXMsg(&buffer, TYPE_SET_WIMAX_OPTIONS, 1, 4);
  buffer.bytes[4] = 16;
  WM_PutU32(buffer.bytes, 5, value);
  // The length handed over stops before the value's last byte (always 0 here), as the chip's
  // interface has it.
  return host.sendEAPMessage(name, buffer.bytes, 8);
}
}  // namespace

int32_t WiMAX_EAP_Supplicant::WM_SplitSupplicantRequest() {
  WM_Log("WM_SplitSupplicantRequest");
  // One mode request, split or full, may be outstanding at a time. A second one returns 0 without
  // sending, which the caller cannot tell from a successful send.
  if (mHost.isSupplicantPending()) {
    WM_Log("supplicantrequest already pending while in split");
    return 0;
  }
  WM_Log(splitSupplicantConfigured() ? "Device is split Supplicant Configured" : "Device is not split Supplicant Configured");
  // Marked before sending, so a request made while this one is on its way already sees it as
  // pending.
  mHost.setSupplicantPending();
  WM_Log("splitsupplicantrequest being sent");
  return sendSupplicantMode(mHost, "WM_SplitSupplicantRequest", 1);
}

int32_t WiMAX_EAP_Supplicant::WM_LocalFullSupplicantRequest() {
  WM_Log("WM_LocalFullSupplicantRequest");
  if (mHost.isSupplicantPending()) {
    WM_Log("supplicantrequest already pending while in localFull");
    return 0;
  }
  mHost.setSupplicantPending();
  WM_Log("localFullsupplicantrequest being sent");
  return sendSupplicantMode(mHost, "WM_LocalFullSupplicantRequest", 0);
}

// ------------------------------------------------------------------------------ messages

void WiMAX_EAP_Supplicant::callbackTYPE_AUTHENTICATION(const fnd::Bytes& message) {
  // Messages that arrive without a service to dial are dropped here, before a thread exists or the
  // connection state is touched.
  if (!mHost.hasServiceToDial()) {
    WM_Log("skipping TYPE_AUTHENTICATION, sync_up to turn antenna on mistaken for connect attempt");
    return;
  }
  if (message.empty()) {
    WM_Log("TYPE_AUTHENTICATION cannot allocate thread data");
    return;
  }
  // Held until the new thread is in mThreads, so waitForAuthThreads cannot take the list between
  // the thread's start and its registration.
  std::lock_guard<std::mutex> lock(mThreadLock);
  // Threads that have finished are joined as new ones start.
  for (auto it = mThreads.begin(); it != mThreads.end();) {
    // The done flag is set after authThread returns, so joining such a thread does not hold up the
    // chip's callback for the length of an authentication.
    if (*it->done) {
      it->thread.join();
      it = mThreads.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The message is captured by value because the caller's reference need not outlive this call.
  // The flag is shared, so both the thread and the list entry keep it alive.
  mThreads.push_back({std::thread([this, message, done] {
                        authThread(message);
                        *done = true;
                      }),
                      done});
}

void WiMAX_EAP_Supplicant::waitForAuthThreads() {
  // Repeats until the list is empty, because new messages can add threads while earlier ones are
  // being joined. The join happens outside the lock, so the callback can still register threads
  // meanwhile.
  for (;;) {
    std::vector<Auth_Thread> threads;
    {
      std::lock_guard<std::mutex> lock(mThreadLock);
      threads.swap(mThreads);
    }
    if (threads.empty()) return;
    for (Auth_Thread& t : threads) {
      // A thread cannot join itself, so when this is called from a message thread that thread is
      // detached instead.
      if (t.thread.get_id() != std::this_thread::get_id()) t.thread.join();
      else t.thread.detach();
    }
  }
}

void WiMAX_EAP_Supplicant::authThread(const fnd::Bytes& message) {
  // Logged before the increment, so a lone thread reports 0 here and 0 again at its end.
  WM_Log("authThread: Begin Thread Instance: " + std::to_string(gAuthThreadCount.load()));
  ++gAuthThreadCount;
  if (mHost.isScanning() || mHost.connectionState() != 2) mHost.setConnectionStateOnMainThread(8);
  int rc = WM_EAPResponse(message);
  // A non-zero result is the one signal that ends the connection; cases that are ignored or
  // already answered return 0.
  if (rc != 0) {
    mHost.setMIPError(rc);
    mHost.wimaxFailureDisconnectOnMainThread();
  }
  --gAuthThreadCount;
  WM_Log("authThread: End Thread Instance: " + std::to_string(gAuthThreadCount.load()));
}

int32_t WiMAX_EAP_Supplicant::sendResponse(const char* name, const uint8_t* eap, uint32_t eapLength) {
  // Larger packets are refused, not split; cutting a TLS reply into fragments is the job of
  // processTLSRequest and sendFragmentChunk.
  if (eapLength > kMaxEAPInMessage) return -1;
  WiMAX_Message_Buffer buffer;
  // The message has a 4-byte header, a 2-byte EAP length and the packet from offset 6. A 994-byte
  // packet thus declares a payload of 996 and makes a message of 1000 bytes.
  FillWiMAXMsg(&buffer, TYPE_AUTHENTICATION, kAuthSubtypeEAPResponse, eapLength + 2);
  WM_PutU16(buffer.bytes, 4, static_cast<uint16_t>(eapLength));
  std::memcpy(buffer.bytes + 6, eap, eapLength);
  int32_t r = mHost.sendEAPMessage(name, buffer.bytes, eapLength + 6);
  // The buffer is local and wiped at once, so the host must be finished with these bytes when
  // sendEAPMessage returns.
  OPENSSL_cleanse(buffer.bytes, eapLength + 6);
  return r;
}

int32_t WiMAX_EAP_Supplicant::WM_SendNak(uint8_t identifier, uint8_t desiredType) {
  // Six bytes in all: with the configured type 13, a refusal of request 5 is 02 05 00 06 03 0D.
  uint8_t nak[6] = {kEapCodeResponse, identifier, 0, 6, kEapTypeNak, desiredType};
  return sendResponse("WM_SendNak", nak, sizeof nak);
}

int WiMAX_EAP_Supplicant::WM_ProcessTLSPacket(PPP_EAP_PACKET* packet, PPP_EAP_PACKET* reply, uint32_t replySize) {
  // The framework is uninitialized before the first packet and after the teardown that follows
  // EAP-Success, so either case starts a fresh session here.
  if (mFramework.initialized() == 0) {
    WM_Log("Re-EAPing TLS");
    reEap();
  } else {
    WM_Log("Skipping Re-EAPing TLS");
  }
  return mFramework.makeMessage(packet, reply, replySize);
}

bool WiMAX_EAP_Supplicant::fragmentsPending() {
  std::lock_guard<std::mutex> lock(mBufferLock);
  return mDataRemaining != 0;
}

void WiMAX_EAP_Supplicant::sendFragmentChunk(uint8_t identifier) {
  const uint32_t L = mPacketSizeLimit;
  std::vector<uint8_t> eap;
  {
    std::lock_guard<std::mutex> lock(mBufferLock);
    // The count and the buffer can be set separately, so the smaller one wins and the copy below
    // stays inside the buffer.
    uint32_t remaining = std::min<uint32_t>(mDataRemaining, static_cast<uint32_t>(mFragmentationBuffer.size()));
    // Twelve bytes are overhead: 6 of chip message in front of 6 of EAP header, type and flags.
    // With the limit of 1000 a fragment carries up to 988 data bytes and fills the message
    // exactly.
    uint32_t chunk = std::min(remaining, L - 12);
    print("WM_EAPResponse fragment: " + std::to_string(chunk) + "\n");
    eap.resize(chunk + 6);
    eap[0] = kEapCodeResponse;
    eap[1] = identifier;
    eap[2] = static_cast<uint8_t>((chunk + 6) >> 8);
    eap[3] = static_cast<uint8_t>(chunk + 6);
    eap[4] = kEapTypeTLS;
    // 0x40 is the EAP-TLS "more fragments" flag. Exactly 988 remaining bytes go out without it, as
    // the last fragment; 989 would set it and leave one byte for the next request.
    eap[5] = remaining > L - 12 ? 0x40 : 0;
    std::memcpy(eap.data() + 6, mFragmentationBuffer.data(), chunk);
    // The bookkeeping is done before the fragment leaves: the chip's next request can reach another
    // thread as soon as it is sent.
    mFragmentationBuffer.erase(mFragmentationBuffer.begin(), mFragmentationBuffer.begin() + chunk);
    remaining -= chunk;
    if (remaining == 0) {
      mFragmentationBuffer.clear();
      mDataRemaining = 0;
    } else {
      mDataRemaining = remaining;
    }
  }
  sendResponse("WM_EAPResponse, EAP_TYPE_TLS", eap.data(), static_cast<uint32_t>(eap.size()));
  OPENSSL_cleanse(eap.data(), eap.size());
}

int WiMAX_EAP_Supplicant::processTLSRequest(const fnd::Bytes& message, const uint8_t* eap, uint32_t eapLength) {
  const uint32_t L = mPacketSizeLimit;
  fnd::Bytes request(eap, eap + eapLength);
  // The reply must fit one chip message: at most 10,238 EAP bytes.
  std::vector<uint8_t> reply(kReplyBufferSize, 0);
  auto* in = reinterpret_cast<PPP_EAP_PACKET*>(request.data());
  auto* out = reinterpret_cast<PPP_EAP_PACKET*>(reply.data());
  int rc = WM_ProcessTLSPacket(in, out, kMaxEAPInMessage);
  if (rc != 0) {
    print("TLS Error: " + std::to_string(rc));
    // A failed packet gets one retry in a newly begun session. The request is copied again from
    // the message, so the second attempt sees the original bytes whatever the first did to its
    // buffer.
    print("Starting New Auth Session");
    beginSession();
    request.assign(eap, eap + eapLength);
    rc = WM_ProcessTLSPacket(in, out, kMaxEAPInMessage);
    // Result 8 on the retry ends quietly with nothing sent; any other error returns 199, which
    // makes authThread report it and disconnect.
    if (rc != 0) return rc == 8 ? 0 : kTLSProcessingError;
  }
  uint32_t replyLength = std::min<uint32_t>(eapLengthOf(reply.data()), kMaxEAPInMessage);
  uint32_t total = replyLength + 6;
  // While a signature is outstanding the first message is limited to 100 bytes instead of 1000.
  uint32_t F = mPrivateEncryptionPending ? 100 : L;
  // A reply the framework fragmented itself (a TLS message beyond one chip message) goes as it is.
  bool framed = replyLength >= 6 && (reply[5] & 0xC0) != 0;
  if (total <= F || framed || replyLength < 6) {
    sendResponse("WM_EAPResponse, EAP_TYPE_TLS", reply.data(), replyLength);
  } else {
    // The first fragment fills one message of F bytes: 6 of chip message, 10 of EAP header, type,
    // flags and TLS length, then F - 16 of data. For a 2500-byte reply and F = 1000 it carries 984
    // bytes and announces 2494. The other 1510 are stored and go out as 988 and 522.
    std::vector<uint8_t> first(F - 6);
    first[0] = reply[0];
    first[1] = reply[1];
    first[2] = static_cast<uint8_t>((F - 6) >> 8);
    first[3] = static_cast<uint8_t>(F - 6);
    first[4] = reply[4];
    // Sets both EAP-TLS flags, 0x80 for "length included" and 0x40 for "more fragments". Later
    // fragments carry no length field.
    first[5] = 0xC0;
    uint32_t tlsLength = total - 12;
    for (int b = 0; b < 4; ++b) first[6 + b] = static_cast<uint8_t>(tlsLength >> (24 - 8 * b));
    std::memcpy(first.data() + 10, reply.data() + 6, F - 16);
    {
      // The rest is stored before the first fragment is sent, because the peer's next request may
      // be handled on another thread, which looks at mDataRemaining to decide whether to continue.
      std::lock_guard<std::mutex> lock(mBufferLock);
      OPENSSL_cleanse(mFragmentationBuffer.data(), mFragmentationBuffer.size());
      mFragmentationBuffer.assign(reply.begin() + 6 + (F - 16), reply.begin() + replyLength);
      // Equals the number of bytes just stored: for a reply of 2500, total is 2506 and 2506 - 1000
      // + 4 = 1510.
      mDataRemaining = total - F + 4;
    }
    sendResponse("WM_EAPResponse, EAP_TYPE_TLS", first.data(), static_cast<uint32_t>(first.size()));
    OPENSSL_cleanse(first.data(), first.size());
  }
  OPENSSL_cleanse(reply.data(), reply.size());
  (void)message;
  return 0;
}

int WiMAX_EAP_Supplicant::WM_EAPResponse(const fnd::Bytes& message) {
  const int64_t T = configuredEapType();
  const uint16_t subtype = WM_MessageSubtype(message);
  if (subtype == kAuthSubtypeSignatureAnswer) {
    uint32_t length = 0;
    WM_ReadU32(message, 4, length);
    size_t available = message.size() > 44 ? message.size() - 44 : 0;
    // The stated length is cut to what follows the 44-byte prefix, so a claim of 256 in a 200-byte
    // message yields 156.
    length = static_cast<uint32_t>(std::min<size_t>(length, available));
    fnd::Bytes signature(message.begin() + 44, message.begin() + 44 + length);
    setPatchBuffer(signature);
    mFramework.setCertVerifyBuffer(signature.data(), length);
    mFramework.setCertVerifyBufferLength(length);
    // Validity is set last, once the signature and its length are in place, because another thread
    // may be waiting in the framework for this mark.
    mFramework.setCertificateVerifyBufferValid();
    clearPrivateEncryptionPending();
    return 0;
  }
  if (subtype != kAuthSubtypeEAPRequest) return 0;
  // Ten bytes are the 6 of chip message prefix plus the 4-byte EAP header read next.
  if (message.size() < 10) return 0;
  const uint8_t* eap = message.data() + 6;
  uint32_t eapLength = eapLengthOf(eap);
  // The packet's own length must cover its header and fit in the bytes received. Surplus bytes
  // after the packet are tolerated and left out.
  if (eapLength < 4 || eapLength > message.size() - 6) return 0;
  const uint8_t code = eap[0], identifier = eap[1];
  switch (code) {
    case kEapCodeResponse:
      print("\nEAP Response Recieved");
      return 0;
    case kEapCodeFailure:
      return kEAPFailureError;
    case kEapCodeSuccess: {
      fnd::Bytes packet(eap, eap + eapLength);
      std::vector<uint8_t> reply(kReplyBufferSize, 0);
      // The framework must process the Success packet before its keys are asked for. Its reply is
      // not sent, and an error here means no key message goes out.
      int rc = WM_ProcessTLSPacket(reinterpret_cast<PPP_EAP_PACKET*>(packet.data()),
                                   reinterpret_cast<PPP_EAP_PACKET*>(reply.data()), kReplyBufferSize);
      if (rc != 0) return 0;
      uint8_t msk[kMSKLength] = {};
      uint32_t length = kMSKLength;
      if (mFramework.getKeys(msk, &length) != 0) std::memset(msk, 0, sizeof msk);
      WiMAX_Message_Buffer buffer;
      // The payload is one zero byte, a 2-byte key length and the 64-byte key, 67 bytes; with the
      // 4-byte header the message is 71.
      FillWiMAXMsg(&buffer, TYPE_AUTHENTICATION, kAuthSubtypeMSK, 67);
      buffer.bytes[4] = 0;
      WM_PutU16(buffer.bytes, 5, kMSKLength);
      std::memcpy(buffer.bytes + 7, msk, kMSKLength);
      mHost.sendEAPMessage("WM_EAPResponse, 03", buffer.bytes, 71);
      // The key leaves no copy behind once the chip has it.
      OPENSSL_cleanse(msk, sizeof msk);
      OPENSSL_cleanse(buffer.bytes, 71);
      // Leaves the framework uninitialized, so the next TLS or TTLS packet runs reEap.
      mFramework.teardown();
      return 0;
    }
    case kEapCodeRequest:
      break;
    default:
      return 0;
  }
  if (eapLength < 5) return 0;
  const uint8_t type = eap[4];
  // A refusal names the configured method, so the server can switch to it.
  const uint8_t desired = static_cast<uint8_t>(T & 0xFF);
  switch (type) {
    case kEapTypeIdentity: {
      std::optional<std::string> nai = mHost.nai();
      if (!nai || nai->empty()) {
        print("Invalid User Name for Auth Indication");
        return 0;
      }
      print("\nEAP_TYPE_IDENTITY");
      // The response is a 5-byte header and type followed by the NAI without a terminator: a
      // 10-character NAI gives an EAP length of 15.
      if (nai->size() + 5 > kMaxEAPInMessage) return 0;
      std::vector<uint8_t> response(nai->size() + 5);
      response[0] = kEapCodeResponse;
      response[1] = identifier;
      response[2] = static_cast<uint8_t>(response.size() >> 8);
      response[3] = static_cast<uint8_t>(response.size());
      response[4] = kEapTypeIdentity;
      std::memcpy(response.data() + 5, nai->data(), nai->size());
      sendResponse("WM_EAPResponse, EAP_TYPE_IDENTITY", response.data(), static_cast<uint32_t>(response.size()));
      return 0;
    }
    case kEapTypeNotification:
      print("\nEAP_TYPE_NOTIFICATION");
      return 0;
    case kEapTypeNak:
      print("\nEAP_TYPE_NAK");
      return 0;
    case kEapTypeTLS:
      if (T != kEapTypeTLS) {
        WM_SendNak(identifier, desired);
        return 0;
      }
      // With fragments waiting, a TLS request counts as the acknowledgement of the previous one.
      // Its content is not passed to the framework, and the answer reuses its identifier.
      if (fragmentsPending()) {
        if (!mPrivateEncryptionPending) sendFragmentChunk(identifier);
        return 0;
      }
      return processTLSRequest(message, eap, eapLength);
    case kEapTypeTTLS: {
      if (T != kEapTypeTTLS) {
        WM_SendNak(identifier, desired);
        return 0;
      }
      print("\nEAP_TYPE_TTLS");
      fnd::Bytes request(eap, eap + eapLength);
      std::vector<uint8_t> reply(kReplyBufferSize, 0);
      // Unlike the TLS path, a TTLS packet gets no retry and its reply is not cut to the 1000-byte
      // limit. An error sends nothing and returns 0, so the connection is not ended from here.
      int rc = WM_ProcessTLSPacket(reinterpret_cast<PPP_EAP_PACKET*>(request.data()),
                                   reinterpret_cast<PPP_EAP_PACKET*>(reply.data()), kMaxEAPInMessage);
      if (rc != 0) return 0;
      sendResponse("WM_EAPResponse, EAP_TYPE_TTLS", reply.data(),
                   std::min<uint32_t>(eapLengthOf(reply.data()), kMaxEAPInMessage));
      OPENSSL_cleanse(reply.data(), reply.size());
      return 0;
    }
    case kEapTypePEAP:
      print("\nEAP_TYPE_PEAP");
      WM_SendNak(identifier, desired);
      return 0;
    case kEapTypeFAST:
      print("\nEAP_TYPE_FAST");
      WM_SendNak(identifier, desired);
      return 0;
    default:
      print("\nunhandled EAP type : " + std::to_string(type) + "\n");
      WM_SendNak(identifier, desired);
      return 0;
  }
}

// ------------------------------------------------------------------------------ split signing

void WiMAX_EAP_Supplicant::encryptionCallback(unsigned char* data, uint32_t length) {
  if (WiMAX_EAP_Supplicant* glue = current()) glue->requestBeceemEncryption(data, length);
}

void WiMAX_EAP_Supplicant::requestBeceemEncryption(const uint8_t* data, uint32_t length) {
  uint8_t passphrase[32] = {};
  // Without a passphrase block no request goes out and the pending flag stays as it was.
  if (!mHost.signingPassphraseBlock(passphrase)) return;
  // A block of 256 bytes has three fixed ones, so 253 is the longest data that fits.
  if (!data || length > 253) {
    OPENSSL_cleanse(passphrase, sizeof passphrase);
    return;
  }
  uint8_t block[256];
  // Builds a PKCS #1 v1.5 signature block: 00 01, FF padding, 00, then the data aligned to the
  // end. For 36 bytes of data, 217 padding bytes fill offsets 2 to 218, the separator is at 219
  // and the data starts at 220.
  block[0] = 0x00;
  block[1] = 0x01;
  std::memset(block + 2, 0xFF, 253 - length);
  block[255 - length] = 0x00;
  std::memcpy(block + 256 - length, data, length);
  WM_EncryptRequest(256, passphrase, block);
  OPENSSL_cleanse(passphrase, sizeof passphrase);
  setPrivateEncryptionPending();
}

int32_t WiMAX_EAP_Supplicant::WM_EncryptRequest(uint32_t blockLength, const uint8_t passphrase[32],
                                                const uint8_t* block) {
  WiMAX_Message_Buffer buffer;
  // The payload is the block length, a second 4-byte field, the 32-byte passphrase and the
  // 256-byte block: 4 + 4 + 32 + 256 = 296, or 300 with the header.
  FillWiMAXMsg(&buffer, TYPE_AUTHENTICATION, kAuthSubtypeSignatureRequest, 296);
  WM_PutU32(buffer.bytes, 4, blockLength);
  WM_PutU32(buffer.bytes, 8, 1);
  std::memcpy(buffer.bytes + 12, passphrase, 32);
  std::memcpy(buffer.bytes + 44, block, std::min<uint32_t>(blockLength, 256));
  // The whole request, block included (the chip cannot sign a block it was not given).
  int32_t r = mHost.sendEAPMessage("WM_EncryptRequest", buffer.bytes, 300);
  // The message holds a copy of the passphrase, so it is wiped after sending, as the caller does
  // with its own copy.
  OPENSSL_cleanse(buffer.bytes, 300);
  return r;
}

}  // namespace wimax
