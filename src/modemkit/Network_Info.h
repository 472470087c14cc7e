// The network picture of the card: service, signal, roaming and channels from the status
// snapshot, the NAM's CDMA channels and the status record; and the signal bars drawn from it.
#pragma once

#include <cstdint>

#include "modemkit/Diag_Loader.h"

struct Network_Info {
  uint32_t service_state;
  uint16_t quality_1x;
  uint16_t signal_1x;
  uint16_t quality_hdr;
  uint16_t signal_hdr;
  uint32_t roaming;
  uint8_t dormant;
  uint8_t hdr_flag;
  uint8_t reserved;
  uint8_t hdr_service;
  uint32_t primary_channels[2];
  uint32_t secondary_channels[2];
  uint32_t status_word1;
  uint16_t status_word2;
  uint16_t status_word3;
};

Modemkit_Status GetNetworkInfo(Network_Info* info);
// The bars (0 .. bars - 1, or -1 without service) of the stronger of the two networks.
Modemkit_Status Get_Bars(int bars, int* out);
