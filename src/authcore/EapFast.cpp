// EAP-FAST (type 43): Begin loads the PAC store from the connection data; the tunnel's inner
// conversation needs the inner method library, which this framework does not load, so Begin then
// refuses the session. Version 1.
#include <new>

#include "authcore/EapFastTlv.h"
#include "authcore/EapMethod.h"
#include "authcore/EapSession.h"
#include "authcore/Log.h"
#include "authcore/PacStore.h"
#include "authcore/UserData.h"

namespace {

uint32_t Begin(EapSession &session, const uint8_t *connectionData) {
  session.pacStore.reset(new (std::nothrow) PACManager);
  if (!session.pacStore) return kErrorNotEnoughMemory;
  uint32_t pacLength = 0;
  unsigned char *pacBytes = nullptr;
  if (FindTlvInConnectionData(connectionData, kConnTlvPacStore, &pacLength, &pacBytes) != 0 ||
      !session.pacStore->InitData(pacBytes, pacLength)) {
    Log("%s", "EapFast: Cannot init PACManager data.");
    session.pacFound = false;
  }
  session.currentPac = new (std::nothrow) PacTLV;
  if (!session.currentPac) return kErrorNotEnoughMemory;
  Log("%s", "EapFast: Unable to load inner library.");
  return kErrorFastInner;
}

uint8_t VersionBits(uint8_t) { return 1; }

}  // namespace

const EapOuterMethod kEapFastMethod = {
    43, authcore_table::RasEapFastBegin, Begin, VersionBits, EapSession::AcceptsResultAfterHandshake,
    EapHandshakeFinishedNothingToCheck, EapNoRequestAfterHandshake, nullptr, false,
};

namespace authcore_table {
uint32_t RasEapFastBegin(void **session, PPP_EAP_INPUT *input) {
  return RasEapCustomBegin(session, input, 43);
}
}  // namespace authcore_table
