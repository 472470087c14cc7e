// The formatted-output engine of the portable run-time layer, one for narrow and one for wide
// text: flags "-" and "0", width, ".precision", "h"/"l" and the conversions % c d i x X p s.
// Output goes into a string of a given size (cut, always terminated) or to a stream.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <climits>

#include "authcore/PortableRuntime.h"

namespace {

// Formats text in the manner of printf for char and wchar_t from one set of templates. The engine
// reads the format, builds each converted field in a buffer and passes it through emit_field,
// which adds padding, to a Sink that writes to a bounded string or a stream. The Sink keeps the
// count of characters written, which becomes the result. The C functions at the end only choose
// the character type and the kind of output. For string output, written_ stays at or below size_ -
// 1, which leaves room for the terminator.
template <typename Char>
class Sink {
public:
  Sink(int output, void *target, size_t size) : output_(output), size_(size) {
    if (output == XPRINTF_OUTPUT_STR) {
      string_ = static_cast<Char *>(target);
    } else {
      stream_ = static_cast<FILE *>(target);
    }
  }

  // Must hold before put is called: the room computed there, size_ - 1 - written_, would wrap
  // round for a size of zero.
  bool valid() const {
    if (output_ == XPRINTF_OUTPUT_STR) return string_ != nullptr && size_ > 0;
    return output_ == XPRINTF_OUTPUT_CHAR && stream_ != nullptr;
  }

  // Writes n characters; false when the stream output failed.
  bool put(const Char *text, size_t n) {
    if (n == 0) return true;
    if (output_ == XPRINTF_OUTPUT_STR) {
      // With size 8 and 5 characters written the room is 2, so "abcd" is cut to "ab".
      size_t room = size_ - 1 - written_;
      size_t take = n < room ? n : room;
      std::memcpy(string_ + written_, text, take * sizeof(Char));
      written_ += take;
      string_[written_] = 0;
      // A cut is not a failure. Later fields are still formatted and take their arguments, but add
      // nothing once the room is gone.
      return true;
    }
    return to_stream(text, n);
  }

  // Writes in pieces of up to 64, so 130 characters go out as 64, 64 and 2.
  bool put_repeated(Char c, size_t n) {
    Char piece[64];
    for (auto &p : piece) p = c;
    while (n > 0) {
      size_t take = n < 64 ? n : 64;
      if (!put(piece, take)) return false;
      n -= take;
    }
    return true;
  }

  // Needed for output that never reached put with any text, such as an empty format; otherwise the
  // string would stay unterminated.
  void terminate() {
    if (output_ == XPRINTF_OUTPUT_STR && string_ && size_ > 0) string_[written_] = 0;
  }

  // Counts what was stored, not what the full text would have needed, so a cut string gives its
  // cut length.
  int result() const { return written_ > INT_MAX ? INT_MAX : static_cast<int>(written_); }

private:
  bool to_stream(const char *text, size_t n) {
    // Pieces up to 255 bytes go through a local buffer, longer ones through an allocation.
    char local[256] = {0};
    char *buffer = local;
    if (n > 255) {
      buffer = static_cast<char *>(std::malloc(n));
      if (!buffer) return false;
    }
    std::memcpy(buffer, text, n);
    bool ok = std::fwrite(buffer, 1, n, stream_) == n;
    if (buffer != local) std::free(buffer);
    if (ok) written_ += n;
    return ok;
  }

  bool to_stream(const wchar_t *text, size_t n) {
    // Wide characters are written in the locale's multibyte form.
    char local[256] = {0};
    // Room for the longest form of each character. Where MB_LEN_MAX is 16, up to 16 wide
    // characters fit the local buffer.
    const size_t worst = n * MB_LEN_MAX;
    if (worst == 0) return true;
    char *buffer = local;
    if (worst > sizeof local) {
      buffer = static_cast<char *>(std::calloc(worst, 1));
      if (!buffer) return false;
    }
    std::mbstate_t state{};
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i) {
      size_t k = std::wcrtomb(buffer + bytes, text[i], &state);
      // A character the locale cannot express becomes a question mark. The conversion state is
      // unspecified after such an error, so it starts afresh.
      if (k == static_cast<size_t>(-1)) {
        buffer[bytes] = '?';
        k = 1;
        state = std::mbstate_t{};
      }
      bytes += k;
    }
    bool ok = std::fwrite(buffer, 1, bytes, stream_) == bytes;
    if (buffer != local) std::free(buffer);
    // Counts wide characters, not the bytes written, so that the result means the same for strings
    // and streams.
    if (ok) written_ += n;
    return ok;
  }

