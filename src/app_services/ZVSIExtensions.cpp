#include "app_services/ZVSIExtensions.h"

#include <cctype>
#include <cstring>

namespace app {
namespace {

// An absolute URL: a scheme (a letter, then letters, digits, "+", "-" or "."), a colon, and only
// characters a URL may hold (printable ASCII without blanks, quotes, angle or curly brackets,
// "|", "\", "^" and "`"); "%" must start an escape of two hexadecimal digits.
bool isAbsoluteURL(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (size_t i = colon + 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>{}|\\^`", c)) return false;
    if (c == '%' && (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(s[i + 2]))))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ZVSICompat_URLAtIndex(const std::string& text, size_t index, Text_Range& effectiveRange) {
  if (index >= text.size()) {
    effectiveRange = {index, 0};
    return std::nullopt;
  }
  size_t end = text[index] == ' ' ? index + 1 : text.find(' ', index);
  if (end == std::string::npos) end = text.size();
  effectiveRange = {index, end - index};
  std::string candidate = text.substr(index, end - index);
  if (!isAbsoluteURL(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace app
