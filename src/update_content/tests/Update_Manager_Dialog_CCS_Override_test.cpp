// The configuration-server override dialog: the row it opens on for each stored override, what
// closing on each row stores in the eternal registry, enters into the CCS history and trashes, and
// that closing without a change stores and trashes nothing; shown offscreen in its states.

// The update client's headers (through the test support) come before any Qt header.
#include "support/Update_Windows_Test_Support.h"

#include <gtest/gtest.h>

#include "app_services/tests/support/Alert_Driver.h"
#include "foundation/Strings.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_content/windows/Update_Manager_Dialog_CCS_Override.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace update_content::test {
namespace {

using Dialog = Update_Manager_Dialog_CCS_Override;
using update_client::Update_Manager_URL_Builder;

// Before each test body the stored mode is false, no override URL is written and a cached reply
// lies on disk. A missing cache file or a changed registry afterwards can therefore be put down to
// what the test did with the dialog.
struct Override_Dialog : ::testing::Test {
  Override_Dialog() {
    app::testing::gui();
    // The default member initialisers have run by now, so the manager exists. The controller gets
    // a plain pointer while the fixture keeps ownership.
    controller.manager = manager.get();
    manager->Initialize_Update_Manager_If_Needed();
    controller.eternal.Init_With_Path(content_test::Private_System::Root() + "/eternal.plist");
    EXPECT_TRUE(controller.eternal.Set_Preference_CCS_Override_Mode(false));
    // Cache_Path() asks the manager for the path, so the manager has to be set up first. The
    // content does not matter, as Cache_Kept() looks only for the file.
    content_test::Write(Cache_Path(), "<ccs/>");
  }
  // The eternal registry holding `active` and `url`.
  void Store(bool active, const std::optional<std::string>& url) {
    // With nullopt a URL already in the registry stays as it was; only the mode is written. A
    // failed ASSERT leaves just this helper, and the calling test runs on.
    if (url) ASSERT_TRUE(controller.eternal.Set_Preference_CCS_Override_Url(*url));
    ASSERT_TRUE(controller.eternal.Set_Preference_CCS_Override_Mode(active));
  }
  std::unique_ptr<Dialog> Open() {
    auto dialog = std::make_unique<Dialog>();
    EXPECT_NE(dialog->window(), nullptr);
    return dialog;
  }
  std::string Cache_Path() { return *manager->Get_Best_External_User_Storage_File_Path(k_SUPPORTED_FILE_CCS_XML, false); }
  bool Cache_Kept() { return fnd::files::exists(Cache_Path()); }
  std::string Eternal_File() {
    fnd::Bytes bytes;
    return fnd::files::readFile(controller.eternal.Registry_File_Path(), bytes) ? fnd::stringOf(bytes) : "<none>";
  }
  // The URL stays nullopt unless the registry fills it in, which lets tests tell "no URL stored"
  // from an empty one.
  std::pair<bool, std::optional<std::string>> Stored() {
    bool active = false;
    std::optional<std::string> url;
    EXPECT_TRUE(controller.eternal.Get_Preference_CCS_Override_Mode(&active, nullptr, &url));
    return {active, url};
  }
  std::vector<std::string> History() { return manager->Get_Update_Manager_History()->Read_Records(); }
  std::string Newest_History_Url() {
    auto records = History();
    return records.empty() ? "<none>" : records.front().substr(0, records.front().find(','));
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Windows_Controller controller;
  // Declared before the manager, whose initialiser takes its address; members are destroyed in
  // reverse order, so the loop also outlives the manager.
  fnd::RunLoop loop{fnd::ManualClock::make()};
  std::unique_ptr<update_client::Update_Manager> manager = std::make_unique<update_client::Update_Manager>(&loop);
};

// The mode is decisive before the URL: with the mode false the dialog opens on row 0 even if a URL
// is stored. With it true, the URL picks row 1 or 2 when it equals that server's address, and row
// 3 otherwise.
TEST_F(Override_Dialog, OpensOnTheRowOfTheStoredOverride) {
  const std::string edition = Update_Manager_URL_Builder::Edition_CCS_Base_URL();
  const std::string qa = Update_Manager_URL_Builder::QA_CCS_Base_URL();
  struct Case {
    bool active;
    std::optional<std::string> url;
    int row;
    std::string field;
  } cases[] = {
      {false, std::nullopt, 0, ""},
      {false, "https://kept.example/GetCCS", 0, "https://kept.example/GetCCS"},
      {true, qa, 1, ""},
      {true, fnd::uppercased(edition), 2, ""},  // compared without regard to case
      {true, "https://other.example/GetCCS", 3, "https://other.example/GetCCS"},
  };
  for (const Case& c : cases) {
    // Store() cannot clear a URL, so the file is removed to keep one case's URL out of the next,
    // whatever the order of the table.
    fnd::files::removeTree(controller.eternal.Registry_File_Path());
    Store(c.active, c.url);
    auto dialog = Open();
    EXPECT_EQ(dialog->Get_Selected_Row(), c.row) << c.url.value_or("none");
    EXPECT_EQ(dialog->Get_Original_Selection(), static_cast<std::uint32_t>(c.row));
    // The field is filled only with a URL that is neither of the two built-in servers, even when
    // the override is off.
    EXPECT_EQ(dialog->Get_Url_Override_Field()->text().toStdString(), c.field);
    EXPECT_EQ(dialog->Get_Row(2)->text().toStdString(), edition);
    EXPECT_FALSE(dialog->Get_Url_Override_Date()->text().isEmpty());
  }
}

TEST_F(Override_Dialog, ClosingUnchangedOnRowZeroStoresAndTrashesNothing) {
  // Read before the dialog opens, so a write made by opening would show up as well as one made by
  // closing.
  const std::string before = Eternal_File();
  auto dialog = Open();
  wimax::test::saveScreenshot(dialog->window(), "update_override_none");
  dialog->window()->close();  // the close box applies the choice
  // The result is 2000 plus the chosen row: row 0 gives 2000 here, and row 3 gives 2003 further
  // down.
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(2000));
  EXPECT_TRUE(dialog->window()->isVisible());  // until the caller acknowledges
  EXPECT_EQ(Eternal_File(), before);
  EXPECT_TRUE(Cache_Kept());
  EXPECT_TRUE(History().empty());
  dialog->Set_Stop_Session_Acknowledged(true);
  dialog->Delete_Window_Structures();
  EXPECT_EQ(dialog->Get_Our_Window(), nullptr);
}

TEST_F(Override_Dialog, ChoosingTheTestServerStoresItEntersItAndTrashesTheCachedReply) {
  auto dialog = Open();
  dialog->Select_Row(1);
  wimax::test::saveScreenshot(dialog->window(), "update_override_test_server");
  dialog->Close_Window();
  dialog->Close_Window();  // applied once
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(2001));
  EXPECT_EQ(Stored(), std::make_pair(true, std::optional<std::string>(Update_Manager_URL_Builder::QA_CCS_Base_URL())));
  EXPECT_EQ(Newest_History_Url(), Update_Manager_URL_Builder::QA_CCS_Base_URL());
  EXPECT_EQ(History().size(), 1u);
  EXPECT_FALSE(Cache_Kept());
}

