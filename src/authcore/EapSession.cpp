// The outer EAP method session: Begin, framing, fragmentation and acknowledgement, the session
// states and completion.
#include "authcore/EapSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "authcore/ByteOrder.h"
#include "authcore/EapFastTlv.h"
#include "authcore/EapMethod.h"
#include "authcore/Log.h"
#include "authcore/PacStore.h"
#include "authcore/UserData.h"

namespace {

// Returns null both for null input and for a failed allocation, so a caller has to test the source
// pointer to tell them apart, as Begin does for the password. The zeroed extra element from calloc
// is the terminator.
wchar_t *CopyWide(const wchar_t *text) {
  if (!text) return nullptr;
  size_t n = wcslen(text);
  auto *copy = static_cast<wchar_t *>(calloc(n + 1, sizeof(wchar_t)));
  if (copy) memcpy(copy, text, n * sizeof(wchar_t));
  return copy;
}

// Takes the pointer by reference to null the caller's field, which makes a second call on the same
// field do nothing.
void FreeWide(wchar_t *&text) {
  if (!text) return;
  memset(text, 0, wcslen(text) * sizeof(wchar_t));
  free(text);
  text = nullptr;
}

// A list length below 8 counts as no list: 5 gives the default size, 20 gives kUserTlvListOffset +
// 20. Begin demands this same size of an incoming blob, so the two rules must change together or
// saved data would be rejected on the next connection.
uint32_t UserDataOutSize(const uint8_t *blob) {
  uint32_t list = byteorder::GetLe32(blob + kUserTlvListLengthOffset);
  return list >= 8 ? kUserTlvListOffset + list : kUserDataDefaultSize;
}

uint32_t ConnectionDataOutSize(const uint8_t *blob) {
  uint32_t list = byteorder::GetLe32(blob + kConnTlvListLengthOffset);
  return list >= 8 ? kConnTlvListOffset + list : kConnectionDataDefaultSize;
}

}  // namespace

// Edits the blob in place and lends its pointer to the output, so the blob must outlive the
// caller's use of it. Unless the save word is exactly 1, the identity, password and list are gone
// from the session's own data too, and the valid flag that Complete has just set is cleared again.
void SaveUserData(PPP_EAP_OUTPUT *output, uint8_t *userData) {
  if (!output || !userData) return;
  if (byteorder::GetLe32(userData + kUserSaveCredentialsOffset) != 1) {
    memset(userData + kUserIdentityOffset, 0, kUserIdentitySize);
    memset(userData + kUserPasswordOffset, 0, kUserPasswordSize);
    byteorder::PutLe32(userData + kUserCredentialsValidOffset, 0);
    uint32_t list = byteorder::GetLe32(userData + kUserTlvListLengthOffset);
    // The wipe needs the old list length, so it has to come before that length is zeroed. The
    // zeroed length then makes UserDataOutSize report the default size.
    if (list) memset(userData + kUserTlvListOffset, 0, list);
    byteorder::PutLe32(userData + kUserTlvListLengthOffset, 0);
  }
  output->fSaveUserData = 1;
  output->pUserData = userData;
  output->dwSizeOfUserData = UserDataOutSize(userData);
}

void SaveConnectionData(PPP_EAP_OUTPUT *output, uint8_t *connectionData) {
  if (!output || !connectionData) return;
  output->fSaveConnectionData = 1;
  output->pConnectionData = connectionData;
  output->dwSizeOfConnectionData = ConnectionDataOutSize(connectionData);
}

// The array has no count: it ends at the entry whose type is raatMinimum, and a list without one
// would be read past its end. A null list gives 0. Only value lengths are added, so entries of 4
// and 16 give 20.
uint32_t CalculateAttributesLength(const RAS_AUTH_ATTRIBUTE *list) {
  uint32_t total = 0;
  for (; list && list->raaType != raatMinimum; ++list) total += list->dwLength;
  return total;
}

EapSession::EapSession() = default;

// End may already have run, as it has when RasEapCustomBegin drops a failed session, so End has to
// stay harmless when repeated.
EapSession::~EapSession() { End(); }

