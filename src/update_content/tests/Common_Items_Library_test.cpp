// The general-updates library: the usefulness test, the service-reply parser (package numbering,
// group values, the sticky refusal after a file without a remote URL, URL clean-up), the version
// gate and the item queries of the update client and the installer.
#include <gtest/gtest.h>

#include "sim/ccs/CCS_Server_Scenario.h"
#include "update_content/libraries/Common_Items_Library.h"
#include "update_content/tests/support/Content_Test_Support.h"
#include "update_content/tests/support/Library_Test_Support.h"

using content_test::File;
using content_test::Parse_Reply;
using update_content::Common_Items_Library;
using update_content::Standard_Item_Contents;

namespace {

// Runs service replies through the general-updates library and compares the resulting items and
// log lines. The parsing tests mostly build a reply with Group and File, pass it to Parse_Reply
// and look at the joined package numbers and URLs or at single item fields. The library keeps no
// items itself: the list a parse returns is handed back to it in the client queries, which read
// and change the items by index.
const std::string kLacked_Date =
    "CCS XML : General Update lacked date on files grouping! Will use discrete item data instead and make items atomic for "
    "safety.";
const std::string kInvalid = "CCS XML : General Update was unparsable : invalid 'GeneralUpdates' file section";
// Expected whenever no top element fits, which includes text that is not XML.
const std::string kMissing = "CCS XML : Reply has no 'GeneralUpdates' section";

// A given top_Attributes replaces the default entirely, so a caller that adds an os attribute must
// repeat the id.
std::string Group(const std::string& inner, const std::string& top_Attributes = "id=\"GeneralUpdates\"") {
  return "<?xml version=\"1.0\"?><updategroup " + top_Attributes + ">" + inner + "</updategroup>";
}

// Each test gets a fresh controller and library, but the rows of a table share them; the loops
// therefore clear the logged lines before each row.
class General_Updates : public ::testing::Test {
 protected:
  content_test::Recording_Controller controller;
  Common_Items_Library library;
};

// Numbers read package/offset. A dated group takes one package number and counts offsets; an
// undated group gives each file its own number with offset 0. After a file without remote, u2 and
// the u3 of the next group are dropped, yet u1 stays, the parse succeeds and u3 is still logged as
// found. In a URL a blank becomes %20 and the # goes while the text after it stays, so "d#part"
// turns into "dpart". An empty URL still makes an item, hence the trailing blank in the expected
// list.
TEST_F(General_Updates, AcceptedRepliesGiveTheirItemsNumberedByPackage) {
  struct Case {
    const char* what;
    std::string reply;
    std::string numbers, urls;
    std::vector<std::string> lines;  // lines that must be in the log
  };
  const std::string dated = "<files lastupdate=\"D1\">" + File("u1") + File("u2") + File("u3") + "</files>";
  // After the dated group used 1, these two files get 2/0 and 3/0. The group that follows starts
  // at 5/0, so number 4 belongs to no item.
  const std::string undated = "<files>" + File("u4") + File("u5") + "</files>";
  const Case cases[] = {
      {"one dated group is one package", Group(dated), "1/0 1/1 1/2", "u1 u2 u3", {"CCS XML : General Update queued --> : u3"}},
      {"an undated group is a package per file and the next group counts on",
       Group(dated + undated + "<files lastupdate=\"D\">" + File("u6") + "</files>"), "1/0 1/1 1/2 2/0 3/0 5/0",
       "u1 u2 u3 u4 u5 u6", {kLacked_Date}},
      {"the service group's letter case does not matter", Group(dated, "id=\"generalUPDATES\""), "1/0 1/1 1/2", "u1 u2 u3", {}},
      {"a file without remote stops every later file",
       Group("<files lastupdate=\"D\">" + File("u1") + "<file><desc>x</desc></file>" + File("u2") + "</files><files>" +
             File("u3") + "</files>"),
       "1/0", "u1",
       {"CCS XML : General Update was unparsable : no 'remote' section : <file><desc>x</desc></file>", kInvalid,
        "CCS XML : 'GeneralUpdates' Update found : URL = <remote>u3</remote>"}},
      {"blanks and fragments of a URL", Group("<files lastupdate=\"D\">" + File("http://h/a b/c d#part") + File("") + "</files>"),
       "1/0 1/1", "http://h/a%20b/c%20dpart ", {"CCS XML : 'GeneralUpdates' Update found : URL = <remote>http://h/a b/c d#part</remote>"}},
      {"names of groups and files in any case, other elements ignored",
       Group("<FILES lastupdate=\"D\"><other/><FiLe><remote>a</remote></FiLe>text</FILES><unknown/>"), "1/0", "a", {}},
  };
  for (const Case& c : cases) {
    controller.lines.clear();
    const content_test::Parsed_Reply parsed = Parse_Reply(library, c.reply);
    EXPECT_EQ(parsed.Numbers(), c.numbers) << c.what;
    EXPECT_EQ(parsed.Urls(), c.urls) << c.what;
    // A reply succeeds exactly when it yields at least one item.
    EXPECT_EQ(parsed.success, !c.numbers.empty()) << c.what;
    for (const std::string& line : c.lines) EXPECT_TRUE(controller.Logged(line)) << c.what << ": " << line;
  }
}

TEST_F(General_Updates, AnUpdategroupForAnotherSystemIsPassedOverForALaterMacOne) {
  // The document node's children: the updategroups stand side by side at the top of the tree given.
  const std::string reply = "<updategroup id=\"GeneralUpdates\" os=\"win\"><files>" + File("w") + "</files></updategroup>";
  // The r element is there because an XML document has a single root; it lets two updategroups
  // stand side by side.
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data("<r>" + reply +
                                                                "<updategroup id=\"GeneralUpdates\" os=\"mac\"><files>" +
                                                                File("m") + "</files></updategroup></r>");
  bool success = false;
  // The call gets the first updategroup, not the root, and must reach the mac one through its
  // siblings.
  const auto list = library.Preflight_Download_Request_For_GUI_Validity(tree->GetFirstChild(), "GeneralUpdates", 7, {}, &success);
  ASSERT_TRUE(list);
  EXPECT_TRUE(success);
  EXPECT_EQ(*list->Get_List_Of_Urls()[0]->Get_Url_List_Item(), "m");
}

// Package values come from the files element, item values from each file. Yes and no match in any
// letter case. The method gives 1 for full, 2 for incremental and 0 for anything else; compressed
// gives 1 for no, 2 for yes and 0 for anything else. A size of 2.75 is cut to 2, and an apiver of
// "$3" reads as 3 while "x" reads as 0.
TEST_F(General_Updates, GroupAndFileValuesReachEveryItem) {
  const std::string reply = Group(
      "<files id=\"pack\" lastupdate=\"2026-01-05\" silent=\"YES\"><desc>Pack text</desc>" +
      File("u1",
           "<desc>First</desc><size>1024</size><localbase>Base\\\\Dir</localbase><local>sub\\\\\\\\x</local>"
           "<exepath>bin\\tool</exepath><lastupdate>2026-01-01</lastupdate>",
           "id=\"a\\\\b\" silent=\"yes\" method=\"Incremental\" required=\"yes\" compressed=\"NO\" apiver=\"$3\"") +
      "<desc></desc>" + File("u2", "<size>2.75</size>", "method=\"full\" compressed=\"yes\" apiver=\"x\"") +
      File("u3", "", "method=\"other\" compressed=\"maybe\" silent=\"no\"") + "</files>");
  const content_test::Parsed_Reply parsed = Parse_Reply(library, reply);
  // Asserted because the items are indexed below.
  ASSERT_EQ(parsed.items.size(), 3u);
  const Standard_Item_Contents& first = parsed.items[0];
  EXPECT_EQ(first.user_Description_Str, "First");
  // The group's description is kept apart from the file's own, as a dictionary entry, and does not
  // replace "First".
  EXPECT_EQ(first.package_User_Description, fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value("Pack text")}}));
  EXPECT_EQ(first.package_Identifier, "pack");
  EXPECT_EQ(first.package_Last_Update, "2026-01-05");
  EXPECT_TRUE(first.package_Is_All_Silent);
  EXPECT_EQ(first.expected_File_Size, 1024u);
  EXPECT_EQ(first.archived_Update_Date, "2026-01-01");
  // Comes from the file's own silent attribute; the group's silent="YES" sets
  // package_Is_All_Silent.
  EXPECT_TRUE(first.forced_Update);
  EXPECT_EQ(first.update_Method, 2u);
  // A run of backslashes becomes one slash. After C++ escaping the reply holds two in the base,
  // four in the local path and one in the executable path, and each run ends up as a single "/".
  EXPECT_EQ(first.destination_Path_Root, "Base/Dir");
  EXPECT_EQ(first.path_Local_Finish, "sub/x");
  EXPECT_EQ(first.path_Executable_Name, "bin/tool");
  EXPECT_EQ(first.identifier, "a/b");
  EXPECT_TRUE(first.is_Required_Update);
  EXPECT_EQ(first.api_Version, 3u);
  EXPECT_EQ(first.decompression_Action, 1);

  const Standard_Item_Contents& second = parsed.items[1];
  EXPECT_TRUE(second.package_User_Description.isNull());  // the empty desc took the description away
  EXPECT_EQ(second.expected_File_Size, 2u);
  EXPECT_EQ(second.update_Method, 1u);
  EXPECT_EQ(second.decompression_Action, 2);
  EXPECT_EQ(second.api_Version, 0u);
  EXPECT_FALSE(second.user_Description_Str);
  // The file has no localbase, so the root falls back to this default.
  EXPECT_EQ(second.destination_Path_Root, "CSIDL_COMMON_APPDATA");

  const Standard_Item_Contents& third = parsed.items[2];
  EXPECT_EQ(third.update_Method, 0u);
  EXPECT_EQ(third.decompression_Action, 0);
  EXPECT_FALSE(third.forced_Update);
  EXPECT_FALSE(third.is_Required_Update);
  EXPECT_EQ(third.expected_File_Size, 0u);
  EXPECT_EQ(parsed.Numbers(), "1/0 1/1 1/2");
}

