// The analytics reporter over the library stand-in of the bundle: loading and switching off, the
// parameter block, what each event records under which parameter numbers, the device summary from
// the event log, the recording rules, and the upload schedule in virtual time against the simulated
// collector.
#include "settings_and_logs/AnalyticsReporter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devices/AnalyticsReporterServices.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Clock.h"
#include "foundation/DateFormat.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "sim/analytics/Simulated_Analytics_Collector.h"
#include "support/Analytics_Test_Support.h"
#include "support/Test_Support.h"

namespace sal_test {
namespace {

using sal::AnalyticsReporter;

// An unset variable becomes an empty text, because building a std::string from a null pointer is
// undefined.
std::string Bundle_Dir() {
  const char* dir = std::getenv("AIRDECK_BUNDLE_DIR");
  return dir ? dir : "";
}

// Gives each test its own root folder, host, defaults and hand-driven clock, plus one reporter
// that make() fills. Tests that need a feature file put it into the host before they make the
// reporter. The checks then read the event log back from disk, the parameter block, or the lines
// the host was given to log.
class Analytics_Reporter : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::UserDefaults::resetStandardUserDefaults();
    host->bundle_Path = Bundle_Dir();
    folder = root.Path() + "/analytics";
    std::filesystem::create_directories(folder);
    // A library given no folders keeps its files in the working folder.
    std::filesystem::current_path(folder);
  }
  // The test's own reporter goes first, while the loop and host it was given still exist. The
  // shared one is kept by init beyond a single call, so it is released here; otherwise later tests
  // in the same process would meet it.
  void TearDown() override {
    reporter.reset();
    AnalyticsReporter::releaseShared();
    fnd::UserDefaults::resetStandardUserDefaults();
  }

  // A reporter recording into `folder`, uploading to `url` and trusting `ca`.
  AnalyticsReporter* make(const std::string& url = "https://127.0.0.1:1/events", const std::string& ca = "") {
    // Answers null when no reporter could be made, which callers check. The assignment builds the
    // new reporter before it destroys the old one, so a test that makes several in a row resets
    // the pointer in between if the two must not overlap.
    AnalyticsReporter::Arguments arguments;
    // An empty url leaves the argument unset instead of passing an empty address, so the address
    // comes from the feature file or a later source. The upload tests rely on this.
    if (!url.empty()) arguments.serverURL = url;
    arguments.eventLogDirectory = folder;
    arguments.idDirectory = folder;
    arguments.certificatePath = ca;
    reporter = AnalyticsReporter::initWithServerURL(host, arguments, {}, &loop);
    return reporter.get();
  }
  // Reads the file again on each call, so a result is a snapshot: call it after the events under
  // test have ended. Tests for "nothing recorded" expect an empty list.
  std::vector<Recorded_Event> events() const { return Recorded_Events(folder + "/events.log"); }
  // Replaces the host's whole feature file, so a second call drops the keys of the first. A key is
  // either a parameter number as text, such as "5", or a name such as "DeviceType".
  void allow(const std::vector<std::string>& keys, std::optional<std::string> interval = std::nullopt,
             const std::string& url = {}) {
    host->feature_File = Bytes_Of(Feature_File(url, interval, keys));
  }

  // The order of these members matters: the loop is built from the clock, so the clock comes
  // before it, and destruction runs backwards, so the reporter ends before the host and loop, and
  // the root folder goes last.
  Private_Root root;
  std::string folder;
  // Time moves only when a test advances this clock, so months, delays and saved dates can be
  // compared exactly.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  std::shared_ptr<Analytics_Test_Host> host = std::make_shared<Analytics_Test_Host>();
  std::unique_ptr<AnalyticsReporter> reporter;
};

// --- loading and switching off

TEST_F(Analytics_Reporter, WithoutAUsableLibraryNoReporterIsMadeAndNothingIsRecorded) {
  // The copy sits outside the bundle so that its permissions can be changed without touching the
  // real library.
  const std::string copy = root.Path() + "/lib/libanalytics.so";
  std::filesystem::create_directories(root.Path() + "/lib");
  std::filesystem::copy_file(AnalyticsReporter::libraryPathInBundle(Bundle_Dir()), copy);
  const std::string notALibrary = root.Path() + "/lib/text.so";
  { std::ofstream(notALibrary) << "not a library"; }
  ::chmod(copy.c_str(), 0755);
  // The control for the last case below: with mode 0755 the same file loads, so its refusal at
  // 0777 can come only from the write permission for others, not from a bad copy.
  ASSERT_TRUE(AnalyticsReporter::initWithServerURL(host, {}, copy, &loop)) << "the copy itself loads";
  ::chmod(copy.c_str(), 0777);
  struct Case {
    const char* what;
    std::string bundle, library;
  };
  // An empty bundle stands for the real one, and an empty library path for the library inside the
  // bundle, so each row spoils just one thing.
  const std::vector<Case> cases = {
      {"no library in the bundle", root.Path() + "/NoSuch.app", ""},
      {"a file that is no library", "", notALibrary},
      {"a library anyone could have replaced", "", copy},
  };
  for (const Case& c : cases) {
    // Set anew in each round; otherwise the missing bundle of the first row would still be in
    // place for the later ones.
    host->bundle_Path = c.bundle.empty() ? Bundle_Dir() : c.bundle;
    EXPECT_FALSE(AnalyticsReporter::initWithServerURL(host, {}, c.library, &loop)) << c.what;
  }
  // The relative path points into the folder that SetUp made the working folder, which is where a
  // library without folders would write. The check also covers the copy that did load above.
  EXPECT_FALSE(std::filesystem::exists("events.log"));
}

