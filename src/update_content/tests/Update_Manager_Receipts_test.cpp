// The receipts database: identifiers and aliases, the good-check record, receipt writes read back
// by plistlib, the device and technology lookups, the dormant firmware count, a damaged file, the
// creation of the database and two processes writing at once.
#include "update_content/Update_Manager_Receipts.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/DateFormat.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "support/Receipts_Test_Support.h"

namespace update_content {
namespace {

using fnd::Value;
using Dates = sal::Registry_Eternal_Item_Management;

// A null argument leaves its key out altogether, while an empty string stores the key with an
// empty value. The identifier cases depend on that difference, because a missing field and an
// empty one are separate inputs there.
Value Modem(const char* maker, const char* model, const char* old_Revision, const char* new_Revision) {
  Value d(Value::Dictionary{});
  if (maker) d.set("manufacturer", Value(maker));
  if (model) d.set("model", Value(model));
  if (old_Revision) d.set("oldrevision", Value(old_Revision));
  if (new_Revision) d.set("newrevision", Value(new_Revision));
  return d;
}

// The controller's version, the database path and the receipts object are set up anew for each
// test. Members are destroyed in reverse order of declaration, so the fixture lets go of the
// database object first and of the private system, whose root holds the folder, last.
class Receipts : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.version = "1.3.0.7";
    folder = content_test::Private_System::Root() + "/overrides";
    // A fatal failure here makes gtest skip the test body, so no test runs with `receipts` still
    // null.
    ASSERT_TRUE(fnd::files::createDirectories(folder).ok);
    path = folder + "/Updates_Database.plist";
    receipts = Update_Manager_Receipts::Init_With_Path(path);
  }
  // The key is built afresh on each call from the version the controller holds at that moment, so
  // a test that changes the version also changes the answer. The unchecked dereference relies on
  // the alias being present: only a missing alias is shown to give no key.
  std::string Key(const char* alias) { return *Update_Manager_Receipts::Create_CCS_Technology_Key(std::string(alias)); }
  // Parses the file again on each call, so the answer shows what is on disk and not what the
  // receipts object may remember. EXPECT is used because ASSERT needs a function that returns
  // void.
  Value Root() {
    Value root;
    EXPECT_TRUE(fnd::plist::readFile(path, root).ok);
    return root;
  }
  // Returns the raw bytes, so a comparison also notices changes in order or formatting that a
  // comparison of parsed values could miss.
  std::string Bytes_Of_File() {
    fnd::Bytes data;
    EXPECT_TRUE(fnd::files::readFile(path, data).ok);
    return fnd::stringOf(data);
  }
  // A firmware or PRL receipt for the device lookups.
  static Value Receipt(const char* maker, const char* model, const char* old_Revision, const char* server_Date, bool result,
                       const std::string& image) {
    // The new revision is fixed because the device lookup takes only maker, model and present
    // revision as arguments.
    Value description = Modem(maker, model, old_Revision, "NEW");
    description.set("holding_Tank_Location_01", Value(image));
    // The server date doubles as the package identifier. It therefore does not have the "Firmware
    // : Maker : ..." form, and a device lookup can find such a receipt only through its
    // description.
    return Value::dictionaryOf({{"CCS Install Package Identifier", Value(server_Date)},
                                {"CCS Install Server Date", Value(server_Date)},
                                {"CCS Install Result", Value(result)},
                                {"CCS Extra Description Dictionary", description}});
  }
  // Replaces the whole file with a root that holds this one key, so receipts from an earlier case
  // or under another key are gone. A failed ASSERT leaves this helper only; the calling test goes
  // on.
  void Write_Receipts(const std::string& key, Value::Array list) {
    ASSERT_TRUE(fnd::plist::writeFile(path, Value::dictionaryOf({{key, Value(std::move(list))}})).ok);
  }

  content_test::Private_System system;
  receipts_test::Controller controller;
  std::string folder, path;
  std::shared_ptr<Update_Manager_Receipts> receipts;
};

