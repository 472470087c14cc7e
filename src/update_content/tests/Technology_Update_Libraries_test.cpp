// The ten technology update libraries: each reads its own reply shape (top element, service group,
// numbering, detail element, archives) with its own log lines, and refuses the others' replies.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/Strings.h"
#include "sim/ccs/CCS_Server_Scenario.h"
#include "update_content/libraries/Application_Packages_Library.h"
#include "update_content/libraries/Broadband_Networks_Update_Library.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"
#include "update_content/libraries/Common_Items_Library.h"
#include "update_content/libraries/Feature_File_Updates_Library.h"
#include "update_content/libraries/Modem_Image_Library.h"
#include "update_content/libraries/PRL_Update_Library.h"
#include "update_content/libraries/Preferred_Networks_Update_Library.h"
#include "update_content/libraries/Tidewell_Update_Library.h"
#include "update_content/libraries/Voip_Update_Library.h"
#include "update_content/libraries/Wimax_Profiles_Update_Library.h"
#include "update_content/tests/support/Content_Test_Support.h"
#include "update_content/tests/support/Library_Test_Support.h"

using namespace update_content;
using content_test::File;
using content_test::Parse_Reply;

namespace {

using Maker = std::function<std::unique_ptr<Technology_Update_Library>()>;
// Turns a library class into a factory, so that a table row can name the class and each pass of a
// loop gets a fresh library.
template <class Class>
Maker Make() {
  return [] { return std::make_unique<Class>(); };
}

// The controller is a member of the fixture, so it outlives the libraries that a test creates. It
// collects lines for the whole test, which is why the loops clear it before checking a new reply.
class Technology_Libraries : public ::testing::Test {
 protected:
  content_test::Recording_Controller controller;
};

// One "files" element of the given group holding three files.
std::string Files_Reply(const std::string& group, const std::string& attributes = {}) {
  // The attributes are appended directly after the closing quote of the id, so the caller's text
  // has to begin with a space. Only the first file carries a date, which lets a test see where a
  // package date was taken from.
  return "<files id=\"" + group + "\"" + attributes + "><desc>Group text</desc>" + File("u1", "<lastupdate>F1</lastupdate>") +
         File("u2") + File("u3") + "</files>";
}

TEST_F(Technology_Libraries, FilesLibrariesNumberTheirOneGroupsFilesFromOne) {
  struct Case {
    Maker make;
    // The log uses both names: the group stands in quotes in the lines about finding a section,
    // the prefix opens the lines about queuing and parsing.
    const char* group;
    const char* prefix;
  };
  const Case cases[] = {
      {Make<Preferred_Networks_Update_Library>(), "PrefNets", "Preferred Networks"},
      {Make<Broadband_Networks_Update_Library>(), "GPRS", "Broadband Networks"},
      {Make<Feature_File_Updates_Library>(), "FeatureManager", "Feature Manager"},
      {Make<Wimax_Profiles_Update_Library>(), "WiMax", "Wimax Profiles"},
  };
  for (const Case& c : cases) {
    controller.lines.clear();
    auto library = c.make();
    // The group id is matched in any case and becomes every item's package identifier as written.
    const std::string written = fnd::lowercased(c.group);
    const content_test::Parsed_Reply parsed =
        Parse_Reply(*library, Files_Reply(written, " lastupdate=\"\" silent=\"yes\" os=\"mac\""));
    // In each pair the first number is the package and the second the file within it, so three
    // files of one group become three packages of one file each.
    EXPECT_EQ(parsed.Numbers(), "1/0 2/0 3/0") << c.group;
    EXPECT_TRUE(parsed.success);
    ASSERT_EQ(parsed.items.size(), 3u) << c.group;
    // What the group says applies to each of its items: its description and its silent attribute
    // are repeated in all three, although the files themselves state neither.
    for (const Standard_Item_Contents& item : parsed.items) {
      EXPECT_EQ(item.package_Identifier, written);
      EXPECT_EQ(item.package_Last_Update, "F1");  // the first file's date, without a line
      EXPECT_TRUE(item.package_Is_All_Silent);
      EXPECT_EQ(item.package_User_Description["short_Description_01"].toString(), "Group text");
    }
    // The log spells the group as the library does, even though the reply wrote it in lower case.
    // This line quotes the remote element as XML, the queued line only its text.
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : '") + c.group + "' Update found : URL = <remote>u2</remote>"));
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : ") + c.prefix + " queued --> : u3"));
    for (const std::string& line : controller.lines) EXPECT_EQ(line.find("lacked"), std::string::npos) << line;
    EXPECT_TRUE(library->Item_Paths());

    // Refused: a files element for another system, an updategroup reply, another group.
    for (const std::string& reply : {Files_Reply(c.group, " os=\"win\""),
                                     "<updategroup id=\"" + std::string(c.group) + "\">" + Files_Reply(c.group) + "</updategroup>",
                                     Files_Reply("Other")}) {
      controller.lines.clear();
      // The three replies fail for different reasons but look alike to the caller: no list, and
      // one line saying that the section is missing. A matching files element inside an
      // updategroup does not count, because it is not where this library looks.
      EXPECT_FALSE(Parse_Reply(*library, reply).list) << reply;
      EXPECT_TRUE(controller.Logged(std::string("CCS XML : Reply has no '") + c.group + "' section")) << reply;
    }
    // A file without remote: its two lines with the library's words.
    controller.lines.clear();
    // Here the section itself is found and its file is the problem, so the log holds two lines
    // about parsing in place of the one about a missing section.
    EXPECT_FALSE(Parse_Reply(*library, "<files id=\"" + std::string(c.group) + "\"><file/></files>").list);
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : ") + c.prefix + " was unparsable : no 'remote' section : <file/>"));
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : ") + c.prefix + " was unparsable : invalid '" + c.group +
                                  "' file section"));
  }
}

