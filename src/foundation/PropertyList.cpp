/*
 * Reads property lists into Value trees and writes them back, with libplist doing the decoding and
 * encoding. On reading, parse() picks the form by its magic, runs a structural check over the raw
 * bytes (expat callbacks that share an XmlCheck, or a BinaryCheck walk from the top object) and
 * only then hands the bytes to libplist, whose nodes fromNode copies into Values. On writing,
 * toNode validates the Values and builds the nodes, and serialize() encodes them. Node owns the
 * libplist trees, so early returns free them. The file functions wrap parse() and serialize().
 */
#include "foundation/PropertyList.h"

#include <expat.h>
#include <fmt/format.h>
#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace fnd::plist {
namespace {

constexpr char kBinaryMagic[] = "bplist00";
// Dates libplist can carry: whole seconds in a signed 32-bit field around 2001.
constexpr double kMinDate = -2147483648.0;
constexpr double kMaxDate = 2147483647.0;

// plist_free frees a node together with its children, so a child has to be released from its own
// Node once a container has taken it; otherwise it would be freed twice.
struct PlistDeleter {
  void operator()(void* p) const {
    if (p) plist_free(p);
  }
};
using Node = std::unique_ptr<void, PlistDeleter>;

// The size test comes first so that memcmp never reads past a short input. The array also holds a
// terminating NUL, which the count of 8 leaves out.
bool isBinary(const Bytes& b) { return b.size() >= 8 && std::memcmp(b.data(), kBinaryMagic, 8) == 0; }

std::string trimmed(std::string_view s) {
  size_t a = 0, e = s.size();
  while (a < e && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r')) ++a;
  while (e > a && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(a, e - a));
}

// ---------------------------------------------------------------------------------------------
// Strict structural check of the XML form (expat), giving an error with a line number for
// anything a property list may not contain.

enum class Elem { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False };

// One open element. Text is collected for leaf elements only, and the count of children serves to
// tell an empty <plist> from one that already holds its value.
struct Frame {
  Elem kind;
  bool keyPending = false;  // dict: a key was read, its value not yet
  size_t children = 0;
  std::string text;
};

// State the expat callbacks share through the user data pointer. The stack holds the open
// elements, and containers counts the dictionaries and arrays among them. sawRoot stays set after
// the root has closed, which is how a second root is told from the first.
struct XmlCheck {
  XML_Parser parser = nullptr;
  std::vector<Frame> stack;
  std::string error;
  size_t maxDepth = 256;
  size_t containers = 0;
  bool sawRoot = false;

  void fail(std::string message) {
    // Expat may still deliver some callbacks after it has been told to stop, so the first error is
    // kept and later ones, which could be mere consequences of it, are dropped.
    if (!error.empty()) return;
    error = fmt::format("line {}: {}", XML_GetCurrentLineNumber(parser), message);
    XML_StopParser(parser, XML_FALSE);
  }
};

bool elemFor(const char* name, Elem& out) {
  static const std::pair<const char*, Elem> table[] = {
      {"plist", Elem::Plist},   {"dict", Elem::Dict},       {"array", Elem::Array},
      {"key", Elem::Key},       {"string", Elem::String},   {"integer", Elem::Integer},
      {"real", Elem::Real},     {"date", Elem::Date},       {"data", Elem::Data},
      {"true", Elem::True},     {"false", Elem::False}};
  for (const auto& [n, e] : table) {
    if (std::strcmp(n, name) == 0) {
      out = e;
      return true;
    }
  }
  return false;
}

// The elements that hold text instead of other elements. True and False count as leaves so that
// text inside them is collected and can be refused when they close.
bool isLeaf(Elem e) { return e != Elem::Plist && e != Elem::Dict && e != Elem::Array; }

bool validInteger(const std::string& t) {
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i >= t.size()) return false;
  bool negative = t[0] == '-';
  errno = 0;
  char* end = nullptr;
  // The size test requires at least one character after the prefix. A bare "0x" therefore drops to
  // the decimal scan below, where the x is refused.
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    unsigned long long v = std::strtoull(t.c_str() + i + 2, &end, 16);
    if (errno || *end || end == t.c_str() + i + 2) return false;
    // The negative side reaches one further, as in two's complement: -0x8000000000000000 passes,
    // while the same digits without the sign do not.
    return negative ? v <= 9223372036854775808ULL : v <= 9223372036854775807ULL;
  }
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  // The scan has already established that only digits follow the sign, so this call is there for
  // its overflow report: 9223372036854775808 sets errno to ERANGE and fails.
  std::strtoll(t.c_str(), &end, 10);
  return errno == 0 && *end == 0;
}