// Maker, model, old and new revision are joined with " : " for Firmware and PRL, and the letter
// case of the server identifier is kept. An empty revision is skipped without a doubled separator.
// A missing maker ends the text right after the first separator ("PRL : "), while a missing model
// ends it after the maker with none. FeatureFile ignores its description, and without a server
// identifier the result is empty whatever the description holds.
TEST(Receipts_Package_Identifier, modem_images_append_their_description_and_other_packages_do_not) {
  struct Case {
    std::optional<std::string> server;
    Value description;
    std::string expected;
  } cases[] = {
      {"Firmware", Modem("Maker", "M1", "1.0", "2.0"), "Firmware : Maker : M1 : 1.0 : 2.0"},
      {"firmware", Modem("Maker", "M1", "", "2.0"), "firmware : Maker : M1 : 2.0"},
      {"PRL", Modem(nullptr, "M1", "1", "2"), "PRL : "},
      {"PRL", Modem("Maker", nullptr, "1", "2"), "PRL : Maker"},
      {"PRL", Modem("Maker", "M1", nullptr, nullptr), "PRL : Maker : M1"},
      {"PRL", Value(Value::Dictionary{}), "PRL"},
      {"PRL", Value(), "PRL"},
      {"FeatureFile", Modem("Maker", "M1", "1", "2"), "FeatureFile"},
      {std::nullopt, Modem("Maker", "M1", "1", "2"), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Update_Manager_Receipts::Generate_Server_Package_Identifier(c.server, c.description), c.expected)
        << c.server.value_or("(nil)") << " " << c.description.description();
}

// Offsets number the aliases of one technology from 0, and a missing alias marks the end of the
// list. Technology 19 answers "PRLUpdates" at 0, "PRL" at 1 and nothing at 2. Technology 5 shows
// that the two answers can differ: alias "APNSettings", server identifier "GPRS".
TEST(Receipts_Aliases, each_technology_answers_its_aliases_and_server_identifiers) {
  receipts_test::Controller controller;
  struct Case {
    std::uint32_t technology, offset;
    std::optional<std::string> alias, server;
  } cases[] = {
      {1, 0, "PrefNets", "PrefNets"},   {5, 0, "APNSettings", "GPRS"}, {16, 0, "DriverUpdates", "DriverUpdates"},
      {16, 1, "Driver", "Driver"},      {19, 0, "PRLUpdates", "PRLUpdates"}, {19, 1, "PRL", "PRL"},
      {19, 2, std::nullopt, std::nullopt}, {13, 1, std::nullopt, std::nullopt}, {21, 0, "InternalGeneralUpdate", "InternalGeneralUpdate"},
      {0, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::string> server;
    EXPECT_EQ(Update_Manager_Receipts::Get_CCS_Aliases_For_Technology_Type(c.technology, c.offset, &server), c.alias)
        << c.technology << "/" << c.offset;
    EXPECT_EQ(server, c.server) << c.technology << "/" << c.offset;
  }
  // Neither running past the last alias nor asking for technology 0 counts as an unknown type.
  // This has to be checked before the next loop, which adds log lines on purpose.
  EXPECT_TRUE(controller.lines.empty());
  for (std::uint32_t unknown : {4u, 22u, 99u}) {
    std::optional<std::string> server;
    EXPECT_EQ(Update_Manager_Receipts::Get_CCS_Aliases_For_Technology_Type(unknown, 0, &server), std::nullopt);
  }
  // One line for each of the three unknown types.
  EXPECT_EQ(controller.Count("CCS Error: Get_CCS_Aliases_For_Technology_Type got unknown technology type."), 3);
  // The output for the server identifier is required: with null the call answers nothing, although
  // technology 1 has an alias at offset 0.
  EXPECT_EQ(Update_Manager_Receipts::Get_CCS_Aliases_For_Technology_Type(1, 0, nullptr), std::nullopt);
}

TEST_F(Receipts, the_technology_key_carries_the_internal_version_or_zeros_without_one) {
  EXPECT_EQ(Key("PRL"), "CCS__1.3.0.7_PRL");
  controller.version.reset();
  EXPECT_EQ(Key("Firmware"), "CCS__0.0.0.0_Firmware");
  EXPECT_EQ(Update_Manager_Receipts::Create_CCS_Technology_Key(std::nullopt), std::nullopt);
}

TEST_F(Receipts, the_good_check_record_is_written_beside_other_keys_and_read_back) {
  // Puts an unrelated key in the file first. A write that began from an empty root, instead of
  // changing the one on disk, would lose it.
  ASSERT_TRUE(fnd::plist::writeFile(path, Value::dictionaryOf({{"Someone Else", Value("kept")}})).ok);
  ASSERT_TRUE(receipts->Set_Preference_Had_CCS_Good_Check(true));
  // Python's plistlib reads the file here, so the check does not depend on the parser that belongs
  // to the same code base as the writer.
  auto leaves = receipts_test::Plistlib_Leaves(path);
  ASSERT_TRUE(leaves);
  EXPECT_TRUE(leaves->count("/CCS Good Check=bool:True"));
  EXPECT_TRUE(leaves->count("/Someone Else=str:kept"));
  bool had = false;
  std::optional<fnd::Date> date;
  ASSERT_TRUE(receipts->Get_Preference_Had_CCS_Good_Check(&had, &date));
  EXPECT_TRUE(had);
  ASSERT_TRUE(date);
  // The record is stamped with the current time, so the test allows a minute for rounding and slow
  // runs instead of expecting equality.
  EXPECT_LT(std::abs(date->since(fnd::Date::now())), 60.0);

  ASSERT_TRUE(receipts->Set_Preference_Had_CCS_Good_Check(false));
  // `date` still holds the first answer at this point. Passing an output that is already filled is
  // what the logged line reports, and the call succeeds all the same.
  ASSERT_TRUE(receipts->Get_Preference_Had_CCS_Good_Check(&had, &date));
  EXPECT_FALSE(had);
  EXPECT_TRUE(controller.Logged("Potential Memory leak : non-nil passed output destination. (004)"));
}

TEST_F(Receipts, the_good_check_is_missing_until_recorded) {
  // Starts as true so that the later false proves that a failed lookup clears the flag instead of
  // leaving it alone.
  bool had = true;
  std::optional<fnd::Date> date;
  EXPECT_FALSE(receipts->Get_Preference_Had_CCS_Good_Check(&had, &date));
  EXPECT_FALSE(had);
  // A readable file with an empty root gives the same answer as the state before any write: no
  // record.
  ASSERT_TRUE(fnd::plist::writeFile(path, Value(Value::Dictionary{})).ok);
  EXPECT_FALSE(receipts->Get_Preference_Had_CCS_Good_Check(&had, &date));
  // This object was not given a path through Init_With_Path, and its write reports failure.
  EXPECT_FALSE(Update_Manager_Receipts().Set_Preference_Had_CCS_Good_Check(true));
}

// The record moves back by the update interval less seven days, and not below zero. An interval of
// 30 days gives 30 - 7 = 23 days back, 7 gives 0, and 3 gives 0 instead of a date four days in the
// future. Without the backdate flag even 30 days leaves the record at the present time.
TEST_F(Receipts, backdating_moves_the_record_back_by_the_interval_beyond_seven_days) {
  struct Case {
    int days;
    bool backdate;
    int expected_Days_Back;
  } cases[] = {{30, true, 23}, {7, true, 0}, {3, true, 0}, {30, false, 0}};
  for (const Case& c : cases) {
    // The controller supplies the interval as text in seconds, so 30 days becomes "2592000".
    controller.update_Interval_Seconds = std::to_string(c.days * 86400);
    ASSERT_TRUE(receipts->Set_Preference_Had_CCS_Good_Check_Backdated(true, c.backdate));
    std::optional<fnd::Date> date;
    // A caller that wants only the date may pass null for the flag.
    ASSERT_TRUE(receipts->Get_Preference_Had_CCS_Good_Check(nullptr, &date));
    ASSERT_TRUE(date);
    const fnd::Date expected = fnd::addingDays(fnd::Date::now(), -c.expected_Days_Back);
    EXPECT_LT(std::abs(date->since(expected)), 60.0) << c.days << (c.backdate ? " backdated" : "");
  }
}

// Follows one receipt through the whole path: the server identifier and description become the
// package identifier, the receipt is stored under the technology key, and plistlib and then the
// lookup read it back.
TEST_F(Receipts, a_receipt_write_is_read_back_by_plistlib) {
  const Value description = Modem("Maker", "M1", "1.0", "2.0");
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, Key("Firmware"), "2009-01-01 12:00:00.0", "Firmware", description));
  auto leaves = receipts_test::Plistlib_Leaves(path);
  ASSERT_TRUE(leaves);
  // Each technology key holds an array of receipts, so the first receipt's leaves lie below index
  // 0.
  const std::string receipt = "/CCS__1.3.0.7_Firmware/0/";
  EXPECT_TRUE(leaves->count(receipt + "CCS Install Package Identifier=str:Firmware : Maker : M1 : 1.0 : 2.0"));
  EXPECT_TRUE(leaves->count(receipt + "CCS Install Server Date=str:2009-01-01 12:00:00.0"));
  EXPECT_TRUE(leaves->count(receipt + "CCS Install Result=bool:True"));
  EXPECT_TRUE(leaves->count(receipt + "CCS Extra Description Dictionary/model=str:M1"));
  bool had = false;
  std::optional<std::string> server_Date;
  std::optional<fnd::Date> last;
  // The caller passes the server identifier and description, not the finished package identifier.
  // Both must therefore match what was given at the time of the write.
  ASSERT_TRUE(receipts->Get_CCS_Update_Installed_Good_Date(&had, Key("Firmware"), "Firmware", description, &server_Date, &last));
  EXPECT_TRUE(had);
  EXPECT_EQ(server_Date, "2009-01-01 12:00:00.0");
  ASSERT_TRUE(last);
  EXPECT_LT(std::abs(last->since(fnd::Date::now())), 60.0);
  // Without the description the identifier differs: no receipt.
  EXPECT_FALSE(receipts->Get_CCS_Update_Installed_Good_Date(&had, Key("Firmware"), "Firmware", Value(), &server_Date, &last));
}

