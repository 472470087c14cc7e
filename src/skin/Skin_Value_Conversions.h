#pragma once
// Conversions the skin's value readers are built on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Strings.h"

namespace skin {

// A number read from a skin attribute (`NSNumber Convert_Number_From_String:`): one leading "$" is
// skipped; the rest must wholly be an integer, a float, a 64-bit integer or a double. Anything else
// writes "SERIOUS WARNING : CAUTION : String conversion failed : Couldn't convert %@ to a NSNumber"
// to the console and gives 0.
double Convert_Number_From_String(const std::string& text);

// The unsigned form of a skin value: negatives 0, 4294967296 and above 4294967295, others truncated
// toward zero.
std::uint32_t Clamp_To_Unsigned(double value);

// A float truncated toward zero into an int, clamped to the int range (NaN gives 0): skin
// descriptions may hold absurd numbers.
int Truncate_To_Int(double value);

// Two hexadecimal characters as one byte (the template-token service's hex conversion with 2
// characters); nullopt when they are not two hex digits.
std::optional<std::uint8_t> Convert_Hex_Pair(const std::string& two);

// Backslashes turned into "/".
std::string Forward_Slashes(std::string path);

// fnd::equalsIgnoringCase(text, name) for the element names walks tell apart, inline: while both
// sides are plain ASCII they are compared byte by byte here, exactly as the full compare begins; at
// the first other character on either side the full compare answers (such a character may fold to
// an ASCII letter).
inline bool Named_Ignoring_Case(std::string_view text, std::string_view name) {
  auto folded = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
  const size_t common = text.size() < name.size() ? text.size() : name.size();
  for (size_t i = 0; i < common; ++i) {
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(name[i]);
    if (a >= 0x80 || b >= 0x80) return fnd::equalsIgnoringCase(text, name);
    if (folded(a) != folded(b)) return false;
  }
  // One side ended within plain ASCII: equal only when both did.
  return text.size() == name.size();
}

// Which grouping element `name` names, letter case ignored as by Named_Ignoring_Case: 1 for
// "grouping", 2 for "groupingstate", 0 for any other name. One pass over the name ("grouping" begins
// "groupingstate").
inline int Grouping_Name_Kind(std::string_view name) {
  static constexpr std::string_view state = "groupingstate";
  const size_t common = name.size() < state.size() ? name.size() : state.size();
  for (size_t i = 0; i < common; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) return Named_Ignoring_Case(name, "grouping") ? 1 : Named_Ignoring_Case(name, state) ? 2 : 0;
    if ((c >= 'A' && c <= 'Z' ? c + 32 : int(c)) != state[i]) return 0;
  }
  return name.size() == 8 ? 1 : name.size() == state.size() ? 2 : 0;
}

// The "os" rule of walks: true when `os` is present, non-empty and not "mac" (any letter case).
bool Is_Foreign_Os(const std::string* os);

}  // namespace skin
