#pragma once
// The common face of the input formatters of the dialogs (NSFormatter): turning values into text
// and back, and deciding keystroke by keystroke whether a partly typed text may stand.

#include <optional>
#include <string>

#include "foundation/Value.h"

namespace app {

class Text_Formatter {
 public:
  virtual ~Text_Formatter() = default;
  // `stringForObjectValue:`: the text for a value, or nullopt.
  virtual std::optional<std::string> stringForObjectValue(const fnd::Value& value) const = 0;
  // `getObjectValue:forString:errorDescription:`: the value for a text; false with a reason when
  // the text does not convert.
  virtual bool getObjectValue_forString(fnd::Value& value, const std::string& string,
                                        std::string* errorDescription) const = 0;
  // `isPartialStringValid:newEditingString:errorDescription:`: true (with the text to keep in
  // `newEditingString`) when `partial` may stand; false (with no new text) rejects the keystroke,
  // so the field keeps its previous text.
  virtual bool isPartialStringValid(const std::string& partial, std::optional<std::string>* newEditingString,
                                    std::string* errorDescription) const = 0;
  // `attributedStringForObjectValue:withDefaultAttributes:`: these formatters produce plain text
  // only, so there is never an attributed form.
  std::nullptr_t attributedStringForObjectValue(const fnd::Value&) const { return nullptr; }

  // The text of a number value (NSNumber's stringValue); nullopt for other values.
  static std::optional<std::string> Number_Text(const fnd::Value& value);
  // The length of a text as the text fields count it: UTF-16 code units.
  static size_t Text_Length(const std::string& utf8);
};

}  // namespace app