TEST_F(Technology_Libraries, TheSoftwareLibraryTakesTheFirstFileAndDescribesThePackageByIt) {
  Application_Packages_Library library;
  const content_test::Parsed_Reply parsed = Parse_Reply(
      library, "<files id=\"Software\" lastupdate=\"G\" silent=\"yes\">" + std::string("<file/>") +
                   File("u1", "<lastupdate>F1</lastupdate>", "id=\"pkg\\\\one\" silent=\"yes\"") + File("u2") + File("u3") +
                   "</files>");
  // The file without remote comes first: it makes every later file unusable.
  EXPECT_FALSE(parsed.list);
  controller.lines.clear();
  // The same files without the broken one in front. Only the first is taken, and the package is
  // described by that file and not by its group: the date is F1 and not G, and it is silent
  // although the group says no.
  const content_test::Parsed_Reply good = Parse_Reply(
      library, "<files id=\"Software\" lastupdate=\"G\" silent=\"no\">" +
                   File("u1", "<lastupdate>F1</lastupdate>", "id=\"pkg\\\\one\" silent=\"yes\"") + File("u2") + File("u3") +
                   "</files>");
  ASSERT_EQ(good.items.size(), 1u);
  // Unlike the other libraries, this one starts its package number at zero.
  EXPECT_EQ(good.Numbers(), "0/0");
  EXPECT_TRUE(good.success);
  const Standard_Item_Contents& item = good.items[0];
  // The package identifier keeps the id as written, with two backslashes after C++ unescapes the
  // literal. The item identifier is a cleaned form in which the pair has become one forward slash.
  EXPECT_EQ(item.package_Identifier, "pkg\\\\one");
  EXPECT_EQ(item.identifier, "pkg/one");
  EXPECT_EQ(item.package_Last_Update, "F1");
  EXPECT_TRUE(item.package_Is_All_Silent);
  EXPECT_TRUE(controller.Logged("CCS XML : Software Update found : URL = <remote>u1</remote>"));
  EXPECT_TRUE(controller.Logged("CCS XML : Software Update queued --> : u1"));
  // Reading stops after the first usable file: the second one is not even reported as found.
  EXPECT_FALSE(controller.Logged("CCS XML : Software Update found : URL = <remote>u2</remote>"));
  // The update client does not ask this library for paths or statuses.
  EXPECT_FALSE(library.Item_Paths());
}

