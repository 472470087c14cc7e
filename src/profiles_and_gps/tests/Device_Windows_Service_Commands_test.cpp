// The service command list and the code-entry dialogs on the Sierra controller over swimac's
// simulated card: the list and its dispatch, the master lock with a refused code, the lock and
// unlock of the modem, the A-key and the NAI and password entries written to the card, and the
// controller's actions with their checks.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "foundation/Clock.h"
#include "foundation/ModalSession.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/device_windows/Device_Dialog_Actions.h"
#include "profiles_and_gps/device_windows/NQLChangeAKeyWindowController.h"
#include "profiles_and_gps/device_windows/NQLListWindowController.h"
#include "profiles_and_gps/device_windows/NQLLockUnlockWindowController.h"
#include "profiles_and_gps/device_windows/NQLMasterLockWindowController.h"
#include "profiles_and_gps/device_windows/NQLPasswordWindowController.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"
#include "support/Sierra_Card_Fixture.h"

namespace {

using namespace pgs;
using pgs_test::child;
using pgs_test::onModalWindow;
using pgs_test::saveScreenshot;
using sim::swimac::Card_State;

// Drives the service dialogs as a user would, by filling their fields and clicking their buttons,
// and then checks the simulated card, the recorded alerts and the return codes. Modal dialogs
// block their caller, so a test first registers a handler with onModalWindow and then makes the
// call that opens the dialog. The card is scripted with a master code of 246810 and a lock code of
// 1357, which the tests type in. Device_Dialog_Actions reads the fixture's device and has_Manager
// through callbacks, so a test can take either away between two actions. TearDown removes these
// hooks before the fixture dies.
class ServiceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    // The alerts are recorded as "title / text" strings instead of being shown, so no message box
    // waits for a click.
    Dialog_Alerts::Install(alerts);
    // The codes go into the card before it starts. Tests that expect a refusal use other values,
    // such as 111111, 135799 and 0000.
    pgs_test::Sierra_Card::card().script([](Card_State& s) {
      s.spc = 246810;
      s.lockCode = "1357";
    });
    ASSERT_TRUE(card.start());
    // The callbacks capture the fixture and read its members when they are called. That is why
    // swapping `device` or clearing `has_Manager` later in a test takes effect without setting the
    // source again.
    Device_Dialog_Actions::shared().Set_Device_Source(
        {[this] { return has_Manager; }, [this] { return device; }, [this] { return device; }});
    // A borrowed pointer: the card fixture keeps the ownership, and `device` may be set to null by
    // a test without freeing anything.
    device = card.device.get();
  }
  void TearDown() override {
    // The windows are closed and the loop is run first, while the device source, the dispatcher
    // and the alerts are still installed for whatever the closing sets off.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    clock->advance(0.0);
    // The callbacks hold a pointer to this fixture, and the dispatcher of the list test refers to
    // a local vector, so neither may stay installed after the test.
    Device_Dialog_Actions::shared().Set_Device_Source({});
    NQLListWindowController::Set_Dispatcher(nullptr);
    Dialog_Alerts::Install(nullptr);
    GPSManager::Reset_Shared_GPS_Manager();
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  // Types `code` into the master lock dialog and presses OK (or Cancel for nullptr).
  static void Enter_Master_Lock(const char* code, const std::string& shot = {}) {
    // The handler runs later, inside the modal call, so it captures its arguments by value. For
    // `code` that copies just the pointer; the text itself has to live until then, as a string
    // literal does.
    onModalWindow("NQLMasterLock", [code, shot](QWidget* w) {
      // A null widget means that the expected dialog did not come up. Aborting the session lets
      // the blocked call return, so the test fails instead of hanging. The cast gives the lambda's
      // return statements one common type.
      if (!w) return (void)fnd::ModalSession::abort();
      if (!code) return child<QPushButton>(w, "mCancelButton")->click();
      child<QLineEdit>(w, "mEnterMSL")->setText(code);
      if (!shot.empty()) saveScreenshot(w, shot);
      child<QPushButton>(w, "mOKButton")->click();
    });
  }

  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  std::shared_ptr<pgs_test::Recording_Alerts> alerts = std::make_shared<pgs_test::Recording_Alerts>();
  pgs_test::Sierra_Card card;
  devices::DeviceController* device = nullptr;
  bool has_Manager = true;
};

