// The profiles file, the application launch list, the launch drawer's default entries and the
// record-to-dictionary conversion.
#include <gtest/gtest.h>

#include "support/Content_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"

using namespace update_content;

namespace {

// Wraps the text as the optional bytes that the reload methods take; the result always holds a
// value.
std::optional<fnd::Bytes> Data(const std::string& text) { return fnd::bytesOf(text); }

// Three places are tried in a fixed order: the dial-up number of the CDMA profile, the realm of
// the WiMax profile named Ostro, then the mere presence of the Other Connections profile. The
// first that answers supplies the slot's update key, and if none does the file is refused.
TEST(Profiles_File, ProbesInOrder) {
  struct Case {
    const char* what;
    std::string technologies;
    // No value means that the file must be refused; a value is the key that the profiles slot must
    // hold after loading.
    std::optional<std::string> key;
    std::string line;
  };
  const std::string cdma =
      "<technology type=\"CDMA\"><profile name=\"Mobile Broadband\"><Specific><dialupnumber>#777</dialupnumber></Specific></profile></technology>";
  const std::string wimax =
      "<technology type=\"WiMax\"><profile name=\"Ostro\"><Specific><identity><realm>ostro.example</realm></identity></Specific></profile></technology>";
  const std::string other = "<technology type=\"Other\"><profile name=\"Other Connections\"><Specific/></profile></technology>";
  const std::string refusal =
      "Get profiles -> technology : type : WiMax > profile : name : Ostro > Specific > identity > realm =  FAILED at last level";
  // The first two rows put the later probe's element ahead in the document, so they prove that the
  // probing order decides and not the document order. Both refused rows end with the same line
  // about the realm, because the log names that path when no probe has answered.
  const Case cases[] = {
      {"dial-up number first", wimax + cdma, "#777",
       "Get profiles -> technology : type : CDMA > profile : name : Mobile Broadband > Specific > dialupnumber = #777"},
      {"realm", other + wimax, "ostro.example",
       "Get profiles -> technology : type : WiMax > profile : name : Ostro > Specific > identity > realm = ostro.example"},
      {"only the other connections profile", other, "",
       "Get profiles -> technology : type : Other > profile : name : Other Connections > Generic : (is GENERIC 'empty' connection profile)"},
      {"WiMax profile of another name",
       "<technology type=\"WiMax\"><profile name=\"Tarvel\"><Specific><identity><realm>r</realm></identity></Specific></profile></technology>",
       std::nullopt, refusal},
      {"nothing usable", "<technology type=\"Applications\"><profile name=\"x\">y</profile></technology>", std::nullopt, refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The controller is not passed to the registry, yet it receives the registry's log lines. It
    // is declared first, so it exists before the registry and is destroyed after it.
    content_test::Recording_Controller controller;
    Update_Manager_Registry registry;
    EXPECT_EQ(registry.Reload_Profiles_File_From_RAM(Data("<profiles>" + c.technologies + "</profiles>"), std::nullopt),
              c.key.has_value());
    // Comparing the optional values covers both outcomes: after a refusal the slot of this fresh
    // registry must still have no key.
    EXPECT_EQ(registry.Get_Content_Slot(Content_Slot_Id::Profiles).lastupdate_Str, c.key);
    EXPECT_TRUE(controller.Logged(c.line));
    // A refusal is followed by an attempt to load the cached file, which this line in the log
    // shows.
    if (!c.key) {
      EXPECT_TRUE(controller.Logged("Reload_Cached_Profiles_File ..."));
    }
  }
}

TEST(Applications_Launch_File, NeedsADateAndAnApplicationsProfile) {
  struct Case {
    const char* what;
    std::string document;
    bool accepted;
  };
  // Each refused row lacks exactly one of the two requirements that the complete row meets, so
  // neither can make up for the other.
  const Case cases[] = {
      {"complete", "<profiles lastupdate=\"d\"><profile type=\"Applications\"><application name=\"a\"/></profile></profiles>", true},
      {"no date", "<profiles><profile type=\"Applications\"><application name=\"a\"/></profile></profiles>", false},
      {"no applications profile", "<profiles lastupdate=\"d\"><profile type=\"Other\"><application name=\"a\"/></profile></profiles>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    content_test::Recording_Controller controller;
    Update_Manager_Registry registry;
    EXPECT_EQ(registry.Reload_Applications_Launch_File_From_RAM(Data(c.document), std::nullopt), c.accepted);
    // Both kinds of refusal log the same line, so the log alone does not tell whether the date or
    // the profile was absent.
    EXPECT_TRUE(controller.Logged(c.accepted
                                      ? "Get 'networks' ->'group' id='owner' -> 'Applications_Launch' =  update date = d"
                                      : "Get 'networks' ->'group' id='owner' -> 'Applications_Launch' =  FAILED at last level"));
  }
}

// The Other Connections profile is there to get the file accepted: it satisfies the last probe,
// and without it the reload would be refused before any drawer entry could be looked up. The
// caller's entries become children of the Applications technology.
std::string Drawer_Profiles(const std::string& applications) {
  return "<profiles><technology type=\"Other\"><profile name=\"Other Connections\"><Specific/></profile></technology>"
         "<technology type=\"Applications\">" +
         applications + "</technology></profiles>";
}

// The name is used three times, as attribute, as field and inside params, so a test can tell from
// any of these fields which entry answered.
std::string Position_Entry(const std::string& position, const std::string& name) {
  return "<profile name=\"" + name + "\"><Specific><appbarpos>" + position + "</appbarpos><name>" + name +
         "</name><params>http://" + name + "/</params></Specific></profile>";
}

TEST(Drawer_Defaults, ByPositionAndByNameFromTheProfilesFile) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  // Before a profiles file is loaded the lookup gives an empty result instead of failing.
  EXPECT_FALSE(registry.Get_Drawer_Icon_Default_For_Position("1"));
  ASSERT_TRUE(registry.Reload_Profiles_File_From_RAM(
      Data(Drawer_Profiles(Position_Entry("1", "browser") + "<Profile><Specific><appbarpos>2</appbarpos><name>upper</name></Specific></Profile>" +
                           "<profile name=\"nospecific\"><other>x</other></profile>" + Position_Entry("3", "third") +
                           "<application name=\"Ember Hall\"><appbarpos>6</appbarpos><params>http://ember/$Latitude</params></application>")),
      std::nullopt));
  // Drops the lines logged while loading, so that the count below covers the lookup of position 3
  // alone.
  controller.lines.clear();

  auto third = registry.Get_Drawer_Icon_Default_For_Position("3");
  EXPECT_EQ(third["name"].toString(), "third");
  EXPECT_EQ(third["params"].toString(), "http://third/");
  EXPECT_EQ(third["appbarpos"].toString(), "3");
  // A profile without a Specific element is reported on the way.
  EXPECT_EQ(controller.Count("Bad XML : appbarpos element bad"), 1);

  // The entry for position 2 is written as Profile with a capital letter, so element names are
  // matched in any case.
  EXPECT_EQ(registry.Get_Drawer_Icon_Default_For_Position("2")["name"].toString(), "upper");
  // Positions are compared exactly, without trimming. Position 6 exists too, but on an application
  // element, which the search by position passes over in the profiles file.
  EXPECT_FALSE(registry.Get_Drawer_Icon_Default_For_Position(" 1"));
  EXPECT_FALSE(registry.Get_Drawer_Icon_Default_For_Position("6"));

  // The search by name is the counterpart: it finds application elements, ignoring case, and
  // passes over profiles, so browser is not found below. The fields come straight from the
  // element's children, and $Latitude is returned as written, not filled in.
  auto ember = registry.Get_Drawer_Icon_Default_For_Named_Feature("ember hall");
  EXPECT_EQ(ember["params"].toString(), "http://ember/$Latitude");
  EXPECT_FALSE(ember.contains("LocalizedProfileName"));
  EXPECT_FALSE(registry.Get_Drawer_Icon_Default_For_Named_Feature("browser"));
}

TEST(Drawer_Defaults, OnlyTheFirst2000ChildrenAreSearched) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  std::string entries;
  // The fillers are no profiles but still use up the limit: 1999 of them make the next entry child
  // 2000, the last one searched, and the one after it child 2001.
  for (int i = 0; i < 1999; ++i) entries += "<filler/>";
  entries += Position_Entry("last", "at2000") + Position_Entry("beyond", "at2001");
  ASSERT_TRUE(registry.Reload_Profiles_File_From_RAM(Data(Drawer_Profiles(entries)), std::nullopt));
  EXPECT_EQ(registry.Get_Drawer_Icon_Default_For_Position("last")["name"].toString(), "at2000");
  EXPECT_FALSE(registry.Get_Drawer_Icon_Default_For_Position("beyond"));
}

TEST(Drawer_Defaults, TheLaunchListAnswersOnlyInEditionsWithDiscreteDefaults) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  // Both files offer an entry for position 1, under different names, so the result shows which of
  // them answered.
  ASSERT_TRUE(registry.Reload_Profiles_File_From_RAM(Data(Drawer_Profiles(Position_Entry("1", "from-profiles"))), std::nullopt));
  ASSERT_TRUE(registry.Reload_Applications_Launch_File_From_RAM(
      Data("<profiles lastupdate=\"d\">"
           "<profile type=\"Applications\" name=\"Owner Name\"><application name=\"launch\"><appbarpos>1</appbarpos><path>/bin/x</path></application></profile>"
           "<application name=\"Ember Hall\"><appbarpos>6</appbarpos></application></profiles>"),
      std::nullopt));
  EXPECT_EQ(registry.Get_Drawer_Icon_Default_For_Position("1")["name"].toString(), "from-profiles");

