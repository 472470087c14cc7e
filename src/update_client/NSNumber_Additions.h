#pragma once
// The number-from-text operation of the number class (`NSNumber(NSNumberAdditions)`), shared by
// the update client and the update libraries.

#include <cstdint>
#include <string>

namespace update_client {

struct Converted_Number {
  enum class Kind { Integer, Float, Integer_64, Double };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;  // Integer and Integer_64
  double real = 0.0;         // Float (single precision) and Double
  bool operator==(const Converted_Number&) const = default;
};

// `Convert_Number_From_String:`: after one leading "$" (when there is one) and leading white
// space, the whole rest of the text must be a 32-bit integer, a float, a 64-bit integer or a double,
// tried in that order. An integer text outside the 32-bit range is answered as a 64-bit integer
// rather than clamped or rounded. When nothing fits: the console line "SERIOUS WARNING : CAUTION :
// String conversion failed : Couldn't convert <text> to a NSNumber" and the integer 0.
Converted_Number Convert_Number_From_String(const std::string& text);

}  // namespace update_client