TEST_F(ServiceCommands, ListShowsTheCommandsAndDispatchesTheChosenOne) {
  std::vector<std::string> dispatched;
  // The lambda appends to a local vector, which lets the test check both the code and that it was
  // sent exactly once.
  NQLListWindowController::Set_Dispatcher([&](const std::string& code) { dispatched.push_back(code); });
  auto* list = NQLListWindowController::sharedWindowController(device);
  // Fatal, since the rows below are read by index: nine commands give the valid rows 0 to 8.
  ASSERT_EQ(list->numberOfRows(), 9);
  EXPECT_EQ(list->objectValue("Command", 0), "##VOQE#");
  EXPECT_EQ(list->objectValue("Description", 4), "Display Mobile IP Information");
  EXPECT_EQ(list->objectValue("Description", 8), "Manually load new PRL");
  EXPECT_EQ(list->objectValue("Other", 0), "Empty");
  // Row 9 is one past the end. Like an unknown column, it gives "Empty".
  EXPECT_EQ(list->objectValue("Command", 9), "Empty");
  saveScreenshot(list->window(), "service_command_list");
  list->mCommandList->selectRow(2);
  // The signal is emitted by hand in place of a real double click. The row is selected first, so
  // the selection and the signal's argument agree on row 2.
  Q_EMIT list->mCommandList->cellDoubleClicked(2, 0);
  EXPECT_EQ(dispatched, std::vector<std::string>{"##ZUMO#"});
}

TEST_F(ServiceCommands, MasterLockRefusesAWrongCodeWithTheMessageAndAcceptsTheRightOne) {
  onModalWindow("NQLMasterLock", [](QWidget* w) {
    if (!w) return (void)fnd::ModalSession::abort();
    // A code other than the scripted 246810, to bring on the refusal.
    child<QLineEdit>(w, "mEnterMSL")->setText("111111");
    saveScreenshot(w, "service_master_lock");
    // The dialog comes again after the refusal: the right code this time.
    onModalWindow("NQLMasterLock", [](QWidget* again) {
      if (!again) return (void)fnd::ModalSession::abort();
      EXPECT_TRUE(child<QLineEdit>(again, "mEnterMSL")->text().isEmpty()) << "the field is emptied";
      child<QLineEdit>(again, "mEnterMSL")->setText("246810");
      child<QPushButton>(again, "mOKButton")->click();
    });
    // The click comes last, because the refusal opens the dialog again within the same call; the
    // handler for the second round must already be registered by then.
    child<QPushButton>(w, "mOKButton")->click();
  });
  // Both rounds happen inside this one call. It returns 0 once the card has accepted a code, and
  // -1 when the user cancels, as checked below.
  EXPECT_EQ(NQLMasterLockWindowController::doMasterLockModal(device), 0);
  EXPECT_EQ(alerts->shown, std::vector<std::string>{"Error Detected / Please Re-Enter your Activation Code."});
  // Read from the card itself, so the code must really have been sent there and not just compared
  // in the dialog.
  EXPECT_TRUE(pgs_test::Sierra_Card::card().state().storeUnlocked);

  Enter_Master_Lock(nullptr);
  EXPECT_EQ(NQLMasterLockWindowController::doMasterLockModal(device), -1) << "cancelled";
}

