/*
 * Reads, converts, edits, compares and prints a tagged value that holds one alternative of a
 * variant at a time. The get functions answer only for the exact type held, while the to functions
 * convert between bools, integers and reals and otherwise return the caller's fallback. Lookups
 * that miss give a null pointer or the shared null value, so chained subscripts need no checks
 * between steps. Nesting is handled by recursion in depth() and describe(), so stack use grows
 * with the depth of the data.
 */
#include "foundation/Value.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <limits>

namespace fnd {

// Built on first use and never destroyed before exit begins, so the subscript operators can return
// a reference to it for a missing element.
const Value& nullValue() {
  static const Value empty;
  return empty;
}

const char* Value::typeName(Type t) {
  switch (t) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Integer: return "integer";
    case Type::Real: return "real";
    case Type::String: return "string";
    case Type::Data: return "data";
    case Type::Date: return "date";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    case Type::Uid: return "uid";
  }
  return "unknown";
}

// Strict: an integer 1 gives nullopt here, whereas toBool() turns it into true.
std::optional<bool> Value::getBool() const {
  if (auto p = std::get_if<bool>(&v_)) return *p;
  return std::nullopt;
}
std::optional<std::int64_t> Value::getInteger() const {
  if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
  return std::nullopt;
}
std::optional<double> Value::getReal() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  return std::nullopt;
}
std::optional<std::string> Value::getString() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  return std::nullopt;
}
std::optional<fnd::Date> Value::getDate() const {
  if (auto p = std::get_if<fnd::Date>(&v_)) return *p;
  return std::nullopt;
}
std::optional<fnd::Uid> Value::getUid() const {
  if (auto p = std::get_if<fnd::Uid>(&v_)) return *p;
  return std::nullopt;
}

// A string gives the fallback whatever its text. A real NaN gives true, since NaN != 0.0 holds.
bool Value::toBool(bool fallback) const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<std::int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    default: return fallback;
  }
}

namespace {
std::int64_t saturate(double d) {
  // NaN must go first: it fails both range tests below and would reach the cast, which is
  // undefined for values an int64 cannot hold.
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  // In range by now; the cast drops the fraction toward zero, so -2.7 gives -2.
  return static_cast<std::int64_t>(d);
}
}  // namespace

std::int64_t Value::toInteger(std::int64_t fallback) const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(v_);
    case Type::Real: return saturate(std::get<double>(v_));
    default: return fallback;
  }
}

double Value::toReal(double fallback) const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    // Integers beyond 2^53 in magnitude may round: 9007199254740993 becomes 9007199254740992.
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    default: return fallback;
  }
}

std::string Value::toString(std::string_view fallback) const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  return std::string(fallback);
}

// The pointer refers into this value's own dictionary, so it must not be used after that entry is
// erased.
const Value* Value::find(std::string_view key) const {
  auto d = dictionary();
  if (!d) return nullptr;
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

Value* Value::find(std::string_view key) {
  auto d = dictionary();
  if (!d) return nullptr;
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

// A missing key and a stored null look the same here; find() tells them apart.
const Value& Value::operator[](std::string_view key) const {
  auto p = find(key);
  return p ? *p : nullValue();
}

const Value& Value::operator[](size_t index) const {
  auto a = array();
  if (!a || index >= a->size()) return nullValue();
  return (*a)[index];
}

size_t Value::size() const {
  if (auto a = array()) return a->size();
  if (auto d = dictionary()) return d->size();
  return 0;
}

// A null value turns into a dictionary on its first set(). Any other non-dictionary is left
// untouched and the answer is false.
bool Value::set(std::string key, Value value) {
  if (isNull()) v_ = Dictionary{};
  auto d = dictionary();
  if (!d) return false;
  (*d)[std::move(key)] = std::move(value);
  return true;
}

bool Value::erase(std::string_view key) {
  auto d = dictionary();
  if (!d) return false;
  auto it = d->find(key);
  if (it == d->end()) return false;
  d->erase(it);
  return true;
}

bool Value::append(Value value) {
  if (isNull()) v_ = Array{};
  auto a = array();
  if (!a) return false;
  a->push_back(std::move(value));
  return true;
}

// Scalars count 0 and each container adds 1, even an empty one: an array holding an empty
// dictionary has depth 2.
size_t Value::depth() const {
  size_t deepest = 0;
  if (auto a = array()) {
    for (const auto& e : *a) deepest = std::max(deepest, e.depth());
    return deepest + 1;
  }
  if (auto d = dictionary()) {
    for (const auto& [k, e] : *d) deepest = std::max(deepest, e.depth());
    return deepest + 1;
  }
  return 0;
}

namespace {

// An empty string is not plain, so it prints as a visible pair of quotes. The unsigned char
// matters because isalnum() is undefined for negative arguments.
bool plainWord(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == '-' || c == ':'))
      return false;
  }
  return true;
}