TEST_F(Technology_Libraries, UpdategroupLibrariesNumberPackagesTheirOwnWay) {
  // Three groups drive the numbering: a dated one with two files, an undated one with two, and a
  // dated one with a single file.
  const std::string two_Groups = "<files lastupdate=\"D\">" + File("u1") + File("u2") + "</files><files>" + File("u3") + File("u4") +
                                 "</files><files lastupdate=\"E\">" + File("u5") + "</files>";
  struct Case {
    Maker make;
    const char* group;
    const char* prefix;
    const char* numbers;
    std::string lacked;
  };
  // The package number rises after each file that is a package of its own, and once more after
  // each group. The last three libraries therefore give 1, 2, then 4, 5, then 7. The first two
  // keep a dated group together as one package, 1/0 and 1/1, and split the undated one into 2 and
  // 3; the two steps that follow lead to 5.
  const Case cases[] = {
      {Make<Common_Items_Library>(), "GeneralUpdates", "General Update", "1/0 1/1 2/0 3/0 5/0",
       "CCS XML : General Update lacked date on files grouping! Will use discrete item data instead and make items atomic for "
       "safety."},
      {Make<Voip_Update_Library>(), "VoIP", "VOIP Update", "1/0 1/1 2/0 3/0 5/0",
       "CCS XML : VOIP Update is lacking date on files entire hierarchy grouping, so assuming this technology has single file "
       "entities only, and treating each file as an independant update choice."},
      {Make<Tidewell_Update_Library>(), "Tidewell", "Tidewell Update", "1/0 2/0 4/0 5/0 7/0", ""},
      {Make<Modem_Image_Library>(), "Firmware", "Firmware Update", "1/0 2/0 4/0 5/0 7/0", ""},
      {Make<PRL_Update_Library>(), "PRL", "PRL Update", "1/0 2/0 4/0 5/0 7/0", ""},
  };
  for (const Case& c : cases) {
    controller.lines.clear();
    auto library = c.make();
    const content_test::Parsed_Reply parsed =
        Parse_Reply(*library, "<updategroup id=\"" + std::string(c.group) + "\">" + two_Groups + "</updategroup>");
    EXPECT_EQ(parsed.Numbers(), c.numbers) << c.group;
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : '") + c.group + "' Update found : URL = <remote>u5</remote>"));
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : ") + c.prefix + " queued --> : u5"));
    // The complaint comes once for the undated group, not once for each of its two files.
    if (!c.lacked.empty()) EXPECT_EQ(controller.Count(c.lacked), 1) << c.group;
    // The libraries that number each file separately have no use for a group date and must not
    // complain. The shorter word lack matches both wordings in the table, lacked and lacking.
    for (const std::string& line : controller.lines)
      if (c.lacked.empty()) EXPECT_EQ(line.find("lack"), std::string::npos) << line;
    // A files reply of the same group is not theirs.
    controller.lines.clear();
    EXPECT_FALSE(Parse_Reply(*library, Files_Reply(c.group)).list);
    EXPECT_TRUE(controller.Logged(std::string("CCS XML : Reply has no '") + c.group + "' section"));
  }
}

TEST_F(Technology_Libraries, AFirmwareElementDescribesThePackageAndPlacesItsFiles) {
  Modem_Image_Library library;
  // The element is recognised in upper case too, and just three of its children are kept; extra is
  // dropped. The group's own description gives way to that of the first file.
  const content_test::Parsed_Reply parsed = Parse_Reply(
      library, "<updategroup id=\"Firmware\"><files lastupdate=\"G\"><desc>ignored</desc>"
               "<FIRMWARE><manufacturer>M</manufacturer><model>X</model><newrevision>2.0b</newrevision><extra>e</extra></FIRMWARE>" +
                   File("u1", "<desc>Image one</desc><exepath>fw\\one.bin</exepath><lastupdate>2009-05-01 10:00:00.0</lastupdate>") +
                   File("u2", "<desc>Image two</desc><local>any/two.ZIP</local><lastupdate>2009-05-02</lastupdate>") +
                   "</files></updategroup>");
  ASSERT_EQ(parsed.items.size(), 2u);
  EXPECT_EQ(parsed.Numbers(), "1/0 2/0");
  const fnd::Value expected = fnd::Value::dictionaryOf({{"manufacturer", fnd::Value("M")},
                                                        {"model", fnd::Value("X")},
                                                        {"newrevision", fnd::Value("2.0b")},
                                                        {"technology_Type_01", fnd::Value("Firmware")},
                                                        {"short_Description_01", fnd::Value("Image one")}});
  // The second item has a description of its own, but the package is described once, so both items
  // must hold the same dictionary.
  for (const Standard_Item_Contents& item : parsed.items) EXPECT_EQ(item.package_User_Description, expected);
  // The folder is built from maker, model, revision and the file's own date, joined by double
  // underscores; only the last part of the file's path is kept. Characters that do not suit a
  // folder name are replaced: 2.0b becomes 2_0b, and 10:00:00.0 in the date becomes 10-00-00-0.
  // Because each file has its own date, the two images land in different folders.
  EXPECT_EQ(parsed.items[0].path_Local_Finish, "Firmware/M__X__2_0b__2009-05-01_10-00-00-0/one.bin");
  EXPECT_EQ(parsed.items[1].path_Local_Finish, "Firmware/M__X__2_0b__2009-05-02/two.ZIP");
  EXPECT_EQ(parsed.items[0].package_Last_Update, "G");
}