// The package date is the first one met within the group and is not written back to earlier files:
// u3 keeps none although u4 brings F4. It replaces no file's own date, so u2 has package date F1
// and its own date F2. F1 does not carry over into the second group.
TEST_F(General_Updates, AGroupWithoutDateTakesItsFirstFilesDate) {
  const content_test::Parsed_Reply parsed = Parse_Reply(
      library, Group("<files>" + File("u1", "<lastupdate>F1</lastupdate>") + File("u2", "<lastupdate>F2</lastupdate>") +
                     "</files><files>" + File("u3") + File("u4", "<lastupdate>F4</lastupdate>") + "</files>"));
  ASSERT_EQ(parsed.items.size(), 4u);
  // Number 3 is skipped between the two undated groups, just as in the numbering test above.
  EXPECT_EQ(parsed.Numbers(), "1/0 2/0 4/0 5/0");
  const char* package_Dates[] = {"F1", "F1", nullptr, "F4"};
  const char* own_Dates[] = {"F1", "F2", nullptr, "F4"};
  for (std::size_t i = 0; i < 4; ++i) {
    // A null entry stands for no date; it is mapped to nullopt by hand because a std::string must
    // not be built from a null pointer.
    EXPECT_EQ(parsed.items[i].package_Last_Update, package_Dates[i] ? std::optional<std::string>(package_Dates[i]) : std::nullopt) << i;
    EXPECT_EQ(parsed.items[i].archived_Update_Date, own_Dates[i] ? std::optional<std::string>(own_Dates[i]) : std::nullopt) << i;
  }
  // Logged once per undated group, not once per file: four files, two lines.
  EXPECT_EQ(controller.Count(kLacked_Date), 2);
}

