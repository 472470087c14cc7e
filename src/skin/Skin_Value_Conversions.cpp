#include "skin/Skin_Value_Conversions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "foundation/Strings.h"
#include "skin/Skin_Log.h"

namespace skin {
namespace {

// The whole of `s` as a long long (optional sign, digits); nullopt otherwise or on overflow.
std::optional<long long> wholeInteger(const std::string& s) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

// The whole of `s` as a finite decimal floating-point number (no hex floats, no inf/nan).
std::optional<double> wholeDouble(const std::string& s) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// `s` as an optional sign and 1 to 18 decimal digits (what skin values almost always are); the
// value strtoll gives for it, read without copying `s`. nullopt for anything else.
std::optional<long long> shortDecimalInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 18) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

}  // namespace

double Convert_Number_From_String(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '$') digits.remove_prefix(1);
  if (auto i = shortDecimalInteger(digits)) return static_cast<double>(*i);
  std::string rest(digits);
  if (auto i = wholeInteger(rest)) return static_cast<double>(*i);
  if (auto d = wholeDouble(rest)) return *d;
  Log_Console(fnd::substitute(
      "SERIOUS WARNING : CAUTION : String conversion failed : Couldn't convert %@ to a NSNumber", text));
  return 0;
}

std::uint32_t Clamp_To_Unsigned(double value) {
  if (!(value > 0)) return 0;  // negatives and NaN
  if (value >= 4294967296.0) return 4294967295u;
  return static_cast<std::uint32_t>(value);
}

int Truncate_To_Int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

std::optional<std::uint8_t> Convert_Hex_Pair(const std::string& two) {
  if (two.size() != 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int hi = digit(two[0]), lo = digit(two[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<std::uint8_t>(hi * 16 + lo);
}

std::string Forward_Slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool Is_Foreign_Os(const std::string* os) { return os && !os->empty() && !fnd::equalsIgnoringCase(*os, "mac"); }

}  // namespace skin
