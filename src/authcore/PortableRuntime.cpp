// The portable run-time layer: bounded memory and string calls, character classes, numbers,
// hexadecimal text, time and files.
#include "authcore/PortableRuntime.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Gives narrow and wide text, memory, numbers, time and files one C interface with explicit
// bounds. Templates in the unnamed namespace hold the logic, and the exported functions pick the
// character type and fixed options or pass straight on to the C library. The bounded calls report
// failure by a nonzero code and, where the destination is usable, mostly leave it empty rather
// than cut. The layer keeps no state of its own: the tokenizer's position lives with the caller,
// and the locale and random state belong to the C library.
constexpr int kInvalid = 22;      // invalid argument or destination too small
constexpr int kRange = 34;        // base out of range
// As a destination size this is mostly refused or kept from being used for clearing. As a count it
// means no limit in the multibyte and hexadecimal conversions, but is an error in the counted
// copies.
constexpr size_t kAllOnes = static_cast<size_t>(-1);

// ---- bounded copy and append, shared by the narrow and wide forms ----

template <typename Char>
size_t length_of(const Char *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Copies or appends whole or not at all. Once the destination and its size are accepted, each
// failure leaves an empty string, so an append that does not fit also loses the text that was
// there. With size 4, "abc" fits and "abcd" gives -1.
template <typename Char>
int bounded_copy(Char *destination, size_t size, const Char *source, size_t count, bool counted,
                 bool append) {
  if (!destination) return -2;
  if (size == 0 || size == kAllOnes) return -3;
  if (!source) {
    destination[0] = 0;
    return -4;
  }
  if (counted && count == kAllOnes) {
    destination[0] = 0;
    return -5;
  }
  size_t start = 0;
  // Looks for the old terminator within the bound only; the new text starts on top of it.
  if (append) {
    while (start < size && destination[start]) ++start;
    if (start == size) {  // the destination holds no terminated string
      destination[0] = 0;
      return -1;
    }
  }
  // Measures before anything is written, so the test for room covers the old text, the new text
  // and the terminator together.
  size_t n = 0;
  while (source[n] && (!counted || n < count)) {
    if (start + n + 1 >= size) {  // no room for this character and the terminator
      destination[0] = 0;
      return -1;
    }
    ++n;
  }
  // Copy forward; the source was measured first, so an overlap cannot run away.
  for (size_t i = 0; i < n; ++i) destination[start + i] = source[i];
  destination[start + n] = 0;
  return 0;
}

// Ranges that only touch do not overlap: 4 bytes at 100 and 4 at 104 pass. An empty range overlaps
// nothing.
bool ranges_overlap(const void *a, const void *b, size_t length) {
  auto x = reinterpret_cast<uintptr_t>(a);
  auto y = reinterpret_cast<uintptr_t>(b);
  return length && x < y + length && y < x + length;
}

// Characters above 255 belong to no class; the narrow tables decide the rest.
inline int narrow_class(long c, int (*test)(int)) {
  // The class functions are defined for 0 to 255 and EOF only, so other values must not reach
  // them. A char of -23 is tested as 233, and a hit is reduced to 1.
  if (c < -128 || c > 255) return 0;
  if (c < 0) c += 256;  // a plain char with its high bit set
  return test(static_cast<int>(c)) ? 1 : 0;
}

// Values outside 0 to 255 come back unchanged, since tolower is not defined for them. Within the
// range the current locale decides.
inline long lower_of(long c) {
  if (c < 0 || c > 255) return c;
  return std::tolower(static_cast<int>(c));
}

inline long upper_of(long c) {
  if (c < 0 || c > 255) return c;
  return std::toupper(static_cast<int>(c));
}

template <typename Char>
int compare_folded(const Char *a, const Char *b, size_t count, bool counted) {
  // Two null pointers are equal, and a null one sorts before any text.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (size_t i = 0; !counted || i < count; ++i) {
    // Through the unsigned type, so that characters with the high bit set sort after ASCII instead
    // of before it.
    long x = lower_of(static_cast<long>(std::make_unsigned_t<Char>(a[i])));
    long y = lower_of(static_cast<long>(std::make_unsigned_t<Char>(b[i])));
    if (x != y) return x < y ? -1 : 1;
    // The characters are equal here, so a zero means that both texts end together. This also stops
    // the uncounted form.
    if (a[i] == 0) return 0;
  }
  return 0;
}

