// The item list of a service reply: items and their defaults, queries by offset, shared copies, the
// parsers' path and text operations and the number conversion.
#include <gtest/gtest.h>

#include "update_content/libraries/Download_Url_List.h"
#include "update_content/libraries/NSNumber_Enhanced.h"
#include "update_content/tests/support/Content_Test_Support.h"

using update_content::Download_Url_Item;
using update_content::Download_Url_List;
using update_content::NSNumber_Enhanced;
using update_content::Standard_Item_Contents;
using Text = std::optional<std::string>;

namespace {

// An absent path and an empty one are different inputs here. Passing std::nullopt leaves the field
// unset, while "" sets it to an empty text, and the cases below use both for the root.
Standard_Item_Contents Paths(Text root, Text local, Text exe) {
  Standard_Item_Contents contents;
  contents.destination_Path_Root = std::move(root);
  contents.path_Local_Finish = std::move(local);
  contents.path_Executable_Name = std::move(exe);
  return contents;
}

// The root falls back to CSIDL_COMMON_APPDATA when it is absent or empty and the local path is
// shallow. Two separators, as in a/b/c.bin, still get the default; three, as in a/b/c/d.bin, leave
// an empty root. A separator in the executable name has the same effect, so x.bin with bin/tool
// gets no default. Backslashes count like slashes, and a root that is given is kept apart from its
// separators.
TEST(Download_Url_Item, TheRootDefaultsOnlyForShallowPathsAndBackslashesTurn) {
  struct Case {
    Standard_Item_Contents given;
    Text root, local;
  };
  const Case cases[] = {
      {Paths(std::nullopt, "PRL/file.prl", std::nullopt), "CSIDL_COMMON_APPDATA", "PRL/file.prl"},
      {Paths(std::nullopt, std::nullopt, std::nullopt), "CSIDL_COMMON_APPDATA", std::nullopt},
      {Paths("", "a/b/c.bin", "tool"), "CSIDL_COMMON_APPDATA", "a/b/c.bin"},
      {Paths(std::nullopt, "a/b/c/d.bin", std::nullopt), "", "a/b/c/d.bin"},
      {Paths(std::nullopt, "a\\b\\c\\d.bin", std::nullopt), "", "a/b/c/d.bin"},
      {Paths(std::nullopt, "x.bin", "bin/tool"), "", "x.bin"},
      {Paths("Skins\\Night", "x.bin", std::nullopt), "Skins/Night", "x.bin"},
  };
  for (const Case& c : cases) {
    Download_Url_Item item;
    ASSERT_TRUE(item.Set_Standard_Item_Contents(c.given));
    Standard_Item_Contents out;
    ASSERT_TRUE(item.Get_Standard_Item_Contents(&out));
    EXPECT_EQ(out.destination_Path_Root, c.root) << c.given.path_Local_Finish.value_or("-");
    EXPECT_EQ(out.path_Local_Finish, c.local);
    // The executable name has to come back as it was given, even in the bin/tool case, where it
    // decides about the root.
    EXPECT_EQ(out.path_Executable_Name, c.given.path_Executable_Name);
  }
}

// Storing such an item is allowed; the note belongs to the read and names the package by its
// identifier. The read gets a null output here, so the note does not depend on a caller that wants
// the contents.
TEST(Download_Url_Item, ReadingAnItemWithoutPackageDescriptionLeavesANote) {
  content_test::Recording_Controller controller;
  Download_Url_Item item;
  Standard_Item_Contents contents;
  contents.package_Identifier = "pack1";
  item.Set_Standard_Item_Contents(contents);
  item.Get_Standard_Item_Contents(nullptr);
  EXPECT_TRUE(controller.Logged(
      "CCS XML : Note: Get_Standard_Item_Contents : null package_User_Description in XML for package_Info_Identifier = pack1"));
}

class Url_List : public ::testing::Test {
 protected:
  // The description is filled in so that reads of these items do not bring the note about a
  // missing one into the recorded lines. An ASSERT inside this helper ends the helper, not the
  // test that called it.
  void Add(const std::string& url) {
    Standard_Item_Contents contents;
    contents.source_Url = url;
    contents.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value("d")}});
    ASSERT_TRUE(list.Add_Item_To_Mini_List(contents));
  }
  content_test::Recording_Controller controller;
  Download_Url_List list;
};

