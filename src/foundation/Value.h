#pragma once
// fnd::Value: the one value type for property-list data in this code base. It stands where Cocoa
// code used NSNumber, NSString, NSData, NSDate, NSArray, NSDictionary (and the UID references of a
// keyed archive): a tree of
//
//   null        "nil": the empty Value, also what a missing key or index gives
//   bool        a boolean number
//   integer     a signed 64-bit number
//   real        a double
//   string      UTF-8 text
//   data        raw bytes (fnd::Bytes)
//   date        fnd::Date
//   array       std::vector<Value>
//   dictionary  string keys to values, kept sorted by key
//   uid         a reference into a keyed archive's object table
//
// Equality is deep. Numbers compare by value across integer and real (1 equals 1.0), as NSNumber
// does; a boolean equals only a boolean. Typed accessors never throw: the `to...` forms convert
// what converts and give the default for anything else; the pointer forms give nullptr when the
// value holds another kind.

#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Date.h"

namespace fnd {

// A keyed-archive object reference (the property-list UID type).
struct Uid {
  std::uint64_t value = 0;
  constexpr auto operator<=>(const Uid&) const = default;
};

class Value {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Uid };
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value, std::less<>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Value(T i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(fnd::Date d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}
  Value(fnd::Uid u) : v_(u) {}

  // Builders for readable literals: Value::arrayOf({1, "two"}), Value::dictionaryOf({{"k", 1}}).
  static Value arrayOf(std::initializer_list<Value> items) { return Value(Array(items)); }
  static Value dictionaryOf(std::initializer_list<std::pair<const std::string, Value>> items) {
    return Value(Dictionary(items));
  }

  Type type() const { return static_cast<Type>(v_.index()); }
  static const char* typeName(Type t);
  const char* typeName() const { return typeName(type()); }

  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  bool isNumber() const { return isBool() || isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  bool isUid() const { return type() == Type::Uid; }
  explicit operator bool() const { return !isNull(); }

  // Exact kinds: nullopt when the value holds another kind.
  std::optional<bool> getBool() const;
  std::optional<std::int64_t> getInteger() const;
  std::optional<double> getReal() const;
  std::optional<std::string> getString() const;
  std::optional<fnd::Date> getDate() const;
  std::optional<fnd::Uid> getUid() const;

  // Number conversions (NSNumber's boolValue / longLongValue / doubleValue): any number converts
  // (a real to an integer truncates toward zero, saturating at the 64-bit limits; NaN gives 0);
  // every other kind gives `fallback`.
  bool toBool(bool fallback = false) const;
  std::int64_t toInteger(std::int64_t fallback = 0) const;
  double toReal(double fallback = 0.0) const;
  // The string, or `fallback` for any other kind.
  std::string toString(std::string_view fallback = {}) const;

  // Borrowed views; nullptr when the value holds another kind.
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const Bytes* data() const { return std::get_if<Bytes>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }
  Array* array() { return std::get_if<Array>(&v_); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v_); }
  Dictionary* dictionary() { return std::get_if<Dictionary>(&v_); }

  // Dictionary lookup: the value under `key`, or nullptr when this is not a dictionary or the key
  // is absent.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Same, but a shared null Value when absent, so lookups chain: v["a"]["b"].toString().
  const Value& operator[](std::string_view key) const;
  // Array element, or the shared null Value when out of range or not an array.
  const Value& operator[](size_t index) const;
  const Value& at(size_t index) const { return (*this)[index]; }
  // Number of elements of an array or dictionary; 0 for every other kind.
  size_t size() const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Mutation. `set` and `erase` act on a dictionary (a null value becomes an empty dictionary
  // first; any other kind is left alone and `set` returns false). `append` does the same for arrays.
  bool set(std::string key, Value value);
  bool erase(std::string_view key);
  bool append(Value value);

  // Nesting depth: 0 for a scalar, 1 + the deepest element for a container.
  size_t depth() const;

  // A readable, single-line text in the old-style property-list notation, for logs (NSObject's
  // description): {a = 1; b = (x, "y z"); d = <0102>;}.
  std::string description() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, fnd::Date, Array,
               Dictionary, fnd::Uid>
      v_;
};

// The shared empty value returned by lookups that find nothing.
const Value& nullValue();

}  // namespace fnd
