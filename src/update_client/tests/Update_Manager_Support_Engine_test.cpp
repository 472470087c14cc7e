// The CCS check engine in virtual time against the simulated configuration server: whole checks
// from the menu and from a timer, the states each outcome passes with their log lines, the server
// silent, stalled, answering garbage or dropping the connection, a server without offers, and
// checks cancelled by quitting or by losing the connection; over a scripted slot, the exact states,
// alert and request count of each outcome (certificates, no internet, replies that cannot be used or
// kept, aborts); the progress throttle; the library preflight.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <thread>

#include "foundation/Files.h"
#include "foundation/Syslog.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_client/Update_Manager_Support_CCS_Trees.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"

#include "update_client/tests/support/Permission_List_Test_Support.h"
#include "update_client/tests/support/Update_Check_Test_Support.h"

using namespace update_client;
using update_test::Check_World;
using update_test::Closed_Port_URL;

namespace {

using Engine = Update_Manager_Support_Engine;

bool Contains_In_Order(const std::vector<int>& seen, const std::vector<int>& wanted) {
  auto at = seen.begin();
  for (int state : wanted) {
    at = std::find(at, seen.end(), state);
    if (at == seen.end()) return false;
    ++at;
  }
  return true;
}

std::string Join(const std::vector<int>& states) {
  std::string text;
  for (int state : states) text += std::to_string(state) + " ";
  return text;
}

enum class Setup { Normal, Server_Silent, Server_Silent_No_Probe_Site, Stalled, Garbage, Dropped, No_Offers };

struct Outcome_Case {
  const char* name;
  Setup setup;
  bool from_Timer;
  std::vector<int> states;       // visited exactly, in this order
  const char* log_Line;          // written on the way
  const char* alert;             // the one alert, or nullptr for none
};

sim::ccs::CCS_Server_Scenario Scenario_For(Setup setup) {
  sim::ccs::CCS_Server_Scenario scenario = update_test::Every_Service_Scenario();
  if (setup == Setup::No_Offers) scenario.services.clear();
  return scenario;
}

void Prepare(Check_World& world, Setup setup) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  using Builder = Update_Manager_URL_Builder;
  switch (setup) {
    case Setup::Server_Silent_No_Probe_Site:
      defaults.setObject(Engine::kFirewall_Test_URL_1_Key, fnd::Value(Closed_Port_URL("index.html")));
      [[fallthrough]];
    case Setup::Server_Silent:
      for (const char* key : {Builder::kDefault_CCS_Host_Key, Builder::kEdition_CCS_Host_Key, Builder::kQA_CCS_Host_Key})
        defaults.setObject(key, fnd::Value("127.0.0.1:9"));
      break;
    case Setup::Stalled: world.server->Set_Failure(sim::ccs::Failure_Mode::Stall, "GetCCS"); break;
    case Setup::Garbage: world.server->Set_Failure(sim::ccs::Failure_Mode::Garbage, "GetCCS"); break;
    case Setup::Dropped: world.server->Set_Failure(sim::ccs::Failure_Mode::Drop, "GetCCS"); break;
    default: break;
  }
}

void PrintTo(const Outcome_Case& c, std::ostream* out) { *out << c.name; }

class Check_Outcome : public ::testing::TestWithParam<Outcome_Case> {};

TEST_P(Check_Outcome, PassesItsStatesLogsItsLinesAndShowsItsAlert) {
  const Outcome_Case& c = GetParam();
  Check_World world(Scenario_For(c.setup));
  Prepare(world, c.setup);
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, c.from_Timer);
  ASSERT_TRUE(world.Run_Check(c.setup == Setup::Stalled ? 0.2 : 3.0)) << Join(world.engine->states);
  EXPECT_EQ(Join(world.engine->states), Join(c.states));
  EXPECT_TRUE(world.controller.Logged(c.log_Line)) << c.log_Line;
  if (c.alert && !c.from_Timer) {
    ASSERT_EQ(world.controller.alerts.size(), 1u);
    EXPECT_EQ(world.controller.alerts[0].message, c.alert);
  } else {
    EXPECT_TRUE(world.controller.alerts.empty());
  }
  // Every run ends in the last state, which restarts the long timer.
  EXPECT_EQ(world.engine->states.back(), 315);
  EXPECT_TRUE(world.manager->Get_Update_Recheck_Timer_Started());
  // A timer-started check shows no progress.
  if (c.from_Timer) {
    EXPECT_TRUE(world.controller.progress.empty());
  } else {
    ASSERT_FALSE(world.controller.progress.empty());
    EXPECT_TRUE(world.controller.progress.back().is_Final_Call);
  }
}