bool validReal(const std::string& t) {
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  // Text without a number leaves end on its first character, and trailing text leaves it further
  // on; since t is not empty, both fail here.
  return *end == 0;
}

// "YYYY-MM-DDTHH:MM:SSZ", within the range the date field can carry.
bool validDate(const std::string& t, std::string& why) {
  int y, mo, d, h, mi, s;
  char z = 0;
  int used = 0;
  // %n stores the number of characters read but does not count as a conversion, hence 7 and not 8.
  // Requiring used to be 20 refuses shorter fields that sscanf would accept, such as a one-digit
  // month. A second of 60 passes, and timegm carries it into the next minute.
  if (t.size() != 20 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 ||
      used != 20 || z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
    why = "<date> is not of the form YYYY-MM-DDTHH:MM:SSZ";
    return false;
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm counts from 1970 and a property list date from 2001, so the difference between the two
  // epochs is taken off before the range test.
  double since2001 = static_cast<double>(timegm(&tm)) - Date::kReferenceFrom1970;
  if (since2001 < kMinDate || since2001 > kMaxDate) {
    why = "<date> " + t + " is outside the supported range (1932 to 2069)";
    return false;
  }
  return true;
}

bool validBase64(const std::string& t) {
  size_t significant = 0;
  bool padding = false;
  for (unsigned char c : t) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '=') {
      padding = true;
      ++significant;
      continue;
    }
    // Only further padding or white space may follow an equals sign.
    if (padding) return false;
    if (!(std::isalnum(c) || c == '+' || c == '/')) return false;
    ++significant;
  }
  // Padding counts towards the groups of four: "QQ==" has four significant characters and passes,
  // "QQ" has two and fails. Line breaks inside the data do not count.
  return significant % 4 == 0;
}

// Checks that an element may stand where it opens, using the frame of its parent, and pushes a
// frame for it. Each refusal returns before the push, so the stack holds accepted elements only.
void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
  auto& c = *static_cast<XmlCheck*>(ud);
  Elem kind;
  if (!elemFor(name, kind)) return c.fail(fmt::format("unknown element <{}>", name));
  if (c.stack.empty()) {
    if (c.sawRoot) return c.fail("more than one root element");
    c.sawRoot = true;
    if (kind != Elem::Plist) return c.fail(fmt::format("the root element is <{}>, not <plist>", name));
  } else {
    Frame& parent = c.stack.back();
    if (kind == Elem::Plist) return c.fail("<plist> inside a property list");
    if (isLeaf(parent.kind)) return c.fail(fmt::format("<{}> inside a value element", name));
    if (parent.kind == Elem::Plist && parent.children > 0) return c.fail("<plist> holds more than one value");
    if (parent.kind == Elem::Dict) {
      if (!parent.keyPending && kind != Elem::Key)
        return c.fail(fmt::format("<{}> in a dictionary where a <key> belongs", name));
      if (parent.keyPending && kind == Elem::Key) return c.fail("a <key> without a value");
      // Keys and values alternate: a key sets the flag and the value after it clears it. In <key>,
      // <string>, <string> the second string finds the flag clear and is refused.
      parent.keyPending = kind == Elem::Key;
    } else if (kind == Elem::Key) {
      return c.fail("<key> outside a dictionary");
    }
    ++parent.children;
  }
  if (kind == Elem::Dict || kind == Elem::Array) {
    // Counts only the dictionaries and arrays open at this moment, since onEnd takes each one off
    // again. With a limit of 2, an array in an array in an array fails, while any number of arrays
    // side by side passes.
    if (++c.containers > c.maxDepth) return c.fail(fmt::format("nested deeper than {} levels", c.maxDepth));
  }
  c.stack.push_back(Frame{kind, false, 0, {}});
}

