#pragma once
// The decimal number format "#,###.##": thousands grouped with ',', '.' before the fraction, at
// most two fraction digits with trailing zeros left out, rounded half to even on the shortest
// decimal form of the value (so 2.675 -> "2.68", 0.125 -> "0.12"). NaN is "NaN", infinities
// "∞" / "-∞".

#include <string>

namespace fnd {

std::string formatGroupedDecimal(double value, int maxFractionDigits = 2);

}  // namespace fnd
