// Content files from the best cache: the plain, ".rc4" and ".rrc4" forms in the override area and
// the bundle, the user's own plain copies, reload by kind and what a refused copy leaves in force.
#include <gtest/gtest.h>

#include "app_services/Resource_Path.h"
#include "support/Content_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"

using namespace update_content;
using content_test::Enciphered;
using content_test::Private_System;
using content_test::Write;

namespace {

// Builds the smallest feature document these tests need, with one HelpAbout setting whose value is
// the given phone text. The tests use that text as a marker: whatever kPhone_Path answers tells
// which stored copy was read. The text goes in unescaped, so a marker holding < or & would break
// the XML.
std::string Feature_File(const std::string& phone) {
  return "<?xml version=\"1.0\"?><fm><group><feature id=\"HelpAbout\"><setting id=\"SupportPhoneNumber\"><value>" + phone +
         "</value></setting></feature></group></fm>";
}
// Walks the document from Feature_File step by step, with ":>id :=" choosing a child by its id
// attribute. It has to change together with that function, or the queries below find nothing.
const char* kPhone_Path = "fm ::group ::feature :>id :=HelpAbout ::setting :>id :=SupportPhoneNumber ::value";

// Gives each test its own bundle, override area, recording controller and registry, so no accepted
// tree or written file is handed on through the fixture. Tests place files with Bundle_File and
// Override_File, call a load or reload on the registry, then judge the result by queries and by
// the lines the controller recorded.
class Content_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    Private_System::Make_Shared_Folder();
    registry.Setup_Update_Manager_Registry(&owner);
    controller.version = "4.1.2.77";
    // The override area is opened for the same version string the controller reports. A failed
    // assertion here ends SetUp, and GoogleTest then skips the test body, so no test runs without
    // an override area.
    ASSERT_TRUE(overrides.init_With_Version("4.1.2.77"));
    app::NS_Bundle_Approve::Set_Redirect_Resource_Path(&overrides);
  }
  // The redirect set in SetUp points at a member of this fixture. It has to be cleared before the
  // fixture is destroyed, or later path lookups would follow a dangling pointer.
  void TearDown() override { app::NS_Bundle_Approve::Set_Redirect_Resource_Path(nullptr); }

  // An empty name gives the content folder itself, without a trailing slash, which is what the
  // tests pass to removeTree to drop all its copies at once.
  std::string Bundle_File(const std::string& name) const {
    return bundle.Resources() + "/CrossPlatform_COMMON_APPDATA" + (name.empty() ? "" : "/" + name);
  }
  // Mirrors Bundle_File for the override area. No slash is put before the folder name, so the
  // override string is relied on to end with one.
  std::string Override_File(const std::string& name) const {
    return overrides.Get_Resource_Override_Str() + "CrossPlatform_COMMON_APPDATA" + (name.empty() ? "" : "/" + name);
  }
  // Loads without parsing: the result is the text of the chosen copy, or nullopt when no data came
  // back. An empty text and no data therefore stay distinct. Callers that don't care about the
  // encoding get a local to absorb it, and the date is not asked for.
  std::optional<std::string> Load(Supported_File_Enum kind, std::uint32_t* encoding = nullptr) {
    std::uint32_t unused = 0;
    auto data = registry.Load_Encrypted_File_From_Best_Cache(kind, encoding ? encoding : &unused, nullptr);
    return data ? std::optional<std::string>(fnd::stringOf(*data)) : std::nullopt;
  }

  Private_System system;
  content_test::Test_Bundle bundle;
  content_test::Recording_Controller controller;
  content_test::Fake_Owner owner;
  app::Resource_Path overrides;
  // Declared last, so it is built after the members above and destroyed before them.
  // Setup_Update_Manager_Registry is given the owner's address, which thus stays valid for the
  // registry's whole life.
  Update_Manager_Registry registry;
};

