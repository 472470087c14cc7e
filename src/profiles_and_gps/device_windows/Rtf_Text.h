#pragma once
// The text of a rich-text (RTF) document as plain text: paragraphs and line breaks become line
// ends, tabs stay, "\'hh" escapes are read as Windows-1252 (Latin-1 here) characters and "\uN"
// as Unicode; font, colour and style tables, pictures and other destinations are left out.
// Formatting is not kept. Text that does not begin "{\rtf" is answered unchanged.

#include <string>

namespace pgs {

std::string Rtf_To_Plain_Text(const std::string& rtf);

}  // namespace pgs
