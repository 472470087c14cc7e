// The download list: which updates are queued, the order they are taken in, what emptying tells
// the libraries, and the items' answers through their technology's library.

#include "update_client/Update_Manager_Download_Lists.h"

#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "update_client/Update_Manager.h"
#include "update_client/tests/support/Fake_Listing_Library.h"
#include "update_content/libraries/Download_Url_List.h"
#include "update_content/tests/support/Content_Test_Support.h"

namespace {

using namespace update_client;

// One fake library serves nearly every technology, so its stores switch and its deletes_Logged
// counter apply to the items of all of them together.
class Download_Lists : public ::testing::Test {
 protected:
  Download_Lists() {
    Update_Manager::Worker_Factories factories;
    factories.built_In_Libraries = [this](Update_Technology_Type technology) -> std::shared_ptr<Update_Library> {
      // This one technology is left without a library, for the case that must be refused for that
      // reason.
      return technology == k_Update_Wimax_Locations_Update ? nullptr : library;
    };
    manager = std::make_unique<Update_Manager>(&loop, factories);
    manager->Initialize_Update_Manager_If_Needed();
    lists = manager->Get_Update_Manager_Download_Lists();
  }

  // The entries differ only in their URL and in the finish path derived from it; size, root and
  // identifier are the same, so a test tells files apart by those two.
  static std::shared_ptr<Download_Url_List> Files(std::initializer_list<const char*> urls) {
    auto list = std::make_shared<Download_Url_List>();
    for (const char* url : urls) {
      update_content::Standard_Item_Contents entry;
      entry.source_Url = url;
      entry.expected_File_Size = 1234;
      entry.destination_Path_Root = "Root";
      entry.path_Local_Finish = std::string("Finish/") + url;
      entry.identifier = "Id";
      list->Add_Item_To_Mini_List(entry);
    }
    return list;
  }

