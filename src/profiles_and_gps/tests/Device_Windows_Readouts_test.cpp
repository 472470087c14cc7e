// The device information window and the read-out dialogs (reset to factory, PRI, IP address,
// debug, apply PRL update) on the Sierra controller over swimac's simulated card: their values are
// the card's, the rows a single-mode device hides, the clipboard text, the timers and the reset.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/device_windows/NQLApplyPRLUpdateWindowController.h"
#include "profiles_and_gps/device_windows/NQLDebugWindowController.h"
#include "profiles_and_gps/device_windows/NQLIPWindowController.h"
#include "profiles_and_gps/device_windows/NQLMobileInfoWindowController.h"
#include "profiles_and_gps/device_windows/NQLPRIWindowController.h"
#include "profiles_and_gps/device_windows/NQLRTNWindowController.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"
#include "support/Sierra_Card_Fixture.h"

namespace {

using namespace pgs;
using pgs_test::child;
using pgs_test::saveScreenshot;
using sim::swimac::Card_State;

// Opens the device windows over a simulated Sierra card and compares the text in their widgets
// with the card's scripted state or with the device's own getters. The fixture scripts the card,
// swaps in a controller subclass with switchable answers and starts it; a test then fetches a
// window through its shared accessor. Time stands still until a test advances the manual clock,
// which is what makes the refresh timers, the delayed reset and the deferred freeing of closed
// windows happen at exact points. TearDown closes the leftover windows and runs the pending work
// before the real clock returns.
std::string Text(const QLineEdit* f) { return f->text().toStdString(); }

// The Sierra controller whose dual mode, roaming and ERI the test can choose.
class Readout_Sierra : public devices::SierraDeviceController {
 public:
  using devices::SierraDeviceController::SierraDeviceController;
  bool supportsDualMode() override { return dual; }
  // The two work modes differ on purpose: the clipboard test expects 2, so a window that read this
  // method instead of deviceTrueWorkMode() would show 3 and fail.
  int workMode() override { return 3; }
  int deviceTrueWorkMode() override { return 2; }
  bool isRoaming() override { return roaming; }
  int getERI() override { return eri; }
  // Counts the calls and leaves the simulated card as it is, so a test can tell the moment of the
  // reset from its number.
  void resetToFactorySettings() override { ++resets; }
  bool dual = false, roaming = false;
  int eri = 0, resets = 0;
};

// Fixture that puts a Readout_Sierra in the place of the card's own device. The test and the card
// share ownership of it, while the card's manager gets a raw pointer.
class DeviceReadouts : public ::testing::Test {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
    // The manual clock has to be in place before the device is created on the main run loop, so
    // that its timers run in virtual time. A refused clock ends the set-up here.
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    card.device = device = std::make_shared<Readout_Sierra>(&fnd::RunLoop::main());
    device->setDelegate(&card.manager);
    device->setVenderID(0x1199);
    device->setProductID(0x0020);
    device->setProductName(std::string("Sierra Wireless USB Modem"));
    card.manager.current = device.get();
    // The state is scripted before start(), so the device meets these values from its first
    // reading. The tests repeat them as text: 0x8B12ABCD becomes "8B12ABCD", and the pair 3 and 7
    // becomes "3.7".
    pgs_test::Sierra_Card::card().script([](Card_State& s) {
      s.esn = 0x8B12ABCD;
      s.prlVersion = 51021;
      s.priMajor = 3;
      s.priMinor = 7;
      s.activeSet = {{120, -7}, {240, -14}, {360, -20}};
    });
    ASSERT_TRUE(card.start());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    // Closing a window leaves work for the run loop. Advancing by zero runs what is due now, and
    // the further second lets short delays run out while the device and the card still exist.
    clock->advance(0.0);
    clock->advance(1.0);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  pgs_test::Sierra_Card card;
  std::shared_ptr<Readout_Sierra> device;
};

TEST_F(DeviceReadouts, InformationWindowShowsTheCardsValues) {
  auto* window = NQLMobileInfoWindowController::sharedWindowController(device.get());
  // The field holds the MEID when the device knows one and falls back to the ESN in hex otherwise;
  // the label beside it has to switch along with it.
  EXPECT_EQ(Text(window->mESN), device->MEID() != "Unknown" ? device->MEID() : "8B12ABCD");
  EXPECT_EQ(window->mESNLabel->text().toStdString(), device->MEID() != "Unknown" ? "MEID" : "ESN");
  EXPECT_EQ(Text(window->mPRLVersion), "51021");
  EXPECT_EQ(Text(window->mFirmwareVersion), device->firmwareVersion());
  EXPECT_EQ(Text(window->mHardwareVersion), "MC5725 1.0");
  EXPECT_EQ(Text(window->mPhoneNumber), "2125551234");
  EXPECT_EQ(Text(window->mIMSI), NQLMobileInfoWindowController::stripDigitsFrom(device->MSID()));
  EXPECT_EQ(Text(window->mHomeCarrierID), std::to_string(device->homeSystemID()));
  // A device without a NAI returns an empty optional, for which the field is expected to be blank.
  EXPECT_EQ(Text(window->mUserName), device->getNai().value_or(""));
  EXPECT_EQ(Text(window->mSystemID), std::to_string(device->systemID()));
  EXPECT_EQ(Text(window->mSignalStrength), device->signalStrengthAsString());
  EXPECT_EQ(Text(window->mIsConnected), "No");
  EXPECT_TRUE(window->mOSValue->isHidden());
  EXPECT_TRUE(window->mIMEIValue->isHidden());
  // isHidden() reports an explicit hide, whichever tab is in front. A negated isVisible() would
  // also be true for a shown row on a tab in the background.
  EXPECT_TRUE(window->mNetworkWorkmode->isHidden()) << "a single-mode device";
  EXPECT_TRUE(window->isTimerRunning());
  EXPECT_EQ(window->getHelpAnchor(), std::optional<std::string>("Device_Properties_3G"));
  saveScreenshot(window->window(), "device_information_device_tab");
  // The help anchor depends on the current tab: the device tab has one, the network tab has none.
  window->mTabView->setCurrentWidget(window->mNetworkTab);
  EXPECT_EQ(window->getHelpAnchor(), std::nullopt);
  saveScreenshot(window->window(), "device_information_network_tab");

  // The network tab follows the card every second.
  pgs_test::Sierra_Card::card().script([](Card_State& s) { s.rssi = 70; });
  // One full second brings the next refresh. Until then the window keeps the old reading, so the
  // comparison has to come after the advance.
  clock->advance(1.0);
  EXPECT_EQ(Text(window->mSignalStrength), device->signalStrengthAsString());
  // A card without a system answers its 16-bit all-ones value: no System ID is shown.
  pgs_test::Sierra_Card::card().script([](Card_State& s) { s.techSid = 0xFFFF; });
  clock->advance(1.0);
  // Without the special case the field would read "65535", the decimal form of 0xFFFF.
  EXPECT_EQ(Text(window->mSystemID), "");

  // Opening again brings the same window; OK stops the refresh and closes it.
  EXPECT_EQ(NQLMobileInfoWindowController::sharedWindowController(device.get()), window);
  child<QPushButton>(window->window(), "mOKButton")->click();
  EXPECT_FALSE(window->isTimerRunning());
  // The click stops the timer at once, but the window leaves the registry on the run loop's next
  // turn. The lookup therefore finds nothing only after this advance.
  clock->advance(0.0);
  EXPECT_EQ(NQLMobileInfoWindowController::existing("CDMA Devices"), nullptr);
}

TEST_F(DeviceReadouts, ClipboardTextAndTheWorkmodeOfADualModeDevice) {
  struct Case {
    bool dual;
    bool workmodeLine;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.dual ? "dual mode" : "single mode");
    // The flag is set before the window is fetched, since the window decides on its work mode row
    // from the device's answer.
    device->dual = c.dual;
    auto* window = NQLMobileInfoWindowController::sharedWindowController(device.get());
    child<QPushButton>(window->window(), "mCopyButton")->click();
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with"; a text with the header further down gives npos.
    EXPECT_EQ(text.rfind("Copy results:->\n\nDevice name\tSierra Wireless USB Modem\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nPrl version ID\t51021\n"), std::string::npos);
    EXPECT_NE(text.find("\n\nNetwork Name\t"), std::string::npos);
    EXPECT_NE(text.find("\nSignal strength (dBm)\t" + std::to_string(device->signalStrength()) + " dBm\n"),
              std::string::npos);
    // Both sides are booleans: the line has to be there for the dual mode device and absent for
    // the other. The 2 comes from deviceTrueWorkMode().
    EXPECT_EQ(text.find("\nWorkmode\t2\n") != std::string::npos, c.workmodeLine);
    EXPECT_EQ(window->mNetworkWorkmode->isHidden(), !c.dual);
    EXPECT_EQ(text.back(), '\n');
    // Closing and letting the loop run frees this window, so the next round gets a new one built
    // for the changed flag and not the shared one from before.
    window->close();
    clock->advance(0.0);
  }
}

