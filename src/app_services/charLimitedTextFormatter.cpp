/*
 * Checks text while it is being typed against a length limit and a set of refused characters, and
 * offers a separate filter that strips unwanted characters from a finished string. Values pass
 * through as plain text; the limits act only on partial strings.
 */
#include "app_services/charLimitedTextFormatter.h"

#include "foundation/Strings.h"

namespace app {

Character_Set Character_Set::characterSetWithCharactersInString(const std::string& characters) {
  Character_Set s;
  for (size_t i = 0; i < characters.size();) s.members_.insert(fnd::nextCodePoint(characters, i));
  return s;
}

Character_Set Character_Set::whitespaceAndNewlineCharacterSet() {
  Character_Set s;
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', char32_t(0x85), char32_t(0xA0), char32_t(0x1680),
                     char32_t(0x2028), char32_t(0x2029), char32_t(0x202F), char32_t(0x205F), char32_t(0x3000)})
    s.members_.insert(c);
  for (char32_t c = 0x2000; c <= 0x200A; ++c) s.members_.insert(c);
  return s;
}

charLimitedTextFormatter::charLimitedTextFormatter() : maxLength(2147483647) {
  setAcceptableChars(Character_Set::characterSetWithCharactersInString(kHexadecimalCharacters));
}

// Validation reads only the unacceptable set, so the complement must be stored here. This
// overwrites an earlier setUnacceptableChars; to combine the two, call that one afterwards.
void charLimitedTextFormatter::setAcceptableChars(const Character_Set& set) {
  acceptableChars_ = set;
  setUnacceptableChars(set.invertedSet());
}

std::optional<std::string> charLimitedTextFormatter::stringForObjectValue(const fnd::Value& value) const {
  if (const std::string* s = value.string()) return *s;
  return Number_Text(value);
}

bool charLimitedTextFormatter::getObjectValue_forString(fnd::Value& value, const std::string& string,
                                                        std::string*) const {
  value = fnd::Value(string);
  return true;
}

bool charLimitedTextFormatter::isPartialStringValid(const std::string& partial,
                                                    std::optional<std::string>* newEditingString,
                                                    std::string*) const {
  // A negative limit refuses even empty text. It is tested before the cast, which would turn -1
  // into a huge size.
  bool valid = maxLength >= 0 && Text_Length(partial) <= static_cast<size_t>(maxLength);
  for (size_t i = 0; valid && i < partial.size();)
    if (unacceptableChars_.characterIsMember(fnd::nextCodePoint(partial, i))) valid = false;
  if (newEditingString) {
    if (valid) *newEditingString = partial;
    else newEditingString->reset();
  }
  return valid;
}

// With the hexadecimal digits as filter, "ab, cd" gives the runs "ab" and "cd", so "abcd". When
// the filter itself holds a space, "a b" stays whole, because white space is skipped only before a
// run.
std::string charLimitedTextFormatter::stringWithString_andFilter(const std::string& string,
                                                                 const Character_Set& filter) {
  const Character_Set skipped = Character_Set::whitespaceAndNewlineCharacterSet();
  std::string out;
  size_t i = 0;
  // Decodes the character at `at` without moving `i`; the loops advance to `next` only once the
  // character has passed their test.
  auto peek = [&](size_t at, size_t& next) { next = at; return fnd::nextCodePoint(string, next); };
  while (i < string.size()) {
    size_t next;
    // Skip white space before the run, then take the run of members.
    while (i < string.size() && skipped.characterIsMember(peek(i, next))) i = next;
    size_t start = i;
    while (i < string.size() && filter.characterIsMember(peek(i, next))) i = next;
    out.append(string, start, i - start);
    // Then skip what does not belong (white space first, as before every scan).
    while (i < string.size() && !filter.characterIsMember(peek(i, next))) i = next;
  }
  return out;
}

}  // namespace app
