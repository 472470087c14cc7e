/*
 * Converts number values to text and measures UTF-8 text in UTF-16 units, for the formatters to
 * share.
 */
#include "app_services/Text_Formatter.h"

#include <fmt/format.h>

#include "foundation/Strings.h"

namespace app {

size_t Text_Formatter::Text_Length(const std::string& utf8) {
  size_t units = 0;
  // nextCodePoint() moves `i` on. Code points from 0x10000 up need a surrogate pair, so "a"
  // followed by U+1F600 counts 3.
  for (size_t i = 0; i < utf8.size();) units += fnd::nextCodePoint(utf8, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::optional<std::string> Text_Formatter::Number_Text(const fnd::Value& value) {
  if (auto b = value.getBool()) return *b ? "1" : "0";
  if (auto i = value.getInteger()) return fmt::format("{}", *i);
  if (auto r = value.getReal()) return fmt::format("{}", *r);
  return std::nullopt;
}

}  // namespace app
