// The modal update windows on a desktop with a window manager (Xvfb and IceWM), run as the program
// runs them, fifty times each: "Updates Available" and "Update PRL" are on the screen every time,
// Escape from the keyboard ends them, and the window behind takes clicks again.

// The update client's headers (through the test support) come before any Qt header.
#include "support/Update_Windows_Test_Support.h"

#include <gtest/gtest.h>

#include "app_services/tests/support/Alert_Driver.h"
#include "foundation/Bundle.h"
#include "foundation/ModalSession.h"
#include "support/X_Desktop.h"
#include "update_content/windows/NQLDownloaderWindowController.h"
#include "update_content/windows/Update_Manager_Dialog_CCS_Accept.h"

namespace update_content::test {
namespace {

using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

struct Update_Windows_On_Desktop : ::testing::Test {
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
    app::testing::gui();
    // The built bundle: its InfoPlist table has the PRL window's texts.
    fnd::Bundle::setMainBundlePath(std::getenv("AIRDECK_BUNDLE_DIR"));
  }
  void TearDown() override { fnd::Bundle::setMainBundlePath(""); }
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Windows_Controller controller;
};

TEST_F(Update_Windows_On_Desktop, UpdatesAvailableIsOnTheScreenEveryTime) {
  testsupport::Other_Window other;
  const auto seen = testsupport::Run_Modal_Dialog(
      50,
      [] {
        Update_Manager_Dialog_CCS_Accept dialog;
        dialog.Set_Visible_Update_Packages(3);
        dialog.Run_Dialog();
      },
      [] { fnd::ModalSession::abort(); }, other, "desktop_updates_available");
  testsupport::Expect_Shown_Every_Time(seen, "Updates Available");
}

TEST_F(Update_Windows_On_Desktop, UpdatePrlIsOnTheScreenEveryTime) {
  testsupport::Other_Window other;
  const auto seen = testsupport::Run_Modal_Dialog(
      50, [] { NQLDownloaderWindowController::sharedPRLWindowController(nullptr); },
      [] { fnd::ModalSession::abort(); }, other, "desktop_update_prl");
  testsupport::Expect_Shown_Every_Time(seen, "Update PRL");
}

}  // namespace
}  // namespace update_content::test
