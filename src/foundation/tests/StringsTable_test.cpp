/*
 * Drives the parser and writer of a key/value text format: text or raw bytes go into
 * StringsTable::parse, and the resulting table is read back through find, value, entries and
 * contains. Several tests walk a local array of cases and stream the text or name of the case into
 * the checks, so a failure shows which one broke. Parse errors are compared word for word, line
 * number included, so rewording a message in the parser means changing the expected text as well.
 */
#include "foundation/StringsTable.h"

#include <gtest/gtest.h>

#include "foundation/Strings.h"

using namespace fnd;

namespace {
// ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded
// with its message and text, and an empty table is returned instead of dereferencing an empty
// result. The caller then goes on with lookups that find nothing.
StringsTable parsed(std::string_view text) {
  std::string error;
  auto t = StringsTable::parse(text, &error);
  EXPECT_TRUE(t) << error << "\n" << text;
  return t ? *t : StringsTable();
}
}  // namespace

// The raw literals hand backslashes to the parser untouched, so the escapes are decoded there and
// not by the C++ compiler. The surrogate pair D83D DCF6 has to join into the single character
// U+1F4F6, four bytes in UTF-8, and octal 101 is 65, the letter A.
TEST(StringsTable, Entries) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {R"("Title" = "Connection Manager";)", "Title", "Connection Manager"},
      {R"(  "a"="b"  ;)", "a", "b"},
      {R"("q" = "say \"hi\"";)", "q", "say \"hi\""},
      {R"("bs" = "C:\\dir";)", "bs", "C:\\dir"},
      {R"("nl" = "one\ntwo\tthree\rfour";)", "nl", "one\ntwo\tthree\rfour"},
      {R"("u" = "\U00e9\u20AC";)", "u", "\xC3\xA9\xE2\x82\xAC"},
      {R"("pair" = "\UD83D\UDCF6";)", "pair", "\xF0\x9F\x93\xB6"},
      {R"("oct" = "\101\102";)", "oct", "AB"},
      {R"("other" = "\q";)", "other", "q"},
      {"word_key = value.with-chars/1:2$+;", "word_key", "value.with-chars/1:2$+"},
      {R"(mixed = "quoted value";)", "mixed", "quoted value"},
      {R"("alone";)", "alone", "alone"},
      {R"("multi" = "line one
line two";)", "multi", "line one\nline two"},
      {R"("empty" = "";)", "empty", ""},
      {"/* c1 */ \"k\" /* c2 */ = // c3\n \"v\" /* c4 */ ;", "k", "v"},
      {"\"k\" = \"a // not a comment /* nor this */\";", "k", "a // not a comment /* nor this */"},
      {"\"k\" = \"first\";\n\"k\" = \"second\";", "k", "second"},
      {"\"é\" = \"ü\";", "é", "ü"},
  };
  for (const auto& c : cases) {
    StringsTable t = parsed(c.text);
    const std::string* v = t.find(c.key);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

TEST(StringsTable, OrderLookupAndFallback) {
  // A repeated key takes the new value but keeps its first position: three statements give two
  // entries, b=3 at index 0 and a=2 at index 1.
  StringsTable t = parsed("\"b\" = \"1\";\n\"a\" = \"2\";\n\"b\" = \"3\";\n");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t.entries()[0], (std::pair<std::string, std::string>{"b", "3"}));
  EXPECT_EQ(t.entries()[1], (std::pair<std::string, std::string>{"a", "2"}));
  EXPECT_EQ(t.value("missing", "#####"), "#####");
  EXPECT_FALSE(t.contains("B"));  // keys are case-sensitive
  EXPECT_TRUE(parsed("  /* nothing */ \n // at all\n").empty());
}

TEST(StringsTable, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", "line 3: expected ';' after the value of \"c\""},
      {"\"a\" = \"b\";\n\n\"c\" \"d\";", "line 3: expected '=' or ';' after the key \"c\""},
      {"\"a\" = \"b\";\n\"c\" = \"unterminated;\n\n", "line 2: unterminated string"},
      {"\"a\" = ;", "line 1: expected a value for \"a\" but found ';'"},
      {"\n/* open comment", "line 2: unterminated comment"},
      {"\"a\" = \"b\"", "line 1: expected ';' after the value of \"a\""},
      {"\"a\" =", "line 1: expected a value for \"a\" but the text ended"},
      {"= \"b\";", "line 1: expected a key but found '='"},
      {"\"a\" = \"\\U\";", "line 1: \\U needs hexadecimal digits"},
      {"\"a\" = \"b\";\n\"\xC3\x28\" = \"x\";", "line 2: malformed UTF-8 text"},
      {"\"a\" = \"one\ntwo \\\" three\nfour\";\n\"b\" = \"c\"", "line 4: expected ';' after the value of \"b\""},
  };
  // The message starts out empty for each case, so one left over from an earlier case cannot
  // satisfy the comparison.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(StringsTable::parse(std::string_view(c.text), &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The byte overload is given no encoding, so it has to work it out from the data, with or without
// a byte order mark. All the forms must yield the same two entries, and the euro sign shows that
// characters beyond Latin-1 survive.
TEST(StringsTable, EncodingsOfTheData) {
  const std::string text = "/* Localizable */\n\"Cancel\" = \"Annuler\";\n\"Euro\" = \"\xE2\x82\xAC\";\n";
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"UTF-8", bytesOf(text)},
      {"UTF-8 with mark", [&] { Bytes b{0xEF, 0xBB, 0xBF}; auto t = bytesOf(text); b.insert(b.end(), t.begin(), t.end()); return b; }()},
      {"UTF-16 with mark (little-endian)", *encodeText(text, TextEncoding::UTF16)},
      {"UTF-16BE with mark", [&] { Bytes b{0xFE, 0xFF}; auto t = *encodeText(text, TextEncoding::UTF16BE); b.insert(b.end(), t.begin(), t.end()); return b; }()},
      {"UTF-16LE without mark", *encodeText(text, TextEncoding::UTF16LE)},
  };
  for (const auto& c : cases) {
    std::string error;
    auto t = StringsTable::parse(c.data, &error);
    ASSERT_TRUE(t) << c.name << ": " << error;
    EXPECT_EQ(t->value("Cancel", ""), "Annuler") << c.name;
    EXPECT_EQ(t->value("Euro", ""), "\xE2\x82\xAC") << c.name;
  }
  std::string error;
  // After the little-endian mark and a quote comes the unit D800, a high surrogate with no
  // partner. The message for undecodable bytes carries no line number, unlike the syntax errors.
  EXPECT_FALSE(StringsTable::parse(Bytes{0xFF, 0xFE, '"', 0, 0x00, 0xD8}, &error));
  EXPECT_EQ(error, "malformed UTF-16 text");
}

TEST(StringsTable, SerializeReadsBack) {
  StringsTable t;
  t.set("plain", "value");
  t.set("with \"quotes\"", "back\\slash\nnew line\ttab\x01");
  t.set("ü", "");
  // Comparing entries and not the serialized text leaves the spelling of the escapes open, as long
  // as parse undoes them and keeps the order.
  auto back = StringsTable::parse(t.serialize());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entries(), t.entries());
}

TEST(StringsTable, LoadReportsPath) {
  std::string error;
  EXPECT_FALSE(StringsTable::load("/nonexistent/Localizable.strings", &error));
  // Looks for the path alone, since the rest of the message is not fixed by this test.
  EXPECT_NE(error.find("/nonexistent/Localizable.strings"), std::string::npos);
}