  // The edition is asked at each lookup and not when the files are loaded: switching it now
  // changes the answer for the same position without a reload.
  controller.discrete_Launcher = true;
  auto entry = registry.Get_Drawer_Icon_Default_For_Position("1");
  EXPECT_EQ(entry["path"].toString(), "/bin/x");
  // An application inside a profile also gets that profile's name, under a key of its own. Its own
  // name attribute becomes the name field, since the element has no name child.
  EXPECT_EQ(entry["LocalizedProfileName"].toString(), "Owner Name");
  EXPECT_EQ(entry["name"].toString(), "launch");
  EXPECT_EQ(registry.Get_Drawer_Icon_Default_For_Named_Feature("Ember Hall")["appbarpos"].toString(), "6");
}

TEST(Drawer_Defaults, TheDiscreteLookupWithoutALaunchListSaysSo) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  // Calls the discrete lookup directly, so the edition switch plays no part. With no launch list
  // loaded it returns an empty result and logs the reason.
  EXPECT_FALSE(registry.Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Discrete("1", false));
  EXPECT_TRUE(controller.Logged(
      "note: DOES NOT HAVE APPLICATIONS to launch list xml (Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Discrete)"));
}

TEST(Drawer_Record, FieldsOfARecordWithAStrayTextChild) {
  content_test::Recording_Controller controller;
  auto record = app::XML_Scan::tree_With_Data(
      std::string("<Specific name=\"rec\"><a>1</a>stray text<b>2</b><a>3</a><empty/></Specific>"))->descendentNamed("Specific");
  ASSERT_TRUE(record);
  // Turns each child element into a field of the same name. The attributes of the record are not
  // read here, so its name is absent. The stray text is skipped with one line in the log, and the
  // fields after it are still taken.
  auto fields = Update_Manager_Registry::Create_Dictionary_From_App_Drawer_XML_Record(record);
  EXPECT_EQ(fields["a"].toString(), "3");  // a later field replaces an earlier one
  EXPECT_EQ(fields["b"].toString(), "2");
  EXPECT_EQ(fields["empty"].toString(), "");
  EXPECT_FALSE(fields.contains("name"));
  EXPECT_EQ(controller.Count("Bad XML : appbarpos element bad"), 1);

  auto owner = app::XML_Scan::tree_With_Data(std::string("<profile name=\"Owner\"/>"))->descendentNamed("profile");
  controller.lines.clear();
  // The newer conversion yields the child fields as well, and adds two attributes: the record's
  // own name, and the owner's name as LocalizedProfileName.
  auto owned = Update_Manager_Registry::Create_Dictionary_From_App_Drawer_XML_Record_Newer(record, owner);
  EXPECT_EQ(owned["LocalizedProfileName"].toString(), "Owner");
  EXPECT_EQ(owned["name"].toString(), "rec");
  EXPECT_EQ(owned["a"].toString(), "3");
}

}  // namespace
