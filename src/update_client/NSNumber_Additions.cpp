/*
 * Turns text into the narrowest fitting number kind, integers before reals. Each attempt checks
 * the whole text's syntax first and only then calls the C library, because strtoll and strtod
 * would accept a number followed by other characters. Range is judged from errno and the converted
 * value.
 */
#include "update_client/NSNumber_Additions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"

namespace update_client {
namespace {

// A sign alone or an empty text fails, as at least one digit is required.
bool Is_Integer_Text(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// A decimal floating-point text (digits, one point, an optional exponent); no hexadecimal forms,
// infinities or NaN.
bool Is_Real_Text(const std::string& text) {
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." fails.
  std::size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

}  // namespace

// The "$" is looked for before white space is skipped: "$ 12" gives 12, but " $12" fails. Trailing
// white space also fails.
Converted_Number Convert_Number_From_String(const std::string& text) {
  std::string rest = text;
  if (!rest.empty() && rest.front() == '$') rest.erase(0, 1);
  std::size_t first = rest.find_first_not_of(" \t\n\r\f\v");
  rest = first == std::string::npos ? std::string() : rest.substr(first);

  Converted_Number number;
  if (Is_Integer_Text(rest)) {
    // The library sets errno only on an error, so an old value has to be cleared first.
    errno = 0;
    long long value = std::strtoll(rest.c_str(), nullptr, 10);
    // 2147483647 is still an Integer; 2147483648 becomes an Integer_64.
    if (errno == 0 && value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
      number.kind = Converted_Number::Kind::Integer;
      number.integer = value;
      return number;
    }
    if (errno == 0) {
      number.kind = Converted_Number::Kind::Integer_64;
      number.integer = value;
      return number;
    }
  }
  // Integer text beyond 64 bits arrives here too: "99999999999999999999" becomes a Float near
  // 1e20.
  if (Is_Real_Text(rest)) {
    errno = 0;
    double value = std::strtod(rest.c_str(), nullptr);
    // Only magnitude decides, not precision: "0.1" is rounded to a Float, while "1e39" is too
    // large for one and becomes a Double.
    if (errno == 0 && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max()) {
      number.kind = Converted_Number::Kind::Float;
      number.real = static_cast<float>(value);
      return number;
    }
    if (errno == 0 && std::isfinite(value)) {
      number.kind = Converted_Number::Kind::Double;
      number.real = value;
      return number;
    }
  }
  app::Console_Log(fnd::substitute("SERIOUS WARNING : CAUTION : String conversion failed : Couldn't convert %@ to a NSNumber", text));
  // Equal to the result for "0", so only the log line tells a failure apart.
  return Converted_Number{};
}

}  // namespace update_client