TEST_F(ServiceCommands, LockAndUnlockTheModem) {
  // A wrong code keeps the dialog open with the error; the right one locks the card.
  onModalWindow("NQLLockUnlock", [](QWidget* w) {
    if (!w) return (void)fnd::ModalSession::abort();
    // The flag passed to the call chooses the direction, and the button's label shows which: true
    // gives "Lock", false gives "Unlock".
    EXPECT_EQ(child<QPushButton>(w, "mOKButton")->text().toStdString(), "Lock");
    child<QLineEdit>(w, "mLockCode")->setText("0000");
    child<QPushButton>(w, "mOKButton")->click();
    // Unlike the master lock, this dialog stays up after a wrong code, so the same widget takes
    // the second attempt and no further handler is needed.
    EXPECT_TRUE(w->isVisible());
    child<QLineEdit>(w, "mLockCode")->setText("1357");
    saveScreenshot(w, "service_lock_modem");
    child<QPushButton>(w, "mOKButton")->click();
  });
  // Blocks until the handler above has entered the right code; 0 reports success.
  EXPECT_EQ(NQLLockUnlockWindowController::sharedWindowController(device, true), 0);
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().lockStatus, 1);
  // One alert for the refused code and one for the success. The check is fatal because the next
  // lines index both entries.
  ASSERT_EQ(alerts->shown.size(), 2u);
  EXPECT_EQ(alerts->shown[0], "kErrorDetectedAlert / kWrongLockCodeAlertInfo");
  EXPECT_EQ(alerts->shown[1], "kModemLockedAlert / kModemLockedAlertInfo");
  EXPECT_TRUE(alerts->all[1].allowIgnore);

  // Emptied so that the comparison after the unlock sees that step's alert alone.
  alerts->shown.clear();
  onModalWindow("NQLLockUnlock", [](QWidget* w) {
    if (!w) return (void)fnd::ModalSession::abort();
    EXPECT_EQ(child<QPushButton>(w, "mOKButton")->text().toStdString(), "Unlock");
    child<QLineEdit>(w, "mLockCode")->setText("1357");
    child<QPushButton>(w, "mOKButton")->click();
  });
  NQLLockUnlockWindowController::sharedWindowController(device, false);
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().lockStatus, 0);
  EXPECT_EQ(alerts->shown, std::vector<std::string>{"kModemUnlockAlert / kModemUnlockAlertInfo"});
  // The unlock leaves a call to the manager for the run loop, so the loop has to turn once before
  // the manager's recorded calls are searched.
  clock->advance(0.0);
  EXPECT_NE(std::find(card.manager.calls.begin(), card.manager.calls.end(), "shouldBeConnected"), card.manager.calls.end());
}

