// The program's own small dialogs on a desktop with a window manager (Xvfb and IceWM), run as the
// program runs them: the device chooser is on the screen every time (fifty runs), Escape from the
// keyboard ends it and the window behind takes clicks again.
#include <gtest/gtest.h>

#include "application/NQLSelectDeviceWindowController.h"
#include "foundation/Bundle.h"
#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "support/X_Desktop.h"

namespace {

using application::NQLSelectDeviceWindowController;
using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

// One attached modem.
class One_Device : public NQLSelectDeviceWindowController::Attached_Devices {
 public:
  int countAttachedDevices() override { return 1; }
  std::optional<std::string> Product_Name(int) override { return "U300 Dual-Mode Modem"; }
  std::optional<std::string> Driver_File_Path(int) override { return "/dev/ttyUSB0"; }
  bool Choose(int) override { return true; }
};

class SmallDialogsOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
    const char* bundle = std::getenv("AIRDECK_BUNDLE_DIR");
    fnd::Bundle::setMainBundlePath(bundle ? bundle : "");
    bridge = std::make_unique<fnd::QtBridge>(fnd::RunLoop::current());
  }
  void TearDown() override { fnd::Bundle::setMainBundlePath(""); }
  std::unique_ptr<fnd::QtBridge> bridge;
};

TEST_F(SmallDialogsOnDesktop, TheDeviceChooserIsOnTheScreenEveryTime) {
  testsupport::Other_Window other;
  One_Device devices;
  const auto seen = testsupport::Run_Modal_Dialog(
      50, [&] { NQLSelectDeviceWindowController::doModal(&devices); }, [] { fnd::ModalSession::abort(); }, other,
      "desktop_select_device");
  testsupport::Expect_Shown_Every_Time(seen, "Select Device");
}

}  // namespace