void XMLCALL onEnd(void* ud, const XML_Char* name) {
  auto& c = *static_cast<XmlCheck*>(ud);
  // An element refused by onStart has no frame, yet expat can still report its end, for example
  // for an empty-element tag. With a refused root the stack is then empty.
  if (c.stack.empty()) return;
  Frame f = std::move(c.stack.back());
  c.stack.pop_back();
  std::string t = trimmed(f.text);
  std::string why;
  switch (f.kind) {
    case Elem::Plist:
      if (f.children == 0) c.fail("<plist> holds no value");
      break;
    case Elem::Dict:
      if (f.keyPending) c.fail("a <key> without a value at the end of a dictionary");
      // A dictionary shares the array case so that it too is taken off the count of open
      // containers.
      [[fallthrough]];
    case Elem::Array: --c.containers; break;
    case Elem::Integer:
      if (!validInteger(t)) c.fail(fmt::format("<integer> \"{}\" is not a 64-bit integer", t));
      break;
    case Elem::Real:
      if (!validReal(t)) c.fail(fmt::format("<real> \"{}\" is not a number", t));
      break;
    case Elem::Date:
      if (!validDate(t, why)) c.fail(why);
      break;
    case Elem::Data:
      // Gets the untrimmed text because validBase64 skips white space by itself.
      if (!validBase64(f.text)) c.fail("<data> is not valid base64");
      break;
    case Elem::True:
    case Elem::False:
      if (!t.empty()) c.fail(fmt::format("<{}> holds text", name));
      break;
    case Elem::Key:
    case Elem::String: break;
  }
}

// Expat may split the text of one element over several calls, so pieces are appended here and
// judged as a whole in onEnd.
void XMLCALL onText(void* ud, const XML_Char* s, int len) {
  auto& c = *static_cast<XmlCheck*>(ud);
  std::string_view text(s, static_cast<size_t>(len));
  if (!c.stack.empty() && isLeaf(c.stack.back().kind)) {
    c.stack.back().text.append(text);
    return;
  }
  // White space between elements, such as indentation, is let through.
  if (!trimmed(text).empty()) c.fail("text outside a value element");
}

void XMLCALL onEntityDecl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  // The parse stops at the declaration itself, before the document could make use of the entity.
  static_cast<XmlCheck*>(ud)->fail("entity declarations are not allowed");
}

