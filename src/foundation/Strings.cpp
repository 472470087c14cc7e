/*
 * Handles text as UTF-8 byte strings: filling patterns, decoding and writing code points,
 * comparing and searching without regard to case, converting to and from other encodings, and
 * reading numbers and file URLs. decodeOne is the strict decoder underneath: isValidUTF8 and
 * encodeText use it to notice malformed bytes, while nextCodePoint turns its failures into U+FFFD
 * for folding, case conversion and lossy output. appendUTF8 is the writing side that the decoders
 * and case converters share. Nothing changeable is kept between calls, and positions are byte
 * offsets throughout.
 */
#include "foundation/Strings.h"

#include <QChar>
#include <QString>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fnd {

// ---- substitution ------------------------------------------------------------------------------

std::string substitute(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16 * args.size());
  size_t next = 0;
  // Answers null for an index past the arguments, which both uses below turn into "(null)" instead
  // of reading outside the vector.
  auto argument = [&](size_t index) -> const std::string* {
    return index < args.size() ? &args[index] : nullptr;
  };
  static const std::string kNull = "(null)";
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A '%' in the last byte introduces nothing and is copied; past this test pattern[i + 1]
    // exists.
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    char d = pattern[i + 1];
    if (d == '@') {
      // A plain "%@" moves next on, a numbered token does not: with arguments a and b, "%2$@ %@"
      // gives "b a". The argument goes straight to out and is not scanned, so a "%@" inside it
      // stays as text.
      const std::string* a = argument(next++);
      out += a ? *a : kNull;
      ++i;
      continue;
    }
    if (d == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (d >= '1' && d <= '9') {
      size_t j = i + 1;
      size_t n = 0;
      // The bound keeps n from overflowing on long digit runs. A seven-digit number stops after
      // six digits, so pattern[j] is then a digit instead of '$' and the token is copied as plain
      // text.
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && n < 100000) {
        n = n * 10 + static_cast<size_t>(pattern[j] - '0');
        ++j;
      }
      if (j + 1 < pattern.size() && pattern[j] == '$' && pattern[j + 1] == '@') {
        // n is at least 1 because its first digit was '1' to '9', so n - 1 cannot wrap around.
        const std::string* a = argument(n - 1);
        out += a ? *a : kNull;
        i = j + 1;
        continue;
      }
    }
    // Not a token: just the '%' is copied, and the characters after it are scanned in turn, so in
    // "%1%@" the second '%' still starts a token.
    out += c;
  }
  return out;
}

// ---- UTF-8 -------------------------------------------------------------------------------------

void appendUTF8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced before a length
  // is chosen. As an example of the two-byte branch, U+00E9 gives C3 (C0 | 03) and A9 (80 | 29).
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Decodes one sequence; answers false (and leaves i) when malformed.
bool decodeOne(std::string_view s, size_t& i, char32_t& cp) {
  // Needs i < s.size(). The cast matters because char may be signed, and bytes from 0x80 up would
  // then be negative and pass for ASCII.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  }
  size_t len;
  char32_t v;
  char32_t min;
  // The high bits of the lead byte give the length, its low bits the first part of the value, and
  // min is the smallest code point that needs that length. A stray continuation byte (80 to BF) or
  // a byte from F8 up fits no branch and fails.
  if ((c & 0xE0) == 0xC0) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (i + len > s.size()) return false;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past the Unicode range: C0 80 yields 0, below
  // its min of 0x80, so it does not pass for a NUL. For longer sequences i and cp are written only
  // after this test, so a caller still stands on the bad byte.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  cp = v;
  i += len;
  return true;
}

}  // namespace

// Needs i < s.size(). A failure still moves on one byte, so loops over a string end. A genuine
// U+FFFD in the text gives the same answer but advances by three, so a caller that must tell the
// two apart has to look at the bytes consumed.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  char32_t cp;
  if (decodeOne(s, i, cp)) return cp;
  ++i;
  return 0xFFFD;
}

bool isValidUTF8(std::string_view s) {
  size_t i = 0;
  char32_t cp;
  while (i < s.size()) {
    // Runs of ASCII, eight bytes at a time: most text is nearly all ASCII.
    for (std::uint64_t word; i + 8 <= s.size(); i += 8) {
      // memcpy reads the word without any alignment demand on the string. The mask tests the top
      // bit of each of the eight bytes, so byte order plays no part; the loop after this one finds
      // the exact byte and decodeOne checks the sequence there.
      std::memcpy(&word, s.data() + i, 8);
      if (word & 0x8080808080808080ull) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i < s.size() && !decodeOne(s, i, cp)) return false;
  }
  return true;
}

