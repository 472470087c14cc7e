#pragma once
// What tests ask of the simulated WiMAX network's RADIUS server from outside: the simulated modem's
// EAP-Response/Identity for a first exchange, and the hostapd processes that serve a folder.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Subprocess.h"

namespace sim::wimax::testing {

// The simulated modem's network access identifier.
inline const std::string kModem_Nai = "001DE1102030@sim";

// EAP-Response/Identity (identifier 1) for `nai`.
inline std::vector<uint8_t> Identity_Response(const std::string& nai = kModem_Nai) {
  std::vector<uint8_t> eap = {2, 1, 0, static_cast<uint8_t>(nai.size() + 5), 1};
  eap.insert(eap.end(), nai.begin(), nai.end());
  return eap;
}

// The hostapd processes started with the configuration in `folder`.
inline std::vector<pid_t> Hostapds_Of(const std::string& folder) {
  return testsupport::processesWhoseCommandLineHolds(folder + "/hostapd.conf");
}

}  // namespace sim::wimax::testing
