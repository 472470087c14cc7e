// The exported C interface and the process-wide session.
#include "authcore/EapInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "authcore/EapMethod.h"
#include "authcore/EapSession.h"
#include "authcore/Log.h"
#include "authcore/ServerTrust.h"
#include "authcore/UserData.h"

extern "C" {
// Wraps the EAP session code in a C interface whose wrapper calls share one process-wide set of
// blocks, credentials and open session. The usual path is to run the info set-up, store
// credentials with the setters, build the input, user data and output blocks, begin a method, pass
// packets through the make-message wrapper and read the keys from the output block. The user data
// hangs off the input block, so the input has to be set up first. The plain calls work on the
// caller's own session and blocks instead. A further group of calls exchanges signature data with
// the application in split-supplicant use.
PPP_EAP_INFO *pEapInfo = nullptr;
PPP_EAP_INPUT *pEapInput = nullptr;
PPP_EAP_OUTPUT *pEapOutput = nullptr;
// After EapUserDataSetup this is a second pointer to the blob in pEapInput->pUserData, not a
// separate allocation; code that frees one has to drop the other.
unsigned char *pEapUserData = nullptr;
AuthcoreHandler *workBuffer = nullptr;
uint8_t EapInitialized = 0;
unsigned char *cert1 = nullptr;
uint32_t cert1Length = 0;
unsigned char *cert2 = nullptr;
uint32_t cert2Length = 0;
unsigned char *cert3 = nullptr;
uint32_t cert3Length = 0;
unsigned char *key = nullptr;
uint32_t keyLength = 0;
unsigned char *passphraseStorage = nullptr;
uint32_t passphraseLength = 0;
// The input block borrows this string and the password rather than copying them, so they have to
// outlive it or be replaced in step with it.
wchar_t *RasEapUserName = nullptr;
wchar_t *RasEapPassword = nullptr;
uint8_t verifyServerCert = 0;
}

namespace {

// Takes the slot by reference and resets it, so a second call does nothing. The length drives the
// wipe and must not exceed the allocation.
void WipeAndFree(unsigned char *&bytes, uint32_t &length) {
  if (bytes) {
    memset(bytes, 0, length);
    free(bytes);
  }
  bytes = nullptr;
  length = 0;
}

// No length is stored for wide strings, so the terminator written by StoreWide bounds the wipe.
void WipeAndFreeWide(wchar_t *&text) {
  if (text) {
    memset(text, 0, wcslen(text) * sizeof(wchar_t));
    free(text);
  }
  text = nullptr;
}

// The old value is released before the copy, so bytes must not point into the slot. Returns 0 both
// for null bytes and for a failed allocation, and the slot is empty in either case. A zero length
// with non-null bytes still allocates one byte, so the slot counts as present.
int StoreBytes(unsigned char *&slot, uint32_t &slotLength, const unsigned char *bytes,
               uint32_t length) {
  WipeAndFree(slot, slotLength);
  if (!bytes) return 0;
  auto *copy = static_cast<unsigned char *>(malloc(length ? length : 1));
  if (!copy) return 0;
  if (length) memcpy(copy, bytes, length);
  slot = copy;
  slotLength = length;
  return 1;
}

// A failed allocation is not reported; the slot is simply left null.
void StoreWide(wchar_t *&slot, const wchar_t *text) {
  WipeAndFreeWide(slot);
  if (!text) return;
  size_t n = wcslen(text);
  auto *copy = static_cast<wchar_t *>(calloc(n + 1, sizeof(wchar_t)));
  if (!copy) return;
  memcpy(copy, text, n * sizeof(wchar_t));
  slot = copy;
}

// Frees what the block owns, the user data and connection data. The identity and password pointers
// are borrowed from the globals and are left alone.
void ReleaseInputBlock() {
  if (!pEapInput) return;
  if (pEapInput->pUserData) {
    memset(pEapInput->pUserData, 0, pEapInput->dwSizeOfUserData);
    free(pEapInput->pUserData);
    // Drops the second pointer to the blob just freed, so later teardown code does not free it
    // again.
    if (pEapUserData == pEapInput->pUserData) pEapUserData = nullptr;
  }
  free(pEapInput->pConnectionData);
  free(pEapInput);
  pEapInput = nullptr;
}

void EndOpenSession() {
  // A make-message call still running on another thread (a signer waiting for the application's
  // signature) is cancelled and has returned before its session goes away.
  SplitSupplicantSettle();
  if (!workBuffer) return;
  authcore_table::RasEapEndTls(workBuffer);
  workBuffer = nullptr;
}

// Appends type and length as 4-byte little-endian numbers, then the value. A 300-byte value has
// length bytes 2C 01 00 00 and adds 308 bytes to the list.
void AppendTlv(std::vector<unsigned char> &list, uint32_t type, const unsigned char *bytes,
               uint32_t length) {
  unsigned char header[8];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(type >> (8 * i));
    header[4 + i] = static_cast<unsigned char>(length >> (8 * i));
  }
  list.insert(list.end(), header, header + 8);
  list.insert(list.end(), bytes, bytes + length);
}

