// The HTTP transfer slot against the simulated configuration server: payloads, HTTP errors, the
// redirect policy and its retry, certificates the client does not trust, dropped and stalled
// connections, and a user abort. The connection runs on the test's run loop.

#include "update_client/HTTP_Transfer_Slot.h"

#include <gtest/gtest.h>

#include "sim/ccs/Simulated_CCS_Authority.h"
#include "update_client/Update_Manager_Downloader_Callbacks.h"
#include "update_client/tests/support/CCS_Test_Server.h"

namespace {

using namespace update_client;

// One progress report as the slot handed it to its owner. The tests read the first report to see
// whether a large length was announced early, and the last to see whether the closing report
// carries the transfer's outcome.
struct Progress_Call {
  std::uint64_t size;
  bool final;
  bool status;
};

// Answers the slot's questions from fields a test can set (`ca`, `timeout`) and keeps what the
// slot reports back. One owner serves all the slots of a test, so its records outlast a slot:
// `calls` grows until a test clears it, while the expected length and file name hold only the
// latest report.
class Test_Owner : public Transfer_Slot_Owner {
 public:
  std::string Transfer_Owner_Name() const override { return "Update_Manager_Downloader"; }
  std::string Transfer_Queued_Line() const override { return "CCS XML Update_Manager_Downloader : I/O Queued (waiting)"; }
  bool Initialize_Item_Progress_Bar(std::uint32_t, std::uint32_t) override { return true; }
  bool Reinitialize_Recieved_Data_Progress(std::uint32_t, bool valid, std::uint64_t size,
                                           const std::optional<std::string>& name) override {
    expected_Valid = valid;
    expected = size;
    server_Filename = name;
    return true;
  }
  bool Set_Recieved_Data_Progress(std::uint32_t, std::uint64_t size, bool final, bool status) override {
    calls.push_back({size, final, status});
    return true;
  }
  std::optional<std::string> Transfer_Trusted_CA_File() const override { return ca; }
  double Transfer_Timeout_Seconds(bool) const override { return timeout; }

  std::optional<std::string> ca;
  // In seconds. It is longer than the 60 seconds `Run` waits, so a test that needs a timeout to
  // end the transfer has to lower it first, as the stalled case does with 1.
  double timeout = 130;
  bool expected_Valid = false;
  std::uint64_t expected = 0;
  std::optional<std::string> server_Filename;
  std::vector<Progress_Call> calls;
};

// GoogleTest builds a new fixture for each test, so a failure mode, authority or timeout set in
// one test does not reach the next.
class HTTP_Transfer_Slot_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scenario = update_test::Every_Service_Scenario();
    sim::ccs::CCS_Offer big;
    big.name = "Big.bin";
    big.payload = fnd::Bytes(60000, 0x5A);
    // Added before the server starts from the scenario. The tests ask for this file under
    // `/files/LoginReport/`, so they rely on the first service being LoginReport.
    scenario.services[0].offers.push_back(big);
    server = update_test::Start_Test_Server(scenario);
    // A fatal failure here also keeps the test body from running, so the tests can use `server`
    // without checking it.
    ASSERT_TRUE(server);
    owner.ca = server->Authority().caPath();
  }

  // The host can be chosen because the redirect test reaches this one server, on one port, under
  // several spellings and names.
  std::string Base(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(server->Port());
  }

  // The slot keeps a pointer to the fixture's owner and gets a factory for its callbacks object.
  // It is built directly in the caller's variable, without a move.
  HTTP_Transfer_Slot Make_Slot() {
    return HTTP_Transfer_Slot(&owner, [](const std::string& url, HTTP_Transfer_Slot* slot) {
      return std::make_unique<Update_Manager_Downloader_Callbacks>(url, slot, 0);
    });
  }

  // Issues the slot's URL and runs the loop until the transfer has an outcome.
  void Run(HTTP_Transfer_Slot& slot) {
    // A failed assertion leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(slot.Issue_Shared_URL_Request(false, 7));
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60),
                                         [&] { return slot.Poll_Transfer_State_Probably_Completed(); });
    // The loop above also ends when its 60 seconds are up, so the state is polled again to tell an
    // outcome from a wait that ran out.
    ASSERT_TRUE(slot.Poll_Transfer_State_Probably_Completed());
  }

  std::string Body(HTTP_Transfer_Slot& slot) {
    fnd::Bytes* data = slot.Get_Recieved_Data(0);
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
  }

  Test_Owner owner;
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
};