TEST_F(Analytics_Reporter, TheUsersSwitchTurnsAnalyticsOff) {
  allow(Every_Key());
  // The switch is stored before make(), so this covers the check made while the reporter is being
  // created; the second half covers a reporter that already exists.
  fnd::UserDefaults::standardUserDefaults().setInteger(sal::kAnalyticsAllowedKey, 0);
  EXPECT_FALSE(make()) << "switched off before start-up: no reporter";

  fnd::UserDefaults::standardUserDefaults().setInteger(sal::kAnalyticsAllowedKey, 1);
  ASSERT_TRUE(make());
  // Switching off under a live reporter must take effect at once: the two events logged next leave
  // no line in the file.
  fnd::UserDefaults::standardUserDefaults().setInteger(sal::kAnalyticsAllowedKey, 0);
  reporter->logApplicationStartEvent();
  Analytics_Test_Device device(&loop);
  reporter->logDeviceInsertion(&device);
  EXPECT_TRUE(events().empty());
  // Status 0 here does not mean that anything was sent. Only the missing log line in the next
  // check shows that no upload began.
  EXPECT_EQ(reporter->sendLogToServer(), 0);
  EXPECT_FALSE(host->logged("Analytics upload starting."));
}

// --- parameter block

TEST_F(Analytics_Reporter, TheParameterBlockTakesTheArgumentsThenTheFeatureFileThenTheDefaults) {
  // The arguments below carry no certificate path, so the block has to fall back to this bundle
  // resource.
  host->resources["AnalyticsCertificate.pem"] = "/bundle/AnalyticsCertificate.pem";
  // A nullopt means that the source offers no address. Each row drops the source that won in the
  // row before, so the next one in rank shows.
  struct Case {
    const char* what;
    std::optional<std::string> argumentURL, fileURL, settingURL;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"argument first", "https://a.example/events", "https://f.example/events", std::nullopt, "https://a.example/events"},
      {"then the feature file", std::nullopt, "https://f.example/events", "https://s.example/events",
       "https://f.example/events"},
      {"then the setting", std::nullopt, std::nullopt, "https://s.example/events", "https://s.example/events"},
      {"then the built-in default", std::nullopt, std::nullopt, std::nullopt, sal::kAnalyticsServerURLDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->feature_File = Bytes_Of(Feature_File(c.fileURL.value_or(""), std::nullopt, {}));
    // The defaults outlive a round, so the setting is removed when a row has none. Without that,
    // the address stored by the third row would win in the fourth, which expects the built-in one.
    if (c.settingURL) fnd::UserDefaults::standardUserDefaults().setString(sal::kAnalyticsServerURLKey, *c.settingURL);
    else fnd::UserDefaults::standardUserDefaults().removeObjectForKey(sal::kAnalyticsServerURLKey);
    AnalyticsReporter::Arguments arguments;
    arguments.serverURL = c.argumentURL;
    reporter = AnalyticsReporter::initWithServerURL(host, arguments, {}, &loop);
    ASSERT_TRUE(reporter);
    const analytics_parms& p = reporter->parameterBlock();
    EXPECT_STREQ(p.analytics_url, c.url.c_str());
    // No folders were given, so the two file names stay bare and resolve against the working
    // folder.
    EXPECT_STREQ(p.event_log_path, "events.log");
    EXPECT_STREQ(p.unique_id_file_path, "pid.dat");
    EXPECT_STREQ(p.unique_id, "");
    EXPECT_STREQ(p.application_id, "analytics-api");
    EXPECT_STREQ(p.application_version, "1.0.0.0");
    EXPECT_STREQ(p.certificate_file, "/bundle/AnalyticsCertificate.pem");
    // The reference p points into this reporter and ends with it. Resetting here also keeps the
    // old reporter from living on while the next round builds its own.
    reporter.reset();
  }
}

