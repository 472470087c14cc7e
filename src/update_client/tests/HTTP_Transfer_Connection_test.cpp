// The HTTP connection's byte ranges against the simulated configuration server: a range the
// server answers continues the body where it was asked to, a server that ignores the range sends
// the body whole, and a range that does not fit the file is asked for again without a range.
// A connection let go while it is about to follow a redirect leaves nothing behind that touches it.
// The first transfer of a process (each case runs in a process of its own), whose request waits
// for the transfer library to be set up off the loop's thread, gives the same events in the same
// order, and one let go or cancelled before its request went out sends none. Once libcurl has been
// closed for going unused, the next transfer sets it up again and gives the same events.

#include "update_client/HTTP_Transfer_Connection.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/Heap_Trim.h"
#include "platform/on_demand/On_Demand_Curl.h"

#include "update_client/tests/support/CCS_Test_Server.h"

namespace {

using namespace update_client;

// Records the events of one connection.
class Recording_Delegate : public HTTP_Transfer_Connection_Delegate {
 public:
  bool Will_Send_Request(const std::string&, std::optional<int>, const std::string&) override { return true; }
  void Did_Receive_Response(int status, std::int64_t expected_Length, const std::string&, std::uint64_t continues_At) override {
    responses.push_back({status, expected_Length, continues_At});
    body.clear();
  }
  void Did_Receive_Data(const std::uint8_t* bytes, std::size_t length) override { body.append(bytes, bytes + length); }
  void Will_Cache_Response() override {}
  void Did_Fail(const HTTP_Transfer_Error& error) override {
    failure = error.code;
    done = true;
  }
  void Did_Finish_Loading() override { done = true; }

  struct Response {
    int status;
    std::int64_t expected_Length;
    std::uint64_t continues_At;
  };
  std::vector<Response> responses;
  std::string body;
  std::optional<int> failure;
  bool done = false;
};

TEST(HTTP_Transfer_Connection, ARangeContinuesTheBodyOnlyWhereTheServerAnswersIt) {
  auto scenario = update_test::Every_Service_Scenario();
  sim::ccs::CCS_Offer offer;
  offer.name = "Ranged.bin";
  for (int i = 0; i < 3000; ++i) offer.payload.push_back(static_cast<std::uint8_t>('a' + i % 26));
  const std::string whole(offer.payload.begin(), offer.payload.end());
  scenario.services[0].offers.push_back(offer);
  auto server = update_test::Start_Test_Server(scenario);
  ASSERT_TRUE(server);
  struct Case {
    const char* name;
    std::uint64_t resume_From;
    bool server_Ignores_Ranges;
    int status;
    std::uint64_t continues_At;
    std::string body;
    std::vector<std::string> ranges_Asked;  // the Range header of each request the server got
  };
  const Case cases[] = {
      {"answered range", 1000, false, 206, 1000, whole.substr(1000), {"bytes=1000-"}},
      {"ignored range", 1000, true, 200, 0, whole, {"bytes=1000-"}},
      {"range past the end", 5000, false, 200, 0, whole, {"bytes=5000-", ""}},
      {"no range", 0, false, 200, 0, whole, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->Set_Ignores_Ranges(c.server_Ignores_Ranges);
    const std::size_t before = server->Requests().size();
    Recording_Delegate delegate;
    HTTP_Transfer_Connection::Request request;
    request.url = "https://" + server->Host() + "/files/" + scenario.services[0].id + "/Ranged.bin";
    request.trusted_CA_File = server->Authority().caPath();
    request.resume_From = c.resume_From;
    auto connection = HTTP_Transfer_Connection::Start(request, &delegate);
    ASSERT_TRUE(connection);
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] { return delegate.done; });
    ASSERT_TRUE(delegate.done);
    EXPECT_EQ(delegate.failure, std::nullopt);
    // One response reaches the delegate, with the length of the whole file.
    ASSERT_EQ(delegate.responses.size(), 1u);
    EXPECT_EQ(delegate.responses[0].status, c.status);
    EXPECT_EQ(delegate.responses[0].continues_At, c.continues_At);
    EXPECT_EQ(delegate.responses[0].expected_Length, 3000);
    EXPECT_TRUE(delegate.body == c.body) << delegate.body.size();
    std::vector<std::string> asked;
    const auto requests = server->Requests();
    for (std::size_t i = before; i < requests.size(); ++i) asked.push_back(requests[i].range);
    EXPECT_EQ(asked, c.ranges_Asked);
  }
}

