#include "app_services/NQLAlert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "support/Alert_Driver.h"
#include "support/Dialog_Test_Controller.h"
#include "support/Test_Bundle.h"

using namespace app;
using app::testing::Dialog_Test_Controller;
using app::testing::Test_Bundle;
using namespace app::testing;

namespace {

class AlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui();
    const std::string id = std::string("com.airdeck.test.") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    bundle = std::make_unique<Test_Bundle>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name(),
        fnd::Value::Dictionary{{"CFBundleIdentifier", id}, {"CFBundleExecutable", "airdeck"}});
    fnd::UserDefaults::removePersistentDomainForName(id);
    NQLAlert::loadIgnoreDictionary();
    controller.texts = {{"Button_OK", "Okay"},
                        {"Button_Cancel", "Abbrechen"},
                        {"kDoNotShowThisMsgAgain", "Do not show this message again"},
                        {"Msg_1", "%@ needs attention"},
                        {"Msg_2", "Restart %@ now."}};
  }
  void TearDown() override {
    NQLAlert::resetIgnore();
    bundle.reset();
  }
  fnd::Value stored() {
    return fnd::UserDefaults::valueForKeyInDomain(NQLAlert::kIgnoreDictionaryKey, NQLAlert::Preferences_Domain());
  }

  Dialog_Test_Controller controller;
  std::unique_ptr<Test_Bundle> bundle;
};

}  // namespace

TEST_F(AlertTest, ButtonResults) {
  struct Case {
    const char* name;
    bool allowCancel;
    std::function<void(QWidget*)> action;
    int expected;
  };
  const std::vector<Case> cases = {
      {"first button", true, clickFirst, 0},
      {"second button", true, clickSecond, 1},
      {"escape with a second button", true, pressEscape, 1},
      {"escape with one button", false, pressEscape, 0},
      {"one button", false, clickFirst, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    int r = runAlert([&] { return NQLAlert::displayAlert_withInfo("Message", "Info", false, c.allowCancel); },
                     c.action, seen);
    EXPECT_EQ(r, c.expected);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.first, "Okay");
    EXPECT_EQ(seen.second, c.allowCancel ? "Abbrechen" : "");
    EXPECT_FALSE(seen.checkBox);
    EXPECT_EQ(visiblePanel(), nullptr);
  }
}

TEST_F(AlertTest, FormsAndTexts) {
  Seen seen;
  // displayAlert: offers both the check box and the second button, with an empty informative text.
  EXPECT_EQ(runAlert([] { return NQLAlert::displayAlert("Plain"); }, clickSecond, seen), 1);
  EXPECT_EQ(seen.info, "");
  EXPECT_TRUE(seen.checkBox);
  EXPECT_EQ(seen.second, "Abbrechen");

  // Texts from keys, "%@" filled with the executable name; literal OK / Cancel.
  EXPECT_EQ(runAlert([] { return NQLAlert::displayAlertFromKey("Msg_1", "Msg_2", false, true); }, clickFirst, seen), 0);
  EXPECT_EQ(seen.message, "airdeck needs attention");
  EXPECT_EQ(seen.info, "Restart airdeck now.");
  EXPECT_EQ(seen.first, "OK");
  EXPECT_EQ(seen.second, "Cancel");
  // A missing key or text gives an empty text; the alert is still shown.
  runAlert([] { return NQLAlert::displayAlertFromKey(std::nullopt, "No_Such_Key", false, false); }, clickFirst, seen);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.message, "");
  EXPECT_EQ(seen.info, "");

  // Informative text is shown literally; given button titles are used.
  runAlert([] { return NQLAlert::displayDialogAlert("M", "100% done %@ %d <b>x</b>", false, true, "Go", "Stop"); },
           clickFirst, seen);
  EXPECT_EQ(seen.info, "100% done %@ %d <b>x</b>");
  EXPECT_EQ(seen.first, "Go");
  EXPECT_EQ(seen.second, "Stop");

  // The controller closes the splash and lowers the main window; a lowered window floats again.
  controller.calls.clear();
  controller.mainWindowFloats = true;
  runAlert([] { return NQLAlert::displayAlert_withInfo("M", "I", false, false); }, clickFirst, seen);
  EXPECT_EQ(controller.calls,
            (std::vector<std::string>{"close splash", "lower main window", "raise main window"}));
}

