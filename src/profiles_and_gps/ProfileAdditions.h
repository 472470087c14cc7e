#pragma once
// `isTrue` (the string additions `ProfileAdditions`): the flag rule used wherever a profile flag is
// read loosely. NO for a missing value; YES when the text's integer value (optional white space and
// sign, then leading decimal digits) is 1, or when it equals "Yes", "On", "True" or "1" ignoring
// case; NO otherwise. A number counts by its integer value.

#include <optional>
#include <string_view>

#include "foundation/Value.h"

namespace pgs {

bool isTrue(std::string_view text);
bool isTrue(const fnd::Value& value);

}  // namespace pgs