const char *EapSession::GetTlvName(uint32_t type) {
  switch (type) {
    case 3: return "RESULT";
    case 4: return "NAK";
    case 5: return "ERROR";
    case 7: return "VENDOR SPECIFIC";
    case 9: return "PAYLOAD";
    case 10: return "INTERMEDIATE RESULT";
    case 11: return "PAC";
    case 12: return "CRYPTO-BINDING";
    case 18: return "SERVER TRUSTED ROOT";
    case 19: return "REQUEST ACTION";
    case 20: return "PKCS7";
    default: return "Unknown TLV";
  }
}

void EapSession::ReleaseIdentity() {
  FreeWide(identity);
  FreeWide(password);
}

// Copies the identity, validates the two blobs or replaces them with defaults, lets the method
// refuse, then sets up TLS and the inner buffers. A failure part way leaves what was already
// allocated in the session; RasEapCustomBegin releases it through End.
uint32_t EapSession::Begin(PPP_EAP_INPUT *input, uint32_t type) {
  if (!input) return kErrorInvalidParameter;
  if (input->dwSizeInBytes != kEapInputSize || (input->fFlags & (kEapFlagRouter | kEapFlagMachineAuth)))
    return kErrorNotSupported;
  inputFlags = input->fFlags;
  initialIdentifier = static_cast<uint8_t>(input->bInitialId);
  authenticator = input->fAuthenticator;
  if (!input->pwszIdentity) {
    Log("%s", "Ttls-Begin: received NULL identity: aborting");
    return kErrorInvalidParameter;
  }
  // The identity is required but the password is optional, so a null password copy is a memory
  // failure only when the input supplied one.
  identity = CopyWide(input->pwszIdentity);
  if (!identity || (input->pwszPassword && !(password = CopyWide(input->pwszPassword))))
    return kErrorNotEnoughMemory;
  if (authenticator) {
    // The authenticator side is not offered by this framework.
    return kErrorNotSupported;
  }
  userAttributes = input->pUserAttributes;
  currentIdentifier = initialIdentifier;
  // State 0 waits for the Start request, 1 runs the handshake, 2 has finished it and can take one
  // more request, and 3 has answered that request and refuses further ones.
  state = 0;
  sessionFailed = false;

  // User data: the input's blob when its size is the one its header implies, else the default.
  std::vector<uint8_t> user;
  uint32_t inSize = input->dwSizeOfUserData;
  bool userValid = false;
  if (input->pUserData && inSize >= kUserDataDefaultSize) {
    // As for the connection data: the size the list length implies must be the blob's, and the
    // list itself (a short one too: it is wiped when the blob is handed back) must lie inside it.
    uint32_t list = byteorder::GetLe32(input->pUserData + kUserTlvListLengthOffset);
    // The sum is made in 64 bits because a list length near 0xFFFFFFFF would wrap in 32 bits and
    // could look like a small, matching size.
    uint64_t implied = list < 8 ? uint64_t{kUserDataDefaultSize} : uint64_t{kUserTlvListOffset} + list;
    // The second test matters for lengths 1 to 7, where the implied size is the default and says
    // nothing about whether the list fits.
    userValid = implied == inSize && uint64_t{kUserTlvListOffset} + list <= inSize;
  }
  // The buffer never falls below the default size, so FillDefaultUserData has its room even when
  // the input is missing or too short.
  user.assign(inSize > kUserDataDefaultSize ? inSize : kUserDataDefaultSize, 0);
  if (userValid) {
    memcpy(user.data(), input->pUserData, inSize);
  } else {
    Log("%s", "Authcore: Received invalid user data. Using default.");
    FillDefaultUserData(user.data());
  }

  // Connection data: the input's blob when its words are in range, else the type's default.
  std::vector<uint8_t> connection;
  const uint8_t *c = input->pConnectionData;
  uint32_t cSize = input->dwSizeOfConnectionData;
  bool connectionValid = false;
  if (c && cSize >= kConnectionDataDefaultSize) {
    // Read as signed so that 0xFFFFFFFF passes the range test as -1.
    int32_t save = static_cast<int32_t>(byteorder::GetLe32(c + kConnSaveCredentialsOffset));
    uint32_t list = byteorder::GetLe32(c + kConnTlvListLengthOffset);
    uint64_t implied = list < 8 ? uint64_t{kConnectionDataDefaultSize} : uint64_t{kConnTlvListOffset} + list;
    // The flag words must be 0 or 1. Unlike the user data, this blob may be longer than its list
    // implies, and the extra bytes are kept.
    connectionValid = byteorder::GetLe32(c + kConnClientCertificateOffset) < 2 && save >= -1 && save <= 1 &&
                      byteorder::GetLe32(c + kConnAnonymousFlagOffset) < 2 &&
                      byteorder::GetLe32(c + kConnSessionResumptionOffset) < 2 &&
                      byteorder::GetLe32(c + kConnVerifyServerOffset) < 2 && implied <= cSize;
  }
  if (connectionValid) {
    connection.assign(c, c + cSize);
  } else {
    Log("%s", "Authcore: Received wrong connection data.  Using default");
    connection.assign(kConnectionDataDefaultSize, 0);
    FillDefaultConnectionData(connection.data(), type);
  }

  // Credentials stay valid only when both blobs allow saving them.
  uint32_t userSave = byteorder::GetLe32(user.data() + kUserSaveCredentialsOffset);
  // Any nonzero save word counts as consent here, -1 included. The connection's own word must be
  // tested before the next statement overwrites it with the user's choice.
  if (!(byteorder::GetLe32(connection.data() + kConnSaveCredentialsOffset) && userSave))
    byteorder::PutLe32(user.data() + kUserCredentialsValidOffset, 0);
  byteorder::PutLe32(connection.data() + kConnSaveCredentialsOffset, userSave);

  method = FindOuterMethod(type);
  if (!method) return kErrorNotSupported;
  // The method can veto the session before any TLS setup; PEAP's Begin always does.
  if (uint32_t rc = method->begin(*this, connection.data())) return rc;

  if (!SetUpTls(type, user.data(), static_cast<uint32_t>(user.size()), connection.data(),
                static_cast<uint32_t>(connection.size()))) {
    memset(user.data(), 0, user.size());
    // A missing blob after the failure is reported as lack of memory, any other failure as a TLS
    // context error.
    if (!userData || !connectionData) return kErrorNotEnoughMemory;
    return kErrorTlsContext;
  }
  memset(user.data(), 0, user.size());
  // SetUpTls took the client certificate from the user data's TLVs and logged why when it could
  // not. The user data's identity is user-supplied text: it is never taken as a certificate file
  // path.
  if (type == 13 && !tls->client_certificate) {
    Log("%s", "Authcore: TLS certificate not found");
    fputs("ERROR_NO_AUTHCORE_CERTIFICATE\n", stderr);
    return kErrorNoClientCertificate;
  }
  // Allocating these now makes a memory shortage fail Begin instead of a conversation already
  // under way.
  for (auto &buffer : innerBuffers) {
    try {
      buffer.assign(16383, 0);
    } catch (const std::bad_alloc &) {
      return kErrorNotEnoughMemory;
    }
  }
  return 0;
}