TEST_F(Analytics_Reporter, FoldersThatExistHoldTheFilesAndLongTextsAreCutWithAZeroByteLeft) {
  AnalyticsReporter::Arguments arguments;
  // This makes 18 + 3000 = 3018 characters, more than the field takes, so the text has to be cut.
  arguments.serverURL = "https://x.example/" + std::string(3000, 'a');
  arguments.eventLogDirectory = folder;
  // This folder is deliberately not created. A folder that does not exist is passed over, and the
  // id file falls back to its bare name while the event log still uses the good folder.
  arguments.idDirectory = folder + "/missing";
  arguments.uniqueID = std::string(60, 'u');
  arguments.applicationID = "airdeck";
  arguments.applicationVersion = "7.1";
  arguments.certificatePath = "/ca.pem";
  reporter = AnalyticsReporter::initWithServerURL(host, arguments, {}, &loop);
  ASSERT_TRUE(reporter);
  const analytics_parms& p = reporter->parameterBlock();
  // Reading the field as a C string stops at its first zero byte. A length of exactly the field
  // size less one therefore shows both that the text was cut at the limit and that the last byte
  // is still zero.
  EXPECT_EQ(std::string(p.analytics_url).size(), sizeof p.analytics_url - 1);
  EXPECT_EQ(std::string(p.event_log_path), folder + "/events.log");
  EXPECT_STREQ(p.unique_id_file_path, "pid.dat");
  // Of 60 characters 39 remain, followed by the closing zero.
  EXPECT_EQ(std::string(p.unique_id), std::string(39, 'u'));
  EXPECT_STREQ(p.application_id, "airdeck");
  EXPECT_STREQ(p.application_version, "7.1");
  EXPECT_STREQ(p.certificate_file, "/ca.pem");
}

// --- recording rules