TEST_F(Technology_Libraries, AFirmwareElementWithoutDetailsLeavesThePathsAlone) {
  Modem_Image_Library library;
  // The element is present but has none of the children that the library reads. The path then
  // stays as the file gives it, and the description is an empty dictionary, without even the
  // file's text.
  const content_test::Parsed_Reply parsed = Parse_Reply(
      library, "<updategroup id=\"Firmware\"><files><firmware><vendor>M</vendor></firmware>" +
                   File("u1", "<desc>d</desc><local>keep/me.bin</local>") + "</files></updategroup>");
  ASSERT_EQ(parsed.items.size(), 1u);
  EXPECT_EQ(parsed.items[0].path_Local_Finish, "keep/me.bin");
  EXPECT_TRUE(parsed.items[0].package_User_Description.isDictionary());
  EXPECT_EQ(parsed.items[0].package_User_Description.size(), 0u);
}

TEST_F(Technology_Libraries, FirmwareArchivesAreUnpacked) {
  struct Case {
    const char* attributes;
    const char* exe;
    int action;
  };
  // For firmware the last extension decides first: zip, gzip or rar in any case gives 2, even
  // where the attribute says no. Without such an extension the attribute counts, so image.bin with
  // no gives 1. In image.zip.bin the archive extension is not the last one, which leaves 0.
  const Case cases[] = {
      {"", "image.ZIP", 2},          {"compressed=\"no\"", "image.zip", 2}, {"compressed=\"yes\"", "image.zip", 2},
      {"", "image.GZip", 2},         {"", "image.rar", 2},                  {"compressed=\"no\"", "image.bin", 1},
      {"", "image.zip.bin", 0},      {"", "", 0},
  };
  for (const Case& c : cases) {
    Modem_Image_Library firmware;
    // A row without a program name leaves the element out altogether instead of sending an empty
    // one.
    const std::string exe = *c.exe ? std::string("<exepath>") + c.exe + "</exepath>" : std::string();
    const std::string reply = "<updategroup id=\"Firmware\"><files>" + File("u", exe, c.attributes) + "</files></updategroup>";
    const content_test::Parsed_Reply parsed = Parse_Reply(firmware, reply);
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(parsed.items[0].decompression_Action, c.action) << c.attributes << " " << c.exe;
    // Only the firmware library unpacks by name.
    Tidewell_Update_Library tidewell;
    std::string other = reply;
    // Firmware occurs once in the reply, as the group id, so this turns the same reply into one
    // that the Tidewell library accepts.
    other.replace(other.find("Firmware"), 8, "Tidewell");
    const content_test::Parsed_Reply plain = Parse_Reply(tidewell, other);
    ASSERT_EQ(plain.items.size(), 1u);
    // For this library the attribute alone decides: 2 for yes, 1 for no and 0 without it, whatever
    // the file is called.
    EXPECT_EQ(plain.items[0].decompression_Action, std::string(c.attributes).find("yes") != std::string::npos ? 2
                                                   : std::string(c.attributes).find("no") != std::string::npos  ? 1
                                                                                                                 : 0);
  }
}

TEST_F(Technology_Libraries, APrlElementPlacesFilesBelowPrl) {
  PRL_Update_Library library;
  const content_test::Parsed_Reply parsed =
      Parse_Reply(library, "<updategroup id=\"PRL\"><files><prl><manufacturer>M</manufacturer><model>X</model></prl>" +
                               File("u", "<local>PRL\\list.prl</local>") + "</files></updategroup>");
  ASSERT_EQ(parsed.items.size(), 1u);
  // The given folder is dropped and only list.prl is kept, so PRL is not doubled. Revision and
  // date are absent from the reply, and the folder name simply ends after the model.
  EXPECT_EQ(parsed.items[0].path_Local_Finish, "PRL/M__X/list.prl");
  EXPECT_EQ(parsed.items[0].package_User_Description["technology_Type_01"].toString(), "PRL");
  // Neither the group nor the file has a description here, so the key is left out instead of being
  // stored without text.
  EXPECT_FALSE(parsed.items[0].package_User_Description.contains("short_Description_01"));
}