TEST_F(HTTP_Transfer_Slot_Test, AnswersAndHttpStatusesEndAsTheyShould) {
  struct Case {
    const char* name;
    std::string path;
    bool succeeded;
    std::uint32_t status;
    std::string body;
  };
  const Case cases[] = {
      {"payload", "/files/LoginReport/LoginReport.bin", true, 200, "payload of LoginReport"},
      {"404 with a body", "/files/LoginReport/none.bin", false, 404, "not offered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HTTP_Transfer_Slot slot = Make_Slot();
    slot.current_Shared_URL = Base() + c.path;
    Run(slot);
    // Read before the retry question and the disposal below, so the checks see the state the
    // transfer itself ended in.
    const std::uint32_t bits = slot.Transfer_State();
    EXPECT_EQ((bits & k_TRANSFER_STATE_SUCCEEDED) != 0, c.succeeded);
    EXPECT_EQ((bits & k_TRANSFER_STATE_FAILED) != 0, !c.succeeded);
    EXPECT_TRUE(bits & k_TRANSFER_STATE_REQUEST_SENT);
    EXPECT_TRUE(bits & k_TRANSFER_STATE_RESPONSE_SEEN);
    EXPECT_EQ(slot.Other_Results().initial_HTTP_Result, c.status);
    EXPECT_EQ(Body(slot), c.body);
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_TRUE(owner.calls.back().final);
    EXPECT_EQ(owner.calls.back().status, c.succeeded);
    // A failed transfer that reached the server is retried, with every redirect allowed.
    EXPECT_EQ(slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout(&slot.transfer_Callbacks), !c.succeeded);
    slot.Dispose_Transfer_Callbacks();
    EXPECT_FALSE(slot.transfer_Callbacks.callback_Needs_Release);
    EXPECT_FALSE(slot.transfer_Callbacks.transfer_Data_Release);
    // Disposal sets the retry count back to zero. A test that really retries must therefore carry
    // the record across it.
    EXPECT_EQ(slot.transfer_Callbacks.retries.redirected_HTTPS_Retries, 0u);
    // Without this, the next case could pass its check for a last report on one left by this case.
    owner.calls.clear();
  }
}

TEST_F(HTTP_Transfer_Slot_Test, RedirectsAreFollowedToTheSameHostAndToOthersOnlyOnARetry) {
  const std::string payload = "/files/LoginReport/LoginReport.bin";
  {
    SCOPED_TRACE("same host in other letters");
    HTTP_Transfer_Slot slot = Make_Slot();
    // The two hosts differ only in case, and the redirect is followed on the first try, so host
    // names are compared without regard to case.
    slot.current_Shared_URL = Base("localhost") + "/redirect?to=" + Base("LOCALHOST") + payload;
    Run(slot);
    EXPECT_TRUE(slot.Transfer_State() & k_TRANSFER_STATE_SUCCEEDED);
    EXPECT_EQ(slot.Other_Results().initial_HTTP_Redirect_Result, 302u);
    EXPECT_EQ(Body(slot), "payload of LoginReport");
  }
  {
    SCOPED_TRACE("another host");
    HTTP_Transfer_Slot slot = Make_Slot();
    // Both names lead to the same server and port. The difference in host name alone is enough to
    // block the redirect.
    slot.current_Shared_URL = Base("127.0.0.1") + "/redirect?to=" + Base("localhost") + payload;
    Run(slot);
    EXPECT_TRUE(slot.Transfer_State() & k_TRANSFER_STATE_REDIRECT_BLOCKED);
    EXPECT_TRUE(slot.Transfer_State() & k_TRANSFER_STATE_FAILED);
    EXPECT_EQ(slot.Other_Results().final_HTTP_Response, 302u);
    ASSERT_TRUE(slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout(&slot.transfer_Callbacks));
    // The granted retry is noted in this record, which the disposal clears, so it is copied out
    // and put back before the second run. The URL needs no such care: the slot still holds it.
    const Transfer_Retries_Record kept = slot.transfer_Callbacks.retries;
    slot.Dispose_Transfer_Callbacks();
    slot.transfer_Callbacks.retries = kept;
    Run(slot);
    EXPECT_TRUE(slot.Transfer_State() & k_TRANSFER_STATE_SUCCEEDED);
    EXPECT_EQ(Body(slot), "payload of LoginReport");
  }
}

TEST_F(HTTP_Transfer_Slot_Test, FailuresAreCountedAndRetriedAtMostTwice) {
  struct Case {
    const char* name;
    sim::ccs::Failure_Mode failure;
    bool foreign_CA;
    double timeout;
    std::uint32_t untrusted;
  };
  const Case cases[] = {
      {"certificate of an authority the client does not trust", sim::ccs::Failure_Mode::None, true, 130, 1},
      {"connection dropped part-way", sim::ccs::Failure_Mode::Drop, false, 130, 0},
      {"server stalls", sim::ccs::Failure_Mode::Stall, false, 1, 0},
  };
  // A complete authority of its own, but not the one behind the server's certificate, so trusting
  // it alone makes the server untrusted.
  sim::ccs::Simulated_CCS_Authority foreign;
  std::string error;
  ASSERT_TRUE(sim::ccs::Simulated_CCS_Authority::Ensure(platform::Paths::root() + "/ForeignCA", &foreign, &error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->Set_Failure(c.failure, "files");
    owner.ca = c.foreign_CA ? foreign.caPath() : server->Authority().caPath();
    owner.timeout = c.timeout;
    HTTP_Transfer_Slot slot = Make_Slot();
    slot.current_Shared_URL = Base() + "/files/LoginReport/LoginReport.bin";
    int tries = 0;
    // Each pass is one try. The first and second failures are granted a retry and the third is
    // refused, which leaves `tries` at 3: the first attempt and two retries.
    for (;;) {
      Run(slot);
      ++tries;
      const std::uint32_t bits = slot.Transfer_State();
      EXPECT_TRUE(bits & k_TRANSFER_STATE_FAILED);
      EXPECT_FALSE(bits & k_TRANSFER_STATE_SUCCEEDED);
      // The same value is expected on every try: with the foreign authority it stays 1 and does
      // not grow to 3, so the results do not add up across retries.
      EXPECT_EQ(slot.Other_Results().https_Server_Credential_Bad_Other, c.untrusted);
      EXPECT_EQ(slot.Other_Results().https_Server_Credential_Bad_Expired, 0u);
      if (!slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout(&slot.transfer_Callbacks)) break;
      const Transfer_Retries_Record kept = slot.transfer_Callbacks.retries;
      slot.Dispose_Transfer_Callbacks();
      slot.transfer_Callbacks.retries = kept;
      // Ends the test at the fifth try if the retries are never refused, instead of looping for
      // ever.
      ASSERT_LT(tries, 5);
    }
    EXPECT_EQ(tries, 3);
    server->Set_Failure(sim::ccs::Failure_Mode::None);
  }
}

TEST_F(HTTP_Transfer_Slot_Test, AUserAbortEndsTheTransferFailedAndIsNeverRetried) {
  // A stalled answer keeps the transfer open, so the abort meets it unfinished.
  server->Set_Failure(sim::ccs::Failure_Mode::Stall, "files");
  HTTP_Transfer_Slot slot = Make_Slot();
  slot.current_Shared_URL = Base() + "/files/LoginReport/LoginReport.bin";
  ASSERT_TRUE(slot.Issue_Shared_URL_Request(false, 7));
  // Waits until the server has recorded the request, so that the abort hits a transfer already
  // under way and not one still waiting to send.
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60),
                                       [&] { return !server->Requests().empty(); });
  ASSERT_FALSE(server->Requests().empty());
  slot.Abort_Transfer();
  // The loop is not run between the abort and this check: the abort must settle the state before
  // it returns.
  EXPECT_TRUE(slot.Poll_Transfer_State_Probably_Completed());
  EXPECT_TRUE(slot.Transfer_State() & k_TRANSFER_STATE_USER_ABORTED);
  EXPECT_TRUE(slot.Transfer_State() & k_TRANSFER_STATE_FAILED);
  // No retry has been used yet, so the refusal comes from the abort and not from the limit on
  // retries.
  EXPECT_FALSE(slot.Retry_IO_If_HTTPS_Redirect_Or_Timeout(&slot.transfer_Callbacks));
  slot.Dispose_Transfer_Callbacks();
  server->Set_Failure(sim::ccs::Failure_Mode::None);
}