// Can run more than once: freed pointers are nulled and emptied containers stay empty. The
// shrink_to_fit calls ask for the storage back, since clear alone keeps the capacity.
uint32_t EapSession::End() {
  inbound.clear();
  inbound.shrink_to_fit();
  receiving = false;
  ClearOutgoing();
  free(received);
  received = nullptr;
  receivedLength = 0;
  for (auto &buffer : innerBuffers) {
    buffer.clear();
    buffer.shrink_to_fit();
  }
  ReleaseIdentity();
  pacStore.reset();
  delete currentPac;
  currentPac = nullptr;
  return 0;
}

// Failure is accepted in every state, success only from state 2 on. MakeMessage adds its own
// conditions for success: a finished handshake and a session that has not failed.
bool EapSession::AcceptsResultAfterHandshake(bool success, uint32_t state) { return success ? state >= 2 : true; }

namespace {

// The operations of a session whose method is not in the table (one made without Begin): the
// outer methods' common behaviour, and no request after the handshake.
uint32_t NoMethodBegin(EapSession &, const uint8_t *) { return kErrorNotSupported; }

const EapOuterMethod kNoMethod = {
    0, nullptr, NoMethodBegin, EapVersionZero, EapSession::AcceptsResultAfterHandshake,
    EapHandshakeFinishedNothingToCheck, EapNoRequestAfterHandshake, nullptr, false,
};

}  // namespace