TEST_F(Technology_Libraries, EachLibraryReadsItsOwnAnswerOfTheSimulatedServerAndNoOther) {
  sim::ccs::CCS_Server_Scenario scenario;
  // Pairs the id under which the server knows a service with the technology number that selects
  // the library. Ids such as APNSettings and TWData are not the group names that the libraries
  // look for, so the server has to translate them in its answers.
  const std::pair<const char*, int> services[] = {{"PrefNets", 1},  {"Software", 2}, {"APNSettings", 5}, {"GeneralUpdates", 7},
                                                  {"TWData", 9},    {"FeatureManager", 11}, {"Firmware", 13}, {"VoIP", 18},
                                                  {"PRL", 19},      {"WIMAX", 20}};
  for (const auto& [id, technology] : services) {
    sim::ccs::CCS_Service service;
    service.id = id;
    service.last_Update = "2026-01-03 08:00:00.000";
    // Only these two technologies have a detail element, from which the folder checked at the end
    // is built.
    if (technology == 13 || technology == 19) service.detail = {{"manufacturer", "Ostrowave"}, {"model", "U300"}};
    // Two offers for each service make the software library stand out, since it takes one file
    // where the others take both.
    for (const char* name : {"one.bin", "two.bin"}) {
      sim::ccs::CCS_Offer offer;
      offer.name = name;
      offer.payload = fnd::bytesOf("payload");
      offer.description = std::string("File ") + name;
      offer.exe_Path = name;
      service.offers.push_back(offer);
    }
    scenario.services.push_back(service);
  }
  for (const auto& [id, technology] : services) {
    const std::optional<std::string> answer = sim::ccs::Service_Answer_Document(scenario, id, "https://127.0.0.1:4443");
    ASSERT_TRUE(answer) << id;
    for (const auto& [other_Id, other_Technology] : services) {
      // The empty list of exceptions makes the test independent of which libraries this build
      // leaves out. The factory returns the general library type, so the cast also checks that the
      // object is one of this family, which Parse_Reply needs.
      const std::shared_ptr<update_client::Update_Library> made = Built_In_Update_Libraries::Make_Except(other_Technology, {});
      auto* library = dynamic_cast<Technology_Update_Library*>(made.get());
      ASSERT_TRUE(library) << other_Id;
      const content_test::Parsed_Reply parsed = Parse_Reply(*library, *answer);
      // A library must get nothing from another technology's answer. From its own it gets both
      // files, or just one in the case of software.
      const std::size_t expected = other_Technology != technology ? 0 : technology == 2 ? 1 : 2;
      EXPECT_EQ(parsed.items.size(), expected) << id << " read by " << other_Id;
      // The files name no date of their own: the folder has maker and model only.
      if (expected && (technology == 13 || technology == 19))
        EXPECT_EQ(parsed.items[0].path_Local_Finish,
                  std::string(technology == 13 ? "Firmware" : "PRL") + "/Ostrowave__U300/one.bin");
    }
  }
}

TEST_F(Technology_Libraries, EachFileKeepsTheDigestItsReplyAnnounces) {
  // The letter c is a valid hexadecimal digit that has an upper case form, so the same digest can
  // also test the folding to lower case.
  const std::string digest(64, 'c');
  struct Case {
    const char* name;
    std::string inner;
    // No value means that the reply announced no digest. That differs from a digest that is
    // present but unusable, which must stay visible to whoever compares it.
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"no digest", "", std::nullopt},
      {"a digest", "<sha256>" + digest + "</sha256>", digest},
      {"upper case with white space", "<sha256>\n  " + std::string(64, 'C') + " </sha256>", digest},
      // Kept as it stands, so that no payload matches it.
      {"an empty digest", "<sha256></sha256>", std::string()},
      {"not a digest", "<sha256>xyz</sha256>", std::string("xyz")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Voip_Update_Library voip;
    const content_test::Parsed_Reply parsed =
        Parse_Reply(voip, "<updategroup id=\"VoIP\"><files lastupdate=\"D\">" + File("f1", c.inner) + "</files></updategroup>");
    ASSERT_TRUE(parsed.list);
    EXPECT_EQ(parsed.list->Get_Item_Expected_Sha256(0), c.kept);
    // An index past the end of the list gives no value instead of failing.
    EXPECT_EQ(parsed.list->Get_Item_Expected_Sha256(1), std::nullopt);  // no such file
    // The list's copy reads the same items.
    EXPECT_EQ(parsed.list->mutableCopyWithZone()->Get_Item_Expected_Sha256(0), c.kept);
  }
}

