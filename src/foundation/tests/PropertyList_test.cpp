/*
 * Checks the reading and writing of XML and binary property lists, in memory and in files. Valid
 * values are exchanged with Python in both directions, then round trips cover details such as
 * carriage returns and negative dates. Damaged input comes from two small builders, binaryPlist()
 * for object tables and xml() for document bodies, and has to end in a failed status with a
 * telling message. The file tests work in scratch folders and check replacement, exclusive
 * creation, permissions and error texts.
 */
#include "foundation/PropertyList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "PlistOracle.h"
#include "foundation/Files.h"

using fnd::Bytes;
using fnd::Value;
namespace plist = fnd::plist;

namespace {

// The result is also an argument to the Python script and part of folder and test names, so it has
// to be a word the script knows.
const char* formatName(plist::Format f) { return f == plist::Format::Xml ? "xml" : "binary"; }

// A minimal binary property-list writer for hand-made (and deliberately hostile) object tables.
// Each object is given as its encoded bytes; references are one byte wide.
Bytes binaryPlist(const std::vector<Bytes>& objects, std::uint8_t top = 0) {
  Bytes out = fnd::bytesOf("bplist00");
  // Offsets are kept in 16 bits, so header and objects together must stay below 64 KiB.
  std::vector<std::uint16_t> offsets;
  for (const auto& o : objects) {
    offsets.push_back(static_cast<std::uint16_t>(out.size()));
    out.insert(out.end(), o.begin(), o.end());
  }
  // The offset table starts right behind the last object; its entries, like the numbers in the
  // trailer, are written high byte first.
  std::uint64_t table = out.size();
  for (auto off : offsets) {
    out.push_back(static_cast<std::uint8_t>(off >> 8));
    out.push_back(static_cast<std::uint8_t>(off));
  }
  // The trailer is the last 32 bytes, with three 8-byte numbers at 8, 16 and 24: object count, top
  // object and table offset. Only the low byte of the first two is set, so a list holds at most
  // 255 objects. For a single two-byte object the table starts at 8 + 2 = 10, which lands in
  // trailer[31].
  Bytes trailer(32, 0);
  trailer[6] = 2;  // offset size
  trailer[7] = 1;  // reference size
  trailer[15] = static_cast<std::uint8_t>(objects.size());
  trailer[23] = top;
  for (int i = 0; i < 8; ++i) trailer[24 + i] = static_cast<std::uint8_t>(table >> (8 * (7 - i)));
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

// The body goes in unescaped, so a case can pass broken markup.
Bytes xml(const std::string& body) {
  return fnd::bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>");
}

class PlistOracleTest : public ::testing::TestWithParam<plist::Format> {};

// Python writes every fixture in each format (UIDs and fractional dates in the binary one only);
// we read it and must get the same values. Then we write the values and Python must read back the
// same.
TEST_P(PlistOracleTest, PythonAndWeAgreeOnEveryKind) {
  const plist::Format format = GetParam();
  const std::string dir = oracle::scratch(std::string("oracle-") + formatName(format));
  auto kinds = oracle::fixtures();
  if (format == plist::Format::Binary)
    for (auto& k : oracle::binaryOnlyFixtures()) kinds.push_back(std::move(k));
  for (const auto& [kind, expected] : kinds) {
    SCOPED_TRACE(kind);
    const std::string fromPython = dir + "/py-" + kind + ".plist";
    auto w = oracle::python({"write", formatName(format), kind, fromPython});
    ASSERT_EQ(w.exitCode, 0) << w.output;
    Value got;
    plist::Format detected;
    // The reader is not told the format, so `detected` shows that it was recognised from the
    // contents.
    auto st = plist::readFile(fromPython, got, {}, &detected);
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(detected, format);
    EXPECT_EQ(got, expected) << got.description() << "\n vs \n" << expected.description();

    const std::string fromUs = dir + "/us-" + kind + ".plist";
    // Writes the C++ fixture, not the value just read, so a reading mistake cannot cancel out a
    // writing one. The script then compares the file with its own copy of the fixture and answers
    // through its exit code.
    ASSERT_TRUE(plist::writeFile(fromUs, expected, format));
    auto c = oracle::python({"check", kind, fromUs});
    EXPECT_EQ(c.exitCode, 0) << c.output;
  }
}

// The suite runs once for each format, and the generator ends the test names in "xml" or "binary"
// in place of an index.
INSTANTIATE_TEST_SUITE_P(Formats, PlistOracleTest, ::testing::Values(plist::Format::Xml, plist::Format::Binary),
                         [](const auto& info) { return std::string(formatName(info.param)); });

TEST(PropertyList, BinaryKeepsUidsAndFractionalDates) {
  // 300 does not fit in one byte, and -4.75 lies before the reference date with a fraction that a
  // double holds exactly.
  Value v = Value::arrayOf({fnd::Uid{0}, fnd::Uid{300}, fnd::Date::fromReference(-4.75), fnd::Date::fromReference(12.5)});
  Bytes b;
  ASSERT_TRUE(plist::serialize(v, plist::Format::Binary, b));
  Value back;
  ASSERT_TRUE(plist::parse(b, back));
  EXPECT_EQ(back, v) << back.description();
}

TEST(PropertyList, CarriageReturnsSurviveTheXmlForm) {
  // An XML parser turns a raw CR, alone or before LF, into LF. The text survives only if the
  // writer gives CR as a character reference, in keys as well as in values.
  Value v = Value::dictionaryOf({{"line\r\nend", "a\r\nb\rc"}});
  Bytes b;
  ASSERT_TRUE(plist::serialize(v, plist::Format::Xml, b));
  Value back;
  ASSERT_TRUE(plist::parse(b, back));
  EXPECT_EQ(back, v) << fnd::stringOf(b);
}

TEST(PropertyList, XmlDatesKeepWholeSecondsOnly) {
  Bytes b;
  ASSERT_TRUE(plist::serialize(Value(fnd::Date::fromReference(100.0)), plist::Format::Xml, b));
  // Reference dates count from 2001-01-01 00:00:00 UTC, so 100 s is one minute and 40 seconds into
  // that day.
  EXPECT_NE(fnd::stringOf(b).find("<date>2001-01-01T00:01:40Z</date>"), std::string::npos) << fnd::stringOf(b);
}

TEST(PropertyList, BadInputIsAnErrorNotACrash) {
  // An array that contains itself; and 40 levels of arrays that each refer twice to the next
  // (2^40 values once expanded).
  Bytes cyclic = binaryPlist({{0xA1, 0x00}});
  std::vector<Bytes> doubling;
  // 0xA2 marks an array of two and is followed by its two references, so object i points twice at
  // object i + 1. Object 40, the integer 7, ends the chain.
  for (std::uint8_t i = 0; i < 40; ++i) doubling.push_back({0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
  doubling.push_back({0x10, 0x07});
  Bytes goodBinary;
  ASSERT_TRUE(plist::serialize(Value::arrayOf({1, "two", 3.0}), plist::Format::Binary, goodBinary));
  // Cuts into the 32-byte trailer, so the last 32 bytes left no longer line up with its fields.
  Bytes truncated(goodBinary.begin(), goodBinary.begin() + static_cast<long>(goodBinary.size() - 10));
  // An array of one whose reference is 5, in a table that holds only object 0.
  Bytes badRef = binaryPlist({{0xA1, 0x05}});
  // 0xD1 is a dictionary with one entry, given as a key reference and a value reference. Both name
  // object 1, an integer.
  Bytes nonStringKey = binaryPlist({{0xD1, 0x01, 0x01}, {0x10, 0x01}});
  // 0x14 announces a 16-byte integer. The upper eight bytes hold 1 and the lower eight 0, which
  // makes 2^64.
  Bytes hugeInt = binaryPlist({{0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
  // Keys with a NUL character, in the ASCII and the UTF-16 string forms (libplist would abort).
  Bytes nulKey = binaryPlist({{0xD1, 0x01, 0x02}, {0x53, 'a', 0x00, 'b'}, {0x10, 0x01}});
  Bytes nulKey16 = binaryPlist({{0xD1, 0x01, 0x02}, {0x62, 0x00, 'a', 0x00, 0x00}, {0x10, 0x01}});
  Bytes wideUid = binaryPlist({{0x87, 0, 0, 0, 1, 0, 0, 0, 0}});  // UID 2^32 in 8 bytes
  Bytes farDate = binaryPlist({{0x33, 0x42, 0x2d, 0x2d, 0x2d, 0x2d, 0x2d, 0x2d, 0x2d}});  // ~6e13 s
  std::string nested;
  // 300 levels exceed the default limit of 256 that the expected message names.
  for (int i = 0; i < 300; ++i) nested += "<array>";
  for (int i = 0; i < 300; ++i) nested += "</array>";

  struct Case {
    const char* name;
    Bytes input;
    // Only a part of the message that has to appear, so the rest of the wording can change freely.
    const char* message;
  } cases[] = {
      {"empty", {}, "empty input"},
      {"not xml", fnd::bytesOf("hello"), "not a valid XML property list"},
      {"unterminated", fnd::bytesOf("<plist><array><string>x"), "line 1"},
      {"no value", xml(""), "holds no value"},
      {"two values", xml("<true/><false/>"), "more than one value"},
      {"key without value", xml("<dict><key>a</key></dict>"), "without a value"},
      {"value without key", xml("<dict><string>a</string></dict>"), "where a <key> belongs"},
      {"key in array", xml("<array><key>a</key></array>"), "outside a dictionary"},
      {"bad integer", xml("<integer>12x</integer>"), "not a 64-bit integer"},
      {"integer overflow", xml("<integer>18446744073709551615</integer>"), "not a 64-bit integer"},
      {"bad real", xml("<real>fast</real>"), "not a number"},
      {"bad date", xml("<date>yesterday</date>"), "YYYY-MM-DD"},
      {"date out of range", xml("<date>4001-01-01T00:00:00Z</date>"), "outside the supported range"},
      {"bad base64", xml("<data>@@@@</data>"), "base64"},
      {"unknown element", xml("<set/>"), "unknown element <set>"},
      {"child of a string", xml("<string><true/></string>"), "inside a value element"},
      {"stray text", xml("<array>text</array>"), "text outside"},
      {"wrong root", fnd::bytesOf("<array/>"), "not <plist>"},
      {"entity expansion", fnd::bytesOf("<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>&a;</string></plist>"),
       "entity declarations"},
      {"too deep xml", xml(nested), "nested deeper than 256"},
      {"binary cycle", cyclic, "contains itself"},
      {"binary expansion", binaryPlist(doubling), "too many objects"},
      {"binary truncated", truncated, "not a valid binary property list"},
      {"binary bad reference", badRef, "out of range"},
      {"binary non-string key", nonStringKey, "key is not a string"},
      {"binary 128-bit integer", hugeInt, "out of the 64-bit range"},
      {"binary far date", farDate, "outside the supported range"},
      {"binary 64-bit uid", wideUid, "uid wider than 32 bits"},
      {"binary key with NUL", nulKey, "key holds a NUL character"},
      {"binary UTF-16 key with NUL", nulKey16, "key holds a NUL character"},
      {"binary header only", fnd::bytesOf("bplist00"), "too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts non-null so that the last check proves that a failed parse clears the output instead
    // of leaving the old value in it.
    Value out = Value("stale");
    auto st = plist::parse(c.input, out);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find(c.message), std::string::npos) << st.message;
    EXPECT_TRUE(out.isNull());
  }
}

TEST(PropertyList, LimitsAndBinaryRefusal) {
  std::vector<Bytes> deep;
  // Objects 0 to 119 are arrays of one element, each referring to the next, and object 120 is an
  // integer. The XML text below has the same shape.
  for (std::uint8_t i = 0; i < 120; ++i) deep.push_back({0xA1, static_cast<std::uint8_t>(i + 1)});
  deep.push_back({0x10, 0x07});
  std::string nested;
  for (int i = 0; i < 120; ++i) nested += "<array>";
  nested += "<true/>";
  for (int i = 0; i < 120; ++i) nested += "</array>";
  for (const auto& input : {binaryPlist(deep), xml(nested)}) {
    Value v;
    plist::ReadOptions shallow;
    shallow.maxDepth = 100;
    auto st = plist::parse(input, v, shallow);
    EXPECT_NE(st.message.find("nested deeper than 100"), std::string::npos) << st.message;
    // The limit is inclusive and counts the arrays, not the scalar in the innermost one: 120
    // levels pass at 120.
    shallow.maxDepth = 120;
    ASSERT_TRUE(plist::parse(input, v, shallow));
    EXPECT_EQ(v.depth(), 120u);
  }

  Bytes bin;
  ASSERT_TRUE(plist::serialize(Value::dictionaryOf({{"a", 1}}), plist::Format::Binary, bin));
  Value out;
  plist::ReadOptions textOnly;
  textOnly.allowBinary = false;
  auto st = plist::parse(bin, out, textOnly);
  EXPECT_FALSE(st);
  EXPECT_EQ(st.message, "binary property lists are not accepted here");

  plist::ReadOptions small;
  // The document is well formed, so the size limit alone makes this parse fail.
  small.maxBytes = 10;
  EXPECT_FALSE(plist::parse(xml("<string>longer than ten bytes</string>"), out, small));
}

TEST(PropertyList, WhatCannotBeWrittenIsRefused) {
  // The key with a NUL is built with an explicit length of 3, since a plain literal would end at
  // the NUL. 1ULL << 32 is the first uid out of range; the fixtures hold the value just below it.
  struct Case {
    const char* name;
    Value value;
    plist::Format format;
    const char* message;
  } cases[] = {
      {"null root", Value(), plist::Format::Xml, "null value"},
      {"null inside", Value::arrayOf({1, Value()}), plist::Format::Binary, "null value"},
      {"invalid utf-8", Value(std::string("\xff\xfe")), plist::Format::Binary, "not valid UTF-8"},
      {"control character in xml", Value("bell\x07"), plist::Format::Xml, "control character"},
      {"nul in a key", Value::dictionaryOf({{std::string("a\0b", 3), 1}}), plist::Format::Binary, "NUL"},
      {"far date", Value(fnd::Date::distantFuture()), plist::Format::Binary, "outside the supported range"},
      {"uid past 32 bits", Value::arrayOf({fnd::Uid{1ULL << 32}}), plist::Format::Binary, "32-bit range"},
      {"uid past 32 bits in xml", Value(fnd::Uid{1ULL << 63}), plist::Format::Xml, "32-bit range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    auto st = plist::serialize(c.value, c.format, out);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find(c.message), std::string::npos) << st.message;
  }
  // The same control character is fine in the binary form.
  Bytes b;
  Value back;
  ASSERT_TRUE(plist::serialize(Value("bell\x07"), plist::Format::Binary, b));
  ASSERT_TRUE(plist::parse(b, back));
  EXPECT_EQ(back, Value("bell\x07"));
}

TEST(PropertyList, FilesAreReplacedWholeAndCreatedWithoutFollowingLinks) {
  const std::string dir = oracle::scratch("plist-files");
  const std::string path = dir + "/a.plist";
  ASSERT_TRUE(plist::writeFile(path, Value::dictionaryOf({{"v", 1}})));
  ASSERT_TRUE(plist::writeFile(path, Value::dictionaryOf({{"v", 2}})));
  Value got;
  ASSERT_TRUE(plist::readFile(path, got));
  EXPECT_EQ(got["v"].toInteger(), 2);
  size_t entries = 0;
  // The cast only silences the warning about the unused variable; the loop counts whatever is in
  // the folder.
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";

  // A failed write leaves the old file alone.
  EXPECT_FALSE(plist::writeFile(path, Value()));
  ASSERT_TRUE(plist::readFile(path, got));
  EXPECT_EQ(got["v"].toInteger(), 2);

  // Unlike writeFile, createFile refuses a path that already exists.
  EXPECT_FALSE(plist::createFile(path, Value(1)));
  const std::string target = dir + "/target";
  const std::string link = dir + "/link.plist";
  // The link points to a file that does not exist, so a create that followed it would bring the
  // target into being; the check on the target looks for that.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(plist::createFile(link, Value(1)));
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_TRUE(plist::createFile(dir + "/new.plist", Value(1), plist::Format::Binary, 0600));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/new.plist").c_str(), &st), 0);
  // The mask drops the file type bits that stat returns along with the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto missing = plist::readFile(dir + "/missing.plist", got);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.message.find("missing.plist"), std::string::npos);
  // Writes raw bytes past the serializer, which would not produce an unknown element.
  ASSERT_TRUE(fnd::files::writeAtomically(dir + "/junk.plist", fnd::bytesOf("<plist><bogus/></plist>")));
  auto junk = plist::readFile(dir + "/junk.plist", got);
  // An error from a file has to name the file as well as the parser's reason.
  EXPECT_NE(junk.message.find("junk.plist"), std::string::npos);
  EXPECT_NE(junk.message.find("unknown element"), std::string::npos);
}

}  // namespace
