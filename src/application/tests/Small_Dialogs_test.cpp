// The controller's small windows: the "$Prompt" entry dialog, the stacked notifications that close
// themselves, and the about box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <filesystem>

#include "application/NQLAboutWindowController.h"
#include "application/NQLPrompt.h"
#include "application/ZVNotificationWindowController.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"
#include "foundation/RunLoop.h"

namespace {

using application::NQLAboutWindowController;
using application::NQLPrompt;
using application::ZVNotificationWindowController;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "small_dialogs_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void Shot(QWidget* widget, const std::string& name) {
  const std::string folder = Env("AIRDECK_TEST_BINARY_DIR") + "/screenshots/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(widget->grab().save(QString::fromStdString(folder + "small_dialogs_" + name + ".png")));
}

class SmallDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Qt_App();
    fnd::Bundle::setMainBundlePath(Env("AIRDECK_BUNDLE_DIR"));
  }
  fnd::QtBridge bridge{(Qt_App(), fnd::RunLoop::current())};
};

// The prompt: title and prompt text from a field list of more than four parts (each only when
// longer than 4 characters, without its quotes); OK answers the entry, Cancel and closing answer
// nothing.
TEST_F(SmallDialogs, PromptTakesItsTextsFromTheFieldListAndAnswersTheEntry) {
  struct Case {
    std::string field_List;
    enum { OK, Cancel, Close } how;
    std::string typed;
    std::string title, prompt;
    std::optional<std::string> answer;
  };
  const std::vector<Case> cases = {
      {"\"Sign In\",\"Your user name:\",a,b,c", Case::OK, "jo", "Sign In", "Your user name:", "jo"},
      {"\"Sign In\",\"Your user name:\",a,b,c", Case::Cancel, "jo", "Sign In", "Your user name:", std::nullopt},
      {"\"Sign In\",\"Your user name:\",a,b,c", Case::Close, "jo", "Sign In", "Your user name:", std::nullopt},
      // Four parts or fewer: the window keeps its own texts.
      {"\"Sign In\",\"Your user name:\",a,b", Case::OK, "x", "Enter a value", "Please enter a value:", "x"},
      // Parts of 4 characters or fewer are not used.
      {"\"Ab\",\"Na\",a,b,c", Case::OK, "", "Enter a value", "Please enter a value:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field_List);
    std::string title, prompt;
    NQLPrompt::Set_Shown_Hook([&](NQLPrompt& p) {
      title = p.window()->windowTitle().toStdString();
      prompt = p.mPrompt->text().toStdString();
      p.mEntry->setText(QString::fromStdString(c.typed));
      if (c.answer && c.answer->size() == 2) Shot(p.window(), "prompt");
      if (c.how == Case::OK) p.mOKButton->click();
      else if (c.how == Case::Cancel) p.mCancelButton->click();
      else p.window()->close();
    });
    EXPECT_EQ(NQLPrompt::doModalWithString(c.field_List), c.answer);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(prompt, c.prompt);
  }
  NQLPrompt::Set_Shown_Hook(nullptr);
}

// Three notifications stand 140, 260 and 380 points below the top of the screen, at the right;
// when the first has ended, the next one takes its slot.
TEST_F(SmallDialogs, NotificationsStackDownwardsAndReuseAFreedSlot) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::vector<ZVNotificationWindowController*> shown;
  for (const char* text : {"Connected to Ostrowave 4G", "Roaming list updated", "Device removed"})
    shown.push_back(ZVNotificationWindowController::showNotificationMT(text));
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    QWidget* w = shown[slot]->window();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(shown[slot]->windowIndex(), slot);
    EXPECT_EQ(w->geometry().left(), screen.width() - 500);
    EXPECT_EQ(w->geometry().bottom() + 1, 140 + 120 * slot);
    EXPECT_NEAR(w->windowOpacity(), 0.85, 0.01);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
  }
  EXPECT_EQ(shown[1]->mNotificationText->text().toStdString(), "Roaming list updated");
  Shot(shown[0]->window(), "notification");

  shown[0]->endNotification();
  QApplication::processEvents();
  EXPECT_EQ(ZVNotificationWindowController::Slots()[0], nullptr);
  ZVNotificationWindowController* next = ZVNotificationWindowController::showNotificationMT("Ready to connect");
  EXPECT_EQ(next->windowIndex(), 0);
  EXPECT_EQ(next->window()->geometry().bottom() + 1, 140);
  for (ZVNotificationWindowController* n : {shown[1], shown[2], next}) n->endNotification();
  QApplication::processEvents();
}

// The about box fills its fields; shown twice it reuses the window and fills it again; its link
// opens the support page.
TEST_F(SmallDialogs, AboutBoxIsSharedAndFilledEachTime) {
  int support_Pages = 0;
  NQLAboutWindowController* first = NQLAboutWindowController::sharedWindowController({"SERIAL-1", [&] { ++support_Pages; }});
  QWidget* window = first->window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(first->mSerialNumber->text().toStdString(), "SERIAL-1");
  // Shown like a link (blue, underlined).
  EXPECT_NE(first->mURL->text().toStdString().find(">http://support.ostrowave.example/airdeck<"), std::string::npos);
  EXPECT_EQ(window->windowTitle().toStdString(), "About airdeck");
  EXPECT_FALSE(first->mSIMPhoneNumber->isVisible());
  EXPECT_FALSE(first->mSIMSerialNumber->isVisible());
  NQLAboutWindowController* second = NQLAboutWindowController::sharedWindowController({"SERIAL-2", [&] { ++support_Pages; }});
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->window(), window);
  EXPECT_EQ(second->mSerialNumber->text().toStdString(), "SERIAL-2");
  second->mURLButton->click();
  EXPECT_EQ(support_Pages, 1);
  second->close();
}

TEST(AboutBoxPhoneNumber, LongNumbersLoseTheirFirstCharacterAndKeepTen) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"5550142", "5550142"}, {"1234567890", "1234567890"}, {"18005550142", "8005550142"}, {"+1800555014299", "1800555014"}};
  for (const auto& [number, shown] : cases) EXPECT_EQ(NQLAboutWindowController::formatPhoneNumber(number), shown) << number;
}

}  // namespace