// The cached method is used only while its type still equals eapType; otherwise the table is
// searched again. The fallback kNoMethod means callers always get a usable reference and need no
// null check.
const EapOuterMethod &EapSession::Method() const {
  if (method && method->type == eapType) return *method;
  const EapOuterMethod *byType = FindOuterMethod(eapType);
  return byType ? *byType : kNoMethod;
}

bool EapSession::TunnelVerified() const {
  return connectionData && byteorder::GetLe32(connectionData + kConnVerifyServerOffset) != 0;
}

// Needs userData to be set, since it is written before SaveUserData makes its null check. The
// valid flag is written first because SaveUserData has the last word and clears it when saving is
// not allowed.
uint32_t EapSession::Complete(bool success, PPP_EAP_OUTPUT *output) {
  output->Action = kEapActionDone;
  output->dwAuthResultCode = success ? 0 : 1;
  byteorder::PutLe32(userData + kUserCredentialsValidOffset, success ? 1 : 0);
  // A failed session must not hand back a session id or master secret in the saved blob.
  if (!success) {
    memset(userData + kUserSessionIdOffset, 0, 32);
    userData[kUserSessionIdLengthOffset] = 0;
    memset(userData + kUserMasterSecretOffset, 0, 48);
  }
  SaveUserData(output, userData);
  SaveConnectionData(output, connectionData);
  if (success) {
    // Keys leave only when the handshake derived them.
    if (handshakeFinished) PutGeneratedKeys(output);
    Log("%s", "Authcore: EAP/Success");
  } else {
    Log("%s", "Authcore: EAP/Failure");
  }
  return 0;
}

// Sends the next part of the outgoing message; SendReply calls it for the first part, MakeMessage
// for each acknowledged one. With replySize 1500 the room is 1490, so 3000 bytes leave as 1490
// (10-byte header, length and more flags), 1490 (6-byte header, more flag) and 20 (6-byte header,
// neither flag). With nothing queued it sends a bare 6-byte response.
uint32_t EapSession::WriteNextPiece(PPP_EAP_PACKET *reply, uint32_t replySize,
                                    PPP_EAP_OUTPUT *output) {
  // 10 is the larger of the two header sizes. A reply of exactly 10 bytes would leave no room for
  // data, and a fragmented message would never advance.
  if (replySize <= 10) return kErrorBufferTooSmall;
  uint8_t *out = reinterpret_cast<uint8_t *>(reply);
  uint32_t room = replySize - 10;
  uint32_t rest = outgoingLength - outgoingSent;
  // A message that fits whole goes out without the length field; once split, only its first piece
  // carries it.
  bool fragmented = outgoingSent > 0 || rest > room;
  uint32_t piece = rest > room ? room : rest;
  bool first = outgoingSent == 0;
  uint32_t header = 6;
  uint8_t flags = versionBits;
  if (fragmented && first) {
    flags |= kEapTlsFlagLength;
    header = 10;
  }
  if (piece < rest) flags |= kEapTlsFlagMore;
  uint32_t total = header + piece;
  out[0] = 2;
  out[1] = currentIdentifier;
  byteorder::PutBe16(out + 2, total);
  out[4] = static_cast<uint8_t>(eapType);
  out[5] = flags;
  if (header == 10) {
    // This is the length of the whole message, not of this piece.
    byteorder::PutBe32(out + 6, outgoingLength);
  }
  if (piece) memcpy(out + header, outgoing + outgoingSent, piece);
  outgoingSent += piece;
  output->Action = kEapActionSend;
  output->dwAuthResultCode = 0;
  // While sending is set, MakeMessage treats the next unfragmented request as an acknowledgement
  // instead of a new message.
  if (piece < rest) {
    sending = true;
    return 0;
  }
  bool mismatch = outgoingSent != outgoingLength;
  if (outgoing) memset(outgoing, 0, outgoingLength);
  ClearOutgoing();
  return mismatch ? static_cast<uint32_t>(kErrorFragmentCount) : 0u;
}

