// The check engine's transfer slot against the simulated configuration server: an answer reaches
// the engine's listener and its body, an answer larger than any reply fails, and a request the
// server never answers times out on the slot's run-loop clock and may be retried.

#include "update_client/Update_Transfer_Slot_Http.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/UserDefaults.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_client/tests/support/CCS_Test_Server.h"

namespace {

using update_client::Update_Transfer_Slot;
using update_client::Update_Transfer_Slot_Http;

// Progress calls that aren't final are ignored, so finals counts endings and must be exactly 1 per
// request. The size and status kept are those of the last final call.
class Recording_Listener : public Update_Transfer_Slot::Progress_Listener {
 public:
  void Transfer_Response_Started(bool, std::uint64_t, const std::string& server_Filename) override {
    ++responses;
    name = server_Filename;
  }
  void Transfer_Data_Received(std::uint64_t new_Size, bool is_Final_Call, bool is_Final_Call_Receive_Status) override {
    if (!is_Final_Call) return;
    ++finals;
    final_Size = new_Size;
    final_Good = is_Final_Call_Receive_Status;
  }
  int responses = 0, finals = 0;
  std::string name;
  std::uint64_t final_Size = 0;
  bool final_Good = false;
};

class Engine_Slot : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scenario = update_test::Every_Service_Scenario();
    sim::ccs::CCS_Offer huge;
    huge.name = "Huge.bin";
    // The size follows the slot's own limit plus 4096 bytes, so the body stays too large whenever
    // the constant changes.
    huge.payload = fnd::Bytes(Update_Transfer_Slot_Http::kMaximum_Body_Bytes + 4096, 0x41);
    // The huge file joins the first service alone. first_Service is taken from that same element,
    // which is why Url("Huge.bin") finds it.
    scenario.services[0].offers.push_back(huge);
    server = update_test::Start_Test_Server(scenario);
    ASSERT_TRUE(server);
    // The slot is given no certificate argument; the authority's path reaches it through the
    // shared user defaults, so it has to be there before a request is issued.
    fnd::UserDefaults::standardUserDefaults().setObject(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key,
                                                        fnd::Value(server->Authority().caPath()));
    first_Service = scenario.services[0].id;
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at its assertion, so the server may be null. The reset
    // also covers a stalled case that an assertion left early.
    if (server) server->Set_Failure(sim::ccs::Failure_Mode::None);
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(update_client::Update_Manager_URL_Builder::kCCS_Trusted_CA_File_Key);
  }
  std::string Url(const std::string& name) const { return "https://" + server->Host() + "/files/" + first_Service + "/" + name; }

  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
  std::string first_Service;
};

TEST_F(Engine_Slot, AnAnswerReachesTheListenerAndOneLargerThanAnyReplyFails) {
  struct Case {
    const char* name;
    std::string file;
    // Drives every expectation that differs between the cases: state bits, final status, body and
    // whether a retry is granted.
    bool good;
  };
  const Case cases[] = {
      {"reply", first_Service + ".bin", true},
      {"larger than any reply", "Huge.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Update_Transfer_Slot_Http slot;
    Recording_Listener listener;
    slot.Set_Progress_Listener(&listener);
    ASSERT_TRUE(slot.Issue_Shared_URL_Request(Url(c.file), false, 0));
    EXPECT_TRUE(slot.Has_Connection());
    // The loop runs until the slot reports completion or 60 seconds pass. It returns either way,
    // so the assertion after it tells the two apart.
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60),
                                         [&] { return slot.Poll_Transfer_State_Probably_Completed(); });
    ASSERT_TRUE(slot.Poll_Transfer_State_Probably_Completed());
    const std::uint32_t bits = slot.Get_Transfer_State_Bit_Flags();
    EXPECT_EQ((bits & Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED) != 0, c.good);
    // Both bits are checked, so a slot that sets both or neither fails the case.
    EXPECT_EQ((bits & Update_Transfer_Slot::k_TRANSFER_STATE_FAILED) != 0, !c.good);
    // The oversized answer also carries status 200: its failure comes from the body's size, not
    // from HTTP.
    EXPECT_EQ(slot.Get_Other_Results_Rec().final_HTTP_Response, 200u);
    EXPECT_EQ(listener.responses, 1);
    EXPECT_EQ(listener.name, c.file);
    EXPECT_EQ(listener.finals, 1);
    EXPECT_EQ(listener.final_Good, c.good);
    if (c.good) EXPECT_EQ(fnd::stringOf(slot.Get_Transfer_Data()), "payload of " + first_Service);
    // A failed answer may be asked for again.
    EXPECT_EQ(slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout(), !c.good);
    // Disposal drops the connection and empties the body, so everything read from the transfer is
    // checked before it.
    slot.Dispose_Transfer_Callbacks();
    EXPECT_FALSE(slot.Has_Connection());
    EXPECT_TRUE(slot.Get_Transfer_Data().empty());
  }
}

TEST_F(Engine_Slot, ARequestNeverAnsweredTimesOutOnTheLoopsClock) {
  struct Case {
    bool short_Timeout;
    double seconds;
  };
  for (const Case& c : {Case{true, Update_Transfer_Slot::kShort_Timeout_Seconds}, Case{false, Update_Transfer_Slot::kLong_Timeout_Seconds}}) {
    SCOPED_TRACE(c.seconds);
    server->Set_Failure(sim::ccs::Failure_Mode::Stall, "files");
    // This clock moves only through advance(), so a long timeout passes without real waiting. The
    // slot is declared after the loop and is therefore destroyed before it.
    auto clock = fnd::ManualClock::make(fnd::Date::now());
    fnd::RunLoop loop{clock};
    Update_Transfer_Slot_Http slot(&loop);
    Recording_Listener listener;
    slot.Set_Progress_Listener(&listener);
    // Both cases share one server, so arrival is measured against the count before the request.
    const std::size_t before = server->Requests().size();
    ASSERT_TRUE(slot.Issue_Shared_URL_Request(Url(first_Service + ".bin"), c.short_Timeout, 0));
    // The request reaches the server, which holds its answer.
    const auto give_Up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Advancing by 0 keeps the loop turning without bringing the timeout nearer, while the short
    // sleep gives the server real time. The 30-second limit uses the steady clock because the
    // loop's own time stands still here.
    while (server->Requests().size() == before && std::chrono::steady_clock::now() < give_Up) {
      clock->advance(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server->Requests().size(), before + 1);
    clock->advance(c.seconds - 1);
    EXPECT_FALSE(slot.Poll_Transfer_State_Probably_Completed());
    // Brackets the timeout: one second before it the slot must still be waiting, and this step
    // lands half a second past it. For a timeout of 20 the checks would fall at 19 and 20.5.
    clock->advance(1.5);
    ASSERT_TRUE(slot.Poll_Transfer_State_Probably_Completed());
    EXPECT_TRUE(slot.Get_Transfer_State_Bit_Flags() & Update_Transfer_Slot::k_TRANSFER_STATE_FAILED);
    EXPECT_EQ(listener.finals, 1);
    EXPECT_FALSE(listener.final_Good);
    EXPECT_TRUE(slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout());
    slot.Dispose_Transfer_Callbacks();
    server->Set_Failure(sim::ccs::Failure_Mode::None);
  }
}

}  // namespace