TEST_F(HTTP_Transfer_Slot_Test, ALargeAnnouncedLengthIsReportedAtOnce) {
  struct Case {
    const char* name;
    std::string path;
    bool zero_Report;
  };
  const Case cases[] = {{"60000 bytes", "/files/LoginReport/Big.bin", true},
                        {"small", "/files/LoginReport/LoginReport.bin", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check below looks at the first report, which would otherwise still be the one from the
    // case before.
    owner.calls.clear();
    HTTP_Transfer_Slot slot = Make_Slot();
    slot.current_Shared_URL = Base() + c.path;
    Run(slot);
    EXPECT_TRUE(owner.expected_Valid);
    // The expected name is the last part of the path: "/files/LoginReport/Big.bin" gives
    // "Big.bin".
    EXPECT_EQ(owner.server_Filename.value_or(""), c.path.substr(c.path.rfind('/') + 1));
    ASSERT_FALSE(owner.calls.empty());
    // True only for an opening report of size zero that is not final. For the small file, the
    // first report must either carry bytes already or be the final one.
    EXPECT_EQ(owner.calls.front().size == 0 && !owner.calls.front().final, c.zero_Report);
  }
}

TEST_F(HTTP_Transfer_Slot_Test, OnlyWebUrlsAreIssued) {
  for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "https:"}) {
    SCOPED_TRACE(url);
    HTTP_Transfer_Slot slot = Make_Slot();
    // An empty entry leaves the slot's URL as a new slot has it, never assigned.
    if (*url) slot.current_Shared_URL = url;
    EXPECT_FALSE(slot.Issue_Shared_URL_Request(false, 7));
    // A refused issue must leave nothing to release, which is why this test ends without disposing
    // of the callbacks.
    EXPECT_FALSE(slot.transfer_Callbacks.callback_Needs_Release);
    EXPECT_FALSE(slot.transfer_Callbacks.connection_Needs_Release);
  }
}

}  // namespace