TEST_F(DeviceReadouts, ResetToFactoryWindowAndItsDelayedReset) {
  auto* window = NQLRTNWindowController::sharedWindowController(device.get());
  EXPECT_EQ(Text(window->mESN), "8B12ABCD");
  // The IDs are printed in hex without leading zeros, so the product ID 0x0020 appears as 0x20.
  EXPECT_EQ(Text(window->mHardwareID), "VID=0x1199,PID=0x20");
  EXPECT_EQ(Text(window->mPRLVersion), "51021");
  EXPECT_EQ(Text(window->mMobileID), "2125551234");
  EXPECT_EQ(Text(window->mLifetimeBytes), std::to_string(device->getLifetimeBytes()));
  EXPECT_EQ(Text(window->mDate), device->getRefurbishDate());
  EXPECT_EQ(Text(window->mOriginalActivationDate), device->getActivationDate());
  saveScreenshot(window->window(), "device_reset_to_factory");
  child<QPushButton>(window->window(), "mResetButton")->click();
  // The window disappears within the click itself; the reset follows later from a timer. At 0.4 s
  // the counter is still 0, and at 0.4 + 0.1 = 0.5 s it is 1.
  EXPECT_FALSE(window->window()->isVisible());
  clock->advance(0.4);
  EXPECT_EQ(device->resets, 0);
  clock->advance(0.1);
  EXPECT_EQ(device->resets, 1) << "half a second after the window closed";
}