TEST_F(General_Updates, ADescriptionAfterAFileDescribesOnlyTheFilesAfterIt) {
  // Package values are taken as they stand when a file is read, so u1 is complete before the
  // description arrives. The upper-case DESC also shows that the element name matches in any
  // letter case.
  const content_test::Parsed_Reply parsed =
      Parse_Reply(library, Group("<files lastupdate=\"D\">" + File("u1") + "<DESC>Later</DESC>" + File("u2") + "</files>"));
  ASSERT_EQ(parsed.items.size(), 2u);
  EXPECT_TRUE(parsed.items[0].package_User_Description.isNull());
  EXPECT_EQ(parsed.items[1].package_User_Description["short_Description_01"].toString(), "Later");
}

// Unlike the service id and the inner element names, the name of the top element must match in
// letter case. A reply with a fitting top element but no item gives neither a list nor success.
// Rows with an empty line list check nothing about the log.
TEST_F(General_Updates, RefusedRepliesReturnNothingWithTheirLines) {
  struct Case {
    const char* what;
    std::string reply;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"another service group", Group("<files>" + File("u") + "</files>", "id=\"Firmware\""), {kMissing}},
      {"the top element in another letter case", "<UpdateGroup id=\"GeneralUpdates\"><files>" + File("u") + "</files></UpdateGroup>",
       {kMissing}},
      {"a files reply", "<files id=\"GeneralUpdates\">" + File("u") + "</files>", {kMissing}},
      {"an updategroup for another system", Group("<files>" + File("u") + "</files>", "id=\"GeneralUpdates\" os=\"win\""),
       {kMissing}},
      {"no file at all", Group("<files lastupdate=\"D\"><desc>x</desc></files>"), {}},
      {"no files at all", Group(""), {}},
      {"only files without remote",
       Group("<files><file/><file><remote>u</remote></file></files>"),
       {"CCS XML : General Update was unparsable : no 'remote' section : <file/>", kInvalid,
        "CCS XML : 'GeneralUpdates' Update found : URL = <remote>u</remote>"}},
      {"not XML", "this is no reply", {kMissing}},
  };
  for (const Case& c : cases) {
    controller.lines.clear();
    const content_test::Parsed_Reply parsed = Parse_Reply(library, c.reply);
    EXPECT_FALSE(parsed.list) << c.what;
    EXPECT_FALSE(parsed.success) << c.what;
    for (const std::string& line : c.lines) EXPECT_TRUE(controller.Logged(line)) << c.what << ": " << line;
  }
  // Starts as true, so the false expected below must have been written by the call, even though
  // the request is null.
  bool success = true;
  EXPECT_FALSE(library.Preflight_Download_Request_For_GUI_Validity(nullptr, "GeneralUpdates", 7, {}, &success));
  EXPECT_FALSE(success);
}