// Pins the search order. The form counts before the place: plain in the bundle, then rc4, then
// rrc4. Within rc4 the override area comes before the bundle. So an rc4 copy in the bundle beats
// an rrc4 copy in the override area, although the override area wins when both hold rc4.
TEST_F(Content_Files, BestCopyByFormAndPlace) {
  enum Place { Bundle, Override };
  struct Copy {
    Place place;
    const char* suffix;  // "", ".rc4" or ".rrc4"
    const char* phone;
  };
  struct Case {
    const char* what;
    std::vector<Copy> copies;
    // The marker of the copy that should win, or nullopt when the reload should fail.
    std::optional<std::string> phone;
  };
  const Case cases[] = {
      {"plain in the bundle", {{Bundle, "", "plain"}}, "plain"},
      {"plain in the bundle wins over rc4 in the override area", {{Bundle, "", "plain"}, {Override, ".rc4", "installed"}}, "plain"},
      {"rc4 in the bundle", {{Bundle, ".rc4", "rc4"}}, "rc4"},
      {"an installed rc4 replaces the bundle's rc4", {{Bundle, ".rc4", "default"}, {Override, ".rc4", "installed"}}, "installed"},
      {"rc4 in the override area wins over rrc4 in the bundle", {{Bundle, ".rrc4", "rrc4"}, {Override, ".rc4", "rc4"}}, "rc4"},
      {"rc4 in the bundle wins over rrc4 in the override area", {{Bundle, ".rc4", "rc4"}, {Override, ".rrc4", "rrc4"}}, "rc4"},
      {"rrc4 alone", {{Bundle, ".rrc4", "rrc4"}}, "rrc4"},
      {"no copy at all", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are emptied because a copy left from an earlier case could outrank the ones
    // under test; the plain bundle copy of the first case would win over every later rc4.
    fnd::files::removeTree(Bundle_File(""));
    fnd::files::removeTree(Override_File(""));
    for (const Copy& copy : c.copies) {
      const std::string name = std::string("FeatureManager.xml") + copy.suffix;
      const std::string content = Feature_File(copy.phone);
      // The suffix is turned into a std::string so that text is compared, not pointers. The second
      // argument of Enciphered selects the form: true for ".rc4", false for ".rrc4".
      const std::string stored = std::string(copy.suffix) == "" ? content : Enciphered(content, std::string(copy.suffix) == ".rc4");
      Write(copy.place == Bundle ? Bundle_File(name) : Override_File(name), stored);
    }
    controller.lines.clear();
    EXPECT_EQ(registry.Reload_Encrypted_File_From_Best_Cache(28), c.phone.has_value());
    if (c.phone) {
      EXPECT_EQ(registry.Get_Feature(kPhone_Path), *c.phone);
    }
    // The registry is shared by all cases, so a tree accepted earlier may still answer queries.
    // The case without copies is therefore judged by the reload's result and the log, which names
    // the bundle's rrc4 path.
    if (!c.phone) {
      EXPECT_TRUE(controller.Logged("SERIOUS ERROR : File not encrypted correctly ? : " + Bundle_File("FeatureManager.xml.rrc4")));
    }
  }
}

// A plain file in the user's storage is not read as content. The reload writes an rc4 form next to
// it and still answers from the bundle, even though the user's copy holds a perfectly acceptable
// document.
TEST_F(Content_Files, APlainCopyOfTheUsersOwnIsEncipheredBesideItAndNotUsed) {
  Write(Bundle_File("FeatureManager.xml.rc4"), Enciphered(Feature_File("bundle"), true));
  const std::string user_Copy = *registry.Get_Best_External_User_Storage_File_Path(28, false);
  Write(user_Copy, Feature_File("users own"));
  for (int load = 0; load < 2; ++load) {
    // Removing the enciphered file before each pass means the second pass can find one only if
    // that reload wrote it again, not because the first pass left it there.
    fnd::files::removeTree(user_Copy + ".rc4");
    ASSERT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(28));
    EXPECT_EQ(registry.Get_Feature(kPhone_Path), "bundle");
    fnd::Bytes beside;
    ASSERT_TRUE(fnd::files::readFile(user_Copy + ".rc4", beside));
    // Comparing the stored bytes directly works because the same text, password and form give the
    // same cipher bytes each time.
    EXPECT_EQ(fnd::stringOf(beside), Enciphered(Feature_File("users own"), true));
  }
}

TEST_F(Content_Files, ReportedEncodingIsAsciiOnlyForTheGprsFile) {
  for (Supported_File_Enum kind : {28, 29, 30, 32, 33, 34, 35, 43, 44}) {
    SCOPED_TRACE(kind);
    // A bare element is enough, since Load hands back the bytes without running the kind's parser.
    Write(Bundle_File(*Update_Manager_Registry::Get_File_Name_Of_Kind(kind)), "<x/>");
    // Reset for each kind, so a value left by the previous pass cannot satisfy the check.
    std::uint32_t encoding = 0;
    EXPECT_TRUE(Load(kind, &encoding));
    EXPECT_EQ(encoding, kind == 29 ? kEncoding_ASCII : kEncoding_Unicode);
  }
}