  int output_;
  size_t size_;
  Char *string_ = nullptr;
  FILE *stream_ = nullptr;
  size_t written_ = 0;
};

// Converts between the two character widths for "%s"/"%ls" and "%c"/"%lc".
template <typename Char>
Char from_narrow(char c) {
  // Through unsigned char, so that a byte such as 0xE9 widens to 0xE9 and not to a sign-extended
  // value.
  return static_cast<Char>(static_cast<unsigned char>(c));
}

// Writes one wide character in the output's own form and returns the units used, or 0 when they do
// not fit. Only the two specialisations below have a body.
template <typename Char>
size_t append_wide(Char *out, size_t room, wchar_t c);

template <>
size_t append_wide<wchar_t>(wchar_t *out, size_t room, wchar_t c) {
  if (room < 1) return 0;
  out[0] = c;
  return 1;
}

// Each character is converted from a fresh state. One that cannot be expressed becomes a question
// mark, and one longer than the room is left out whole.
template <>
size_t append_wide<char>(char *out, size_t room, wchar_t c) {
  char piece[MB_LEN_MAX];
  std::mbstate_t state{};
  size_t n = std::wcrtomb(piece, c, &state);
  if (n == static_cast<size_t>(-1)) {
    piece[0] = '?';
    n = 1;
  }
  if (n > room) return 0;
  std::memcpy(out, piece, n);
  return n;
}

// Writes a field with padding: sign/prefix text first when zero-padding numbers.
template <typename Char>
bool emit_field(Sink<Char> &sink, const Char *body, size_t length, size_t width, bool left, bool zero,
                bool numeric) {
  // For "-42" in width 6 the padding is 3: three spaces before or after it, or "-00042" with zero
  // padding. A width below the length never cuts the field.
  size_t pad = width > length ? width - length : 0;
  if (left) {
    return sink.put(body, length) && sink.put_repeated(' ', pad);
  }
  if (zero) {
    // Only numbers have their minus moved ahead of the zeros; a text that happens to begin with
    // one is padded as a whole.
    size_t signLength = (numeric && length > 0 && body[0] == '-') ? 1 : 0;
    return sink.put(body, signLength) && sink.put_repeated('0', pad) &&
           sink.put(body + signLength, length - signLength);
  }
  return sink.put_repeated(' ', pad) && sink.put(body, length);
}

// Collects the digits lowest first and then reverses them. The result has no terminator, only a
// length; zero gives one digit, even with a precision of 0.
template <typename Char>
size_t format_unsigned(Char *out, unsigned long long value, unsigned base, bool upper, int precision) {
  char digits[32];
  size_t n = 0;
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[n++] = set[value % base];
    value /= base;
  } while (value);
  size_t i = 0;
  // Precision is the least number of digits: 5 with precision 3 gives "005". At most 64 zeros are
  // added, so with a sign and 20 decimal digits the text takes 85 of the caller's 96 places.
  for (int k = static_cast<int>(n); k < precision && i < 64; ++k) out[i++] = '0';
  while (n) out[i++] = static_cast<Char>(digits[--n]);
  return i;
}

