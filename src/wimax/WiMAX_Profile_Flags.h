#pragma once
// The truth test of a profile flag (`isTrue` of the profile string additions): NO for a missing
// value; YES when the text's integer value (optional white space and sign, then leading decimal
// digits) is 1, or when it equals "Yes", "On" or "True" ignoring case. A number counts by its
// integer value.

#include "foundation/Value.h"

namespace wimax {

bool profileFlagIsTrue(const fnd::Value& value);

}  // namespace wimax