// Runs the whole document through expat in one call. The parser holds a pointer to the local
// XmlCheck, so it must not outlive this function.
Status checkXml(const Bytes& bytes, size_t maxDepth) {
  XmlCheck c;
  c.maxDepth = maxDepth;
  c.parser = XML_ParserCreate("UTF-8");
  if (!c.parser) return Status::failure("cannot create an XML parser");
  XML_SetUserData(c.parser, &c);
  XML_SetElementHandler(c.parser, onStart, onEnd);
  XML_SetCharacterDataHandler(c.parser, onText);
  XML_SetEntityDeclHandler(c.parser, onEntityDecl);
  XML_SetParamEntityParsing(c.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  auto status = XML_Parse(c.parser, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 1);
  // After a handler has stopped the parse, expat's own message would only say that parsing was
  // aborted, so the handler's error is kept. The line number must be read before the parser is
  // freed.
  if (status != XML_STATUS_OK && c.error.empty()) {
    c.error = fmt::format("line {}: {}", XML_GetCurrentLineNumber(c.parser), XML_ErrorString(XML_GetErrorCode(c.parser)));
  }
  XML_ParserFree(c.parser);
  if (!c.error.empty()) return Status::failure("not a valid XML property list: " + c.error);
  if (!c.sawRoot) return Status::failure("not a valid XML property list: no root element");
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Structural check of the binary form before libplist sees it: every reference in range, no
// cycles, no nesting beyond the limit, no shared-object expansion beyond a sane size, integers
// within 64 bits and dates within the range the date field can carry.

class BinaryCheck {
 public:
  BinaryCheck(const Bytes& b, size_t maxDepth) : b_(b), maxDepth_(maxDepth) {}

  // Reads the sizes and positions from the 32-byte trailer, checks them against the input and then
  // walks the objects from the top one. The smallest input it looks at is the 8-byte magic plus
  // the trailer.
  Status run() {
    if (b_.size() < 8 + 32) return fail("too short");
    const std::uint8_t* t = b_.data() + b_.size() - 32;
    offsetSize_ = t[6];
    refSize_ = t[7];
    count_ = be(t + 8, 8);
    std::uint64_t top = be(t + 16, 8);
    tableOffset_ = be(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return fail("bad trailer");
    if (count_ == 0 || top >= count_) return fail("the top object is out of range");
    std::uint64_t tableEnd = b_.size() - 32;
    // Dividing the room by the entry size avoids the overflow that count_ * offsetSize_ could
    // bring. The test also bounds count_ by the input size before the two vectors are allocated
    // from it.
    if (tableOffset_ < 8 || tableOffset_ > tableEnd || count_ > (tableEnd - tableOffset_) / offsetSize_)
      return fail("the offset table is out of range");
    state_.assign(count_, 0);
    expanded_.assign(count_, 0);
    std::string why;
    if (!visit(top, 1, why)) return fail(why);
    return Status::success();
  }

 private:
  // Reads n bytes, most significant first: 01 02 gives 258. Callers make sure that the bytes exist
  // and that n is at most 8, the width of the result.
  static std::uint64_t be(const std::uint8_t* p, size_t n) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  }
  static Status fail(const std::string& why) { return Status::failure("not a valid binary property list: " + why); }

  bool offsetOf(std::uint64_t ref, std::uint64_t& off) {
    // ref must be below count_, which run() tests for the top object and visit() for each child. A
    // true result means that off lies between the magic and the offset table, so the marker byte
    // there can be read.
    off = be(b_.data() + tableOffset_ + ref * offsetSize_, offsetSize_);
    return off >= 8 && off < tableOffset_;
  }

  bool isStringObject(std::uint64_t ref) {
    std::uint64_t off;
    if (!offsetOf(ref, off)) return false;
    std::uint8_t high = b_[off] >> 4;
    return high == 0x5 || high == 0x6;
  }

  // True when the string object `ref` holds a NUL character. libplist aborts the process when a
  // dictionary key does, so such keys are refused before it sees them. A malformed length is left
  // for visit() to report.
  bool stringHasNul(std::uint64_t ref) {
    std::uint64_t pos;
    if (!offsetOf(ref, pos)) return false;
    const std::uint8_t marker = b_[pos++];
    const unsigned unit = (marker >> 4) == 0x6 ? 2 : 1;
    std::uint64_t n;
    if (!lengthAt(pos, marker & 0x0F, n) || n > (tableOffset_ - pos) / unit) return false;
    // Compares whole units, not bytes: in a 16-bit string the letter A is stored as 00 41, and its
    // zero byte alone must not count as a NUL.
    for (std::uint64_t i = 0; i < n; ++i)
      if (be(b_.data() + pos + i * unit, unit) == 0) return true;
    return false;
  }

  // Length of a container or string object (count in the low nibble, or a following integer).
  bool lengthAt(std::uint64_t& pos, std::uint8_t low, std::uint64_t& n) {
    // Counts up to 14 fit in the marker itself. The nibble 0xF announces an integer object with
    // the count: 5F 10 14 is a string whose length takes one byte and is 20. On success pos stands
    // on the first byte after the length.
    if (low != 0xF) {
      n = low;
      return true;
    }
    if (pos >= tableOffset_) return false;
    std::uint8_t m = b_[pos++];
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
    size_t bytes = size_t(1) << (m & 0x0F);
    if (pos + bytes > tableOffset_) return false;
    n = be(b_.data() + pos, bytes);
    pos += bytes;
    return true;
  }

  // Walks the objects depth first. state_ tells a new object (0) from one on the current path (1)
  // and a finished one (2). A failure puts the reason in why and ends the whole check.
  bool visit(std::uint64_t ref, size_t depth, std::string& why) {
    // An object shared by several containers is walked once; its parents then use the size stored
    // in expanded_. Without this, heavily shared input would take exponential time.
    if (state_[ref] == 2) return true;
    if (state_[ref] == 1) {
      why = "an object contains itself";
      return false;
    }
    std::uint64_t pos;
    if (!offsetOf(ref, pos)) {
      why = "an object offset is out of range";
      return false;
    }
    std::uint8_t marker = b_[pos++];
    std::uint8_t high = marker >> 4, low = marker & 0x0F;
    std::uint64_t size = 1;
    switch (high) {
      case 0x0:
        if (marker != 0x08 && marker != 0x09) {
          why = fmt::format("unsupported object type 0x{:02x}", marker);
          return false;
        }
        break;
      case 0x1: {
        if (low > 4) {
          why = "an integer wider than 16 bytes";
          return false;
        }
        size_t bytes = size_t(1) << low;
        if (pos + bytes > tableOffset_) {
          why = "an integer runs past the object table";
          return false;
        }
        if (bytes == 16) {
          // Only values that still fit a signed 64-bit integer are accepted.
          std::uint64_t hi = be(b_.data() + pos, 8), lo = be(b_.data() + pos + 8, 8);
          // The high half must be zero, so a 16-byte integer is accepted only from 0 to the
          // largest signed 64-bit value.
          if (hi != 0 || lo > 9223372036854775807ULL) {
            why = "an integer out of the 64-bit range";
            return false;
          }
        }
        break;
      }
      case 0x2:
        if (low != 2 && low != 3) {
          why = "a real of unsupported width";
          return false;
        }
        if (pos + (size_t(1) << low) > tableOffset_) {
          why = "a real runs past the object table";
          return false;
        }
        break;
      case 0x3: {
        if (marker != 0x33 || pos + 8 > tableOffset_) {
          why = "a malformed date";
          return false;
        }
        std::uint64_t bits = be(b_.data() + pos, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(d >= kMinDate && d <= kMaxDate)) {
          why = "a date outside the supported range (1932 to 2069)";
          return false;
        }
        break;
      }
      case 0x4:
      case 0x5:
      case 0x6: {
        std::uint64_t n;
        // The length of a type 0x6 string counts 16-bit units, so it is compared with half the
        // room left. lengthAt never moves pos past tableOffset_, so the subtraction cannot wrap.
        if (!lengthAt(pos, low, n) || (high == 0x6 && n > (tableOffset_ - pos) / 2) || n > tableOffset_ - pos) {
          why = "a data or string object runs past the object table";
          return false;
        }
        break;
      }
      case 0x8:
        // Keyed-archive references are 32-bit; libplist cannot read wider ones.
        if (low > 3) {
          why = "a uid wider than 32 bits";
          return false;
        }
        // The low nibble is the byte count less one: 0x80 is followed by one byte, 0x83 by four.
        if (pos + low + 1 > tableOffset_) {
          why = "a uid runs past the object table";
          return false;
        }
        break;
      case 0xA:
      case 0xD: {
        std::uint64_t n;
        std::uint64_t refs;
        // A dictionary stores n key references and then n value references, hence 2 * n. Testing n
        // against tableOffset_ first keeps that product from overflowing.
        if (!lengthAt(pos, low, n) || n > tableOffset_ ||
            (refs = high == 0xD ? 2 * n : n) > (tableOffset_ - pos) / refSize_) {
          why = "a container runs past the object table";
          return false;
        }
        if (depth > maxDepth_) {
          why = fmt::format("nested deeper than {} levels", maxDepth_);
          return false;
        }
        // Marked before the children are visited, so an array that reaches itself, directly or
        // through other containers, meets state 1 and is reported as a cycle.
        state_[ref] = 1;
        for (std::uint64_t i = 0; i < refs; ++i) {
          std::uint64_t child = be(b_.data() + pos + i * refSize_, refSize_);
          if (child >= count_) {
            why = "a reference is out of range";
            return false;
          }
          // Indexes below n are the keys of a dictionary. The type test has to come before
          // stringHasNul, which reads the object as a string without checking its marker type.
          if (high == 0xD && i < n && !isStringObject(child)) {
            why = "a dictionary key is not a string";
            return false;
          }
          if (high == 0xD && i < n && stringHasNul(child)) {
            why = "a dictionary key holds a NUL character";
            return false;
          }
          if (!visit(child, depth + 1, why)) return false;
          // Counts a shared child once for each reference, as fromNode will copy it. If each array
          // holds the next one twice, the sizes run 1, 3, 7, 15 and pass four million at the 21st
          // level. A stored size never exceeds the limit, so the sum cannot overflow.
          size += expanded_[child];
          if (size > kMaxNodes) {
            why = "too many objects once shared objects are expanded";
            return false;
          }
        }
        break;
      }
      default:
        why = fmt::format("unsupported object type 0x{:02x}", marker);
        return false;
    }
    state_[ref] = 2;
    expanded_[ref] = size;
    return true;
  }

  static constexpr std::uint64_t kMaxNodes = 4'000'000;
  // Held by reference: the bytes must outlive the check, which they do in parse(), where the
  // checker is a temporary.
  const Bytes& b_;
  size_t maxDepth_;
  unsigned offsetSize_ = 0, refSize_ = 0;
  std::uint64_t count_ = 0, tableOffset_ = 0;
  std::vector<std::uint8_t> state_;
  std::vector<std::uint64_t> expanded_;
};

// ---------------------------------------------------------------------------------------------
// Conversions between fnd::Value and libplist nodes.

Value fromNode(void* node) {
  // Copies the node and everything below it into a Value. The tree still belongs to the caller;
  // only the iterators and the key strings allocated along the way are freed here.
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // The 64 stored bits are reread as signed, so a pattern of all ones becomes -1.
      return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t len = 0;
      const char* p = plist_get_node_type(node) == PLIST_STRING ? plist_get_string_ptr(node, &len) : nullptr;
      // Built from pointer and length, so a string value keeps any NUL characters inside it.
      if (p) return Value(std::string(p, len));
      char* s = nullptr;
      plist_get_key_val(node, &s);
      std::string out = s ? s : "";
      std::free(s);
      return Value(std::move(out));
    }
    case PLIST_DATA: {
      std::uint64_t len = 0;
      const char* p = plist_get_data_ptr(node, &len);
      return Value(Bytes(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + len));
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // libplist splits a stored date into its whole seconds toward zero and the magnitude of the
      // fraction, so a date before the reference date comes back as (-4, 750000) for -4.75.
      const double fraction = std::abs(static_cast<double>(usec)) / 1e6;
      return Value(Date::fromReference(sec < 0 ? static_cast<double>(sec) - fraction
                                               : static_cast<double>(sec) + fraction));
    }
    case PLIST_UID: {
      std::uint64_t u = 0;
      plist_get_uid_val(node, &u);
      return Value(Uid{u});
    }
    case PLIST_ARRAY: {
      Value::Array a;
      a.reserve(plist_array_get_size(node));
      plist_array_iter it = nullptr;
      plist_array_new_iter(node, &it);
      for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(node, it, &item);
        // A null item is how libplist reports the end of the iteration.
        if (!item) break;
        a.push_back(fromNode(item));
      }
      std::free(it);
      return Value(std::move(a));
    }
    case PLIST_DICT: {
      Value::Dictionary d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        // If a key came up twice, the later value would replace the earlier one.
        d.insert_or_assign(std::string(key ? key : ""), fromNode(item));
        std::free(key);
      }
      std::free(it);
      return Value(std::move(d));
    }
    // A node of another type becomes null, which parse() reports as an error when it is the root.
    default: return Value();
  }
}