// Returns the characters written, or -1 for an invalid target, a null or malformed format, or
// failed output or allocation. Text already written stays in place after a failure.
template <typename Char>
int engine(int output, void *target, size_t size, const Char *format, va_list arguments) {
  Sink<Char> sink(output, target, size);
  if (!sink.valid()) return -1;
  if (!format) {
    sink.terminate();
    return -1;
  }
  const Char *f = format;
  while (*f) {
    if (*f != '%') {
      const Char *run = f;
      while (*f && *f != '%') ++f;
      if (!sink.put(run, static_cast<size_t>(f - run))) return -1;
      continue;
    }
    ++f;
    bool left = false, zero = false;
    // Flags may come in either order and repeat, so a leading zero is read here as a flag and
    // never as part of the width.
    for (;; ++f) {
      if (*f == '-') {
        left = true;
      } else if (*f == '0') {
        zero = true;
      } else {
        break;
      }
    }
    // Zeros added on the right would change a number, so left alignment wins.
    if (left) zero = false;
    size_t width = 0;
    while (*f >= '0' && *f <= '9') {
      // Further digits are skipped once the value has reached 100000, which keeps it from
      // overflowing: 1234567 is taken as 123456.
      if (width < 100000) width = width * 10 + static_cast<size_t>(*f - '0');
      ++f;
    }
    int precision = -1;
    if (*f == '.') {
      ++f;
      // A point without digits means a precision of 0, while -1 stands for none given.
      precision = 0;
      while (*f >= '0' && *f <= '9') {
        if (precision < 100000) precision = precision * 10 + static_cast<int>(*f - '0');
        ++f;
      }
    }
    char length = 0;
    // Takes a single letter only. In "%lld" the second l is then read as the conversion and ends
    // the call with -1.
    if (*f == 'h' || *f == 'l') length = static_cast<char>(*f++);
    const Char conversion = *f;
    if (conversion == 0) {
      sink.terminate();
      return -1;
    }
    ++f;
    Char buffer[96];
    switch (conversion) {
      case '%': {
        Char percent = '%';
        if (!sink.put(&percent, 1)) return -1;
        break;
      }
      case 'c': {
        size_t n;
        if (length == 'l') {
          n = append_wide<Char>(buffer, sizeof buffer / sizeof buffer[0], static_cast<wchar_t>(va_arg(arguments, wint_t)));
        } else {
          buffer[0] = from_narrow<Char>(static_cast<char>(va_arg(arguments, int)));
          n = 1;
        }
        if (!emit_field(sink, buffer, n, width, left, zero, false)) return -1;
        break;
      }
      case 'd':
      case 'i': {
        long long value;
        if (length == 'l') {
          value = va_arg(arguments, long);
        } else if (length == 'h') {
          // A short arrives promoted to int, so it is fetched as int and then narrowed: 70000
          // prints as 4464.
          value = static_cast<short>(va_arg(arguments, int));
        } else {
          value = va_arg(arguments, int);
        }
        size_t n = 0;
        // Negated as unsigned, because the most negative value has no positive counterpart in the
        // signed type.
        unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        // The sign goes ahead of the digits and outside the precision: -5 with precision 3 gives
        // "-005".
        if (value < 0) buffer[n++] = '-';
        n += format_unsigned(buffer + n, magnitude, 10, false, precision);
        if (!emit_field(sink, buffer, n, width, left, zero, true)) return -1;
        break;
      }
      case 'x':
      case 'X': {
        unsigned long long value;
        if (length == 'l') {
          value = va_arg(arguments, unsigned long);
        } else if (length == 'h') {
          value = static_cast<unsigned short>(va_arg(arguments, unsigned int));
        } else {
          value = va_arg(arguments, unsigned int);
        }
        size_t n = format_unsigned(buffer, value, 16, conversion == 'X', precision);
        if (!emit_field(sink, buffer, n, width, left, zero, true)) return -1;
        break;
      }
      case 'p': {
        auto value = reinterpret_cast<uintptr_t>(va_arg(arguments, void *));
        // Plain lower-case hexadecimal without a 0x prefix; a precision in the format has no
        // effect here.
        size_t n = format_unsigned(buffer, value, 16, false, -1);
        if (!emit_field(sink, buffer, n, width, left, zero, true)) return -1;
        break;
      }
      case 's': {
        if (length == 'l') {
          const wchar_t *text = va_arg(arguments, const wchar_t *);
          if (!text) text = L"(null)";
          // Precision limits the source characters taken, while the width is measured against the
          // converted text, which can be longer in narrow output.
          size_t count = 0;
          while (text[count] && (precision < 0 || count < static_cast<size_t>(precision))) ++count;
          // Convert in small pieces; the field width counts characters of the result.
          Char *converted = static_cast<Char *>(std::malloc((count * MB_LEN_MAX + 1) * sizeof(Char)));
          if (!converted) return -1;
          size_t n = 0;
          // Each character has MB_LEN_MAX places of its own in the allocation, so none is dropped
          // for lack of room.
          for (size_t i = 0; i < count; ++i) n += append_wide<Char>(converted + n, MB_LEN_MAX, text[i]);
          bool ok = emit_field(sink, converted, n, width, left, zero, false);
          std::free(converted);
          if (!ok) return -1;
        } else {
          const char *text = va_arg(arguments, const char *);
          if (!text) text = "(null)";
          size_t count = 0;
          while (text[count] && (precision < 0 || count < static_cast<size_t>(precision))) ++count;
          // Narrow output needs no copy. Wide output widens byte by byte, without decoding
          // multibyte sequences.
          if constexpr (sizeof(Char) == 1) {
            if (!emit_field(sink, reinterpret_cast<const Char *>(text), count, width, left, zero, false))
              return -1;
          } else {
            Char *widened = static_cast<Char *>(std::malloc((count + 1) * sizeof(Char)));
            if (!widened) return -1;
            for (size_t i = 0; i < count; ++i) widened[i] = from_narrow<Char>(text[i]);
            bool ok = emit_field(sink, widened, count, width, left, zero, false);
            std::free(widened);
            if (!ok) return -1;
          }
        }
        break;
      }
      default:
        // The type of the argument is unknown, so the arguments after it could not be fetched
        // correctly either; formatting ends here.
        sink.terminate();
        return -1;
    }
  }
  sink.terminate();
  return sink.result();
}

}  // namespace

