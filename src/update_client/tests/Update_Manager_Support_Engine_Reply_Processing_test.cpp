// The check engine's judgement of a CCS reply and of one service answer: which replies confirm the
// base URL, where the next request goes when one does not (the reply's own URL, else the next
// history line), what a service answer must hold to reach the reply list, and how much of it the
// debug log shows.
#include <gtest/gtest.h>

#include "foundation/Strings.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/tests/support/Update_Check_Test_Support.h"

using namespace update_client;
using update_test::Check_World;
using update_test::Scripted_Slot;

namespace {

// Brings an engine to state 209, with the first base URL taken and a scripted slot in place of a
// real transfer. Tests can then hand it one reply and look at the verdict without running a whole
// check.
struct Engine_With_Slot {
  Engine_With_Slot()
      : world(update_test::Every_Service_Scenario(), [this] {
          auto made = std::make_unique<Scripted_Slot>();
          // Ownership goes to the caller with the returned pointer. The raw copy stays usable just
          // as long as the engine keeps that slot.
          slot = made.get();
          return made;
        }) {
    // A user check at its first state: the slot is made and the first base URL taken.
    world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
    // Steps the state machine by hand instead of through the clock. The limit of 20 passes keeps a
    // check that never reaches 209 from looping forever.
    for (int i = 0; i < 20 && world.Major() != 209; ++i) world.engine->State_Machine_CCS_Update(world.manager.get());
    base = world.engine->Get_Trees().ccs_Base_URL_Str.value_or("");
  }
  // Puts the reply into the slot and has the engine judge it. The same flags go into the slot and
  // into the call, so the two cannot disagree. The engine may change its base URL here, while
  // `base` keeps the one from the start.
  bool Judge(const std::string& body, std::uint32_t flags = Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED) {
    slot->data = fnd::bytesOf(body);
    slot->flags = flags;
    return world.engine->Process_URL_Response_Revised_CCS(flags);
  }
  Check_World world;
  // Initialized after `world`, so the factory must not run while `world` is being constructed:
  // this null would overwrite the pointer it had stored. It runs once the check has been started.
  Scripted_Slot* slot = nullptr;
  std::string base;
};

// Builds a reply with a single entry. An empty `os` leaves the attribute out altogether, while
// "windows" gives an entry with os="windows". The reply and its entry carry different dates, 5 and
// 4 January.
std::string Reply(const std::string& id, const std::string& url, const std::string& os = "") {
  return "<ccs><lastupdate>2026-01-05 10:00:00.000</lastupdate><updates dbid=\"1\" vendornumericid=\"2\">"
         "<update id=\"" + id + "\"" + (os.empty() ? "" : " os=\"" + os + "\"") +
         "><url>" + url + "</url><lastupdate>2026-01-04 09:00:00.000</lastupdate></update></updates></ccs>";
}

// The body and the expected URL are functions because the base URL is known only after an engine
// has started, long after the case list is built. Plain function pointers suffice, as the lambdas
// capture nothing.
struct Reply_Case {
  const char* name;
  std::string (*body)(const std::string& base);
  bool accepted;
  std::string (*next_Base)(const std::string& base);  // where the next request goes
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const Reply_Case& c, std::ostream* out) { *out << c.name; }

class CCS_Reply : public ::testing::TestWithParam<Reply_Case> {};

TEST_P(CCS_Reply, IsAcceptedOnlyWhenItConfirmsTheBaseURL) {
  Engine_With_Slot e;
  ASSERT_FALSE(e.base.empty());
  EXPECT_EQ(e.Judge(GetParam().body(e.base)), GetParam().accepted);
  // Both expectations work from the URL saved before judging, since the engine's own may have
  // moved by now.
  EXPECT_EQ(e.world.engine->Get_Trees().ccs_Base_URL_Str.value_or(""), GetParam().next_Base(e.base));
}

// The id matches in either case, but the URL must match exactly: an upper-case copy is refused and
// still becomes the next base URL, just as another server's URL does. The last two replies offer
// no URL to move to, so the base stays.
INSTANTIATE_TEST_SUITE_P(
    Replies, CCS_Reply,
    ::testing::Values(
        Reply_Case{"Confirming", [](const std::string& b) { return Reply("CCS", b); }, true,
                   [](const std::string& b) { return b; }},
        Reply_Case{"IdInLowerCase", [](const std::string& b) { return Reply("ccs", b); }, true,
                   [](const std::string& b) { return b; }},
        Reply_Case{"UrlInOtherCase", [](const std::string& b) { return Reply("CCS", fnd::uppercased(b)); }, false,
                   [](const std::string& b) { return fnd::uppercased(b); }},
        Reply_Case{"NamingAnotherServer", [](const std::string&) { return Reply("CCS", "https://other.example/GetCCS"); },
                   false, [](const std::string&) { return std::string("https://other.example/GetCCS"); }},
        Reply_Case{"ForAnotherSystem", [](const std::string& b) { return Reply("CCS", b, "windows"); }, false,
                   [](const std::string& b) { return b; }},
        Reply_Case{"NotXml", [](const std::string&) { return std::string("<html>busy"); }, false,
                   [](const std::string& b) { return b; }}),
    [](const ::testing::TestParamInfo<Reply_Case>& info) { return std::string(info.param.name); });

TEST(CCS_Reply_History, AFailedTransferMovesToTheNextDifferentHistoryLineUntilNoneIsLeft) {
  Engine_With_Slot e;
  Update_Manager_History* history = e.world.manager->Get_Update_Manager_History();
  ASSERT_TRUE(history->Store_CCS_URL_Into_History_If_New("https://older.example/GetCCS", false, "2025-01-01 00:00:00.000"));
  // The newest line is the stored one; the engine took line 1 at its start: go back to that state.
  ASSERT_TRUE(history->Store_CCS_URL_Into_History_If_New(e.base, false, "2026-01-04 09:00:00.000"));
  // Counted after both stores, as it sets how many failures follow. With 2 lines the loop below
  // adds 3 to the first failure, 4 in total, which is more than the history can serve.
  const std::uint32_t lines = history->Get_Cached_CCS_URL_Lookback_Length();
  ASSERT_GE(lines, 2u);
  EXPECT_FALSE(e.Judge("", Update_Transfer_Slot::k_TRANSFER_STATE_FAILED));
  EXPECT_NE(e.world.engine->Get_Trees().ccs_Base_URL_Str.value_or(""), e.base);
  // Failing on and on, the history runs out and the base URL stays where it is.
  for (std::uint32_t i = 0; i < lines + 1; ++i) e.Judge("", Update_Transfer_Slot::k_TRANSFER_STATE_FAILED);
  EXPECT_TRUE(e.world.controller.Logged(
      "CCS XML : No more servers in list or hardwired left to use. Will fail soon to find update server."));
  // Taken once the history has run out; one more failure must then leave the URL unchanged.
  const std::string last = e.world.engine->Get_Trees().ccs_Base_URL_Str.value_or("");
  e.Judge("", Update_Transfer_Slot::k_TRANSFER_STATE_FAILED);
  EXPECT_EQ(e.world.engine->Get_Trees().ccs_Base_URL_Str.value_or(""), last);
}

struct Answer_Case {
  const char* name;
  std::string body;
  std::uint32_t flags;
  bool handled;
  const char* log_Line;  // nullptr: none to look for
};

void PrintTo(const Answer_Case& c, std::ostream* out) { *out << c.name; }

class Service_Answer : public ::testing::TestWithParam<Answer_Case> {};

TEST_P(Service_Answer, ReachesTheReplyListWhenUsable) {
  const Answer_Case& c = GetParam();
  Engine_With_Slot e;
  // Just the data goes into the slot. The transfer state reaches the engine as the argument of the
  // call below, unlike in Judge, which sets both.
  e.slot->data = fnd::bytesOf(c.body);
  EXPECT_EQ(e.world.engine->Process_URL_Response_Service("Software", k_Update_Software_Update, c.flags), c.handled);
  if (c.log_Line) EXPECT_TRUE(e.world.controller.Logged(c.log_Line)) << c.log_Line;
}

const std::uint32_t kGood = Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED;

// Among XML answers without known elements, length decides: the one of 53 bytes is handled, the
// one of 19 is refused with a log line. Length does not help plain text, where 5000 bytes are
// still refused. A failed transfer is refused even though its body is well-formed.
INSTANTIATE_TEST_SUITE_P(
    Answers, Service_Answer,
    ::testing::Values(
        Answer_Case{"WithFiles", "<files id=\"x\"><file name=\"a\"/></files>", kGood, true, nullptr},
        Answer_Case{"TransferFailed", "<files/>", Update_Transfer_Slot::k_TRANSFER_STATE_FAILED, false, nullptr},
        Answer_Case{"Empty", "", kGood, false, nullptr},
        Answer_Case{"LongXmlWithoutKnownElements", "<answer><nothing>known here at all</nothing></answer>", kGood, true,
                    nullptr},
        Answer_Case{"ShortXmlWithoutKnownElements", "<a><b>short</b></a>", kGood, false,
                    "UPDATE PROVIDER : Update Software, The response from the server for update was missing one or more "
                    "required tags! : "},
        Answer_Case{"PlainText", std::string(5000, 'x'), kGood, false,
                    nullptr}),
    [](const ::testing::TestParamInfo<Answer_Case>& info) { return std::string(info.param.name); });

TEST(Service_Answer_Log, ALongPlainTextAnswerShowsItsFirst1024Bytes) {
  Engine_With_Slot e;
  e.slot->data = fnd::bytesOf(std::string(5000, 'x'));
  // The verdict is ignored because the PlainText case above already checks it for the same body;
  // what counts here is how much of the answer is logged.
  e.world.engine->Process_URL_Response_Service("Software", k_Update_Software_Update, kGood);
  EXPECT_TRUE(e.world.controller.Logged("UPDATE PROVIDER : Update Software, Server response (first 1024 bytes, not XML) is: " +
                                        std::string(1024, 'x')));
}

}  // namespace
