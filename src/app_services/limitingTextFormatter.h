#pragma once
// limitingTextFormatter: limits the length of what the user can type.

#include <cstdint>
#include <string>

#include "app_services/Text_Formatter.h"

namespace app {

class limitingTextFormatter : public Text_Formatter {
 public:
  limitingTextFormatter() : maxLength(2147483647) {}
  void setMaximumLength(std::int32_t length) { maxLength = length; }
  std::int32_t maximumLength() const { return maxLength; }

  // The value itself when it is a text; a number gives its text; anything else nullopt.
  std::optional<std::string> stringForObjectValue(const fnd::Value& value) const override;
  bool getObjectValue_forString(fnd::Value& value, const std::string& string,
                                std::string* errorDescription) const override;
  // Valid exactly when at most `maximumLength` long.
  bool isPartialStringValid(const std::string& partial, std::optional<std::string>* newEditingString,
                            std::string* errorDescription) const override;

 private:
  std::int32_t maxLength;
};

}  // namespace app