extern "C" {

int ptx_vprintf(int output, void *target, size_t size, const char *format, va_list arguments) {
  return engine<char>(output, target, size, format, arguments);
}

int ptx_vwprintf(int output, void *target, size_t size, const wchar_t *format, va_list arguments) {
  return engine<wchar_t>(output, target, size, format, arguments);
}

int ptfa_vfprintf_s(FILE *stream, const char *format, va_list arguments) {
  // The size is 0 because a stream sink does not look at it.
  return ptx_vprintf(XPRINTF_OUTPUT_CHAR, stream, 0, format, arguments);
}

int ptfa_fprintf_s(FILE *stream, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = ptfa_vfprintf_s(stream, format, arguments);
  va_end(arguments);
  return n;
}

// With size 4, "%d" and 12345 this stores "123" and returns 3, so the result alone does not show
// that text was cut.
int ptsa_vsnprintf_s(char *destination, size_t size, const char *format, va_list arguments) {
  return ptx_vprintf(XPRINTF_OUTPUT_STR, destination, size, format, arguments);
}

int ptsa_snprintf_s(char *destination, size_t size, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = ptsa_vsnprintf_s(destination, size, format, arguments);
  va_end(arguments);
  return n;
}

int ptfw_vfwprintf_s(FILE *stream, const wchar_t *format, va_list arguments) {
  return ptx_vwprintf(XPRINTF_OUTPUT_CHAR, stream, 0, format, arguments);
}

int ptfw_fwprintf_s(FILE *stream, const wchar_t *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = ptfw_vfwprintf_s(stream, format, arguments);
  va_end(arguments);
  return n;
}

int ptsw_vsnwprintf_s(wchar_t *destination, size_t size, const wchar_t *format, va_list arguments) {
  return ptx_vwprintf(XPRINTF_OUTPUT_STR, destination, size, format, arguments);
}

int ptsw_snwprintf_s(wchar_t *destination, size_t size, const wchar_t *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int n = ptsw_vsnwprintf_s(destination, size, format, arguments);
  va_end(arguments);
  return n;
}

}  // extern "C"
