/*
 * Pins down the exact results of the text helpers: placeholder substitution, caseless comparison
 * and search, conversion between UTF-8 strings and other encodings, lenient number parsing, file
 * URLs and replacement. Nearly all tests are tables of input and expected output, so a new edge
 * case is usually one more row. Two conventions run through them: offsets count UTF-8 bytes and
 * not characters, and the encoding functions return an empty optional on bad input unless a third
 * argument of true asks for a lossy result.
 */
#include "foundation/Strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace fnd;

// Numbered placeholders count from 1, so "%2$@ then %1$@" with a and b gives "b then a". A number
// beyond the arguments yields "(null)" just as a missing plain argument does, and a lone % at the
// end stays as it is.
TEST(Substitute, ReplacesTokensOnly) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"Trashed old %@", {"/tmp/x"}, "Trashed old /tmp/x"},
      {"%@ Profiles", {"airdeck"}, "airdeck Profiles"},
      {"%@-%@", {"a", "b"}, "a-b"},
      {"%2$@ then %1$@", {"a", "b"}, "b then a"},
      {"100%% done", {}, "100% done"},
      {"%d %s %n %x stay", {}, "%d %s %n %x stay"},          // never a printf format
      {"%@ and %@", {"only"}, "only and (null)"},            // missing argument
      {"arg %@", {"%@ %s %n"}, "arg %@ %s %n"},              // argument text is not scanned again
      {"trailing %", {}, "trailing %"},
      {"%9$@", {"a"}, "(null)"},
      {"", {"x"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(substitute(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(Substitute, TypedArguments) {
  EXPECT_EQ(substitute("%@ of %@ at %@", 3, std::string("files"), 1.5), "3 of files at 1.5");
  // The cast gives the null pointer the type of a C string, which has to print as "(null)" and not
  // be read.
  EXPECT_EQ(substitute("%@", static_cast<const char*>(nullptr)), "(null)");
}

// Folding maps one character to one character, so ß does not become "ss": after "stra" it is
// compared with s and sorts higher, hence the 1. Accents are not ignored either, which puts
// "Débit" after "debit". A stray byte at the end still counts as content and makes that text the
// greater one.
TEST(CaseInsensitive, CompareAndEquality) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Hello", "hELLO", 0},  {"abc", "ABD", -1},         {"abcd", "ABC", 1},   {"", "", 0},
      {"", "a", -1},          {"ÄRGER", "ärger", 0},      {"Straße", "STRASSE", 1},  // simple folding only
      {"Ωmega", "ωMEGA", 0},  {"MAC", "mac", 0},          {"b", "A", 1},
      // ASCII first, then a character beyond it: the folding goes on from there.
      {"GroupÉtat", "groupétat", 0}, {"Débit", "debit", 1}, {"grouping\xC3", "grouping", 1},
      // The Kelvin sign folds to an ASCII "k".
      {"\u212Aelvin", "KELVIN", 0},  {"ke\u212A", "KEK", 0},
  };
  for (const auto& c : cases) {
    int r = compareIgnoringCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because the sign of the comparison matters and not its
    // size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    // Holds equality to the comparison: the two must agree on every row, since they may get to the
    // answer by different ways.
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
  }
}

TEST(CaseInsensitive, FindPrefixSuffix) {
  EXPECT_EQ(findIgnoringCase("/Library/Caches/AIRDECK", "caches"), 9u);
  // Starting at 1 skips the match at 0, and the offset returned still counts from the start of the
  // text, not from the starting point.
  EXPECT_EQ(findIgnoringCase("abcABC", "abc", 1), 3u);
  EXPECT_EQ(findIgnoringCase("abc", "abcd"), std::string::npos);
  EXPECT_EQ(findIgnoringCase("abc", ""), 0u);
  // An empty needle matches at the starting point, but 5 lies beyond the three bytes of the text,
  // so even that finds nothing.
  EXPECT_EQ(findIgnoringCase("abc", "", 5), std::string::npos);
  EXPECT_EQ(findIgnoringCase("naïve CAFÉ", "café"), 7u);  // byte offset after the two-byte ï
  EXPECT_EQ(findIgnoringCase("x\u212Aey", "KEY"), 1u);  // a haystack beyond ASCII folds its characters
  EXPECT_EQ(findIgnoringCase("<region FallThrough=\"yes\"/>", "fallthrough"), 8u);
  EXPECT_TRUE(containsIgnoringCase("Modem_Image_Library", "IMAGE"));
  EXPECT_FALSE(containsIgnoringCase("Modem", "dems"));

  EXPECT_TRUE(hasPrefixIgnoringCase("HTTP://host", "http://"));
  // A text shorter than the prefix must answer false without reading past its end; the suffix
  // check on "skx" below is the same rule from the other side.
  EXPECT_FALSE(hasPrefixIgnoringCase("ht", "http"));
  EXPECT_TRUE(hasPrefixIgnoringCase("x", ""));
  EXPECT_TRUE(hasSuffixIgnoringCase("skin.SKX", ".skx"));
  EXPECT_TRUE(hasSuffixIgnoringCase("ÉTÉ", "été"));
  EXPECT_FALSE(hasSuffixIgnoringCase("skx", ".skx"));
  EXPECT_TRUE(hasSuffixIgnoringCase("", ""));
  // ß is lowercase already and has to come through unchanged.
  EXPECT_EQ(lowercased("ÄBC-Straße"), "äbc-straße");
  EXPECT_EQ(uppercased("äbc"), "ÄBC");
}

TEST(Encodings, RoundTrips) {
  const std::string text = "Grüße \xE2\x82\xAC \xF0\x9F\x93\xB6";  // ü, ß, €, and a character beyond the BMP
  struct Case {
    TextEncoding encoding;
    // The bytes the encoded text must start with. An empty prefix compares nothing, so it is the
    // exact bytes in KnownBytes that show the LE and BE forms to carry no mark.
    Bytes prefix;
  } cases[] = {
      {TextEncoding::UTF8, {}},
      {TextEncoding::UTF16, {0xFF, 0xFE}},
      {TextEncoding::UTF16LE, {}},
      {TextEncoding::UTF16BE, {}},
  };
  for (const auto& c : cases) {
    auto bytes = encodeText(text, c.encoding);
    ASSERT_TRUE(bytes) << int(c.encoding);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes->begin())) << int(c.encoding);
    auto back = decodeText(*bytes, c.encoding);
    ASSERT_TRUE(back) << int(c.encoding);
    EXPECT_EQ(*back, text) << int(c.encoding);
  }
}

