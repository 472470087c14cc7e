// Carrier profile import: the cached WiMAX carrier file becomes "Carrier" profiles of the store,
// once per file date, replacing the technology's previous carrier profiles.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "foundation/Files.h"
#include "foundation/UserDefaults.h"
#include "foundation/XmlTree.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "support/Profiles_Test_Support.h"

namespace {

using pgs::NQLProfileManager;
using pgs_test::Profile;
using pgs_test::Stored_Names;

// The tests tell a skipped import from a performed one by these log texts, so a change of wording
// in the importer has to be repeated here.
const char* const kSkipping =
    "importCarrierProfilesIfNeeded::Skipping carrier profile data, newer data already loaded, for technology: WiMAX";
const char* const kLoading = "importCarrierProfilesIfNeeded::Loading new carrier profiles for technology: WiMAX";

// A missing variable or file fails the expectation, but the test goes on with empty text. The test
// of dir comes first so that no string is built from a null pointer.
std::string Fixture(const std::string& name) {
  fnd::Bytes data;
  const char* dir = std::getenv("AIRDECK_TEST_AREA_DIR");
  EXPECT_TRUE(dir && fnd::files::readFile(std::string(dir) + "/tests/fixtures/" + name, data));
  return fnd::stringOf(data);
}

// A carrier file whose profiles are the given elements.
std::string Carrier_File(const std::string& profiles) {
  // The root carries a version attribute because a root without attributes is refused, as
  // UnusableFilesChangeNothing checks.
  return "<?xml version=\"1.0\"?>\n<profiles version=\"1\">\n" + profiles + "\n</profiles>\n";
}

// GoogleTest makes a new object of this class for each test, so stores, logs and dates do not
// carry over. The root is declared first and is therefore set up before the other members and
// destroyed after them.
class CarrierImport : public ::testing::Test {
 protected:
  void SetUp() override { controller.registry = &registry; }
  // Replaces the whole stored list; it does not add to it.
  void Store(const std::vector<fnd::Value>& profiles) { NQLProfileManager::Write_Profiles(profiles); }
  // The first profile of that name wins. When there is none, the empty value makes the comparisons
  // that expect content fail.
  fnd::Value Stored(const std::string& name) {
    for (const auto& p : NQLProfileManager::Read_Profiles())
      if (p["Veldra Profile Name"].toString() == name) return p;
    return {};
  }
  // The date is the carrier file's date in seconds from the reference date. Its default stays the
  // same, so two plain calls stand for the same file seen twice.
  void Import(const std::string& text, double date = 1000) {
    registry.Set_Carrier_File(text, fnd::Date::fromReference(date));
    manager.reloadCarrierProfiles();
  }