TEST_F(Analytics_Reporter, RecordingOperationsRefuseMissingKeysAndDropKeysTheFeatureFileDoesNotEnable) {
  allow({"5", "DeviceType"});
  ASSERT_TRUE(make());
  ASSERT_EQ(reporter->beginEventWithKey("Check"), 0);
  // The calls are stored, not made, while the table is built. They run later in table order, which
  // matters for the last three rows: the array has to be open before the unkeyed 7 is logged, and
  // closed before the event ends.
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t status;
  };
  // Status 104 marks a bad call: an empty key, a missing text, or a parameter outside 1 to 91,
  // hence the probes at 0 and 92. A well-formed call whose key the feature file leaves out answers
  // 0 just like a recorded one, so only the file read back below tells those two apart.
  const std::vector<Case> cases = {
      {"empty key", [&] { return reporter->logString_forKey(std::string("x"), ""); }, 104},
      {"nil string", [&] { return reporter->logString_forKey(std::nullopt, "5"); }, 104},
      {"parameter 0", [&] { return reporter->logInt32_forParameter(1, 0); }, 104},
      {"parameter 92", [&] { return reporter->logString_forParameter(std::string("x"), 92); }, 104},
      {"structure with empty key", [&] { return reporter->beginLoggingObjectForKey(""); }, 104},
      {"empty unkeyed string", [&] { return reporter->logString(std::string()); }, 104},
      {"parameter not enabled", [&] { return reporter->logString_forParameter(std::string("no"), 6); }, 0},
      {"key not enabled", [&] { return reporter->logFloat64_forKey(1.5, "other"); }, 0},
      {"parameter enabled", [&] { return reporter->logBool_forParameter(true, 5); }, 0},
      {"key enabled", [&] { return reporter->logString_forKey(std::string("WiMAX"), "DeviceType"); }, 0},
      {"array without filter", [&] { return reporter->beginLoggingArrayForParameter(91); }, 0},
      {"unkeyed in the array", [&] { return reporter->logInt64(7); }, 0},
      {"array end", [&] { return reporter->endLoggingArray(); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
  // The event has to be closed before the log is read, since the check expects it there as one
  // complete record.
  ASSERT_EQ(reporter->endEvent(), 0);

  std::vector<Recorded_Event> recorded = events();
  ASSERT_EQ(recorded.size(), 1u);
  // Parameter 6 and "other" were dropped without an error. Parameter 91 is present although the
  // feature file does not list it, because opening an array is not filtered.
  EXPECT_EQ(recorded[0].values.keys(), (QStringList{"5", "91", "DeviceType"}));  // keys in sorted order
  EXPECT_EQ(recorded[0].number("5"), 1) << "a BOOL is recorded as the number 1";

  // Starts at a value that neither call should give, so a call that left the status unwritten
  // would show up.
  std::int32_t status = -1;
  EXPECT_FALSE(reporter->stringForKey_error("", &status));
  EXPECT_EQ(status, 104);
  auto os = reporter->stringForKey_error(sal::AnalyticsReporterPropertyKeyOSName, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(os.value_or(""), "Linux");
  std::string last;
  EXPECT_EQ(reporter->getLastLogValue(&last), 0);
  // The 7 logged inside the array is the last value; ending the array and the event does not
  // replace it.
  EXPECT_EQ(last, "7");
}

// --- events

TEST_F(Analytics_Reporter, TheApplicationStartRecordsInstallationAndApplicationFactsUnderTheirNumbers) {
  allow(Every_Key());
  host->test_Mode = true;
  ASSERT_TRUE(make());
  reporter->logApplicationStartEvent();
  std::vector<Recorded_Event> recorded = events();
  // One call writes two records, the installation first and the application second, and the checks
  // below rely on that order.
  ASSERT_EQ(recorded.size(), 2u);
  const Recorded_Event& installation = recorded[0];
  EXPECT_EQ(installation.name, "InstallationInfo");
  // Taken from the hand-driven clock, so the expected month and year do not depend on the day the
  // test runs.
  const fnd::DateComponents now = fnd::components(clock->now());
  struct Text {
    const char* key;
    std::string value;
  };
  for (const Text& t : std::vector<Text>{{"2", ""},
                                         {"42", "7.1.2"},
                                         {"43", "2025-02-03 04:05:06"},
                                         {"47", "QX_WIFI_CDMA"},
                                         {"48", "Tarvel"},
                                         {"49", "1"},
                                         {"51", host->serial},
                                         {"68", "2"},
                                         {"69", "2025-02-03 04:05:06"},
                                         {"71", "ccs.example:443"},
                                         {"72", "English"},
                                         {"73", "English"}})
    EXPECT_EQ(installation.text(t.key), t.value) << t.key;
  EXPECT_EQ(installation.number("66"), now.month);
  EXPECT_EQ(installation.number("67"), now.year);
  // The 12 texts above and the two numbers 66 and 67 make 14, so a parameter recorded beyond those
  // checked would fail here.
  EXPECT_EQ(installation.values.size(), 14);

  const Recorded_Event& application = recorded[1];
  EXPECT_EQ(application.name, "ApplicationInfo");
  EXPECT_EQ(application.number("15"), 1);
  EXPECT_EQ(application.number("23"), 1);
  EXPECT_EQ(application.number("28"), 0);
  EXPECT_EQ(application.number("50"), 1);
  EXPECT_EQ(application.number("54"), 1);
  EXPECT_EQ(application.text("52"), "");
  EXPECT_EQ(application.text("70"), "");
  // The release differs between machines, so the expected text is computed with the reporter's own
  // helper. The rules of that helper are pinned by fixed inputs in the next test.
  utsname names{};
  ::uname(&names);
  EXPECT_EQ(application.text("53"), AnalyticsReporter::systemVersionText(names.release));
  // Five numbers and three texts: again nothing beyond the parameters checked.
  EXPECT_EQ(application.values.size(), 8);
}

TEST(Analytics_System_Version, TakesThreePartsOfTheReleaseAndFillsMissingOnesWith10_4_0) {
  struct Case {
    const char* release;
    const char* text;
  };
  // Missing parts are filled by position from 10.4.0: "5" keeps its 5 and takes 4 and 0, giving
  // 5.4.0. A fourth part or a suffix such as "-18-amd64" is dropped. If the first part is no
  // number, nothing after it counts, so "x.1" gives 10.4.0 and not 10.1.0.
  for (const Case& c : std::vector<Case>{{"6.1.0-18-amd64", "6.1.0"},
                                         {"5.15.90.1-microsoft", "5.15.90"},
                                         {"4.19", "4.19.0"},
                                         {"5", "5.4.0"},
                                         {"", "10.4.0"},
                                         {"x.1", "10.4.0"}})
    EXPECT_EQ(AnalyticsReporter::systemVersionText(c.release), c.text) << c.release;
}

TEST_F(Analytics_Reporter, OnlyTheParametersTheFeatureFileAllowsAreRecorded) {
  // The last entry matches no parameter and must do no harm. One list serves both events: 42 and
  // 66 belong to the first, 15 to the second.
  allow({"42", "66", "15", "no-such"});
  // A missing installation date must not stop the rest of the event from being recorded.
  host->install_Date.reset();
  ASSERT_TRUE(make());
  reporter->logApplicationStartEvent();
  std::vector<Recorded_Event> recorded = events();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].values.keys(), (QStringList{"42", "66"}));
  EXPECT_EQ(recorded[1].values.keys(), (QStringList{"15"}));
}

TEST_F(Analytics_Reporter, ADeviceInsertionRecordsTheListOfItsCategory) {
  allow(Every_Key());
  ASSERT_TRUE(make());
  // The two lists share no number. Each category is checked for every number of its own list and
  // for the absence of every number of the other.
  const std::vector<std::string> wimax = {"4", "5", "6", "7", "24", "25", "26", "27", "40", "41", "46"};
  const std::vector<std::string> other = {"1",  "3",  "8",  "9",  "10", "11", "12", "14", "29", "31", "32", "33",
                                          "35", "36", "37", "38", "39", "45", "60", "61", "22", "62", "64", "65"};
  // The lists are held by reference, so they have to outlive the table; both are locals of the
  // test declared before it.
  struct Case {
    std::string category;
    const std::vector<std::string>& present;
    const std::vector<std::string>& absent;
  };
  // The category is compared with exact case: "wimax" gets the general list, just like CDMA and
  // GSM.
  for (const Case& c : std::vector<Case>{{"WiMAX", wimax, other}, {"CDMA Devices", other, wimax},
                                         {"wimax", other, wimax}, {"GSM Devices", other, wimax}}) {
    SCOPED_TRACE(c.category);
    // The reporter stays the same for all rounds, so the log is removed to leave exactly one
    // record, at index 0, for each category.
    std::filesystem::remove(folder + "/events.log");
    Analytics_Test_Device device(&loop);
    device.category = c.category;
    device.mac = "00:11:22:33:44:55";
    device.esn = "ABCDEF01";
    device.imeiValue = "356938035643809";
    device.setVersions("drv 2", "lib 3", "bb 4", true, "fw 5");
    reporter->logDeviceInsertion(&device);
    std::vector<Recorded_Event> recorded = events();
    ASSERT_EQ(recorded.size(), 1u);
    const Recorded_Event& e = recorded[0];
    EXPECT_EQ(e.name, "DeviceInsertion");
    EXPECT_EQ(e.text("DeviceType"), c.category);
    for (const std::string& key : c.present) EXPECT_TRUE(e.has(key)) << key;
    for (const std::string& key : c.absent) EXPECT_FALSE(e.has(key)) << key;
    // The extra one is DeviceType, which goes with both lists: 11 + 1 values for WiMAX and 24 + 1
    // for the others.
    EXPECT_EQ(e.values.size(), static_cast<int>(c.present.size()) + 1);
    if (c.category == "WiMAX") {
      EXPECT_EQ(e.text("4"), "bb 4");
      EXPECT_EQ(e.number("5"), 1);
      EXPECT_EQ(e.text("6"), "lib 3");
      EXPECT_EQ(e.text("7"), "RF-3");
      EXPECT_EQ(e.text("40"), "00:11:22:33:44:55");
      EXPECT_EQ(e.text("41"), "drv 2");
      EXPECT_EQ(e.text("46"), "") << "no driver file here";
    } else {
      // Values not set above, such as the phone number and the maker, are the test device's own
      // defaults.
      EXPECT_EQ(e.text("1"), "ABCDEF01");
      EXPECT_EQ(e.text("3"), "555-0100");
      EXPECT_EQ(e.text("12"), "fw 5");
      EXPECT_EQ(e.text("31"), "user@example");
      EXPECT_EQ(e.text("32"), "4145");
      EXPECT_EQ(e.text("33"), "356938035643809");
      EXPECT_EQ(e.text("36"), "Sierra");
      EXPECT_EQ(e.text("45"), "2005-04-01");
      EXPECT_EQ(e.text("9"), "2025-02-03") << "no PRL update: the installation date";
      EXPECT_EQ(e.text("10"), "Automatic");
    }
  }
}

TEST_F(Analytics_Reporter, ADeviceInsertionNeedsAStartedLibraryAndLeavesOutWhatIsMissing) {
  allow({"1", "33", "37"});
  ASSERT_TRUE(make());
  Analytics_Test_Device device(&loop);
  // A device whose library has not started gives no event at all, whereas a started device with
  // missing values, further down, still gives one with fewer parameters.
  device.started = false;
  reporter->logDeviceInsertion(&device);
  EXPECT_TRUE(events().empty());
  device.started = true;
  // These two feed parameters 33 and 37. Both are allowed above, so their absence from the record
  // comes from the missing values and not from the filter.
  device.imeiValue.reset();
  device.model.reset();
  reporter->logDeviceInsertion(&device);
  std::vector<Recorded_Event> recorded = events();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].values.keys(), (QStringList{"1"})) << "nil texts and DeviceType (not enabled) are left out";
}

