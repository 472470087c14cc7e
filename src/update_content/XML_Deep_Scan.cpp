/*
 * Walks an XML tree along a short textual path and hands back the node where the path ends, or
 * that node's text or XML. Get_Item converts the path to UTF-16 once, asks
 * Get_Unicode_16_Token_End for one token after another at a growing offset, and feeds each token's
 * command to a small state machine. Collected words go back to UTF-8 before the tree is searched
 * with them. Both string getters rest on Get_Item, and nothing is kept between calls.
 */
#include "update_content/XML_Deep_Scan.h"

namespace update_content {
namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kColon = u':';

enum class State { Expect_Name, After_Name, Expect_Attribute, Expect_Equals, Expect_Value, After_Value };

// A null node counts as type 0 and is refused. Get_Item uses the answer to decide whether another
// step may start from the node.
bool Is_Element(const app::XML_Scan::Ref& node) {
  const int type = node ? node->type() : 0;
  return type == 1 || type == 2;
}

// Expects a code point up to 0x10FFFF that is no surrogate; Utf8_Of sees to both. For example 0xE9
// takes two bytes: 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void Append_Utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u16string Utf16_Of(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = s[i];
    char32_t c = 0xFFFD;
    std::size_t extra = 0;
    // The lead byte gives the payload bits and the number of bytes to follow. A stray continuation
    // byte keeps U+FFFD with none to follow, so it is consumed alone.
    if (b < 0x80) c = b;
    else if ((b & 0xE0) == 0xC0) c = b & 0x1F, extra = 1;
    else if ((b & 0xF0) == 0xE0) c = b & 0x0F, extra = 2;
    else if ((b & 0xF8) == 0xF0) c = b & 0x07, extra = 3;
    else extra = 0, c = 0xFFFD;
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = i + extra < n || extra == 0;
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      out += u'\uFFFD';
      // Only the lead byte is skipped, so the bytes after it are decoded afresh: E2 41 gives
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair D83D
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u'\uFFFD';
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf8_Of(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low surrogate was used up with the high one, so it must not be read again as an
      // unpaired unit.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    Append_Utf8(out, c);
  }
  return out;
}

// Converts the whole text on each call, while `start` still counts UTF-16 units. Get_Item
// therefore converts once and uses the other overload.
std::size_t XML_Deep_Scan::Get_Unicode_16_Token_End(const std::string& path, std::size_t start, int* command) {
  return Get_Unicode_16_Token_End(Utf16_Of(path), start, command);
}

std::size_t XML_Deep_Scan::Get_Unicode_16_Token_End(const std::u16string& path, std::size_t start, int* command) {
  int local = 1;
  int& cmd = command ? *command : local;
  cmd = 1;
  const std::size_t length = path.size();
  // The end is reported with command 1, the same as a word; callers tell it by the length 0.
  if (start >= length) return 0;
  std::size_t n = 0;
  std::size_t separator = 0;
  while (start + n < length) {
    const std::size_t i = start + n;
    const char16_t c = path[i];
    if (c == kBlank && i + 2 < length && path[i + 1] == kColon) {
      const char16_t c2 = path[i + 2];
      if (c2 == u'=' || c2 == u'>') {
        // A word under way ends before the blank, and the separator waits for the next call. In
        // "fm ::group" the tokens from 0, 2 and 5 are 2, 3 and 5 units long, with commands 1, 2
        // and 1.
        if (n > 0) return n;
        cmd = c2 == u'=' ? 4 : 3;
        separator = 3;
        break;
      }
      if (c2 == kColon) {
        if (i + 3 >= length || path[i + 3] != kColon) {
          if (n > 0) return n;
          cmd = 2;
          separator = 3;
          break;
        }
        n += 4;  // a blank and three colons belong to the word
        continue;
      }
      n += 1;
      continue;
    }
    if (c == kColon && i + 1 < length) {
      const char16_t c2 = path[i + 1];
      if (c2 == u'=' || c2 == u'>') {
        if (n > 0) return n;
        cmd = c2 == u'=' ? 4 : 3;
        separator = 2;
        break;
      }
      if (c2 == kColon) {
        if (i + 2 >= length || path[i + 2] != kColon) {
          if (n > 0) return n;
          cmd = 2;
          separator = 2;
          break;
        }
        n += 3;  // three colons belong to the word
        continue;
      }
      n += 1;
      continue;
    }
    n += 1;
  }
  if (separator == 0) return n;
  // Takes in one following blank, so that the next word does not begin with it; a second blank
  // would belong to that word.
  if (start + separator < length && path[start + separator] == kBlank) ++separator;
  return separator;
}

