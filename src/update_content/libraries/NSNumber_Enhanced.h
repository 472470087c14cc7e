#pragma once
// NSNumber_Enhanced: the number class's text conversion as the update libraries' parsers use it,
// for size and version texts.

#include <cstdint>
#include <string>

#include "update_client/NSNumber_Additions.h"

namespace update_content {

class NSNumber_Enhanced {
 public:
  // `Convert_Number_From_String:`: a 32-bit integer, a single-precision number, a 64-bit integer
  // or a double (after one leading "$"); 0 with a console warning when the text is none of these.
  static update_client::Converted_Number Convert_Number_From_String(const std::string& text) {
    return update_client::Convert_Number_From_String(text);
  }
  // The number as the parsers take it: unsigned 64-bit, a fraction cut off, a negative number
  // wrapped as unsignedLongLongValue does.
  static std::uint64_t Unsigned_64_Value(const update_client::Converted_Number& number);
  static std::uint64_t Unsigned_64_From_String(const std::string& text) {
    return Unsigned_64_Value(Convert_Number_From_String(text));
  }
};

}  // namespace update_content
