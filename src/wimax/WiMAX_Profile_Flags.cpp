#include "wimax/WiMAX_Profile_Flags.h"

#include <cctype>
#include <string>

#include "foundation/Strings.h"

namespace wimax {

namespace {

// The text's integer value as a number reader takes it: white space, a sign, then digits.
long long leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1000000) break;  // far from 1 already
  }
  return negative ? -value : value;
}

}  // namespace

bool profileFlagIsTrue(const fnd::Value& value) {
  if (value.isNumber()) return value.toInteger() == 1;
  const std::string* text = value.string();
  if (!text) return false;
  for (const char* yes : {"Yes", "On", "True"})
    if (fnd::equalsIgnoringCase(*text, yes)) return true;
  return leadingInteger(*text) == 1;
}

}  // namespace wimax
