#pragma once
// Link lookup in a text, as the older text system did it: the URL that starts at a character index.

#include <cstddef>
#include <optional>
#include <string>

namespace app {

struct Text_Range {
  size_t location = 0;
  size_t length = 0;
  bool operator==(const Text_Range&) const = default;
};

// `ZVSICompat_URLAtIndex:effectiveRange:` over UTF-8 text with byte indexes: the range starts at
// `index` and runs to the next space or the end of the text (just the one character when `index`
// is a space); the text in it is answered when it is a well-formed absolute URL with a scheme,
// else nullopt. An index at or past the end answers nullopt with an empty range there.
std::optional<std::string> ZVSICompat_URLAtIndex(const std::string& text, size_t index, Text_Range& effectiveRange);

}  // namespace app