uint32_t BeginInto(uint32_t (*begin)(void **, PPP_EAP_INPUT *)) {
  // A new Begin replaces a session that is still open; a signature delivered for the old session
  // (or its ready flag set again after the signer took it) is never taken by the new one.
  EndOpenSession();
  clearCertVerifyBuffer();
  void *session = nullptr;
  uint32_t rc = begin(&session, pEapInput);
  // Stored even when begin reports an error, so a session it did hand back is still ended later.
  workBuffer = static_cast<AuthcoreHandler *>(session);
  return rc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Method-table forms.

namespace authcore_table {

uint32_t RasEapGetInfo(uint32_t eapType, PPP_EAP_INFO *info) {
  if (!info) return kErrorInvalidParameter;
  const EapOuterMethod *method = FindOuterMethod(eapType);
  // An unknown type leaves the caller's block untouched, since the clearing comes after this
  // check.
  if (!method) return kErrorNotSupported;
  memset(info, 0, sizeof(*info));
  info->dwSizeInBytes = kEapInfoSize;
  info->dwEapTypeId = eapType;
  info->RasEapInitialize = RasEapInitializeTls;
  // Only the Begin entry depends on the type; the other three are shared, and the session that
  // Begin creates carries the difference.
  info->RasEapBegin = method->rasBegin;
  info->RasEapEnd = RasEapEndTls;
  info->RasEapMakeMessage = RasEapMakeMessageTls;
  return 0;
}

uint32_t RasEapInitializeTls(int) { return 0; }

// Ending a null session counts as success. The result is taken before the object is deleted, and
// the caller's pointer is dead afterwards.
uint32_t RasEapEndTls(void *session) {
  if (!session) return 0;
  EapSession *s = EapSession::From(session);
  uint32_t rc = s->End();
  delete s;
  return rc;
}

uint32_t RasEapMakeMessageTls(void *session, PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                              uint32_t replySize, PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input) {
  if (!session) {
    Log("%s", "Work Buf == NULL.");
    return kErrorInvalidParameter;
  }
  return EapSession::From(session)->MakeMessage(received, reply, replySize, output, input);
}

}  // namespace authcore_table

// ---------------------------------------------------------------------------------------------
// Exported interface.

extern "C" {

int TlsAddAlert_exported(void) { return 0; }
int TlsAddAlertMessageWrapper(void) { return 0; }

// Mode 1 is a full reset, any other mode only clears EapInitialized. The session ends first
// because it may still refer to the blocks freed after it. The user name, password and info block
// survive the reset.
uint32_t RasEapInitializeTls(int mode) {
  EapInitialized = 0;
  uint32_t rc = authcore_table::RasEapInitializeTls(mode);
  if (mode == 1) {
    // Everything the previous set-up left behind is released as it is emptied.
    EndOpenSession();
    ReleaseInputBlock();
    free(pEapOutput);
    pEapOutput = nullptr;
    // A blob attached to the input block was already freed above and the pointer nulled, so this
    // frees only a blob that stands alone.
    if (pEapUserData) free(pEapUserData);
    pEapUserData = nullptr;
    WipeAndFree(cert1, cert1Length);
    WipeAndFree(cert2, cert2Length);
    WipeAndFree(cert3, cert3Length);
    WipeAndFree(key, keyLength);
    WipeAndFree(passphraseStorage, passphraseLength);
    verifyServerCert = 0;
    clearCertVerifyBuffer();
  }
  return rc;
}

// Resets the session and the split-supplicant state but keeps the blocks and credentials, so a new
// Begin wrapper can follow without another set-up.
void OneTimeOnly(void) {
  EndOpenSession();
  EapInitialized = 0;
  verifyServerCert = 0;
  clearCertVerifyBuffer();
  SplitSupplicantInUse = 0;
  deallocateSplitSupplicantInBuffer();
  deallocateSplitSupplicantOutBuffer();
}

// Fills the block for type 13, EAP-TLS, then resets with mode 1. That reset discards certificates,
// key, passphrase, input block and the verify setting, so this call belongs before the setters,
// not after them.
int EapInfoSetup(void) {
  free(pEapInfo);
  pEapInfo = static_cast<PPP_EAP_INFO *>(calloc(1, sizeof(PPP_EAP_INFO)));
  if (!pEapInfo) return 0;
  authcore_table::RasEapGetInfo(13, pEapInfo);
  RasEapInitializeTls(1);
  return 1;
}

// Replaces an existing input block together with its attached user data, so EapUserDataSetup has
// to be run again afterwards.
int EapInputSetup(void) {
  ReleaseInputBlock();
  auto *input = static_cast<PPP_EAP_INPUT *>(calloc(1, sizeof(PPP_EAP_INPUT)));
  if (!input) return 0;
  auto *connection = static_cast<unsigned char *>(calloc(1, kConnectionDataDefaultSize));
  if (!connection) {
    free(input);
    return 0;
  }
  FillDefaultConnectionData(connection, 13);
  // The verify setting is copied here as four little-endian bytes. A later
  // tryToVerifyServerCertificates call reaches a session only through a new input block.
  uint32_t verify = verifyServerCert;
  for (int i = 0; i < 4; ++i)
    connection[kConnVerifyServerOffset + i] = static_cast<unsigned char>(verify >> (8 * i));
  input->dwSizeInBytes = kEapInputSize;
  input->pwszIdentity = RasEapUserName;
  input->pwszPassword = RasEapPassword;
  input->bInitialId = 1;
  input->pConnectionData = connection;
  input->dwSizeOfConnectionData = kConnectionDataDefaultSize;
  pEapInput = input;
  return 1;
}

int EapUserDataSetup(void) {
  // The client certificate, key and passphrase are required, and the blob needs an input block to
  // own it.
  if (!pEapInput || !cert1 || !key || !passphraseStorage) return 0;
  std::vector<unsigned char> list;
  try {
    AppendTlv(list, kUserTlvClientCertificate, cert1, cert1Length);
    if (cert2) AppendTlv(list, kUserTlvChainCertificate2, cert2, cert2Length);
    // The third certificate is added only along with the second, so the chain has no gap.
    if (cert2 && cert3) AppendTlv(list, kUserTlvChainCertificate3, cert3, cert3Length);
    AppendTlv(list, kUserTlvPrivateKey, key, keyLength);
    AppendTlv(list, kUserTlvPassphrase, passphraseStorage, passphraseLength);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  // Each entry adds 8 header bytes: an 800-byte certificate, a 600-byte key and a 9-byte
  // passphrase make a list of 1433 bytes. The extra byte allocated below is not counted in the
  // size.
  uint32_t size = kUserTlvListOffset + static_cast<uint32_t>(list.size());
  auto *blob = static_cast<unsigned char *>(calloc(1, size + 1));
  if (!blob) {
    // The list holds copies of the key and passphrase, so it is zeroed before its memory is
    // released.
    std::fill(list.begin(), list.end(), 0);
    return 0;
  }
  FillDefaultUserData(blob);
  // Characters are stored as four little-endian bytes each, so A becomes 41 00 00 00. Names are
  // cut at 255 characters.
  if (RasEapUserName) {
    size_t n = wcslen(RasEapUserName);
    if (n > 255) n = 255;
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = static_cast<uint32_t>(RasEapUserName[i]);
      for (int b = 0; b < 4; ++b)
        blob[kUserNameOffset + 4 * i + b] = static_cast<unsigned char>(c >> (8 * b));
    }
  }
  uint32_t listLength = static_cast<uint32_t>(list.size());
  for (int b = 0; b < 4; ++b)
    blob[kUserTlvListLengthOffset + b] = static_cast<unsigned char>(listLength >> (8 * b));
  memcpy(blob + kUserTlvListOffset, list.data(), list.size());
  std::fill(list.begin(), list.end(), 0);
  // The input block takes ownership of the new blob, so the one it held is wiped and freed first.
  if (pEapInput->pUserData) {
    memset(pEapInput->pUserData, 0, pEapInput->dwSizeOfUserData);
    free(pEapInput->pUserData);
  }
  pEapInput->pUserData = blob;
  pEapInput->dwSizeOfUserData = size;
  pEapUserData = blob;
  return 1;
}

int EapOutputSetup(void) {
  free(pEapOutput);
  pEapOutput = static_cast<PPP_EAP_OUTPUT *>(calloc(1, sizeof(PPP_EAP_OUTPUT)));
  if (!pEapOutput) return 0;
  pEapOutput->dwSizeInBytes = kEapOutputSize;
  return 1;
}

// Mode 0 clears the initialized flag and leaves the session, credentials and other blocks in
// place.
void EapInfoTeardown(void) {
  RasEapInitializeTls(0);
  free(pEapInfo);
  pEapInfo = nullptr;
}

void EapInputTeardown(void) { ReleaseInputBlock(); }

void EapUserDataTeardown(void) {
  if (!pEapUserData) return;
  // Detaching the blob keeps ReleaseInputBlock from freeing it a second time. Its size is known
  // only through the input block, so the wipe happens here.
  if (pEapInput && pEapInput->pUserData == pEapUserData) {
    memset(pEapUserData, 0, pEapInput->dwSizeOfUserData);
    pEapInput->pUserData = nullptr;
    pEapInput->dwSizeOfUserData = 0;
  }
  free(pEapUserData);
  pEapUserData = nullptr;
}

void EapOutputTeardown(void) {
  free(pEapOutput);
  pEapOutput = nullptr;
}

void EapTeardown(void) {
  // A signer waiting for the application's split signature gives up, and the open session ends
  // (once no call is inside it) before the blocks it refers to go away.
  EndOpenSession();
  EapInfoTeardown();
  EapInputTeardown();
  free(pEapOutput);
  pEapOutput = nullptr;
  // A null argument turns each setter into a wipe and release. The input block is already gone, so
  // the two name setters have no borrowed pointer to update.
  EapSetPassword(nullptr);
  EapSetUserName(nullptr);
  EapSetKey(nullptr, 0);
  EapSetCert1(nullptr, 0);
  EapSetCert2(nullptr, 0);
  EapSetCert3(nullptr, 0);
  EapSetPassphrase(nullptr);
  EapInitialized = 0;
  workBuffer = nullptr;
}

int EapSetCert1(const unsigned char *bytes, uint32_t length) {
  return StoreBytes(cert1, cert1Length, bytes, length);
}
int EapSetCert2(const unsigned char *bytes, uint32_t length) {
  return StoreBytes(cert2, cert2Length, bytes, length);
}
int EapSetCert3(const unsigned char *bytes, uint32_t length) {
  return StoreBytes(cert3, cert3Length, bytes, length);
}
int EapSetKey(const unsigned char *bytes, uint32_t length) {
  return StoreBytes(key, keyLength, bytes, length);
}

// The stored length includes the terminator: a 6-character passphrase is kept as 7 bytes, and
// EapPassphraseLength reports 7. Null clears the slot and returns 0, the same value as a failed
// store.
int EapSetPassphrase(const char *passphrase) {
  if (!passphrase) {
    WipeAndFree(passphraseStorage, passphraseLength);
    return 0;
  }
  return StoreBytes(passphraseStorage, passphraseLength,
                    reinterpret_cast<const unsigned char *>(passphrase),
                    static_cast<uint32_t>(strlen(passphrase) + 1));
}

void EapSetUserName(const wchar_t *name) {
  StoreWide(RasEapUserName, name);
  // StoreWide has freed the old string, so the input block has to be pointed at the new one or it
  // would keep a dangling pointer.
  if (pEapInput) pEapInput->pwszIdentity = RasEapUserName;
}

void EapSetPassword(const wchar_t *text) {
  StoreWide(RasEapPassword, text);
  if (pEapInput) pEapInput->pwszPassword = RasEapPassword;
}

uint32_t EapCert1Length(void) { return cert1 ? cert1Length : 0; }
uint32_t EapCert2Length(void) { return cert2 ? cert2Length : 0; }
uint32_t EapCert3Length(void) { return cert3 ? cert3Length : 0; }
uint32_t EapKeyLength(void) { return key ? keyLength : 0; }
uint32_t EapPassphraseLength(void) { return passphraseStorage ? passphraseLength : 0; }

// Looks only at the credentials: the two chain certificates are optional, and whether the blocks
// have been set up is not tested.
int EapPreflight(void) {
  bool names = RasEapUserName && RasEapUserName[0] && RasEapPassword && RasEapPassword[0];
  return cert1 && key && passphraseStorage && names ? 1 : 0;
}

void tryToVerifyServerCertificates(uint8_t verify) { verifyServerCert = verify; }
void setSplitSupplicant(void) { SplitSupplicantInUse = 1; }
void clearSplitSupplicant(void) { SplitSupplicantInUse = 0; }
uint8_t isSplitSupplicant(void) { return SplitSupplicantInUse; }
void setEncryptionCallback(Authcore_Encryption_Callback callback) {
  beceemEncryptionRequest = callback;
}

// The flag records that a Begin was attempted, whatever it returned. The session goes to the
// caller, who has to end it; workBuffer is not touched.
uint32_t RasAuthcoreBegin(void **session, PPP_EAP_INPUT *input) {
  uint32_t rc = authcore_table::RasAuthcoreBegin(session, input);
  EapInitialized = 1;
  return rc;
}
uint32_t RasEapTtlsBegin(void **session, PPP_EAP_INPUT *input) {
  uint32_t rc = authcore_table::RasEapTtlsBegin(session, input);
  EapInitialized = 1;
  return rc;
}
uint32_t RasEapPeapBegin(void **session, PPP_EAP_INPUT *input) {
  uint32_t rc = authcore_table::RasEapPeapBegin(session, input);
  EapInitialized = 1;
  return rc;
}
uint32_t RasEapFastBegin(void **session, PPP_EAP_INPUT *input) {
  uint32_t rc = authcore_table::RasEapFastBegin(session, input);
  EapInitialized = 1;
  return rc;
}

// Each Begin wrapper has its own code for a missing input block. Other results are those of the
// method's Begin, cast to int.
int RasAuthcoreBeginWrapper(void) {
  EapInitialized = 1;
  if (!pEapInput) return -1701;
  return static_cast<int>(BeginInto(authcore_table::RasAuthcoreBegin));
}
int RasEapTtlsBeginWrapper(void) {
  EapInitialized = 1;
  if (!pEapInput) return -1702;
  return static_cast<int>(BeginInto(authcore_table::RasEapTtlsBegin));
}
int RasEapPeapBeginWrapper(void) {
  EapInitialized = 1;
  if (!pEapInput) return -1704;
  return static_cast<int>(BeginInto(authcore_table::RasEapPeapBegin));
}
int RasEapFastBeginWrapper(void) {
  EapInitialized = 1;
  if (!pEapInput) return -1703;
  return static_cast<int>(BeginInto(authcore_table::RasEapFastBegin));
}

int RasEapMakeMessageTlsWrapper(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                                uint32_t replySize) {
  if (workBuffer && pEapInput && pEapOutput) {
    // Lives until the call returns, so it brackets the whole time the session is in use.
    SplitSupplicantCallScope call;
    return static_cast<int>(authcore_table::RasEapMakeMessageTls(workBuffer, received, reply,
                                                                 replySize, pEapOutput, pEapInput));
  }
  int code;
  // The code tells which blocks are absent. With no session, an input block and no output block it
  // is -1718 - 4 = -1722. The value -1716 itself never comes back, because with all three present
  // the branch above has already returned.
  if (workBuffer) code = pEapInput ? -1716 : -1717;
  else code = pEapInput ? -1718 : -1719;
  if (!pEapOutput) code -= 4;
  return code;
}

uint32_t RasEapMakeMessageTls(void *session, PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                              uint32_t replySize, PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input) {
  return authcore_table::RasEapMakeMessageTls(session, received, reply, replySize, output, input);
}

int RasEapEndTlsWrapper(void) {
  if (!workBuffer) return -1705;
  // Has to come before the end call, which deletes the session that a call on another thread could
  // still be using.
  SplitSupplicantSettle();
  uint32_t rc = authcore_table::RasEapEndTls(workBuffer);
  workBuffer = nullptr;
  return static_cast<int>(rc);
}

uint32_t RasEapEndTls(void *session) { return authcore_table::RasEapEndTls(session); }

int RasEapGetInfoTlsWrapper(uint32_t eapType) {
  if (!pEapInfo) return -1700;
  return static_cast<int>(authcore_table::RasEapGetInfo(eapType, pEapInfo));
}

uint32_t RasEapGetInfo(uint32_t eapType, PPP_EAP_INFO *info) {
  return authcore_table::RasEapGetInfo(eapType, info);
}

uint8_t RasEapInitialized(void) { return EapInitialized; }

// Also serves as a size query: with a null buffer, or one under 64 bytes, the needed length is
// stored and -1 is returned. If the query itself fails, *length is unchanged, so -1 alone does not
// prove that a new length was written.
int getKeysToBuffer(PPP_EAP_OUTPUT *output, unsigned char *keyBuffer, uint32_t *length) {
  if (!output || !length) return -1;
  if (!keyBuffer || *length < 64) {
    // Too short a buffer receives nothing: the needed length comes back with a failure.
    uint32_t needed = 0;
    if (GetGeneratedKeys(output, nullptr, &needed) != 0) return -1;
    *length = needed;
    return -1;
  }
  return GetGeneratedKeys(output, keyBuffer, length);
}

int getKeysFromAttributes(unsigned char *keyBuffer, uint32_t *length) {
  if (!pEapOutput) return -1;
  return getKeysToBuffer(pEapOutput, keyBuffer, length);
}

void setCertVerifyBuffer(const unsigned char *bytes, uint32_t length) {
  clearCertVerifyBuffer();
  // Without bytes the announced signature is all zero, never uninitialised memory.
  auto *copy = static_cast<unsigned char *>(calloc(length ? length : 1, 1));
  // The flag was cleared above, so after a failed allocation nobody is told of a signature.
  if (!copy) return;
  if (bytes && length) memcpy(copy, bytes, length);
  certificateVerifyBuffer = copy;
  // The allocation size is kept apart from the announced length, which setCertVerifyBufferLength
  // can change on its own; the wipe in clearCertVerifyBuffer relies on the true size.
  certificateVerifyBufferDelivered = length;
  certVerifyBufferLength = length;
  // Set last, with release order: a thread that reads 1 with an acquire load also sees the buffer
  // and lengths written before it.
  __atomic_store_n(&certificateVerifyBufferValid, static_cast<uint8_t>(1), __ATOMIC_RELEASE);
}

void setCertVerifyBufferLength(uint32_t length) { certVerifyBufferLength = length; }
uint32_t getCertVerifyBufferLength(void) { return certVerifyBufferLength; }
void setCertificateVerifyBufferValid(void) {
  __atomic_store_n(&certificateVerifyBufferValid, static_cast<uint8_t>(1), __ATOMIC_RELEASE);
}
void clearCertificateVerifyBufferValid(void) {
  __atomic_store_n(&certificateVerifyBufferValid, static_cast<uint8_t>(0), __ATOMIC_RELEASE);
}
uint8_t isCertificateVerifyBufferValid(void) {
  return __atomic_load_n(&certificateVerifyBufferValid, __ATOMIC_ACQUIRE);
}

// The flag is withdrawn before the buffer is wiped and freed, so a reader checking it afterwards
// no longer finds a signature announced.
void clearCertVerifyBuffer(void) {
  __atomic_store_n(&certificateVerifyBufferValid, static_cast<uint8_t>(0), __ATOMIC_RELEASE);
  if (certificateVerifyBuffer) {
    memset(certificateVerifyBuffer, 0, certificateVerifyBufferDelivered);
    free(certificateVerifyBuffer);
  }
  certificateVerifyBuffer = nullptr;
  certificateVerifyBufferDelivered = 0;
  certVerifyBufferLength = 0;
}

// Hands out the live buffer, not a copy; the pointer dies when the matching deallocate call runs.
unsigned char *splitSupplicantInData(void) { return SplitSupplicantInBuffer; }
uint32_t getSplitSupplicantInBufferSize(void) { return SplitSupplicantInBufferSize; }
unsigned char *splitSupplicantOutData(void) { return SplitSupplicantOutBuffer; }
uint32_t getSplitSupplicantOutBufferSize(void) { return SplitSupplicantOutBufferSize; }

void deallocateSplitSupplicantInBuffer(void) {
  free(SplitSupplicantInBuffer);
  SplitSupplicantInBuffer = nullptr;
  SplitSupplicantInBufferSize = 0;
}

void deallocateSplitSupplicantOutBuffer(void) {
  free(SplitSupplicantOutBuffer);
  SplitSupplicantOutBuffer = nullptr;
  SplitSupplicantOutBufferSize = 0;
}

// Each row starts with its offset in hex: 20 bytes at 16 per line give rows 00000000 and 00000010.
// A perLine below 1 is raised to 1, which keeps the remainder below from dividing by zero.
void dumper(const char *title, const unsigned char *bytes, int length, int perLine) {
  if (!bytes || length < 1) return;
  if (perLine < 1) perLine = 1;
  printf("\n================= %s =================\n", title ? title : "");
  for (int i = 0; i < length; ++i) {
    if (i % perLine == 0) printf("\n %08x : ", i);
    printf("%02x ", bytes[i]);
  }
  printf("\n================================================");
  fflush(stdout);
}

}  // extern "C"