// Decodes each sequence to its code point and checks the result. E2 82 AC starts with 2, grows to
// 130 and ends as 8364, which is U+20AC.
bool validUtf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // Tested before the continuation bytes are read, so a sequence cut off at the end of the
    // string is refused without reading past it.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Each length has a smallest code point, which rules out overlong forms: C0 80 decodes to 0 in
    // two bytes and is refused. Surrogates and values above U+10FFFF are refused as well.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// Characters an XML 1.0 document cannot carry: controls other than tab, newline and carriage
// return (the last is written as a character reference, see serialize()), U+FFFE and U+FFFF.
bool xmlSafe(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF))
      return false;
  }
  return true;
}

Status checkText(const std::string& s, Format format, const char* what) {
  // toNode passes text on as a C string, which would end at the first NUL. The UTF-8 test precedes
  // xmlSafe because in valid UTF-8 the byte EF can only start a three-byte character, so its
  // pattern match cannot hit the middle of another one.
  if (s.find('\0') != std::string::npos)
    return Status::failure(fmt::format("cannot write a property list: a {} holds a NUL character", what));
  if (!validUtf8(s)) return Status::failure(fmt::format("cannot write a property list: a {} is not valid UTF-8", what));
  if (format == Format::Xml && !xmlSafe(s))
    return Status::failure(fmt::format("cannot write an XML property list: a {} holds a control character", what));
  return Status::success();
}

