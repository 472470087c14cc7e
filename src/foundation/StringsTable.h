#pragma once
// A strings table: the OpenStep ".strings" text format that localised texts and other key/value
// resources are kept in.
//
//   /* comment */   // comment
//   "key" = "value";
//   unquoted_key = unquoted.value;
//   "key only";                        (the value is the key itself)
//
// Quoted strings take the escapes \" \\ \n \t \r \b \f \v \a, \Uxxxx / \uxxxx (four hex digits;
// a surrogate pair joins into one character) and \ooo (three octal digits); any other escaped
// character stands for itself. Unquoted strings are runs of letters, digits and "_$+/:.-".
// The data is UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order mark; UTF-16
// without one is recognised by its zero bytes. A later entry for a key replaces an earlier one.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Bytes.h"

namespace fnd {

class StringsTable {
 public:
  StringsTable() = default;

  // Parses a table. On bad input answers nullopt and, when `error` is given, sets it to a text
  // such as "line 4: expected ';' after the value of \"Title\"".
  static std::optional<StringsTable> parse(const Bytes& data, std::string* error = nullptr);
  static std::optional<StringsTable> parse(std::string_view data, std::string* error = nullptr);
  // Reads and parses a file; errors start with the path.
  static std::optional<StringsTable> load(const std::string& path, std::string* error = nullptr);

  // The value for `key`, or null when the table lacks it.
  const std::string* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The value for `key`, or `fallback` when the table lacks it.
  std::string value(std::string_view key, std::string_view fallback) const;

  // Entries in the order their keys first appeared.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Adds or replaces one entry.
  void set(std::string key, std::string value);

  // Writes the table back in the text format (UTF-8, quoted, escaped).
  std::string serialize() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace fnd
