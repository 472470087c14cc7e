#pragma once
// The update signer of the simulated world's configuration server: an OpenPGP key made with gpg
// at its first start, kept in the server's folder (update-signer.key, the secret key, 0600) with
// its public keyring (update-signer.gpg, the file the client's `Update_Package_Signer_Identity`
// names); later starts reuse them. It signs the full-update packages the server offers with
// detached signatures. gpg works in a private home folder made for each call and removed after it
// (its agent stopped), so nothing of it stays running.

#include <optional>
#include <string>

#include "foundation/Bytes.h"

namespace sim::ccs {

struct Simulated_CCS_Update_Signer {
  std::string folder;
  std::string keyringPath() const { return folder + "/update-signer.gpg"; }
  std::string secretKeyPath() const { return folder + "/update-signer.key"; }

  // Makes the key in `folder` when missing; false with `error` when it cannot be made.
  static bool Ensure(const std::string& folder, Simulated_CCS_Update_Signer* signer, std::string* error);
  // The detached signature of `payload`; nullopt when gpg cannot sign.
  std::optional<fnd::Bytes> Sign(const fnd::Bytes& payload, std::string* error = nullptr) const;
};

}  // namespace sim::ccs