  pgs_test::Private_Root root;
  pgs_test::Test_Controller controller;
  pgs_test::Fake_Update_Registry registry;
  NQLProfileManager manager;
};

TEST_F(CarrierImport, NewerFileReplacesTheCarrierProfilesAfterTheUsersOwn) {
  Store({Profile("mine", "WiMAX"), Profile("old carrier", "WiMAX", "Carrier"), Profile("phone", "CDMA Devices"),
         Profile("cdma carrier", "CDMA Devices", "Carrier")});
  Import(Fixture("carrier_profiles.xml"));
  // Only "old carrier" goes, being both a carrier profile and WiMAX. "mine" is not a carrier
  // profile and "cdma carrier" has another technology, so both stay in their order, and the file's
  // two profiles are added at the end.
  EXPECT_EQ(Stored_Names(),
            (std::vector<std::string>{"mine", "phone", "cdma carrier", "Ostrowave 4G", "Roaming & more"}));
  EXPECT_TRUE(controller.Logged(kLoading));
  EXPECT_TRUE(controller.Logged("importCarrierProfiles::Number of Profiles: 2"));
  // The file's date is kept per technology; the next import compares against it.
  EXPECT_EQ(root.On_Disk("Profile Check")["WiMAX"], fnd::Value(fnd::Date::fromReference(1000)));
  EXPECT_EQ(registry.kinds_Asked, std::vector<std::uint16_t>{30});
}

TEST_F(CarrierImport, SameFileTwiceIsSkippedTheSecondTime) {
  Import(Fixture("carrier_profiles.xml"));
  Store({Profile("edited by hand", "WiMAX")});
  // Without this the loading line of the first import would still be in the log and fail the check
  // below.
  controller.lines.clear();
  Import(Fixture("carrier_profiles.xml"));
  EXPECT_TRUE(controller.Logged(kSkipping));
  EXPECT_FALSE(controller.Logged(kLoading));
  EXPECT_EQ(Stored_Names(), std::vector<std::string>{"edited by hand"});
  // An older file is skipped too; a newer one is loaded.
  Import(Fixture("carrier_profiles.xml"), 999);
  // One skip comes from the second import at 1000 and one from the file dated 999.
  EXPECT_EQ(controller.Count(kSkipping), 2);
  Import(Fixture("carrier_profiles.xml"), 1001);
  // The newer file adds its two profiles to the one edited by hand, which is no carrier profile
  // and so is not removed.
  EXPECT_EQ(Stored_Names().size(), 3u);
}

// File dates carry fractions of a second; the preferences keep whole seconds. The same file seen
// again after a restart (the check date read back from disk) is still the file already imported,
// so the user's profiles stay ahead of the carrier's.
TEST_F(CarrierImport, FileDateWithAFractionIsSkippedAfterARestart) {
  Import(Fixture("carrier_profiles.xml"), 1000.75);
  // The fraction is lost on disk. Comparing 1000.75 with the stored 1000 directly would make the
  // same file look newer, so the comparison has to use whole seconds.
  EXPECT_EQ(root.On_Disk("Profile Check")["WiMAX"], fnd::Value(fnd::Date::fromReference(1000)));
  fnd::Value::Array profiles = NQLProfileManager::Read_Profiles();
  profiles.push_back(Profile("added by the user", "WiMAX"));
  Store(profiles);
  // Makes the next import read the check date back from disk instead of finding it in memory.
  fnd::UserDefaults::resetStandardUserDefaults();
  controller.lines.clear();
  Import(Fixture("carrier_profiles.xml"), 1000.75);
  EXPECT_TRUE(controller.Logged(kSkipping));
  EXPECT_FALSE(controller.Logged(kLoading));
  // The order is the proof: a second import would remove the two carrier profiles and add them
  // again behind the user's.
  EXPECT_EQ(Stored_Names(), (std::vector<std::string>{"Ostrowave 4G", "Roaming & more", "added by the user"}));
  // A file a second newer is loaded.
  Import(Fixture("carrier_profiles.xml"), 1001.25);
  // The date 1001.25 counts as 1001, one above the stored 1000, although it is only half a second
  // later than 1000.75.
  EXPECT_TRUE(controller.Logged(kLoading));
}

TEST_F(CarrierImport, WrappedValuesGetBandwidthFlagsAndTheUnionOfFrequencies) {
  Import(Fixture("carrier_profiles.xml"));
  fnd::Value p = Stored("Ostrowave 4G");
  EXPECT_EQ(p["Veldra Profile Type"].toString(), "Carrier");
  EXPECT_EQ(p["Veldra Profile Mode"].toString(), "Automatic");
  EXPECT_EQ(p["Veldra Profile Technology"].toString(), "WiMAX");
  EXPECT_EQ(p["Veldra Profile Icon Path 1"].toString(), root.Bundle_Path() + "/Contents/Resources/TechIcons/wimax.ico");
  EXPECT_EQ(p["CarrierProfileId"].toString(), "OW-1-wrapped");
  EXPECT_EQ(p["CM Profile Label"].toString(), "Home network");
  EXPECT_EQ(p["bw5MHz"].toString(), "1");
  EXPECT_EQ(p["bw10MHz"].toString(), "1");
  // A width that is not used gets "0" instead of being left out, so all four flags are present.
  EXPECT_EQ(p["bw875MHz"].toString(), "0");
  EXPECT_EQ(p["bw7MHz"].toString(), "0");
  // A multiset leaves the order of the merged frequencies open but still fails on a duplicate or a
  // missing one.
  std::multiset<std::string> frequencies;
  for (size_t i = 0; i < p["centerfrequency"].size(); ++i) frequencies.insert(p["centerfrequency"][i].toString());
  EXPECT_EQ(frequencies, (std::multiset<std::string>{"2500000", "2510000", "2520000"}));
  EXPECT_EQ(p["napids"], fnd::Value::arrayOf({"000002", "000004"}));
  EXPECT_EQ(p["UseNapFiltering"].toString(), "Yes");  // the file's "No" is replaced
  EXPECT_EQ(p["identity.realm"].toString(), "@ostrowave.example");
  EXPECT_EQ(p["identity.username"].toString(), "%MACADDR%");
  EXPECT_EQ(p["NorquillEapMethod.Type"].toString(), "21");
  EXPECT_EQ(p["NorquillEapMethod.ConnectionData.VerifyServerCertificate"].toString(), "Yes");
  EXPECT_EQ(p["Veldra Profile Auto Launch Browser"].toString(), "Yes");
  EXPECT_EQ(p["Disable Proxy Settings"].toString(), "Yes");
  EXPECT_EQ(p["Veldra Profile Auto Launch Browser URL"].toString(), "http://portal.example/start");
  // ASSERT ends the test here if the count is wrong, because the next line reads the first entry.
  ASSERT_EQ(p["international"].size(), 1u);  // the one-child country is dropped
  const fnd::Value& us = p["international"][0];
  EXPECT_EQ(us["InternationalCountry"].toString(), "US");
  EXPECT_EQ(us["InternationalPriority"].toString(), "1");
  // A single entry reads as a plain string, while several make an array, as with the profile's own
  // napids above.
  EXPECT_EQ(us["napids"].toString(), "000002");
  EXPECT_EQ(us["centerfrequency"], fnd::Value::arrayOf({"2600000", "2610000"}));
}

// The counterpart of the wrapped case: the lists keep their keys per bandwidth, and neither flags
// nor a merged "centerfrequency" are made from them.
TEST_F(CarrierImport, DirectValuesKeepTheirListsWithoutBandwidthFlags) {
  Import(Fixture("carrier_profiles.xml"));
  fnd::Value p = Stored("Roaming & more");
  EXPECT_EQ(p["centerfrequency5MHz"], fnd::Value::arrayOf({"2500000", "2510000"}));
  EXPECT_EQ(p["centerfrequency10MHz"].toString(), "2520000");
  EXPECT_FALSE(p.contains("bw5MHz"));
  EXPECT_FALSE(p.contains("bw10MHz"));
  EXPECT_FALSE(p.contains("centerfrequency"));
  EXPECT_EQ(p["napids"].toString(), "000002");
  EXPECT_EQ(p["UseNapFiltering"].toString(), "Yes");
  EXPECT_EQ(p["identity.realm"].toString(), "@already.example");
  EXPECT_FALSE(p.contains("CarrierProfileId"));
  // The fallback would come back for an absent key, so this asks for a label that is present and
  // empty.
  EXPECT_EQ(p["CM Profile Label"].toString("missing"), "");
}

// Runs one small profile per case through a full import and checks only the keys the case names,
// so a new rule needs just a new table entry.
TEST_F(CarrierImport, ElementRulesOfOneProfile) {
  struct Case {
    const char* name;
    std::string element;
    std::map<std::string, fnd::Value> expected;  // a null value: the key is absent
  };
  // Empty elements such as <b></b> leave no key at all, whereas a browser element without an
  // address stores an empty URL. In the attribute case the word "label" is taken out of the value
  // together with quotes and equal signs; "my label here" keeps both spaces around the gap, hence
  // the two spaces in "my  here".
  const Case cases[] = {
      {"operator after name keeps the name",
       "<profile type=\"WIMAX\" id=\"x\"><name>Named</name><operator>Op</operator></profile>",
       {{"Veldra Profile Name", fnd::Value("Named")}}},
      {"name after operator replaces it",
       "<profile type=\"WIMAX\" id=\"x\"><operator>Op</operator><name>Named</name></profile>",
       {{"Veldra Profile Name", fnd::Value("Named")}}},
      {"empty realm stays empty",
       "<profile type=\"WIMAX\" id=\"x\"><identity><realm></realm></identity><a>1</a></profile>",
       {{"identity.realm", fnd::Value()}, {"UseNapFiltering", fnd::Value("No")}}},
      {"attribute quotes and equal signs are dropped",
       "<profile type=\"WIMAX\" name=\"A=B'C&quot;D\" label=\"my label here\"><x>1</x><y>2</y></profile>",
       {{"Veldra Profile Name", fnd::Value("ABCD")}, {"CM Profile Label", fnd::Value("my  here")}}},
      {"GPRS profiles and their text values",
       "<profile type=\"GPRS\" id=\"g\"><apn>internet</apn><dialnum></dialnum><username>u</username>"
       "<password>p</password><ProfileName>ignored</ProfileName></profile>",
       {{"Veldra Profile Technology", fnd::Value("GSM Devices")}, {"Access Point Name", fnd::Value("internet")},
        {"Dialed Number", fnd::Value()}, {"identity.username", fnd::Value("u")},
        {"identity.password", fnd::Value("p")}, {"ProfileName", fnd::Value()}}},
      {"technology element and ssid",
       "<profile type=\"OTHER\" id=\"w\"><technology>CDMA</technology><ssid>Cafe</ssid></profile>",
       {{"Veldra Profile Technology", fnd::Value("CDMA Devices")}, {"Veldra Profile Name", fnd::Value("Cafe")},
        {"SSID", fnd::Value("Cafe")}}},
      {"unknown type and no technology element",
       "<profile type=\"LTE\" name=\"n\"><a>1</a><b></b></profile>",
       {{"Veldra Profile Technology", fnd::Value()}, {"a", fnd::Value("1")}, {"b", fnd::Value()}}},
      {"wrapper without per-bandwidth lists scans at 10 MHz",
       "<profile type=\"WIMAX\" name=\"n\"><v><promptmsg>Hi, there</promptmsg></v></profile>",
       {{"bw10MHz", fnd::Value("1")}, {"bw5MHz", fnd::Value("0")}, {"centerfrequency", fnd::Value()},
        {"Prompt Message", fnd::Value("Hi, there")}}},
      {"browser without launch and with proxy",
       "<profile type=\"WIMAX\" name=\"n\"><browser useproxy=\"yes\"></browser><z>1</z></profile>",
       {{"Veldra Profile Auto Launch Browser", fnd::Value("No")}, {"Disable Proxy Settings", fnd::Value("No")},
        {"Veldra Profile Auto Launch Browser URL", fnd::Value("")}}},
  };
  // The check date lasts from case to case, so each import needs a later one (1, 2, 3 and so on);
  // with an equal date it would be skipped.
  double date = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Import(Carrier_File(c.element), date++);
    auto profiles = NQLProfileManager::Read_Profiles();
    // Ends the whole test when the count is wrong, since the checks below read profiles[0].
    ASSERT_EQ(profiles.size(), 1u);
    for (const auto& [key, value] : c.expected) {
      // Absence is tested with contains, because a key holding an empty string is a different
      // result from no key.
      if (value.isNull())
        EXPECT_FALSE(profiles[0].contains(key)) << key;
      else
        EXPECT_EQ(profiles[0][key], value) << key;
    }
    // Profiles without a technology are never removed by the next import; start afresh.
    NQLProfileManager::Write_Profiles({});
  }
}

