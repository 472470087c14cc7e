// The device manager's airplane mode, the computer's sleep and wake, and the close-down protocol
// when the program quits.

#include "settings_and_logs/NQLSettings.h"
#include "support/Device_Manager_Fakes.h"

namespace manager_test {
namespace {

// The fixture adds nothing of its own. Each test acts on the manager, or posts a system
// notification, and then reads what the fake modem, controller, window and tree recorded.
class Power_And_Quit_Test : public Device_Manager_Test {};

TEST_F(Power_And_Quit_Test, QuitWithoutACurrentDeviceAnswersNowEvenWithAStartedSdk) {
  Fake_Modem* m = started(kMoto, 0x0220);
  // The answer depends on the current device alone: once it is cleared, readyToTerminate returns 1
  // and leaves the started SDK running.
  manager->clearCurrentDevice();
  EXPECT_EQ(manager->readyToTerminate(), 1);
  EXPECT_TRUE(m->isSDKStarted());
  EXPECT_EQ(m->stopCalls, 0);
}

TEST_F(Power_And_Quit_Test, QuitWithAConnectedDeviceWaitsUntilItHasGone) {
  Fake_Modem* m = started(kMoto, 0x0220);
  m->forceConnected(true);
  // Keeps the stop from completing inside the call, so the pending quit (answer 2) can be
  // observed.
  m->stopClosesAtOnce = false;
  EXPECT_EQ(manager->readyToTerminate(), 2);
  EXPECT_EQ(m->stopCalls, 1);
  EXPECT_TRUE(manager->appTryingToTerminate());
  EXPECT_TRUE(controller.logged("quit? : device SDK closing : Abort_All_Pending_Network_Data_For_Termination (if needed)"));
  EXPECT_TRUE(controller.saw("Abort_All_Pending"));

  // Still connected: the quit keeps waiting.
  manager->deviceDisconnected(m);
  EXPECT_FALSE(controller.saw("replyTerminate:YES"));
  // The same notice was ignored while the device still read as connected. Only after its state
  // drops does deviceDisconnected send the reply and clear the terminating flag.
  m->forceConnected(false);
  manager->deviceDisconnected(m);
  EXPECT_TRUE(controller.saw("replyTerminate:YES"));
  EXPECT_FALSE(manager->appTryingToTerminate());

  // Device starts stay blocked.
  manager->deviceAppeared(arrival(kZTE, 0x0172, 1));
  // The terminating flag is already false here, so the block on new devices cannot rest on that
  // flag.
  EXPECT_FALSE(modem(kZTE)->isDeviceAttached());
}

TEST_F(Power_And_Quit_Test, DevicesThatStayConnectedAreNotStopped) {
  Fake_Modem* m = started(kMoto, 0x0220);
  // The flag takes away the stop call but not the answer, which is 2 as in the waiting case.
  m->setStayConnectedWhenAppQuits(true);
  EXPECT_EQ(manager->readyToTerminate(), 2);
  EXPECT_EQ(m->stopCalls, 0);
}

TEST_F(Power_And_Quit_Test, AirplaneModeDisablesAndReenablesStartedDevicesAndReconnects) {
  profiles.profiles[devices::kCatagoryWiMAX] = fnd::Value::dictionaryOf(
      {{"Veldra Profile Name", "Home"}, {"Veldra Profile Mode", "Automatic"}});
  Fake_Modem* m = started(kMoto, 0x0220);
  manager->setAirplaneMode(1);
  EXPECT_TRUE(m->saw("disableDevice"));
  EXPECT_TRUE(window.saw("imagebutton:RE.Airplane.Area:RE.Airplane.Button:3"));
  EXPECT_EQ(sal::NQLSettings::getAirplaneMode(), 1);
  manager->connect();
  EXPECT_EQ(m->connects, 0) << "no connect in airplane mode";
  // The connect() made in airplane mode was dropped and none follows, so the single connect
  // counted below comes from leaving airplane mode.
  manager->setAirplaneMode(0);
  EXPECT_TRUE(m->saw("enableDevice"));
  EXPECT_EQ(m->connects, 1) << "the automatic rules ask for a connection again";
  EXPECT_EQ(sal::NQLSettings::getAirplaneMode(), 0);
}

TEST_F(Power_And_Quit_Test, TogglingAirplaneModeTwiceRestoresTheSetting) {
  const auto first = sal::NQLSettings::getAirplaneMode();
  manager->toggleAirplaneMode();
  EXPECT_NE(sal::NQLSettings::getAirplaneMode(), first);
  EXPECT_TRUE(manager->isAirplaneModeOn());
  manager->toggleAirplaneMode();
  EXPECT_EQ(sal::NQLSettings::getAirplaneMode(), first);
  EXPECT_EQ(tree.calls.back(), "interfaceChanged:Dummy Key:NO");
}

TEST_F(Power_And_Quit_Test, SleepDropsTheCurrentDeviceAndWakeComesFiveSecondsAfterTheNotice) {
  Fake_Modem* m = started(kMoto, 0x0220);
  fnd::NotificationCenter::defaultCenter().post(devices::NSWorkspaceWillSleepNotification);
  EXPECT_TRUE(m->saw("sleepDevice"));
  EXPECT_EQ(manager->currentDevice(), nullptr);
  EXPECT_TRUE(manager->isMachineSleeping());
  fnd::NotificationCenter::defaultCenter().post(devices::NSWorkspaceDidWakeNotification);
  // 4.9 s and then 0.2 s more bracket the five-second delay. The machine counts as sleeping until
  // the delay ends, not just until the wake notice.
  advance(4.9);
  EXPECT_FALSE(m->saw("wakeDevice"));
  EXPECT_TRUE(manager->isMachineSleeping());
  advance(0.2);
  EXPECT_TRUE(m->saw("wakeDevice"));
  EXPECT_FALSE(manager->isMachineSleeping());
  EXPECT_TRUE(controller.logged("machineDidWake"));
}

}  // namespace
}  // namespace manager_test