// --- device summary from the event log

TEST_F(Analytics_Reporter, TheDeviceSummaryCountsTheDevicesOwnRecordsFoundByMacThenMeidThenEsn) {
  ASSERT_TRUE(make());
  // Writes a readable time in the form the log uses for dates. The parse result is dereferenced
  // unchecked, so the text must match the pattern exactly.
  auto stamp = [](const char* text) { return fnd::dateDescription(*fnd::parseDate(text, "yyyy-MM-dd HH:mm:ss")); };
  // For MEID1 there are two starts, one error with its technology in lower case, two PRL updates
  // and one firmware update. The update marked Old is dated 2024, before the installation on
  // 2025-02-03, and must lose although it stands later in the log. The start for OTHER belongs to
  // another device, the one for ESN1 has no time, and the last line is no record.
  const std::string log =
      "messageType:Start;technology:CDMA Devices;localTimeStamp:" + stamp("2025-03-01 10:00:00") + ";deviceID:MEID1;\n" +
      "messageType:Error;technology:cdma devices;deviceID:MEID1;\n" +
      "messageType:Start;technology:CDMA Devices;localTimeStamp:" + stamp("2025-03-02 11:30:00") + ";deviceID:MEID1;\n" +
      "messageType:PRLUpdate;PRLUpdateMethod:Manual;localTimeStamp:" + stamp("2025-04-05 08:00:00") + ";deviceID:MEID1;\n" +
      "messageType:PRLUpdate;PRLUpdateMethod:Old;localTimeStamp:" + stamp("2024-01-01 08:00:00") + ";deviceID:MEID1;\n" +
      "messageType:FWUpdate;localTimeStamp:" + stamp("2025-05-06 08:00:00") + ";deviceID:MEID1;\n" +
      "messageType:Start;technology:WiMAX;localTimeStamp:" + stamp("2025-03-03 09:00:00") + ";deviceID:OTHER;\n" +
      "messageType:Start;technology:CDMA Devices;deviceID:ESN1;\n" + "no record on this line\n";
  host->event_Log = Bytes_Of(log);
  struct Case {
    const char* what;
    std::string mac, meid, esn;
    int starts, errors;
  };
  // An empty identifier and the word "unknown" in either spelling both count as missing, and the
  // search moves on to the next one. The second row thus ends at ESN1 with one start, and the
  // third has nothing to search by, so its counts stay 0.
  for (const Case& c : std::vector<Case>{{"MAC unknown: MEID", "unknown", "MEID1", "ESN1", 2, 1},
                                         {"MEID unknown: ESN", "", "Unknown", "ESN1", 1, 0},
                                         {"no identifier", "Unknown", "", "Unknown", 0, 0}}) {
    SCOPED_TRACE(c.what);
    Analytics_Test_Device device(&loop);
    device.mac = c.mac;
    device.meid = c.meid;
    device.esn = c.esn;
    // The summary is keyed by parameter number: 60 counts starts, 61 errors, and 64 and 65 hold
    // the first and last start.
    AnalyticsReporter::Device_Summary summary = reporter->dictionaryForDevice(&device);
    EXPECT_EQ(summary[60].toInteger(), c.starts);
    EXPECT_EQ(summary[61].toInteger(), c.errors);
    EXPECT_EQ(summary[24].toInteger(), 0);
    if (c.starts == 2) {
      EXPECT_EQ(summary[64].toString(), "2025-03-01 10:00:00");
      EXPECT_EQ(summary[65].toString(), "2025-03-02 11:30:00");
      EXPECT_EQ(summary[9].toString(), "2025-04-05") << "the latest PRL update not before the installation";
      EXPECT_EQ(summary[10].toString(), "Manual");
      EXPECT_EQ(summary[39].toString(), "2025-05-06");
    } else {
      // Without a PRL update for the device, the installation date and "Automatic" stand in.
      EXPECT_EQ(summary[9].toString(), "2025-02-03");
      EXPECT_EQ(summary[10].toString(), "Automatic");
    }
  }
  EXPECT_TRUE(reporter->dictionaryForDevice(nullptr).empty());
  EXPECT_EQ(reporter->formatDate(std::nullopt), "");
  EXPECT_TRUE(host->logged("Error - nil object passed to -[AnalyticsReporter formatDate:]"));
}

