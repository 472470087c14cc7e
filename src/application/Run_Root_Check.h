#pragma once
// The check airdeck makes before it starts: the privileged helper's socket below the run root
// (AIRDECK_ROOT) must fit the length a Unix socket path can have, or every request to the helper
// would fail later without saying why.

#include <optional>
#include <string>

namespace application {

// Nullopt when the helper's socket for `bundle_ID` can be reached; otherwise the message that
// says why the program does not start and what to change.
std::optional<std::string> Helper_Socket_Path_Problem(const std::string& bundle_ID);

}  // namespace application