// On an empty list offset 0 is already out of bounds. Each of the seven calls uses an offset of
// its own or a name of its own, so a logged line can be traced back to its call.
TEST_F(Url_List, EveryOffsetQueryOfAnEmptyListFailsWithTheCountAndItsLine) {
  // The outputs start with values that no call should leave behind, so the checks below show that
  // a failing call writes them.
  std::uint32_t count = 9, status = 9;
  Text path = "old";
  Standard_Item_Contents contents;
  contents.source_Url = "left over";
  EXPECT_FALSE(list.Get_Item_From_Mini_List(0, &count, &contents));
  // A failed query resets the caller's contents to the defaults. The left over URL must be gone,
  // or a caller that ignores the answer would go on with an earlier item.
  EXPECT_EQ(contents, Standard_Item_Contents());
  EXPECT_FALSE(list.Get_Item_Final_Destination_Path(0, &count, &path));
  EXPECT_FALSE(path);
  EXPECT_FALSE(list.Get_Item_Download_Path(1, &count, &path));
  EXPECT_FALSE(list.Get_Installation_Status(2, &count, &status));
  EXPECT_EQ(status, 0u);
  EXPECT_FALSE(list.Set_Item_Final_Destination_Path("p", 3, &count));
  EXPECT_FALSE(list.Set_Item_Download_Path("p", 4, &count));
  EXPECT_FALSE(list.Set_Installation_Status(1, 5, &count));
  EXPECT_EQ(count, 0u);
  for (const char* line : {"ERROR : Get_Item_From_Mini_List out of bounds index ! : 0",
                           "ERROR : Get_Item_Final_Destination_Path out of bounds index ! : 0",
                           "ERROR : Set_Item_Download_Path out of bounds index ! : 4"})
    EXPECT_TRUE(controller.Logged(line)) << line;
  // Seven failing calls give seven lines, one for each, so no call may log twice or stay silent.
  EXPECT_EQ(controller.lines.size(), 7u);
}

// With two items the valid offsets are 0 and 1. Offset 2 equals the count and is refused, while
// the count still tells the caller how far it may go.
TEST_F(Url_List, OffsetsCountFromZeroAndTheCountComesBackAlsoOnFailure) {
  Add("http://a");
  Add("http://b");
  std::uint32_t count = 0;
  Standard_Item_Contents contents;
  ASSERT_TRUE(list.Get_Item_From_Mini_List(1, &count, &contents));
  EXPECT_EQ(contents.source_Url, "http://b");
  EXPECT_EQ(count, 2u);
  // Cleared so that the 2 checked below must come from the failing call and not from the
  // successful one before it.
  count = 0;
  EXPECT_FALSE(list.Get_Item_From_Mini_List(2, &count, &contents));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(list.Get_Debug_Count(), 2u);
}

TEST_F(Url_List, ACopySharesItsItemsWithTheList) {
  Add("http://a");
  // The copy has its own sequence of entries, but the entries refer to the same items. That is why
  // a status or path set through the copy is read back through the list.
  const auto copy = list.mutableCopyWithZone();
  std::uint32_t count = 0, status = 0;
  ASSERT_TRUE(copy->Set_Installation_Status(2, 0, &count));
  ASSERT_TRUE(copy->Set_Item_Download_Path(std::string("/tmp/a"), 0, &count));
  ASSERT_TRUE(list.Get_Installation_Status(0, &count, &status));
  EXPECT_EQ(status, 2u);
  Text path;
  ASSERT_TRUE(list.Get_Item_Download_Path(0, &count, &path));
  EXPECT_EQ(path, "/tmp/a");
  EXPECT_EQ(copy->Get_Debug_Count(), 1u);
  // Items added to the list afterwards are its own.
  Add("http://b");
  // Offset 1 now exists in the list but not in the copy, whose count stayed at 1 when the second
  // item was added.
  EXPECT_FALSE(copy->Get_Installation_Status(1, &count, &status));
  // A copied item is a separate item.
  Download_Url_Item item_Copy = *list.Get_List_Of_Urls()[0];
  // The dereference above copied the item by value. Status 7 therefore stays in the copy and the
  // listed item keeps 2, while the download path set earlier was carried over with the copy.
  item_Copy.Set_Installation_Status(7);
  EXPECT_EQ(list.Get_List_Of_Urls()[0]->Get_Installation_Status(), 2u);
  EXPECT_EQ(item_Copy.Get_Item_Download_Path(), "/tmp/a");
}

