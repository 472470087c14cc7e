#pragma once
// The simulated configuration server's reading of a request query: "key=value" fields separated by
// "&", percent escapes decoded, in the order they came. The client's requests carry up to 48 fields
// whose keys come in a fixed order (kRequest_Keys); fields without a value are left out by the
// client, so a request is in order when its keys are a subsequence of that list.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim::ccs {

struct Query_Field {
  std::string key;
  std::string value;  // decoded
  bool operator==(const Query_Field&) const = default;
};

// The keys of the request fields, in request order.
const std::vector<std::string>& Request_Keys();

// The fields of a query (the part after "?"); nullopt when a percent escape is broken or a field
// has no "=".
std::optional<std::vector<Query_Field>> Parse_Query(const std::string& query);

// Decodes "%XX" escapes; nullopt when one is broken.
std::optional<std::string> Percent_Decode(const std::string& text);

// True when every key is a request key, none repeats, and they come in request order.
bool Keys_In_Request_Order(const std::vector<Query_Field>& fields);

// The value of a key, nullopt when absent.
std::optional<std::string> Field_Value(const std::vector<Query_Field>& fields, const std::string& key);

}  // namespace sim::ccs