// ---- case folding ------------------------------------------------------------------------------

namespace {

// ASCII is folded without the Qt lookup. Other characters fold one code point to one, though the
// result may take a different number of bytes.
char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return QChar::toCaseFolded(c);
}

// Folded code point at i (advancing i).
char32_t nextFolded(std::string_view s, size_t& i) { return fold(nextCodePoint(s, i)); }

// Whether `needle` matches `s` at byte offset i; on success `end` is the byte after the match.
bool matchesAt(std::string_view s, size_t i, std::string_view needle, size_t& end) {
  // The two sides advance separately, so a match may differ in byte length from the needle: the
  // Kelvin sign (3 bytes) matches "k" (1 byte). That is why end is reported. An empty needle
  // matches at once, with end equal to i.
  size_t j = 0;
  while (j < needle.size()) {
    if (i >= s.size()) return false;
    if (nextFolded(s, i) != nextFolded(needle, j)) return false;
  }
  end = i;
  return true;
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

char asciiFolded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

int compareIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  // Plain ASCII on both sides folds byte by byte; from the first other byte on, code points are
  // folded (a character outside ASCII may fold to an ASCII letter).
  while (i < a.size() && j < b.size() && static_cast<unsigned char>(a[i]) < 0x80 &&
         static_cast<unsigned char>(b[j]) < 0x80) {
    char x = asciiFolded(a[i]), y = asciiFolded(b[j]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    ++i;
    ++j;
  }
  // Goes on where the ASCII loop stopped, which is a character boundary on both sides. The order
  // is that of folded code points, not of any language. Malformed bytes read as U+FFFD and so
  // compare equal to each other.
  while (i < a.size() && j < b.size()) {
    char32_t x = nextFolded(a, i);
    char32_t y = nextFolded(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  // One string is a folded prefix of the other, and the longer one sorts after: "abc" comes before
  // "ABCD".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return compareIgnoringCase(a, b) == 0; }

bool hasPrefixIgnoringCase(std::string_view s, std::string_view prefix) {
  size_t end;
  return matchesAt(s, 0, prefix, end);
}

bool hasSuffixIgnoringCase(std::string_view s, std::string_view suffix) {
  if (suffix.empty()) return true;
  // Try every code-point boundary; the folded forms may differ in byte length.
  for (size_t i = 0; i <= s.size(); ++i) {
    // A match tried on a continuation byte would read the tail of a character as U+FFFD.
    if (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    size_t end;
    // The match must also reach the end: for "abab" and "ab", offset 0 matches but ends at 2,
    // while offset 2 ends at 4 and counts.
    if (matchesAt(s, i, suffix, end) && end == s.size()) return true;
  }
  return false;
}

size_t findIgnoringCase(std::string_view haystack, std::string_view needle, size_t from) {
  if (from > haystack.size()) return std::string::npos;
  if (needle.empty()) return from;
  // Both sides must be ASCII for the byte comparison, since a character outside ASCII on either
  // side may fold to an ASCII letter. The loop bound is a sum because haystack.size() -
  // needle.size() would wrap for a needle longer than the haystack.
  if (isAscii(haystack) && isAscii(needle)) {
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
      size_t j = 0;
      while (j < needle.size() && asciiFolded(haystack[i + j]) == asciiFolded(needle[j])) ++j;
      if (j == needle.size()) return i;
    }
    return std::string::npos;
  }
  for (size_t i = from; i < haystack.size(); ++i) {
    if ((static_cast<unsigned char>(haystack[i]) & 0xC0) == 0x80) continue;
    size_t end;
    if (matchesAt(haystack, i, needle, end)) return i;
  }
  return std::string::npos;
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
  return findIgnoringCase(haystack, needle) != std::string::npos;
}

std::string lowercased(std::string_view s) {
  std::string out;
  // Just an estimate: a mapped character may need more or fewer bytes, and a malformed byte grows
  // into the three bytes of U+FFFD.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextCodePoint(s, i);
    appendUTF8(out, c < 0x80 ? ((c >= 'A' && c <= 'Z') ? c + 32 : c) : QChar::toLower(c));
  }
  return out;
}

std::string uppercased(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextCodePoint(s, i);
    // Each code point maps to exactly one, so the German sharp s does not expand to two letters.
    appendUTF8(out, c < 0x80 ? ((c >= 'a' && c <= 'z') ? c - 32 : c) : QChar::toUpper(c));
  }
  return out;
}

// ---- encodings ---------------------------------------------------------------------------------

namespace {

std::optional<std::string> decodeUTF16(std::string_view d, bool bigEndian, bool lossy) {
  std::string out;
  out.reserve(d.size());
  // Needs k + 1 < d.size(). The bytes are made unsigned first so that one from 0x80 up does not
  // spread its sign over the other half.
  auto unit = [&](size_t k) -> char16_t {
    auto a = static_cast<unsigned char>(d[k]), b = static_cast<unsigned char>(d[k + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  size_t i = 0;
  for (; i + 1 < d.size(); i += 2) {
    char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The low half occupies bytes i + 2 and i + 3. D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = U+1F600, and the extra i += 2 consumes the second unit. If the pair is incomplete,
      // just the high unit is consumed and the next one is judged by itself.
      if (i + 3 < d.size()) {
        char16_t l = unit(i + 2);
        if (l >= 0xDC00 && l <= 0xDFFF) {
          appendUTF8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(l) - 0xDC00));
          i += 2;
          continue;
        }
      }
      if (!lossy) return std::nullopt;
      appendUTF8(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      if (!lossy) return std::nullopt;
      appendUTF8(out, 0xFFFD);
    } else {
      appendUTF8(out, u);
    }
  }
  if (i < d.size()) {  // an odd byte at the end
    if (!lossy) return std::nullopt;
    appendUTF8(out, 0xFFFD);
  }
  return out;
}

void putUnit(Bytes& out, char16_t u, bool bigEndian) {
  if (bigEndian) {
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  } else {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
}

// The closest character not above `limit`: the base letter of a decomposable one, else '?'.
std::optional<char32_t> approximate(char32_t c, char32_t limit) {
  // Keeps the first code point of the decomposition and drops the rest, so é becomes e for ASCII.
  // A base still above limit is decomposed in turn. Without a usable base the answer is nullopt,
  // and encodeText puts in the '?'.
  QString dec = QChar::decomposition(c);
  if (!dec.isEmpty()) {
    char32_t base = dec.at(0).unicode();
    if (dec.at(0).isHighSurrogate() && dec.size() > 1) base = QChar::surrogateToUcs4(dec.at(0), dec.at(1));
    if (base <= limit) return base;
    if (auto b = approximate(base, limit)) return b;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> decodeText(std::string_view d, TextEncoding encoding, bool lossy) {
  auto starts = [&](std::string_view p) { return d.substr(0, p.size()) == p; };
  switch (encoding) {
    case TextEncoding::UTF8: {
      if (starts("\xEF\xBB\xBF")) d.remove_prefix(3);
      if (isValidUTF8(d)) return std::string(d);
      if (!lossy) return std::nullopt;
      std::string out;
      for (size_t i = 0; i < d.size();) appendUTF8(out, nextCodePoint(d, i));
      return out;
    }
    case TextEncoding::UTF16:
      if (starts("\xFF\xFE")) return decodeUTF16(d.substr(2), false, lossy);
      if (starts("\xFE\xFF")) return decodeUTF16(d.substr(2), true, lossy);
      return decodeUTF16(d, true, lossy);
    case TextEncoding::UTF16BE:
      if (starts("\xFE\xFF")) d.remove_prefix(2);
      return decodeUTF16(d, true, lossy);
    case TextEncoding::UTF16LE:
      if (starts("\xFF\xFE")) d.remove_prefix(2);
      return decodeUTF16(d, false, lossy);
    case TextEncoding::Latin1: {
      std::string out;
      out.reserve(d.size());
      // Latin-1 byte values equal their code points, so nothing can fail and lossy has no effect.
      // A byte from 0x80 up becomes two bytes.
      for (char c : d) appendUTF8(out, static_cast<unsigned char>(c));
      return out;
    }
    case TextEncoding::ASCII: {
      std::string out(d);
      for (char& c : out) {
        if (static_cast<unsigned char>(c) > 0x7F) {
          if (!lossy) return std::nullopt;
          c = '?';
        }
      }
      return out;
    }
  }
  return std::nullopt;
}

std::optional<std::string> decodeText(const Bytes& data, TextEncoding encoding, bool lossy) {
  return decodeText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), encoding, lossy);
}

std::optional<Bytes> encodeText(std::string_view s, TextEncoding encoding, bool lossy) {
  Bytes out;
  out.reserve(s.size() + 2);
  if (encoding == TextEncoding::UTF8) {
    if (isValidUTF8(s)) return Bytes(s.begin(), s.end());
    if (!lossy) return std::nullopt;
    std::string fixed;
    for (size_t i = 0; i < s.size();) appendUTF8(fixed, nextCodePoint(s, i));
    return Bytes(fixed.begin(), fixed.end());
  }
  bool utf16 = encoding == TextEncoding::UTF16 || encoding == TextEncoding::UTF16BE || encoding == TextEncoding::UTF16LE;
  // Plain UTF16 does not count as big-endian, which agrees with the FF FE mark written just below.
  bool bigEndian = encoding == TextEncoding::UTF16BE;
  if (encoding == TextEncoding::UTF16) {
    out.push_back(0xFF);
    out.push_back(0xFE);
  }
  const char32_t limit = encoding == TextEncoding::Latin1 ? 0xFF : 0x7F;
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    if (!decodeOne(s, i, c)) {
      if (!lossy) return std::nullopt;
      // decodeOne left i on the bad byte, so without this step the loop would not end.
      ++i;
      c = utf16 ? 0xFFFD : '?';
    }
    if (utf16) {
      if (c >= 0x10000) {
        // For U+1F600, v is 0xF600: its upper bits, 0x3D, give D83D and its lower ten bits, 0x200,
        // give DE00, the pair that decodeUTF16 joins again.
        char32_t v = c - 0x10000;
        putUnit(out, static_cast<char16_t>(0xD800 + (v >> 10)), bigEndian);
        putUnit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)), bigEndian);
      } else {
        putUnit(out, static_cast<char16_t>(c), bigEndian);
      }
      continue;
    }
    if (c > limit) {
      if (!lossy) return std::nullopt;
      c = approximate(c, limit).value_or(U'?');
    }
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

// ---- lenient numbers ---------------------------------------------------------------------------

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

template <typename T>
T integerValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate as a negative number so the most negative value fits.
  T v = 0;
  bool overflow = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int digit = s[i] - '0';
    if (overflow) continue;
    // Tests before multiplying, because signed overflow is undefined. With a 32-bit int and v =
    // -214748364, digit 8 gives the bound -214748364 and passes, ending at -2147483648; digit 9
    // gives -214748363 and counts as overflow.
    if (v < (std::numeric_limits<T>::min() + digit) / 10) {
      overflow = true;
      continue;
    }
    v = v * 10 - digit;
  }
  if (overflow) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  if (negative) return v;
  // A positive 2147483648 was accumulated as the lowest 32-bit int, whose negation does not fit,
  // so it becomes the highest value.
  if (v == std::numeric_limits<T>::min()) return std::numeric_limits<T>::max();
  return -v;
}

}  // namespace

