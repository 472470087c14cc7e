// State summaries about the modems, the internet path check, feature queries before the update
// manager exists, and the safe-ASCII conversion.

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Builds the controller directly on recording parts and never awakens it, so the tests see its
// answers before start-up. Calls to the parts are counted by name, and since each test gets a new
// fixture, its counts start at zero. The controller comes last because it is built on the parts
// and the loop and has to be destroyed before them.
class AppControllerAccessors : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  TarvelCMAppDelegate controller{parts, loop};
};

// The two summaries are not opposites. A modem that is only probably connected makes both false:
// not everything is offline, yet nothing is truly connected. Without a window view everything
// counts as offline, whatever the modems report.
TEST_F(AppControllerAccessors, ModemSummaries) {
  struct Case {
    const char* name;
    bool view, ready_Connected, probably, truly;
    bool all_Offline, truly_Connected;
  };
  std::vector<Case> cases = {
      {"no window view", false, true, true, true, true, false},
      {"ready device connected", true, true, false, false, false, true},
      {"WiMAX truly up, ready device not connected", true, false, true, true, false, true},
      {"probably connected only", true, false, true, false, false, false},
      {"nothing", true, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.backpanel = c.view;
    parts.ready = {c.ready_Connected, c.ready_Connected, false};
    parts.probably_Connected = c.probably;
    parts.truly_Connected = c.truly;
    EXPECT_EQ(controller.Determine_All_Modems_Offline(), c.all_Offline);
    EXPECT_EQ(controller.Determine_A_Modem_Truly_Connected(), c.truly_Connected);
    // The parts keep counting across cases, so earlier calls are dropped before the one that is
    // measured.
    parts.calls.clear();
    EXPECT_TRUE(controller.Set_All_Active_Modems_Offline());
    // The SDKs are stopped once if something may be online and not at all otherwise; the method
    // answers true both ways.
    EXPECT_EQ(parts.count("Stop_All_SDKs"), !c.all_Offline && c.view ? 1 : 0);
  }
}

// Scheduling only notes a request, and the issuing call decides whether it starts anything. A
// pending launch test or a pending reconfirmation each prevent the start.
TEST_F(AppControllerAccessors, InternetPathCheckWaitsForTheLaunchTest) {
  controller.Schedule_Internet_Path_Validation_Check();
  parts.launch_Pending = true;
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Start_Internet_Reachable_Reconfirmation"), 0);
  parts.launch_Pending = false;
  parts.reconfirmation_Pending = true;
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Start_Internet_Reachable_Reconfirmation"), 0);
  // The request was dropped with the pending reconfirmation.
  parts.reconfirmation_Pending = false;
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Start_Internet_Reachable_Reconfirmation"), 0);
  // Only a new request leads to a start now that nothing is pending, which shows that the earlier
  // one is really gone.
  controller.Schedule_Internet_Path_Validation_Check();
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Start_Internet_Reachable_Reconfirmation"), 1);
}

// Informing only stores the result; the next issuing call hands it to the window and uses it up.
// The second call therefore sends nothing and the count stays at 1.
TEST_F(AppControllerAccessors, ConnectivityChangeReachesTheWindowOnce) {
  controller.Inform_Gui_Possible_Connectivity_Change_Result(true);
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Backpanel_Set_Internet_Connectivity_YES"), 1);
  // False is a result of its own and is delivered like true, not taken for "nothing to report".
  controller.Inform_Gui_Possible_Connectivity_Change_Result(false);
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Backpanel_Set_Internet_Connectivity_NO"), 1);
}

// Reachability probe results: the update client hands them over through its role.
TEST_F(AppControllerAccessors, ProbeResultReachesTheWindowThroughTheUpdateRole) {
  controller.Register_As_Controller();
  auto* update = app::Controller_Role<app::Controller_Update_Services>();
  // A base class part can have another address than the whole object, so the controller is
  // converted to the role's type before comparing.
  ASSERT_EQ(update, static_cast<app::Controller_Update_Services*>(&controller));
  update->Inform_Gui_Possible_Connectivity_Change_Result(true);
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Backpanel_Set_Internet_Connectivity_YES"), 1);
  update->Inform_Gui_Possible_Connectivity_Change_Result(false);
  controller.Issue_Internet_Path_Validation_Check_If_Needed();
  EXPECT_EQ(parts.count("Backpanel_Set_Internet_Connectivity_NO"), 1);
}

// A well-formed path and an empty one must both be answered with nothing, and neither may fail, as
// callers can ask this early.
TEST_F(AppControllerAccessors, FeatureQueriesAnswerNothingWithoutTheRegistry) {
  for (const char* path : {"fm ::group ::feature :>id :=General ::setting :>id :=AdvertisementRefreshRate", ""}) {
    EXPECT_FALSE(controller.Get_Feature(path));
    EXPECT_FALSE(controller.Get_Feature_Node(path));
    EXPECT_FALSE(controller.Get_Settings_Feature(path));
    EXPECT_FALSE(controller.Get_Gprs_Feature(path));
    EXPECT_FALSE(controller.Get_Wimax_Feature(path));
    EXPECT_FALSE(controller.Get_Profile(path));
    EXPECT_FALSE(controller.Get_Carrier_Feature(path));
    // The list form reports nothing as an empty list, not as an empty optional.
    EXPECT_TRUE(controller.Get_Feature_Node_Texts(path).empty());
  }
}

// Replacement goes by character, not by byte: the two bytes of the accented e and the four bytes
// of the emoji each become one X. A real question mark turns into X as well, so "ok?" gives "okX".
// Only a missing string becomes "Unknown"; an empty one stays empty.
TEST_F(AppControllerAccessors, SafeAsciiReplacesWhatItCannotConvert) {
  EXPECT_EQ(TarvelCMAppDelegate::Convert_String_To_Safe_Ascii(std::nullopt), "Unknown");
  EXPECT_EQ(TarvelCMAppDelegate::Convert_String_To_Safe_Ascii(std::string("Caf\xC3\xA9 ok?")), "CafX okX");
  EXPECT_EQ(TarvelCMAppDelegate::Convert_String_To_Safe_Ascii(std::string("\xF0\x9F\x93\xB6 4G")), "X 4G");
  EXPECT_EQ(TarvelCMAppDelegate::Convert_String_To_Safe_Ascii(std::string("")), "");
}

}  // namespace
