/*
 * Formats a double as grouped decimal text by working on its digits as a string, not by binary
 * arithmetic. The shortest text is split at the dot, the fraction is cut and rounded, a carry may
 * run into the whole part, and then zeros are trimmed and commas inserted.
 */
#include "foundation/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace fnd {

std::string formatGroupedDecimal(double value, int maxFractionDigits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E";
  if (maxFractionDigits < 0) maxFractionDigits = 0;
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);

  // Shortest decimal text that reads back as the same double, in plain notation.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
  std::string text(buf, r.ptr);
  size_t dot = text.find('.');
  std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);

  // Round half to even at `maxFractionDigits`.
  size_t keep = static_cast<size_t>(maxFractionDigits);
  if (fraction.size() > keep) {
    std::string rest = fraction.substr(keep);
    fraction.resize(keep);
    bool up;
    if (rest[0] > '5') {
      up = true;
    } else if (rest[0] < '5') {
      up = false;
    } else if (rest.find_first_not_of('0', 1) != std::string::npos) {
      up = true;
    } else {
      // An exact half goes to the even digit: at two digits 0.125 has last digit 2 and stays 0.12,
      // while 0.375 has 7 and becomes 0.38.
      char last = keep > 0 ? fraction.back() : whole.back();
      up = (last - '0') % 2 == 1;
    }
    if (up) {
      std::string digits = whole + fraction;
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      // The carry ran off the front: 9.996 at two digits turns "999" into "000" and then "1000",
      // split again as "10" and "00".
      if (i < 0) digits.insert(digits.begin(), '1');
      else ++digits[static_cast<size_t>(i)];
      whole = digits.substr(0, digits.size() - keep);
      fraction = digits.substr(digits.size() - keep);
    }
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  size_t firstNonZero = whole.find_first_not_of('0');
  whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);

  std::string out;
  // A value that rounds to zero loses its sign, so -0.001 prints as "0".
  if (negative && !(whole == "0" && fraction.empty())) out += '-';
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

}  // namespace fnd