// Going to row 0 writes only the mode: the pair moves from true to false with the URL unchanged.
// Though the row changed, no history record is made and the cached reply stays.
TEST_F(Override_Dialog, SwitchingFromTheEditionServerToNoneKeepsTheUrlAndTheCachedReply) {
  Store(true, Update_Manager_URL_Builder::Edition_CCS_Base_URL());
  auto dialog = Open();
  ASSERT_EQ(dialog->Get_Selected_Row(), 2);
  wimax::test::saveScreenshot(dialog->window(), "update_override_edition_server");
  dialog->Select_Row(0);
  dialog->Close_Window();
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(2000));
  EXPECT_EQ(Stored(), std::make_pair(false, std::optional<std::string>(Update_Manager_URL_Builder::Edition_CCS_Base_URL())));
  EXPECT_TRUE(Cache_Kept());
  EXPECT_TRUE(History().empty());
}

// The row is 3 on opening and on closing, so the text alone has to mark the change.
TEST_F(Override_Dialog, EditingTheTypedUrlCountsAsAChange) {
  Store(true, "https://old.example/GetCCS");
  auto dialog = Open();
  ASSERT_EQ(dialog->Get_Selected_Row(), 3);
  dialog->Get_Url_Override_Field()->setText(
      "https://a-rather-long-configuration-server-name.staging.example.net:8443/GetCCS");
  wimax::test::saveScreenshot(dialog->window(), "update_override_typed_url");
  dialog->Close_Window();
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(2003));
  EXPECT_EQ(Stored().second,
            std::optional<std::string>("https://a-rather-long-configuration-server-name.staging.example.net:8443/GetCCS"));
  EXPECT_EQ(Newest_History_Url(), "https://a-rather-long-configuration-server-name.staging.example.net:8443/GetCCS");
  EXPECT_FALSE(Cache_Kept());
}