// Cuts the text in place and keeps the position in *context and the unread length in *remaining,
// both to be passed again with a null text. The length must include the terminator: "a,b" with 4
// gives "a", then "b", then null, while with 3 the last token is not reported.
template <typename Char>
Char *tokenize(Char *text, size_t *remaining, const Char *delimiters, Char **context) {
  if (!remaining || !delimiters || !context) return nullptr;
  Char *p = text ? text : *context;
  if (!p) return nullptr;
  auto is_delimiter = [&](Char c) {
    for (const Char *d = delimiters; *d; ++d)
      if (*d == c) return true;
    return false;
  };
  // Skip leading delimiters.
  while (*remaining > 0 && *p && is_delimiter(*p)) {
    ++p;
    --*remaining;
  }
  // Only delimiters were left, or nothing at all. The context stays on the end, so a further call
  // gives null again.
  if (*remaining == 0 || !*p) {
    *context = p;
    return nullptr;
  }
  Char *token = p;
  while (*remaining > 0 && *p && !is_delimiter(*p)) {
    ++p;
    --*remaining;
  }
  if (*remaining == 0) {
    // The bound ran out before the token ended: no token.
    *context = p;
    return nullptr;
  }
  // At the terminator nothing is overwritten and the context stays there, so the next call finds
  // no token. At a delimiter the next search starts just behind it.
  if (*p) {
    *p = 0;  // ends the token
    ++p;
    --*remaining;
  }
  *context = p;
  return token;
}

// Reads a number into 32 bits and holds it at INT32_MIN or INT32_MAX when it is too large. Without
// any digit the result is 0 and *end points at the start of the text, which is how a caller tells
// this from a real zero.
template <typename Char>
int32_t parse_long(const Char *text, Char **end, int base) {
  if (end) *end = const_cast<Char *>(text);
  if (!text) return 0;
  // Base 0 means decimal here; the base is not detected from a prefix as the standard strtol does.
  if (base == 0) base = 10;
  if (base < 2 || base > 36) return 0;
  const Char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  int64_t value = 0;
  bool any = false;
  bool overflow = false;
  for (;; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<int>(*p - '0');
    } else if (*p >= 'a' && *p <= 'z') {
      digit = static_cast<int>(*p - 'a') + 10;
    } else if (*p >= 'A' && *p <= 'Z') {
      digit = static_cast<int>(*p - 'A') + 10;
    } else {
      break;
    }
    // Letters are digits from 10 upwards, so one too large for the base ends the number: "12a" in
    // base 10 gives 12 with *end at the a.
    if (digit >= base) break;
    any = true;
    // Until overflow is set the value is at most 2^31, so one more step by a base of up to 36 fits
    // in 64 bits. Digits after an overflow are still read, so that *end lands behind the whole
    // number.
    if (!overflow) {
      value = value * base + digit;
      if (value > int64_t(INT32_MAX) + 1) overflow = true;
    }
  }
  if (!any) return 0;
  if (end) *end = const_cast<Char *>(p);
  if (negative) {
    // The limit is one higher than for positive numbers, so "-2147483648" is converted exactly and
    // only larger magnitudes are held.
    if (overflow || value > int64_t(INT32_MAX) + 1) return INT32_MIN;
    return static_cast<int32_t>(-value);
  }
  if (overflow || value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Decimal text: white space and a sign are skipped; stops at the first non-digit.
template <typename Char>
int32_t parse_decimal(const Char *text) {
  return text ? parse_long<Char>(text, nullptr, 10) : 0;
}

// Writes the number in upper-case digits, or leaves an empty string and returns a code. A negative
// value is accepted in base 10 only.
template <typename Char>
int integer_to_text(int32_t value, Char *destination, size_t size, int base) {
  if (base < 2 || base > 36) {
    if (destination && size > 0 && size != kAllOnes) destination[0] = 0;
    return kRange;
  }
  if (!destination) return kInvalid;
  if (size == 0) return kInvalid;
  if (value < 0 && base != 10) {
    destination[0] = 0;
    return kInvalid;
  }
  // Enough for base 2, where a 32-bit value needs at most 32 digits.
  char digits[40];
  size_t n = 0;
  // Negated as unsigned, so INT32_MIN gives 2147483648 without signed overflow.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    uint32_t d = magnitude % static_cast<uint32_t>(base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
    magnitude /= static_cast<uint32_t>(base);
  } while (magnitude);
  // Digits, sign and terminator: -42 needs 4 places.
  const size_t needed = n + (value < 0 ? 1 : 0) + 1;
  if (needed > size) {
    destination[0] = 0;
    return kInvalid;
  }
  size_t i = 0;
  if (value < 0) destination[i++] = '-';
  while (n) destination[i++] = static_cast<Char>(digits[--n]);
  destination[i] = 0;
  return 0;
}

