#pragma once
// The system's check of an installer package's signature, on Linux: a detached OpenPGP signature
// (the package's name followed by ".sig", beside it) verified with gpgv against one keyring file,
// the signing identity the edition trusts. gpgv reads no other keyring, no agent and no
// configuration; the signature must be good and made by a key of that keyring.
//
// The shipped keyring is kShipped_Keyring below the machine root (platform::Paths::root()); the
// program names it through its setting `Update_Package_Signer_Identity`, whose value is that path.

#include <string>

namespace platform {

class Package_Signature {
 public:
  static constexpr const char* kShipped_Keyring = "/usr/share/airdeck/update-signer.gpg";
  static constexpr const char* kGpgv = "/usr/bin/gpgv";

  // The detached signature of `package`: "<package>.sig".
  static std::string Signature_Path_Of(const std::string& package) { return package + ".sig"; }

  // Whether `signature` is a good signature of `package` by a key of `keyring`; otherwise false
  // with a one-line reason in `why` (no keyring, no signature, not signed by the keyring's keys).
  static bool Verify(const std::string& package, const std::string& signature, const std::string& keyring,
                     std::string* why);
};

}  // namespace platform