// The date suffix and the server identifier differ from the first call only in letter case, and
// the two installs count as the same one. The second call still reports success, and the first
// spelling stays in the file.
TEST_F(Receipts, the_same_install_again_in_another_letter_case_changes_nothing) {
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, Key("WIMAX"), "2009-01-01 12:00:00.0a", "WiMaxProfiles", Value()));
  const std::string before = Bytes_Of_File();
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, Key("WIMAX"), "2009-01-01 12:00:00.0A", "wimaxprofiles", Value()));
  EXPECT_EQ(Bytes_Of_File(), before);
}

// A receipt is matched by its package identifier. The second write adds "Other" behind the PRL
// receipt so that the move becomes visible: the order goes from PRL, Other to Other, PRL.
TEST_F(Receipts, a_new_server_date_replaces_the_receipt_keeps_its_description_and_moves_it_last) {
  const std::string key = Key("PRL");
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, key, "2009-01-01 12:00:00.0", "PRL", Modem("A", "B", "1", "2")));
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, key, "2009-01-01 12:00:00.0", "Other", Value()));
  Value changed = Modem("A", "B", "1", "2");
  // This extra entry does not take part in the identifier, so the changed description still
  // matches "PRL : A : B : 1 : 2". Its absence from the file afterwards shows that the stored
  // description was kept and the new one dropped.
  changed.set("holding_Tank_Location_01", Value("/elsewhere"));
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(false, key, "2010-05-05 10:00:00.0", "PRL", changed));
  auto leaves = receipts_test::Plistlib_Leaves(path);
  ASSERT_TRUE(leaves);
  EXPECT_TRUE(leaves->count("/" + key + "/0/CCS Install Package Identifier=str:Other"));
  EXPECT_TRUE(leaves->count("/" + key + "/1/CCS Install Package Identifier=str:PRL : A : B : 1 : 2"));
  EXPECT_TRUE(leaves->count("/" + key + "/1/CCS Install Server Date=str:2010-05-05 12:00:00.0") == 0);
  EXPECT_TRUE(leaves->count("/" + key + "/1/CCS Install Server Date=str:2010-05-05 10:00:00.0"));
  // The newer result wins even when it is a failure: the earlier success is not kept beside it.
  EXPECT_TRUE(leaves->count("/" + key + "/1/CCS Install Result=bool:False"));
  EXPECT_FALSE(leaves->count("/" + key + "/1/CCS Extra Description Dictionary/holding_Tank_Location_01=str:/elsewhere"));
  // Three writes leave two receipts, so the third replaced one and did not add to the list.
  EXPECT_EQ(Root()[key].size(), 2u);
}