// Two upper-case digits per byte and a terminator, so 3 bytes need a size of at least 7. A null
// source is accepted only with a count of 0, which gives an empty string.
template <typename Char>
int bytes_to_hex(Char *destination, size_t size, const unsigned char *bytes, size_t count) {
  // The limit on count is tested before 2 * count is formed, so that the product cannot wrap round
  // and pass the size test.
  if (!destination || (!bytes && count) || count > (kAllOnes - 1) / 2 || size <= 2 * count) {
    if (destination && size > 0 && size != kAllOnes) destination[0] = 0;
    return kInvalid;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    destination[2 * i] = static_cast<Char>(kDigits[bytes[i] >> 4]);
    destination[2 * i + 1] = static_cast<Char>(kDigits[bytes[i] & 15]);
  }
  destination[2 * count] = 0;
  return 0;
}

template <typename Char>
int hex_value(Char c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  return -1;
}

// Reads pairs of digits in either case: "4f0A" gives 4F 0A. The number of bytes is not reported,
// so the caller takes it from the text length. At a bad digit the bytes before it have already
// been written.
template <typename Char>
int hex_to_bytes(unsigned char *destination, size_t size, const Char *text, size_t count) {
  if (!destination || !text) return kInvalid;
  size_t digits = 0;
  if (count == kAllOnes) {
    while (text[digits]) ++digits;
  } else {
    while (digits < count && text[digits]) ++digits;
  }
  // An odd number of digits is refused, not padded. The size is in bytes, half the digits.
  if (digits % 2 != 0 || size < digits / 2) return kInvalid;
  for (size_t i = 0; i < digits; i += 2) {
    int hi = hex_value(text[i]);
    int lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return kInvalid;
    destination[i / 2] = static_cast<unsigned char>((hi << 4) | lo);
  }
  return 0;
}

// Wide text to a multibyte string in the current locale; false for an unconvertible character.
bool to_multibyte(const wchar_t *text, std::string &out) {
  // One state runs through the whole string, as encodings with shift sequences need.
  std::mbstate_t state{};
  char piece[MB_LEN_MAX];
  out.clear();
  for (; *text; ++text) {
    size_t n = std::wcrtomb(piece, *text, &state);
    // The output then still holds the part converted so far, so callers must not use it after
    // false.
    if (n == static_cast<size_t>(-1)) return false;
    out.append(piece, n);
  }
  return true;
}

}  // namespace

