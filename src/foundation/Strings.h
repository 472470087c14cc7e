#pragma once
// Text helpers: %@ substitution, case-insensitive comparison and search, conversion between
// UTF-8 (the program's string form) and the other encodings it meets in files and devices, and
// lenient number reading in the manner of NSString's intValue / doubleValue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "foundation/Bytes.h"

namespace fnd {

// ---- %@ substitution --------------------------------------------------------------------------
// Replaces each "%@" token of `pattern` by the next argument and "%N$@" by argument N (1-based);
// "%%" becomes "%". Every other character, '%' included, is copied as it is: the pattern and the
// arguments are never read as a printf format. A token without an argument becomes "(null)".
std::string substitute(std::string_view pattern, const std::vector<std::string>& args);

namespace detail {
inline std::string substitutionText(std::string_view s) { return std::string(s); }
inline std::string substitutionText(const std::string& s) { return s; }
inline std::string substitutionText(const char* s) { return s ? std::string(s) : std::string("(null)"); }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
std::string substitutionText(T v) {
  if constexpr (std::is_same_v<T, bool>) return v ? "1" : "0";
  else return fmt::format("{}", v);
}
}  // namespace detail

template <typename... Args>
std::string substitute(std::string_view pattern, const Args&... args) {
  return substitute(pattern, std::vector<std::string>{detail::substitutionText(args)...});
}

// ---- case-insensitive operations (Unicode simple case folding over UTF-8) ----------------------
int compareIgnoringCase(std::string_view a, std::string_view b);  // <0, 0, >0
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool hasPrefixIgnoringCase(std::string_view s, std::string_view prefix);
bool hasSuffixIgnoringCase(std::string_view s, std::string_view suffix);
// Byte offset of the first match at or after byte offset `from`, or std::string::npos.
size_t findIgnoringCase(std::string_view haystack, std::string_view needle, size_t from = 0);
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// ---- encodings ---------------------------------------------------------------------------------
enum class TextEncoding {
  UTF8,      // decoding drops a leading byte-order mark; encoding writes none
  UTF16,     // decoding: the byte-order mark decides, big-endian without one;
             // encoding: a byte-order mark followed by little-endian units (FF FE ...)
  UTF16BE,   // no byte-order mark written; a matching one is dropped when decoding
  UTF16LE,
  Latin1,    // ISO-8859-1
  ASCII,
};

// Converts bytes in `encoding` to UTF-8. Without `lossy`, malformed input (or a byte above 0x7F
// for ASCII) answers nullopt; with it, malformed sequences become U+FFFD ('?' for ASCII).
std::optional<std::string> decodeText(const Bytes& data, TextEncoding encoding, bool lossy = false);
std::optional<std::string> decodeText(std::string_view data, TextEncoding encoding, bool lossy = false);

// Converts UTF-8 text to `encoding`. Without `lossy`, a character the encoding cannot hold (or
// malformed UTF-8) answers nullopt; with it, accented letters lose their accents where the base
// letter fits and anything else becomes '?'.
std::optional<Bytes> encodeText(std::string_view utf8, TextEncoding encoding, bool lossy = false);

bool isValidUTF8(std::string_view s);
// Appends the UTF-8 form of one code point (invalid ones become U+FFFD).
void appendUTF8(std::string& out, char32_t cp);
// Decodes the UTF-8 sequence at s[i], advancing i; malformed bytes answer U+FFFD and advance by 1.
char32_t nextCodePoint(std::string_view s, size_t& i);

// ---- lenient numbers ---------------------------------------------------------------------------
// Leading white space (space, tab, newline, CR, VT, FF) is skipped, then an optional sign and
// digits are read up to the first other character; no digits gives 0. Out of range values clamp
// to the type's limits (doubleValue: +-HUGE_VAL on overflow, 0 on underflow).
int intValue(std::string_view s);
long long longLongValue(std::string_view s);
double doubleValue(std::string_view s);
// YES for a leading 'Y', 'y', 'T', 't' or a non-zero digit (after white space, a sign and zeros).
bool boolValue(std::string_view s);

// Trims white space (space, tab, CR, LF) at both ends.
std::string trimmed(std::string_view s);

// Replaces every occurrence of `from` in `text` with `to`, left to right; the replacement is not
// searched again. Nothing happens for an empty `from`.
void replaceAll(std::string& text, std::string_view from, std::string_view to);
// The same, finding `from` without regard to letter case.
void replaceAllIgnoringCase(std::string& text, std::string_view from, std::string_view to);

// The local path of a "file:" URL ("file:///a%20b" -> "/a b"; "file:/a" and "file://localhost/a"
// too), percent-decoded, query and fragment dropped. Nullopt for other schemes, another host, a
// relative path or an encoded NUL.
std::optional<std::string> filePathOfFileURL(std::string_view url);

}  // namespace fnd
