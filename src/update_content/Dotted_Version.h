#pragma once
// Dotted_Version: the version texts of bundles found on disk as 64-bit numbers that compare like
// the versions they name: up to four dot-separated decimal parts, 16 bits each, the first part
// highest and missing parts 0 ("1.10" is 0x0001000A00000000, above "1.2"). The update client's
// product-version conversion takes exactly four parts; bundles of other programs often name two or
// three.

#include <cstdint>
#include <string>

namespace update_content {

class Dotted_Version {
 public:
  // 1 to 20 characters, one to four parts of 1 to 5 digits each below 16384; false with 0 for any
  // other text.
  static bool Convert_Version_String_To_Integer_64(const std::string& text, std::uint64_t* version_Num);
};

}  // namespace update_content
