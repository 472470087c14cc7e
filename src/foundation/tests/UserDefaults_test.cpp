/*
 * Checks a preferences store that keeps one property-list file per domain in a given folder.
 * Setters change values in memory, synchronize merges those changes with what the file holds now
 * and writes the result, and the static functions read or write a domain by identifier without an
 * object. Several objects and outside writers therefore share state through the file alone, which
 * the tests use to play the part of other processes. Separate folders for the tests keep their
 * domains apart. Damaged files, refused values and unusable domain names must leave earlier data
 * in place or give nothing.
 */
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "PlistOracle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"

using fnd::Bytes;
using fnd::UserDefaults;
using fnd::Value;
namespace plist = fnd::plist;

namespace {

// One stored value is read through four getters that convert independently. The string "YES" is
// true but 0 as a number, while "0.5" is false as a bool, since after the zero comes a dot,
// although its double is 0.5. A stored real of 2.5 is true and truncates to 2. Bool values read as
// the strings "1" and "0", and data and arrays give false, zero and no string.
TEST(UserDefaults, GettersConvertLikeNSUserDefaults) {
  UserDefaults d("com.tests.conversions", oracle::scratch("defaults-conversions"));
  struct Case {
    Value stored;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
  } cases[] = {
      {Value("YES"), true, 0, 0.0, "YES"},
      {Value("yes"), true, 0, 0.0, "yes"},
      {Value("true"), true, 0, 0.0, "true"},
      {Value("NO"), false, 0, 0.0, "NO"},
      {Value("1"), true, 1, 1.0, "1"},
      {Value("0"), false, 0, 0.0, "0"},
      {Value("12abc"), true, 12, 12.0, "12abc"},
      {Value("  -3"), true, -3, -3.0, "  -3"},
      {Value("2.75"), true, 2, 2.75, "2.75"},
      {Value("Disabled"), false, 0, 0.0, "Disabled"},
      {Value("Yes"), true, 0, 0.0, "Yes"},
      {Value("t"), true, 0, 0.0, "t"},
      {Value("007"), true, 7, 7.0, "007"},
      {Value("0.5"), false, 0, 0.5, "0.5"},
      {Value("-0"), false, 0, -0.0, "-0"},
      {Value("inf"), false, 0, 0.0, "inf"},
      {Value(""), false, 0, 0.0, ""},
      {Value(1), true, 1, 1.0, "1"},
      {Value(0), false, 0, 0.0, "0"},
      {Value(39), true, 39, 39.0, "39"},
      {Value(2.5), true, 2, 2.5, "2.5"},
      {Value(true), true, 1, 1.0, "1"},
      {Value(false), false, 0, 0.0, "0"},
      {Value(Bytes{1}), false, 0, 0.0, std::nullopt},
      {Value::arrayOf({"1"}), false, 0, 0.0, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the value in the message of any check that fails below.
    SCOPED_TRACE(c.stored.description());
    d.setObject("k", c.stored);
    EXPECT_EQ(d.boolForKey("k"), c.asBool);
    EXPECT_EQ(d.integerForKey("k"), c.asInteger);
    EXPECT_DOUBLE_EQ(d.doubleForKey("k"), c.asDouble);
    EXPECT_EQ(d.stringForKey("k"), c.asString);
  }
}

// Lookups try the stored values first and the registered ones second. The test goes through a key
// that is absent, then registered, then stored, then removed again, and at the end the file may
// hold only what was stored.
TEST(UserDefaults, AbsentIsDistinctAndRegisteredDefaultsStayVolatile) {
  const std::string dir = oracle::scratch("defaults-registered");
  {
    UserDefaults d("com.tests.registered", dir);
    EXPECT_TRUE(d.objectForKey("Skin Preference").isNull());
    EXPECT_FALSE(d.hasKey("Skin Preference"));
    EXPECT_EQ(d.integerForKey("Skin Preference"), 0);
    d.registerDefaults({{"Skin Preference", -1}, {"Window Zoom", 1.0}});
    EXPECT_EQ(d.integerForKey("Skin Preference"), -1);
    EXPECT_TRUE(d.hasKey("Skin Preference"));
    // hasKey counts registered defaults and hasPersistentKey does not, which is how a caller tells
    // a choice of the user from a fallback.
    EXPECT_FALSE(d.hasPersistentKey("Skin Preference"));
    d.setInteger("Skin Preference", 0);  // a stored 0 wins over the registered -1
    EXPECT_EQ(d.integerForKey("Skin Preference"), 0);
    EXPECT_TRUE(d.hasPersistentKey("Skin Preference"));
    d.setBool("GPS Enabled", false);
    ASSERT_TRUE(d.synchronize());
    auto all = d.dictionaryRepresentation();
    // Both layers merged: "Skin Preference", "Window Zoom" and "GPS Enabled". The first is present
    // in both and counts once.
    EXPECT_EQ(all.size(), 3u);
    d.removeObjectForKey("Skin Preference");
    // Removing the stored 0 uncovers the registered -1 again and does not make the key absent.
    EXPECT_EQ(d.integerForKey("Skin Preference"), -1);
    ASSERT_TRUE(d.synchronize());
  }
  Value onDisk;
  // Refusing the binary format makes this also a check that the file is written as XML.
  ASSERT_TRUE(plist::readFile(dir + "/com.tests.registered.plist", onDisk, {.allowBinary = false}));
  EXPECT_EQ(onDisk, Value::dictionaryOf({{"GPS Enabled", false}})) << onDisk.description();
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/com.tests.registered.plist").c_str(), &st), 0);
  // The mask 077 covers the permission bits of the group and of all others.
  EXPECT_EQ(st.st_mode & 077, 0u) << "preferences must not be readable by others";
}

// Two objects on one file stand in for two processes. What is merged is single changed keys and
// not whole dictionaries: b has read "both" as 1, but its pending change is "from b" alone, so its
// write leaves the 2 that a has stored since.
TEST(UserDefaults, SynchronizeMergesWithWhatOthersWrote) {
  const std::string dir = oracle::scratch("defaults-merge");
  UserDefaults a("com.tests.shared", dir);
  UserDefaults b("com.tests.shared", dir);
  a.setString("from a", "A");
  a.setInteger("both", 1);
  ASSERT_TRUE(a.synchronize());
  EXPECT_EQ(b.stringForKey("from a"), "A");  // b reads the file on first use
  b.setString("from b", "B");
  a.setInteger("both", 2);
  ASSERT_TRUE(a.synchronize());
  ASSERT_TRUE(b.synchronize());  // b's write keeps a's newer value of "both"
  EXPECT_EQ(b.integerForKey("both"), 2);
  ASSERT_TRUE(a.synchronize());  // nothing pending: a takes in b's key
  EXPECT_EQ(a.stringForKey("from b"), "B");
}

// Writes a domain file holding `key` = `value`: replaced whole, or rewritten in place over what it
// holds (the same inode; the same length keeps its size).
void Write_Domain_File(const std::string& file, const std::string& key, const std::string& value, bool in_Place) {
  Bytes bytes;
  ASSERT_TRUE(plist::serialize(Value::dictionaryOf({{key, Value(value)}}), plist::Format::Xml, bytes));
  if (!in_Place) {
    ASSERT_TRUE(fnd::files::writeAtomically(file, bytes));
    return;
  }
  // The mode "r+" neither replaces nor truncates the file, so the inode stays. A shorter value
  // would leave the tail of the old text behind, which is why callers pass one of the same length,
  // such as "six" over "one".
  FILE* f = std::fopen(file.c_str(), "r+");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Once the file has stood still for a second, a synchronize with nothing pending keeps what it
// holds without reading the file again; any later change by others is still taken in, whether
// the file is replaced, rewritten in place with the same length, damaged or removed.
TEST(UserDefaults, SynchronizeStillSeesChangesToAFileThatStoodStill) {
  const std::string dir = oracle::scratch("defaults-still");
  const std::string file = dir + "/com.tests.still.plist";
  UserDefaults ours("com.tests.still", dir);
  ours.setString("k", "one");
  ASSERT_TRUE(ours.synchronize());
  // A little over one second, so that the file counts as having stood still when the next
  // synchronize looks at it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(ours.synchronize());
  EXPECT_EQ(ours.stringForKey("k"), "one");
  // Another part of the program reads the domain by identifier while the file stands still.
  auto by_Identifier = [&] {
    // A null Value means that the domain or the key gave nothing; it is turned into an empty
    // optional to be comparable with the expected column.
    const Value v = UserDefaults::valueForKeyInDomain("k", "com.tests.still", dir);
    return v.isNull() ? std::nullopt : std::optional<std::string>(v.toString());
  };
  EXPECT_EQ(by_Identifier(), "one");
  // Asked twice on purpose: an answer kept from the first call has to be the same as a freshly
  // read one.
  EXPECT_EQ(by_Identifier(), "one");

  auto inPlace = [&](const std::string& value) { Write_Domain_File(file, "k", value, true); };
  // The rows build on one another and cannot be reordered freely. The damaged file makes
  // synchronize fail, and the object then keeps "two" from the row before, whereas the removed
  // file counts as an empty domain: synchronize succeeds and the key is gone.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool synchronizes;
    std::optional<std::string> k;
  } cases[] = {
      // First, while the version read is old enough to be remembered: the same inode and size.
      {"rewritten in place, same length", [&] { inPlace("six"); }, true, "six"},
      {"replaced by another process", [&] { UserDefaults::setValueForKeyInDomain("k", Value("two"), "com.tests.still", dir); }, true, "two"},
      {"damaged", [&] { ASSERT_TRUE(fnd::files::writeAtomically(file, fnd::bytesOf("<plist><dict><key>k"))); }, false, "two"},
      {"removed", [&] { ::unlink(file.c_str()); }, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(bool(ours.synchronize()), c.synchronizes);
    EXPECT_EQ(ours.stringForKey("k"), c.k);
    // A failure must not be remembered as a success. With the damaged file still there, the second
    // call has to fail again.
    EXPECT_EQ(bool(ours.synchronize()), c.synchronizes) << "the same answer while the file stays";
    // By identifier: what the file holds now; nothing from a damaged or missing file.
    EXPECT_EQ(bool(UserDefaults::persistentDomainForName("com.tests.still", dir)), c.synchronizes && c.k);
    // The object may hold on to its last good value, but a lookup by identifier answers from the
    // file alone, so for the damaged file the two differ.
    EXPECT_EQ(by_Identifier(), c.synchronizes ? c.k : std::nullopt);
  }
}

// A domain file written a moment ago cannot be told from its next version by its stamp: every
// version is seen when asked by identifier, also one rewritten in place with the same length, and
// the same bytes written again read the same.
TEST(UserDefaults, OtherDomainsSeeEveryVersionOfAFileWrittenAMomentAgo) {
  const std::string dir = oracle::scratch("defaults-young");
  const std::string file = dir + "/com.tests.young.plist";
  auto write = [&](const std::string& value, bool in_Place) { Write_Domain_File(file, "k", value, in_Place); };
  // The rows run without any pause on the same file, so a reader that trusted size and time stamp
  // would return "one" after the rewrite to "six".
  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> k;
  } cases[] = {
      {"written", [&] { write("one", false); }, "one"},
      {"rewritten in place, same length", [&] { write("six", true); }, "six"},
      {"the same bytes again", [&] { write("six", true); }, "six"},
      {"replaced", [&] { write("seven", false); }, "seven"},
      {"damaged", [&] { ASSERT_TRUE(fnd::files::writeAtomically(file, fnd::bytesOf("<plist><dict><key>k"))); }, std::nullopt},
      {"written again after the damage", [&] { write("seven", false); }, "seven"},
      {"removed", [&] { ::unlink(file.c_str()); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // The second question catches an answer that was right when read but was stored wrongly for
    // later use.
    for (int ask = 0; ask < 2; ++ask) {
      const Value v = UserDefaults::valueForKeyInDomain("k", "com.tests.young", dir);
      EXPECT_EQ(v.isNull() ? std::nullopt : std::optional<std::string>(v.toString()), c.k);
    }
  }
}

// A key set again to what the file holds already leaves the file as it is (the same inode); any
// other change, also of a value's type alone, replaces it.
TEST(UserDefaults, SynchronizeWritesOnlyWhatTheFileDoesNotHoldAlready) {
  const std::string dir = oracle::scratch("defaults-unchanged");
  const std::string file = dir + "/com.tests.unchanged.plist";
  // Tells whether the file was replaced, as an atomic write puts a new file with another inode
  // under the same name. 0 stands for a missing file.
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  // The rows share one object and one file, so each starts from what the row before left. "n"
  // begins as the integer 1: setting the real 1.0 rewrites the file because the type differs, and
  // setting it once more does not. From the second row on "k" holds "two", until the last row
  // removes it.
  struct Case {
    const char* what;
    std::function<void(UserDefaults&)> change;
    bool rewritten;
    Value k_In_File;
  } cases[] = {
      {"the same string", [](UserDefaults& d) { d.setString("k", "one"); }, false, Value("one")},
      {"another string", [](UserDefaults& d) { d.setString("k", "two"); }, true, Value("two")},
      {"the same number as a real", [](UserDefaults& d) { d.setObject("n", Value(1.0)); }, true, Value("two")},
      {"the same real again", [](UserDefaults& d) { d.setObject("n", Value(1.0)); }, false, Value("two")},
      {"an array of the same values", [](UserDefaults& d) { d.setObject("a", Value::arrayOf({"x", "y"})); }, false, Value("two")},
      {"an array with one more value", [](UserDefaults& d) { d.setObject("a", Value::arrayOf({"x", "y", "z"})); }, true, Value("two")},
      {"a key the file lacks removed", [](UserDefaults& d) { d.removeObjectForKey("absent"); }, false, Value("two")},
      {"a key the file holds removed", [](UserDefaults& d) { d.removeObjectForKey("k"); }, true, Value()},
  };
  {
    // The scope ends this object before the one under test is made, so no second writer is left to
    // touch the file during the comparisons.
    UserDefaults first("com.tests.unchanged", dir);
    first.setString("k", "one");
    first.setObject("n", Value(1));
    first.setObject("a", Value::arrayOf({"x", "y"}));
    ASSERT_TRUE(first.synchronize());
  }
  UserDefaults d("com.tests.unchanged", dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ino_t before = inode();
    // A missing file would give 0 and make the comparison below meaningless.
    ASSERT_NE(before, ino_t(0));
    c.change(d);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(inode() != before, c.rewritten);
    EXPECT_EQ(UserDefaults::valueForKeyInDomain("k", "com.tests.unchanged", dir), c.k_In_File);
  }
  // What was written is what a fresh reader finds, types included.
  UserDefaults reader("com.tests.unchanged", dir);
  // The integer was 1 and the real is 1.0, so the type is checked explicitly and not left to a
  // comparison of values.
  EXPECT_EQ(reader.objectForKey("n").type(), Value::Type::Real);
  EXPECT_EQ(reader.objectForKey("a"), Value::arrayOf({"x", "y", "z"}));
}

// No synchronize is called: the destructor at the end of the inner scope has to write the change.
// The value is then read by identifier, which goes to the file and not to the object.
TEST(UserDefaults, PendingChangesAreWrittenWhenTheObjectGoes) {
  const std::string dir = oracle::scratch("defaults-exit");
  {
    UserDefaults d("com.tests.later", dir);
    d.setObject("Roam Guard Prompt Choice", Value("Always Ask"));
  }
  EXPECT_EQ(UserDefaults::valueForKeyInDomain("Roam Guard Prompt Choice", "com.tests.later", dir), Value("Always Ask"));
}

// A file that cannot be parsed behaves like an empty domain but leaves a message naming it in
// lastError. The next write has nothing to merge with and replaces the damaged file as a whole.
TEST(UserDefaults, DamagedFileReadsEmptyAndIsReplacedOnWrite) {
  const std::string dir = oracle::scratch("defaults-damaged");
  ASSERT_TRUE(fnd::files::writeAtomically(dir + "/com.tests.damaged.plist", fnd::bytesOf("<plist><dict><key>a")));
  UserDefaults d("com.tests.damaged", dir);
  EXPECT_TRUE(d.objectForKey("a").isNull());
  EXPECT_NE(d.lastError().find("com.tests.damaged.plist"), std::string::npos) << d.lastError();
  d.setInteger("a", 5);
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(UserDefaults::valueForKeyInDomain("a", "com.tests.damaged", dir), Value(5));
}

TEST(UserDefaults, OtherDomainsByIdentifier) {
  const std::string dir = oracle::scratch("defaults-other");
  // A domain without a file gives an empty optional, not an empty dictionary, so the two can be
  // told apart.
  EXPECT_FALSE(UserDefaults::persistentDomainForName("com.tests.other", dir));
  ASSERT_TRUE(UserDefaults::setPersistentDomain({{"x", 1}}, "com.tests.other", dir));
  auto got = UserDefaults::persistentDomainForName("com.tests.other", dir);
  ASSERT_TRUE(got);
  EXPECT_EQ(Value(*got), Value::dictionaryOf({{"x", 1}}));
  ASSERT_TRUE(UserDefaults::setValueForKeyInDomain("y", "two", "com.tests.other", dir));
  // Setting "y" must keep the "x" that was in the file, so the function for a single key reads,
  // changes and writes back, unlike setPersistentDomain, which is given the whole dictionary.
  EXPECT_EQ(UserDefaults::valueForKeyInDomain("x", "com.tests.other", dir), Value(1));
  EXPECT_EQ(UserDefaults::valueForKeyInDomain("y", "com.tests.other", dir), Value("two"));
  ASSERT_TRUE(UserDefaults::removePersistentDomainForName("com.tests.other", dir));
  EXPECT_FALSE(UserDefaults::persistentDomainForName("com.tests.other", dir));

  // The identifier becomes part of a file name, so an empty one, the two dot names and anything
  // with a slash are refused. "../escape" would otherwise end up as escape.plist in the parent of
  // the folder, which the check after the loop looks for.
  for (const char* bad : {"", ".", "..", "../escape", "a/b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(UserDefaults::setPersistentDomain({{"x", 1}}, bad, dir));
    UserDefaults d(bad, dir);
    d.setInteger("x", 1);
    EXPECT_FALSE(d.synchronize());
    // The value set before the failed synchronize does not linger in memory either, so a caller
    // cannot mistake it for stored.
    EXPECT_TRUE(d.objectForKey("x").isNull());
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "escape.plist"));
}

// Three kinds of value are refused when they are set, not later when the file is written: a null
// inside an array, a Uid, and a string that is not UTF-8, as the byte FF cannot occur there. A
// refusal returns false, names the key in lastError and leaves the earlier value in place.
TEST(UserDefaults, ValuesAPropertyListCannotHoldAreRefused) {
  const std::string dir = oracle::scratch("defaults-refused");
  UserDefaults d("com.tests.refused", dir);
  ASSERT_TRUE(d.setString("name", "kept"));
  EXPECT_FALSE(d.setObject("name", Value::arrayOf({1, Value()})));
  EXPECT_FALSE(d.setObject("name", Value(fnd::Uid{1})));
  EXPECT_FALSE(d.setString("name", std::string("\xff")));
  EXPECT_NE(d.lastError().find("\"name\""), std::string::npos) << d.lastError();
  EXPECT_EQ(d.stringForKey("name"), "kept");
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(UserDefaults::valueForKeyInDomain("name", "com.tests.refused", dir), Value("kept"));
}

// The typed getters give an empty optional when the stored type does not fit and do not convert. A
// string array is all or nothing: the single integer in "mixed" makes stringArrayForKey refuse it,
// while arrayForKey returns both elements.
TEST(UserDefaults, TypedCollectionsAndStringArrays) {
  UserDefaults d("com.tests.collections", oracle::scratch("defaults-collections"));
  d.setObject("list", Value::arrayOf({"a", "b"}));
  d.setObject("mixed", Value::arrayOf({"a", 1}));
  d.setObject("dict", Value::dictionaryOf({{"k", "v"}}));
  d.setObject("blob", Value(Bytes{9}));
  EXPECT_EQ(d.stringArrayForKey("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(d.stringArrayForKey("mixed"));
  EXPECT_EQ(d.arrayForKey("mixed")->size(), 2u);
  EXPECT_FALSE(d.arrayForKey("dict"));
  EXPECT_EQ(d.dictionaryForKey("dict")->at("k"), Value("v"));
  EXPECT_EQ(d.dataForKey("blob"), (Bytes{9}));
  EXPECT_FALSE(d.dataForKey("list"));
}

TEST(UserDefaults, StandardDefaultsUseThePreferencesFolder) {
  const std::string dir = oracle::scratch("defaults-standard");
  // An empty folder goes back to the default one, which is taken from XDG_CONFIG_HOME when that is
  // an absolute path. Without such a variable this part checks nothing.
  UserDefaults::setPreferencesDirectory({});
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    EXPECT_EQ(UserDefaults::preferencesDirectory(), std::string(xdg) + "/airdeck");
  UserDefaults::setPreferencesDirectory(dir);
  UserDefaults::setStandardDomain("com.tests.standard");
  // Folder and domain are set first and the standard object is reset after them, so that the one
  // fetched next is bound to the new path.
  UserDefaults::resetStandardUserDefaults();
  auto& d = UserDefaults::standardUserDefaults();
  EXPECT_EQ(d.path(), dir + "/com.tests.standard.plist");
  d.setString("Sound Enabled", "Yes");
  UserDefaults::resetStandardUserDefaults();  // writes what was pending
  // Goes to the file by identifier and no longer through d, which was obtained before the reset.
  EXPECT_EQ(UserDefaults::valueForKeyInDomain("Sound Enabled", "com.tests.standard", dir), Value("Yes"));
  // These settings hold for the whole process, so they are put back for the tests that run
  // afterwards.
  UserDefaults::setPreferencesDirectory({});
  UserDefaults::setStandardDomain({});
  UserDefaults::resetStandardUserDefaults();
}

// Four threads set 25 keys each, all different, so exactly 100 must be stored in the end. Each
// thread also synchronizes at 0, 10 and 20, while the others are still setting values: a change
// that arrives during such a write has to stay pending and not be dropped as already written.
TEST(UserDefaults, ConcurrentWritersLoseNothing) {
  const std::string dir = oracle::scratch("defaults-threads");
  UserDefaults d("com.tests.threads", dir);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&d, t] {
      for (int i = 0; i < 25; ++i) {
        d.setInteger("t" + std::to_string(t) + "." + std::to_string(i), i);
        if (i % 10 == 0) (void)d.synchronize();
        (void)d.integerForKey("t0.0");
      }
    });
  }
  // All threads are joined before the last synchronize, which then picks up whatever was set after
  // their own calls.
  for (auto& th : threads) th.join();
  ASSERT_TRUE(d.synchronize());
  auto stored = UserDefaults::persistentDomainForName("com.tests.threads", dir);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 100u);
}

}  // namespace
