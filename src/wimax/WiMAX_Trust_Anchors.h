#pragma once
// Where the server certificates of the WiMAX network are judged from: the trust anchors handed to
// the EAP framework and used by the certificate model's trust evaluation.
//
// The user default "WiMAX Server CA Locations" (a path, or an array of paths, each a CA file or a
// folder of CA files, PEM or DER) names them; without it the system's CA folder and the carrier CA
// folder shipped in the application's resources ("CarrierCA") are used. The simulated device world
// adds its network's CA with addSimulatedWorldAnchor; nothing else does.
//
// Anchors only ever come from the locations named: a configured location that is missing,
// unreadable or holds no certificate gives none (and is logged), and a setting that is neither a
// path nor a list of paths names no location at all. With no anchor, every server certificate
// fails its trust check; nothing falls back to a wider set.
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
  static constexpr const char* kCarrierCAFolder = "CarrierCA";

  // The configured locations, or the defaults, followed by the simulated world's anchors.
  static std::vector<std::string> locations();
  // The anchor certificates (DER) of every location. `problems`, when given, receives one log line
  // for a malformed setting and for each configured location that gave no certificate.
  static std::vector<fnd::Bytes> certificates(std::vector<std::string>* problems = nullptr);
  // Replaces the framework's anchors with certificates() (clearing them first, so a failed load
  // leaves none); logs the problems and, when no anchor is left, that server certificates will not
  // be trusted. The number handed over.
  static size_t installIntoAuthcore();

  static void addSimulatedWorldAnchor(const std::string& path);
  static void clearSimulatedWorldAnchors();
};

}  // namespace wimax