// A value of the wrong type under a technology key is not an error for the reader: the count
// succeeds with 0. The next write puts an array in its place, and the old dictionary's content is
// lost.
TEST_F(Receipts, a_dictionary_where_receipts_belong_reads_empty_and_is_replaced_by_the_next_write) {
  const std::string key = Key("Firmware");
  ASSERT_TRUE(fnd::plist::writeFile(path, Value::dictionaryOf({{key, Value::dictionaryOf({{"old", Value(1)}})}})).ok);
  // Starts away from zero so that the 0 below must have been written by the call.
  std::uint32_t count = 9;
  EXPECT_TRUE(receipts->Count_CCS_Updates_Dormant_For_Firmware(&count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, key, "2009-01-01 12:00:00.0", "Firmware", Value()));
  EXPECT_TRUE(Root()[key].isArray());
  EXPECT_TRUE(controller.Logged("Warning : Incompatible version of overrides plist. Not array. Build version was not revved?"));
}

// The text breaks off inside a tag, so it cannot be parsed. The lookups treat this like an empty
// database, each in its own way: the good check and the device lookup answer false, while the
// dormant count succeeds with 0.
TEST_F(Receipts, a_damaged_file_reads_as_empty_and_the_next_write_starts_a_new_root) {
  content_test::Write(path, "<?xml version=\"1.0\"?><plist><dict><key>CCS Good Check</key><tru");
  bool had = true;
  std::optional<fnd::Date> date;
  EXPECT_FALSE(receipts->Get_Preference_Had_CCS_Good_Check(&had, &date));
  std::uint32_t count = 7;
  EXPECT_TRUE(receipts->Count_CCS_Updates_Dormant_For_Firmware(&count));
  EXPECT_EQ(count, 0u);
  Value found;
  EXPECT_FALSE(receipts->Get_CCS_Update_Ready_For_Device(19, "A", "B", "1", &found));
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, Key("PRL"), "2009-01-01 12:00:00.0", "PRL", Value()));
  auto leaves = receipts_test::Plistlib_Leaves(path);
  ASSERT_TRUE(leaves);
  // The new root holds one receipt and nothing else. Its leaves are the package identifier, server
  // date, result and last install date; the empty description adds none.
  EXPECT_EQ(leaves->size(), 4u);
}