TEST_F(General_Updates, WithoutAResultPlaceTheParseRunsAndSaysSo) {
  // The last argument leaves out the place for the result; the list must come back all the same.
  const content_test::Parsed_Reply parsed = Parse_Reply(library, Group("<files>" + File("u") + "</files>"), false);
  ASSERT_TRUE(parsed.list);
  EXPECT_EQ(parsed.items.size(), 1u);
  // The two expected strings differ in the trailing blank alone.
  EXPECT_TRUE(controller.Logged("CCS XML : General Update noticed 'result' nil. "));
  EXPECT_TRUE(controller.Logged("CCS XML : General Update noticed 'result' nil."));
}

// Joins the simulated server to the library: the document one writes must be read correctly by the
// other, with no reply text written by hand.
TEST_F(General_Updates, ASimulatedServersAnswerIsRead) {
  sim::ccs::CCS_Server_Scenario scenario;
  sim::ccs::CCS_Service service;
  service.id = "GeneralUpdates";
  service.last_Update = "2026-01-03 08:00:00.000";
  sim::ccs::CCS_Offer skin;
  skin.name = "Skin Night.zip";
  // The payload length is what must come back as expected_File_Size, 2048.
  skin.payload = fnd::bytesOf(std::string(2048, 'x'));
  skin.description = "Night skin";
  skin.local_Base = "Skins";
  skin.compressed = "yes";
  skin.required = true;
  // Copied after skin is filled, so payload and local_Base carry over and the lines below set just
  // what differs.
  sim::ccs::CCS_Offer carriers = skin;
  carriers.name = "carriers.xml";
  carriers.description = "Carriers";
  carriers.compressed = "no";
  carriers.local = "Carriers\\Extra";
  carriers.required = false;
  service.offers = {skin, carriers};
  scenario.services.push_back(service);
  const std::optional<std::string> answer = sim::ccs::Service_Answer_Document(scenario, "GeneralUpdates", "https://127.0.0.1:4443");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(library.Preflight_XML_Download_Request_For_Validity(app::XML_Scan::tree_With_Data(*answer), "GeneralUpdates", 7, {}));
  const content_test::Parsed_Reply parsed = Parse_Reply(library, *answer);
  ASSERT_EQ(parsed.items.size(), 2u) << *answer;
  EXPECT_TRUE(parsed.success);
  // The service's last_Update arrives as the date of the group, which is why both offers share
  // package 1.
  EXPECT_EQ(parsed.Numbers(), "1/0 1/1");
  EXPECT_EQ(parsed.items[0].user_Description_Str, "Night skin");
  EXPECT_EQ(parsed.items[0].expected_File_Size, 2048u);
  EXPECT_EQ(parsed.items[0].decompression_Action, 2);
  EXPECT_EQ(parsed.items[0].destination_Path_Root, "Skins");
  EXPECT_TRUE(parsed.items[0].is_Required_Update);
  EXPECT_EQ(parsed.items[0].package_Last_Update, "2026-01-03 08:00:00.000");
  EXPECT_EQ(parsed.items[1].path_Local_Finish, "Carriers/Extra");
  EXPECT_EQ(parsed.items[1].decompression_Action, 1);
  // Searched as a part of the URL, because the test fixes the encoded file name and not the path
  // the server puts before it.
  EXPECT_NE(parsed.items[0].source_Url->find("Skin%20Night.zip"), std::string::npos) << *parsed.items[0].source_Url;
}