// Builds the node for a value and, recursively, for its contents. When a nested value fails, the
// Node objects on the way out free whatever had been built.
Status toNode(const Value& v, Format format, size_t depth, Node& out) {
  if (depth > 512) return Status::failure("cannot write a property list: nested too deeply");
  switch (v.type()) {
    case Value::Type::Null: return Status::failure("cannot write a property list: it holds a null value");
    case Value::Type::Bool: out.reset(plist_new_bool(*v.getBool() ? 1 : 0)); break;
    case Value::Type::Integer: out.reset(plist_new_uint(static_cast<std::uint64_t>(*v.getInteger()))); break;
    case Value::Type::Real: out.reset(plist_new_real(*v.getReal())); break;
    case Value::Type::String: {
      if (auto st = checkText(*v.string(), format, "string"); !st) return st;
      out.reset(plist_new_string(v.string()->c_str()));
      break;
    }
    case Value::Type::Data:
      out.reset(plist_new_data(reinterpret_cast<const char*>(v.data()->data()), v.data()->size()));
      break;
    case Value::Type::Date: {
      double s = v.getDate()->sinceReference();
      // The upper bound is open at one second past the maximum so that fractions of the last
      // second pass: 2147483647.5 still has a whole part that fits. NaN fails the negated test.
      if (!(s >= kMinDate && s < kMaxDate + 1.0))
        return Status::failure("cannot write a property list: a date is outside the supported range (1932 to 2069)");
      // Rounding down keeps the microseconds from being negative: -4.75 is written as -5 and
      // 250000.
      double whole = std::floor(s);
      auto usec = static_cast<std::int32_t>(std::llround((s - whole) * 1e6));
      auto sec = static_cast<std::int32_t>(whole);
      // Rounding can fill up the second: a fraction of 0.9999997 becomes 1000000 microseconds and
      // carries into sec. At the largest second there is no room for the carry, so the fraction
      // stops at 999999.
      if (usec >= 1000000) {
        if (sec == std::numeric_limits<std::int32_t>::max()) usec = 999999;
        else ++sec, usec -= 1000000;
      }
      out.reset(plist_new_date(sec, usec));
      break;
    }
    case Value::Type::Uid:
      // libplist's binary writer keeps only the low 32 bits: a wider reference would come back as
      // another object.
      if (v.getUid()->value > 0xFFFFFFFFULL)
        return Status::failure("cannot write a property list: a uid is out of the 32-bit range");
      out.reset(plist_new_uid(v.getUid()->value));
      break;
    case Value::Type::Array: {
      out.reset(plist_new_array());
      for (const auto& e : *v.array()) {
        Node child;
        if (auto st = toNode(e, format, depth + 1, child); !st) return st;
        // The array takes ownership of the child, so its Node gives it up here; the dictionary
        // case does the same.
        plist_array_append_item(out.get(), child.release());
      }
      break;
    }
    case Value::Type::Dictionary: {
      out.reset(plist_new_dict());
      for (const auto& [k, e] : *v.dictionary()) {
        if (auto st = checkText(k, format, "dictionary key"); !st) return st;
        Node child;
        if (auto st = toNode(e, format, depth + 1, child); !st) return st;
        plist_dict_set_item(out.get(), k.c_str(), child.release());
      }
      break;
    }
  }
  if (!out) return Status::failure("cannot write a property list: out of memory");
  return Status::success();
}

}  // namespace