// The lookup compares maker and model without regard to letter case, passes over failed installs
// and takes the latest server date. On equal dates the receipt further back in the array wins.
TEST_F(Receipts, the_device_lookup_answers_the_latest_successful_receipt_of_the_modem) {
  // The image has to lie below the database folder, because the lookup refuses others. The file
  // itself need not exist.
  const std::string image = folder + "/CrossPlatform_COMMON_APPDATA/PRL/x.prl";
  const Value older = Receipt("Maker", "M1", "100", "2008-01-01 12:00:00.0", true, image);
  const Value newer = Receipt("Maker", "M1", "100", "2009-01-01 12:00:00.0", true, image);
  // This receipt and the other model's are dated later than the expected answer, so a choice made
  // by date alone would return the wrong one.
  const Value newest_Failed = Receipt("Maker", "M1", "100", "2010-01-01 12:00:00.0", false, image);
  const Value other_Model = Receipt("Maker", "M2", "100", "2011-01-01 12:00:00.0", true, image);
  const Value equal_Later = Receipt("maker", "m1", "100", "2009-01-01 12:00:00.0", true, image + "2");
  struct Case {
    const char* name;
    Value::Array list;
    Value expected;
  } cases[] = {
      {"older first", {older, newer, newest_Failed, other_Model}, newer},
      {"newer first", {newer, older, newest_Failed, other_Model}, newer},
      {"equal dates: the later in the array", {newer, equal_Later}, equal_Later},
      {"only a failed install", {newest_Failed}, Value()},
  };
  for (const Case& c : cases) {
    Write_Receipts(Key("PRL"), c.list);
    Value found;
    // The expected return value is derived from the expected receipt: an empty Value means that
    // the call must answer false and leave `found` empty.
    EXPECT_EQ(receipts->Get_CCS_Update_Ready_For_Device(19, "MAKER", "m1", "100", &found), c.expected.isDictionary()) << c.name;
    EXPECT_EQ(found, c.expected) << c.name;
  }
  // Writing the Firmware key also removes the PRL receipts left by the loop. Technology 13 then
  // finds the receipt and 19 finds nothing, although the modem is the same.
  Write_Receipts(Key("Firmware"), {newer});
  Value found;
  EXPECT_TRUE(receipts->Get_CCS_Update_Ready_For_Device(13, "Maker", "M1", "100", &found));
  EXPECT_FALSE(receipts->Get_CCS_Update_Ready_For_Device(19, "Maker", "M1", "100", &found));
}

