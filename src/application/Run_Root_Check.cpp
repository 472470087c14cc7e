/*
 * Measures the helper's socket path for a bundle ID against the platform's limit and returns
 * either nothing or a finished message.
 */
#include "application/Run_Root_Check.h"

#include <fmt/format.h>

#include "platform/Paths.h"

namespace application {

std::optional<std::string> Helper_Socket_Path_Problem(const std::string& bundle_ID) {
  const std::string socket = platform::Paths::helperSocket(bundle_ID);
  // A path of exactly the limit still passes; one byte more gives the message.
  if (socket.size() <= platform::Paths::kMaxSocketPathLength) return std::nullopt;
  return fmt::format(
      "the run root is too deep: the helper's socket path {} has {} bytes, more than the {} a Unix socket "
      "path can hold; choose a shorter AIRDECK_ROOT",
      socket, socket.size(), platform::Paths::kMaxSocketPathLength);
}

}  // namespace application