TEST_F(Content_Files, KindsOutsideTheContentFilesAreRefused) {
  std::uint32_t encoding = 0;
  EXPECT_FALSE(Load(5, &encoding));
  // The encoding is filled in even though the load gives no data, so callers can't take a set
  // encoding as a sign of success.
  EXPECT_EQ(encoding, kEncoding_Unicode);
  EXPECT_TRUE(controller.Logged("SERIOUS ERROR : Reload_Encrypted_File_From_Best_Cache undefined case = 5"));
  EXPECT_TRUE(controller.Logged("SERIOUS ERROR : File missing : " + *registry.Get_Best_External_User_Storage_File_Path(5, false)));

  // The enhanced report loads, but no parser takes it; the network layout loads and answers NO.
  Write(Bundle_File("EnhancedReport.xml"), "<report/>");
  Write(Bundle_File("NetworkLayout.xml"), "<layout/>");
  controller.lines.clear();
  // Loading and reloading part ways for kind 43: Load returns the bytes, while the reload logs an
  // undefined case and answers false.
  EXPECT_EQ(Load(43), "<report/>");
  EXPECT_FALSE(registry.Reload_Encrypted_File_From_Best_Cache(43));
  EXPECT_TRUE(controller.Logged("SERIOUS ERROR : Reload_Encrypted_File_From_Best_Cache undefined case = 43"));
  controller.lines.clear();
  EXPECT_FALSE(registry.Reload_Encrypted_File_From_Best_Cache(44));
  // Kind 44 also answers false, but silently. The log was cleared just before, so any line here
  // would come from this reload.
  EXPECT_TRUE(controller.lines.empty());
}

TEST_F(Content_Files, DiskDateIsTheCreationDateOfTheFileRead) {
  Write(Bundle_File("FeatureManager.xml.rc4"), Enciphered(Feature_File("dated"), true));
  std::uint32_t encoding = 0;
  std::optional<fnd::Date> date;
  ASSERT_TRUE(registry.Load_Encrypted_File_From_Best_Cache(28, &encoding, &date));
  // Needed before the comparison below, because two empty optionals compare equal and would pass
  // without any date having been read.
  ASSERT_TRUE(date);
  EXPECT_EQ(date, Update_Manager_Registry::Get_File_Date(Bundle_File("FeatureManager.xml.rc4")));
  ASSERT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(28));
  EXPECT_EQ(registry.Get_Feature_Disk_File_Creation_Date(), date);
  // A folder has no file date, so the lookup answers nothing for the resources folder.
  EXPECT_FALSE(Update_Manager_Registry::Get_File_Date(bundle.Resources()));
}

// Once a tree is in force, a bad copy makes the reload answer false and changes neither the
// queried value nor the slot's lastupdate_Str. The bad copies go to the override area, where an
// rc4 file outranks the bundle's good one and so is the copy read.
TEST_F(Content_Files, DamagedOrRefusedCopiesLeaveThePreviousTreeInForce) {
  Write(Bundle_File("FeatureManager.xml.rc4"), Enciphered(Feature_File("bundle default"), true));
  ASSERT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(28));
  const auto slot_Before = registry.Get_Content_Slot(Content_Slot_Id::FeatureManager).lastupdate_Str;

  struct Case {
    const char* what;
    std::string stored;
    // The lines expected at the very end of the log, in order; an empty list skips that check.
    std::vector<std::string> lines;
  };
  const std::string banner = "================================================================";
  const Case cases[] = {
      {"enciphered with another password",
       fnd::stringOf(*sal::Encrypt_ARC4_With_Password(fnd::bytesOf(Feature_File("x")), "another password", true)),
       {banner, "Reload_Cached_FeatureManager_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML (poosibly bad decryption)",
        banner}},
      {"refused by the structural tests",
       Enciphered("<fm><group><feature id=\"WiMax\"><setting id=\"WiMaxAdapterName\">A</setting></feature></group></fm>", true),
       {banner, "Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName'  =  FAILED ", banner}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Override_File("FeatureManager.xml.rc4"), c.stored);
    controller.lines.clear();
    EXPECT_FALSE(registry.Reload_Encrypted_File_From_Best_Cache(28));
    // The frame's lines close the log (the XML reader may add lines of its own before them).
    if (!c.lines.empty()) {
      // Guards the iterator arithmetic below: with fewer lines than expected, end() minus the size
      // would point before the start of the vector.
      ASSERT_GE(controller.lines.size(), c.lines.size());
      EXPECT_EQ(std::vector<std::string>(controller.lines.end() - c.lines.size(), controller.lines.end()), c.lines);
    }
    EXPECT_EQ(registry.Get_Feature(kPhone_Path), "bundle default");
    EXPECT_EQ(registry.Get_Content_Slot(Content_Slot_Id::FeatureManager).lastupdate_Str, slot_Before);
  }
  // These two lines belong to the empty file. They can be checked after the loop only because that
  // case comes last and the log was cleared when it began.
  EXPECT_TRUE(controller.Logged("SERIOUS ERROR : File not encrypted correctly ? : " + Override_File("FeatureManager.xml.rc4")));
  EXPECT_TRUE(controller.Logged("Reload_Cached_FeatureManager_File : New Install? No cached input data found to use"));
}

