/*
 * Splits a request query into decoded fields and tests their keys against one fixed sequence.
 * Parse_Query cuts the raw text first and only then hands each key and value to Percent_Decode, so
 * one bad piece rejects the whole query. Its result feeds Keys_In_Request_Order and Field_Value,
 * which compare decoded keys. No state is kept beyond the constant key list.
 */
#include "sim/ccs/CCS_Request_Query.h"

#include <algorithm>

namespace sim::ccs {

const std::vector<std::string>& Request_Keys() {
  static const std::vector<std::string> keys = {
      "product",      "vendor",        "subvendor",      "version",       "lastupdate",  "comp",
      "test",         "serialnumber",  "w",              "nqos",          "pbver",       "os",
      "usertype",     "loginsuccess",  "loginfailure",   "connectsuccess", "eth_login",  "eth_loginfail",
      "gprs_con",     "csd_con",       "wwan_fl",        "wwan_ts",       "dialupsuccess", "dialupfailure",
      "month",        "year",          "apiver",         "installedon",   "firmware",    "prlversion",
      "device_sn",    "driverversion", "dbid",           "vendornumericid", "connectedto", "datalang",
      "displang",     "back",
  };
  return keys;
}

std::optional<std::string> Percent_Decode(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: in "%4" the index 0 + 2 reaches the size 2, so it is
    // refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[i + 1]), low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the slash.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<std::vector<Query_Field>> Parse_Query(const std::string& query) {
  std::vector<Query_Field> fields;
  if (query.empty()) return fields;
  std::size_t start = 0;
  // The bound includes the size itself, so "a=1&" yields a last empty piece, which has no "=" and
  // fails the query.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    // Only the first "=" separates: "a=b=c" has the value "b=c".
    const std::size_t equals = piece.find('=');
    if (equals == std::string::npos) return std::nullopt;
    // Decoding after the split lets an escaped "&" or "=" stay part of a key or value.
    std::optional<std::string> key = Percent_Decode(piece.substr(0, equals));
    std::optional<std::string> value = Percent_Decode(piece.substr(equals + 1));
    if (!key || !value) return std::nullopt;
    fields.push_back({*key, *value});
    start = end + 1;
  }
  return fields;
}

bool Keys_In_Request_Order(const std::vector<Query_Field>& fields) {
  const std::vector<std::string>& keys = Request_Keys();
  std::size_t next = 0;
  for (const Query_Field& field : fields) {
    // The search resumes just past the previous match, which refuses repeats and backward steps
    // alike: after "vendor" at index 1 it starts at 2, so "product" is no longer found.
    auto found = std::find(keys.begin() + static_cast<long>(next), keys.end(), field.key);
    if (found == keys.end()) return false;
    next = static_cast<std::size_t>(found - keys.begin()) + 1;
  }
  return true;
}

// With a repeated key the first field wins.
std::optional<std::string> Field_Value(const std::vector<Query_Field>& fields, const std::string& key) {
  for (const Query_Field& field : fields)
    if (field.key == key) return field.value;
  return std::nullopt;
}

}  // namespace sim::ccs