// --- upload schedule, in virtual time, against the simulated collector

class Analytics_Upload : public Analytics_Reporter {
 protected:
  void SetUp() override {
    Analytics_Reporter::SetUp();
    std::string error;
    collector = sim::analytics::Simulated_Analytics_Collector::Start(root.Path() + "/authority", 0, &error);
    ASSERT_TRUE(collector) << error;
    // An empty name and a null sender subscribe to everything; the prefix test then keeps only the
    // upload notifications. The callback holds this, so it has to be removed before the fixture
    // ends.
    tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver("", nullptr, [this](const fnd::Notification& n) {
      if (n.name.rfind("AnalyticsReporterUpload", 0) == 0) heard.push_back(n);
    }));
  }
  void TearDown() override {
    // The observers go before the base class destroys the reporter, so nothing posted during that
    // step reaches the list.
    for (auto token : tokens) fnd::NotificationCenter::defaultCenter().removeObserver(token);
    Analytics_Reporter::TearDown();
  }
  AnalyticsReporter* start(std::optional<std::string> interval) {
    // The collector's address travels through the feature file, which is why make() gets an empty
    // one. Its authority file is passed along so that the library accepts the collector's
    // certificate.
    allow(Every_Key(), interval, collector->Events_URL());
    return make("", collector->Authority().caPath());
  }
  void connectionUp() {
    // Posting only tells the reporter about the connection. The upload starts after a delay on the
    // clock, so a test has to advance the clock as well.
    fnd::NotificationCenter::defaultCenter().post(devices::NQLDeviceManagerConnectionIsUpNotification);
  }
  // Runs the loop (its clock stands still) until the library's report of the upload's end arrived.
  void finishUpload() {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(reporter->isUploadInProgress());
    loop.runModeUntil(fnd::Mode::Default(), fnd::Date::distantFuture(), [&] { return !reporter->isUploadInProgress(); });
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& h : heard) n.push_back(h.name);
    return n;
  }
  // Empty until an upload has succeeded, unless a test stored a date itself.
  std::optional<fnd::Date> lastUpload() const {
    return fnd::UserDefaults::standardUserDefaults().objectForKey(sal::kAnalyticsLastUploadDateKey).getDate();
  }

  std::unique_ptr<sim::analytics::Simulated_Analytics_Collector> collector;
  std::vector<fnd::NotificationCenter::Token> tokens;
  std::vector<fnd::Notification> heard;
};