// Collects one fragment. Returning 0 with complete still false means the caller must acknowledge
// and wait for the next one; inbound holds the whole message once complete is true.
uint32_t EapSession::Reassemble(const uint8_t *packet, uint32_t length, bool *complete) {
  *complete = false;
  // Six header bytes and at least one data byte: an empty fragment would make no progress.
  if (length < 7) return kErrorPacketNotAcceptable;
  uint8_t flags = packet[5];
  bool hasLength = flags & kEapTlsFlagLength, more = flags & kEapTlsFlagMore;
  uint32_t offset = hasLength ? 10 : 6;
  if (length <= offset) return kErrorPacketNotAcceptable;
  const uint8_t *data = packet + offset;
  uint32_t dataLength = length - offset;
  if (!receiving) {
    // The opening fragment must announce the total length and must have more to follow. It is also
    // refused while our own fragmented reply is still being acknowledged.
    if (!hasLength) return kErrorPacketNotAcceptable;
    if (!more) return kErrorFirstFragmentWithoutMore;
    if (sending) return kErrorFragmentWhilePending;
    uint32_t total = byteorder::GetBe32(packet + 6);
    // The announced total is bounded before reserve, so it cannot size an allocation beyond
    // kMaxReassembledMessage.
    if (total < dataLength || total > kMaxReassembledMessage) return kErrorPacketNotAcceptable;
    try {
      inbound.clear();
      inbound.reserve(total);
    } catch (const std::bad_alloc &) {
      return kErrorNotEnoughMemory;
    }
    inboundTotal = total;
    receiving = true;
  }
  uint32_t left = inboundTotal - static_cast<uint32_t>(inbound.size());
  // The last fragment must fill the total exactly: with 20 bytes left, a final one of 19 or 21 is
  // refused. This also keeps inbound from outgrowing inboundTotal, so the subtraction above cannot
  // wrap.
  if (dataLength > left || (!more && dataLength != left)) return kErrorPacketNotAcceptable;
  inbound.insert(inbound.end(), data, data + dataLength);
  if (!more) {
    receiving = false;
    *complete = true;
  }
  return 0;
}