extern "C" {

// ---- memory ----

void *ptm_malloc(size_t size) { return std::malloc(size); }
void *ptm_calloc(size_t count, size_t size) { return std::calloc(count, size); }
void *ptm_realloc(void *pointer, size_t size) { return std::realloc(pointer, size); }
void ptm_free(void *pointer) { std::free(pointer); }
// A null destination gives null instead of reaching memset.
void *ptm_memset(void *destination, int value, size_t count) {
  return destination ? std::memset(destination, value, count) : nullptr;
}
int ptm_memcmp(const void *a, const void *b, size_t count) {
  if (count == 0) return 0;
  // A null block sorts before any other and equals another null one. With a count of 0 the
  // pointers are not looked at.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return std::memcmp(a, b, count);
}

// On failure the whole destination is zeroed, not just count bytes, so no old data is left to be
// mistaken for the copy. A null source fails even with a count of 0.
int ptm_memcpy_s(void *destination, size_t size, const void *source, size_t count) {
  if (!destination) return kInvalid;
  if (count > size || !source || ranges_overlap(destination, source, count)) {
    if (size != kAllOnes) std::memset(destination, 0, size);
    return kInvalid;
  }
  if (count) std::memcpy(destination, source, count);
  return 0;
}

// Differs from ptm_memcpy_s only in accepting overlapping ranges.
int ptm_memmove_s(void *destination, size_t size, const void *source, size_t count) {
  if (!destination) return kInvalid;
  if (count > size || !source) {
    if (size != kAllOnes) std::memset(destination, 0, size);
    return kInvalid;
  }
  if (count) std::memmove(destination, source, count);
  return 0;
}

// ---- bounded strings ----

int ptsa_strcpy_s(char *d, size_t size, const char *s) { return bounded_copy(d, size, s, 0, false, false); }
// Takes at most count characters and terminates the result. Unlike strncpy it does not fill the
// rest with zeros, and it fails when the text taken does not fit.
int ptsa_strncpy_s(char *d, size_t size, const char *s, size_t count) {
  return bounded_copy(d, size, s, count, true, false);
}
int ptsa_strcat_s(char *d, size_t size, const char *s) { return bounded_copy(d, size, s, 0, false, true); }
// The count limits the characters appended, not the total length; the size covers the old text as
// well.
int ptsa_strncat_s(char *d, size_t size, const char *s, size_t count) {
  return bounded_copy(d, size, s, count, true, true);
}
int ptsw_wcscpy_s(wchar_t *d, size_t size, const wchar_t *s) {
  return bounded_copy(d, size, s, 0, false, false);
}
int ptsw_wcsncpy_s(wchar_t *d, size_t size, const wchar_t *s, size_t count) {
  return bounded_copy(d, size, s, count, true, false);
}
int ptsw_wcscat_s(wchar_t *d, size_t size, const wchar_t *s) {
  return bounded_copy(d, size, s, 0, false, true);
}
int ptsw_wcsncat_s(wchar_t *d, size_t size, const wchar_t *s, size_t count) {
  return bounded_copy(d, size, s, count, true, true);
}

// Gives the bound itself when no terminator lies within it, and 0 for a null text.
size_t ptsa_strnlen_s(const char *text, size_t bound) {
  if (!text) return 0;
  size_t n = 0;
  while (n < bound && text[n]) ++n;
  return n;
}
size_t ptsw_wcsnlen_s(const wchar_t *text, size_t bound) {
  if (!text) return 0;
  size_t n = 0;
  while (n < bound && text[n]) ++n;
  return n;
}

// ---- standard string calls ----

size_t ptsa_strlen(const char *text) { return std::strlen(text); }
// This group passes straight to the C library, without the null checks of the calls above, so the
// pointers must be valid.
size_t ptsw_wcslen(const wchar_t *text) { return std::wcslen(text); }
int ptsa_strcmp(const char *a, const char *b) { return std::strcmp(a, b); }
int ptsa_strncmp(const char *a, const char *b, size_t count) { return std::strncmp(a, b, count); }
int ptsw_wcscmp(const wchar_t *a, const wchar_t *b) { return std::wcscmp(a, b); }
int ptsw_wcsncmp(const wchar_t *a, const wchar_t *b, size_t count) { return std::wcsncmp(a, b, count); }
// The result points into the caller's text with const removed, as in C; text that is really
// constant must not be written through it.
char *ptsa_strchr(const char *text, int c) { return const_cast<char *>(std::strchr(text, c)); }
char *ptsa_strrchr(const char *text, int c) { return const_cast<char *>(std::strrchr(text, c)); }
char *ptsa_strstr(const char *text, const char *part) { return const_cast<char *>(std::strstr(text, part)); }
wchar_t *ptsw_wcschr(const wchar_t *text, wchar_t c) { return const_cast<wchar_t *>(std::wcschr(text, c)); }
wchar_t *ptsw_wcsrchr(const wchar_t *text, wchar_t c) { return const_cast<wchar_t *>(std::wcsrchr(text, c)); }
wchar_t *ptsw_wcsstr(const wchar_t *text, const wchar_t *part) {
  return const_cast<wchar_t *>(std::wcsstr(text, part));
}
size_t ptsa_strspn(const char *text, const char *accept) { return std::strspn(text, accept); }
size_t ptsa_strcspn(const char *text, const char *reject) { return std::strcspn(text, reject); }
size_t ptsw_wcsspn(const wchar_t *text, const wchar_t *accept) { return std::wcsspn(text, accept); }
size_t ptsw_wcscspn(const wchar_t *text, const wchar_t *reject) { return std::wcscspn(text, reject); }

int ptsa_stricmp(const char *a, const char *b) { return compare_folded(a, b, 0, false); }
// Compares at most count characters, so a count of 0 makes any two texts equal.
int ptsa_strnicmp(const char *a, const char *b, size_t count) { return compare_folded(a, b, count, true); }
int ptsw_wcsicmp(const wchar_t *a, const wchar_t *b) { return compare_folded(a, b, 0, false); }
int ptsw_wcsnicmp(const wchar_t *a, const wchar_t *b, size_t count) {
  return compare_folded(a, b, count, true);
}

// ---- case ----

char *ptsa_strtoupper(char *text) {
  // Each char goes through unsigned char; a negative value would lie outside the range that
  // upper_of maps and stay as it is. A null text comes back as null.
  if (text)
    for (char *p = text; *p; ++p) *p = static_cast<char>(ptsa_toupper(static_cast<unsigned char>(*p)));
  return text;
}
char *ptsa_strtolower(char *text) {
  if (text)
    for (char *p = text; *p; ++p) *p = static_cast<char>(ptsa_tolower(static_cast<unsigned char>(*p)));
  return text;
}
// Maps only characters up to 255; the others stay as they are, because ptsw_towupper uses the
// narrow table.
wchar_t *ptsw_wcstoupper(wchar_t *text) {
  if (text)
    for (wchar_t *p = text; *p; ++p) *p = ptsw_towupper(*p);
  return text;
}
wchar_t *ptsw_wcstolower(wchar_t *text) {
  if (text)
    for (wchar_t *p = text; *p; ++p) *p = ptsw_towlower(*p);
  return text;
}
int ptsa_toupper(int c) { return static_cast<int>(upper_of(c)); }
int ptsa_tolower(int c) { return static_cast<int>(lower_of(c)); }
// Characters from 128 to 255 go through the narrow table of the current locale, so their result
// depends on it. One such as 0x0416 is returned unchanged.
wchar_t ptsw_towupper(wchar_t c) { return static_cast<wchar_t>(upper_of(c)); }
wchar_t ptsw_towlower(wchar_t c) { return static_cast<wchar_t>(lower_of(c)); }

// ---- character classes ----

int ptsa_isalpha(int c) { return narrow_class(c, isalpha); }
// Like its neighbours it takes a plain char without a cast, as narrow_class brings negative values
// into range, and it returns exactly 0 or 1.
int ptsa_isdigit(int c) { return narrow_class(c, isdigit); }
int ptsa_isxdigit(int c) { return narrow_class(c, isxdigit); }
int ptsa_isspace(int c) { return narrow_class(c, isspace); }
int ptsa_isblank(int c) { return narrow_class(c, isblank); }
int ptsa_iscntrl(int c) { return narrow_class(c, iscntrl); }
int ptsa_isgraph(int c) { return narrow_class(c, isgraph); }
int ptsa_isalnum(int c) { return narrow_class(c, isalnum); }
int ptsa_islower(int c) { return narrow_class(c, islower); }
int ptsa_isupper(int c) { return narrow_class(c, isupper); }
int ptsa_ispunct(int c) { return narrow_class(c, ispunct); }
int ptsa_isprint(int c) { return narrow_class(c, isprint); }
// The wide forms share the narrow code; a wide character is never a plain char, so it is never
// taken as negative.
int ptsw_iswalpha(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isalpha); }
int ptsw_iswdigit(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isdigit); }
int ptsw_iswxdigit(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isxdigit); }
int ptsw_iswspace(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isspace); }
int ptsw_iswblank(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isblank); }
int ptsw_iswcntrl(wchar_t c) { return c < 0 ? 0 : narrow_class(c, iscntrl); }
int ptsw_iswgraph(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isgraph); }
int ptsw_iswalnum(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isalnum); }
int ptsw_iswlower(wchar_t c) { return c < 0 ? 0 : narrow_class(c, islower); }
int ptsw_iswupper(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isupper); }
int ptsw_iswpunct(wchar_t c) { return c < 0 ? 0 : narrow_class(c, ispunct); }
int ptsw_iswprint(wchar_t c) { return c < 0 ? 0 : narrow_class(c, isprint); }