// The checks run in the order version, vendor, model, technology, and the first failure ends the
// call. In the first row all three modem values are unusable, yet only the version is reported. An
// empty text and "unknown" in any of the letter cases used here count as missing.
TEST_F(Receipts, the_device_lookup_checks_its_arguments_in_order) {
  struct Case {
    std::uint32_t technology;
    std::optional<std::string> vendor, model, version;
    const char* line;
  } cases[] = {
      {19, std::nullopt, std::nullopt, "uNkNoWn",
       "Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem version. modem version failed"},
      {19, "", "M", "1", "Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem vendor. modem vendor failed"},
      {19, "V", "Unknown", "1", "Serious Error : Get_CCS_Update_Ready_For_Device was passed invalid modem model. modem model failed"},
      {2, "V", "M", "1", "Error : Get_CCS_Update_Ready_For_Device : Bad case : unsupported technology type"},
  };
  for (const Case& c : cases) {
    // The whole log is compared with a single line below, so lines from the previous case have to
    // go first.
    controller.lines.clear();
    Value found;
    EXPECT_FALSE(receipts->Get_CCS_Update_Ready_For_Device(c.technology, c.vendor, c.model, c.version, &found));
    EXPECT_EQ(controller.lines, std::vector<std::string>{c.line});
  }
}

// What counts is where the image path really leads, not how it begins. Starting from
// overrides/inside, "../../elsewhere/tool" climbs to the private root and ends outside, and the
// link leads out as well although its path starts with the database folder. A file that does not
// exist yet is accepted if its place is inside; a relative path is refused.
TEST_F(Receipts, an_update_image_outside_the_database_folder_is_refused) {
  ASSERT_TRUE(fnd::files::createDirectories(folder + "/inside").ok);
  content_test::Write(folder + "/inside/good.prl", "x");
  const std::string outside = content_test::Private_System::Root() + "/elsewhere";
  // The target exists, so refusing the two paths that lead to it cannot be put down to a missing
  // file.
  content_test::Write(outside + "/tool", "x");
  ASSERT_EQ(::symlink(outside.c_str(), (folder + "/link").c_str()), 0);
  struct Case {
    std::string image;
    bool accepted;
  } cases[] = {
      {folder + "/inside/good.prl", true},
      {folder + "/inside/not-yet-there.prl", true},
      {folder + "/inside/../../elsewhere/tool", false},
      {folder + "/link/tool", false},
      {"/usr/bin/env", false},
      {"relative/tool", false},
  };
  for (const Case& c : cases) {
    Write_Receipts(Key("Firmware"), {Receipt("Maker", "M1", "1", "2009-01-01 12:00:00.0", true, c.image)});
    Value found;
    EXPECT_EQ(receipts->Get_CCS_Update_Ready_For_Device(13, "Maker", "M1", "1", &found), c.accepted) << c.image;
  }
}

