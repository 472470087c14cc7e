/*
 * Checks that values survive being turned into keyed archives and back, and that bad archives are
 * refused with a telling message. Python acts as an independent second implementation: each side
 * reads what the other wrote. For malformed input, archiveWith wraps a hand-made object table in
 * an otherwise valid archive, with cls and arrayObj building its entries. In such a table objects
 * refer to each other by index, with "$null" at 0, so the numbers in a test depend on the order of
 * its entries.
 */
#include "foundation/KeyedArchive.h"

#include <gtest/gtest.h>

#include "PlistOracle.h"
#include "foundation/Files.h"

using fnd::Bytes;
using fnd::KeyedArchive;
using fnd::Uid;
using fnd::Value;
namespace plist = fnd::plist;

namespace {

// Our archive of every fixture decodes in Python (UIDs as plistlib.UID) to the same values, and
// Python's hand-built archives decode here.
TEST(KeyedArchive, PythonDecodesOursAndWeDecodeTheirs) {
  const std::string dir = oracle::scratch("archive-oracle");
  auto kinds = oracle::fixtures();
  for (auto& k : oracle::binaryOnlyFixtures())
    if (k.first != "uid") kinds.push_back(std::move(k));  // an archive holds no bare uids
  for (const auto& [kind, expected] : kinds) {
    SCOPED_TRACE(kind);
    Bytes ours;
    ASSERT_TRUE(KeyedArchive::archivedDataWithRootObject(expected, ours));
    ASSERT_TRUE(fnd::files::writeAtomically(dir + "/us-" + kind, ours));
    // The kind goes along with the file, so Python checks our bytes against the values it has for
    // that kind, and a mismatch arrives as a non-zero exit code.
    auto c = oracle::python({"archive-check", kind, dir + "/us-" + kind});
    EXPECT_EQ(c.exitCode, 0) << c.output;

    auto w = oracle::python({"archive-write", kind, dir + "/py-" + kind});
    ASSERT_EQ(w.exitCode, 0) << w.output;
    Bytes theirs;
    ASSERT_TRUE(fnd::files::readFile(dir + "/py-" + kind, theirs));
    Value got;
    auto st = KeyedArchive::unarchiveObjectWithData(theirs, got);
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(got, expected) << got.description();
  }
}

TEST(KeyedArchive, XmlFormAndOtherTopKeysRoundTrip) {
  // The string appears twice to show that a repeated value comes back at both positions.
  Value v = Value::arrayOf({Value::dictionaryOf({{"Name", "Home"}, {"Priority", 2}}), "shared", "shared"});
  Bytes b;
  ASSERT_TRUE(KeyedArchive::archivedDataWithRootObject(v, b, plist::Format::Xml, "profiles"));
  Value back;
  fnd::KeyedArchiveDecodeOptions o;
  auto st = KeyedArchive::unarchiveObjectWithData(b, back, o);
  // The archive was stored under "profiles", while default options look for "root". The failure
  // must say so, and setting topKey then reads the same bytes.
  EXPECT_NE(st.message.find("$top has no root"), std::string::npos) << st.message;
  o.topKey = "profiles";
  ASSERT_TRUE(KeyedArchive::unarchiveObjectWithData(b, back, o));
  EXPECT_EQ(back, v);
}

// Builds an archive around a hand-made $objects table.
Bytes archiveWith(Value::Array objects, Value top = Value(Uid{1})) {
  // Everything around the table is well formed, so a refusal comes from objects or top. The
  // default top of 1 is the first entry after "$null".
  Value a = Value::dictionaryOf({{"$archiver", "NSKeyedArchiver"},
                                 {"$version", 100000},
                                 {"$top", Value::dictionaryOf({{"root", top}})},
                                 {"$objects", Value(std::move(objects))}});
  Bytes b;
  EXPECT_TRUE(plist::serialize(a, plist::Format::Binary, b));
  return b;
}

Value cls(const char* name) { return Value::dictionaryOf({{"$classname", name}, {"$classes", Value::arrayOf({name})}}); }
// c is the index of the class entry in the same table, and refs are normally indexes too, so a
// caller can point an array at itself or past the end.
Value arrayObj(Uid c, std::initializer_list<Value> refs) {
  return Value::dictionaryOf({{"$class", c}, {"NS.objects", Value::arrayOf(refs)}});
}

TEST(KeyedArchive, HostileArchivesAreRefused) {
  // 30 arrays, each holding the next one twice: 2^30 values once expanded.
  Value::Array doubling{"$null", cls("NSArray")};
  // Entry 0 is "$null" and entry 1 the class, so array i sits at i + 2 and refers to its successor
  // at i + 3. The last, i = 29, sits at 31 and points to the leaf at 32. A small table thus stands
  // for a huge value.
  for (std::uint64_t i = 0; i < 30; ++i) doubling.push_back(arrayObj(Uid{1}, {Uid{i + 3}, Uid{i + 3}}));
  doubling.push_back("leaf");
  Value::Array deep{"$null", cls("NSArray")};
  // A chain of 200 arrays with one reference each. It passes the depth limit of 128 but expands to
  // few values, so depth is what stops it.
  for (std::uint64_t i = 0; i < 200; ++i) deep.push_back(arrayObj(Uid{1}, {Uid{i + 3}}));
  deep.push_back("leaf");
  // The shift binds tighter than the |, giving 16777216 + 1 bytes, one more than 16 MiB.
  Bytes big(size_t(16) << 20 | 1, 0);

  struct Case {
    const char* name;
    Bytes input;
    // A fragment the error must contain, so each archive has to fail for its own reason. In
    // "cycle", for example, entry 1 is an array holding Uid 1, itself; in "reference past the
    // table", Uid 9 is used with only three entries.
    const char* message;
  } cases[] = {
      {"unknown class", archiveWith({"$null", Value::dictionaryOf({{"$class", Uid{2}}}), cls("NSURL")}), "class NSURL"},
      {"cycle", archiveWith({"$null", arrayObj(Uid{2}, {Uid{1}}), cls("NSMutableArray")}), "cycle"},
      {"nil in an array", archiveWith({"$null", arrayObj(Uid{2}, {Uid{0}}), cls("NSArray")}), "nil inside an array"},
      {"reference past the table", archiveWith({"$null", arrayObj(Uid{2}, {Uid{9}}), cls("NSArray")}), "points past"},
      {"number key", archiveWith({"$null",
                                  Value::dictionaryOf({{"$class", Uid{2}}, {"NS.keys", Value::arrayOf({Uid{3}})},
                                                       {"NS.objects", Value::arrayOf({Uid{3}})}}),
                                  cls("NSDictionary"), 5}),
       "key is a integer"},
      {"keys and objects differ", archiveWith({"$null",
                                               Value::dictionaryOf({{"$class", Uid{2}}, {"NS.keys", Value::arrayOf({})},
                                                                    {"NS.objects", Value::arrayOf({Uid{3}})}}),
                                               cls("NSDictionary"), 5}),
       "different numbers"},
      {"no class", archiveWith({"$null", Value::dictionaryOf({{"NS.objects", Value::arrayOf({})}})}), "no $class"},
      {"expansion", archiveWith(doubling, Value(Uid{2})), "expanded"},
      {"too deep", archiveWith(deep, Value(Uid{2})), "nested deeper than 128"},
      {"oversize", big, "larger than the limit"},
      {"not an archive", fnd::bytesOf("<plist><string>x</string></plist>"), "not a dictionary"},
      {"other archiver", [] {
         Bytes b;
         // A readable property list that names another archiver, so parsing succeeds and the
         // refusal has to come from that name.
         plist::serialize(Value::dictionaryOf({{"$archiver", "NSArchiver"}}), plist::Format::Binary, b);
         return b;
       }(),
       "$archiver"},
      {"garbage", fnd::bytesOf("bplist00 and then nothing useful at all, just garbage bytes"), "keyed archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a value to show that a failed decode resets the output to null and does not
    // leave the old content.
    Value out = "stale";
    auto st = KeyedArchive::unarchiveObjectWithData(c.input, out);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find(c.message), std::string::npos) << st.message;
    EXPECT_TRUE(out.isNull());
  }
}

TEST(KeyedArchive, MutableStringAndDataFormsAndNilRootDecode) {
  Value out;
  ASSERT_TRUE(KeyedArchive::unarchiveObjectWithData(
      archiveWith({"$null", Value::dictionaryOf({{"$class", Uid{2}}, {"NS.string", "text"}}), cls("NSMutableString")}),
      out));
  // The mutable class leaves no trace: the result equals a plain string, and likewise plain data
  // below.
  EXPECT_EQ(out, Value("text"));
  ASSERT_TRUE(KeyedArchive::unarchiveObjectWithData(
      archiveWith({"$null", Value::dictionaryOf({{"$class", Uid{2}}, {"NS.data", Bytes{1, 2}}}), cls("NSMutableData")}),
      out));
  EXPECT_EQ(out, Value(Bytes{1, 2}));
  // Index 0 as the root means nil. That is a successful decode to null, whereas nil inside an
  // array is refused above.
  ASSERT_TRUE(KeyedArchive::unarchiveObjectWithData(archiveWith({"$null"}, Value(Uid{0})), out));
  EXPECT_TRUE(out.isNull());
}

TEST(KeyedArchive, WhatCannotBeArchivedIsRefused) {
  Bytes b;
  // A null value is refused both as the root and inside an array, so it cannot slip in at a deeper
  // level. A bare uid is refused as well, which is why the Python comparison leaves that fixture
  // out.
  EXPECT_FALSE(KeyedArchive::archivedDataWithRootObject(Value(), b));
  EXPECT_FALSE(KeyedArchive::archivedDataWithRootObject(Value::arrayOf({1, Value()}), b));
  EXPECT_FALSE(KeyedArchive::archivedDataWithRootObject(Value::arrayOf({Uid{3}}), b));
}

}  // namespace
