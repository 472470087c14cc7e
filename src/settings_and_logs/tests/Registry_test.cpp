/*
 * Drives the registry classes against real files under a private root and checks what they store,
 * answer and log. The fixture installs a bundle whose Info.plist decides the shared file's name;
 * tests then make files through the helper, set and read items through the registry objects, and
 * compare the lines the controller recorded. Python's plistlib acts as an independent reader and
 * writer, so the file format is checked apart from the product's own parser. Whether a file was
 * rewritten is judged by its inode number. Recorded lines pile up, so Clear comes before calls
 * whose messages are compared after other work.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/DateFormat.h"
#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "settings_and_logs/Global_Shared_Registry_File_Create.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;
using Helper = Global_Shared_Registry_Helper_Code;

namespace {

// GoogleTest builds a new fixture for each test, so files and recorded lines do not carry over.
// Members are constructed before SetUp runs, which is why SetUp can already use root.Path().
class Registries : public ::testing::Test {
 protected:
  void SetUp() override { sal_test::Install_Main_Bundle(root.Path() + "/airdeck.app", sal_test::Standard_Info()); }
  // Creates the shared file on the way to naming it, so callers get a path that exists. A failure
  // is recorded with EXPECT because the ASSERT macros need a function returning void; the test
  // then goes on with whatever path was filled in.
  std::string Eternal_Path() {
    std::string path;
    EXPECT_TRUE(Helper::Create_New_Shared_Registry_File_And_Get_Path(&path, Helper::kApplicationSupport));
    return path;
  }
  // Answers 0 when the path cannot be read. Comparing two results detects a rewrite only because
  // the registries replace the file with a new one; a writer that changed the file in place would
  // keep the number and break the EXPECT_NE checks.
  static ino_t Inode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  sal_test::Private_Root root;
  sal_test::Recording_Controller controller;
};

// The components hold whole seconds, so the fraction is added to the finished date. No zone is
// given, which matches the calls of Copy_String_Into_Date that leave its zone argument out.
fnd::Date Local(int y, int mo, int d, int h, int mi, int s, double fraction = 0) {
  fnd::DateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return fnd::dateFromComponents(c).adding(fraction);
}

}  // namespace

TEST_F(Registries, DateTextRoundTripsToTheMillisecond) {
  for (double fraction : {0.0, 0.042, 0.5, 0.999}) {
    fnd::Date moment = Local(2009, 3, 7, 14, 5, 9, fraction);
    // Adding 0.5 rounds to the nearest millisecond. Without it a product just under 42 would be
    // cut to 41; 0.999 gives 999.5 and is cut to 999, so the result never reaches 1000 here.
    int ms = static_cast<int>(fraction * 1000 + 0.5);
    // The writer takes whole seconds and milliseconds apart, so the date passed here has no
    // fraction, while `moment` carries it for the comparison after reading back.
    std::string text = Registry_Eternal_Item_Management::Copy_Date_Into_String(Local(2009, 3, 7, 14, 5, 9), ms);
    EXPECT_EQ(text, fmt::format("2009-03-07 14:05:09.{:03d}", ms));
    auto back = Registry_Eternal_Item_Management::Copy_String_Into_Date(text);
    ASSERT_TRUE(back);
    // Half a millisecond of tolerance absorbs floating-point error but still fails if the text is
    // off by a single millisecond.
    EXPECT_NEAR(back->since(moment), 0.0, 0.0005) << text;
  }
  for (auto writer : {&Registry_Eternal_Item_Management::Copy_Current_Date_String,
                      &Global_Shared_Registry_Helper_Code::Copy_Current_Date_String}) {
    fnd::Date before = fnd::Date::now();
    std::string text = writer();
    // Ten characters of date, a space, eight of time, a period and three digits make 23.
    ASSERT_EQ(text.size(), 23u);
    auto back = Registry_Eternal_Item_Management::Copy_String_Into_Date(text);
    ASSERT_TRUE(back);
    // The absolute value is needed because the text stops at milliseconds: the date read back can
    // lie slightly before `before`.
    EXPECT_LE(std::abs(back->since(before)), 1.0);
    // Splits the date into whole seconds and milliseconds and expects the same text again. The
    // 1e-6 guards the split: for 100.9999999 a plain floor gives 100 and 1000 milliseconds, which
    // does not fit three digits, while the nudged floor gives 101 and 0.
    EXPECT_EQ(Registry_Eternal_Item_Management::Copy_Date_Into_String(
                  fnd::Date::fromReference(std::floor(back->sinceReference() + 1e-6)),
                  static_cast<int>(std::round((back->sinceReference() - std::floor(back->sinceReference() + 1e-6)) * 1000))),
              text);
  }
  EXPECT_TRUE(controller.Lines().empty());
}

// Badly formed text still yields a date: parts that cannot be read fall back to defaults, and the
// complaints concern separators only, not values out of range.
TEST_F(Registries, LenientDateReadingAndItsMessages) {
  const std::string prefix = "Copy_String_Into_Date : Error : bad input string for serialized date string. ";
  struct Case {
    std::string text;
    fnd::Date expected;
    std::vector<std::string> complaints;
  };
  // Digits after the period count milliseconds, so ".1" is 0.001 s, not a tenth. Month 13 and day
  // 40 become 1, and hour 25, minute 61, second 61 and millisecond 1000 become 0, without
  // complaint. Year 0 or a missing date gives 2001-01-01. Two spaces leave the time part empty,
  // hence midnight and "Missing colons.". Seconds count only when a period follows them:
  // "10:11:12" reads as 10:11:00, and in "10:11:12:13.5" the third field is "12", which has no
  // period.
  const Case cases[] = {
      {"2007-01-01 12:00:00.1", Local(2007, 1, 1, 12, 0, 0, 0.001), {}},
      {"2009-13-40 25:61:61.1000", Local(2009, 1, 1, 0, 0, 0), {}},
      {"20090101", Local(2001, 1, 1, 0, 0, 0), {"Missing space.", "Missing hyphens."}},
      {"2009-01-02  10:00:00.000", Local(2009, 1, 2, 0, 0, 0), {"Too many spaces.", "Missing colons."}},
      {"2009-01-02-03 10:11:12.013", Local(2009, 1, 2, 10, 11, 12, 0.013), {"Too many hyphens."}},
      {"2009-01-02 10:11:12:13.5", Local(2009, 1, 2, 10, 11, 0), {"Too many colons.", "Missing periods."}},
      {"2009-01-02 10:11", Local(2009, 1, 2, 10, 11, 0), {"Missing colons."}},
      {"2009-01-02 10:11:12.5.6", Local(2009, 1, 2, 10, 11, 12, 0.005), {"Too many periods."}},
      {"2009-01-02 10:11:12", Local(2009, 1, 2, 10, 11, 0), {"Missing periods."}},
      {"0-0-0 0:0:0.0", Local(2001, 1, 1, 0, 0, 0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The lines are compared as a whole below, so messages from the previous case must go first.
    controller.Clear();
    auto date = Registry_Eternal_Item_Management::Copy_String_Into_Date(c.text);
    ASSERT_TRUE(date);
    EXPECT_NEAR(date->since(c.expected), 0.0, 0.0005);
    std::vector<std::string> expected;
    // Each complaint is a line of its own that ends with the full input; their order counts too,
    // as with "Missing space." before "Missing hyphens.".
    for (const auto& what : c.complaints) expected.push_back(prefix + what + " string = " + c.text);
    EXPECT_EQ(controller.Lines(), expected);
  }
  // In another time zone the same text names another moment.
  auto gmt = Registry_Eternal_Item_Management::Copy_String_Into_Date("2009-03-07 00:00:00.000", fnd::TimeZone::fixed(3600));
  ASSERT_TRUE(gmt);
  // Midnight in a zone 3600 s ahead of GMT is 23:00 GMT on 6 March: 1236384000 for midnight GMT
  // less 3600 gives 1236380400.
  EXPECT_DOUBLE_EQ(gmt->since1970(), 1236380400.0);
}

TEST_F(Registries, GpsWindowText) {
  // The clock has twelve hours with two digits: noon stays 12 PM, hour 0 becomes 12 AM and 14
  // becomes 02 PM. The date puts the month first.
  EXPECT_EQ(Registry_Eternal_Item_Management::Copy_Date_Into_GPS_GUI_String(Local(2009, 3, 7, 12, 30, 15)),
            "12:30:15 PM 03/07/2009");
  EXPECT_EQ(Registry_Eternal_Item_Management::Copy_Date_Into_GPS_GUI_String(Local(2009, 3, 7, 0, 5, 0)),
            "12:05:00 AM 03/07/2009");
  EXPECT_EQ(Registry_Eternal_Item_Management::Copy_Date_Into_GPS_GUI_String(Local(2009, 3, 7, 14, 5, 9)),
            "02:05:09 PM 03/07/2009");
}

TEST_F(Registries, FoldersFileNamesAndTheDefaultName) {
  std::string folder;
  // Has to come before the creation below, since it relies on the private root not holding the
  // folder yet.
  EXPECT_FALSE(Helper::Check_Shared_File_Exists_Get_Path(&folder, Helper::kCaches, true));
  ASSERT_TRUE(Helper::Create_New_Shared_Registry_Directory_And_Get_Path(&folder, Helper::kCaches));
  EXPECT_EQ(folder, platform::Paths::root() + "/var/cache/airdeck");
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask 07777 keeps the set-group-ID bit in view. With that bit (the leading 2) new files in
  // the folder take the folder's group instead of their creator's, which is what lets users of one
  // group share them.
  EXPECT_EQ(st.st_mode & 07777, 02775u);
  std::string file;
  ASSERT_TRUE(Helper::Create_New_Shared_Registry_File_And_Get_Path(&file, Helper::kCaches));
  EXPECT_EQ(file, folder + "/airdeck.plist");
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The group must be able to write. A plain creation with 0666 under a umask of 022 would end as
  // 0644 and fail here.
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  // The existence check accepts a null output and just answers, whereas creation two statements
  // further refuses one. The location number 12 is refused even though `file` could take a path.
  EXPECT_TRUE(Helper::Check_Shared_File_Exists_Get_Path(nullptr, Helper::kCaches, false));
  EXPECT_FALSE(Helper::Check_Shared_File_Exists_Get_Path(&file, 12, false));
  EXPECT_FALSE(Helper::Create_New_Shared_Registry_File_And_Get_Path(nullptr, Helper::kCaches));

  // Without the Info.plist key both files take the bundle identifier's name, with a note.
  auto info = sal_test::Standard_Info();
  info.erase("Product_Eternal_Preferred_Client");
  // Installing a second bundle replaces the first for the calls that follow. Only the file name
  // changes with it: the folder is still called airdeck.
  sal_test::Install_Main_Bundle(root.Path() + "/other.app", info);
  controller.Clear();
  ASSERT_TRUE(Helper::Create_New_Shared_Registry_File_And_Get_Path(&file, Helper::kApplicationSupport));
  EXPECT_EQ(file, platform::Paths::root() + "/var/lib/airdeck/com.ostrowave.cell.mac.faroline.connectionmanager.plist");
  EXPECT_TRUE(controller.Logged(
      "(minor note) : The bundle plugin had plist extras MISSING = Product_Eternal_Preferred_Client ! (programmer "
      "omitted). Using default of com.ostrowave.cell.mac.faroline.connectionmanager"));
}

// Each case sets a mode, asks whether it passes, then runs the repair. A mode that passes must
// come out unchanged, even where it differs from what a repair would give.
TEST_F(Registries, PermissionTestAndSafeRepair) {
  std::string folder;
  ASSERT_TRUE(Helper::Create_New_Shared_Registry_Directory_And_Get_Path(&folder, Helper::kApplicationSupport));
  struct Case {
    bool is_Folder;
    mode_t mode;
    bool passes_Before;
    mode_t mode_After;
  };
  // The repaired file modes equal the old mode with 0664 added and writing by others removed: 0700
  // becomes 0764, 0777 becomes 0775. Failing folders end at 02775. Modes 0660 and 0770 shut others
  // out entirely and still pass, so they stay as they are.
  const Case cases[] = {
      {false, 0644, false, 0664}, {false, 0666, false, 0664}, {false, 0660, true, 0660},
      // Programs keep their execute bits (never the right of others to write).
      {false, 0755, false, 0775}, {false, 0700, false, 0764}, {false, 0777, false, 0775},
      {true, 0755, false, 02775}, {true, 0777, false, 02775}, {true, 0770, true, 0770},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = folder + "/item" + std::to_string(n++);
    if (c.is_Folder)
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    else
      sal_test::Write_Text(path, "x");
    // mkdir and file creation are subject to the umask, chmod is not, so this call makes the
    // starting mode exact.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // `owner` and `home` start as the opposite of what is expected, so the checks below hold only
    // if the call really writes them.
    bool owner = false, group = false, permissions = false, home = true;
    // The last two arguments leave owner and group out of the verdict, so the mode bits decide the
    // answer; the owner flag is filled in all the same.
    EXPECT_EQ(Helper::Determine_Path_Permissions_Correct_For_All_Users(path, &owner, &group, &permissions, &home, true,
                                                                       true),
              c.passes_Before)
        << path;
    EXPECT_TRUE(owner);  // root owns it
    EXPECT_FALSE(home);
    EXPECT_TRUE(Helper::Check_Permissions_Try_Repair(path, true, true));
    struct stat st;
    // lstat reads the item itself and would show a link as a link.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode_After) << path;
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
  }
  // A link never passes and its target is left alone; a missing path or empty path fails.
  std::string target = root.Path() + "/target";
  sal_test::Write_Text(target, "x");
  // Mode 0600 makes a followed link visible: a repair reaching the target would turn it into 0664.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  std::string link = folder + "/link";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(Helper::Check_Permissions_Try_Repair(link, true, true));
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(Helper::Check_Permissions_Try_Repair(folder + "/missing", true, true));
  EXPECT_FALSE(Helper::Check_Permissions_Try_Repair("", true, true));
}

// Values written through the setters must be readable by a parser that shares no code with them,
// with the right types and key names.
TEST_F(Registries, EternalItemsWrittenHereReadByPlistlib) {
  Registry_Eternal_Item_Management eternal(Eternal_Path());
  ASSERT_TRUE(eternal.Set_Preference_Test_Mode(true));
  ASSERT_TRUE(eternal.Set_Preference_CCS_Override_Url("https://Example.test/GetCCS"));
  ASSERT_TRUE(eternal.Set_Preference_CCS_Override_Mode(true));
  // A count that is not stored yet starts from zero, so two increments give the 2 printed below.
  ASSERT_TRUE(eternal.Increment_Preference_Had_Cell_Good_Connect());
  ASSERT_TRUE(eternal.Increment_Preference_Had_Cell_Good_Connect());
  ASSERT_TRUE(eternal.Set_Preference_Had_Cell_Bad_Connect(0xFFFFFFFFu));
  ASSERT_TRUE(eternal.Increment_Preference_Had_Cell_Bad_Connect());  // wraps to 0
  ASSERT_TRUE(eternal.Store_Event_First_Good_Useful_Connection());
  // The type name is printed because a flag stored as the integer 1 would otherwise be hard to
  // tell from a true boolean. A missing key raises KeyError in Python and so cannot yield the
  // expected output; the pattern asks for the full date text with three millisecond digits.
  std::string out = sal_test::Python(
      "import plistlib,sys\n"
      "d=plistlib.load(open(sys.argv[1],'rb'))\n"
      "print(type(d['CCS QA Test Mode Active']).__name__, d['CCS QA Test Mode Active'])\n"
      "print(d['CCS Override URL'], d['CCS Override URL Active'])\n"
      "print(d['Good Cellular Connections Total'], d['Bad Cellular Connections Total'])\n"
      "import re\n"
      "pat=re.compile(r'^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$')\n"
      "print(all(pat.match(d[k]) for k in ['CCS QA Test Mode Change Date','CCS Override URL Change Date',"
      "'Good Cellular Connection Last Date','Bad Cellular Connection Last Date','First Useful Cell Connection']))\n",
      {eternal.Registry_File_Path()});
  // The URL keeps its capital E: it is stored as given, although the setter ignores case when it
  // looks for a change.
  EXPECT_EQ(out, "bool True\nhttps://Example.test/GetCCS True\n2 0\nTrue\n");
}

TEST_F(Registries, EternalItemsWrittenByPlistlibReadHere) {
  // The file is created first and then overwritten by Python. Opening it with 'wb' empties the
  // existing file rather than making a new one, so it keeps the mode it was created with.
  std::string path = Eternal_Path();
  // The dictionary has no change date for the override and neither of the bad-connection items;
  // the checks on missing items below depend on that.
  sal_test::Python(
      "import plistlib,sys\n"
      "d={'CCS QA Test Mode Active':True,'CCS QA Test Mode Change Date':'2009-03-07 14:05:09.042',"
      "'CCS Override URL Active':False,'CCS Override URL':'https://qa.test/GetCCS',"
      "'Good Cellular Connections Total':7,'Good Cellular Connection Last Date':'2010-01-02 03:04:05.006',"
      "'First Useful Cell Connection':'2008-12-31 23:59:59.999'}\n"
      "plistlib.dump(d,open(sys.argv[1],'wb'))\n",
      {path});
  Registry_Eternal_Item_Management eternal(path);
  bool mode = false;
  std::optional<fnd::Date> date;
  ASSERT_TRUE(eternal.Get_Preference_Test_Mode(&mode, &date));
  EXPECT_TRUE(mode);
  ASSERT_TRUE(date);
  EXPECT_NEAR(date->since(Local(2009, 3, 7, 14, 5, 9, 0.042)), 0, 0.0005);
  std::optional<std::string> url;
  // The getters report an output that already holds a value, so the date from the previous call is
  // cleared before reuse.
  date.reset();
  ASSERT_TRUE(eternal.Get_Preference_CCS_Override_Mode(&mode, &date, &url));
  // `mode` was true after the previous getter, so false here must come from the file.
  EXPECT_FALSE(mode);
  // A missing change date leaves the output empty but does not make the getter fail.
  EXPECT_FALSE(date);
  EXPECT_EQ(url, "https://qa.test/GetCCS");
  std::uint32_t count = 0;
  ASSERT_TRUE(eternal.Get_Preference_Had_Cell_Good_Connect(&count, &date));
  EXPECT_EQ(count, 7u);
  ASSERT_TRUE(date);
  // A missing count answers NO and sets the output to 0, rather than leaving the 7 read just
  // before.
  EXPECT_FALSE(eternal.Get_Preference_Had_Cell_Bad_Connect(&count, nullptr));
  EXPECT_EQ(count, 0u);
  std::optional<fnd::Date> first;
  ASSERT_TRUE(eternal.Fetch_Event_First_Good_Useful_Connection(&first));
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->since(Local(2008, 12, 31, 23, 59, 59, 0.999)), 0, 0.0005);
  // Storing the first useful connection again keeps the first date.
  ASSERT_TRUE(eternal.Store_Event_First_Good_Useful_Connection());
  std::optional<fnd::Date> again;
  ASSERT_TRUE(eternal.Fetch_Event_First_Good_Useful_Connection(&again));
  // Exact equality is fair here: both dates are read from the same stored text, so they cannot
  // differ by rounding.
  EXPECT_EQ(*again, *first);
  // An out-parameter that arrives holding a value is reported and emptied.
  controller.Clear();
  std::optional<fnd::Date> holding = fnd::Date::now();
  eternal.Get_Preference_Had_Cell_Bad_Connect(&count, &holding);
  EXPECT_FALSE(holding);
  EXPECT_TRUE(controller.Logged("Potential Memory leak : non-nil passed output destination. (009)"));
}

TEST_F(Registries, SettersSkipUnchangedValuesAndRebuildBrokenFiles) {
  std::string path = Eternal_Path();
  Registry_Eternal_Item_Management eternal(path);
  ASSERT_TRUE(eternal.Set_Preference_Test_Mode(false));
  ASSERT_TRUE(eternal.Set_Preference_CCS_Override_Url("https://a.test/GetCCS"));
  // Taken after both setters have written, so a later difference can come only from the calls
  // below.
  ino_t before = Inode(path);
  EXPECT_TRUE(eternal.Set_Preference_Test_Mode(false));
  // The whole URL is compared without regard to case, path included, so this spelling counts as
  // unchanged.
  EXPECT_TRUE(eternal.Set_Preference_CCS_Override_Url("HTTPS://A.TEST/getccs"));
  EXPECT_EQ(Inode(path), before) << "an unchanged value must not rewrite the file";
  EXPECT_TRUE(eternal.Set_Preference_Had_Cell_Good_Connect(0));
  EXPECT_NE(Inode(path), before) << "counts are always written";

  // A corrupt file: getters answer NO, a setter rebuilds it with only what it writes.
  sal_test::Write_Text(path, "<plist><dict><key>broken");
  // Starts as true to show that a getter which fails still writes false.
  bool value = true;
  EXPECT_FALSE(eternal.Get_Preference_Test_Mode(&value, nullptr));
  EXPECT_FALSE(value);
  ASSERT_TRUE(eternal.Increment_Preference_Had_Cell_Good_Connect());
  fnd::Value d;
  ASSERT_TRUE(fnd::plist::readFile(path, d));
  // Just the count and its date are left; the test mode and the URL stored earlier are lost with
  // the unreadable contents.
  EXPECT_EQ(d.size(), 2u);
  // With no readable count to build on, the increment starts from zero.
  EXPECT_EQ(d["Good Cellular Connections Total"].toInteger(), 1);
  auto date = Registry_Eternal_Item_Management::Copy_String_Into_Date(d["Good Cellular Connection Last Date"].toString());
  ASSERT_TRUE(date);
  EXPECT_LT(std::abs(date->since(fnd::Date::now())), 5.0);

  // Without a path nothing works.
  Registry_Eternal_Item_Management none;
  // A registry built without a path refuses both writing and reading.
  EXPECT_FALSE(none.Set_Preference_Test_Mode(true));
  EXPECT_FALSE(none.Get_Preference_Test_Mode(&value, nullptr));
}

TEST_F(Registries, MissingCorruptAndUnreadableRegistryMessages) {
  const std::string missing = root.Path() + "/absent.plist";
  const std::string corrupt = root.Path() + "/corrupt.plist";
  // A folder under the file's name cannot be read as a file even by root, whom permission bits
  // would not stop.
  const std::string unreadable = root.Path() + "/folder.plist";
  const std::string empty_Dictionary = root.Path() + "/empty.plist";
  sal_test::Write_Text(corrupt, "not a property list");
  ASSERT_EQ(::mkdir(unreadable.c_str(), 0755), 0);
  // An empty dictionary is a valid property list, which separates "readable but lacking the item"
  // from the three failures above it.
  ASSERT_TRUE(fnd::plist::writeFile(empty_Dictionary, fnd::Value(fnd::Value::Dictionary{})));

  for (const auto& path : {missing, corrupt, unreadable}) {
    SCOPED_TRACE(path);
    controller.Clear();
    Registry_Eternal_Item_Management eternal(path);
    Registry_Item_Management cache(path);
    bool value = true;
    EXPECT_FALSE(eternal.Get_Preference_Test_Mode(&value, nullptr));
    EXPECT_FALSE(eternal.Get_Preference_CCS_Override_Mode(&value, nullptr, nullptr));
    EXPECT_FALSE(cache.Get_Preference_Avoid_Diagnostics_Logs(&value, nullptr));
    EXPECT_FALSE(value);
    EXPECT_TRUE(controller.Lines().empty()) << "an unreadable file is not a missing item";
  }
  // A readable file without the items: the reinstall messages.
  controller.Clear();
  Registry_Eternal_Item_Management eternal(empty_Dictionary);
  Registry_Item_Management cache(empty_Dictionary);
  bool value = true;
  // Here the test mode getter answers YES although its item is absent, while the other two answer
  // NO. Each of the three still logs its missing item, and the lines must appear in the order of
  // the calls.
  EXPECT_TRUE(eternal.Get_Preference_Test_Mode(&value, nullptr));
  EXPECT_FALSE(eternal.Get_Preference_CCS_Override_Mode(&value, nullptr, nullptr));
  EXPECT_FALSE(cache.Get_Preference_Avoid_Diagnostics_Logs(&value, nullptr));
  EXPECT_EQ(controller.Lines(),
            (std::vector<std::string>{
                "Item missing from shared XML plist : k_CCS_QA_Test_Mode_Flag. Reinstall product to repair file?",
                "Item missing from shared XML plist : k_CCS_Overrride_Active. Reinstall product to repair file?",
                "Item missing from shared XML plist : 'Diagnostics Logs Disabled'. Reinstall product to repair file?"}));
  // Event numbers other than 1 are refused.
  controller.Clear();
  EXPECT_FALSE(eternal.Store_Or_Delete_Event(2, false, false));
  // Building this registry must log nothing, since the comparison below allows exactly the two
  // refusals. Both classes word them alike, although the first call was Store_Or_Delete_Event.
  User_Preference_Local_Item_Management user(root.Path() + "/user.plist");
  EXPECT_FALSE(user.Store_Event(0));
  EXPECT_EQ(controller.Lines(), (std::vector<std::string>{"ERROR : Store_Event : Programmer undefined case !",
                                                         "ERROR : Store_Event : Programmer undefined case !"}));
}

TEST_F(Registries, SharedCacheAndPerUserRegistry) {
  {
    Global_Shared_Registry_File_Create creator;
    std::optional<std::string> date;
    // Nothing before this asks for the cache file, so it must exist through the creator's
    // constructor or through this call.
    ASSERT_TRUE(creator.Get_Shared_Registry_Cache_Internal_Creation_Date(&date));
    ASSERT_TRUE(date);
    EXPECT_TRUE(Registry_Eternal_Item_Management::Copy_String_Into_Date(*date));
    std::string path;
    ASSERT_TRUE(creator.Check_Shared_Registry_Cache_Exists_Get_Path(&path));
    Registry_Item_Management cache(path);
    ASSERT_TRUE(cache.Set_Preference_Avoid_Diagnostics_Logs(true));
    // A forced creation loses the switch; resetting missing items stores NO.
    ASSERT_TRUE(creator.Create_Shared_Registry_Cache_File_If_Needed(true));
    bool blocked = true;
    // `cache` was built before the file was recreated, yet it answers NO now: it reads the file
    // anew instead of keeping the value set earlier.
    EXPECT_FALSE(cache.Get_Preference_Avoid_Diagnostics_Logs(&blocked, nullptr));
    cache.Reset_Default_Missing_Preferences();
    std::optional<fnd::Date> changed;
    EXPECT_TRUE(cache.Get_Preference_Avoid_Diagnostics_Logs(&blocked, &changed));
    EXPECT_FALSE(blocked);
    // The reset stores a change date together with the default switch.
    EXPECT_TRUE(changed);
    std::string out = sal_test::Python(
        "import plistlib,sys\nd=plistlib.load(open(sys.argv[1],'rb'))\nprint(sorted(d.keys()), d['Serial Number Version'])",
        {path});
    // The list is complete, so an extra key fails as well. The reset added the two diagnostics
    // items to the version and install date.
    EXPECT_EQ(out,
              "['Diagnostics Logs Disabled', 'Diagnostics Logs Disabled Date', 'Serial Number Version', 'User Claimed "
              "Install Date'] 1\n");
  }
  // The per-user registry is made when it cannot be read.
  std::string user_Path = root.Path() + "/user_Specific_Registry.plist";
  // The constructor alone makes the file; Python reads it before any other call on `user`.
  User_Preference_Local_Item_Management user(user_Path);
  std::string out = sal_test::Python(
      "import plistlib,sys\nd=plistlib.load(open(sys.argv[1],'rb'))\nprint(d['Preference File Version'], len(d['User "
      "Claimed Install Date']))",
      {user_Path});
  // Version 1, and an install date of 23 characters as in the other registries.
  EXPECT_EQ(out, "1 23\n");
  // Deleting an absent event still rewrites the file and answers YES.
  ino_t before = Inode(user_Path);
  // Event 1 is the diagnostics logs event: the same call further down removes what
  // Store_Event_Diagnostics_Logs_Created stored.
  EXPECT_TRUE(user.Store_Or_Delete_Event(1, true));
  EXPECT_NE(Inode(user_Path), before);
  EXPECT_TRUE(user.Store_Event_Diagnostics_Logs_Created());
  std::optional<fnd::Date> created;
  EXPECT_TRUE(user.Fetch_Event_Diagnostics_Logs_Created(&created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(user.Store_Or_Delete_Event(1, true));
  // Emptied so that the fetch does not start with the date read before the deletion.
  created.reset();
  EXPECT_FALSE(user.Fetch_Event_Diagnostics_Logs_Created(&created));
}
