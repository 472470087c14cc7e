// The CCS check engine in virtual time against the simulated configuration server: whole checks
// from the menu and from a timer, the states each outcome passes with their log lines, the server
// silent, stalled, answering garbage or dropping the connection, a server without offers, and
// checks cancelled by quitting or by losing the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/Files.h"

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
  std::vector<int> states;       // visited in this order (others may come between)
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
  EXPECT_TRUE(Contains_In_Order(world.engine->states, c.states)) << Join(world.engine->states);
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

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Check_Outcome,
    ::testing::Values(
        Outcome_Case{"FromMenu", Setup::Normal, false,
                     Then(kPreparation, {278, 281, 213, 218, 223, 233, 228, 263, 243, 248, 253, 258, 238, 268, 273, 304,
                                         305, 306, 307, 315}),
                     "*** SUCCESS in Update_Manager:State_Machine_CCS_Update", nullptr},
        Outcome_Case{"FromTimer", Setup::Normal, true, Then(kPreparation, {278, 304, 307, 315}),
                     "UPDATE PROVIDER : Update , Got the update URLs, going to Report Login.", nullptr},
        Outcome_Case{"NoOffers", Setup::No_Offers, false, Then(kPreparation, {278, 282, 213, 217, 304, 315}),
                     "CCS XML Report_Login request is IMPOSSIBLE! (CCS claims no technology)!", nullptr},
        Outcome_Case{"Garbage", Setup::Garbage, false, Then(kPreparation, {209, 212, 209, 212, 292, 303, 315}),
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Too many retries XML mismatch. Giving up "
                     "on CCS update.",
                     "CCS_Too_Many_Retries_1"},
        Outcome_Case{"DroppedMidReply", Setup::Dropped, false, Then(kPreparation, {212, 209, 212, 292, 303, 315}),
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Too many retries XML mismatch. Giving up "
                     "on CCS update.",
                     "CCS_Too_Many_Retries_1"},
        Outcome_Case{"ServerSilentProbeAnswers", Setup::Server_Silent, false,
                     Then(kPreparation, {283, 284, 285, 286, 287, 288, 209, 212, 300, 303, 315}),
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** Firewall? Some sites reachable, but not "
                     "our update site",
                     "CCS_Firewalled_Location_On_Internet_1"},
        Outcome_Case{"ServerSilentNoSiteAnswers", Setup::Server_Silent_No_Probe_Site, false,
                     Then(kPreparation, {283, 284, 285, 286, 287, 288, 283, 284, 285, 286, 287, 288, 283, 296, 303, 315}),
                     "*** Error : No internet connection, No devices attached. 'An internet connection is required to "
                     "perform updates'",
                     "CCS_No_Reachable_External_Internet_Device_Missing_1"},
        Outcome_Case{"ServerSilentFromTimer", Setup::Server_Silent_No_Probe_Site, true,
                     Then(kPreparation, {283, 288, 283, 288, 296, 303, 315}),
                     "*** Error : In Update_Manager:State_Machine_CCS_Update  *** No Reachable External Internet ?",
                     nullptr},
        Outcome_Case{"Stalled", Setup::Stalled, false,
                     Then(kPreparation, {211, 212, 210, 211, 212, 283, 288, 209, 212, 300, 303, 315}),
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

}  // namespace