const std::vector<int> kPreparation = {200, 201, 202, 204, 205, 206, 207, 208, 203, 209, 210, 211, 212};

std::vector<int> Then(std::vector<int> first, const std::vector<int>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

std::vector<int> Times(const std::vector<int>& states, int times) {
  std::vector<int> all;
  for (int i = 0; i < times; ++i) all = Then(all, states);
  return all;
}

// The same request again after a time-out or a failed connection (the slot retries twice).
const std::vector<int> kRetried = Times({210, 211, 212}, 2);
// A new CCS request, retried.
const std::vector<int> kCCS_Again = Then({209, 210, 211, 212}, kRetried);
// Every service this server offers, asked in order; the four the client never asks, Tidewell (not
// in this edition) and, without a device, firmware and PRL pass at once.
const std::vector<int> kEvery_Service = {278, 279, 280, 281, 282, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222,
                                         223, 224, 225, 226, 227, 233, 228, 229, 230, 231, 232, 263, 243, 248, 249,
                                         250, 251, 252, 253, 254, 255, 256, 257, 258, 238, 268, 273};
const std::vector<int> kSuccess_End = {304, 305, 306, 307, 315};
// A probe whose site does not answer, retried.
const std::vector<int> kProbe_Failing = Then({283, 284, 285, 286, 287, 288}, Times({286, 287, 288}, 2));
const std::vector<int> kNo_Site_Answers =
    Then(kPreparation, Then(kRetried, Then(kProbe_Failing, Then(kProbe_Failing, {283, 296, 303, 315}))));
const std::vector<int> kProbe_Answers_Then_Silence =
    Then(kPreparation, Then(kRetried, Then({283, 284, 285, 286, 287, 288}, Then(Times(kCCS_Again, 3), {300, 303, 315}))));

// Each case's states, exactly: a loop passed once more than it should shows.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Check_Outcome,
    ::testing::Values(
        Outcome_Case{"FromMenu", Setup::Normal, false, Then(kPreparation, Then(kEvery_Service, kSuccess_End)),
                     "*** SUCCESS in Update_Manager:State_Machine_CCS_Update", nullptr},
        Outcome_Case{"FromTimer", Setup::Normal, true, Then(kPreparation, Then(kEvery_Service, kSuccess_End)),
                     "UPDATE PROVIDER : Update , Got the update URLs, going to Report Login.", nullptr},
        Outcome_Case{"NoOffers", Setup::No_Offers, false,
                     Then(kPreparation, Then({278, 282, 213, 217, 218, 222, 223, 227, 233, 228, 232, 263, 243, 248, 252, 253,
                                              257, 258, 238, 268, 273},
                                             kSuccess_End)),
                     "CCS XML Report_Login request is IMPOSSIBLE! (CCS claims no technology)!", nullptr},
        Outcome_Case{"Garbage", Setup::Garbage, false, Then(kPreparation, Then(Times({209, 210, 211, 212}, 2), {292, 303, 315})),
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Too many retries XML mismatch. Giving up "
                     "on CCS update.",
                     "CCS_Too_Many_Retries_1"},
        Outcome_Case{"DroppedMidReply", Setup::Dropped, false,
                     Then(kPreparation, Then(kRetried, Then(Times(kCCS_Again, 2), {292, 303, 315}))),
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Too many retries XML mismatch. Giving up "
                     "on CCS update.",
                     "CCS_Too_Many_Retries_1"},
        Outcome_Case{"ServerSilentProbeAnswers", Setup::Server_Silent, false, kProbe_Answers_Then_Silence,
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Firewall? Some sites reachable, but not "
                     "our update site",
                     "CCS_Firewalled_Location_On_Internet_1"},
        Outcome_Case{"ServerSilentNoSiteAnswers", Setup::Server_Silent_No_Probe_Site, false, kNo_Site_Answers,
                     "*** Error : No internet connection, No devices attached. 'An internet connection is required to "
                     "perform updates'",
                     "CCS_No_Reachable_External_Internet_Device_Missing_1"},
        Outcome_Case{"ServerSilentFromTimer", Setup::Server_Silent_No_Probe_Site, true, kNo_Site_Answers,
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** No Reachable External Internet ?",
                     nullptr},
        Outcome_Case{"Stalled", Setup::Stalled, false, kProbe_Answers_Then_Silence,
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Firewall? Some sites reachable, but not "
                     "our update site",
                     "CCS_Firewalled_Location_On_Internet_1"}),
    [](const ::testing::TestParamInfo<Outcome_Case>& info) { return std::string(info.param.name); });