Status parse(const Bytes& bytes, Value& out, const ReadOptions& options, Format* format) {
  // Cleared first, so a caller that ignores a failure does not go on with an old value.
  out = Value();
  if (bytes.size() > options.maxBytes)
    return Status::failure(fmt::format("property list too large ({} bytes, limit {})", bytes.size(), options.maxBytes));
  // Expat takes the length as an int and libplist as 32 bits, so this limit holds whatever
  // maxBytes says and keeps both casts exact.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Status::failure("property list too large");
  if (bytes.empty()) return Status::failure("not a property list: empty input");
  // Input without the binary magic is treated as XML, so arbitrary bytes are reported as a bad XML
  // property list.
  const bool binary = isBinary(bytes);
  if (binary) {
    if (!options.allowBinary) return Status::failure("binary property lists are not accepted here");
    if (auto st = BinaryCheck(bytes, options.maxDepth).run(); !st) return st;
  } else {
    if (auto st = checkXml(bytes, options.maxDepth); !st) return st;
  }
  plist_t raw = nullptr;
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  const auto n = static_cast<std::uint32_t>(bytes.size());
  if (binary) plist_from_bin(p, n, &raw);
  else plist_from_xml(p, n, &raw);
  Node root(raw);
  if (!root) return Status::failure(binary ? "not a valid binary property list" : "not a valid XML property list");
  out = fromNode(root.get());
  if (out.isNull()) return Status::failure("not a property list: no value");
  // Set on success only; after a failure the caller's variable keeps its old content.
  if (format) *format = binary ? Format::Binary : Format::Xml;
  return Status::success();
}

