#pragma once
// Conversions the skin's value readers are built on.

#include <cstdint>
#include <optional>
#include <string>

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

// The "os" rule of walks: true when `os` is present, non-empty and not "mac" (any letter case).
bool Is_Foreign_Os(const std::string* os);

}  // namespace skin