TEST_F(DeviceReadouts, PriAndIpWindows) {
  auto* pri = NQLPRIWindowController::sharedWindowController(device.get());
  EXPECT_EQ(Text(pri->mPRIVersion), "3.7");
  EXPECT_EQ(Text(pri->mPRIChecksum), device->PRIChecksum());
  saveScreenshot(pri->window(), "device_pri_version");

  auto* ip = NQLIPWindowController::sharedWindowController(device.get());
  EXPECT_EQ(Text(ip->mIPAddress), device->getIPAddress());
  EXPECT_TRUE(ip->isTimerRunning());
  saveScreenshot(ip->window(), "device_ip_address");
  ip->close();
  // Closing stops the polling immediately, without a turn of the run loop.
  EXPECT_FALSE(ip->isTimerRunning());

  // A null device is accepted: the window opens with an empty address.
  auto* none = NQLIPWindowController::sharedWindowController(nullptr);
  EXPECT_EQ(Text(none->mIPAddress), "");
}

TEST_F(DeviceReadouts, DebugWindowValuesPilotsAndInterval) {
  auto* window = NQLDebugWindowController::sharedWindowController(device.get());
  // Opening the window marks the device as having a debug window, and closing it takes the mark
  // away again at the end of this test.
  EXPECT_TRUE(device->isDebugWindowShowing());
  EXPECT_DOUBLE_EQ(window->timerInterval(), 1.0);
  // The dynamic values are read after one period of the default interval of one second.
  clock->advance(1.0);
  EXPECT_EQ(Text(window->mChannel), "283");
  EXPECT_EQ(Text(window->mSID), std::to_string(device->systemID()));
  EXPECT_EQ(Text(window->mNID), std::to_string(device->getNID()));
  EXPECT_EQ(Text(window->mRoamIndicator), "1") << "not roaming";
  EXPECT_EQ(Text(window->mPilotClassification), "ACTIVE");
  EXPECT_EQ(Text(window->mPacketCallCtrlState), devices::DeviceController::stringForState(device->connectionState()));
  EXPECT_TRUE(window->mWorkMode->isHidden());
  // A fatal check, because the loop below takes its row numbers from the table and asks the device
  // for the pilot with the same index.
  ASSERT_EQ(window->mPNTable->rowCount(), device->getServicePilotCount());
  for (int r = 0; r < window->mPNTable->rowCount(); ++r) {
    int channel = 0, pn = 0, signal = 0;
    // The device fills the three variables by reference. They start at 0 in each round, so a value
    // from the previous row cannot pass for this one.
    device->getServicePilotChannel(channel, pn, signal, r);
    EXPECT_EQ(window->mPNTable->item(r, 0)->text().toInt(), channel);
    EXPECT_EQ(window->mPNTable->item(r, 1)->text().toInt(), pn);
    EXPECT_EQ(window->mPNTable->item(r, 2)->text().toInt(), signal);
  }
  // An unknown column name gives the text "Empty" and not a failure.
  EXPECT_EQ(window->cellText("Other", 0), "Empty");
  saveScreenshot(window->window(), "device_debug");

  struct Roam {
    bool roaming;
    int eri;
    const char* shown;
  };
  // The indicator depends on both values. Not roaming gives "1" whatever the ERI is, as the third
  // case shows with 64; while roaming, an ERI of 1 becomes "0" and 64 is shown unchanged.
  for (const Roam& r : {Roam{true, 1, "0"}, Roam{true, 64, "64"}, Roam{false, 64, "1"}}) {
    device->roaming = r.roaming;
    device->eri = r.eri;
    // Called directly, so the three cases need no clock steps.
    window->updateDynamicValues();
    EXPECT_EQ(Text(window->mRoamIndicator), r.shown) << r.eri;
  }

  // Intervals below one second are not taken: 0.5 is replaced by 1.0 in the field itself, while
  // the 2 and 3 that follow are taken as typed and apply at once.
  window->mTimerInterval->setText("0.5");
  EXPECT_EQ(Text(window->mTimerInterval), "1.0");
  window->mTimerInterval->setText("2");
  EXPECT_DOUBLE_EQ(window->timerInterval(), 2.0);
  window->mTimerInterval->setText("3");
  EXPECT_DOUBLE_EQ(window->timerInterval(), 3.0);
  // The window is still open here, so this line comes from the change of interval, which stops the
  // running timer on the way to the new one.
  EXPECT_TRUE(controller.Logged("stopTimer - Turning Off Diagnostics"));

  window->close();
  EXPECT_FALSE(device->isDebugWindowShowing());
  EXPECT_FALSE(window->isTimerRunning());
}

