// The CCS reply list: which service answers are queued (by technology and by their library's
// word), the trash of old software downloads, the move to the permission list and emptying.
#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "sim/ccs/CCS_Server_Scenario.h"
#include "update_client/Update_CCS_Update_List.h"
#include "update_client/Update_Manager_Bundle_Loader.h"
#include "update_client/tests/support/CCS_Test_Server.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"

using namespace update_client;

namespace {

// Offers service answers to a manager's reply list and checks what gets queued, what goes to the
// trash and what is reported when the list empties. The manager is built with a factory of fake
// libraries, which are also kept in a map so that a test can set whether a library wants an answer
// before offering it. Results are read from the list's items, the controller's logged lines and
// the files on disk. The list pointer is taken from the manager once it has been initialized.
class Reply_List : public ::testing::Test {
 protected:
  Reply_List() {
    controller.manager = &manager;
    manager.Initialize_Update_Manager_If_Needed();
    list = manager.Get_Update_CCS_Update_List();
  }
  Update_Manager::Worker_Factories Factories() {
    Update_Manager::Worker_Factories factories;
    // A fake enters the map only when its technology is asked for, so a test must have it loaded
    // before reaching it through the map. The null return makes the library of that one technology
    // unavailable.
    factories.built_In_Libraries = [this](Update_Technology_Type technology) -> std::shared_ptr<Update_Library> {
      if (technology == k_Update_Feature_File_Update) return nullptr;  // lost
      auto library = std::make_shared<update_test::Fake_Library>();
      libraries[technology] = library;
      return library;
    };
    return factories;
  }
  // The raw bytes and the parsed tree come from the same text, so the list sees one consistent
  // answer. A service without an answer in the scenario is offered as a bare element instead. The
  // result is the list's own word on whether it queued the answer.
  bool Offer(const std::string& service, Update_Technology_Type technology) {
    const std::optional<std::string> answer =
        sim::ccs::Service_Answer_Document(update_test::Every_Service_Scenario(), service, "https://127.0.0.1:9");
    const fnd::Bytes bytes = fnd::bytesOf(answer.value_or("<nothing/>"));
    return list->Add_Updates_To_Update_List(service, technology, &bytes, app::XML_Scan::tree_With_Data(bytes));
  }
  // The subdirectory may be absent, but the base directory must exist because it is dereferenced
  // unchecked. Trailing slashes are cut so that appending "/" and a name gives a single separator,
  // as the logged paths are compared exactly: "/a/b//" becomes "/a/b". The size test keeps a lone
  // "/" whole.
  std::string Downloads() {
    std::string folder = *manager.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_Directory(22, false) +
                         manager.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_Subdirectory(22).value_or("");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  // HOME is read at each call and must be set, since a string cannot be built from a null pointer.
  static std::string Trash(const std::string& name) {
    return std::string(std::getenv("HOME")) + "/.local/share/Trash/files/" + name;
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  update_test::CCS_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // Declared before the manager because the manager's factory writes into this map. Members are
  // built in declaration order and destroyed in reverse, so the map is there for the manager's
  // whole life.
  std::map<Update_Technology_Type, std::shared_ptr<update_test::Fake_Library>> libraries;
  Update_Manager manager{&loop, Factories()};
  Update_CCS_Update_List* list = nullptr;
};

TEST_F(Reply_List, OnlyAnswersOfLibraryTechnologiesThatTheLibraryWantsAreQueued) {
  const std::string refused = "CCS XML : DEBUG NOTE : FAILED Preflight_XML_Download_Request_For_Validity (undesired) -> : ";
  struct Case {
    const char* service;
    Update_Technology_Type technology;
    bool library_Wants;
    bool queued;
  };
  // The first three rows are refused although their library is set to want them, so the technology
  // decides; GeneralUpdates is refused by its library's word. The expected item count runs 0, 0,
  // 0, 1, 1, 2, 2.
  const Case cases[] = {
      {"LoginReport", 3, true, false},  {"CCS", 8, true, false},         {"DialingRule", 17, true, false},
      {"PrefNets", 1, true, true},      {"GeneralUpdates", 7, false, false}, {"Firmware", 13, true, true},
      {"FeatureManager", 11, true, false},  // its library is lost
  };
  std::size_t expected_Items = 0;
  for (const Case& c : cases) {
    // The lost library gives null here and is skipped. The cast holds because the factory makes no
    // other kind of library.
    if (auto library = manager.Get_Update_Manager_Bundle_Loader()->Load_A_Core_Technology_Library(c.service, c.technology))
      static_cast<update_test::Fake_Library&>(*library).wants = c.library_Wants;
    // Cleared after the library is loaded, so the refusal looked for below can only come from this
    // row's offer.
    controller.lines.clear();
    EXPECT_EQ(Offer(c.service, c.technology), c.queued) << c.service;
    EXPECT_EQ(controller.Logged(refused + c.service), !c.queued) << c.service;
    if (c.queued) ++expected_Items;
    ASSERT_EQ(list->Items().size(), expected_Items);
  }
  // This line is still there after the loop because FeatureManager is the last row; a row added
  // after it would clear the message.
  EXPECT_TRUE(controller.Logged(
      "CCS XML lost REQUIRED LIBRARY! Add_Updates_To_Update_List (Load_Library_Feature_File_Updates)!"));
  const Update_CCS_Update_List_Item& item = *list->Items().back();
  EXPECT_EQ(item.Get_Service_Str(), "Firmware");
  EXPECT_EQ(item.Get_Service_ID(), 13u);
  EXPECT_TRUE(item.item_Needs_Migration);
  EXPECT_TRUE(item.Get_Request_Tree() && item.Get_Request_Tree()->descendentNamed("updategroup"));
}

TEST_F(Reply_List, ATinyOrMissingAnswerIsNeverOffered) {
  const fnd::Bytes tiny = fnd::bytesOf("<a/>");
  EXPECT_FALSE(list->Add_Updates_To_Update_List("PrefNets", 1, &tiny, app::XML_Scan::tree_With_Data(tiny)));
  EXPECT_FALSE(list->Add_Updates_To_Update_List("PrefNets", 1, nullptr, app::XML_Scan::tree_With_Data(tiny)));
  EXPECT_FALSE(list->Add_Updates_To_Update_List("PrefNets", 1, &tiny, nullptr));
  EXPECT_TRUE(list->Items().empty());
}

TEST_F(Reply_List, AnAcceptedSoftwareAnswerMovesThePreviousSoftwareDownloadsToTheTrash) {
  // The trailing parts turn the names into folders with content, so whole folders have to move.
  // The name with " 2" covers a numbered copy, and the Firmware file must stay where it is.
  for (const char* name : {"Tarvel Veldra Updater.mpkg/Contents", "Tarvel Veldra Updater 2.mpkg/x", "Software/old.bin",
                           "Complete_Updater.zip/x", "Firmware/keep.bin"})
    content_test::Write(Downloads() + "/" + name, "old");
  EXPECT_TRUE(Offer("Software", 2));
  for (const char* name : {"Tarvel Veldra Updater.mpkg", "Tarvel Veldra Updater 2.mpkg", "Software", "Complete_Updater.zip"}) {
    EXPECT_FALSE(fnd::files::exists(Downloads() + "/" + name)) << name;
    EXPECT_TRUE(fnd::files::exists(Trash(name))) << name;
  }
  EXPECT_TRUE(fnd::files::exists(Downloads() + "/Firmware/keep.bin"));
  EXPECT_TRUE(controller.Logged("Trashed old " + Downloads() + "/Software"));
}

TEST_F(Reply_List, ARefusedSoftwareAnswerTrashesNothing) {
  content_test::Write(Downloads() + "/Software/old.bin", "old");
  // Loading first puts the fake in the map; otherwise the index below would insert a null pointer
  // and the write through it would crash.
  manager.Get_Update_Manager_Bundle_Loader()->Load_A_Core_Technology_Library("Software", 2);
  libraries[2]->wants = false;
  EXPECT_FALSE(Offer("Software", 2));
  EXPECT_TRUE(fnd::files::exists(Downloads() + "/Software/old.bin"));
}

TEST_F(Reply_List, ItemsThatCannotMoveStayQueuedAndAreReportedWhenTheListIsEmptied) {
  ASSERT_TRUE(Offer("PrefNets", 1));
  list->Migrate_Updates_To_Download_GUI_List(false);
  // One queued item and one call are expected to log this failure exactly twice, so a change in
  // how often it is reported shows here.
  EXPECT_EQ(controller.Count("UPDATE PROVIDER : Migrate_Updates_To_Download_GUI_List Copy_Update_CCS_Update_List_Item "
                             "FAILED for PrefNets"),
            2);
  // The flag is still set after the failed move, and emptying the list then reports the item as
  // undesired.
  EXPECT_TRUE(list->Items().front()->item_Needs_Migration);
  list->Empty_List();
  EXPECT_TRUE(controller.Logged(
      "CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_CCS_Update_List_Item : PrefNets"));
  EXPECT_TRUE(list->Items().empty());
}

TEST_F(Reply_List, EmptyingAListWhoseItemsAllMovedLogsNothing) {
  ASSERT_TRUE(Offer("PrefNets", 1));
  // The state of a moved item is set by hand, with no real move behind it. Both flags change
  // together, so the test does not tell which of them keeps the list silent.
  list->Items().front()->item_Needs_Migration = false;
  list->Items().front()->item_Dead_Needs_Delete = true;
  controller.lines.clear();
  list->Empty_List();
  EXPECT_TRUE(controller.lines.empty());
}

TEST_F(Reply_List, TrashingNothingIsRefused) {
  EXPECT_FALSE(list->Place_File_Or_Folder_In_Trash(std::nullopt));
  EXPECT_TRUE(controller.Logged("Error : Place_File_Or_Folder_In_Trash passed nil path"));
}

TEST_F(Reply_List, AServiceNameThatWouldLeaveTheDownloadFolderTrashesNothingOutsideIt) {
  // Joined unchecked to the download folder, the service name would reach this file's folder: from
  // "/d/w", "../outside" leads to "/d/outside".
  content_test::Write(Downloads() + "/../outside/keep.bin", "keep");
  list->Delete_Or_Trash_Past_Temp_Work_Files_For_Update(1, "../outside");
  EXPECT_TRUE(fnd::files::exists(Downloads() + "/../outside/keep.bin"));
}

}  // namespace

namespace {

TEST_F(Reply_List, TheCachedCCSReplyIsMovedToTheTrashThroughTheList) {
  ASSERT_TRUE(manager.Store_Supported_File_To_Best_Location(fnd::bytesOf("<ccs/>"), 3));
  // Asked for with the same file kind, 3, as the store above, so the checks below look at the file
  // just written.
  const std::string path = *manager.Get_Best_External_User_Storage_File_Path(3, false);
  EXPECT_TRUE(manager.Trash_Or_Delete_CCS_Cache_File());
  EXPECT_FALSE(fnd::files::exists(path));
  EXPECT_TRUE(controller.Logged("Trashed old " + path));
  EXPECT_FALSE(manager.Trash_Or_Delete_CCS_Cache_File());  // nothing left to move
}

}  // namespace
