#pragma once
// Where the server certificates of the WiMAX network are judged from: the trust anchors handed to
// the EAP framework and used by the certificate model's trust evaluation.
//
// The user default "WiMAX Server CA Locations" (a path, or an array of paths, each a CA file or a
// folder of CA files) names them; without it the system's CA folder and the carrier CA folder
// shipped in the application's resources ("CarrierCA") are used. The simulated device world adds
// its network's CA with addSimulatedWorldAnchor; nothing else does.
//
// Thread-safe.

#include <string>
#include <vector>

#include "foundation/Bytes.h"

namespace wimax {

class WiMAX_Trust_Anchors {
 public:
  static constexpr const char* kLocationsKey = "WiMAX Server CA Locations";
  static constexpr const char* kSystemCAFolder = "/etc/ssl/certs";

  // The configured locations, or the defaults, followed by the simulated world's anchors.
  static std::vector<std::string> locations();
  // The anchor certificates (DER) of every location.
  static std::vector<fnd::Bytes> certificates();
  // Replaces the framework's anchors with certificates(); the number handed over.
  static size_t installIntoAuthcore();

  static void addSimulatedWorldAnchor(const std::string& path);
  static void clearSimulatedWorldAnchors();
};

}  // namespace wimax
