/*
 * Turns the bytes of a strings file into key/value entries and writes such entries back as text.
 * load reads the file and hands it to parse, where textOf settles the encoding and yields UTF-8;
 * Parser then walks that text and stores each pair through set. entries_ holds the pairs in order
 * of first appearance and index_ maps a key to its place there, so the two must change together.
 * Errors travel up as text, and a failed parse returns no table.
 */
#include "foundation/StringsTable.h"

#include <fmt/format.h>

#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace fnd {
namespace {

// Reads the text once from front to back. s_ is a view, so the text must outlive the parser. The
// reading methods leave pos_ just past what they took, or fill error and return false. Line feeds
// have to be passed with advance() to keep line_ right for messages.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool run(StringsTable& table, std::string& error) {
    for (;;) {
      if (!skipSpaceAndComments(error)) return false;
      if (atEnd()) return true;
      std::string key;
      if (!readString(key, nullptr, error)) return false;
      if (!skipSpaceAndComments(error)) return false;
      if (atEnd()) return fail(fmt::format("expected '=' or ';' after the key \"{}\"", key), error);
      if (s_[pos_] == ';') {
        ++pos_;
        // The short form "key"; makes the key its own value.
        table.set(key, key);
        continue;
      }
      if (s_[pos_] != '=') return fail(fmt::format("expected '=' or ';' after the key \"{}\"", key), error);
      ++pos_;
      if (!skipSpaceAndComments(error)) return false;
      std::string value;
      if (!readString(value, &key, error)) return false;
      if (!skipSpaceAndComments(error)) return false;
      if (atEnd() || s_[pos_] != ';')
        return fail(fmt::format("expected ';' after the value of \"{}\"", key), error);
      ++pos_;
      // set overwrites, so of two entries with the same key the later value wins. Pairs stored
      // before an error remain in table, which parse then discards.
      table.set(std::move(key), std::move(value));
    }
  }

 private:
  bool atEnd() const { return pos_ >= s_.size(); }

  bool fail(const std::string& what, std::string& error) {
    error = fmt::format("line {}: {}", line_, what);
    return false;
  }

  void advance() {
    if (s_[pos_] == '\n') ++line_;
    ++pos_;
  }

  bool skipSpaceAndComments(std::string& error) {
    while (!atEnd()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        advance();
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
        size_t startLine = line_;
        pos_ += 2;
        for (;;) {
          if (atEnd()) {
            // Reports the line where the comment opened, since the end of the text would not show
            // which comment was left open.
            line_ = startLine;
            return fail("unterminated comment", error);
          }
          if (s_[pos_] == '*' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
            pos_ += 2;
            break;
          }
          advance();
        }
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (!atEnd() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
    return true;
  }

  static bool isWordChar(char c) {
    // The slash is a word character, so in a//b the slashes belong to the word; a comment after an
    // unquoted word needs a space before it.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // A key (`of_Key` null) or the value of the key `of_Key`; what was expected is told only when
  // it is missing.
  bool readString(std::string& out, const std::string* of_Key, std::string& error) {
    auto what = [of_Key] { return of_Key ? fmt::format("a value for \"{}\"", *of_Key) : std::string("a key"); };
    if (atEnd()) return fail("expected " + what() + " but the text ended", error);
    char c = s_[pos_];
    if (c == '"') return readQuoted(out, error);
    if (!isWordChar(c)) {
      return fail(fmt::format("expected {} but found '{}'", what(), c), error);
    }
    while (!atEnd() && isWordChar(s_[pos_])) out += s_[pos_++];
    return true;
  }

  bool readQuoted(std::string& out, std::string& error) {
    size_t startLine = line_;
    ++pos_;  // opening quote
    // Holds the high half of a surrogate pair until its low half arrives; 0 means none, as it is
    // no surrogate value. The other paths that add text call flushHigh first, so a high half left
    // alone becomes U+FFFD in its proper place.
    char16_t pendingHigh = 0;
    auto flushHigh = [&] {
      if (pendingHigh) appendUTF8(out, 0xFFFD);
      pendingHigh = 0;
    };
    for (;;) {
      if (atEnd()) {
        line_ = startLine;
        return fail("unterminated string", error);
      }
      char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        flushHigh();
        return true;
      }
      if (c != '\\') {
        // A run of plain characters at once, up to the next quote, escape or line feed.
        flushHigh();
        // The run stops at a line feed so that each one goes through advance() and is counted. The
        // search starts at pos_ + 1 because c itself is already known to be neither quote nor
        // backslash.
        const std::size_t run_End = s_.find_first_of("\"\\\n", pos_ + 1);
        const std::size_t end = run_End == std::string_view::npos ? s_.size() : run_End;
        if (c == '\n') {
          advance();
          out += c;
        } else {
          out.append(s_.substr(pos_, end - pos_));
          pos_ = end;
        }
        continue;
      }
      ++pos_;
      if (atEnd()) {
        line_ = startLine;
        return fail("unterminated string", error);
      }
      char e = s_[pos_];
      if (e == 'U' || e == 'u') {
        ++pos_;
        char32_t v = 0;
        int n = 0;
        // One to four digits are taken, so \U41 before a space is 'A'.
        for (; n < 4 && !atEnd(); ++n) {
          int h = hexDigit(s_[pos_]);
          if (h < 0) break;
          v = v * 16 + static_cast<char32_t>(h);
          ++pos_;
        }
        if (n == 0) return fail("\\U needs hexadecimal digits", error);
        if (v >= 0xD800 && v <= 0xDBFF) {
          flushHigh();
          pendingHigh = static_cast<char16_t>(v);
        } else if (v >= 0xDC00 && v <= 0xDFFF) {
          if (pendingHigh) {
            appendUTF8(out, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (v - 0xDC00));
            pendingHigh = 0;
          } else {
            appendUTF8(out, 0xFFFD);
          }
        } else {
          flushHigh();
          appendUTF8(out, v);
        }
        continue;
      }
      flushHigh();
      if (e >= '0' && e <= '7') {
        char32_t v = 0;
        // Up to three octal digits name a code point, not a raw byte: \101 is 'A', and \351 is
        // U+00E9, which takes two bytes in out.
        for (int n = 0; n < 3 && !atEnd() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++n) v = v * 8 + (s_[pos_++] - '0');
        appendUTF8(out, v);
        continue;
      }
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'a': out += '\a'; break;
        default: out += e; break;  // \" \\ and any other character stand for themselves
      }
      // The escaped character may be a line feed, which is kept in the string and must be counted,
      // so a bare ++pos_ would not do.
      advance();
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

std::optional<std::string> textOf(std::string_view d, std::string& error) {
  auto starts = [&](std::string_view p) { return d.substr(0, p.size()) == p; };
  std::optional<std::string> text;
  // The byte-order mark is tried first. Without one, a single zero in the first two bytes points
  // to UTF-16: 00 22 is a big-endian quote, 22 00 a little-endian one. Empty data goes to the
  // UTF-8 branch and gives an empty table.
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    text = decodeText(d, TextEncoding::UTF16);
    if (!text) error = "malformed UTF-16 text";
  } else if (d.size() >= 2 && d[0] == '\0' && d[1] != '\0') {
    text = decodeText(d, TextEncoding::UTF16BE);
    if (!text) error = "malformed UTF-16 text";
  } else if (d.size() >= 2 && d[0] != '\0' && d[1] == '\0') {
    text = decodeText(d, TextEncoding::UTF16LE);
    if (!text) error = "malformed UTF-16 text";
  } else {
    text = decodeText(d, TextEncoding::UTF8);
    if (!text) {
      // Name the line of the first bad byte.
      size_t line = 1, i = 0;
      while (i < d.size()) {
        size_t before = i;
        // U+FFFD may also stand properly encoded in the text, so the bytes just consumed are
        // checked again to find a truly malformed one.
        if (nextCodePoint(d, i) == 0xFFFD && !isValidUTF8(d.substr(before, i - before))) break;
        if (d[before] == '\n') ++line;
      }
      error = fmt::format("line {}: malformed UTF-8 text", line);
    }
  }
  return text;
}

}  // namespace

std::optional<StringsTable> StringsTable::parse(std::string_view data, std::string* error) {
  std::string why;
  std::optional<std::string> text = textOf(data, why);
  StringsTable table;
  // text outlives the temporary Parser that views it. If textOf failed, why already holds the
  // reason and the parser does not run.
  if (text && Parser(*text).run(table, why)) return table;
  if (error) *error = why;
  return std::nullopt;
}

std::optional<StringsTable> StringsTable::parse(const Bytes& data, std::string* error) {
  return parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
}

std::optional<StringsTable> StringsTable::load(const std::string& path, std::string* error) {
  Bytes data;
  Status st = files::readFile(path, data);
  if (!st) {
    if (error) *error = st.message;
    return std::nullopt;
  }
  std::string why;
  auto table = parse(data, &why);
  // Parse errors name just a line, so the path is added here; a read failure passes on its message
  // unchanged.
  if (!table && error) *error = path + ": " + why;
  return table;
}

const std::string* StringsTable::find(std::string_view key) const {
  auto it = index_.find(std::string(key));
  // The pointer goes into the table's own entry, so a later set of the same key changes the text
  // it points to.
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

std::string StringsTable::value(std::string_view key, std::string_view fallback) const {
  const std::string* v = find(key);
  return v ? *v : std::string(fallback);
}

void StringsTable::set(std::string key, std::string value) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    // The entry keeps its place, so changing a value does not alter the order serialize writes.
    entries_[it->second].second = std::move(value);
    return;
  }
  // The size before the append is the place the new entry will get, and key is copied here before
  // the next line moves it away, so the two lines cannot be swapped.
  index_.emplace(key, entries_.size());
  entries_.emplace_back(std::move(key), std::move(value));
}

namespace {
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Four digits are written because readQuoted takes up to four: byte 01 followed by '2'
        // becomes \U00012 and is read back as the same two characters. The cast keeps UTF-8 bytes
        // from 0x80 up, negative where char is signed, out of this branch.
        if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\U{:04x}", static_cast<unsigned>(c));
        else out += c;
    }
  }
  return out + "\"";
}
}  // namespace

std::string StringsTable::serialize() const {
  std::string out;
  // Key and value are both written even when equal, so an entry read in the short form comes out
  // in the long one. Comments from the source text are not kept.
  for (const auto& [k, v] : entries_) out += quoted(k) + " = " + quoted(v) + ";\n";
  return out;
}

}  // namespace fnd