std::vector<std::string> Service_Requests(const Check_World& world) {
  std::vector<std::string> services;
  for (const std::string& path : world.Request_Paths())
    if (path.rfind("/service/", 0) == 0) services.push_back(path.substr(9));
  return services;
}

TEST(Check_From_Menu, AsksEveryOfferedServiceInOrderStoresTheAnswersAndEndsWithTheNoUpdatesProgress) {
  Check_World world;
  world.controller.firmware = "Model_X,1.0";
  world.controller.prl = "Model_X,PRL 5";
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  ASSERT_TRUE(world.Run_Check());
  ASSERT_FALSE(world.Request_Paths().empty());
  EXPECT_EQ(world.Request_Paths().front(), "/GetCCS");
  EXPECT_EQ(Service_Requests(world), (std::vector<std::string>{"LoginReport", "FeatureManager", "APNSettings", "WIMAX",
                                                               "PrefNets", "GeneralUpdates", "Software", "Firmware",
                                                               "PRL"}));
  // The accepted reply is kept as CCS.xml and each answer as its raw file.
  for (auto kind : {update_content::k_SUPPORTED_FILE_CCS_XML, update_content::k_SUPPORTED_FILE_RAW_SOFTWARE_UPDATE_XML,
                    update_content::k_SUPPORTED_FILE_RAW_PRL_UPDATE_XML}) {
    std::optional<std::string> path = world.manager->Get_Best_External_User_Storage_File_Path(kind, false);
    ASSERT_TRUE(path);
    EXPECT_TRUE(fnd::files::exists(*path)) << *path;
  }
  // The good check is recorded; nothing is pending, so the progress ends with the no-updates
  // status and a good final report, and no alert is shown.
  bool had = false;
  EXPECT_TRUE(world.controller.receipts->Get_Preference_Had_CCS_Good_Check(&had, nullptr));
  EXPECT_TRUE(had);
  ASSERT_FALSE(world.controller.progress.empty());
  const app::Update_Check_Progress_Item& last = world.controller.progress.back();
  EXPECT_TRUE(last.is_Final_Call);
  EXPECT_TRUE(last.is_Final_Call_Receive_Status);
  EXPECT_EQ(last.server_Filename, "CCS_Progress_No_Updates");
  EXPECT_EQ(last.user_Descriptive_Download_Type, "CCS_Progress_Completed_Updates");
  EXPECT_TRUE(world.controller.progress.front().needs_Window_Addition);
  EXPECT_TRUE(world.controller.alerts.empty());
  EXPECT_FALSE(world.manager->Determine_CCS_Updates_Active());
}

struct Limited_Case {
  const char* name;
  bool prl_Only, firmware_Only;
  std::vector<std::string> services;
};

void PrintTo(const Limited_Case& c, std::ostream* out) { *out << c.name; }

class Limited_Check : public ::testing::TestWithParam<Limited_Case> {};

TEST_P(Limited_Check, AsksReportLoginAndItsOneServiceEvenWithoutADeviceText) {
  Check_World world;
  world.manager->Fetch_Limited_CCS_XML_Update_List(&world.controller, false, GetParam().prl_Only, GetParam().firmware_Only);
  ASSERT_TRUE(world.Run_Check());
  EXPECT_EQ(Service_Requests(world), GetParam().services);
}

INSTANTIATE_TEST_SUITE_P(Checks, Limited_Check,
                         ::testing::Values(Limited_Case{"PrlOnly", true, false, {"LoginReport", "PRL"}},
                                           Limited_Case{"FirmwareOnly", false, true, {"LoginReport", "Firmware"}},
                                           Limited_Case{"EverythingWithoutDevice", false, false,
                                                        {"LoginReport", "FeatureManager", "APNSettings", "WIMAX",
                                                         "PrefNets", "GeneralUpdates", "Software"}}),
                         [](const ::testing::TestParamInfo<Limited_Case>& info) { return std::string(info.param.name); });

