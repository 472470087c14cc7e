// Dotted_Version: version texts as comparable numbers.
#include "update_content/Dotted_Version.h"

namespace update_content {

bool Dotted_Version::Convert_Version_String_To_Integer_64(const std::string& text, std::uint64_t* version_Num) {
  // Cleared first, so every early return leaves 0.
  if (version_Num) *version_Num = 0;
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t parts[4] = {0, 0, 0, 0};
  std::size_t part = 0, digits = 0;
  std::uint64_t value = 0;
  // Runs one index past the text so that its end closes the last part as a dot would. An empty
  // part, as in "1..2" or "1.", is refused there.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0 || part >= 4 || value >= 16384) return false;
      parts[part++] = value;
      value = 0;
      digits = 0;
      continue;
    }
    const char c = text[i];
    // Five digits at most keep value within 99999 before its range test.
    if (c < '0' || c > '9' || ++digits > 5) return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (version_Num) *version_Num = parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
  return true;
}

}  // namespace update_content
