#pragma once
// The client half of the helper-tool kit: defining the commands' rights, sending a request to the
// privileged helper tool, diagnosing why a request could not be delivered and repairing the
// tool's installation. HelperToolKit is the interface the helper-tool client uses; the Linux
// implementation talks to privhelper's socket and runs the install tool as root (directly when
// already root, else through pkexec at its absolute path).

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Value.h"
#include "privhelper/CommandSet.h"

namespace devices {

// The caller's authorization. On Linux the helper tool identifies its peer by the socket's peer
// credentials, so this carries nothing the tool relies on; it is made and freed by the caller.
struct HelperAuthorization {
  bool interactionAllowed = true;
};
using AuthorizationRef = HelperAuthorization*;

// Failure codes of diagnoseFailure.
enum BASFailCode : std::uint32_t {
  kBASFailUnknown = 0,
  kBASFailDisabled = 1,
  kBASFailPartiallyInstalled = 2,
  kBASFailNotInstalled = 3,
};

class HelperToolKit {
 public:
  virtual ~HelperToolKit() = default;
  virtual std::int32_t setDefaultRules(AuthorizationRef rights, const privhelper::BASCommandSpec* commands,
                                       const std::string& bundleID, const std::string& promptsTable) = 0;
  // 0 with the tool's reply, -128 when the user cancelled the authorization, another status
  // otherwise.
  virtual std::int32_t executeRequestInHelperTool(AuthorizationRef rights, const privhelper::BASCommandSpec* commands,
                                                  const std::string& bundleID, const fnd::Value& request,
                                                  fnd::Value& reply) = 0;
  virtual std::uint32_t diagnoseFailure(AuthorizationRef rights, const std::string& bundleID) = 0;
  // 0 when the tool is installed and its job loaded.
  virtual std::int32_t fixFailure(AuthorizationRef rights, const std::string& bundleID,
                                  const std::string& installToolName, const std::string& helperToolName,
                                  std::uint32_t failCode) = 0;

  // The reply's error: the kit's error key as a number; -4960 when it is missing or not a number.
  static std::int32_t getErrorFromResponse(const fnd::Value& reply);

  // The Linux kit. `socketPath` empty: Paths::helperSocket(bundle id).
  static std::shared_ptr<HelperToolKit> linuxKit(std::string socketPath = {});
};

}  // namespace devices