bool XML_Deep_Scan::Get_Item(const app::XML_Scan::Ref& tree, const std::string& parse_Path, int* fail_Location,
                             app::XML_Scan::Ref* result) const {
  // Cleared before any test, so each failing return leaves a null node.
  if (result) result->reset();
  if (fail_Location) *fail_Location = 0;
  if (!tree || parse_Path.empty()) return false;
  const std::u16string path = Utf16_Of(parse_Path);

  app::XML_Scan::Ref current = tree;
  bool is_Element = true;
  State state = State::Expect_Name;
  std::string name, attribute, value;
  std::size_t position = 0;
  for (;;) {
    int command = 1;
    const std::size_t length = Get_Unicode_16_Token_End(path, position, &command);
    const bool last = length == 0;
    // With command 2 the end completes a pending name or value just as a written "::" would.
    if (last) command = 2;
    const bool word = !last && command == 1;
    switch (state) {
      case State::Expect_Name:
        // Reached when the path closes with its own "::"; the last step has been taken already.
        if (last) {
          if (result) *result = current;
          return true;
        }
        if (!word || !is_Element) return false;
        name = Utf8_Of(path.substr(position, length));
        state = State::After_Name;
        break;
      case State::After_Name:
        if (command == 2 && is_Element) {
          current = current->descendentNamed(name);
          if (!current) return false;
          is_Element = Is_Element(current);
          name.clear(), attribute.clear(), value.clear();
          state = State::Expect_Name;
        } else if (command == 3 && is_Element) {
          // The name is kept and the tree position stays put until attribute and value are known.
          state = State::Expect_Attribute;
        } else {
          return false;
        }
        break;
      case State::Expect_Attribute:
        if (!word) return false;
        attribute = Utf8_Of(path.substr(position, length));
        state = State::Expect_Equals;
        break;
      case State::Expect_Equals:
        if (last || command != 4) return false;
        state = State::Expect_Value;
        break;
      case State::Expect_Value:
        if (!word) return false;
        value = Utf8_Of(path.substr(position, length));
        state = State::After_Value;
        break;
      case State::After_Value:
        if (command != 2 || !is_Element) return false;
        // For "feature :>id :=Update" this asks for a child "feature" whose "id" is "Update".
        current = current->childNamed_withAttribute(name, attribute, value);
        if (!current) return false;
        is_Element = Is_Element(current);
        name.clear(), attribute.clear(), value.clear();
        state = State::Expect_Name;
        break;
    }
    if (last) break;
    position += length;
  }
  // The end of the path acted as the final separator.
  if (result) *result = current;
  return true;
}

bool XML_Deep_Scan::Get_Item_String(const app::XML_Scan::Ref& tree, const std::string& parse_Path, int* fail_Location,
                                    std::string* result) const {
  if (result) result->clear();
  app::XML_Scan::Ref node;
  if (!Get_Item(tree, parse_Path, fail_Location, &node) || !node) return false;
  // A node without text makes the call fail, which differs from success with an empty string.
  auto text = node->description();
  if (!text) return false;
  if (result) *result = *text;
  return true;
}

bool XML_Deep_Scan::Get_Item_String_XML(const app::XML_Scan::Ref& tree, const std::string& parse_Path,
                                        int* fail_Location, std::string* result) const {
  if (result) result->clear();
  app::XML_Scan::Ref node;
  if (!Get_Item(tree, parse_Path, fail_Location, &node) || !node) return false;
  auto text = node->xml();
  if (!text) return false;
  if (result) *result = *text;
  return true;
}

}  // namespace update_content