// Fixes the byte order and the mark, which a round trip alone would miss if encoder and decoder
// shared the same mistake.
TEST(Encodings, KnownBytes) {
  // "Aé" in each form.
  EXPECT_EQ(*encodeText("A\xC3\xA9", TextEncoding::UTF16), (Bytes{0xFF, 0xFE, 'A', 0, 0xE9, 0}));
  EXPECT_EQ(*encodeText("A\xC3\xA9", TextEncoding::UTF16BE), (Bytes{0, 'A', 0, 0xE9}));
  EXPECT_EQ(*encodeText("A\xC3\xA9", TextEncoding::UTF16LE), (Bytes{'A', 0, 0xE9, 0}));
  EXPECT_EQ(*encodeText("A\xC3\xA9", TextEncoding::Latin1), (Bytes{'A', 0xE9}));
  // U+1F4F6 less 0x10000 is 0xF4F6; its upper ten bits, 0x3D, give the unit D83D and its lower
  // ten, 0xF6, give DCF6.
  EXPECT_EQ(*encodeText("\xF0\x9F\x93\xB6", TextEncoding::UTF16BE), (Bytes{0xD8, 0x3D, 0xDC, 0xF6}));

  EXPECT_EQ(*decodeText(Bytes{0xFE, 0xFF, 0, 'A', 0, 0xE9}, TextEncoding::UTF16), "A\xC3\xA9");
  EXPECT_EQ(*decodeText(Bytes{0xFF, 0xFE, 'A', 0, 0xE9, 0}, TextEncoding::UTF16), "A\xC3\xA9");
  EXPECT_EQ(*decodeText(Bytes{0, 'A', 0, 0xE9}, TextEncoding::UTF16), "A\xC3\xA9");  // no mark: big-endian
  EXPECT_EQ(*decodeText(Bytes{'A', 0xE9}, TextEncoding::Latin1), "A\xC3\xA9");
  // The UTF-8 mark is dropped in decoding, so it does not end up as an invisible first character
  // of the string.
  EXPECT_EQ(*decodeText(Bytes{0xEF, 0xBB, 0xBF, 'x'}, TextEncoding::UTF8), "x");
}