// A run of backslashes becomes one slash whatever its length: two give one slash and so do four.
// Text without a backslash passes through, and an absent text stays absent rather than becoming
// empty.
TEST(Download_Url_List_Paths, SeparatorsTurnOnlyWhereABackslashStood) {
  struct Case {
    Text in, out;
  };
  const Case cases[] = {
      {"Carriers\\\\pack\\\\a", "Carriers/pack/a"},
      {"Carriers\\\\\\\\pack", "Carriers/pack"},
      {"a\\b", "a/b"},
      {"plain/path", "plain/path"},
      {"", ""},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The same input goes into all four places, which shows that root, local path, executable and
    // identifier are treated alike.
    Text root = c.in, local = c.in, exe = c.in, id = c.in;
    ASSERT_TRUE(Download_Url_List::Normalize_Mac_Path_Separators_Before_Concat(&root, &local, &exe, &id));
    for (const Text* place : {&root, &local, &exe, &id}) EXPECT_EQ(*place, c.out) << c.in.value_or("-");
  }
  // Null is accepted for each place and still counts as success, so a caller can leave out the
  // ones it does not have.
  EXPECT_TRUE(Download_Url_List::Normalize_Mac_Path_Separators_Before_Concat(nullptr, nullptr, nullptr, nullptr));
}

