// Path queries of the content files (`XML_Deep_Scan`): a path and a document, the path resolved
// with every query form and tokenised the way the scanner walks it.
//
// Input: the path, a 0 byte, then the XML document.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "update_content/XML_Deep_Scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t pathLength = split ? static_cast<size_t>(split - data) : size;
  const std::string path(reinterpret_cast<const char*>(data), pathLength);
  const std::string document = split ? std::string(reinterpret_cast<const char*>(split + 1), size - pathLength - 1) : "";

  // Tokenising stops at the end of the path and never runs past it.
  const std::u16string wide = update_content::Utf16_Of(path);
  size_t at = 0;
  for (;;) {
    int command = 0;
    const size_t length = update_content::XML_Deep_Scan::Get_Unicode_16_Token_End(wide, at, &command);
    if (length == 0) break;
    if (at + length > wide.size() || command < 1 || command > 4) __builtin_trap();
    at += length;
  }
  (void)update_content::Utf8_Of(wide);

  auto tree = app::XML_Scan::tree_With_Data(document);
  if (!tree) return 0;
  update_content::XML_Deep_Scan scan;
  int fail = -1;
  app::XML_Scan::Ref node;
  if (scan.Get_Item(tree, path, &fail, &node) != (node != nullptr)) __builtin_trap();
  std::string text;
  (void)scan.Get_Item_String(tree, path, nullptr, &text);
  (void)scan.Get_Item_String_XML(tree, path, nullptr, &text);
  return 0;
}