TEST_F(Analytics_Upload, FiveSecondsAfterAConnectionTheRecordedEventsReachTheCollectorOncePerInterval) {
  ASSERT_TRUE(start(std::string("3600")));
  EXPECT_EQ(reporter->sendDataIntervalInSeconds(), 3600);
  reporter->logApplicationStartEvent();
  Analytics_Test_Device device(&loop);
  device.category = "WiMAX";
  reporter->logDeviceInsertion(&device);
  const std::vector<std::string> recorded = Lines_Of_File(folder + "/events.log");
  // Two records from the application start and one from the insertion.
  ASSERT_EQ(recorded.size(), 3u);

  connectionUp();
  // The two steps sit on either side of the five seconds: at 4.9 nothing has begun, at 5.0 the
  // upload starts.
  clock->advance(4.9);
  EXPECT_FALSE(host->logged("Analytics upload starting."));
  clock->advance(0.1);
  EXPECT_TRUE(host->logged("Analytics upload starting."));
  finishUpload();
  EXPECT_EQ(collector->Events(), recorded);
  EXPECT_EQ(names(), (std::vector<std::string>{sal::AnalyticsReporterUploadStartedNotification,
                                               sal::AnalyticsReporterUploadCompletedNotification}));
  EXPECT_TRUE(host->logged("Analytics upload was successful."));
  // The byte count is the length of the three lines plus one line break for each, hence the 3.
  EXPECT_TRUE(host->logged("- uploadDidSendTotalBytes:  " + std::to_string(recorded[0].size() + recorded[1].size() +
                                                                             recorded[2].size() + 3)));
  ASSERT_TRUE(lastUpload());
  // The clock stood still while the upload ran, so the saved date equals the present time exactly.
  EXPECT_EQ(lastUpload()->sinceReference(), clock->now().sinceReference());

  // Within the interval: nothing more goes.
  reporter->logApplicationStartEvent();
  // With the five seconds below, 3005 of the 3600 seconds have passed when the delay ends, so the
  // connection leads to no upload.
  clock->advance(3000);
  connectionUp();
  clock->advance(5);
  EXPECT_FALSE(reporter->isUploadInProgress());
  EXPECT_EQ(collector->Uploads().size(), 1u);
  // Once the interval has passed, the next connection uploads what was recorded since.
  clock->advance(600);
  // Now 3605 seconds have passed since the saved date, and 3610 when the delay ends, so the
  // interval no longer holds the upload back.
  connectionUp();
  clock->advance(5);
  finishUpload();
  ASSERT_EQ(collector->Uploads().size(), 2u);
  // Only the two records of the second application start arrive; the three already delivered are
  // not sent again.
  ASSERT_EQ(collector->Uploads()[1].events.size(), 2u);
  EXPECT_EQ(Parse_Event(collector->Uploads()[1].events[0]).name, "InstallationInfo");
}

TEST_F(Analytics_Upload, NoUploadStartsDuringSelfActivationOrWithoutAValidConnection) {
  ASSERT_TRUE(start(std::nullopt));
  reporter->logApplicationStartEvent();
  struct Case {
    const char* what;
    bool selfActivation, valid;
  };
  // Each row fails one condition and meets the other: the first has a valid connection during
  // self-activation, the second has neither. Either one alone must stop the upload.
  for (const Case& c : std::vector<Case>{{"self-activation", true, true}, {"no valid connection", false, false}}) {
    host->self_Activation = c.selfActivation;
    host->valid_Connection = c.valid;
    connectionUp();
    // One second beyond the delay, so a start that was merely pending would have happened by now.
    clock->advance(6);
    EXPECT_FALSE(reporter->isUploadInProgress()) << c.what;
    EXPECT_FALSE(host->logged("Analytics upload starting.")) << c.what;
  }
  EXPECT_TRUE(collector->Uploads().empty());
}