// Whatever is neither letter nor digit acts as a separator, and a run of separators shrinks to one
// underscore between two runs. In "Maker One, Inc." the comma and space give one underscore, and
// the final dot gives none because no run follows it. Text made of separators alone ends up empty.
TEST(Download_Url_List_Paths, CleaningKeepsRunsOfLettersAndDigitsJoinedByOneUnderscore) {
  struct Case {
    Text in;
    // When set, a hyphen is kept as part of the text instead of acting as a separator, which
    // leaves a date such as 2009-05-01 readable.
    bool hyphens;
    Text out;
  };
  const Case cases[] = {
      {"Maker One, Inc.", false, "Maker_One_Inc"},
      {"2009-05-01", false, "2009_05_01"},
      {"2009-05-01", true, "2009-05-01"},
      {"  lead", false, "lead"},
      {"a__b", false, "a_b"},
      {"a____b", false, "a_b"},
      {"Ünïcode Maker", false, "Ünïcode_Maker"},
      {"", false, ""},
      {"...", false, ""},
      {std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Download_Url_List::Clean_String_Fully(c.in, c.hyphens), c.out) << c.in.value_or("-");
  // A long text stops after the run that crossed 511 characters.
  const std::string run(300, 'a');
  // The first run gives 300 characters, below the limit, so a second is added: 300 + 1 + 300 =
  // 601. That crosses 511 and the third run is dropped. The limit is checked between runs, so the
  // result can be longer than 511 but no run is cut in two.
  const Text cleaned = Download_Url_List::Clean_String_Fully(run + " " + run + " " + run, false);
  EXPECT_EQ(cleaned, run + "_" + run);
}

// The prefix counts with or without its dollar sign and with either separator, which is removed
// along with it. The comparison respects case, so macintosh/a is left alone. The separators in the
// rest of the path are not changed here.
TEST(Download_Url_List_Paths, TheMacintoshPrefixIsTakenOffOnlyAtTheStart) {
  struct Case {
    Text in, out;
    bool had;
  };
  const Case cases[] = {
      {"$Macintosh\\a\\b", "a\\b", true}, {"$Macintosh/a", "a", true}, {"Macintosh\\a", "a", true},
      {"Macintosh/a", "a", true},         {"x/Macintosh/a", "x/Macintosh/a", false}, {"macintosh/a", "macintosh/a", false},
      {std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check fails if the call does not write
    // it.
    bool had = !c.had;
    EXPECT_EQ(Download_Url_List::Determine_Path_Had_Macintosh_Safety_Prefix(c.in, &had), c.out);
    EXPECT_EQ(had, c.had) << c.in.value_or("-");
  }
}

// The result is the leading folder, then one folder built from the cleaned fields joined by double
// underscores, then a bare file name. Cleaning shrinks separators to one underscore, so the double
// one still marks the field borders: "Maker One" and "1.0" become Maker_One and 1_0. The date
// keeps hyphens, and its colons and dot turn into hyphens too.
TEST(Download_Url_List_Paths, TheTechnologyDestinationNamesMakerModelRevisionsAndDate) {
  const fnd::Value full = fnd::Value::dictionaryOf({{"manufacturer", fnd::Value("Maker One")},
                                                    {"model", fnd::Value("M100")},
                                                    {"oldrevision", fnd::Value("1.0")},
                                                    {"newrevision", fnd::Value("1.1")}});
  struct Case {
    fnd::Value description;
    Text date, leading, local, exe;
    bool answer;
    Text result;
  };
  // The file name is the last part of the executable path if that is not empty, otherwise of the
  // local path: fw\image.bin wins over "ignored", and an empty executable falls back to b.prl. A
  // missing old revision, date or leading folder is left out together with its separator. Without
  // a maker and a non-empty model, or without a local path, the answer is false and the local path
  // stays as it was.
  const Case cases[] = {
      {full, "2009-05-01 10:00:00.0", "Firmware", "ignored", "fw\\image.bin", true,
       "Firmware/Maker_One__M100__1_0__1_1__2009-05-01_10-00-00-0/image.bin"},
      {full, std::nullopt, std::nullopt, "PRL\\list.prl", std::nullopt, true, "Maker_One__M100__1_0__1_1/list.prl"},
      {fnd::Value::dictionaryOf({{"manufacturer", fnd::Value("M")}, {"model", fnd::Value("X")}, {"newrevision", fnd::Value("2")}}),
       "d", "PRL", "a/b.prl", "", true, "PRL/M__X__2__d/b.prl"},
      {fnd::Value::dictionaryOf({{"manufacturer", fnd::Value("M")}}), "d", "Firmware", "a/b.bin", std::nullopt, false, "a/b.bin"},
      {fnd::Value::dictionaryOf({{"manufacturer", fnd::Value("M")}, {"model", fnd::Value("")}}), "d", "Firmware", "a/b.bin",
       std::nullopt, false, "a/b.bin"},
      {full, "d", "Firmware", std::nullopt, std::nullopt, false, std::nullopt},
      {fnd::Value(), "d", "Firmware", "a/b.bin", std::nullopt, false, "a/b.bin"},
  };
  for (const Case& c : cases) {
    Text root = "CSIDL_COMMON_APPDATA", local = c.local, exe = c.exe;
    EXPECT_EQ(Download_Url_List::Normalize_And_Auto_Repair_Technology_Destination(c.description, c.date, c.leading, &root,
                                                                                  &local, &exe),
              c.answer)
        << c.result.value_or("-");
    EXPECT_EQ(local, c.result);
    // The root is passed by pointer like the local path, yet it must keep its value in the
    // repaired and in the refused cases.
    EXPECT_EQ(root, "CSIDL_COMMON_APPDATA");
    EXPECT_EQ(exe, c.exe);
  }
}

// The whole text has to be a number: 12abc gives 0, not 12. A leading dollar sign or space is
// skipped. 5000000000 does not fit 32 bits and so becomes Integer_64, and 1e300 is beyond a float
// and becomes Double.
TEST(NSNumber_Enhanced, TextsBecomeNumbersOfTheFirstFittingKind) {
  using Kind = update_client::Converted_Number::Kind;
  struct Case {
    const char* text;
    Kind kind;
    // The value as read through Unsigned_64_Value, which cuts a fraction off, so 3.25 gives 3, and
    // stops at the largest 64-bit number for 1e300.
    std::uint64_t value;
  };
  const Case cases[] = {
      {"42", Kind::Integer, 42},          {"$12", Kind::Integer, 12},
      {"3.25", Kind::Float, 3},           {"5000000000", Kind::Integer_64, 5000000000ull},
      {"12abc", Kind::Integer, 0},        {"", Kind::Integer, 0},
      {" 7", Kind::Integer, 7},           {"1e300", Kind::Double, 18446744073709551615ull},
  };
  for (const Case& c : cases) {
    const auto number = NSNumber_Enhanced::Convert_Number_From_String(c.text);
    EXPECT_EQ(number.kind, c.kind) << c.text;
    EXPECT_EQ(NSNumber_Enhanced::Unsigned_64_Value(number), c.value) << c.text;
  }
  // The table compares whole numbers, so the fraction of 3.25 has to be checked here on the real
  // member.
  EXPECT_FLOAT_EQ(static_cast<float>(NSNumber_Enhanced::Convert_Number_From_String("3.25").real), 3.25f);
}

}  // namespace
