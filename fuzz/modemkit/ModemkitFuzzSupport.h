// What the modemkit targets share: the card identity (and the capabilities filled from it) that a
// reply or log packet is read against.
#pragma once

#include <cstdint>

#include "modemkit/Diag_Loader.h"

namespace modemkitfuzz {

// Card models, firmware levels, build bases and carriers the readers tell apart.
inline void setCardIdentity(uint8_t selector) {
  static const uint8_t kModels[] = {153, 172, 160, 181, 190, 200, 150, 0};
  Card().identity.model = kModels[selector & 7];
  Card().identity.firmware = (selector & 8) ? 150 : 120;
  Card().identity.build_base = (selector & 16) ? 1 : 0;
  Card().identity.carrier = (selector >> 5) & 3;
  Card().fill_capabilities();
}

}  // namespace modemkitfuzz