// The owner lets go of the connection from work it posted while the redirect was being followed
// (the connection's own restart is still queued on the loop): the loop runs on with nothing left
// of the connection.
TEST(HTTP_Transfer_Connection, ALetGoConnectionFollowingARedirectLeavesNoWorkBehind) {
  auto scenario = update_test::Every_Service_Scenario();
  auto server = update_test::Start_Test_Server(scenario);
  ASSERT_TRUE(server);
  class Dropping_Delegate : public Recording_Delegate {
   public:
    bool Will_Send_Request(const std::string&, std::optional<int> redirect_Status, const std::string&) override {
      if (redirect_Status) {
        redirected = true;
        fnd::RunLoop::current().post([this] { connection.reset(); });
      }
      return true;
    }
    std::unique_ptr<HTTP_Transfer_Connection> connection;
    bool redirected = false;
  } delegate;
  const std::string base = "https://" + server->Host();
  HTTP_Transfer_Connection::Request request;
  request.url = base + "/redirect?to=" + base + "/GetCCS";
  request.trusted_CA_File = server->Authority().caPath();
  delegate.connection = HTTP_Transfer_Connection::Start(request, &delegate);
  ASSERT_TRUE(delegate.connection);
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60),
                                       [&] { return delegate.redirected && !delegate.connection; });
  EXPECT_TRUE(delegate.redirected);
  EXPECT_FALSE(delegate.connection);
  // The passes after the drop: whatever the connection had queued runs (or not) against nothing.
  int passes = 0;
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(1), [&] { return ++passes > 5; });
  EXPECT_FALSE(delegate.done);
  EXPECT_EQ(server->Requests().size(), 1u);
}

// Every event of one connection, in order.
class Event_Log_Delegate : public HTTP_Transfer_Connection_Delegate {
 public:
  bool Will_Send_Request(const std::string&, std::optional<int> redirect_Status, const std::string&) override {
    events.push_back(redirect_Status ? "redirect" : "request");
    return true;
  }
  void Did_Receive_Response(int status, std::int64_t, const std::string&, std::uint64_t) override {
    events.push_back("response " + std::to_string(status));
  }
  void Did_Receive_Data(const std::uint8_t* bytes, std::size_t length) override {
    if (events.back() != "data") events.push_back("data");
    body.append(bytes, bytes + length);
  }
  void Will_Cache_Response() override { events.push_back("cache"); }
  void Did_Fail(const HTTP_Transfer_Error& error) override {
    events.push_back("fail " + std::to_string(error.code));
    done = true;
  }
  void Did_Finish_Loading() override {
    events.push_back("finish");
    done = true;
  }
  std::vector<std::string> events;
  std::string body;
  bool done = false;
};

// The test server with one file of `bytes` bytes to offer, and the request for it.
struct One_File_Server {
  One_File_Server(const char* name, int bytes) {
    auto scenario = update_test::Every_Service_Scenario();
    sim::ccs::CCS_Offer offer;
    offer.name = name;
    for (int i = 0; i < bytes; ++i) offer.payload.push_back(static_cast<std::uint8_t>(i * 7));
    whole.assign(offer.payload.begin(), offer.payload.end());
    scenario.services[0].offers.push_back(offer);
    server = update_test::Start_Test_Server(scenario);
    if (!server) return;
    request.url = "https://" + server->Host() + "/files/" + scenario.services[0].id + "/" + name;
    request.trusted_CA_File = server->Authority().caPath();
  }
  std::unique_ptr<sim::ccs::Simulated_CCS_Server> server;
  HTTP_Transfer_Connection::Request request;
  std::string whole;
};

TEST(HTTP_Transfer_Connection, TheFirstTransferOfAProcessGivesEveryEventInOrder) {
  One_File_Server files("First.bin", 200000);
  ASSERT_TRUE(files.server);
  const std::string& whole = files.whole;
  Event_Log_Delegate delegate;
  auto connection = HTTP_Transfer_Connection::Start(files.request, &delegate);
  ASSERT_TRUE(connection);
  // The request event comes from the start itself, as for every later transfer.
  EXPECT_EQ(delegate.events, std::vector<std::string>{"request"});
  EXPECT_TRUE(connection->Is_Running());
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] { return delegate.done; });
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"request", "response 200", "data", "cache", "finish"}));
  EXPECT_TRUE(delegate.body == whole) << delegate.body.size();
  EXPECT_FALSE(connection->Is_Running());
}

