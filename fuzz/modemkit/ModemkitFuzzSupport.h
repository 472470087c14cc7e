// What the modemkit targets share: quiet protocol seconds and the model globals a reply or log
// packet is read against.
#pragma once

#include <cstdint>

#include "modemkit/Diag_Loader.h"

namespace modemkitfuzz {

// Card models and firmware levels the readers tell apart.
inline void setCardIdentity(uint8_t selector) {
  static const uint8_t kModels[] = {153, 172, 160, 181, 190, 200, 150, 0};
  g_MobModel = kModels[selector & 7];
  g_dwFWVersion = (selector & 8) ? 150 : 120;
  g_buildBase = (selector & 16) ? 1 : 0;
  g_eCarrier = (selector >> 5) & 3;
}

}  // namespace modemkitfuzz