// The counterpart of the test above: with no earlier tree to keep, a refused override copy is
// logged and the bundle's copy is then taken, so the reload answers true.
TEST_F(Content_Files, ARefusedDeliveryWithNothingAcceptedYetFallsBackToTheBundlesCopy) {
  Write(Bundle_File("FeatureManager.xml.rc4"), Enciphered(Feature_File("bundle default"), true));
  const std::string banner = "================================================================";
  struct Case {
    const char* what;
    std::string stored;
    std::string line;
  };
  const Case cases[] = {
      {"damaged", Enciphered("<fm><group>", true),
       "Reload_Cached_FeatureManager_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML (poosibly bad decryption)"},
      {"refused", Enciphered("<fm><group><feature id=\"Other\"/></group></fm>", true),
       "Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName'  =  FAILED "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new registry per case keeps the "nothing accepted yet" condition; a shared one would hold
    // the tree accepted in the first case.
    Update_Manager_Registry fresh;
    fresh.Setup_Update_Manager_Registry(&owner);
    Write(Override_File("FeatureManager.xml.rc4"), c.stored);
    controller.lines.clear();
    EXPECT_TRUE(fresh.Reload_Encrypted_File_From_Best_Cache(28));
    EXPECT_TRUE(controller.Logged(c.line));
    EXPECT_EQ(fresh.Get_Feature(kPhone_Path), "bundle default");
  }
  // A bundle copy that is itself refused gives nothing.
  Write(Bundle_File("FeatureManager.xml.rc4"), Enciphered("<nothing/>", true));
  // The override area still holds the refused copy from the last case, so both places now offer
  // only documents that fail, and this new registry has no tree to answer from.
  Update_Manager_Registry fresh;
  fresh.Setup_Update_Manager_Registry(&owner);
  EXPECT_FALSE(fresh.Reload_Encrypted_File_From_Best_Cache(28));
  EXPECT_FALSE(fresh.Get_Feature(kPhone_Path));
}

// One acceptable document per content kind and a query its accessor family answers from it.
struct Kind_Case {
  Supported_File_Enum kind;
  const char* document;
  std::function<std::optional<std::string>(const Update_Manager_Registry&)> query;
  const char* answer;
};

TEST_F(Content_Files, ReloadByKindReachesTheKindsParserAndAccessors) {
  // The paths also show how loosely queries match. "eons ::lacupper" finds 77 although eonsentry
  // lies between, a path ending at the setting answers the text of its value child, and "wifi"
  // matches the owner written "WiFi".
  const Kind_Case cases[] = {
      {28, "<fm><group><feature id=\"HelpAbout\"><setting id=\"SupportPhoneNumber\"><value>555</value></setting></feature></group></fm>",
       [](const auto& r) { return r.Get_Feature("fm ::group ::feature :>id :=HelpAbout ::setting"); }, "555"},
      {29, "<gprs lastupdate=\"d\"><network id=\"1\"><apn>apn.one</apn></network></gprs>",
       [](const auto& r) { return r.Get_Gprs_Feature("gprs ::network :>id :=1 ::apn"); }, "apn.one"},
      {30, "<profiles lastupdate=\"d\"><profile type=\"WIMAX\" name=\"Tarvel 4G\"><network><centerfrequency>1</centerfrequency></network></profile></profiles>",
       [](const auto& r) { return r.Get_Wimax_Feature("profiles ::profile :>name :=Tarvel 4G ::centerfrequency"); }, "1"},
      {31, "<eons><eonsentry><lacupper>77</lacupper></eonsentry></eons>",
       [](const auto& r) { return r.Get_Eons_Sim("eons ::lacupper"); }, "77"},
      {32, "<profiles><technology type=\"Other\"><profile name=\"Other Connections\">generic</profile></technology></profiles>",
       [](const auto& r) { return r.Get_Profile("profiles ::profile"); }, "generic"},
      {33, "<fm><group><feature id=\"Update\"><setting id=\"LastUpdateTime\"><value>when</value></setting></feature></group></fm>",
       [](const auto& r) { return r.Get_Settings_Feature("fm ::group ::feature :>id :=Update ::setting ::value"); }, "when"},
      {34, "<networks lastupdate=\"d\"><group owner=\"WiFi\">wifi</group></networks>",
       [](const auto& r) { return r.Get_Carrier_Feature("networks ::group :>owner :=wifi"); }, "wifi"},
  };
  for (const Kind_Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Write(Bundle_File(*Update_Manager_Registry::Get_File_Name_Of_Kind(c.kind)), c.document);
    // Asked before the reload to show that the answer afterwards comes from this kind's file and
    // not from a tree another kind loaded earlier in the loop.
    EXPECT_FALSE(c.query(registry));
    EXPECT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(c.kind));
    EXPECT_EQ(c.query(registry), c.answer);
  }
  // The launch list is read by the drawer lookups, the extra file by nothing in this build.
  Write(Bundle_File("Applications.xml"), "<profiles lastupdate=\"d\"><profile type=\"Applications\">a</profile></profiles>");
  EXPECT_TRUE(registry.Reload_Encrypted_File_From_Best_Cache(35));
  EXPECT_TRUE(registry.Get_Content_Slot(Content_Slot_Id::Applications_Launch).tree);
  Write(Bundle_File("Nonexistantfile_XML_Extras.xml"), "<extras>e</extras>");
  // The file is present, yet the reload answers false and logs that this kind has no parser here,
  // so its accessor stays without an answer.
  EXPECT_FALSE(registry.Reload_Encrypted_File_From_Best_Cache(36));
  EXPECT_TRUE(controller.Logged(
      "ERROR in XML LOAD **************** : Reload_Extra_Xml_Goodies_File_From_RAM is project specific and NOT DEFINED !!"));
  EXPECT_FALSE(registry.Get_Extra_Xml_Goodies("extras"));
}

