#pragma once
// The certificate authority of the simulated world's configuration server: made once in its folder
// (ca.pem, and server.pem / server.key for 127.0.0.1 and localhost, signed by it), all files 0600
// in a 0700 folder; later starts reuse them. The client trusts ca.pem through a setting, so TLS
// verification stays on against the simulated server.

#include <string>

namespace sim::ccs {

struct Simulated_CCS_Authority {
  std::string folder;
  std::string caPath() const { return folder + "/ca.pem"; }
  std::string certificatePath() const { return folder + "/server.pem"; }
  std::string keyPath() const { return folder + "/server.key"; }

  // Makes the folder and the files when missing; false with `error` when they cannot be made.
  static bool Ensure(const std::string& folder, Simulated_CCS_Authority* authority, std::string* error);
};

}  // namespace sim::ccs