TEST(Check_Cancelled, QuittingAbortsTheRequestInFlightAndEndsAsUserAborted) {
  Check_World world;
  world.server->Set_Failure(sim::ccs::Failure_Mode::Stall, "service/PrefNets");
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  // Run until the stalled request is in flight, then quit (the controller aborts every update request).
  for (int i = 0; i < 20000 && !(world.Major() == 230 && world.Transfer_Running()); ++i) {
    world.clock->advance(0.1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(world.Major(), 230);
  // The CCS request and five services; the transfer moves on the loop's thread, which is kept
  // turning (without moving its clock) while the server waits for the last request.
  for (int i = 0; i < 5000 && !world.server->Wait_For_Requests(6, 0.002); ++i) world.clock->advance(0);
  ASSERT_TRUE(world.server->Wait_For_Requests(6, 0.0));
  world.manager->Get_Update_Manager_Support()->Abort_Pending_Download_If_Possible(true, 0);
  ASSERT_TRUE(world.Run_Check());
  EXPECT_TRUE(Contains_In_Order(world.engine->states, {228, 231, 232, 302, 303, 315})) << Join(world.engine->states);
  EXPECT_TRUE(world.controller.Logged("Abort_Pending_Download_If_Possible : Attempting abort of EVERY active NSURLConnection"));
  EXPECT_TRUE(world.controller.Logged("*** Error : In Update_Manager:State_Machine_CCS_Update  *** User aborted"));
  EXPECT_TRUE(world.controller.alerts.empty());
  EXPECT_EQ(Service_Requests(world).back(), "PrefNets");
}

TEST(Check_Cancelled, ALostConnectionEndsTheRunWithoutStoringWhatDidNotArrive) {
  Check_World world;
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  for (int i = 0; i < 20000 && !(world.Major() >= 213 && world.Major() < 278); ++i) {
    world.clock->advance(0.1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_GE(world.Major(), 213);
  world.server->Stop();  // the line went down after Report Login
  ASSERT_TRUE(world.Run_Check());
  EXPECT_EQ(world.engine->states.back(), 315);
  std::optional<std::string> software =
      world.manager->Get_Best_External_User_Storage_File_Path(update_content::k_SUPPORTED_FILE_RAW_SOFTWARE_UPDATE_XML, false);
  ASSERT_TRUE(software);
  EXPECT_FALSE(fnd::files::exists(*software));
  EXPECT_TRUE(world.controller.alerts.empty());
}

TEST(Check_Start, ASecondStartWhileBusyIsRefusedAndKeepsTheFirstChecksFlags) {
  Check_World world;
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, true);
  world.manager->Fetch_Limited_CCS_XML_Update_List(&world.controller, false, true, false);
  EXPECT_TRUE(world.controller.Logged("Busy with pending tasks : Fetch_CCS_XML_Update_List_If_Possible"));
  EXPECT_TRUE(world.engine->Get_Suppress_All_Dialogs_Is_From_Timer());
  EXPECT_FALSE(world.engine->Get_Suppress_Other_Technologies_Except_Prl());
  ASSERT_TRUE(world.Run_Check());
}

TEST(Check_Start, ADeviceThatIsNotReadyRefusesTheCheckWithItsAlert) {
  Check_World world;
  world.controller.device = app::Controller_Update_Check_Services::Update_Check_Device::Not_Ready_For_Usage;
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, true);
  EXPECT_EQ(world.Major(), 0);
  ASSERT_EQ(world.controller.alerts.size(), 1u);
  EXPECT_EQ(world.controller.alerts[0].message, "CCS_Updates_Cancelled_Device_Unready_1");
}

struct Settle_Case {
  const char* name;
  bool from_Timer;
  int update_Mode;
  double connected_Seconds_Ago;
  double delay;  // until the first request
};

void PrintTo(const Settle_Case& c, std::ostream* out) { *out << c.name; }

class Settle_Delay : public ::testing::TestWithParam<Settle_Case> {};

TEST_P(Settle_Delay, AFreshConnectionDelaysTheFirstRequest) {
  const Settle_Case& c = GetParam();
  Check_World world;
  fnd::UserDefaults::standardUserDefaults().setInteger("Update Method", c.update_Mode);
  world.controller.connected_At = world.loop.now().adding(-c.connected_Seconds_Ago);
  const double start = world.clock->uptime();
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, c.from_Timer);
  while (world.Major() != 0 && world.Major() < 210 && world.clock->uptime() - start < 200) world.clock->advance(0.1);
  const double waited = world.clock->uptime() - start;
  EXPECT_GE(waited, c.delay);
  EXPECT_LT(waited, c.delay + 1.0);
  world.Run_Check();
}

INSTANTIATE_TEST_SUITE_P(Checks, Settle_Delay,
                         ::testing::Values(Settle_Case{"TimerInAutomaticMode", true, 0, 2.0, 60.0},
                                           Settle_Case{"TimerInManualMode", true, 2, 2.0, 5.0},
                                           Settle_Case{"FromMenu", false, 0, 2.0, 5.0},
                                           Settle_Case{"ConnectedLongAgo", false, 0, 30.0, 0.0},
                                           Settle_Case{"ConnectTimeInTheFuture", true, 0, -100.0, 0.0}),
                         [](const ::testing::TestParamInfo<Settle_Case>& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------------------------------------
// The progress throttle: an item's update is held back (its bar still to be drawn) within 3 s of
// the transfer's start and within 0.75 s of the last update that went through; the final one always
// goes through. The check's own refresh time moves only once 3 s have passed since its start.

struct Throttle_Step {
  double at;  // seconds after the transfer's start
  std::uint64_t bytes;
  bool final_Call;
  bool held_Back;
};

TEST(Progress_Throttle, HoldsItemUpdatesBackNearTheStartAndTheLastUpdate) {
  Check_World world;
  Engine& engine = *world.engine;
  engine.Reinitialize_Recieved_Data_Progress(0, true, 1000, "file.bin");
  const Throttle_Step steps[] = {
      {0.0, 100, false, false},  // the first goes through
      {1.0, 200, false, true},   // within 3 s of the start
      {3.5, 300, false, false},
      {4.0, 400, false, true},   // 0.5 s after the last
      {4.3, 500, false, false},  // 0.8 s after it
      {4.4, 1000, true, false},  // the final call
  };
  double now = 0.0;
  for (const Throttle_Step& step : steps) {
    SCOPED_TRACE(step.at);
    world.clock->advance(step.at - now);
    now = step.at;
    const std::optional<fnd::Date> before = engine.Get_Slot_Progress().previous_Update_Time;
    ASSERT_TRUE(engine.Set_Recieved_Data_Progress(0, step.bytes, step.final_Call, true));
    EXPECT_EQ(engine.Get_Slot_Progress().bar_Needs_Update, step.held_Back);
    EXPECT_EQ(engine.Get_Slot_Progress().current_Total_Bytes, step.bytes);
    if (step.held_Back) EXPECT_EQ(engine.Get_Slot_Progress().previous_Update_Time, before);
  }
  EXPECT_FALSE(engine.Get_Slot_Progress().previous_Update_Time);

  engine.Initialize_Complete_Task_Progress_Bar();
  const fnd::Date start = world.loop.now();
  engine.Reinitialize_Complete_Update_Progress(false, 0, std::string("CCS_Progress_State_Get"));
  EXPECT_EQ(engine.Get_Progress().previous_Update_Time, start);
  world.clock->advance(1.0);
  engine.Set_Complete_Task_Progress(10, false, false);
  EXPECT_EQ(engine.Get_Progress().previous_Update_Time, start);
  world.clock->advance(3.0);
  engine.Set_Complete_Task_Progress(20, false, false);
  EXPECT_EQ(engine.Get_Progress().previous_Update_Time, world.loop.now());
}

// ---------------------------------------------------------------------------------------------
// The preflight loads each technology's update library by its technology number and names the one
// it could not load: enabling the libraries one at a time silences exactly the line of that name.

TEST(Library_Preflight, NamesEachLibraryItCouldNotLoadByItsTechnology) {
  const std::pair<const char*, Update_Technology_Type> libraries[] = {
      {"Firmware", 13}, {"Software", 2},        {"GeneralUpdates", 7}, {"TWData", 9},    {"VoIP", 18}, {"PRL", 19},
      {"FeatureManager", 11}, {"APNSettings", 5}, {"WIMAX", 20},      {"WimaxLocations", 4}, {"PrefNets", 1}};
  std::set<Update_Technology_Type> missing;
  for (const auto& library : libraries) missing.insert(library.second);
  Check_World world(update_test::Every_Service_Scenario(), {}, [&missing](Update_Technology_Type technology) {
    return missing.count(technology) ? nullptr : update_content::Built_In_Update_Libraries::Make(technology);
  });
  auto warned = [](const std::string& out, const char* name) {
    return out.find(std::string("CCS XML lost REQUIRED LIBRARY! (Update Plugin for : ") + name + ")!") != std::string::npos;
  };
  fnd::syslog::open("airdeck-test", true);
  for (const auto& enabled : libraries) {
    SCOPED_TRACE(enabled.first);
    missing.erase(enabled.second);
    ::testing::internal::CaptureStderr();
    world.engine->Get_Trees().Preflight_Debug_Build_Test_Load_All_Library();
    const std::string out = ::testing::internal::GetCapturedStderr();
    for (const auto& library : libraries) {
      const bool unavailable =
          missing.count(library.second) || !update_content::Built_In_Update_Libraries::Make(library.second);
      EXPECT_EQ(warned(out, library.first), unavailable) << library.first << "\n" << out;
    }
  }
  fnd::syslog::close();
}

// ---------------------------------------------------------------------------------------------
// Whole checks over a scripted transfer slot: every request completes at once with the simulated
// server's answer unless the case answers it otherwise, so each run's states are exact (no extra
// loop passes unseen), and the errors the real network rarely gives (certificates, a reply too
// large to keep, a full disk, an abort at a chosen request) are given on purpose.

namespace scripted {

using update_test::Scripted_Slot;
using Outcome = Scripted_Slot::Outcome;
constexpr std::uint32_t kSucceeded = Update_Transfer_Slot::k_TRANSFER_STATE_SUCCEEDED;
constexpr std::uint32_t kFailed = Update_Transfer_Slot::k_TRANSFER_STATE_FAILED;

// A request that failed without any reply.
Outcome Failed() {
  Outcome outcome;
  outcome.flags = kFailed;
  return outcome;
}

// What the simulated server answers for `url`; a request it cannot reach fails without any reply.
Outcome Served(const sim::ccs::Simulated_CCS_Server& server, const std::string& url) {
  const std::optional<update_test::Fetched> fetched = update_test::Fetch(server, url);
  if (!fetched) return Failed();
  Outcome outcome;
  outcome.results.initial_HTTP_Result_Set = 1;
  outcome.results.initial_HTTP_Result = static_cast<std::uint32_t>(fetched->status);
  outcome.results.final_HTTP_Response = static_cast<std::uint32_t>(fetched->status);
  outcome.flags = fetched->status == 200 ? kSucceeded : kFailed;
  outcome.data = fnd::bytesOf(fetched->body);
  return outcome;
}

bool Is_CCS_Request(const std::string& url) { return url.find("/GetCCS?") != std::string::npos; }
bool Is_Service_Request(const std::string& url, const std::string& service) {
  return url.find("/service/" + service + "?") != std::string::npos;
}

struct Check {
  Check()
      : world(
            update_test::Every_Service_Scenario(),
            [this] {
              auto made = std::make_unique<Scripted_Slot>();
              made->respond = [this](const std::string& url) { return Answer(url); };
              return made;
            },
            [this](Update_Technology_Type technology) -> std::shared_ptr<Update_Library> {
              return technology == k_Update_Voip_Update ? voip : nullptr;
            }) {
    // A device with firmware and PRL: every service the server offers is asked.
    world.controller.firmware = "Model_X,1.0";
    world.controller.prl = "Model_X,PRL 5";
  }
  Outcome Answer(const std::string& url) {
    if (answer)
      if (std::optional<Outcome> given = answer(*this, url)) return *given;
    return Served(*world.server, url);
  }
  int CCS_Requests() const {
    int count = 0;
    for (const std::string& path : world.Request_Paths()) count += path == "/GetCCS";
    return count;
  }
  // Makes the file `kind` is stored in unwritable: a folder stands in its place.
  void Block_Storage_Of(update_content::Supported_File_Enum kind) {
    const std::optional<std::string> path = world.manager->Get_Best_External_User_Storage_File_Path(kind, false);
    ASSERT_TRUE(path);
    ASSERT_TRUE(fnd::files::createDirectories(*path + "/in-the-way").ok) << *path;
  }

  std::function<std::optional<Outcome>(Check&, const std::string& url)> answer;
  // The one update library here: VoIP, a technology no permission question covers.
  std::shared_ptr<update_test::Scripted_Library> voip = std::make_shared<update_test::Scripted_Library>();
  Check_World world;
};

// Every CCS request fails as a refused TLS handshake with the given count set.
void Failing_Handshakes(Check& check, std::uint32_t Update_Transfer_Slot::Other_Results_Rec::*count) {
  check.answer = [count](Check&, const std::string& url) -> std::optional<Outcome> {
    if (!Is_CCS_Request(url)) return std::nullopt;
    Outcome outcome = Failed();
    outcome.results.*count = 1;
    return outcome;
  };
}

void Nothing_Reachable(Check& check) {
  check.answer = [](Check&, const std::string&) -> std::optional<Outcome> { return Failed(); };
}

struct Contract_Case {
  const char* name;
  void (*prepare)(Check&);
  std::vector<int> states;  // exactly these, in this order
  const char* alert;        // the one alert, or nullptr for none
  int ccs_Requests;         // reaching the server
  int deferred_Connects;
  double probe_Wait;  // seconds between the probe's wait and its request (0: no probe)
};

void PrintTo(const Contract_Case& c, std::ostream* out) { *out << c.name; }

class Check_Contract : public ::testing::TestWithParam<Contract_Case> {};

TEST_P(Check_Contract, PassesExactlyItsStatesAndEndsWithItsOneAlert) {
  const Contract_Case& c = GetParam();
  Check check;
  c.prepare(check);
  if (::testing::Test::HasFatalFailure()) return;
  check.world.manager->Fetch_CCS_XML_Update_List(&check.world.controller, false);
  ASSERT_TRUE(check.world.Run_Check()) << Join(check.world.engine->states);
  EXPECT_EQ(Join(check.world.engine->states), Join(c.states));
  if (c.alert) {
    ASSERT_EQ(check.world.controller.alerts.size(), 1u);
    EXPECT_EQ(check.world.controller.alerts[0].message, c.alert);
  } else {
    EXPECT_TRUE(check.world.controller.alerts.empty());
  }
  EXPECT_EQ(check.CCS_Requests(), c.ccs_Requests);
  EXPECT_EQ(check.world.controller.deferred_Connects, c.deferred_Connects);
  if (c.probe_Wait > 0) {
    EXPECT_GE(check.world.engine->Seconds_Between(284, 286), c.probe_Wait);
    EXPECT_LT(check.world.engine->Seconds_Between(284, 286), c.probe_Wait + 1.0);
  }
  EXPECT_TRUE(check.world.manager->Get_Update_Recheck_Timer_Started());
}

// The states of one service asked and answered.
std::vector<int> Asked(int build) { return {build, build + 1, build + 2, build + 3, build + 4}; }

std::vector<int> Join_States(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<int> kStart = {200, 201, 202, 204, 205, 206, 207, 208, 203};
const std::vector<int> kCCS_Asked = {209, 210, 211, 212};
const std::vector<int> kProbe = {283, 284, 285, 286, 287, 288};
// Every service of the simulated server in the visiting order; the four the client never asks
// (dialing rule, driver, applications, VoIP) and Tidewell (not in this edition) pass at once.
const std::vector<int> kServices = Join_States({Asked(278), Asked(213), Asked(218), Asked(223), {233}, Asked(228),
                                                {263}, {243}, Asked(248), Asked(253), Asked(258), {238}, {268},
                                                Asked(273)});
const std::vector<int> kSuccess = {304, 305, 306, 307, 315};

// The CCS request fails on its handshake: a probe (whose first site answers) and three more
// requests, then the classified error.
std::vector<int> Handshake_Failures(int error) {
  return Join_States({kStart, kCCS_Asked, kProbe, Times(kCCS_Asked, 3), {error, 303, 315}});
}

std::vector<int> Nothing_Reachable_States() {
  return Join_States({kStart, kCCS_Asked, kProbe, kProbe, {283, 296, 303, 315}});
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Check_Contract,
    ::testing::Values(
        Contract_Case{"EverythingAnswers", [](Check&) {}, Join_States({kStart, kCCS_Asked, kServices, kSuccess}),
                      nullptr, 1, 0, 0},
        Contract_Case{"RepliesThatAreNoXmlThreeTimes",
                      [](Check& check) {
                        check.answer = [](Check& c, const std::string& url) -> std::optional<Outcome> {
                          if (!Is_CCS_Request(url)) return std::nullopt;
                          Outcome outcome = Served(*c.world.server, url);
                          outcome.data = fnd::bytesOf("<html>busy");
                          return outcome;
                        };
                      },
                      Join_States({kStart, Times(kCCS_Asked, 3), {292, 303, 315}}), "CCS_Too_Many_Retries_1", 3, 0, 0},
        Contract_Case{"ExpiredCertificate",
                      [](Check& check) {
                        Failing_Handshakes(check, &Update_Transfer_Slot::Other_Results_Rec::https_Server_Credential_Bad_Expired);
                      },
                      Handshake_Failures(297), "CCS_Server_Certificate_Expired_1", 0, 0, 5.0},
        Contract_Case{"UntrustedCertificate",
                      [](Check& check) {
                        Failing_Handshakes(check, &Update_Transfer_Slot::Other_Results_Rec::https_Server_Credential_Bad_Other);
                      },
                      Handshake_Failures(298), "CCS_Server_Certificate_Untrusted_1", 0, 0, 5.0},
        Contract_Case{"NoHttpsPossible",
                      [](Check& check) {
                        Failing_Handshakes(check, &Update_Transfer_Slot::Other_Results_Rec::https_Server_HTTPS_Not_Possible);
                      },
                      Handshake_Failures(299), "CCS_Servers_No_HTTPS_Established_1", 0, 0, 5.0},
        Contract_Case{"NothingReachableTheUserConnects",
                      [](Check& check) {
                        Nothing_Reachable(check);
                        check.world.controller.device = app::Controller_Update_Check_Services::Update_Check_Device::Ready;
                        check.world.controller.alert_Answer = 0;  // "Connect"
                      },
                      Nothing_Reachable_States(), "CCS_No_Reachable_External_Internet_1", 0, 1, 5.0},
        Contract_Case{"NothingReachableWhileConnected",
                      [](Check& check) {
                        Nothing_Reachable(check);
                        check.world.controller.truly_Connected = true;
                      },
                      Nothing_Reachable_States(), "CCS_No_Reachable_External_Internet_Device_Active_1", 0, 0, 60.0},
        Contract_Case{"AReplyTooLargeToKeep",
                      [](Check& check) {
                        check.answer = [](Check& c, const std::string& url) -> std::optional<Outcome> {
                          if (!Is_CCS_Request(url)) return std::nullopt;
                          Outcome outcome = Served(*c.world.server, url);
                          const std::string padding = "<!--" + std::string(Update_Manager_Support_CCS_Trees::kMaximum_Reply_Bytes, 'x') + "-->";
                          outcome.data.insert(outcome.data.end(), padding.begin(), padding.end());
                          return outcome;
                        };
                      },
                      Join_States({kStart, kCCS_Asked, {294, 303, 315}}), "CCS_Invalid_CCS_XML_1", 1, 0, 0},
        Contract_Case{"AServiceAnswerThatCannotBeStored",
                      [](Check& check) { check.Block_Storage_Of(update_content::k_SUPPORTED_FILE_RAW_SOFTWARE_UPDATE_XML); },
                      Join_States({kStart, kCCS_Asked, Asked(278), Asked(213), Asked(218), Asked(223), {233}, Asked(228),
                                   {263}, {243}, Asked(248), {253, 254, 255, 256, 293, 303, 315}}),
                      "CCS_Files_Not_Savable_1", 1, 0, 0},
        Contract_Case{"AnOfferNoQuestionCoversEndsAsUpToDate",
                      [](Check& check) {
                        // Asked one by one (not through the list); an offer of a technology the
                        // questions do not cover (VoIP) reaches the permission list during the check.
                        check.world.controller.alternative_Window = true;
                        check.voip->components = {update_test::Component("voip", {1, 0})};
                        check.answer = [](Check& c, const std::string& url) -> std::optional<Outcome> {
                          if (Is_Service_Request(url, "PRL")) {
                            const fnd::Bytes answer = fnd::bytesOf("<files id=\"VoIP\"><file id=\"a\"/></files>");
                            c.world.manager->Get_Update_Manager_GUI()->Add_Updates_To_Update_List(
                                "VoIP", k_Update_Voip_Update, &answer, app::XML_Scan::tree_With_Data(answer));
                          }
                          return std::nullopt;
                        };
                      },
                      Join_States({kStart, kCCS_Asked, kServices, kSuccess}), "CCS_Already_Up_to_Date_1", 1, 0, 0},
        Contract_Case{"QuittingWhilePrlIsAskedStillEndsTheCheckWell",
                      [](Check& check) {
                        check.answer = [](Check& c, const std::string& url) -> std::optional<Outcome> {
                          if (Is_Service_Request(url, "PRL")) c.world.engine->Abort_Pending_Download_If_Possible(true, 0);
                          return std::nullopt;
                        };
                      },
                      Join_States({kStart, kCCS_Asked, kServices, kSuccess}), nullptr, 1, 0, 0},
        Contract_Case{"QuittingWhilePrefNetsIsAskedEndsAsAborted",
                      [](Check& check) {
                        check.answer = [](Check& c, const std::string& url) -> std::optional<Outcome> {
                          if (Is_Service_Request(url, "PrefNets")) c.world.engine->Abort_Pending_Download_If_Possible(true, 0);
                          return std::nullopt;
                        };
                      },
                      Join_States({kStart, kCCS_Asked, Asked(278), Asked(213), Asked(218), Asked(223), {233}, Asked(228),
                                   {302, 303, 315}}),
                      nullptr, 1, 0, 0},
        Contract_Case{"AbortingOneRequestLetsTheCheckGoOn",
                      [](Check& check) {
                        check.answer = [](Check& c, const std::string& url) -> std::optional<Outcome> {
                          if (Is_Service_Request(url, "PrefNets"))
                            c.world.engine->Abort_Pending_Download_If_Possible(
                                false, c.world.engine->Get_Slot_Progress().semi_Unique_Identifier);
                          return std::nullopt;
                        };
                      },
                      Join_States({kStart, kCCS_Asked, kServices, kSuccess}), nullptr, 1, 0, 0}),
    [](const ::testing::TestParamInfo<Contract_Case>& info) { return std::string(info.param.name); });

}  // namespace scripted

}  // namespace
