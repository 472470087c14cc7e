// CCS replies in memory and from the cached CCS.xml: which replies are usable, the log lines of
// each refused shape, the cached reply after a restart, freeing a check, and the library preflight.
#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "sim/ccs/CCS_Server_Scenario.h"
#include "update_client/Update_Manager_Support_CCS_Trees.h"
#include "update_client/tests/support/CCS_Test_Server.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"

using namespace update_client;

namespace {

const std::string kFrame(64, '=');
// Expected for replies that parse as XML but hold no usable URL under a CCS entry inside
// 'updates'. The spacing is part of the text looked up, so keep both blanks after the equals sign.
const std::string kNot_Found = "Get 'updates' ->'update' id='CCS' -> 'url' =  FAILED at last level";

class CCS_Trees : public ::testing::Test {
 protected:
  CCS_Trees() { Start(); }
  // Stands for a program start. The constructor calls it once, and a test calls it again to
  // restart: the manager and trees are replaced, while the private system, bundle and clock stay,
  // so what the earlier manager stored can still be found.
  void Start() {
    manager = std::make_unique<Update_Manager>(&loop);
    // The controller holds a raw pointer, so it has to be set again after each new manager;
    // otherwise it would point at the destroyed one.
    controller.manager = manager.get();
    manager->Initialize_Update_Manager_If_Needed();
    // Assigning a fresh object drops the tree, base URL and dates of the previous run before the
    // new manager is attached.
    trees = Update_Manager_Support_CCS_Trees();
    trees.Setup_Update_Manager_Support(manager.get());
  }
  // The bytes live just for this call and are passed by address. An empty text therefore arrives
  // as a valid pointer to zero bytes, not as a null pointer.
  bool From_RAM(const std::string& text) {
    const fnd::Bytes bytes = fnd::bytesOf(text);
    return trees.Reload_CCS_XML_File_From_RAM(&bytes);
  }
  // Stores under file kind 3, the same number the path lookup further down asks for. A failed
  // ASSERT here leaves just this helper, and the calling test runs on.
  void Cache(const std::string& text) {
    ASSERT_TRUE(manager->Store_Supported_File_To_Best_Location(fnd::bytesOf(text), 3));
  }
  // Generates the simulated server's document as text without starting a server.
  std::string Server_Reply(const std::string& ccs_Url = "https://127.0.0.1:9/GetCCS") {
    return sim::ccs::CCS_Reply_Document(update_test::Every_Service_Scenario(), "https://127.0.0.1:9", ccs_Url);
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  update_test::CCS_Controller controller;
  // Declaration order matters from here on: the loop is built from the clock, and the manager from
  // the loop. Destruction runs in reverse, so the manager goes before the loop it points to.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  std::unique_ptr<Update_Manager> manager;
  Update_Manager_Support_CCS_Trees trees;
};

TEST_F(CCS_Trees, AReplyOfTheSimulatedServerIsUsableAndBecomesTheCurrentTree) {
  // Deliberately differs from the URL inside the reply. The log line expected below names this
  // one, which shows that a reload from memory reports the base URL in use.
  trees.ccs_Base_URL_Str = "https://used.test/GetCCS";
  EXPECT_TRUE(From_RAM(Server_Reply()));
  ASSERT_TRUE(trees.tree_CCS_XML_File);
  EXPECT_TRUE(trees.tree_CCS_XML_File_Needs_Release);
  EXPECT_TRUE(controller.Logged("Get 'updates' ->'update' id='CCS' -> 'url' =  https://used.test/GetCCS"));
}

// Each shape of reply that is refused, with the line that says why; the accepted tree stays.
TEST_F(CCS_Trees, MalformedRepliesAreRefusedWithTheirLogLineAndLeaveTheAcceptedTree) {
  // A good reply comes first, so that each refusal below has an accepted tree it could wrongly
  // replace.
  ASSERT_TRUE(From_RAM(Server_Reply()));
  const app::XML_Scan::Ref accepted = trees.tree_CCS_XML_File;
  struct Case {
    const char* name;
    std::string reply;
    std::string line;
  };
  // Three groups: no bytes at all, text refused by the parser step, and parsed XML without a
  // usable CCS URL. The too large reply is well-formed, but its two tags add 11 bytes to the
  // maximum, so size alone refuses it, with the same line as unparsable text.
  const Case cases[] = {
      {"empty", "", "Reload_Cached_CCS_XML_File : New Install? No cached CCS.xml found to use"},
      {"not XML", "this is no xml at all", "Reload_Cached_CCS_XML_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML"},
      {"cut short", Server_Reply().substr(0, 120), "Reload_Cached_CCS_XML_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML"},
      {"empty url", "<ccs><updates><update id=\"CCS\"><url></url></update></updates></ccs>", kNot_Found},
      {"no url", "<ccs><updates><update id=\"CCS\"><lastupdate>x</lastupdate></update></updates></ccs>", kNot_Found},
      {"no CCS entry", "<ccs><updates><update id=\"Software\"><url>https://s</url></update></updates></ccs>", kNot_Found},
      {"other system", "<ccs><updates><update id=\"CCS\" os=\"win\"><url>https://c</url></update></updates></ccs>", kNot_Found},
      {"entry outside updates", "<ccs><update id=\"CCS\"><url>https://c</url></update></ccs>", kNot_Found},
      {"too large", "<ccs>" + std::string(Update_Manager_Support_CCS_Trees::kMaximum_Reply_Bytes, ' ') + "</ccs>",
       "Reload_Cached_CCS_XML_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML"},
  };
  for (const Case& c : cases) {
    // Several cases expect the same line, so one left over from an earlier case would hide a
    // missing one.
    controller.lines.clear();
    EXPECT_FALSE(From_RAM(c.reply)) << c.name;
    EXPECT_TRUE(controller.Logged(c.line)) << c.name;
    EXPECT_EQ(trees.tree_CCS_XML_File, accepted) << c.name;
  }
}

TEST_F(CCS_Trees, TheCCSEntryIsChosenByItsIdInAnyCaseNotByPosition) {
  EXPECT_TRUE(From_RAM("<ccs><updates><update id=\"FeatureManager\"><url>https://f</url></update>"
                       "<update id=\"ccs\"><url>https://c</url></update></updates></ccs>"));
  // Both entries have the right id, and the first is for another system. It must be passed over
  // rather than end the search, since a lone entry for another system is refused above.
  EXPECT_TRUE(From_RAM("<ccs><updates><update id=\"CCS\" os=\"linux\"><url>https://x</url></update>"
                       "<update id=\"CCS\" os=\"mac\"><url>https://c</url></update></updates></ccs>"));
}

TEST_F(CCS_Trees, TheCachedReplyIsReloadedAfterARestart) {
  const auto server = update_test::Start_Test_Server();
  ASSERT_TRUE(server);
  // The query belongs to the request alone; the base URL expected after the reload is the plain
  // one.
  const std::optional<update_test::Fetched> reply = update_test::Fetch(*server, server->CCS_Base_URL() + "?product=x");
  ASSERT_TRUE(reply && reply->status == 200);
  Cache(reply->body);
  // The reply was stored through the first manager. After this the new trees can know it from
  // storage alone.
  Start();
  EXPECT_TRUE(trees.Reload_Cached_CCS_XML_File());
  // Unlike a reload from memory, a reload from the cache takes the base URL from the reply itself.
  EXPECT_EQ(trees.ccs_Base_URL_Str, server->CCS_Base_URL());
  EXPECT_EQ(trees.ccs_Lastupdate_Str, "2026-01-05 10:00:00.000");
  EXPECT_EQ(trees.ccs_Complete_XML_Lastupdate_Str, "2026-01-05 10:00:00.000");
  ASSERT_TRUE(trees.tree_CCS_XML_File);
  EXPECT_FALSE(trees.tree_Main);
  EXPECT_TRUE(controller.Logged("Get 'updates' ->'update' id='CCS' -> 'url' =  " + server->CCS_Base_URL()));
}

TEST_F(CCS_Trees, ACachedReplyWithoutDatesStillNamesItsBaseURL) {
  Cache("<ccs><updates><update id=\"CCS\"><url>https://cached.test/GetCCS</url></update></updates></ccs>");
  EXPECT_TRUE(trees.Reload_Cached_CCS_XML_File());
  EXPECT_EQ(trees.ccs_Base_URL_Str, "https://cached.test/GetCCS");
  // A missing date becomes an empty string, not an unset value: an unset optional would not
  // compare equal to "".
  EXPECT_EQ(trees.ccs_Lastupdate_Str, "");
  EXPECT_EQ(trees.ccs_Complete_XML_Lastupdate_Str, "");
}

TEST_F(CCS_Trees, AMissingEmptyOrUnusableCachedReplyLeavesTheBaseURL) {
  const std::string path = *manager->Get_Best_External_User_Storage_File_Path(3, false);
  struct Case {
    const char* name;
    // No value means that no file exists, while an empty string makes a file of zero length. Both
    // must be reported as a new install.
    std::optional<std::string> file;
    std::string line;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "Reload_Cached_CCS_XML_File : New Install? No cached CCS.xml found to use : " + path},
      {"zero length", "", "Reload_Cached_CCS_XML_File : New Install? No cached CCS.xml found to use : " + path},
      {"not XML", "garbage", "Reload_Cached_CCS_XML_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML : " + path},
      {"other system", "<ccs><updates><update id=\"CCS\" os=\"win\"><url>https://c</url></update></updates></ccs>", kNot_Found},
  };
  for (const Case& c : cases) {
    // Removes what the previous case wrote, so the file's state depends on the current case alone.
    // The file is then written directly, not through the manager.
    fnd::files::removeTree(path);
    if (c.file) ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::bytesOf(*c.file), 0600));
    // Set again for each case, so a reload that fails but still changes the URL is caught in the
    // case that did it.
    trees.ccs_Base_URL_Str = "https://before.test/GetCCS";
    controller.lines.clear();
    EXPECT_FALSE(trees.Reload_Cached_CCS_XML_File()) << c.name;
    EXPECT_TRUE(controller.Logged(c.line)) << c.name;
    EXPECT_EQ(trees.ccs_Base_URL_Str, "https://before.test/GetCCS") << c.name;
  }
}

TEST_F(CCS_Trees, FreeingACheckKeepsOnlyTheCurrentTree) {
  ASSERT_TRUE(From_RAM(Server_Reply()));
  // The fields get values first, because clearing something already unset would prove nothing.
  trees.ccs_Base_URL_Str = "b";
  trees.ccs_Lastupdate_Str = "l";
  trees.initial_Wait_At_CCS_Start = fnd::Date::now();
  trees.Dealloc_State_Machine_Objects();
  EXPECT_TRUE(trees.tree_CCS_XML_File);
  EXPECT_FALSE(trees.tree_Main);
  EXPECT_FALSE(trees.ccs_Base_URL_Str);
  EXPECT_FALSE(trees.ccs_Lastupdate_Str);
  EXPECT_FALSE(trees.initial_Wait_At_CCS_Start);
}

TEST_F(CCS_Trees, ThePreflightReportsEveryLibraryThatIsMissing) {
  // No library is built into this program yet and no plug-in is installed: every entry is lost.
  EXPECT_FALSE(trees.Preflight_Debug_Build_Test_Load_All_Library());
}

}  // namespace
