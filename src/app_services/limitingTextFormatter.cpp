/*
 * Checks typed text against a length limit alone and passes values through as plain text, with no
 * test of the characters.
 */
#include "app_services/limitingTextFormatter.h"

namespace app {

std::optional<std::string> limitingTextFormatter::stringForObjectValue(const fnd::Value& value) const {
  if (const std::string* s = value.string()) return *s;
  return Number_Text(value);
}

bool limitingTextFormatter::getObjectValue_forString(fnd::Value& value, const std::string& string,
                                                     std::string*) const {
  value = fnd::Value(string);
  return true;
}

bool limitingTextFormatter::isPartialStringValid(const std::string& partial,
                                                 std::optional<std::string>* newEditingString,
                                                 std::string*) const {
  // The sign test comes first because a negative limit cast to size_t would become huge and accept
  // everything; as it is, nothing passes.
  const bool valid = maxLength >= 0 && Text_Length(partial) <= static_cast<size_t>(maxLength);
  if (newEditingString) {
    if (valid) *newEditingString = partial;
    else newEditingString->reset();
  }
  return valid;
}

}  // namespace app