void quoted(std::string& out, const std::string& s) {
  if (plainWord(s)) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
}

// Appends to `out` so that nested calls share one buffer. The text is for reading, not for parsing
// back: true, the integer 1 and the string "1" all print as 1.
void describe(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: out += "(null)"; break;
    case Value::Type::Bool: out += *v.getBool() ? "1" : "0"; break;
    case Value::Type::Integer: out += fmt::format("{}", *v.getInteger()); break;
    case Value::Type::Real: out += fmt::format("{}", *v.getReal()); break;
    case Value::Type::String: quoted(out, *v.string()); break;
    case Value::Type::Data: {
      out += '<';
      const Bytes& b = *v.data();
      for (size_t i = 0; i < b.size(); ++i) {
        // A space before every fifth, ninth and so on byte: 01 02 03 04 05 prints as <01020304
        // 05>.
        if (i && i % 4 == 0) out += ' ';
        out += fmt::format("{:02x}", b[i]);
      }
      out += '>';
      break;
    }
    case Value::Type::Date: {
      double s = v.getDate()->since1970();
      out += fmt::format("{:.0f} (seconds since 1970)", s);
      break;
    }
    case Value::Type::Array: {
      out += '(';
      bool first = true;
      for (const auto& e : *v.array()) {
        if (!first) out += ", ";
        first = false;
        describe(out, e);
      }
      out += ')';
      break;
    }
    case Value::Type::Dictionary: {
      out += '{';
      for (const auto& [k, e] : *v.dictionary()) {
        quoted(out, k);
        out += " = ";
        describe(out, e);
        out += "; ";
      }
      // Drops the space after the last "; ", giving {a = 1; b = 2;}. An empty dictionary ends in
      // '{' here and loses nothing.
      if (out.back() == ' ') out.pop_back();
      out += '}';
      break;
    }
    case Value::Type::Uid: out += fmt::format("<CFKeyedArchiverUID>{{value = {}}}", v.getUid()->value); break;
  }
}

}  // namespace

std::string Value::description() const {
  std::string out;
  describe(out, *this);
  return out;
}

// An integer equals a real of the same number, but a bool never equals a number: true and 1
// differ.
bool operator==(const Value& a, const Value& b) {
  using T = Value::Type;
  T ta = a.type(), tb = b.type();
  bool numA = ta == T::Integer || ta == T::Real, numB = tb == T::Integer || tb == T::Real;
  if (numA && numB && ta != tb) {
    // Compare an integer with a real exactly: the real must be integral and within range.
    std::int64_t i = ta == T::Integer ? *a.getInteger() : *b.getInteger();
    // The real is converted to an integer, not the reverse: as doubles, 2^53 + 1 and 2^53 would
    // compare equal.
    double d = ta == T::Real ? *a.getReal() : *b.getReal();
    // Written as a negated range test so that NaN is rejected too. The upper bound is exclusive
    // because 2^63 does not fit an int64.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    if (std::trunc(d) != d) return false;
    return static_cast<std::int64_t>(d) == i;
  }
  return a.v_ == b.v_;
}

}  // namespace fnd
