// EAP-TTLS (type 21): after the handshake the tunnel carries the inner method (phase 2, the AVPs of
// AuthcoreHandler), chosen by the connection data's inner selector. The EAP inner methods are not
// loaded into the tunnel, so their selectors refuse the session at Begin; PAP, CHAP and MS-CHAP(v2)
// travel as attributes.
#include "authcore/EapMethod.h"
#include "authcore/EapSession.h"
#include "authcore/ByteOrder.h"
#include "authcore/Log.h"
#include "authcore/UserData.h"

namespace {

uint32_t Begin(EapSession &, const uint8_t *connectionData) {
  uint32_t selector = byteorder::GetLe32(connectionData + kConnInnerSelectorOffset);
  if (selector == kTtlsMsChapV2 || selector == kTtlsEapMsChapV2) {
    Log("%s", "Authcore: Unable to load EAP-MS-CHAPv2 library.");
    return kErrorTtlsMsChapV2Inner;
  }
  if (selector == kTtlsEapMd5) {
    Log("%s", "Authcore: Unable to load EAP-MD5 library.");
    return kErrorTtlsMd5Inner;
  }
  if (selector == kTtlsEapGtc || selector == kTtlsOtp) {
    Log("%s", "Authcore: Unable to load EAP-GTC library.");
    return kErrorTtlsGtcInner;
  }
  return 0;
}

// Success once the tunnel is up (phase 2 sent or done); Failure at any time but mid-handshake.
bool AcceptsResult(bool success, uint32_t state) { return success ? (state == 2 || state == 3) : (state != 1); }

// A password in clear text travels only through a tunnel whose server was verified.
uint32_t HandshakeFinished(EapSession &session) {
  if (!session.clientCertificateSent && !(session.tls && session.tls->session_resumed) &&
      byteorder::GetLe32(session.connectionData + kConnInnerSelectorOffset) == kTtlsPap &&
      !session.TunnelVerified()) {
    Log("%s", "EapTtls: refusing to send a clear-text password through an unverified tunnel");
    session.ClearOutgoing();
    return kErrorServerCertificateNotAccepted;
  }
  return 0;
}

uint32_t AfterHandshake(EapSession &session, PPP_EAP_INPUT *input) {
  uint32_t phase2 = session.ContinuePhase2Negotiation(input);
  if (phase2 != 0) {
    Log("EapTtls: ContinuePhase2Negotioation() returned error = %d", static_cast<int>(phase2));
    return kErrorPhase2Failed;
  }
  session.ClearOutgoing();
  return 0;
}

}  // namespace

const EapOuterMethod kEapTtlsMethod = {
    21, authcore_table::RasEapTtlsBegin, Begin, EapVersionZero, AcceptsResult,
    HandshakeFinished, AfterHandshake, "ttls keying material", true,
};

namespace authcore_table {
uint32_t RasEapTtlsBegin(void **session, PPP_EAP_INPUT *input) {
  return RasEapCustomBegin(session, input, 21);
}
}  // namespace authcore_table