TEST_F(Technology_Libraries, AReplyWithBothTopElementsIsReadByEachLibraryByItsOwn) {
  // The document's first element holds both: each library looks only among the children of the tree given.
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(
      "<reply><updategroup id=\"VoIP\"><files lastupdate=\"D\">" + File("g1") + File("g2") + "</files></updategroup>" +
      "<files id=\"VoIP\">" + File("f1") + "</files></reply>");
  Voip_Update_Library voip;
  const update_content::Technology_Library_Shape shape = Wimax_Profiles_Update_Library::Shape();
  EXPECT_EQ(std::string(shape.service_Group), "WiMax");
  bool success = false;
  // Calls the library directly, as Parse_Reply is not needed for a tree built by hand. The first
  // child of the tree is the reply element, whose children are the two competing sections.
  const auto grouped = voip.Preflight_Download_Request_For_GUI_Validity(tree->GetFirstChild(), "VoIP", 18, {}, &success);
  ASSERT_TRUE(grouped);
  EXPECT_EQ(grouped->Get_List_Of_Urls().size(), 2u);
  // A files library of the same group reads the files element only.
  class Files_Voip : public Technology_Update_Library {
   public:
    // The shape has to be ready before the base class is constructed, so a lambda called in the
    // initializer builds it. It borrows the WiMax shape, which reads files elements, and changes
    // only the group.
    Files_Voip() : Technology_Update_Library([] {
        Technology_Library_Shape s = Wimax_Profiles_Update_Library::Shape();
        s.service_Group = "VoIP";
        return s;
      }()) {}
  } files_Voip;
  const auto single = files_Voip.Preflight_Download_Request_For_GUI_Validity(tree->GetFirstChild(), "VoIP", 18, {}, &success);
  ASSERT_TRUE(single);
  // One file proves that the two files of the updategroup were not read, although that element has
  // the same group id and comes first.
  ASSERT_EQ(single->Get_List_Of_Urls().size(), 1u);
  EXPECT_EQ(*single->Get_List_Of_Urls()[0]->Get_Url_List_Item(), "f1");
}

TEST(Built_In_Update_Libraries, EveryTechnologyWithALibraryHasItsClassUnlessLeftOut) {
  // The range also covers numbers that have no library, for which the factory must return nothing.
  for (update_client::Update_Technology_Type technology = 0; technology <= 22; ++technology) {
    const bool has = update_client::Technology_Has_Update_Library(technology);
    EXPECT_EQ(static_cast<bool>(Built_In_Update_Libraries::Make_Except(technology, {})), has) << technology;
    if (has) {
      const auto info = update_client::Get_Update_Technology_Info(technology);
      // The check has to stop the test here, because the next line reads through the optional
      // value and compares the class name stored in it.
      ASSERT_TRUE(info && info->library_Class);
      EXPECT_EQ(Built_In_Update_Libraries::Class_Name(technology), info->library_Class) << technology;
    }
  }
  // The classes this build leaves out (AIRDECK_UPDATE_LIBRARIES_LEFT_OUT) are the only ones missing.
  for (update_client::Update_Technology_Type technology : {1u, 2u, 5u, 7u, 9u, 11u, 13u, 18u, 19u, 20u})
    EXPECT_EQ(static_cast<bool>(Built_In_Update_Libraries::Make(technology)),
              !Built_In_Update_Libraries::Left_Out().count(Built_In_Update_Libraries::Class_Name(technology)))
        << technology;
  // Leaving a class out affects its own technology alone: 7 loses its library, while 13 still gets
  // one under the same exclusion.
  EXPECT_FALSE(Built_In_Update_Libraries::Make_Except(7, {"Common_Items_Library"}));
  EXPECT_TRUE(Built_In_Update_Libraries::Make_Except(13, {"Common_Items_Library"}));
}

}  // namespace
