#pragma once
// charLimitedTextFormatter: limits what the user can type to a maximum length and a set of
// accepted characters (hexadecimal digits unless told otherwise).

#include <cstdint>
#include <set>
#include <string>

#include "app_services/Text_Formatter.h"

namespace app {

// A set of characters (Unicode code points), possibly inverted.
class Character_Set {
 public:
  Character_Set() = default;
  // The characters of `characters` (UTF-8).
  static Character_Set characterSetWithCharactersInString(const std::string& characters);
  // White space and line ends (space, tab, line feed, carriage return, and the other Unicode
  // separators the text system treats alike).
  static Character_Set whitespaceAndNewlineCharacterSet();
  bool characterIsMember(char32_t c) const { return inverted_ != (members_.count(c) != 0); }
  Character_Set invertedSet() const {
    Character_Set s = *this;
    s.inverted_ = !inverted_;
    return s;
  }
  bool operator==(const Character_Set&) const = default;

 private:
  std::set<char32_t> members_;
  bool inverted_ = false;
};

class charLimitedTextFormatter : public Text_Formatter {
 public:
  static constexpr const char* kHexadecimalCharacters = "0123456789abcdefABCDEF";

  // No length limit in practice (2147483647), hexadecimal digits accepted.
  charLimitedTextFormatter();

  void setMaximumLength(std::int32_t length) { maxLength = length; }
  std::int32_t maximumLength() const { return maxLength; }
  // Keeps the set and accepts nothing outside it.
  void setAcceptableChars(const Character_Set& set);
  const Character_Set& acceptableChars() const { return acceptableChars_; }
  void setUnacceptableChars(const Character_Set& set) { unacceptableChars_ = set; }
  const Character_Set& unacceptableChars() const { return unacceptableChars_; }

  // A number gives its text, a text itself, anything else nullopt.
  std::optional<std::string> stringForObjectValue(const fnd::Value& value) const override;
  // The value is the text itself; always true.
  bool getObjectValue_forString(fnd::Value& value, const std::string& string,
                                std::string* errorDescription) const override;
  // Valid when at most `maximumLength` long and without an unaccepted character.
  bool isPartialStringValid(const std::string& partial, std::optional<std::string>* newEditingString,
                            std::string* errorDescription) const override;

  // The runs of `string`'s characters that belong to `filter`, in order; every other character is
  // dropped, and white space at the start of a run is skipped.
  static std::string stringWithString_andFilter(const std::string& string, const Character_Set& filter);

 private:
  std::int32_t maxLength;
  Character_Set acceptableChars_;
  Character_Set unacceptableChars_;
};

}  // namespace app