// Handles one call in a fixed order: the success flag in the input, then Success and Failure
// packets, then incoming fragments, then acknowledgements of our own fragments, and last a whole
// message, which goes through Dispatch and SendReply.
uint32_t EapSession::MakeMessage(PPP_EAP_PACKET *received_, PPP_EAP_PACKET *reply,
                                 uint32_t replySize, PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input) {
  if (input) {
    if (input->fAuthenticator != authenticator) {
      Log("%s", "Both authenticator and authenticatee in same session.");
      return kErrorInvalidParameter;
    }
    // Success can also arrive as a flag without a packet, and it has to meet the same conditions
    // as a Success packet.
    if (input->fSuccessPacketReceived) {
      if (sessionFailed) return kErrorPacketNotAcceptable;
      if (!output) return 0;
      // Success is only believed once the server's Finished was verified.
      if (!handshakeFinished || state < 2) {
        Log("%s", "Authcore: EAP-SUCCESS packet is not acceptable in this phase");
        return kErrorPacketNotAcceptable;
      }
      // The memset also clears the structure's own size member, so it is saved first and put back.
      uint32_t size = output->dwSizeInBytes;
      memset(output, 0, sizeof(*output));
      output->dwSizeInBytes = size;
      Complete(true, output);
      Log("%s", "Authcore: fSuccessPacketReceived flag was set.");
      return 0;
    }
  }
  if (!output) {
    Log("%s", "Authcore: No EAP output.");
    return kErrorInvalidParameter;
  }
  if (!received_) {
    if (!input || !input->fDataReceivedFromInteractiveUI) return kErrorInvalidParameter;
    if (!waitingForInteractive) {
      output->Action = kEapActionNone;
      output->dwAuthResultCode = 0;
      return 0;
    }
    return kErrorInvalidParameter;
  }
  uint32_t size = output->dwSizeInBytes;
  memset(output, 0, sizeof(*output));
  output->dwSizeInBytes = size;
  // The EAP length field has 16 bits, so a longer reply could not state its own length.
  if (replySize > 65535) replySize = 65535;
  if (!reply) return kErrorInvalidParameter;

  if (tls) {
    // Taken before any of this packet is processed, so the saved sequence number and decryptor are
    // those from before its records.
    memcpy(savedReadSequence, tls->read_sequence_number, 8);
    if (tls->read_cipher && !TlsBackupDecryptor(tls)) return kErrorSaveDecryptor;
  }

  const uint8_t *packet = reinterpret_cast<const uint8_t *>(received_);
  uint32_t length = byteorder::GetBe16(packet + 2);
  // An EAP response must repeat the identifier of its request; WriteNextPiece and the fragment
  // acknowledgement below both use this value.
  currentIdentifier = received_->Id;
  uint8_t code = received_->Code;
  // Codes 3 and 4 are EAP Success and Failure. They are handled before the length test because
  // such packets are only 4 bytes long and have no type or flags byte.
  if (code == 3 || code == 4) {
    bool success = code == 3;
    bool accepted = Method().acceptsResult(success, state);
    // EAP-Success counts only after the server's Finished was verified.
    if (success && !handshakeFinished) accepted = false;
    if (!accepted) {
      Log("%s", success ? "Authcore: EAP-SUCCESS packet is not acceptable in this phase"
                        : "Authcore: EAP-FAILURE packet is not acceptable in this phase");
      return kErrorPacketNotAcceptable;
    }
    if (success && sessionFailed) return kErrorPacketNotAcceptable;
    return Complete(success, output);
  }
  if (code != 1 || length < 6) return kErrorPacketNotAcceptable;
  if (sessionFailed) return kErrorPacketNotAcceptable;
  uint8_t type = packet[4];
  if (type != eapType && type != 1) {
    Log("%s", "Authcore: EAP type has changed");
    return kErrorInvalidParameter;
  }
  uint8_t flags = packet[5];

  // The last fragment has no more flag, so receiving is what routes it here. The test precedes the
  // acknowledgement branch, so a fragment is never taken for an acknowledgement.
  if (type != 1 && (receiving || (flags & kEapTlsFlagMore))) {
    bool complete = false;
    uint32_t rc = Reassemble(packet, length, &complete);
    if (rc != 0) return rc;
    if (!complete) {
      // A response with no data and no flags acknowledges the fragment and asks for the next.
      if (replySize < 6) return kErrorBufferTooSmall;
      uint8_t *out = reinterpret_cast<uint8_t *>(reply);
      out[0] = 2;
      out[1] = currentIdentifier;
      out[2] = 0;
      out[3] = 6;
      out[4] = static_cast<uint8_t>(eapType);
      out[5] = 0;
      output->Action = kEapActionSend;
      output->dwAuthResultCode = 0;
      return 0;
    }
    std::vector<uint8_t> message;
    // The swap leaves inbound empty for the next message, while the local vector keeps the data
    // alive through Dispatch. The flags passed on are those of the last fragment.
    message.swap(inbound);
    rc = Dispatch(message.data(), static_cast<uint32_t>(message.size()), flags, input, output);
    return rc != 0 ? rc : SendReply(reply, replySize, output);
  }

  if (sending) {
    // Two forms count as an acknowledgement: a bare 6-byte request, or a 10-byte one whose length
    // field is zero. The version bits are ignored, and anything else is refused while pieces are
    // outstanding.
    bool ack = (length == 6 && !(flags & (kEapTlsFlagLength | kEapTlsFlagMore | kEapTlsFlagStart))) ||
               (length == 10 && (flags & (kEapTlsFlagLength | kEapTlsFlagMore | kEapTlsFlagStart)) ==
                                    kEapTlsFlagLength &&
                byteorder::GetBe32(packet + 6) == 0);
    if (!ack) return kErrorPacketNotAcceptable;
    return WriteNextPiece(reply, replySize, output);
  }

  const uint8_t *data;
  uint32_t dataLength;
  // A Start request may be empty: a length of 6 gives no data and is still dispatched.
  if (flags & kEapTlsFlagStart) {
    data = packet + 6;
    dataLength = length - 6;
  } else {
    uint32_t offset = 6;
    if (flags & kEapTlsFlagLength) {
      // In an unfragmented message the length field must match the data present: a packet of 110
      // bytes has to announce 100.
      if (length < 10 || byteorder::GetBe32(packet + 6) != length - 10) return kErrorPacketNotAcceptable;
      offset = 10;
    }
    if (length <= offset) return kErrorPacketNotAcceptable;
    data = packet + offset;
    dataLength = length - offset;
  }
  uint32_t rc = Dispatch(data, dataLength, flags, input, output);
  if (rc != 0) return rc;
  return SendReply(reply, replySize, output);
}

