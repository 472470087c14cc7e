// EAP-TLS (type 13): the TLS handshake is the whole method; the client certificate is required and
// a request after the handshake is refused.
#include "authcore/EapMethod.h"
#include "authcore/EapSession.h"

namespace {

uint32_t AfterHandshake(EapSession &, PPP_EAP_INPUT *) { return kErrorRequestInTlsState2; }

}  // namespace

const EapOuterMethod kEapTlsMethod = {
    13, authcore_table::RasAuthcoreBegin, EapBeginNothingMore, EapVersionZero,
    EapSession::AcceptsResultAfterHandshake, EapHandshakeFinishedNothingToCheck, AfterHandshake,
    "client EAP encryption", false,
};

namespace authcore_table {
uint32_t RasAuthcoreBegin(void **session, PPP_EAP_INPUT *input) {
  return RasEapCustomBegin(session, input, 13);
}
}  // namespace authcore_table
