// The EAP method tables by type.
#include <iterator>

#include "authcore/EapMethod.h"
#include "authcore/EapSession.h"

// Supplies the neutral operations that outer method entries can share, and finds an entry by EAP
// type with a search through a fixed list.
uint32_t EapBeginNothingMore(EapSession &, const uint8_t *) { return 0; }

uint8_t EapVersionZero(uint8_t) { return 0; }

uint32_t EapHandshakeFinishedNothingToCheck(EapSession &) { return 0; }

// Refuses with an error, so a method with an inner phase needs its own operation.
uint32_t EapNoRequestAfterHandshake(EapSession &, PPP_EAP_INPUT *) { return kErrorUnknownTypeAfterHandshake; }

const EapOuterMethod *FindOuterMethod(uint32_t type) {
  static const EapOuterMethod *const kMethods[] = {&kEapTlsMethod, &kEapTtlsMethod, &kEapPeapMethod,
                                                   &kEapFastMethod};
  for (const EapOuterMethod *m : kMethods)
    if (m->type == type) return m;
  return nullptr;
}

const EapInnerMethod *FindInnerMethod(uint32_t type) {
  // An inner method missing from this list cannot be found by type.
  static const EapInnerMethod *const kMethods[] = {&kEapMd5Method, &kEapGtcMethod, &kEapMsChapV2Method};
  for (const EapInnerMethod *m : kMethods)
    if (m->type == type) return m;
  return nullptr;
}
