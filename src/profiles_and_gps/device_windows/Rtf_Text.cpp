/*
 * Reduces RTF to readable text in one pass, without building a tree. Braces push and pop a stack
 * of skip flags, and a control word either emits a character, marks its group as skipped or is
 * dropped. Text is copied only while the top flag is clear; a nested group inherits the flag, so a
 * skipped group swallows everything up to its own closing brace.
 */
#include "profiles_and_gps/device_windows/Rtf_Text.h"

#include <cctype>
#include <vector>

namespace pgs {

namespace {

// Writes one to three bytes, enough for codes up to 0xFFFF. For example 0xE9 becomes C3 A9.
void Append_UTF8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

bool Is_Skipped_Destination(const std::string& word) {
  static const char* const k_Skipped[] = {"fonttbl", "colortbl", "stylesheet", "info",   "pict",
                                          "header",  "footer",   "listtable",  "object", "themedata"};
  for (const char* s : k_Skipped)
    if (word == s) return true;
  return false;
}

}  // namespace

std::string Rtf_To_Plain_Text(const std::string& rtf) {
  if (rtf.rfind("{\\rtf", 0) != 0) return rtf;
  std::string out;
  std::vector<bool> skip{false};  // one entry per open group
  int skipNextChars = 0;          // the fall-back characters after a \uN
  const size_t n = rtf.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = rtf[i];
    if (c == '{') {
      skip.push_back(skip.back());
      continue;
    }
    if (c == '}') {
      // The bottom entry is never popped, so skip.back() stays valid even with surplus closing
      // braces.
      if (skip.size() > 1) skip.pop_back();
      continue;
    }
    // Line ends in the RTF source mean nothing; only \par and \line break the text.
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      if (skipNextChars > 0) {
        --skipNextChars;
        continue;
      }
      if (!skip.back()) out += c;
      continue;
    }
    if (i + 1 >= n) break;
    const char next = rtf[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      if (!skip.back()) out += next;
      ++i;
      continue;
    }
    if (next == '*') {
      // "\*" marks a destination that a reader may ignore, so its whole group is dropped without
      // an entry in k_Skipped.
      skip.back() = true;
      ++i;
      continue;
    }
    if (next == '\'') {
      if (i + 3 < n) {
        const unsigned value = unsigned(std::stoul(rtf.substr(i + 2, 2), nullptr, 16));
        if (skipNextChars > 0) --skipNextChars;
        else if (!skip.back()) Append_UTF8(out, value);
      }
      // An escape such as \'e9 has four characters: three are passed here and the last by the
      // loop.
      i += 3;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      if (next == '~' && !skip.back()) out += ' ';
      ++i;
      continue;
    }
    size_t j = i + 1;
    std::string word;
    while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j]))) word += rtf[j++];
    std::string number;
    if (j < n && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
      number += rtf[j++];
      while (j < n && std::isdigit(static_cast<unsigned char>(rtf[j]))) number += rtf[j++];
    }
    // One space after a control word belongs to the word; a second one is text.
    if (j < n && rtf[j] == ' ') ++j;
    i = j - 1;
    if (Is_Skipped_Destination(word)) {
      skip.back() = true;
    } else if (skip.back()) {
      continue;
    } else if (word == "par" || word == "line") {
      out += '\n';
    } else if (word == "tab") {
      out += '\t';
    } else if (word == "u" && !number.empty() && number != "-") {
      int code = std::stoi(number);
      if (code < 0) code += 65536;
      Append_UTF8(out, unsigned(code));
      skipNextChars = 1;
    }
  }
  return out;
}

}  // namespace pgs
