// The EAP method tables: for each EAP type, the operations that set its method apart.
//
// Outer methods (EAP-TLS 13, EAP-TTLS 21, PEAP 25, EAP-FAST 43) share one session (EapSession: the
// EAP-TLS framing, fragments and states) and one TLS tunnel (AuthcoreHandler); an entry holds what
// differs between them, and each method's entry lives in a file of its own (EapTls.cpp,
// EapTtls.cpp, EapPeap.cpp, EapFast.cpp).
//
// Inner methods (EAP-MD5 4, GTC 6, EAP-MS-CHAPv2 26) are whole methods behind the framework's entry
// points; an entry holds those entry points (EapMd5.cpp, EapGtc.cpp, EapMsChapV2.cpp).
#pragma once

#include <cstdint>

#include "authcore/EapInterface.h"

class EapSession;

struct EapOuterMethod {
  uint32_t type;
  // The framework's Begin entry point for the type.
  RasEapBeginFunction rasBegin;
  // The method's part of Begin, once the blobs were checked, with the session's connection data
  // (which the session has not yet taken over): 0 to go on with the TLS set-up, else the error
  // that refuses the session.
  uint32_t (*begin)(EapSession &session, const uint8_t *connectionData);
  // The version bits of every reply, from the flags of the server's Start.
  uint8_t (*versionBits)(uint8_t startFlags);
  // Whether an EAP-Success (success) or EAP-Failure is acceptable in the session state; the
  // session itself also refuses a Success before the server's Finished was verified.
  bool (*acceptsResult)(bool success, uint32_t state);
  // Once the handshake finished (state 2): 0 to let the reply go, else the error that ends the
  // session.
  uint32_t (*handshakeFinished)(EapSession &session);
  // A request in state 2: 0 when its reply is queued (the session moves to state 3), else the
  // error.
  uint32_t (*afterHandshake)(EapSession &session, PPP_EAP_INPUT *input);
  // The PRF label of the method keys; null when the method derives none.
  const char *keyLabel;
  // Whether the reply after a full handshake without a client certificate opens an inner phase.
  bool innerPhaseAfterHandshake;
};

// Operations that several outer methods share: nothing to add at Begin, version 0, nothing to check
// once the handshake finished, no request expected after the handshake.
uint32_t EapBeginNothingMore(EapSession &session, const uint8_t *connectionData);
uint8_t EapVersionZero(uint8_t startFlags);
uint32_t EapHandshakeFinishedNothingToCheck(EapSession &session);
uint32_t EapNoRequestAfterHandshake(EapSession &session, PPP_EAP_INPUT *input);

// The outer method of `type`; null for a type the framework does not offer.
const EapOuterMethod *FindOuterMethod(uint32_t type);

extern const EapOuterMethod kEapTlsMethod;
extern const EapOuterMethod kEapTtlsMethod;
extern const EapOuterMethod kEapPeapMethod;
extern const EapOuterMethod kEapFastMethod;

struct EapInnerMethod {
  uint32_t type;
  RasEapBeginFunction begin;
  RasEapEndFunction end;
  RasEapMakeMessageFunction makeMessage;
};

// The inner method of `type`; null for a type that is not one.
const EapInnerMethod *FindInnerMethod(uint32_t type);

extern const EapInnerMethod kEapMd5Method;
extern const EapInnerMethod kEapGtcMethod;
extern const EapInnerMethod kEapMsChapV2Method;
