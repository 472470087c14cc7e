#pragma once
// The test every loader of code applies before dlopen: code that others could have replaced is not
// loaded. A file, or its folder, that belongs to someone other than root or the current user, is
// writable by anyone, or is writable by a group other than the user's own or root's fails.

#include <string>

#include "foundation/Files.h"

namespace fnd {

Status checkLoadable(const std::string& file);

}  // namespace fnd
