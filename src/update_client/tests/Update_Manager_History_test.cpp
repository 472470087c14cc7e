// The CCS server history: "CCSHistory.log" records newest first, de-duplication against the newest
// one or two, the 101-record cap, the look-back list with the built-in URLs at its end, the file
// across a restart, and corrupt or damaged files.
#include <gtest/gtest.h>

#include "foundation/RunLoop.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"

using namespace update_client;

namespace {

// Drives a CCS history that belongs to a real Update_Manager and compares its answers with the raw
// bytes of its file. A store puts a record at the front of the file; a look-back reads by
// position, stored records first and then the built-in URLs. Tests that need a special starting
// state write the file themselves before they call the history. Each test gets a new fixture,
// whose constructor must connect the controller to the manager before it initializes that manager.
class History : public ::testing::Test {
 protected:
  History() {
    controller.manager = manager.get();
    manager->Initialize_Update_Manager_If_Needed();
  }
  Update_Manager_History& history() { return *manager->Get_Update_Manager_History(); }
  // Kind 4 with false is the per-user history file.
  std::string Path() { return *manager->Get_Best_External_User_Storage_File_Path(4, false); }
  // The marker keeps a missing or unreadable file apart from an empty one.
  std::string File() {
    fnd::Bytes bytes;
    return fnd::files::readFile(Path(), bytes) ? fnd::stringOf(bytes) : std::string("<none>");
  }
  // Both outputs start with a marker, so one that a successful look-up leaves unset shows in the
  // result. A built-in URL reads as "url @" because its date must come back empty.
  std::string Lookback(std::uint32_t position) {
    std::string url = "<untouched>", date = "<untouched>";
    if (!history().Get_CCS_URL_Lookback(position, &url, &date)) return "<no entry>";
    return url + " @" + date;
  }
  std::string Built_In(int index) {
    return manager->Get_Update_Manager_URL_Builder()->Get_Hardwired_Panic_CCS_Base_URL_String(index);
  }
  // The old manager is gone before the new one exists, so only the file can carry records across.
  // The controller must point to the new manager before that is initialized.
  void Restart() {
    manager.reset();
    manager = std::make_unique<Update_Manager>(&loop);
    controller.manager = manager.get();
    manager->Initialize_Update_Manager_If_Needed();
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  update_test::CCS_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // Declared last because it holds the address of the loop: it is made after the loop and
  // destroyed before it.
  std::unique_ptr<Update_Manager> manager = std::make_unique<Update_Manager>(&loop);
};

TEST_F(History, RecordsAreKeptNewestFirstEachEndedByACarriageReturn) {
  EXPECT_TRUE(history().Store_CCS_URL_Into_History_If_New("https://a.test/GetCCS", true, "2026-01-01 00:00:00.000"));
  EXPECT_TRUE(history().Store_CCS_URL_Into_History_If_New("https://b.test/GetCCS", true, "2026-01-02 00:00:00.000"));
  EXPECT_EQ(File(), "https://b.test/GetCCS,2026-01-02 00:00:00.000\rhttps://a.test/GetCCS,2026-01-01 00:00:00.000\r");
  // Two stored records plus the two built-in URLs.
  EXPECT_EQ(history().Get_Cached_CCS_URL_Lookback_Length(), 4u);
}

TEST_F(History, AUrlIsStoredAgainOnlyWhenItIsNotAmongTheComparedNewestRecords) {
  struct Case {
    const char* url;
    bool compare_Only_Topmost;
    std::size_t records;
  };
  // Starting from b (newest), a.
  const Case cases[] = {
      {"https://b.test", true, 2}, {"https://b.test", false, 2}, {"https://a.test", false, 2}, {"https://a.test", true, 3}};
  for (const Case& c : cases) {
    // Without this the records of the previous case would still count.
    fnd::files::removeTree(Path());
    history().Store_CCS_URL_Into_History_If_New("https://a.test", true, "d1");
    history().Store_CCS_URL_Into_History_If_New("https://b.test", true, "d2");
    // The result is true for a duplicate too, so it does not tell whether a record was added.
    EXPECT_TRUE(history().Store_CCS_URL_Into_History_If_New(c.url, c.compare_Only_Topmost, "d3"));
    EXPECT_EQ(history().Read_Records().size(), c.records) << c.url << " " << c.compare_Only_Topmost;
  }
}

TEST_F(History, AHistoryOf100RecordsGrowsTo101AndStaysThere) {
  std::string text;
  // The file is newest first, so old0 is the newest record and old99 the oldest.
  for (int i = 0; i < 100; ++i) text += "https://old" + std::to_string(i) + ".test,2026\r";
  ASSERT_TRUE(fnd::files::writeAtomically(Path(), fnd::bytesOf(text), 0600));
  history().Store_CCS_URL_Into_History_If_New("https://new1.test", true, "2027");
  EXPECT_EQ(history().Read_Records().size(), 101u);
  // The file now holds new1 and old0 to old99, which is 101. Adding new2 pushes out old99, so
  // old98 becomes the last.
  history().Store_CCS_URL_Into_History_If_New("https://new2.test", true, "2028");
  const std::vector<std::string> records = history().Read_Records();
  ASSERT_EQ(records.size(), 101u);
  EXPECT_EQ(records.front(), "https://new2.test,2028");
  EXPECT_EQ(records.back(), "https://old98.test,2026");
}

TEST_F(History, TheLookBackListEndsWithTheTwoBuiltInURLs) {
  struct Case {
    std::uint32_t position;
    std::string expected;
  };
  EXPECT_EQ(history().Get_Cached_CCS_URL_Lookback_Length(), 2u);
  // Positions count from 1. With no stored records the built-in URLs take 1 and 2.
  EXPECT_EQ(Lookback(1), Built_In(0) + " @");
  EXPECT_EQ(Lookback(2), Built_In(1) + " @");
  EXPECT_EQ(Built_In(1), Update_Manager_URL_Builder::Default_CCS_Base_URL());
  EXPECT_EQ(Lookback(3), "<no entry>");

  history().Store_CCS_URL_Into_History_If_New("https://a.test/GetCCS", true, "2026-01-01 00:00:00.000");
  history().Store_CCS_URL_Into_History_If_New("https://b.test/GetCCS", true, "x");
  // Two stored records move the built-in URLs to 3 and 4. Position 0 is answered with the first
  // built-in URL, while one past the end gives no entry.
  const Case cases[] = {
      {1, "https://b.test/GetCCS @"},  // a date shorter than five characters reads as none
      {2, "https://a.test/GetCCS @2026-01-01 00:00:00.000"},
      {3, Built_In(0) + " @"},
      {4, Built_In(1) + " @"},
      {5, "<no entry>"},
      {0, Built_In(0) + " @"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookback(c.position), c.expected) << c.position;
  // The count in the message covers the stored records only, not the built-in URLs.
  EXPECT_TRUE(controller.Logged(
      "*** Error : In Get_CCS_URL_Lookback  *** CORRUPT DATA or programmer error in file : CCSHistory.log. hardwire list "
      "will never advance past 0! Assumed valid records = 2"));
}

TEST_F(History, ACorruptRecordGivesTheFirstBuiltInURLAndTheFileStaysAsItIs) {
  const std::string text = "http,2026-01-01\rhttps://ok.test,2026-01-02\r";
  ASSERT_TRUE(fnd::files::writeAtomically(Path(), fnd::bytesOf(text), 0600));
  EXPECT_EQ(Lookback(1), Built_In(0) + " @");
  EXPECT_TRUE(controller.Logged(
      "*** Error : In Get_CCS_URL_Lookback  *** CORRUPT DATA or programmer error in file : CCSHistory.log. Assumed valid "
      "records = 2. Avoided abd data."));
  // The corrupt record keeps its position, so the good one behind it stays at 2 and does not move
  // up.
  EXPECT_EQ(Lookback(2), "https://ok.test @2026-01-02");
  EXPECT_EQ(File(), text);
}

TEST_F(History, ADamagedFileIsRefusedAndTheHistoryIsRebuiltByTheNextStore) {
  // The bytes 0xFF and 0xFE cannot occur in UTF-8 text. Although two pieces end in a carriage
  // return, neither counts, and the length is that of the built-in URLs alone.
  ASSERT_TRUE(fnd::files::writeAtomically(Path(), fnd::Bytes{'h', 't', 0xFF, 0xFE, '\r', 'x', 0, '\r'}, 0600));
  EXPECT_EQ(history().Get_Cached_CCS_URL_Lookback_Length(), 2u);
  EXPECT_EQ(Lookback(1), Built_In(0) + " @");
  history().Store_CCS_URL_Into_History_If_New("https://fresh.test/GetCCS", true, "2026-02-02 00:00:00.000");
  EXPECT_EQ(File(), "https://fresh.test/GetCCS,2026-02-02 00:00:00.000\r");
}

TEST_F(History, TheFileSurvivesARestart) {
  history().Store_CCS_URL_Into_History_If_New("https://kept.test/GetCCS", true, "2026-03-03 00:00:00.000");
  Restart();
  EXPECT_EQ(history().Get_Cached_CCS_URL_Lookback_Length(), 3u);
  EXPECT_EQ(Lookback(1), "https://kept.test/GetCCS @2026-03-03 00:00:00.000");
}

TEST_F(History, ThePieceAfterTheLastCarriageReturnIsNoRecord) {
  // Only the a record is complete: 1 stored plus 2 built-in gives 3. The next store rewrites the
  // file without the unfinished tail.
  ASSERT_TRUE(fnd::files::writeAtomically(Path(), fnd::bytesOf("https://a.test,d1\rhttps://partial"), 0600));
  EXPECT_EQ(history().Get_Cached_CCS_URL_Lookback_Length(), 3u);
  history().Store_CCS_URL_Into_History_If_New("https://b.test", true, "d2");
  EXPECT_EQ(File(), "https://b.test,d2\rhttps://a.test,d1\r");
}

}  // namespace