// ---- tokenizer ----

char *ptsa_strtok_s(char *text, size_t *remaining, const char *delimiters, char **context) {
  return tokenize(text, remaining, delimiters, context);
}
// The remaining length counts wide characters, terminator included, not bytes.
wchar_t *ptsw_wcstok_s(wchar_t *text, size_t *remaining, const wchar_t *delimiters, wchar_t **context) {
  return tokenize(text, remaining, delimiters, context);
}

// ---- conversions between multibyte and wide ----

int pts_mbstowcs_s(size_t *converted, wchar_t *destination, size_t size, const char *source,
                   size_t count) {
  // Each failure leaves an empty destination and an all-ones length, so a caller that looks at
  // either one notices it.
  auto fail = [&]() {
    if (converted) *converted = kAllOnes;
    if (destination && size > 0 && size != kAllOnes) destination[0] = 0;
    return kInvalid;
  };
  // A null destination is allowed and only measures: the loop runs as usual but stores nothing,
  // and its size is not looked at.
  if (!source || (destination && size == 0)) return fail();
  std::mbstate_t state{};
  size_t written = 0;
  const char *p = source;
  // The terminator is included so that mbrtowc can reach it and return 0, which ends the loop.
  size_t left = std::strlen(source) + 1;
  while (count == kAllOnes || written < count) {
    wchar_t c;
    size_t n = std::mbrtowc(&c, p, left, &state);
    // Either an invalid sequence or one that the text breaks off in the middle.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return fail();
    if (n == 0) break;  // the terminator
    if (destination) {
      // Keeps one place for the terminator, so a size of 4 takes three characters. A longer text
      // fails; it is not cut.
      if (written + 1 >= size) return fail();
      destination[written] = c;
    }
    ++written;
    p += n;
    left -= n;
  }
  if (destination) destination[written] = 0;
  // Counts the terminator, so "abc" gives 4, which is also the size to allocate after a measuring
  // call.
  if (converted) *converted = written + 1;
  return 0;
}