// Of the four entries the one from 6 days ago is too old and the one from 4 days ago counts. The
// total of 2 therefore needs one of the two entries without a date to count as well.
TEST_F(Receipts, the_dormant_count_takes_firmware_receipts_of_the_last_five_days) {
  // Receipts hold the last install date as text, so the helper formats it. Using 6 and 4 days
  // keeps a full day's distance from the limit of five, so the running time of the test cannot tip
  // an entry over.
  auto days_Ago = [](int days) { return Value(Dates::Copy_Date_Into_String(fnd::addingDays(fnd::Date::now(), -days), 0)); };
  Value no_Date = Value::dictionaryOf({{"CCS Install Result", Value(true)}});
  Write_Receipts(Key("Firmware"), {Value::dictionaryOf({{"CCS Install Last Date", days_Ago(6)}}),
                                   Value::dictionaryOf({{"CCS Install Last Date", days_Ago(4)}}), no_Date,
                                   Value("not a receipt")});
  std::uint32_t count = 0;
  EXPECT_TRUE(receipts->Count_CCS_Updates_Dormant_For_Firmware(&count));
  EXPECT_EQ(count, 2u);
}

// Technology 19 has the aliases "PRLUpdates" and "PRL", each with its own key. The first key holds
// only a failed install, so the search has to go on to the second to find the 2009 receipt.
TEST_F(Receipts, the_technology_lookup_tries_each_alias_and_passes_over_failed_installs) {
  // The server identifier alone is the package identifier here: "PRL" under the second alias.
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(false, Key("PRLUpdates"), "2008-01-01 12:00:00.0", "PRLUpdates", Value()));
  ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, Key("PRL"), "2009-02-02 12:00:00.0", "PRL", Value()));
  std::optional<std::string> server_Date;
  std::optional<fnd::Date> last;
  ASSERT_TRUE(receipts->Get_CCS_Update_Installed_Technology_Good_Date(19, std::nullopt, &server_Date, &last));
  EXPECT_EQ(server_Date, "2009-02-02 12:00:00.0");
  // This line is logged although the lookup has just succeeded, so its presence in a log does not
  // mean that no receipt was found.
  EXPECT_TRUE(controller.Logged("Programming error : Get_CCS_Update_Or_Explicit_Technology_Installed_Good_Date acting improperly!"));
  // An explicit alias goes without a server identifier: only an empty identifier matches.
  EXPECT_FALSE(receipts->Get_CCS_Update_Installed_Technology_Good_Date(19, std::string("PRL"), &server_Date, &last));
  controller.lines.clear();
  // With an unknown technology the alias step logs its error and the lookup answers false. The log
  // was cleared before so that the line can only come from this call.
  EXPECT_FALSE(receipts->Get_CCS_Update_Installed_Technology_Good_Date(4, std::nullopt, &server_Date, &last));
  EXPECT_TRUE(controller.Logged("CCS Error: Get_CCS_Aliases_For_Technology_Type got unknown technology type."));
}