Status serialize(const Value& value, Format format, Bytes& out) {
  out.clear();
  Node root;
  if (auto st = toNode(value, format, 0, root); !st) return st;
  char* buf = nullptr;
  std::uint32_t len = 0;
  if (format == Format::Xml) plist_to_xml(root.get(), &buf, &len);
  else plist_to_bin(root.get(), &buf, &len);
  if (!buf) return Status::failure("cannot write a property list: the encoder failed");
  out.assign(reinterpret_cast<std::uint8_t*>(buf), reinterpret_cast<std::uint8_t*>(buf) + len);
  if (format == Format::Xml) {
    plist_to_xml_free(buf);
    // The encoder copies a carriage return into the text as it is, and XML readers would turn it
    // into a newline; the only ones in its output come from string content, so each becomes a
    // character reference.
    if (std::find(out.begin(), out.end(), '\r') != out.end()) {
      Bytes escaped;
      escaped.reserve(out.size() + 16);
      for (std::uint8_t c : out) {
        if (c == '\r') {
          static const char ref[] = "&#13;";
          // Copies the five visible characters without the terminating NUL, so a, carriage return,
          // b is written as a&#13;b.
          escaped.insert(escaped.end(), ref, ref + 5);
        } else {
          escaped.push_back(c);
        }
      }
      out = std::move(escaped);
    }
  }
  else plist_to_bin_free(buf);
  return Status::success();
}

Status readFile(const std::string& path, Value& out, const ReadOptions& options, Format* format) {
  out = Value();
  Bytes bytes;
  // The limit is handed to the file reader as well. Its errors are returned unchanged, while those
  // from parse() get the path put in front.
  if (auto st = files::readFile(path, bytes, options.maxBytes); !st) return st;
  if (auto st = parse(bytes, out, options, format); !st)
    return Status::failure(fmt::format("cannot read {}: {}", path, st.message));
  return Status::success();
}

Status writeFile(const std::string& path, const Value& value, Format format, mode_t mode) {
  Bytes bytes;
  // The value is encoded in full before the file is touched, so one that cannot be written leaves
  // an existing file as it was.
  if (auto st = serialize(value, format, bytes); !st) return Status::failure(fmt::format("{}: {}", path, st.message));
  return files::writeAtomically(path, bytes, mode);
}

Status createFile(const std::string& path, const Value& value, Format format, mode_t mode) {
  Bytes bytes;
  if (auto st = serialize(value, format, bytes); !st) return Status::failure(fmt::format("{}: {}", path, st.message));
  // Differs from writeFile only in this last step, which creates the file exclusively instead of
  // writing it atomically.
  return files::createExclusive(path, bytes, mode);
}

}  // namespace fnd::plist