TEST_F(Override_Dialog, TheSameTypedUrlInAnotherCaseIsNoChange) {
  Store(true, "https://old.example/GetCCS");
  // The newest record must already name this server. Otherwise closing would enter it and trash
  // the cached reply even without a change, as the next test shows.
  manager->Get_Update_Manager_History()->Store_CCS_URL_Into_History_If_New("https://old.example/GetCCS", true, "d");
  const std::string before = Eternal_File();
  auto dialog = Open();
  dialog->Get_Url_Override_Field()->setText("HTTPS://OLD.EXAMPLE/GetCCS");
  dialog->Close_Window();
  EXPECT_EQ(Eternal_File(), before);
  EXPECT_EQ(History().size(), 1u);
  EXPECT_TRUE(Cache_Kept());
}

// Registry and history disagree here: the stored server is the test server, the newest record
// another. Closing leaves the registry file alone but enters the test server and drops the cached
// reply.
TEST_F(Override_Dialog, AnUnchangedRowBringsTheHistoryBackToItsServer) {
  Store(true, Update_Manager_URL_Builder::QA_CCS_Base_URL());
  manager->Get_Update_Manager_History()->Store_CCS_URL_Into_History_If_New("https://elsewhere.example/GetCCS", true, "d");
  const std::string before = Eternal_File();
  auto dialog = Open();
  dialog->Close_Window();
  EXPECT_EQ(Eternal_File(), before);
  EXPECT_EQ(Newest_History_Url(), Update_Manager_URL_Builder::QA_CCS_Base_URL());
  EXPECT_FALSE(Cache_Kept());
}

// The mode becomes true while the URL stays absent rather than being stored as an empty string.
TEST_F(Override_Dialog, AnEmptyTypedUrlStoresTheModeButNoUrl) {
  auto dialog = Open();
  dialog->Select_Row(3);
  dialog->Close_Window();
  EXPECT_EQ(Stored(), std::make_pair(true, std::optional<std::string>()));
  EXPECT_TRUE(History().empty());
}

TEST_F(Override_Dialog, WithoutTheEternalRegistryNothingIsApplied) {
  controller.eternal_Present = false;
  auto dialog = Open();
  dialog->Select_Row(1);
  dialog->Close_Window();
  // The code follows the selected row, not whether anything could be stored.
  EXPECT_EQ(dialog->Get_Result(), std::optional<int>(2001));
  controller.eternal_Present = true;
  EXPECT_EQ(Stored().first, false);
  EXPECT_TRUE(Cache_Kept());
}

}  // namespace
}  // namespace update_content::test