// The lossy result shows how much each fault costs. In UTF-8 the overlong pair gives two
// replacement characters and the encoded surrogate three, one per byte; in UTF-16 a lone surrogate
// gives one for its two bytes, and a left-over odd byte also gives one. ASCII input uses a plain
// question mark.
TEST(Encodings, MalformedInput) {
  struct Case {
    Bytes data;
    TextEncoding encoding;
    const char* lossy;
  } cases[] = {
      {{'a', 0xC3}, TextEncoding::UTF8, "a\xEF\xBF\xBD"},                       // cut sequence
      {{0xC0, 0x80}, TextEncoding::UTF8, "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong NUL
      {{0xED, 0xA0, 0x80}, TextEncoding::UTF8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {{0, 'a', 0xD8, 0x3D}, TextEncoding::UTF16BE, "a\xEF\xBF\xBD"},           // lone high surrogate
      {{0xDC, 0x00, 0, 'b'}, TextEncoding::UTF16BE, "\xEF\xBF\xBD" "b"},        // lone low surrogate
      {{'a', 0, 'b'}, TextEncoding::UTF16LE, "a\xEF\xBF\xBD"},                 // odd length
      {{'o', 'k', 0x80}, TextEncoding::ASCII, "ok?"},
  };
  for (const auto& c : cases) {
    // The same bytes are refused outright in the strict mode, so a caller has to opt in to losing
    // data.
    EXPECT_FALSE(decodeText(c.data, c.encoding)) << c.lossy;
    auto lossy = decodeText(c.data, c.encoding, true);
    ASSERT_TRUE(lossy);
    EXPECT_EQ(*lossy, c.lossy);
  }
}

// Long runs of ASCII around what is not: a byte that starts no sequence, a sequence cut short, or
// a whole two-byte character, at every position of the text, the last ones included.
TEST(Encodings, ValidityAtEveryPlaceOfALongText) {
  struct Case {
    std::string inserted;
    bool valid;
  } cases[] = {{"\xFF", false}, {"\xC3", false}, {"\x80", false}, {"\xC3\xA9", true}, {"\xE2\x82\xAC", true}};
  // With 23 letters there are 24 places to insert at, and the last one puts the bytes at the very
  // end. There the lead byte C3 is cut off by the end of the text, while elsewhere it is followed
  // by an x that cannot continue it.
  const std::string ascii(23, 'x');
  for (const auto& c : cases)
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
      const std::string text = ascii.substr(0, at) + c.inserted + ascii.substr(at);
      EXPECT_EQ(isValidUTF8(text), c.valid) << "at " << at << ", " << c.inserted.size() << " bytes";
    }
  EXPECT_TRUE(isValidUTF8(ascii));
  EXPECT_TRUE(isValidUTF8(""));
}

// A character the target lacks is reduced to its base letter if it has one, and to a question mark
// otherwise. That is one mark per character and not per byte: the four-byte character gives a
// single "?". What the target can hold stays exact, so é remains E9 in Latin-1.
TEST(Encodings, LossyNarrowing) {
  struct Case {
    const char* text;
    TextEncoding encoding;
    const char* lossy;
  } cases[] = {
      {"Café", TextEncoding::ASCII, "Cafe"},
      {"Ærø ñ", TextEncoding::ASCII, "?r? n"},  // no base letter for Æ and ø
      {"€5", TextEncoding::ASCII, "?5"},
      {"€5 é", TextEncoding::Latin1, "?5 \xE9"},
      {"\xF0\x9F\x93\xB6", TextEncoding::ASCII, "?"},
      {"ŝ", TextEncoding::Latin1, "s"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(encodeText(c.text, c.encoding)) << c.text;
    auto b = encodeText(c.text, c.encoding, true);
    ASSERT_TRUE(b) << c.text;
    EXPECT_EQ(stringOf(*b), c.lossy) << c.text;
  }
  EXPECT_EQ(stringOf(*encodeText("plain", TextEncoding::ASCII)), "plain");
}

// Leading white space and one sign are accepted, then digits are read up to the first other
// character: "-17abc" gives -17 and "0x1F" gives 0, as it stops at the x. In "- 5" the space
// follows the sign, so there are no digits and the result is 0. Values out of range stick at
// INT_MAX or INT_MIN and do not wrap.
TEST(LenientNumbers, IntValue) {
  struct Case {
    const char* text;
    long long value;
  } cases[] = {
      {"42", 42},          {"  \t\n-17abc", -17},   {"+8", 8},           {"", 0},
      {"abc", 0},          {"- 5", 0},              {"12.9", 12},        {"0x1F", 0},
      {"007", 7},          {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},                     {"-99999999999999999999", INT_MIN},
      {"99999999999999999999999", INT_MAX},         {"  ", 0},           {"3 4", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(intValue(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(longLongValue("9223372036854775807"), LLONG_MAX);
  EXPECT_EQ(longLongValue("9223372036854775808"), LLONG_MAX);
  EXPECT_EQ(longLongValue("-9223372036854775808"), LLONG_MIN);
  EXPECT_EQ(longLongValue("-9223372036854775809"), LLONG_MIN);
  // This is 2 to the power of 32, which would come out as 0 if the value passed through 32 bits on
  // the way.
  EXPECT_EQ(longLongValue("  4294967296x"), 4294967296LL);
}

// The longest leading part that forms a decimal number counts. An exponent without digits is left
// out, so "1e+" is 1, and a comma ends the number whatever the locale. The words inf and nan and
// hexadecimal forms, which strtod would accept, give 0 or the digits before the x.
TEST(LenientNumbers, DoubleValue) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"3.25", 3.25},   {"  -0.5kg", -0.5}, {".5", 0.5},      {"5.", 5.0},     {"1e3", 1000.0},
      {"1e", 1.0},      {"1e+", 1.0},       {"2E-2x", 0.02},  {"abc", 0.0},    {"", 0.0},
      {"-", 0.0},       {".", 0.0},         {"+7", 7.0},      {"1,5", 1.0},    {"1e-400", 0.0},
      {"inf", 0.0},     {"nan", 0.0},       {"0x10", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(doubleValue(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(doubleValue("1e400"), HUGE_VAL);
  EXPECT_EQ(doubleValue("-1e400"), -HUGE_VAL);
  // The exponent alone is beyond the range of a double, but the value, 0.000001 times 1e310, is
  // 1e304 and fits. Overflow must be judged on the whole number.
  EXPECT_EQ(doubleValue("0.000001e310"), 1e304);
}

// White space, a sign and leading zeros are passed over, and the next character decides: Y, T or a
// digit from 1 to 9 means true. So "007" is true by its 7, "000" has nothing left to decide and is
// false, and "x1" is false by its x.
TEST(LenientNumbers, BoolValue) {
  for (const char* yes : {"YES", "yes", "true", "T", "1", " 7", "-1", "007", "+y"}) EXPECT_TRUE(boolValue(yes)) << yes;
  for (const char* no : {"NO", "no", "false", "0", "", " ", "000", "x1", "-"}) EXPECT_FALSE(boolValue(no)) << no;
}

TEST(Trimmed, Ends) {
  EXPECT_EQ(trimmed(" \t a b \r\n"), "a b");
  // A text of nothing but blanks must become empty, where both ends meet.
  EXPECT_EQ(trimmed("   "), "");
}

// A path comes back only for the file scheme with an absolute path and a host that is empty or
// localhost. Query and fragment are cut off and escapes decoded, but an invalid escape stays as
// written. An encoded NUL refuses the whole URL, since a C file call would end the path there.
TEST(FileURLs, PathsOfFileURLs) {
  struct Case { const char* url; std::optional<std::string> path; } cases[] = {
      {"file:///a%20b/c.xml", "/a b/c.xml"},
      {"FILE:///x", "/x"},
      {"file:/plain", "/plain"},
      {"file://localhost/etc/x?q=1#frag", "/etc/x"},
      {"file://LOCALHOST/y", "/y"},
      {"file://elsewhere/etc/passwd", std::nullopt},
      {"file://", std::nullopt},
      {"file:relative/path", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///bad%zzescape", "/bad%zzescape"},
      {"http://host/x", std::nullopt},
      {"/already/a/path", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fnd::filePathOfFileURL(c.url), c.path) << c.url;
}

// The search goes on after the inserted text. In "aaaa" the pairs at 0 and 2 each become "a",
// giving "aa", which is not reduced again; a replacement that contains the pattern, as in "%@" to
// "%@%@", would otherwise never finish. An empty pattern leaves the text alone.
TEST(ReplaceAll, EveryOccurrenceLeftToRightWithoutRescanning) {
  struct Case { const char* text; const char* from; const char* to; const char* expected; bool ignoringCase; } cases[] = {
      {"%@ Profiles", "%@", "airdeck", "airdeck Profiles", false},
      {"a%@b%@", "%@", "%@%@", "a%@%@b%@%@", false},
      {"aaaa", "aa", "a", "aa", false},
      {"nothing", "", "x", "nothing", false},
      {"no match", "zz", "y", "no match", false},
      {"$HTTP_PREFIX$http_prefix", "$http_prefix", "http://", "http://http://", true},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    if (c.ignoringCase) fnd::replaceAllIgnoringCase(text, c.from, c.to);
    else fnd::replaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}