int pts_wcstombs_s(size_t *converted, char *destination, size_t size, const wchar_t *source,
                   size_t count) {
  auto fail = [&]() {
    if (converted) *converted = kAllOnes;
    if (destination && size > 0 && size != kAllOnes) destination[0] = 0;
    return kInvalid;
  };
  if (!source || (destination && size == 0)) return fail();
  std::mbstate_t state{};
  size_t written = 0;
  char piece[MB_LEN_MAX];
  // The count limits the wide characters read, not the bytes written; a null destination measures
  // here too.
  for (size_t i = 0; source[i] && (count == kAllOnes || i < count); ++i) {
    size_t n = std::wcrtomb(piece, source[i], &state);
    if (n == static_cast<size_t>(-1)) return fail();
    if (destination) {
      // Tested for the whole multibyte character plus the terminator, so no part of a character is
      // stored.
      if (written + n + 1 > size) return fail();
      std::memcpy(destination + written, piece, n);
    }
    written += n;
  }
  if (destination) destination[written] = 0;
  if (converted) *converted = written + 1;
  return 0;
}

// ---- numbers ----

int32_t pt_wcstol(const wchar_t *text, wchar_t **end, int base) { return parse_long(text, end, base); }
int32_t ptsw_wcstol(const wchar_t *text, wchar_t **end, int base) { return parse_long(text, end, base); }
int32_t pt_wcstoi(const wchar_t *text) { return parse_decimal(text); }
int32_t ptsw_wtol(const wchar_t *text) { return parse_decimal(text); }
// Unlike the standard atoi, a null text gives 0 and a number out of range is held at the 32-bit
// limits.
int32_t ptsa_atoi(const char *text) { return parse_decimal(text); }
int32_t ptsa_atol(const char *text) { return parse_decimal(text); }
int32_t ptsa_strtol(const char *text, char **end, int base) { return parse_long(text, end, base); }

