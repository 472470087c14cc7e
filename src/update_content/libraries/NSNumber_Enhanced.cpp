// NSNumber_Enhanced: numbers from reply texts.
#include "update_content/libraries/NSNumber_Enhanced.h"

#include <cmath>
#include <limits>

namespace update_content {

std::uint64_t NSNumber_Enhanced::Unsigned_64_Value(const update_client::Converted_Number& number) {
  using Kind = update_client::Converted_Number::Kind;
  if (number.kind == Kind::Integer || number.kind == Kind::Integer_64) return static_cast<std::uint64_t>(number.integer);
  const double whole = std::trunc(number.real);
  if (std::isnan(whole)) return 0;
  // Out of range reals are held at the limits rather than left undefined.
  if (whole >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  if (whole < 0) {
    if (whole <= -9223372036854775808.0) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
  }
  return static_cast<std::uint64_t>(whole);
}

}  // namespace update_content