TEST_F(CarrierImport, ProfileElementWithoutAttributesIsSkippedAlone) {
  Import(Carrier_File("<profile><name>no attributes</name></profile><profile type=\"WIMAX\" name=\"kept\"/>"));
  EXPECT_EQ(Stored_Names(), std::vector<std::string>{"kept"});
  // The logged number counts the profile elements found, not those stored: two here, of which one
  // is kept.
  EXPECT_TRUE(controller.Logged("importCarrierProfiles::Number of Profiles: 2"));
}

TEST_F(CarrierImport, RootWithoutProfilesStillRemovesTheOldCarrierProfiles) {
  Store({Profile("old carrier", "WiMAX", "Carrier"), Profile("mine", "WiMAX")});
  // The root is valid, so the file still counts as new carrier data, only with nothing in it. The
  // old carrier profile is therefore removed, while the user's own stays.
  Import(Carrier_File("<other/>"));
  EXPECT_TRUE(controller.Logged("Unsupported XML for Profile Import"));
  EXPECT_EQ(Stored_Names(), std::vector<std::string>{"mine"});
}

// A file has to be refused before any profile is removed and before its date is recorded. A
// recorded date would cause a good file with the same date to be skipped later.
TEST_F(CarrierImport, UnusableFilesChangeNothing) {
  // Also serves as the base of the encoding case: FF and FE never occur in UTF-8, so those two
  // bytes are all that is wrong there.
  const std::string valid = Carrier_File("<profile type=\"WIMAX\" name=\"n\"/>");
  struct Case {
    const char* name;
    std::string text;
    fnd::TextEncoding encoding;
  };
  const Case cases[] = {
      {"not XML", "this is not xml <", fnd::TextEncoding::UTF8},
      {"root of another name", "<profile version=\"1\"><profile type=\"WIMAX\" name=\"n\"/></profile>",
       fnd::TextEncoding::UTF8},
      {"root without attributes", "<profiles><profile type=\"WIMAX\" name=\"n\"/></profiles>", fnd::TextEncoding::UTF8},
      {"bytes that are not text in their encoding", valid + "\xff\xfe", fnd::TextEncoding::UTF8},
      {"empty file", "", fnd::TextEncoding::UTF8},
  };
  Store({Profile("old carrier", "WiMAX", "Carrier")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same date can serve for each case because a refused file leaves no check date behind.
    registry.Set_Carrier_File(c.text, fnd::Date::fromReference(5000), c.encoding);
    manager.reloadCarrierProfiles();
    EXPECT_EQ(Stored_Names(), std::vector<std::string>{"old carrier"});
    EXPECT_TRUE(root.On_Disk("Profile Check").isNull());
  }
  // First there is no carrier file at all. Then a valid file is set but the controller has no
  // registry, so only the missing link can stop the import.
  registry.carrier.reset();
  manager.reloadCarrierProfiles();
  controller.registry = nullptr;  // no update manager
  registry.Set_Carrier_File(valid, fnd::Date::fromReference(5000));
  manager.reloadCarrierProfiles();
  EXPECT_EQ(Stored_Names(), std::vector<std::string>{"old carrier"});
  // The log is not cleared in this test, so this covers the refused files above as well: none of
  // them logs a line.
  EXPECT_TRUE(controller.lines.empty());
}

TEST_F(CarrierImport, KestrelCanadaAddsStartPageAndLauncherFromTheFeatures) {
  controller.kestrel_Canada = true;
  controller.features["fm ::group ::feature :>id :=WWAN ::setting :>id :=DefaultCarrierProfileStartURL ::value"] =
      "http://start.example/";
  controller.features["fm ::group ::feature :>id :=AppManager ::setting :>id :=DefaultProfileSetting"] = "true";
  // This carrier profile has another technology than the import. It stays in the first test but is
  // removed here, where kestrel_Canada is set.
  Store({Profile("cdma carrier", "CDMA Devices", "Carrier"), Profile("mine", "CDMA Devices")});
  Import(Carrier_File("<profile type=\"WIMAX\" name=\"n\"><a>1</a><b>2</b></profile>"));
  EXPECT_EQ(Stored_Names(), (std::vector<std::string>{"mine", "n"}));
  fnd::Value p = Stored("n");
  // The imported element has no browser entry, so both the launch setting and its URL come from
  // the start page feature.
  EXPECT_EQ(p["Veldra Profile Auto Launch Browser"].toString(), "Yes");
  EXPECT_EQ(p["Veldra Profile Auto Launch Browser URL"].toString(), "http://start.example/");
  // The feature's "true" is stored in the profile as "Yes".
  EXPECT_EQ(p["Veldra Profile Enable Application Launcher"].toString(), "Yes");
}

TEST_F(CarrierImport, OnlyWimaxAndTheOtherTechnologyMarkerAreHandled) {
  registry.Set_Carrier_File(Fixture("carrier_profiles.xml"), fnd::Date::fromReference(1000));
  // A carrier file is available, so it is the technology asked for that keeps the store empty.
  manager.importCarrierProfilesIfNeeded("CDMA Devices");
  EXPECT_TRUE(Stored_Names().empty());
  auto document = fnd::parseXml(Carrier_File("<profile type=\"WIMAX\" name=\"n\"/>"));
  // With "Other" as the technology nothing is stored, although the root does contain a profile
  // element.
  manager.importCarrierProfiles(*document->rootElement(), std::string("Other"), std::string("profile"));
  EXPECT_TRUE(Stored_Names().empty());
  // A given technology wins over the type attribute and sets no icon.
  manager.importCarrierProfiles(*document->rootElement()->firstElement("profile"), std::string("CDMA Devices"),
                                std::nullopt);
  auto profiles = NQLProfileManager::Read_Profiles();
  ASSERT_EQ(profiles.size(), 1u);
  // The element itself says WIMAX, so this value can only come from the argument.
  EXPECT_EQ(profiles[0]["Veldra Profile Technology"].toString(), "CDMA Devices");
  EXPECT_FALSE(profiles[0].contains("Veldra Profile Icon Path 1"));
}

}  // namespace