// The action is changed only after WriteNextPiece has succeeded, because that call sets it to a
// plain send. An alert normally ends the conversation with this reply; in a failed session it is
// just sent, leaving room for the server's Failure packet.
uint32_t EapSession::SendReply(PPP_EAP_PACKET *reply, uint32_t replySize, PPP_EAP_OUTPUT *output) {
  uint32_t rc = WriteNextPiece(reply, replySize, output);
  if (rc == 0 && alertQueued) output->Action = sessionFailed ? kEapActionSend : kEapActionSendAndDone;
  alertQueued = false;
  return rc;
}

// Runs the state's step on a complete received message; 0 when a reply is queued.
uint32_t EapSession::Dispatch(const uint8_t *data, uint32_t dataLength, uint8_t flags,
                              PPP_EAP_INPUT *input, PPP_EAP_OUTPUT *output) {
  SetReceived(data, dataLength);
  // A null buffer is an error only when there was data to copy, since an empty Start has none.
  if (dataLength && !received) return kErrorNotEnoughMemory;
  uint32_t rc = 0;
  alertQueued = false;
  switch (state) {
    case 0:
      if (!(flags & kEapTlsFlagStart)) {
        rc = kErrorPacketNotAcceptable;
        break;
      }
      // The version is settled by the Start request and then goes into the flags of each reply
      // that WriteNextPiece builds.
      versionBits = Method().versionBits(flags);
      if (BeginTlsHandshake() != kTlsOutcomeContinue) {
        rc = kErrorClientHello;
        break;
      }
      state = 1;
      break;
    case 1: {
      uint32_t outcome = ContinueTlsHandshake(input, output);
      if (outcome == kTlsOutcomeFinished) {
        // The state moves on before the method's check runs, so it stays at 2 even when that check
        // returns an error.
        state = 2;
        rc = Method().handshakeFinished(*this);
        if (rc != 0) break;
        rc = ReplyAfterHandshake(input);
      } else if (outcome == kTlsOutcomeContinue) {
        rc = 0;
      } else if (outcome == kTlsOutcomeAlertQueued && outgoingLength) {
        // The queued alert is the reply; it ends the conversation unless the session failed.
        alertQueued = true;
        rc = 0;
      } else {
        rc = outcome;
      }
      break;
    }
    // One request after the handshake is left to the method. Only a 0 result moves to state 3;
    // after an error the state is unchanged.
    case 2:
      rc = Method().afterHandshake(*this, input);
      if (rc == 0) state = 3;
      break;
    case 3:
      rc = kErrorRequestAfterPhase2;
      break;
    default:
      rc = kErrorBadState;
      break;
  }
  // Each case leaves by break, never by return, so that this release of the received copy is
  // always reached.
  free(received);
  received = nullptr;
  receivedLength = 0;
  return rc;
}

// Clears the caller's pointer first, so any later failure leaves it null. On success the caller
// owns the session, stored as an AuthcoreHandler pointer; code turning the void pointer back must
// cast to that type, not straight to EapSession.
uint32_t RasEapCustomBegin(void **session, PPP_EAP_INPUT *input, uint32_t type) {
  if (session) *session = nullptr;
  if (!input || !session) return kErrorInvalidParameter;
  auto *created = new (std::nothrow) EapSession;
  if (!created) return kErrorNotEnoughMemory;
  uint32_t rc = created->Begin(input, type);
  if (rc != 0) {
    created->End();
    delete created;
    return rc;
  }
  *session = static_cast<AuthcoreHandler *>(created);
  return 0;
}