int ptsa_ltoa_s(int32_t value, char *destination, size_t size, int base) {
  return integer_to_text(value, destination, size, base);
}
int ptsw_ltow_s(int32_t value, wchar_t *destination, size_t size, int base) {
  return integer_to_text(value, destination, size, base);
}

int ptu_mtohexa(char *d, size_t size, const unsigned char *bytes, size_t count) {
  return bytes_to_hex(d, size, bytes, count);
}
// The size is in wide characters, as for the narrow form in chars, not in bytes.
int ptu_mtohexw(wchar_t *d, size_t size, const unsigned char *bytes, size_t count) {
  return bytes_to_hex(d, size, bytes, count);
}
int ptu_hexatom(unsigned char *d, size_t size, const char *text, size_t count) {
  return hex_to_bytes(d, size, text, count);
}
int ptu_hexwtom(unsigned char *d, size_t size, const wchar_t *text, size_t count) {
  return hex_to_bytes(d, size, text, count);
}

// An exponent of 0 gives 1, for base 0 as well. For 3 to the 5th the set bits 1 and 4 pick the
// factors 3 and 81, whose product is 243.
int32_t ptu_pow(int32_t base, uint32_t exponent) {
  // The product of exponent factors modulo 2^32, formed by squaring and multiplying (the same
  // value as multiplying exponent times, without the exponent-long loop).
  uint32_t result = 1;
  // Unsigned, because the products may wrap round, which is undefined for signed numbers.
  uint32_t factor = static_cast<uint32_t>(base);
  while (exponent) {
    if (exponent & 1) result *= factor;
    factor *= factor;
    exponent >>= 1;
  }
  return static_cast<int32_t>(result);
}

// Negated as unsigned to avoid signed overflow; INT_MIN has no positive counterpart and comes back
// as INT_MIN.
int ptu_abs(int value) { return value < 0 ? static_cast<int>(0u - static_cast<unsigned>(value)) : value; }
int ptu_rand(void) { return std::rand(); }
void ptu_srand(unsigned int seed) { std::srand(seed); }
time_t ptu_time(time_t *out) { return std::time(out); }

// ---- time ----

struct tm *pt_gmtime_r(const time_t *time, struct tm *result) {
  if (!time || !result) return nullptr;
  // Fills the caller's structure, not the shared one of gmtime, so results of several threads do
  // not overwrite each other.
  return gmtime_r(time, result);
}
struct tm *pt_localtime_r(const time_t *time, struct tm *result) {
  if (!time || !result) return nullptr;
  return localtime_r(time, result);
}
struct tm *ptu_gmtime_s(const time_t *time, struct tm *result) { return pt_gmtime_r(time, result); }
struct tm *ptu_localtime_s(const time_t *time, struct tm *result) { return pt_localtime_r(time, result); }

// Writes the layout of asctime with its newline, but gives the day of the month a leading zero.
// From the checks on its fields onwards, any failure leaves an empty string.
int ptu_asctime_s(char *destination, size_t size, const struct tm *t) {
  if (!destination || size == 0 || size == kAllOnes) return kInvalid;
  destination[0] = 0;
  // A date with a four-digit year takes 24 characters, a newline and the terminator, 26 in all.
  if (size <= 25 || !t) return kInvalid;
  // The weekday and month index the name tables below, so they must be in range first. A leap
  // second of 60 is refused.
  if (t->tm_sec < 0 || t->tm_sec > 59 || t->tm_min < 0 || t->tm_min > 59 || t->tm_hour < 0 ||
      t->tm_hour > 23 || t->tm_mday < 1 || t->tm_mday > 31 || t->tm_mon < 0 || t->tm_mon > 11 ||
      t->tm_year < 0 || t->tm_year > 9999 || t->tm_wday < 0 || t->tm_wday > 6 || t->tm_yday < 0 ||
      t->tm_yday > 365)
    return kInvalid;
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int n = std::snprintf(destination, size, "%s %s %02d %02d:%02d:%02d %d\n", kDays[t->tm_wday],
                        kMonths[t->tm_mon], t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec,
                        t->tm_year + 1900);
  // The size test above allows for a four-digit year; from tm_year 8100 on the year has five
  // digits, and a size of 26 is then caught here.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    destination[0] = 0;
    return kInvalid;
  }
  return 0;
}