// The window is one caller of the device's counted diagnostics, however often it is opened: the
// close switches them off again.
TEST_F(DeviceReadouts, DebugWindowOpenedTwiceSwitchesDiagnosticsOnOnce) {
  auto* window = NQLDebugWindowController::sharedWindowController(device.get());
  // The second call must return the open window without registering again with the diagnostics. A
  // second registration would leave the count at one after the single close below.
  EXPECT_EQ(NQLDebugWindowController::sharedWindowController(device.get()), window);
  // The log texts are compared as the controller writes them, spelling included, so a change of
  // the wording there has to be made here too.
  EXPECT_FALSE(controller.Logged("Diagnositcs Already On"));
  window->close();
  EXPECT_TRUE(controller.Logged("stopTimer - Turning Off Diagnostics"));
  EXPECT_FALSE(controller.Logged("Diagnostics Remains On For Other Caller"));
  // Opened afresh after the close, the diagnostics come on again from nothing.
  window = NQLDebugWindowController::sharedWindowController(device.get());
  EXPECT_FALSE(controller.Logged("Diagnositcs Already On"));
  window->close();
  EXPECT_FALSE(controller.Logged("Diagnostics Remains On For Other Caller"));
}

TEST_F(DeviceReadouts, ApplyPrlUpdatePromptNamesTheApplicationAndTheDevice) {
  const std::string strings = root.Bundle_Path() + "/Contents/Resources/English.lproj/InfoPlist.strings";
  std::filesystem::create_directories(std::filesystem::path(strings).parent_path());
  // The first %@ takes the application's name and the second the device's. The temporary stream is
  // destroyed at the end of this statement, so the file is complete before the window looks the
  // text up.
  std::ofstream(strings) << "\"NQLApplyPRLUpdate\" = \"%@ will update the roaming list of %@.\";\n";
  auto* window = NQLApplyPRLUpdateWindowController::sharedWindowController("Sierra Wireless USB Modem");
  window->showWindow();
  EXPECT_EQ(window->mPromptText->text().toStdString(), "airdeck will update the roaming list of Sierra Wireless USB Modem.");
  EXPECT_EQ(window->mDeviceName->text().toStdString(), "Sierra Wireless USB Modem");
  // The shared window is returned whatever name is passed, so a different device name has no
  // effect while it is open.
  EXPECT_EQ(NQLApplyPRLUpdateWindowController::sharedWindowController("Other"), window) << "keeps the first name";
  saveScreenshot(window->window(), "device_apply_prl_update");
}

}  // namespace