TEST_F(ServiceCommands, AKeyNeedsTheMslAndTwentySixMatchingCharacters) {
  // A local window, not a shared one: it is destroyed at the end of the test, and its setup steps
  // are called here by hand.
  NQLChangeAKeyWindowController window;
  window.window();
  window.setCurrentDeviceController(device);
  window.setupNotifications();
  const std::string key26 = "12345678901234567890123456";
  struct Case {
    const char* name;
    const char* msl;
    std::string akey, confirm;
    bool ok;
  };
  // The four refused rows break one rule each, so a failure points to that rule. The length must
  // be exactly 26: 25 and 27 are both refused, even with a matching confirmation. The accepted row
  // has to stay last, because its entries are the ones submitted after the loop.
  const Case cases[] = {
      {"25 characters", "246810", key26.substr(0, 25), key26.substr(0, 25), false},
      {"27 characters", "246810", key26 + "7", key26 + "7", false},
      {"different confirmation", "246810", key26, "99345678901234567890123456", false},
      {"MSL refused", "135799", key26, key26, false},
      {"all rules hold", "246810", key26, key26, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.setupNotifications();  // forgets the MSL
    window.mMSL->setText(c.msl);
    // The MSL is checked in this step, before the keys are filled in; with 135799 the button then
    // stays disabled although both keys are right.
    window.mslHasBeenChanged();
    window.mAkey->setText(QString::fromStdString(c.akey));
    window.mConfirmAkey->setText(QString::fromStdString(c.confirm));
    EXPECT_EQ(window.mOKButton->isEnabled(), c.ok);
  }
  saveScreenshot(window.window(), "service_akey_entry");
  // Works on the fields as the last row left them, with the button enabled and the full key in
  // both entries.
  window.mOKButton->click();
  EXPECT_EQ(pgs_test::Sierra_Card::card().state().akey, key26);
}

TEST_F(ServiceCommands, NaiAndPasswordRulesAndTheWriteToTheCard) {
  auto* window = NQLPasswordWindowController::sharedWindowController(device);
  struct Case {
    const char* user;
    const char* confirmUser;
    const char* password;
    const char* confirmPassword;
    bool ok;
  };
  // The limits are a user name of at least 7 and a password of at least 6 characters. "abcdef" has
  // 6 and fails, "secret" has 6 and passes, "short" has 5 and fails. The last row differs in the
  // case of one letter, so the comparison is case-sensitive.
  const Case cases[] = {{"abcdef", "abcdef", "secret1", "secret1", false},   // a user name of 6
                        {"abcdefg", "abcdefg", "secret", "secret", true},    // 7 and 6
                        {"abcdefg", "abcdefg", "short", "short", false},     // a password of 5
                        {"abcdefg", "abcdefh", "secret", "secret", false},   // user names differ
                        {"abcdefg", "abcdefg", "secret", "secreT", false}};  // passwords differ
  for (const Case& c : cases) {
    window->mUserName->setText(c.user);
    window->mConfirmUserName->setText(c.confirmUser);
    window->mPassword->setText(c.password);
    window->mConfirmPassword->setText(c.confirmPassword);
    // The button follows the text of the four fields directly; no focus change or clock step is
    // needed.
    EXPECT_EQ(window->mOKButton->isEnabled(), c.ok) << c.user << " " << c.password;
  }
  window->mUserName->setText("wanderer@sim.example.net");
  window->mConfirmUserName->setText("wanderer@sim.example.net");
  window->mPassword->setText("s3cret-pass");
  window->mConfirmPassword->setText("s3cret-pass");
  saveScreenshot(window->window(), "service_nai_password");
  window->mOKButton->click();
  // A copy of the card's state taken after the click, so the NAI and the password are compared
  // from the same moment.
  const Card_State state = pgs_test::Sierra_Card::card().state();
  EXPECT_EQ(state.profiles[1].nai, "wanderer@sim.example.net");
  EXPECT_EQ(state.profiles[1].aaaSecret, "s3cret-pass");
  // The device must report the new NAI straight away, without being started again.
  EXPECT_EQ(device->getNai(), std::optional<std::string>("wanderer@sim.example.net"));
}

TEST_F(ServiceCommands, ActionsCheckTheDeviceFirst) {
  Device_Dialog_Actions& actions = Device_Dialog_Actions::shared();
  // The return value tells whether the action is known, not whether it succeeded: the refused
  // actions below still return true.
  EXPECT_FALSE(actions.Perform_Window_Action("openSomethingElse:"));

  device->setConnected(true);
  struct Case {
    const char* action;
    const char* alert;
  };
  // A connected device blocks these three actions, each with exactly one alert. The GPS window has
  // its own wording; the other two share theirs.
  for (const Case& c : {Case{"openGPSWindow:", "Feature not available / This feature is not available while the device is connected."},
                        Case{"openDataWindow:", "The device is currently connected. / This function only works when there is no active connection. Please click the Disconnect button and try again."},
                        Case{"openChangeAKeyWindow:", "The device is currently connected. / This function only works when there is no active connection. Please click the Disconnect button and try again."}}) {
    alerts->shown.clear();
    EXPECT_TRUE(actions.Perform_Window_Action(c.action));
    EXPECT_EQ(alerts->shown, std::vector<std::string>{c.alert}) << c.action;
  }
  device->setConnected(false);

  devices::DeviceController* none = nullptr;
  // Leaves the fixture's pointer null, which the device source then reports, and parks the real
  // one in `none` until the second swap.
  std::swap(device, none);
  alerts->shown.clear();
  EXPECT_TRUE(actions.Perform_Window_Action("openRTNWindow:"));
  EXPECT_EQ(alerts->shown, std::vector<std::string>{"Device Not Found / No device was found or selected yet for this command."});
  alerts->shown.clear();
  EXPECT_TRUE(actions.Perform_Window_Action("openDataWindow:"));
  // The missing device is reported in two ways: this action names itself in the text, while
  // openRTNWindow: above uses the general message.
  EXPECT_EQ(alerts->shown, std::vector<std::string>{"Note : / openDataWindow: No device was found or selected yet for this command."});
  std::swap(device, none);

  // A cancelled master lock opens nothing.
  Enter_Master_Lock(nullptr);
  EXPECT_TRUE(actions.Perform_Window_Action("openGPSWindow:"));
  // The action counts as handled, but the cancelled code keeps the GPS window closed.
  EXPECT_EQ(pgs_test::visibleWindow("NQLGPS"), nullptr);

  // Without a device manager nothing happens.
  has_Manager = false;
  alerts->shown.clear();
  // Still returns true, although no window opens. The device is present here, so it is the missing
  // manager alone that stops the action.
  EXPECT_TRUE(actions.Perform_Window_Action("openListWindow:"));
  EXPECT_EQ(pgs_test::visibleWindow("NQLList"), nullptr);
  has_Manager = true;
  // The same action with the flag restored, as the counterpart that shows the window can open.
  EXPECT_TRUE(actions.Perform_Window_Action("openListWindow:"));
  EXPECT_NE(pgs_test::visibleWindow("NQLList"), nullptr);
}

}  // namespace