TEST_F(Analytics_Upload, AnIntervalOfZeroNegativeOrNoneMeansSevenDays) {
  for (std::optional<std::string> interval : {std::optional<std::string>("0"), std::optional<std::string>("-60"),
                                              std::optional<std::string>()}) {
    SCOPED_TRACE(interval.value_or("none"));
    // The old reporter has to be gone before start() builds the next one on the same folder.
    reporter.reset();
    // The host keeps its lines across rounds, and the "starting" line of the previous round would
    // fail the check below.
    host->lines.clear();
    ASSERT_TRUE(start(interval));
    // Seven days are 7 * 86400 = 604800 seconds, so this is one second short of the interval.
    fnd::UserDefaults::standardUserDefaults().setObject(sal::kAnalyticsLastUploadDateKey,
                                                        fnd::Value(clock->now().adding(-604799)));
    EXPECT_EQ(reporter->sendLogToServer(), 0);
    EXPECT_FALSE(host->logged("Analytics upload starting."));
    // A last upload date in the future counts by its distance as well.
    fnd::UserDefaults::standardUserDefaults().setObject(sal::kAnalyticsLastUploadDateKey,
                                                        fnd::Value(clock->now().adding(604799)));
    EXPECT_EQ(reporter->sendLogToServer(), 0);
    // Exactly seven days is already enough: the limit itself counts as passed.
    fnd::UserDefaults::standardUserDefaults().setObject(sal::kAnalyticsLastUploadDateKey,
                                                        fnd::Value(clock->now().adding(-604800)));
    // The same 0 came back above when nothing was due, so the log line, not the status, proves the
    // start. A direct call also needs no connection and no delay.
    EXPECT_EQ(reporter->sendLogToServer(), 0);
    EXPECT_TRUE(host->logged("Analytics upload starting."));
    finishUpload();
  }
}

TEST_F(Analytics_Upload, AFailedUploadKeepsTheLastDateSoTheNextConnectionTriesAgain) {
  ASSERT_TRUE(start(std::nullopt));
  reporter->logApplicationStartEvent();
  const std::vector<std::string> recorded = Lines_Of_File(folder + "/events.log");
  collector->Set_Refusing(true);
  connectionUp();
  clock->advance(5);
  finishUpload();
  // The start was announced as usual and the failure came second, since the collector refuses only
  // once the request has reached it.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].name, sal::AnalyticsReporterUploadFailedNotification);
  EXPECT_EQ(heard[1].object, reporter.get());
  EXPECT_EQ(heard[1].userInfo["error"].toInteger(), 500);
  EXPECT_TRUE(host->logged("Analytics upload failed with error code 500."));
  // With no date saved, the interval does not hold back the next connection.
  EXPECT_FALSE(lastUpload());

  collector->Set_Refusing(false);
  connectionUp();
  clock->advance(5);
  finishUpload();
  // The refused attempt left the event log intact, so the second try delivers the same lines, each
  // once.
  EXPECT_EQ(collector->Events(), recorded);
  EXPECT_TRUE(lastUpload());
}

TEST_F(Analytics_Upload, AnUploadThatCannotStartIsLogged) {
  allow(Every_Key());
  ASSERT_TRUE(make("http://127.0.0.1:1/events"));
  // Unlike a refused upload, this one fails inside the call: the status is not 0, and neither a
  // started nor a failed notification is posted.
  EXPECT_NE(reporter->sendLogToServer(), 0);
  EXPECT_TRUE(host->logged("Analytics upload failed to start."));
  EXPECT_FALSE(reporter->isUploadInProgress());
  EXPECT_TRUE(heard.empty());
}

TEST_F(Analytics_Reporter, WithoutTheLibraryTheSharedReporterIsNeverMadeAndLeavesNoFolder) {
  host->bundle_Path = root.Path() + "/NoSuch.app";
  EXPECT_EQ(AnalyticsReporter::init(host), nullptr);
  // The bundle is usable again here, so the second null can come only from the remembered first
  // answer.
  host->bundle_Path = Bundle_Dir();
  EXPECT_EQ(AnalyticsReporter::init(host), nullptr) << "the first answer holds for the run";
  EXPECT_EQ(devices::AnalyticsReporterServices::shared(), nullptr);
  // The data folder of the shared reporter must not be created when there is no library to use it.
  EXPECT_FALSE(std::filesystem::exists(root.Path() + "/home/.local/share/airdeck/Analytics"));
}

TEST_F(Analytics_Upload, TheSharedReporterAnswersTheDeviceControllersOnce) {
  EXPECT_EQ(AnalyticsReporter::sharedAnalyticsReporter(), nullptr);
  allow(Every_Key());
  AnalyticsReporter* shared = AnalyticsReporter::init(host);
  ASSERT_TRUE(shared);
  // The second host is ignored: whoever calls init first decides what the shared reporter works
  // with.
  EXPECT_EQ(AnalyticsReporter::init(std::make_shared<Analytics_Test_Host>()), shared);
  EXPECT_EQ(AnalyticsReporter::sharedAnalyticsReporter(), shared);
  EXPECT_EQ(devices::AnalyticsReporterServices::shared(), shared);
  const analytics_parms& p = shared->parameterBlock();
  const std::string dataFolder = root.Path() + "/home/.local/share/airdeck/Analytics";
  EXPECT_EQ(std::string(p.event_log_path), dataFolder + "/events.log");
  struct stat st {};
  ASSERT_EQ(::stat(dataFolder.c_str(), &st), 0);
  // The mask strips the file type bits from the mode. What is left must give access to the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace sal_test