// Known kinds are 1 to 18, 26 and 40 to 43; for them both calls answer true although "data" is no
// document and no file was written. Kind 43 is thus confirmed here while the encrypted reload
// refuses it. Content kinds such as 28 answer false, having neither a usable document nor a file.
TEST_F(Content_Files, KindsWithoutAParserAreConfirmedOnlyWhenTheyAreKnown) {
  for (int kind = 0; kind <= 46; ++kind) {
    SCOPED_TRACE(kind);
    const bool known = (kind >= 1 && kind <= 18) || kind == 26 || (kind >= 40 && kind <= 43);
    EXPECT_EQ(registry.Reload_Supported_File_From_RAM(kind, fnd::bytesOf("data"), true), known);
    EXPECT_EQ(registry.Reload_Supported_File_From_Best_Location(kind), known);
  }
}

// Each accessor reports the missing tree as an empty result, so callers can query before any
// reload has succeeded.
TEST_F(Content_Files, AccessorsAnswerNothingBeforeAFileIsAccepted) {
  EXPECT_FALSE(registry.Get_Feature("fm"));
  EXPECT_FALSE(registry.Get_Feature_XML("fm"));
  EXPECT_FALSE(registry.Get_Feature_Node("fm"));
  EXPECT_FALSE(registry.Get_Feature_Disk_File_Creation_Date());
  EXPECT_FALSE(registry.Get_Content_Slot(Content_Slot_Id::FeatureManager).needs_Release);
}

}  // namespace