TEST_F(AlertTest, DoNotShowAgainMemory) {
  Seen seen;
  auto show = [](const char* info) {
    return [info] { return NQLAlert::displayAlert_withInfo("Disk low", info, true, true); };
  };
  // Ticking the box silences the alert at once, even when the user then cancels.
  EXPECT_EQ(runAlert(show("50% left"), [](QWidget* p) { tick(p, true); clickSecond(p); }, seen), 1);
  EXPECT_TRUE(seen.checkBox);
  EXPECT_EQ(stored(), fnd::Value::dictionaryOf({{"Disk low:50% left", "Ignore"}}));
  // Silenced: answers 0 without showing anything.
  seen = {};
  EXPECT_EQ(runAlert(show("50% left"), clickSecond, seen), 0);
  EXPECT_FALSE(seen.shown);
  // The memory persists: read afresh from the preferences it still holds the key.
  NQLAlert::loadIgnoreDictionary();
  EXPECT_TRUE(NQLAlert::isAlertIgnored("Disk low:50% left"));
  // Another informative text is a different alert.
  EXPECT_EQ(runAlert(show("10% left"), clickFirst, seen), 0);
  EXPECT_TRUE(seen.shown);
  // Without allowIgnore the memory is neither consulted nor changed, and there is no check box.
  seen = {};
  EXPECT_EQ(runAlert([] { return NQLAlert::displayAlert_withInfo("Disk low", "50% left", false, true); }, clickSecond,
                     seen),
            1);
  EXPECT_TRUE(seen.shown);
  EXPECT_FALSE(seen.checkBox);
  // Ticking and unticking before closing leaves the key absent.
  runAlert(show("10% left"), [](QWidget* p) { tick(p, true); tick(p, false); clickFirst(p); }, seen);
  EXPECT_FALSE(NQLAlert::isAlertIgnored("Disk low:10% left"));
  EXPECT_EQ(stored(), fnd::Value::dictionaryOf({{"Disk low:50% left", "Ignore"}}));
  // After resetIgnore every alert shows again, in this run too, and nothing is stored.
  NQLAlert::resetIgnore();
  EXPECT_TRUE(stored().isNull());
  seen = {};
  EXPECT_EQ(runAlert(show("50% left"), clickFirst, seen), 0);
  EXPECT_TRUE(seen.shown);
}

TEST_F(AlertTest, ModalPanelTimersRunWhileTheAlertIsUp) {
  auto& loop = fnd::RunLoop::main();
  int modalFires = 0, defaultFires = 0;
  auto modal = loop.scheduleTimer(1.0, true, [&](fnd::Timer&) { ++modalFires; }, fnd::ModeSet::DefaultAndModal());
  auto plain = loop.scheduleTimer(1.0, true, [&](fnd::Timer&) { ++defaultFires; }, fnd::Mode::Default());
  Seen seen;
  fnd::Mode modeInside;
  int r = runAlert([] { return NQLAlert::displayAlert_withInfo("Busy", "", false, true); },
                   [&](QWidget* p) {
                     modeInside = loop.currentMode();
                     gui().clock->advance(5.0);
                     clickSecond(p);
                   },
                   seen);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(modeInside, fnd::Mode::ModalPanel());
  EXPECT_EQ(modalFires, 5);
  EXPECT_EQ(defaultFires, 0);
  // Back in the default mode both run (the default one catches up once).
  gui().clock->advance(1.0);
  EXPECT_EQ(modalFires, 6);
  EXPECT_GE(defaultFires, 1);
  modal->invalidate();
  plain->invalidate();
}

TEST_F(AlertTest, AlertFromATimerNestsOverAnotherAlert) {
  auto& loop = fnd::RunLoop::main();
  int inner = -1;
  Seen innerSeen;
  auto timer = loop.performAfterDelay(1.0, [&] {
    inner = runAlert([] { return NQLAlert::displayAlert_withInfo("Inner", "", false, true); }, clickSecond,
                     innerSeen);
  }, fnd::ModeSet::DefaultAndModal());
  Seen outerSeen;
  int outer = runAlert([] { return NQLAlert::displayAlert_withInfo("Outer", "", false, true); },
                       [&](QWidget* p) {
                         gui().clock->advance(1.0);  // the inner alert runs and ends inside this
                         clickFirst(p);
                       },
                       outerSeen);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(innerSeen.message, "Inner");
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(outerSeen.message, "Outer");
}

TEST_F(AlertTest, SheetOnAParentWindow) {
  QWidget parent;
  parent.show();
  bool sheetRunning = false;
  Seen seen;
  int r = runAlert(
      [&] { return NQLAlert::displayAlert_asSheetOnWindow("Sheet", &parent, "I", false, true, "A", "B", nullptr); },
      [&](QWidget* p) {
        sheetRunning = NQLAlert::Sheet_Running();
        EXPECT_EQ(p->parentWidget(), &parent);
        clickSecond(p);
      },
      seen);
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(sheetRunning);
  EXPECT_FALSE(NQLAlert::Sheet_Running());
  EXPECT_EQ(NQLAlertModalDelegate::sharedDelegate().returnCode(), 0);

  // A progress window gets an application-modal alert instead of a sheet.
  parent.setProperty(kWindowControllerClassProperty, "NQLDownloadProgress");
  r = runAlert(
      [&] { return NQLAlert::displayAlert_asSheetOnWindow("Sheet", &parent, "I", false, true, "A", "B", nullptr); },
      [&](QWidget* p) {
        sheetRunning = NQLAlert::Sheet_Running();
        clickFirst(p);
      },
      seen);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(sheetRunning);
}

TEST_F(AlertTest, AccessoryIsShownAndHandedBack) {
  QWidget owner;
  auto* accessory = new QLabel("extra", &owner);
  bool visibleInAlert = false;
  Seen seen;
  runAlert([&] { return NQLAlert::displayAlert_withInfo("M", "I", false, false, "OK", "", accessory); },
           [&](QWidget* p) {
             visibleInAlert = accessory->isVisible() && accessory->window() == p;
             clickFirst(p);
           },
           seen);
  EXPECT_TRUE(visibleInAlert);
  EXPECT_EQ(accessory->parentWidget(), &owner);
}