TEST(HTTP_Transfer_Connection, ATransferAfterTheLibraryWasClosedSetsItUpAgain) {
  One_File_Server files("Again.bin", 50000);
  ASSERT_TRUE(files.server);
  auto in_Process = [] {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
  };
  for (const char* round : {"first", "after the closing"}) {
    SCOPED_TRACE(round);
    Event_Log_Delegate delegate;
    auto connection = HTTP_Transfer_Connection::Start(files.request, &delegate);
    ASSERT_TRUE(connection);
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] { return delegate.done; });
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"request", "response 200", "data", "cache", "finish"}));
    EXPECT_TRUE(delegate.body == files.whole) << delegate.body.size();
    // Let go, the connection's handles end (in a later pass of the loop): then the library closes.
    connection.reset();
    fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(10),
                                         [] { return platform::Close_Curl_Library_If_Unused(); });
    EXPECT_FALSE(platform::Curl_Library_Is_Open());
    EXPECT_FALSE(in_Process());
  }
  EXPECT_EQ(files.server->Requests().size(), 2u);
}

TEST(HTTP_Transfer_Connection, TheTransfersLibraryClosingAsksForTheSettledGiveBack) {
  // As the program's main sets it up: the library's closing asks the main thread for the give-back
  // of what the transfers used.
  platform::Set_Curl_Closing_Hook(platform::Request_Settled_Give_Back);
  One_File_Server files("Settled.bin", 50000);
  ASSERT_TRUE(files.server);
  Event_Log_Delegate delegate;
  auto connection = HTTP_Transfer_Connection::Start(files.request, &delegate);
  ASSERT_TRUE(connection);
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] { return delegate.done; });
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"request", "response 200", "data", "cache", "finish"}));
  connection.reset();
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(10),
                                       [] { return platform::Close_Curl_Library_If_Unused(); });
  EXPECT_FALSE(platform::Curl_Library_Is_Open());
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(5),
                                       [] { return platform::Settled_Give_Back_Pending(); });
  EXPECT_TRUE(platform::Settled_Give_Back_Pending());
  platform::Set_Curl_Closing_Hook(nullptr);
}

// A connection ended at once after its start (let go, or cancelled and kept) sends no request and
// gives no event after the request event. Each end has a test of its own, so that in a process of
// its own it meets the first start, whose request waits for the library.
void Expect_No_Request_From_A_Connection_Ended_At_Once(bool let_Go) {
  auto scenario = update_test::Every_Service_Scenario();
  auto server = update_test::Start_Test_Server(scenario);
  ASSERT_TRUE(server);
  HTTP_Transfer_Connection::Request request;
  request.url = "https://" + server->Host() + "/GetCCS";
  request.trusted_CA_File = server->Authority().caPath();
  Event_Log_Delegate ended;
  auto connection = HTTP_Transfer_Connection::Start(request, &ended);
  ASSERT_TRUE(connection);
  if (let_Go)
    connection.reset();
  else
    connection->Cancel();
  // A transfer started after it and run to its end: whatever the first one had waiting (its
  // request, once the library is set up) has had its turn on the loop by then.
  Event_Log_Delegate later;
  auto next = HTTP_Transfer_Connection::Start(request, &later);
  ASSERT_TRUE(next);
  fnd::RunLoop::current().runModeUntil(fnd::Mode::Default(), fnd::Date::now().adding(60), [&] { return later.done; });
  ASSERT_FALSE(later.events.empty());
  EXPECT_EQ(later.events.back(), "finish");
  EXPECT_EQ(ended.events, std::vector<std::string>{"request"});
  EXPECT_EQ(server->Requests().size(), 1u);
  if (connection) EXPECT_FALSE(connection->Is_Running());
}

TEST(HTTP_Transfer_Connection, AConnectionLetGoAtOnceAfterItsStartSendsNoRequest) {
  Expect_No_Request_From_A_Connection_Ended_At_Once(true);
}

TEST(HTTP_Transfer_Connection, AConnectionCancelledAtOnceAfterItsStartSendsNoRequest) {
  Expect_No_Request_From_A_Connection_Ended_At_Once(false);
}

}  // namespace