// Only the first files group counts: an empty one makes the reply useless even when a second group
// has a file. An updategroup without children passes, although the parser returns no list for it.
// The id is not compared, so a files reply for PrefNets is useful here too.
TEST_F(General_Updates, UsefulnessAsksForAFileBelowTheFirstFilesGroup) {
  const std::pair<std::string, bool> cases[] = {
      {Group("<files>" + File("u") + "</files>"), true},
      {Group(""), true},
      {Group("<files/>"), false},
      {Group("<files/><files>" + File("u") + "</files>"), false},
      {"<files id=\"PrefNets\">" + File("u") + "</files>", true},
      {"<files id=\"PrefNets\"/>", false},
      {"<report/>", false},
  };
  for (const auto& [reply, useful] : cases) {
    const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(reply);
    EXPECT_EQ(library.Preflight_XML_Download_Request_For_Validity(tree, "GeneralUpdates", 7, {}), useful) << reply;
    // Both operations must give the same verdict on the same tree.
    EXPECT_EQ(library.Detect_Useful_Update_XML_Data_In_Response(tree, "GeneralUpdates"), useful) << reply;
  }
  EXPECT_FALSE(library.Preflight_XML_Download_Request_For_Validity(nullptr, "GeneralUpdates", 7, {}));
}

// The lowest byte is dropped before comparing: 0x010310FF becomes 0x01031000 and is served, while
// 0x01030FFF becomes 0x01030F00 and is too old. A served caller is neither too new nor too old.
TEST_F(General_Updates, TheGateServesCallersOfOneVersionWhateverTheirLowestByte) {
  struct Case {
    std::uint32_t caller;
    bool too_New, too_Old;
  };
  const Case cases[] = {{0x01031000, false, false}, {0x010310FF, false, false}, {0x01031100, true, false},
                        {0x01030FFF, false, true},  {0x02000000, true, false},  {0, false, true}};
  for (const Case& c : cases) {
    std::uint32_t version = 0;
    EXPECT_EQ(library.Is_Caller_Too_New_Unsupported(c.caller, &version), c.too_New) << std::hex << c.caller;
    // The library's own version is reported whatever the verdict; the call below shows that the
    // place for it may be null.
    EXPECT_EQ(version, 0x01030800u);
    EXPECT_EQ(library.Is_Caller_Too_Old_Unsupported(c.caller, nullptr), c.too_Old) << std::hex << c.caller;
  }
}

