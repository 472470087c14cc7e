// EAP-MS-CHAPv2 (type 26): the session of the MS-CHAPv2 and GTC methods, its attributes, keys and
// interactive steps, and the MS-CHAPv2 exchange.
#include "authcore/InnerMethods.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "authcore/ByteOrder.h"
#include "authcore/CertServiceEmulation.h"
#include "authcore/EapMethod.h"
#include "authcore/InnerMethodSupport.h"
#include "authcore/Log.h"
#include "authcore/Rc4.h"

using namespace inner_method;

namespace {

// Runs the peer side of MS-CHAPv2 in a handler object that the entry points create, drive and
// destroy, and that also fronts GTC. Begin settles names and passwords; then state 1 answers the
// challenge, 2 takes the server's success or failure request, 3 awaits the closing EAP result and
// 4 is finished. A failure request may park the exchange until the user interface supplies a
// password, after which state 2 resumes. The response, the check of the server's proof and the
// keys share the stored password, challenges and ntResponse, so these must stay in step.
bool IsPointerAttribute(uint32_t type) {
  static const uint32_t kTypes[] = {1,  2,  3,  11, 18, 19, 20, 22, 24, 25, 26, 30, 31, 32,
                                    33, 39, 44, 60, 70, 71, 74, 77, 78, 79, 80, 84};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// These types are copied as whole records by LoadUserAttributes, with no buffer of their own, so
// FreeUserAttributes must not free their Value. A type belongs in one of the two lists only; a
// type in neither stops the copying.
bool IsNumberAttribute(uint32_t type) {
  if (type <= 16 && type != 1 && type != 2 && type != 3 && type != 11) return true;  // 0, 4-10, 12-16
  static const uint32_t kTypes[] = {23, 27, 28, 29, 37, 38, 40, 41, 42, 43, 45, 46, 47, 48,
                                    49, 50, 51, 55, 61, 62, 72, 73, 75, 76, 85, 8096};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

MschapV2Handler::MschapV2Handler() = default;

// EapMschapV2End calls End and then deletes the handler, so End runs twice on that path and has to
// leave every pointer it releases null.
MschapV2Handler::~MschapV2Handler() { End(); }

void MschapV2Handler::FreeUserAttributes() {
  if (!attributes) return;
  for (uint32_t i = 0; i < attributeCount; ++i)
    if (IsPointerAttribute(attributes[i].raaType)) free(attributes[i].Value);
  free(attributes);
  attributes = nullptr;
  attributeCount = 0;
}

// Replaces the held attributes with a deep copy of a list that ends at type 0; a null list just
// empties them. The old copy is freed first, so list must not point into it. An unsupported type
// cuts the list at that entry, and the entries before it are kept.
bool MschapV2Handler::LoadUserAttributes(const RAS_AUTH_ATTRIBUTE *list) {
  FreeUserAttributes();
  if (!list) return true;
  uint32_t count = 0;
  while (list[count].raaType != 0) ++count;
  // One extra record holds the terminator that is written after the last copied entry.
  attributes = static_cast<RAS_AUTH_ATTRIBUTE *>(calloc(count + 1, sizeof(RAS_AUTH_ATTRIBUTE)));
  if (!attributes) return false;
  uint32_t copied = 0;
  for (; copied < count; ++copied) {
    const RAS_AUTH_ATTRIBUTE &a = list[copied];
    if (IsPointerAttribute(a.raaType)) {
      // Asking for at least one byte keeps a null result of malloc(0) from being taken for lack of
      // memory.
      void *value = malloc(a.dwLength ? a.dwLength : 1);
      if (!value) break;
      if (a.dwLength && a.Value) memcpy(value, a.Value, a.dwLength);
      // A null source value is stored with length 0, so HandleUserAttributes later drops it as too
      // short instead of reading the uninitialized buffer.
      attributes[copied] = {a.raaType, a.Value ? a.dwLength : 0, value};
    } else if (IsNumberAttribute(a.raaType)) {
      attributes[copied] = a;
    } else {
      Log("%s", "EapMschapV2: Unsupported or invlid raat type");
      break;
    }
  }
  attributes[copied] = {0, 0, nullptr};
  attributeCount = copied;
  return true;
}

// Takes preset challenges out of the attributes. The place in the list decides the role: entry 0
// is the peer challenge and entry 1 the authenticator challenge, and skipped entries count too.
// Later entries are checked but not used.
void MschapV2Handler::HandleUserAttributes() {
  for (uint32_t position = 0; attributes && position < attributeCount; ++position) {
    const RAS_AUTH_ATTRIBUTE &a = attributes[position];
    if (a.raaType == 0) continue;
    if (a.raaType != raatVendorSpecific) {
      Log("EapMschapv2: Unsupported user attribute raa type (%d)", static_cast<int>(a.raaType));
      continue;
    }
    const uint8_t *v = static_cast<const uint8_t *>(a.Value);
    if (!v || a.dwLength < 6) {
      Log("%s", "EapMschapv2: Received attribute is too short.");
      continue;
    }
    uint32_t vendor = byteorder::GetBe32(v);
    if (vendor != 311) {
      Log("EapMschapv2: Received unsupported vendor id (%d).", static_cast<int>(vendor));
      continue;
    }
    if (v[4] != 11) {
      Log("EapMschapv2: Received unsupported Microsoft vendor specific RADIUS attribute (%d).",
          static_cast<int>(v[4]));
      continue;
    }
    // The inner length 18 covers its own type and length bytes plus the 16-byte challenge. With
    // the 4 vendor bytes in front the attribute needs 4 + 18 = 22 bytes, and the challenge starts
    // at offset 6.
    if (v[5] != 18 || 4u + v[5] > a.dwLength) {
      Log("%s", "EapMschapv2: Invalid length of MS-ChAP challenge attribute.");
      return;
    }
    const uint8_t *challenge = v + 6;
    if (position == 0 || position == 1) {
      uint8_t *held = position == 0 ? peerChallenge : authenticatorChallenge;
      bool &flag = position == 0 ? peerChallengeFromAttribute : authenticatorChallengeFromAttribute;
      // MakeMessage loads attributes again whenever its input carries some, so meeting the same
      // challenge twice is normal; a different one is refused and the first is kept.
      if (flag) {
        if (memcmp(held, challenge, 16) != 0) {
          Log("%s", "EapMschapv2: MS-CHAP challenge is already set and this one is different.");
          return;
        }
      } else {
        memcpy(held, challenge, 16);
        flag = true;
      }
    }
  }
}

// Works out the names and password from the credential blob when there is one, ignoring both
// arguments, and otherwise from the arguments. The full name goes into the response packet, while
// challengeName, the part after the last backslash, goes into the hashes: "CORP\alice" is sent
// whole but hashed as "alice".
bool MschapV2Handler::BuildNames(const wchar_t *identity, const wchar_t *inputPassword) {
  Wipe(userName);
  Wipe(password);
  if (haveCredentials) {
    std::wstring domain = WideField(credentials.domain, 128);
    std::wstring name = WideField(credentials.userName, 128);
    userName = domain.empty() ? name : domain + L"\\" + name;
    password = WideField(credentials.password, 128);
  } else {
    userName = identity ? WideField(identity, 255) : std::wstring();
    password = inputPassword ? WideField(inputPassword, 255) : std::wstring();
  }
  if (userName.size() > 255) userName.resize(255);
  if (password.size() > 255) password.resize(255);
  userNameMultibyte = mschap::Utf8(userName);
  // The limit is checked again in bytes because the multibyte form can be longer: 200 characters
  // of two bytes each make 400 and are refused.
  if (userNameMultibyte.size() > 255) return false;
  size_t slash = userNameMultibyte.rfind('\\');
  challengeName = slash == std::string::npos ? userNameMultibyte : userNameMultibyte.substr(slash + 1);
  return true;
}

// Needs an identity, plus either a credential blob of exactly the expected size or a password in
// the input. An error return may leave the provider allocated; the caller deletes the handler, and
// the destructor releases it.
uint32_t MschapV2Handler::Begin(PPP_EAP_INPUT *input, uint32_t type) {
  provider = cryptprov_create();
  if (!provider) {
    Log("%s", "EAP-MSCHAPv2 Begin(): Error creating cryptographic context");
    return 1359;
  }
  if (!input) return 87;
  if ((input->fFlags & kEapFlagRouter) || input->fAuthenticator) return 50;
  if (!input->pwszIdentity) return 87;
  verifiedTunnel = (input->fFlags & kEapFlagVerifiedTunnel) != 0;
  if (input->pUserData && input->dwSizeOfUserData == sizeof(InnerUserCredentials)) {
    memcpy(&credentials, input->pUserData, sizeof(credentials));
    // The blob comes from the caller and may lack terminators, so the last element of each field
    // is forced to zero.
    credentials.userName[127] = credentials.password[127] = credentials.domain[127] = 0;
    haveCredentials = true;
  } else if (!input->pwszPassword) {
    return 87;
  }
  eapType = type;
  if (type == kEapTypeGtc) return BeginGtc(input);
  if (type == kEapTypeMsChapV2) {
    if (!BuildNames(input->pwszIdentity, input->pwszPassword)) return 1359;
    state = 1;
    authenticatorChallengeFromAttribute = peerChallengeFromAttribute = false;
    waitingForInteractive = passwordChangePending = false;
    if (!LoadUserAttributes(input->pUserAttributes)) return 8;
    HandleUserAttributes();
    return 0;
  }
  Log("%s", "Morvane.dll: Unsupported EAP type.");
  return 87;
}

// Releases and wipes what the session holds. The key attributes given out by PutKeys point into
// keyValues, so the caller must have copied them before this runs.
void MschapV2Handler::End() {
  cryptprov_free(provider);
  provider = nullptr;
  FreeUserAttributes();
  delete gtcData;
  gtcData = nullptr;
  if (interactiveContext) {
    // The context starts with its kind at offset 0 and its data size at offset 4; the size is read
    // back to know how many bytes to wipe before the free.
    uint32_t size = 0;
    memcpy(&size, interactiveContext + 4, 4);
    memset(interactiveContext, 0, kInteractiveHeaderSize + size);
    free(interactiveContext);
    interactiveContext = nullptr;
  }
  Wipe(password);
  Wipe(newPassword);
  Wipe(gtcPassword);
  memset(&credentials, 0, sizeof(credentials));
  memset(keyValues, 0, sizeof(keyValues));
}

// Parks the exchange and hands the user interface a block made of kind, size and data. The handler
// keeps ownership, and the pointer in output is valid until the next question or End. The previous
// block is released first, so data must not point into it; null data leaves the zeros from calloc.
void MschapV2Handler::AskInteractive(uint32_t kind, const void *data, uint32_t size,
                                     PPP_EAP_OUTPUT *output) {
  if (interactiveContext) {
    uint32_t old = 0;
    memcpy(&old, interactiveContext + 4, 4);
    memset(interactiveContext, 0, kInteractiveHeaderSize + old);
    free(interactiveContext);
  }
  interactiveContext = static_cast<uint8_t *>(calloc(1, kInteractiveHeaderSize + size));
  if (!interactiveContext) return;
  memcpy(interactiveContext, &kind, 4);
  memcpy(interactiveContext + 4, &size, 4);
  if (data) memcpy(interactiveContext + kInteractiveHeaderSize, data, size);
  waitingForInteractive = true;
  output->fInvokeInteractiveUI = 1;
  output->pUIContextData = interactiveContext;
  output->dwSizeOfUIContextData = kInteractiveHeaderSize + size;
  output->Action = kEapActionNone;
}

// A peer challenge that came from the attributes is kept for every response; otherwise each call
// draws 16 new random bytes.
bool MschapV2Handler::NewPeerChallenge() {
  if (peerChallengeFromAttribute) return true;
  return RandomBytes(provider, peerChallenge, 16);
}

// Derives the two session keys from the current password and ntResponse, so both must belong to
// the response the server accepted. The password hash is hashed again, combined with ntResponse
// into a master key, and that is split into a send and a receive key. Later calls overwrite the
// same arrays that earlier outputs point to.
bool MschapV2Handler::PutKeys(PPP_EAP_OUTPUT *output) {
  uint8_t hash[16], hashHash[16], master[16], sendKey[16], receiveKey[16];
  mschap::NtPasswordHash(password, hash);
  if (NtPasswordHash(hash, 16, hashHash) != 1) {
    Log("%s", "MS-CHAPv2: HashNtPasswordHash() error");
    return false;
  }
  mschap::MasterKey(hashHash, ntResponse, master);
  mschap::AsymmetricStartKey(master, true, sendKey);
  mschap::AsymmetricStartKey(master, false, receiveKey);
  const uint8_t *keys[2] = {sendKey, receiveKey};
  for (int i = 0; i < 2; ++i) {
    uint8_t *v = keyValues[i];
    memset(v, 0, 40);
    // The 40 bytes are the vendor id 0x00000137 = 311, the attribute type (16 for send, 17 for
    // receive), length 36, two zero bytes, then the key length 16 and the key, padded with zeros.
    // 4 vendor bytes and 36 give 40.
    v[2] = 0x01;
    v[3] = 0x37;
    v[4] = static_cast<uint8_t>(16 + i);
    v[5] = 36;
    v[8] = 16;
    memcpy(v + 9, keys[i], 16);
    keyAttributes[i] = {raatVendorSpecific, 40, v};
  }
  keyAttributes[2] = {0, 0, nullptr};
  output->pUserAttributes = keyAttributes;
  memset(hash, 0, sizeof(hash));
  memset(hashHash, 0, sizeof(hashHash));
  memset(master, 0, sizeof(master));
  memset(sendKey, 0, sizeof(sendKey));
  memset(receiveKey, 0, sizeof(receiveKey));
  return true;
}

// Builds the challenge response from the stored peer challenge, ntResponse and full user name,
// which must be ready before the call. The size is checked before anything is written, so a return
// of 234 leaves reply untouched.
uint32_t MschapV2Handler::WriteResponse(uint8_t identifier, PPP_EAP_PACKET *reply,
                                        uint32_t replySize) {
  uint32_t nameLength = static_cast<uint32_t>(userNameMultibyte.size());
  // 59 is 4 header bytes, type, opcode, identifier, a 2-byte length, the value size and a 49-byte
  // value. The inner length leaves out the first 5 bytes: a 5-byte name gives 64 in total and 59
  // inside.
  uint32_t length = 59 + nameLength;
  if (replySize < length) return 234;
  uint8_t *out = Bytes(reply);
  memset(out, 0, length);
  WriteHeader(reply, 2, identifier, length);
  out[4] = kEapTypeMsChapV2;
  out[5] = 2;
  out[6] = identifier;
  byteorder::PutBe16(out + 7, 54 + nameLength);
  out[9] = 49;
  // The 49-byte value is the 16-byte peer challenge, 8 reserved bytes left zero by the memset, the
  // 24-byte response and a flag byte.
  memcpy(out + 10, peerChallenge, 16);
  memcpy(out + 34, ntResponse, 24);
  out[58] = 0;
  memcpy(out + 59, userNameMultibyte.data(), nameLength);
  return 0;
}

// Builds the 591-byte change request: the new password encrypted under the old hash, the old hash
// encrypted under the new one, and a fresh response computed with the new password. It leaves that
// response in ntResponse, which is why HandleSuccessRequest must switch passwords before it checks
// the server's proof.
uint32_t MschapV2Handler::WriteChangePassword(uint8_t identifier, PPP_EAP_PACKET *reply,
                                              uint32_t replySize) {
  if (replySize < 591) return 234;
  std::string unicode = mschap::Utf16Le(newPassword);
  if (unicode.size() > 512) {
    Wipe(unicode);
    return 87;
  }
  uint8_t block[516];
  if (!RandomBytes(provider, block, 512)) {
    Wipe(unicode);
    return 1359;
  }
  uint32_t byteLength = static_cast<uint32_t>(unicode.size());
  // The password sits at the end of the 512 random bytes, followed by its byte count. Eight
  // characters take 16 bytes, so they fill offsets 496 to 511 and the count 16 is stored at 512.
  memcpy(block + 512 - byteLength, unicode.data(), byteLength);
  byteorder::PutLe16(block + 512, byteLength);
  block[514] = block[515] = 0;
  Wipe(unicode);
  uint8_t oldHash[16], newHash[16];
  mschap::NtPasswordHash(password, oldHash);
  mschap::NtPasswordHash(newPassword, newHash);
  Rc4State rc4;
  Rc4SetKey(&rc4, oldHash, 16);
  Rc4(&rc4, block, block, sizeof(block));
  memset(&rc4, 0, sizeof(rc4));
  uint8_t encryptedHash[16];
  // DES works on 8 bytes of data with 7 bytes of key, so the data moves on by 8 and the key by 7.
  bool ok = DesEncrypt(oldHash, newHash, encryptedHash) == 1 &&
            DesEncrypt(oldHash + 8, newHash + 7, encryptedHash + 8) == 1;
  if (!ok || !NewPeerChallenge() ||
      !mschap::GenerateNtResponse(authenticatorChallenge, peerChallenge, challengeName, newPassword,
                                  ntResponse)) {
    Log("%s", "MS-CHAPv2: Can't encrypt password or hash");
    memset(block, 0, sizeof(block));
    memset(oldHash, 0, sizeof(oldHash));
    memset(newHash, 0, sizeof(newHash));
    return 1359;
  }
  uint8_t *out = Bytes(reply);
  memset(out, 0, 591);
  WriteHeader(reply, 2, identifier, 591);
  out[4] = kEapTypeMsChapV2;
  out[5] = 7;
  out[6] = identifier;
  // As in the ordinary response, the inner length is the packet length without its first 5 bytes:
  // 591 - 5 = 586.
  byteorder::PutBe16(out + 7, 586);
  memcpy(out + 9, block, 516);
  memcpy(out + 525, encryptedHash, 16);
  memcpy(out + 541, peerChallenge, 16);
  // 8 reserved zero bytes at 557.
  memcpy(out + 565, ntResponse, 24);
  // 2 flag bytes 0 at 589.
  memset(block, 0, sizeof(block));
  memset(oldHash, 0, sizeof(oldHash));
  memset(newHash, 0, sizeof(newHash));
  return 0;
}

// Checks what both methods have in common, then passes the packet to the GTC or MS-CHAPv2 part.
// The success flag is handled before the check for a null packet, so a caller that sets it need
// not supply one.
uint32_t MschapV2Handler::MakeMessage(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                                      uint32_t replySize, PPP_EAP_OUTPUT *output,
                                      PPP_EAP_INPUT *input) {
  if (!reply || !output) {
    Log("%s", "EAP-MSCHAPv2: Send packet or pEapOutput is NULL.");
    return 87;
  }
  if (input) {
    if (input->fFlags & kEapFlagRouter) {
      Log("%s", "EAP-MSCHAPv2: Routing not supported. Breaking authentication.");
      return 50;
    }
    if (input->fAuthenticator) {
      Log("%s", "EAP-MSCHAPv2: Authenticator not supported. Breaking authentication.");
      return 50;
    }
    verifiedTunnel = (input->fFlags & kEapFlagVerifiedTunnel) != 0;
    if (input->fSuccessPacketReceived) {
      Log("%s", "EAP-MSCHAPv2: pEapInput->fSuccessPacketReceived == TRUE");
      if (eapType == kEapTypeMsChapV2) {
        // Keys only leave for a server that proved it knows the password.
        if (!serverAuthenticated) {
          Log("%s", "MSCHAPv2: Success indicated before the server was authenticated.");
          output->Action = kEapActionDone;
          // 0 is the success result, so 691 is reported when the server gave no error code.
          output->dwAuthResultCode = lastFailureError ? lastFailureError : 691;
          return 722;
        }
        if (!PutKeys(output)) {
          Log("%s", "MS-CHAPv2: Cannot generate keys");
          return 1359;
        }
      }
      output->Action = kEapActionDone;
      output->dwAuthResultCode = 0;
      return 0;
    }
    if (input->pUserAttributes) {
      if (!LoadUserAttributes(input->pUserAttributes)) return 8;
      HandleUserAttributes();
    }
  }
  if (!received) {
    Log("%s", "EAP-MSCHAPv2: Receive packet is NULL, this is not supported.");
    return 87;
  }
  if (eapType == kEapTypeGtc) return MakeMessageGtc(received, reply, replySize, output, input);
  if (eapType != kEapTypeMsChapV2) return 1359;
  ClearOutput(output);
  return MakeMessageMsChap(received, reply, replySize, output, input);
}

uint32_t MschapV2Handler::MakeMessageMsChap(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                                            uint32_t replySize, PPP_EAP_OUTPUT *output,
                                            PPP_EAP_INPUT *input) {
  const uint8_t *in = Bytes(received);
  uint32_t length = PacketLength(received);
  // While a question is open it takes precedence over the state. Until the answer arrives the call
  // succeeds with no action; once it does, only the identifier of received is used, so the caller
  // must present the request being answered.
  if (waitingForInteractive) {
    if (!input || !input->fDataReceivedFromInteractiveUI) {
      output->Action = kEapActionNone;
      return 0;
    }
    uint32_t kind = 0;
    if (interactiveContext) memcpy(&kind, interactiveContext, 4);
    if (kind == kInteractiveRetry) {
      // The copy below reads sizeof(credentials) bytes, so kInteractiveRetrySize must not be
      // smaller than that.
      if (input->dwSizeOfDataFromInteractiveUI != kInteractiveRetrySize ||
          !input->pDataFromInteractiveUI)
        return 87;
      InnerUserCredentials previous = credentials;
      bool hadCredentials = haveCredentials;
      memcpy(&credentials, input->pDataFromInteractiveUI, sizeof(credentials));
      credentials.userName[127] = credentials.password[127] = credentials.domain[127] = 0;
      haveCredentials = true;
      uint8_t savedPeer[16];
      memcpy(savedPeer, peerChallenge, 16);
      uint32_t rc = 0;
      if (!BuildNames(nullptr, nullptr) || !NewPeerChallenge() ||
          !mschap::GenerateNtResponse(authenticatorChallenge, peerChallenge, challengeName, password,
                                      ntResponse)) {
        rc = 1359;
      } else {
        rc = WriteResponse(received->Id, reply, replySize);
      }
      if (rc != 0) {
        credentials = previous;
        haveCredentials = hadCredentials;
        memcpy(peerChallenge, savedPeer, 16);
        BuildNames(nullptr, nullptr);
        return rc;
      }
      memset(&previous, 0, sizeof(previous));
      waitingForInteractive = false;
      // Asks the caller to store the new credentials. The pointer leads into the handler, so they
      // must be copied before End wipes them.
      output->fSaveUserData = 1;
      output->pUserData = reinterpret_cast<uint8_t *>(&credentials);
      output->dwSizeOfUserData = sizeof(credentials);
      output->Action = kEapActionSend;
      state = 2;
      return 0;
    }
    if (kind == kInteractivePasswordChange) {
      if (input->dwSizeOfDataFromInteractiveUI != kInteractivePasswordChangeSize ||
          !input->pDataFromInteractiveUI) {
        Log("%s", "MS-CHAPv2: ivalid interactive data size.");
        return 87;
      }
      Wipe(newPassword);
      newPassword = WideField(reinterpret_cast<const wchar_t *>(input->pDataFromInteractiveUI), 256);
      uint32_t rc = WriteChangePassword(received->Id, reply, replySize);
      if (rc != 0) return rc;
      waitingForInteractive = false;
      // The state is still 2, since the failure request that raised the question did not change
      // it. The flag tells HandleSuccessRequest that the new password is now the valid one.
      passwordChangePending = true;
      output->Action = kEapActionSend;
      return 0;
    }
    return 1359;
  }
  switch (state) {
    case 1: {
      // 26 bytes are the 10 in front of the challenge and the 16 of the challenge itself. The
      // length test stands first so that the later bytes are read only when present.
      bool valid = received->Code == 1 && length >= 26 && in[4] == kEapTypeMsChapV2 && in[5] == 1 &&
                   in[9] == 16;
      if (!valid) return 722;
      if (length == 26)
        Log("%s",
            "EapMsChapV2: Received packet is missing one byte for Name field - see RFC2759 and "
            "draft-kamath-pppext-eap-mschapv2.  Proceeding.");
      uint8_t savedAuthenticator[16], savedPeer[16];
      memcpy(savedAuthenticator, authenticatorChallenge, 16);
      memcpy(savedPeer, peerChallenge, 16);
      // An authenticator challenge preset by the attributes wins over the one in the packet.
      if (!authenticatorChallengeFromAttribute) memcpy(authenticatorChallenge, in + 10, 16);
      if (!NewPeerChallenge() ||
          !mschap::GenerateNtResponse(authenticatorChallenge, peerChallenge, challengeName, password,
                                      ntResponse)) {
        memcpy(authenticatorChallenge, savedAuthenticator, 16);
        memcpy(peerChallenge, savedPeer, 16);
        return 1359;
      }
      uint32_t rc = WriteResponse(received->Id, reply, replySize);
      // The state moves on only after the reply was written, so a reply buffer that is too small
      // leaves the challenge open to be answered again.
      if (rc != 0) return rc;
      output->Action = kEapActionSend;
      state = 2;
      return 0;
    }
    case 2: {
      // The inner length must agree with the packet length: a 51-byte request has to say 46.
      bool valid = received->Code == 1 && length >= 9 && in[4] == kEapTypeMsChapV2 &&
                   byteorder::GetBe16(in + 7) == length - 5;
      if (!valid) return 722;
      if (in[5] == 3) return HandleSuccessRequest(received, length, reply, replySize, output);
      if (in[5] == 4) return HandleFailureRequest(received, length, reply, replySize, output);
      return 722;
    }
    // Only a bare EAP result of 4 bytes is accepted now, and a success yields keys only if
    // HandleSuccessRequest verified the server earlier.
    case 3: {
      if (length != 4) {
        Log("%s", "MSCHAPv2: Expecting EAP success/failure. Invalid lenght - aborting.");
        return 722;
      }
      if (received->Code == 3) {
        Log("%s", "EAP-MSCHAPv2: << Success");
        output->Action = kEapActionDone;
        if (!serverAuthenticated) {
          // The server never proved it knows the password: no keys, and the session failed.
          Log("%s", "MSCHAPv2: Success without an authenticated server - treated as failure.");
          output->dwAuthResultCode = lastFailureError ? lastFailureError : 691;
          state = 4;
          return 722;
        }
        if (!PutKeys(output)) {
          Log("%s", "MS-CHAPv2: Cannot generate keys");
          return 1359;
        }
        output->dwAuthResultCode = 0;
        state = 4;
        return 0;
      }
      if (received->Code == 4) {
        Log("%s", "EAP-MSCHAPv2: << Failure");
        output->Action = kEapActionDone;
        output->dwAuthResultCode = lastFailureError;
        state = 4;
        return 0;
      }
      Log("%s", "MSCHAPv2: Invalid status code. Expected success or failure.");
      return 722;
    }
    case 4:
    default:
      Log("%s", "MSCHAPv2 Error: Authentication is in finished state.");
      return 722;
  }
}

uint32_t MschapV2Handler::HandleSuccessRequest(PPP_EAP_PACKET *received, uint32_t length,
                                               PPP_EAP_PACKET *reply, uint32_t replySize,
                                               PPP_EAP_OUTPUT *output) {
  // 9 bytes of headers and the 42-character proof, "S=" followed by 40 hex digits, make 51.
  if (length < 51) {
    Log("%s", "MSCHAPv2: Invalid length of success response. Aborting.");
    return 87;
  }
  if (replySize < 6) return 234;
  memcpy(authenticatorResponse, Bytes(received) + 9, 42);
  // The server computed its proof from the new password after a change, so the swap has to come
  // before the expected value is generated. It also has to follow the size checks, which return
  // with the change still pending.
  if (passwordChangePending) {
    Wipe(password);
    password = newPassword;
    passwordChangePending = false;
    memset(credentials.password, 0, sizeof(credentials.password));
    // At most 127 characters are copied, so the zeroed last element still ends the string.
    size_t n = std::min<size_t>(newPassword.size(), 127);
    memcpy(credentials.password, newPassword.data(), n * sizeof(wchar_t));
    output->fSaveUserData = 1;
    output->pUserData = reinterpret_cast<uint8_t *>(&credentials);
    output->dwSizeOfUserData = sizeof(credentials);
  }
  std::string expected = mschap::GenerateAuthenticatorResponse(password, ntResponse, peerChallenge,
                                                               authenticatorChallenge, challengeName);
  // Differences are gathered over all 42 characters instead of stopping at the first, so the
  // loop's length does not show where a mismatch lies.
  uint8_t diff = 0;
  for (size_t i = 0; i < 42; ++i) diff |= static_cast<uint8_t>(expected[i]) ^ authenticatorResponse[i];
  // Set before the verdict, so no second success request is taken. After a mismatch
  // serverAuthenticated stays false, and a following EAP-Success is treated as a failure.
  state = 3;
  if (diff != 0) {
    Log("%s", "MSCHAPv2: Invalid authenticator response.");
    output->Action = kEapActionDone;
    output->dwAuthResultCode = 635;
    return 722;
  }
  Log("%s", "MSCHAPv2: Authentication success.");
  serverAuthenticated = true;
  uint8_t *out = Bytes(reply);
  WriteHeader(reply, 2, received->Id, 6);
  out[4] = kEapTypeMsChapV2;
  out[5] = 3;
  // The keys already go out with this reply and are put out again when the EAP-Success arrives.
  if (!PutKeys(output)) {
    Log("%s", "MS-CHAPv2: Cannot generate keys");
    return 1359;
  }
  output->Action = kEapActionSend;
  return 0;
}

// Reads a message such as "E=691 R=1 C=<32 hex digits> V=3" from left to right and either asks the
// user, sends a failure response or does nothing. For this text the digits end at 5, the retry
// flag is at 8, " C=" starts at 9, the hex digits at 12 and " V=" at 44.
uint32_t MschapV2Handler::HandleFailureRequest(PPP_EAP_PACKET *received, uint32_t length,
                                               PPP_EAP_PACKET *reply, uint32_t replySize,
                                               PPP_EAP_OUTPUT *output) {
  Log("%s", "MSCHAPv2: Received failure response. Checking error data.");
  // The shortest usable text, such as "E=1 R=0", has 7 characters after 9 bytes of headers.
  if (length < 9 + 7) return 13;
  std::string message(reinterpret_cast<const char *>(Bytes(received) + 9), length - 9);
  auto formatting = [] {
    Log("%s", "MSCHAPv2: Invalid formatting of failure response.");
    return 13u;
  };
  if (message.compare(0, 2, "E=") != 0) return formatting();
  size_t at = 2, digits = 0;
  uint64_t error = 0;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9' && digits < 10) {
    error = error * 10 + static_cast<uint64_t>(message[at] - '0');
    ++at;
    ++digits;
  }
  // Requiring a character after " R=" keeps at within the string, which compare needs because it
  // throws for a start beyond the end.
  if (digits == 0 || message.compare(at, 3, " R=") != 0 || at + 3 >= message.size())
    return formatting();
  at += 3;
  char retryFlag = message[at++];
  lastFailureError = static_cast<uint32_t>(error);
  bool challengeFollows = message.compare(at, 3, " C=") == 0;
  // Acknowledges the failure and moves to state 3 for the closing EAP result; too small a buffer
  // leaves the state as it was.
  auto sendFailureResponse = [&]() -> uint32_t {
    if (replySize < 6) return 234;
    WriteHeader(reply, 2, received->Id, 6);
    Bytes(reply)[4] = kEapTypeMsChapV2;
    Bytes(reply)[5] = 4;
    output->Action = kEapActionSend;
    state = 3;
    return 0;
  };
  // Error 648 with a challenge goes on even when the retry flag is 0, because a password change is
  // still possible: "E=648 R=0 C=..." continues, while "E=691 R=0" is acknowledged as final. A
  // flag other than 0 or 1 produces no reply.
  if (retryFlag != '1' && !(error == 648 && challengeFollows)) {
    if (retryFlag == '0') {
      Log("%s", "MSCHAPv2: Received non-retryable failure code. Sending failure response");
      return sendFailureResponse();
    }
    output->Action = kEapActionNone;
    return 0;
  }
  if (!challengeFollows || message.size() < at + 3 + 32) return 13;
  uint8_t challenge[16];
  for (int i = 0; i < 16; ++i) {
    int hi = HexValue(message[at + 3 + 2 * i]), lo = HexValue(message[at + 4 + 2 * i]);
    if (hi < 0 || lo < 0) return 722;
    challenge[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  at += 3 + 32;
  if (error == 691) {
    // The server expects the next response to use this new challenge, so it is stored before the
    // user is asked.
    memcpy(authenticatorChallenge, challenge, 16);
    InnerUserCredentials offered{};
    if (haveCredentials) {
      offered = credentials;
    } else {
      size_t n = std::min<size_t>(userName.size(), 127);
      memcpy(offered.userName, userName.data(), n * sizeof(wchar_t));
      n = std::min<size_t>(password.size(), 127);
      memcpy(offered.password, password.data(), n * sizeof(wchar_t));
    }
    AskInteractive(kInteractiveRetry, &offered, sizeof(offered), output);
    // AskInteractive has made its own copy, so the local passwords can be wiped.
    memset(&offered, 0, sizeof(offered));
    return 0;
  }
  if (error == 648) {
    if (message.size() < at + 4) return 13;
    if (message.compare(at, 3, " V=") != 0) return 722;
    size_t v = at + 3;
    uint32_t version = 0;
    size_t vdigits = 0;
    while (v < message.size() && message[v] >= '0' && message[v] <= '9' && vdigits < 10) {
      version = version * 10 + static_cast<uint32_t>(message[v] - '0');
      ++v;
      ++vdigits;
    }
    // Only version 3 of the password change is handled; without digits or with another version the
    // request is refused and the stored challenge stays as it was.
    if (vdigits == 0 || version != 3) return 722;
    memcpy(authenticatorChallenge, challenge, 16);
    uint8_t empty[kInteractivePasswordChangeSize] = {};
    AskInteractive(kInteractivePasswordChange, empty, sizeof(empty), output);
    return 0;
  }
  Log("%s", "MSCHAPv2: Unknown error code receive. Sending failure response.");
  uint32_t rc = sendFailureResponse();
  // The error code is reported beside the reply, even though the action is still to send.
  output->dwAuthResultCode = lastFailureError;
  return rc;
}

// ---------------------------------------------------------------------------------------------
// Entry points of the MS-CHAPv2 and GTC session.

extern "C" {

// Begin for both methods of the handler, chosen by eapType. *session is cleared first, so a failed
// start leaves null there, and deleting the handler releases whatever Begin had already acquired.
uint32_t RasMorvaneCustomBegin(void **session, PPP_EAP_INPUT *input, uint32_t eapType) {
  Log("Morvane release: %d, %d, %d, %d", kReleaseMajor, kReleaseMinor, kReleasePatch, kReleaseBuild);
  Log("Morvane: Begin(%d)", static_cast<int>(eapType));
  if (!session) return 87;
  *session = nullptr;
  auto *handler = new (std::nothrow) MschapV2Handler;
  if (!handler) return 8;
  uint32_t rc = handler->Begin(input, eapType);
  if (rc != 0) {
    delete handler;
    return rc;
  }
  *session = handler;
  return 0;
}

uint32_t EapMschapV2Begin(void **session, PPP_EAP_INPUT *input) {
  return RasMorvaneCustomBegin(session, input, kEapTypeMsChapV2);
}

// Ending a null session counts as success here, whereas EapMD5End gives 87.
uint32_t EapMschapV2End(void *session) {
  Log("%s", "Morvane: End");
  if (!session) {
    Log("%s", "Morvane:End: Given work buffer is NULL, exiting");
    return 0;
  }
  auto *handler = static_cast<MschapV2Handler *>(session);
  handler->End();
  delete handler;
  return 0;
}

uint32_t EapMschapV2MakeMessage(void *session, PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                                uint32_t replySize, PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input) {
  Log("%s", "Morvane: MakeMessage");
  if (!session) return 87;
  return static_cast<MschapV2Handler *>(session)->MakeMessage(received, reply, replySize, output,
                                                              input);
}

}  // extern "C"

const EapInnerMethod kEapMsChapV2Method = {kEapTypeMsChapV2, EapMschapV2Begin, EapMschapV2End,
                                           EapMschapV2MakeMessage};
