// PEAP (type 25): the tunnel's inner EAP conversation needs the inner method library, which this
// framework does not load, so Begin refuses the session; the version comes from the Start flags.
#include "authcore/EapMethod.h"
#include "authcore/EapSession.h"
#include "authcore/Log.h"

namespace {

uint32_t Begin(EapSession &, const uint8_t *) {
  Log("%s", "EapPeap: Unable to load inner library.");
  return kErrorPeapInner;
}

uint8_t VersionBits(uint8_t startFlags) { return startFlags & kEapTlsVersionMask; }

}  // namespace

const EapOuterMethod kEapPeapMethod = {
    25, authcore_table::RasEapPeapBegin, Begin, VersionBits, EapSession::AcceptsResultAfterHandshake,
    EapHandshakeFinishedNothingToCheck, EapNoRequestAfterHandshake, "client EAP encryption", false,
};

namespace authcore_table {
uint32_t RasEapPeapBegin(void **session, PPP_EAP_INPUT *input) {
  return RasEapCustomBegin(session, input, 25);
}
}  // namespace authcore_table