  bool Add(const std::string& service, Update_Technology_Type technology, const std::string& reply = "<files id=\"x\"><file/></files>",
           std::shared_ptr<Download_Url_List> files = Files({"https://h/a"})) {
    // The raw bytes are local to this helper and passed by address, so nothing may go on using
    // that pointer once the call has returned.
    const fnd::Bytes raw = fnd::bytesOf(reply);
    return lists->Add_Updates_To_Update_List(service, technology, &raw, app::XML_Scan::tree_With_Data(raw), files, 7, 99);
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  content_test::Recording_Controller controller;
  fnd::RunLoop loop{fnd::ManualClock::make()};
  std::shared_ptr<update_test::Fake_Listing_Library> library = std::make_shared<update_test::Fake_Listing_Library>();
  std::unique_ptr<Update_Manager> manager;
  Update_Manager_Download_Lists* lists = nullptr;
};

TEST_F(Download_Lists, OnlyUpdatesWithAReplyALibraryAndItsConsentAreQueued) {
  struct Case {
    const char* name;
    Update_Technology_Type technology;
    const char* reply;
    bool library_Wants;
    bool queued;
  };
  // Each refused case has one reason of its own: the library's answer, a reply of four characters,
  // a missing library, or a technology number that is not queued. The other inputs stay
  // acceptable, so a refusal points to that reason.
  const Case cases[] = {
      {"general update", k_Update_General_Updates, "<files id=\"x\"><file/></files>", true, true},
      {"software update", k_Update_Software_Update, "<files id=\"x\"><file/></files>", true, true},
      {"library declines", k_Update_PRL_Update, "<files id=\"x\"><file/></files>", false, false},
      {"reply too short", k_Update_General_Updates, "<a/>", true, false},
      {"no library for the technology", k_Update_Wimax_Locations_Update, "<files id=\"x\"><file/></files>", true, false},
      {"internal general update", k_Update_Internal_General_Update, "<files id=\"x\"><file/></files>", true, false},
      {"technology without downloads", k_Update_Report_Login, "<files id=\"x\"><file/></files>", true, false},
      {"number out of range", 22, "<files id=\"x\"><file/></files>", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library->stores = c.library_Wants;
    library->deletes_Logged = 0;
    EXPECT_EQ(Add("Service", c.technology, c.reply), c.queued);
    // Emptying after each case keeps an accepted item from being carried into the next one.
    lists->Empty_List();
  }
  // An empty service string is still queued when the library agrees.
  library->stores = true;
  EXPECT_TRUE(Add("", k_Update_General_Updates));
}

// Taking an item only moves the selection forward. After both are taken the next call gives
// nullptr, yet Items still holds two.
TEST_F(Download_Lists, ItemsAreTakenInOrderAndStayUntilTheListIsEmptied) {
  ASSERT_TRUE(Add("First", k_Update_General_Updates));
  ASSERT_TRUE(Add("Second", k_Update_PRL_Update));
  auto first = lists->Select_Next_URL_From_List_To_Download();
  auto second = lists->Select_Next_URL_From_List_To_Download();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Get_Service_Str(), "First");
  EXPECT_EQ(second->Get_Service_Str(), "Second");
  EXPECT_EQ(lists->Select_Next_URL_From_List_To_Download(), nullptr);
  ASSERT_NE(lists->Items(), nullptr);
  EXPECT_EQ(lists->Items()->size(), 2u);
  EXPECT_TRUE(first->item_Needs_Installation);
  ASSERT_TRUE(Add("Third", k_Update_General_Updates));
  // The counter is reset just before emptying, so the 3 includes the two items already taken as
  // well as the third. Only the third, which was never taken, is logged as undesired.
  library->deletes_Logged = 0;
  lists->Empty_List();
  EXPECT_EQ(lists->Items(), nullptr);
  EXPECT_EQ(library->deletes_Logged, 3);
  EXPECT_TRUE(controller.Logged("CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_Manager_Download_Lists_Item : Third"));
  EXPECT_FALSE(controller.Logged("CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_Manager_Download_Lists_Item : First"));
  // Items is null after emptying, so this Add has to create the list afresh; a size of 1 shows
  // that nothing old came back.
  EXPECT_TRUE(Add("Again", k_Update_General_Updates));
  EXPECT_EQ(lists->Items()->size(), 1u);
}

TEST_F(Download_Lists, ItemsAnswerThroughTheirLibraryFromTheirOwnCopyOfTheDetails) {
  auto files = Files({"https://h/a", "https://h/b"});
  ASSERT_TRUE(Add("General", k_Update_General_Updates, "<files id=\"x\"><file/></files>", files));
  files->Set_List_Of_Urls({});  // the item keeps its own list
  auto item = lists->Select_Next_URL_From_List_To_Download();
  ASSERT_TRUE(item);
  struct Case {
    std::uint32_t offset;
    std::optional<std::string> url;
  };
  for (const Case& c : {Case{0, "https://h/a"}, Case{1, "https://h/b"}, Case{2, std::nullopt}}) {
    SCOPED_TRACE(c.offset);
    // The 77s show that both outputs are written even when the offset is past the end: offset 2
    // gives no URL and size 0, but the total is still 2.
    std::uint32_t total = 77, size = 77;
    EXPECT_EQ(item->Get_URL_From_Opaque_Details(c.offset, &total, &size), c.url);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(size, c.url ? 1234u : 0u);
  }
  std::optional<std::string> root, finish, identifier;
  std::uint32_t total = 0;
  // Offset 1 is the second file, so the finish path carries the URL ending in b.
  ASSERT_TRUE(item->Get_Destination_From_Opaque_Details(1, &total, &root, &finish, &identifier));
  EXPECT_EQ(root, "Root");
  EXPECT_EQ(finish, "Finish/https://h/b");
  EXPECT_EQ(identifier, "Id");
  // The path is written and read back at the same offset; it is kept per file, not per item.
  EXPECT_TRUE(item->Set_Item_Download_Path("/stored/b", 1, &total));
  std::optional<std::string> path;
  EXPECT_TRUE(item->Get_Item_Download_Path(1, &total, &path));
  EXPECT_EQ(path, "/stored/b");
  EXPECT_TRUE(item->Print_Debug_Info_From_All_Opaque_Details());
  EXPECT_TRUE(controller.Logged("CCS XML : Item Details : identifier = Id"));
  // The full application update keeps no download path or installation status.
  ASSERT_TRUE(Add("Software", k_Update_Software_Update));
  auto software = lists->Select_Next_URL_From_List_To_Download();
  ASSERT_TRUE(software);
  EXPECT_FALSE(software->Set_Item_Download_Path("/x", 0, &total));
  std::uint32_t status = 0;
  EXPECT_FALSE(software->Get_Installation_Status(0, &total, &status));
  std::uint32_t size = 0;
  // The URL still comes from the software item's list, so the two refusals above concern only the
  // stored path and status.
  EXPECT_EQ(software->Get_URL_From_Opaque_Details(0, &total, &size), "https://h/a");
}

}  // namespace

namespace {

// The item is built with a null manager, so these answers cannot come from a library and must come
// from the file list item.
TEST(Download_Lists_Item, AFilePlacementItemAnswersThroughItsFileListItem) {
  update_content::File_List_Item file;
  file.Set_Source("/in/Blue.skx");
  file.Set_Destination("/out/Skins");
  file.Set_Compressed(true);
  update_client::Update_Manager_Download_Lists_Item item(nullptr);
  ASSERT_TRUE(item.Inititialize_From_File_Placement_Item(&file));
  EXPECT_EQ(item.Get_Service_Str(), "InternalGeneralUpdate");
  EXPECT_EQ(item.Get_Service_ID(), update_client::k_Update_Internal_General_Update);
  std::uint32_t total = 0, size = 0;
  // No URL is given although a source is set. The source is reached through the details and as the
  // download path instead, as if the file were already downloaded.
  EXPECT_EQ(item.Get_URL_From_Opaque_Details(0, &total, &size), std::nullopt);
  update_content::Package_Item_Details details;
  ASSERT_TRUE(item.Get_Item_Details_From_From_Opaque_Details(0, &details));
  EXPECT_EQ(details.path_URL_Str, "/in/Blue.skx");
  EXPECT_EQ(details.path_Local_Finish_Str, "/out/Skins");
  // Set_Compressed(true) arrives in the details as the value 2, not as 1.
  EXPECT_EQ(details.needs_Decompression, 2);
  std::optional<std::string> path;
  ASSERT_TRUE(item.Get_Item_Download_Path(0, &total, &path));
  EXPECT_EQ(path, "/in/Blue.skx");
  EXPECT_EQ(total, 1u);
  // A skin installed from it: the status reaches the file list item the caller holds.
  ASSERT_TRUE(item.Set_Installation_Status(2, 0, &total));
  // The status is written through the pointer given at initialization, so the file list item has
  // to outlive the item that refers to it.
  EXPECT_EQ(file.Get_Installation_Status(), 2u);
  // The total is 1, so offset 0 is the only valid one and offset 1 is refused.
  EXPECT_FALSE(item.Set_Installation_Status(2, 1, &total));
}

}  // namespace
