// The profile windows on a desktop with a window manager (Xvfb and IceWM), run as the program runs
// them: Profiles and the profile editor are on the screen every time (fifty runs each), Escape from
// the keyboard ends them and the window behind takes clicks again; their alerts and file panels
// open above them.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/windows/NQLEditProfileWindowController.h"
#include "profiles_and_gps/windows/NQLProfilesWindowController.h"
#include "support/Profile_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"
#include "support/X_Desktop.h"

namespace pgs {
namespace {

using namespace pgs_test;
using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

class ProfileWindowsOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
    wimax::test::windowApp();
    Profiles_Window_Services::Install(services);
    NQLProfileManager::Write_Profiles({Profile("Office", "CDMA Devices")});
    NQLProfileManager::Reset_Shared_Profile_Manager();
    NQLProfileManager::sharedProfileManager();
  }
  void TearDown() override { Profiles_Window_Services::Install(nullptr); }

  Test_Controller controller;
  Private_Root root;
  std::shared_ptr<Recording_Window_Services> services = std::make_shared<Recording_Window_Services>();
  fnd::QtBridge bridge{fnd::RunLoop::main()};
};

TEST_F(ProfileWindowsOnDesktop, ProfilesAndTheEditorAreOnTheScreenEveryTime) {
  testsupport::Other_Window other;
  struct Case {
    const char* screenshot;
    const char* title;
    std::function<void()> run;
  } cases[] = {
      {"desktop_profiles", "Profiles", [] { NQLProfilesWindowController::doModalWithDevice(nullptr); }},
      {"desktop_profile_editor", "CDMA Profile",
       [] {
         fnd::Value::Array list{Profile("Office", "CDMA Devices")};
         NQLEditProfileWindowController::doModalWithProfile(0, list);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenshot);
    const auto seen =
        testsupport::Run_Modal_Dialog(50, c.run, [] { fnd::ModalSession::abort(); }, other, c.screenshot);
    testsupport::Expect_Shown_Every_Time(seen, c.title);
  }
}

// The editor's frequency alert and the profiles window's Export panel open on the screen above
// the window that asked, and belong to it.
TEST_F(ProfileWindowsOnDesktop, TheFrequencyAlertAndTheExportPanelOpenAboveTheirWindow) {
  testsupport::Other_Window other;
  testsupport::Seen_Question alert, panel;
  fnd::Value wimax = NQLProfileManager::sharedProfileManager().createProfileForTechnology("WiMAX");
  wimax.erase("Virgin Profile");
  wimax.set("Veldra Profile Name", "Home WiMAX");
  fnd::Value::Array list{wimax};
  whenShown("NQLEditProfile", [&](QWidget* editor) {
    ASSERT_TRUE(testsupport::Pump_Until([&] { return testsupport::Is_On_Screen(editor); }));
    auto* tabs = child<QTabWidget>(editor, "mTabs");
    for (int i = 0; tabs && i < tabs->count(); ++i)
      if (tabs->widget(i)->objectName() == "WiMAX") tabs->setCurrentIndex(i);
    click(child<QPushButton>(editor, "mRemoveAllFreqsButton"));
    alert = testsupport::Ask_And_Look([&] { click(child<QPushButton>(editor, "mSaveButton")); }, editor,
                                      "desktop_profile_editor_frequency_alert");
    click(child<QPushButton>(editor, "mCancelButton"));
  });
  NQLEditProfileWindowController::doModalWithProfile(0, list);
  EXPECT_EQ(alert.title.empty(), false);
  EXPECT_TRUE(alert.on_Screen);
  EXPECT_TRUE(alert.transient_For_Asker);
  EXPECT_TRUE(alert.above_Asker);

  whenShown("NQLProfiles", [&](QWidget* profiles) {
    ASSERT_TRUE(testsupport::Pump_Until([&] { return testsupport::Is_On_Screen(profiles); }));
    panel = testsupport::Ask_And_Look([&] { click(child<QPushButton>(profiles, "mExportButton")); }, profiles,
                                      "desktop_profiles_export_panel");
    profiles->close();
  });
  NQLProfilesWindowController::doModalWithDevice(nullptr);
  EXPECT_TRUE(panel.shown);
  EXPECT_TRUE(panel.on_Screen);
  EXPECT_TRUE(panel.transient_For_Asker);
  EXPECT_TRUE(panel.above_Asker);
}

}  // namespace
}  // namespace pgs