int intValue(std::string_view s) { return integerValue<int>(s); }
long long longLongValue(std::string_view s) { return integerValue<long long>(s); }

double doubleValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  // from_chars accepts no leading '+', so the sign is taken off here and applied to the result at
  // the end.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t numberStart = i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // At least one digit is needed before or after the point. This also makes "inf" and "nan" give
  // 0, although from_chars would read them.
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is taken only when a digit follows, so "2em" reads as 2.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  double v = 0.0;
  auto r = std::from_chars(s.data() + numberStart, s.data() + i, v, std::chars_format::general);
  // from_chars gives the same error for a value too large and one too small, and leaves v
  // unchanged.
  if (r.ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal exponent of the text.
    std::string text(s.substr(numberStart, i - numberStart));
    long exponent = 0;
    size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
      exponent = static_cast<long>(longLongValue(std::string_view(text).substr(e + 1)));
      text.resize(e);
    }
    size_t dot = text.find('.');
    std::string intPart = text.substr(0, dot);
    size_t firstNonZero = intPart.find_first_not_of('0');
    bool big = firstNonZero != std::string::npos ? exponent + long(intPart.size() - firstNonZero) > 0 : exponent > 0;
    v = big ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -v : v;
}

bool boolValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  // The first character after the zeros decides: "-07" stops at '7' and is true, "0.5" stops at
  // '.' and is false.
  char c = s[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string trimmed(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = s.size();
  while (b < e && ws(s[b])) ++b;
  while (e > b && ws(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty from would be found at every position, and a non-empty to would then make the text
  // grow without end.
  if (from.empty()) return;
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
}

void replaceAllIgnoringCase(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t pos = 0; (pos = findIgnoringCase(text, from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
}

std::optional<std::string> filePathOfFileURL(std::string_view url) {
  if (!hasPrefixIgnoringCase(url, "file:")) return std::nullopt;
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    // After "//" the host runs up to the next slash, and without one there is no path to return.
    // The slash itself stays in rest, so the path begins with it.
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
    rest.remove_prefix(slash);
  }
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '?' || c == '#') break;
    // A '%' without two hexadecimal digits after it is kept as text. The '?' and '#' test above
    // sees the raw character, so an encoded %3F or %23 remains part of the path.
    if (c == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    } else {
      path += c;
    }
  }
  // Checked after decoding, because a %00 turns into a NUL only then; functions that take C
  // strings would cut the path short there.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace fnd