// The queries work from the list and the index alone, so request, service and raw data are left
// empty.
TEST_F(General_Updates, TheUpdateClientReadsAndWritesItemsThroughTheLibrary) {
  const content_test::Parsed_Reply parsed =
      Parse_Reply(library, Group("<files lastupdate=\"D\">" + File("u1", "<size>5000000001</size>") + File("u2") + "</files>"));
  ASSERT_TRUE(parsed.list);
  // The size starts at 9, so that a zero found later has been written by a call.
  std::uint32_t count = 0, size = 9;
  EXPECT_EQ(library.Get_Next_URL_Item_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 0, &count, &size), "u1");
  EXPECT_EQ(count, 2u);
  // The size is held wider than the 32 bits reported here, so the high part is lost: 5000000001 -
  // 4294967296 = 705032705.
  EXPECT_EQ(size, static_cast<std::uint32_t>(5000000001ull));
  // Index 2 is one past the end. The call fails but still reports the count, and sets the size to
  // 0.
  EXPECT_FALSE(library.Get_Next_URL_Item_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 2, &count, &size));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(library.Get_Next_URL_Item_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 0, nullptr, &size));
  EXPECT_FALSE(library.Get_Next_URL_Item_From_Internal_Array(nullptr, "", 7, {}, nullptr, 0, &count, &size));

  Standard_Item_Contents contents;
  ASSERT_TRUE(library.Get_Item_Details_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 1, &count, &contents));
  EXPECT_EQ(contents.source_Url, "u2");
  EXPECT_EQ(contents.package_ID_Number.offset, 1u);
  EXPECT_FALSE(library.Get_Item_Details_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 1, nullptr, &contents));
  // Contents held the values of u2 from the successful call above; a refused call resets them, so
  // a caller cannot go on with an old item.
  EXPECT_EQ(contents, Standard_Item_Contents());
  EXPECT_FALSE(library.Get_Item_Details_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 1, &count, nullptr));
  EXPECT_FALSE(library.Get_Item_Details_From_Internal_Array(nullptr, "", 7, {}, parsed.list, 5, &count, &contents));

  // The library hands out itself when its shape has item paths and null otherwise, so there is
  // nothing to release.
  update_client::Update_Library_Item_Paths* paths = library.Item_Paths();
  ASSERT_TRUE(paths);
  ASSERT_TRUE(paths->Set_Item_Download_Path(std::string("/dl/u2"), 1, parsed.list, &count));
  ASSERT_TRUE(paths->Set_Item_Final_Destination_Path(std::string("/final/u2"), 1, parsed.list, &count));
  // Setters take the value first and the index second: this is status 1 for item 1. The getters
  // below take the index first.
  ASSERT_TRUE(paths->Set_Installation_Status(1, 1, parsed.list, &count));
  std::optional<std::string> path;
  std::uint32_t status = 0;
  ASSERT_TRUE(paths->Get_Item_Download_Path(1, &count, parsed.list, &path));
  EXPECT_EQ(path, "/dl/u2");
  ASSERT_TRUE(paths->Get_Item_Final_Destination_Path(1, &count, parsed.list, &path));
  EXPECT_EQ(path, "/final/u2");
  ASSERT_TRUE(paths->Get_Installation_Status(1, &count, parsed.list, &status));
  EXPECT_EQ(status, 1u);
  count = 7;
  EXPECT_FALSE(paths->Get_Installation_Status(1, &count, nullptr, &status));
  // Status 2 for index 3, past the end: refused, but the count is still written, replacing the 7
  // set above with 2.
  EXPECT_FALSE(paths->Set_Installation_Status(2, 3, parsed.list, &count));
  EXPECT_EQ(count, 2u);
}

}  // namespace