const wchar_t *pt_wcserror(int) { return L"Unknown error"; }
int pt_wcserror_s(wchar_t *, size_t, int) { return 0; }

// ---- files ----

int ptfa_fopen_s(FILE **stream, const char *path, const char *mode) {
  if (!stream) return kInvalid;
  *stream = nullptr;
  // The stream is already null at this point, so a caller never finds an old pointer after a
  // failure. Bad arguments give kInvalid, a failed open -1.
  if (!path || !mode) return kInvalid;
  *stream = std::fopen(path, mode);
  return *stream ? 0 : -1;
}

int ptfw_fwopen_s(FILE **stream, const wchar_t *path, const wchar_t *mode) {
  if (!stream) return kInvalid;
  *stream = nullptr;
  if (!path || !mode) return kInvalid;
  // fopen takes byte strings, so the path and mode are converted with the current locale. A
  // character it cannot express gives -1, like a failed open.
  std::string narrowPath, narrowMode;
  if (!to_multibyte(path, narrowPath) || !to_multibyte(mode, narrowMode)) return -1;
  *stream = std::fopen(narrowPath.c_str(), narrowMode.c_str());
  return *stream ? 0 : -1;
}

int ptfa_fgetc(FILE *stream) { return std::fgetc(stream); }
char *ptfa_fgets(char *buffer, int size, FILE *stream) { return std::fgets(buffer, size, stream); }
int ptfa_fputc(int c, FILE *stream) { return std::fputc(c, stream); }
int ptfa_fputs(const char *text, FILE *stream) { return std::fputs(text, stream); }
int ptfa_ungetc(int c, FILE *stream) { return std::ungetc(c, stream); }
// The end of the stream or an error comes back as WEOF in unsigned form, so the result must be
// compared with that before it is used as a wchar_t.
uint32_t ptfw_fgetwc(FILE *stream) { return static_cast<uint32_t>(std::fgetwc(stream)); }
wchar_t *ptfw_fgetws(wchar_t *buffer, int size, FILE *stream) { return std::fgetws(buffer, size, stream); }
uint32_t ptfw_fputwc(wchar_t c, FILE *stream) { return static_cast<uint32_t>(std::fputwc(c, stream)); }
int ptfw_fputws(const wchar_t *text, FILE *stream) { return std::fputws(text, stream); }
uint32_t ptfw_ungetwc(uint32_t c, FILE *stream) {
  return static_cast<uint32_t>(std::ungetwc(static_cast<wint_t>(c), stream));
}
int ptf_fclose(FILE *stream) { return std::fclose(stream); }
int ptf_fflush(FILE *stream) { return std::fflush(stream); }
size_t ptf_fread(void *buffer, size_t size, size_t count, FILE *stream) {
  return std::fread(buffer, size, count, stream);
}
size_t ptf_fwrite(const void *buffer, size_t size, size_t count, FILE *stream) {
  return std::fwrite(buffer, size, count, stream);
}
int ptf_fgetpos(FILE *stream, fpos_t *position) { return std::fgetpos(stream, position); }
int ptf_fsetpos(FILE *stream, const fpos_t *position) { return std::fsetpos(stream, position); }
long ptf_ftell(FILE *stream) { return std::ftell(stream); }
int ptf_fseek(FILE *stream, long offset, int origin) { return std::fseek(stream, offset, origin); }
// Goes through fseek, which clears the end-of-file mark but, unlike the standard rewind, not the
// error mark; ptf_clearerr clears both.
void ptf_rewind(FILE *stream) { std::fseek(stream, 0, SEEK_SET); }
void ptf_clearerr(FILE *stream) { std::clearerr(stream); }
int ptf_feof(FILE *stream) { return std::feof(stream); }
int ptf_ferror(FILE *stream) { return std::ferror(stream); }
int ptfa_remove(const char *path) { return std::remove(path); }
int ptfw_remove(const wchar_t *path) {
  std::string narrow;
  // A null path or one the locale cannot express gives -1 before remove is called.
  if (!path || !to_multibyte(path, narrow)) return -1;
  return std::remove(narrow.c_str());
}
int ptf_stat(const char *path, struct stat *status) { return (!path || !status) ? -1 : 0; }

}  // extern "C"
