#pragma once
// XML_Deep_Scan: resolves short path strings such as
//   "fm ::group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value"
// against an XML_Scan tree.
//
// Path language (over UTF-16 characters):
//   word  any run of characters that is no separator; a blank inside a word belongs to it
//         ("Tarvel 4G" is one word) unless the blank starts a separator;
//   "::"  (command 2) descend to the first descendant of the name before it;
//   ":>"  (command 3) an attribute name follows;  ":=" (command 4) its value follows.
// A separator may be preceded by one blank and followed by one blank, both belonging to it. Three
// colons in a row are no separator: they belong to the word. Words carry command 1. The end of the
// path acts as a final "::" without a word.
// Grammar: step { separator step }, a step being a name (first descendant of that name) or
// name ":>" attribute ":=" value (first direct child of that name whose attribute equals the value,
// compared without regard to case; children with an "os" attribute other than "mac" are skipped).
// Only documents and elements may be descended from. Nothing is logged.

#include <cstddef>
#include <string>

#include "app_services/XML_Scan.h"

namespace update_content {

class XML_Deep_Scan {
 public:
  // `Get_Unicode_16_Token_End:start:command:`: the length, in UTF-16 units, of the token of `path`
  // (UTF-8) that starts at UTF-16 offset `start`; 0 at the end of the path. `command` is set to 1
  // first and to 2, 3 or 4 when the token is a separator.
  static std::size_t Get_Unicode_16_Token_End(const std::u16string& path, std::size_t start, int* command);
  static std::size_t Get_Unicode_16_Token_End(const std::string& path, std::size_t start, int* command);

  // `Get_Item:parse_Path:fail_Location:result:`: true with the node, or false with nullptr. A
  // given `fail_Location` is set to 0 and not written again.
  bool Get_Item(const app::XML_Scan::Ref& tree, const std::string& parse_Path, int* fail_Location,
                app::XML_Scan::Ref* result) const;
  // `Get_Item_String:...`: true with the node's text content (`description`).
  bool Get_Item_String(const app::XML_Scan::Ref& tree, const std::string& parse_Path, int* fail_Location,
                       std::string* result) const;
  // `Get_Item_String_XML:...`: true with the node's XML text (`xml`).
  bool Get_Item_String_XML(const app::XML_Scan::Ref& tree, const std::string& parse_Path, int* fail_Location,
                           std::string* result) const;
};

// UTF-16 form of a UTF-8 text (invalid bytes become U+FFFD).
std::u16string Utf16_Of(const std::string& text);
// UTF-8 form of UTF-16 units (unpaired surrogates become U+FFFD).
std::string Utf8_Of(const std::u16string& text);

}  // namespace update_content
