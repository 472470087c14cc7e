/*
 * Decides whether loosely written flags count as set: the value overload passes strings to the
 * text overload and tests numbers itself, so 2 gives false.
 */
#include "profiles_and_gps/ProfileAdditions.h"

#include "foundation/Strings.h"

namespace pgs {

bool isTrue(std::string_view text) {
  if (fnd::intValue(text) == 1) return true;
  for (const char* word : {"Yes", "On", "True", "1"})
    if (fnd::equalsIgnoringCase(text, word)) return true;
  return false;
}

bool isTrue(const fnd::Value& value) {
  if (const std::string* s = value.string()) return isTrue(std::string_view(*s));
  if (value.isNumber()) return value.toInteger() == 1;
  return false;
}

}  // namespace pgs