TEST(Receipts_Storage, the_database_is_made_once_in_a_shared_folder) {
  content_test::Private_System system;
  receipts_test::Controller controller;
  EXPECT_EQ(Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(std::nullopt), std::nullopt);
  // The folder ends in a slash because the file name is appended to it directly. None of the
  // levels below the private root has been made by this test, so the call has to create the chain.
  const std::string folder = content_test::Private_System::Root() + "/shared/Series_A/Resources_Optional_Overrides/Version_1/";
  auto path = Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(folder);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder + "Updates_Database.plist");
  // Checks the innermost folder and one further up, because the mode must be right on the levels
  // made along the way too.
  for (const std::string& made : {folder, content_test::Private_System::Root() + "/shared/Series_A"}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    // The mask picks the set-group-ID bit, full access for owner and group, and the write bit for
    // others. All but the last must be set: 02775 masks to 02770 and passes, while 02777 gives
    // 02772 and fails. Whether others may read or enter is left open.
    EXPECT_EQ(st.st_mode & 02772, 02770u) << made << " " << std::oct << st.st_mode;
  }
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  // Group members other than the creator need write access to the database, so here all permission
  // bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  auto leaves = receipts_test::Plistlib_Leaves(*path);
  ASSERT_TRUE(leaves);
  EXPECT_TRUE(leaves->empty());
  // An existing database is answered as it stands.
  content_test::Write(*path, "kept");
  // The content "kept" is not a property list, so this shows that an existing file is neither
  // parsed as a condition nor replaced by an empty database.
  EXPECT_EQ(Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(folder), path);
  fnd::Bytes data;
  ASSERT_TRUE(fnd::files::readFile(*path, data).ok);
  EXPECT_EQ(fnd::stringOf(data), "kept");
  // A folder standing where the database belongs: no database.
  const std::string other = content_test::Private_System::Root() + "/other/";
  ASSERT_TRUE(fnd::files::createDirectories(other + "Updates_Database.plist").ok);
  EXPECT_EQ(Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(other), std::nullopt);
}

// Each write has to read the file, change the root and store it again as one step across
// processes; a lock inside one process would not be enough. Otherwise two writers could start from
// the same root, and the later one would erase the other's receipt.
TEST_F(Receipts, two_processes_writing_at_once_lose_no_receipt) {
  constexpr int kProcesses = 4, kReceipts = 25;
  // Recorded before the fork, so the check at the end shows that the children's writes also keep a
  // key that none of them touches.
  ASSERT_TRUE(receipts->Set_Preference_Had_CCS_Good_Check(true));
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens the database through its own object instead of using the one inherited
      // from the parent.
      auto own = Update_Manager_Receipts::Init_With_Path(path);
      // In the loop below the write stands to the left of `&& ok`, so it runs even after an
      // earlier failure, and one failure still decides the exit status. The child leaves through
      // _exit, so it neither runs the inherited fixture's destructors nor carries on with the rest
      // of the test as a second copy.
      bool ok = true;
      for (int r = 0; r < kReceipts; ++r)
        ok = own->Set_CCS_Update_Installed_Good_Date(true, Key("GeneralUpdates"), "2009-01-01 12:00:00.0",
                                                     "package-" + std::to_string(p) + "-" + std::to_string(r), Value()) && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // The parent waits for every child before it reads, so the file is complete when the receipts
  // are counted.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto leaves = receipts_test::Plistlib_Leaves(path);
  ASSERT_TRUE(leaves);
  EXPECT_TRUE(leaves->count("/CCS Good Check=bool:True"));
  for (int p = 0; p < kProcesses; ++p)
    for (int r = 0; r < kReceipts; ++r) {
      bool had = false;
      // Looks for each name singly, from package-0-0 to package-3-24, so a lost receipt is
      // reported with its process and number. Null is accepted for the date outputs.
      EXPECT_TRUE(receipts->Get_CCS_Update_Installed_Good_Date(&had, Key("GeneralUpdates"),
                                                               "package-" + std::to_string(p) + "-" + std::to_string(r), Value(),
                                                               nullptr, nullptr))
          << p << "/" << r;
    }
  // 4 processes with 25 receipts each make 100. Together with the single lookups this rules out
  // both losses and duplicates.
  EXPECT_EQ(Root()[Key("GeneralUpdates")].size(), static_cast<size_t>(kProcesses * kReceipts));
}

}  // namespace
}  // namespace update_content
