// The three-button warning of the connect-error check on Qt's offscreen platform: each button ends
// the alert with its choice, the help button opens help and leaves the alert up; a screenshot of
// the alert goes to the build tree.

#include "devices/ThreeButtonAlertPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/QtBridge.h"
#include "foundation/RunLoop.h"

namespace {

using devices::DeviceAlerts;
using devices::ThreeButtonAlertPanel;

struct Gui {
  QApplication* qt;
  std::unique_ptr<fnd::QtBridge> bridge;
  Gui() {
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of the constructor.
    static int argc = 1;
    static char name[] = "three_button_alert_test";
    static char* argv[] = {name, nullptr};
    qt = new QApplication(argc, argv);
    bridge = std::make_unique<fnd::QtBridge>(fnd::RunLoop::main());
  }
};

// Built on first use and never deleted, so all tests of the process share one QApplication, of
// which Qt allows only one at a time.
Gui& gui() {
  static Gui* g = new Gui();
  return *g;
}

class Help_Controller : public app::Controller_Services_Defaults, public app::Controller_Dialog_Services_Defaults {
 public:
  std::vector<std::string> anchors;
  void Open_Help_Page_For_Anchor_Suffix(const std::string& anchor) override { anchors.push_back(anchor); }
};

// Matches the exact button text and returns null when no button has it, or when the match is not a
// QPushButton.
QPushButton* buttonTitled(QMessageBox& box, const QString& title) {
  for (QAbstractButton* b : box.buttons())
    if (b->text() == title) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

// Falls back to the working directory when the environment variable is unset. A picture that can't
// be written fails the calling test.
void saveScreenshot(QWidget& w, const std::string& name) {
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  std::filesystem::path dir = std::filesystem::path(binary ? binary : ".") / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  EXPECT_TRUE(w.grab().save(QString::fromStdString(path))) << path;
}

// Returns the choice that run() reports once the alert has ended. The click is made from the
// callback, while the box is still up.
DeviceAlerts::Choice runAndClick(const QString& title, const std::function<void(QMessageBox&)>& before = {}) {
  gui();
  return ThreeButtonAlertPanel::run(
      "Connection error 67: your device needs its services updated.", "Update the services or try again.",
      "Update Services", "Cancel", "Retry", "connect_error", [title, before](QMessageBox& box) {
        // The extra checks go before the click, because the click ends the alert and they need the
        // box visible.
        if (before) before(box);
        QPushButton* b = buttonTitled(box, title);
        ASSERT_NE(b, nullptr) << title.toStdString();
        b->click();
      });
}

TEST(ThreeButtonAlert, EachButtonEndsTheAlertWithItsChoice) {
  struct Case {
    const char* title;
    DeviceAlerts::Choice choice;
  };
  const Case cases[] = {{"Update Services", DeviceAlerts::Choice::Default},
                        {"Cancel", DeviceAlerts::Choice::Alternate},
                        {"Retry", DeviceAlerts::Choice::Other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(runAndClick(c.title), c.choice);
  }
}

TEST(ThreeButtonAlert, ShowsItsTextsAndButtons) {
  // The expectations sit inside the callback and would pass unnoticed if it never ran; this flag
  // proves that it did.
  bool looked = false;
  runAndClick("Cancel", [&](QMessageBox& box) {
    looked = true;
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.text().toStdString(), "Connection error 67: your device needs its services updated.");
    EXPECT_EQ(box.informativeText().toStdString(), "Update the services or try again.");
    EXPECT_EQ(box.defaultButton(), buttonTitled(box, "Update Services"));
    QPushButton* help = buttonTitled(box, "Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(box.buttonRole(help), QMessageBox::HelpRole);
    EXPECT_TRUE(help->icon().isNull()) << "the help button shows an icon of the desktop's theme, which may be missing";
    saveScreenshot(box, "ThreeButtonAlert_connect_error");
  });
  EXPECT_TRUE(looked);
}

TEST(ThreeButtonAlert, HelpOpensItsPageAndTheAlertStaysUp) {
  Help_Controller controller;
  // The delegate points to a local object, so it is set before the alert runs and cleared again
  // before the controller goes out of scope.
  app::Set_Tarvel_CM_App_Delegate(&controller);
  bool stillUp = false;
  DeviceAlerts::Choice choice = runAndClick("Retry", [&](QMessageBox& box) {
    buttonTitled(box, "Help")->click();
    // Lets pending events run, so that a close queued by the help click would show in isVisible().
    QApplication::processEvents();
    stillUp = box.isVisible();
  });
  app::Set_Tarvel_CM_App_Delegate(nullptr);
  EXPECT_TRUE(stillUp);
  // The later Retry click still decides the result, so help leaves no choice behind.
  EXPECT_EQ(choice, DeviceAlerts::Choice::Other);
  // The anchor is the one runAndClick() hands to run(), and one click must open the page exactly
  // once.
  EXPECT_EQ(controller.anchors, std::vector<std::string>{"connect_error"});
}

}  // namespace
