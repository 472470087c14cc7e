// One EAP peer session of an outer TLS-based method (EAP-TLS 13, EAP-TTLS 21, PEAP 25, EAP-FAST
// 43): Begin, the EAP-TLS style framing of every packet (flags, length field, fragments and
// acknowledgements), the session states, completion through PPP_EAP_OUTPUT and End. The TLS work
// itself is the handshake driver of AuthcoreHandler; what sets one method apart from the others is
// its entry in the outer method table (EapMethod.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "authcore/AuthcoreHandler.h"
#include "authcore/EapInterface.h"

class PACManager;
class PacTLV;
struct EapOuterMethod;

// Session results of the framework's own numbering.
enum : uint32_t {
  kErrorRequestAfterPhase2 = 10,
  kErrorNotSupported = 50,
  kErrorBufferTooSmall = 234,
  kErrorPacketNotAcceptable = 722,
  kErrorNoClientCertificate = 798,
  kErrorTlsContext = 2361,
  kErrorSaveDecryptor = 2364,
  kErrorClientHello = 2366,
  kErrorUnknownTypeAfterHandshake = 2368,
  kErrorRequestInTlsState2 = 2373,
  kErrorPhase2Failed = 2374,
  kErrorBadState = 2376,
  kErrorFirstFragmentWithoutMore = 2377,
  kErrorFragmentWhilePending = 2378,
  kErrorFastInner = 2380,
  kErrorTtlsMsChapV2Inner = 2381,
  kErrorTtlsMd5Inner = 2382,
  kErrorTtlsGtcInner = 2383,
  kErrorPeapInner = 2384,
  kErrorFragmentCount = 2386,
};

// EAP-TLS style flags.
enum : uint8_t {
  kEapTlsFlagLength = 0x80,
  kEapTlsFlagMore = 0x40,
  kEapTlsFlagStart = 0x20,
  kEapTlsVersionMask = 0x03,
};

// The largest TLS message a server may announce in a fragmented flight.
constexpr uint32_t kMaxReassembledMessage = 1u << 20;

class EapSession : public AuthcoreHandler {
public:
  EapSession();
  ~EapSession();

  uint32_t Begin(PPP_EAP_INPUT *input, uint32_t type);
  uint32_t MakeMessage(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply, uint32_t replySize,
                       PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input);
  uint32_t End();

  static const char *GetTlvName(uint32_t type);
  static EapSession *From(void *session) {
    return static_cast<EapSession *>(static_cast<AuthcoreHandler *>(session));
  }

  // 0 awaiting Start, 1 handshake running, 2 handshake finished (TTLS: phase 2), 3 phase 2 done.
  uint32_t state = 0;
  uint32_t inputFlags = 0;
  uint8_t initialIdentifier = 0;
  uint32_t authenticator = 0;
  uint8_t currentIdentifier = 0;
  uint8_t versionBits = 0;
  bool receiving = false;
  std::vector<uint8_t> inbound;  // reassembly buffer
  uint32_t inboundTotal = 0;
  bool waitingForInteractive = false;
  uint32_t innerType = 0;
  std::unique_ptr<PACManager> pacStore;
  PacTLV *currentPac = nullptr;
  bool pacFound = false;

  // Whether the connection data asks for the server to be verified.
  bool TunnelVerified() const;
  // The result rule of the methods without an inner phase: a Success once the handshake is done, a
  // Failure at any time.
  static bool AcceptsResultAfterHandshake(bool success, uint32_t state);

private:
  uint32_t Complete(bool success, PPP_EAP_OUTPUT *output);
  uint32_t SendReply(PPP_EAP_PACKET *reply, uint32_t replySize, PPP_EAP_OUTPUT *output);
  uint32_t WriteNextPiece(PPP_EAP_PACKET *reply, uint32_t replySize, PPP_EAP_OUTPUT *output);
  uint32_t Reassemble(const uint8_t *packet, uint32_t length, bool *complete);
  uint32_t Dispatch(const uint8_t *data, uint32_t dataLength, uint8_t flags, PPP_EAP_INPUT *input,
                    PPP_EAP_OUTPUT *output);
  void ReleaseIdentity();
  // The session's method: the one Begin found, else the one of the TLS context's type.
  const EapOuterMethod &Method() const;

  const EapOuterMethod *method = nullptr;

  wchar_t *identity = nullptr;
  wchar_t *password = nullptr;
  std::vector<uint8_t> innerBuffers[2];
  uint8_t savedReadSequence[8] = {};
  bool alertQueued = false;
};

// Puts a blob into the output (sizes as the blob's TLV list implies).
void SaveUserData(PPP_EAP_OUTPUT *output, uint8_t *userData);
void SaveConnectionData(PPP_EAP_OUTPUT *output, uint8_t *connectionData);
// Sum of the value lengths of an attribute list up to its terminator.
uint32_t CalculateAttributesLength(const RAS_AUTH_ATTRIBUTE *list);
// The method-table begin: creates and begins a session of the type; null on failure.
uint32_t RasEapCustomBegin(void **session, PPP_EAP_INPUT *input, uint32_t type);
