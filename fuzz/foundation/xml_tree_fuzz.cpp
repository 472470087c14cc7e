// The XML tree (expat) through fnd::parseXml with each option set; a parsed document is walked
// and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/XmlTree.h"

namespace {

void walk(const fnd::XmlNode& node) {
  (void)node.attributes();
  (void)node.firstElement("plist");
  for (const auto& child : node.children()) walk(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fnd::XmlParseOptions options;
  options.skipWhitespace = data[0] & 1;
  options.skipMetaData = data[0] & 2;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  fnd::XmlParseError error;
  auto document = fnd::parseXml(text, options, &error);
  if (!document) return 0;
  walk(*document);
  (void)document->textContent();
  (void)document->toXml();
  if (const fnd::XmlNode* root = document->rootElement()) (void)root->textContent();
  return 0;
}
