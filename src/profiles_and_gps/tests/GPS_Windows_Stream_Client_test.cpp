// The GPS data stream client's windows over its display manager and conversation sessions: the
// friends window with its lists and title, the preferences and add-friend windows writing the
// preferences file, and a conversation window that follows its session's text.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/Clock.h"
#include "foundation/ModalSession.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/ClientDisplayMgr.h"
#include "profiles_and_gps/TalkSession.h"
#include "profiles_and_gps/device_windows/ClientAddFriendWindow.h"
#include "profiles_and_gps/device_windows/ClientFriendsWindow.h"
#include "profiles_and_gps/device_windows/ClientPreferencesWindow.h"
#include "profiles_and_gps/device_windows/TalkSessionWindow.h"
#include "support/Device_Windows_Test_Support.h"
#include "support/Profiles_Test_Support.h"

namespace {

using namespace pgs;
using pgs_test::child;
using pgs_test::onModalWindow;
using pgs_test::saveScreenshot;

// The windows here work without a card or a GPS device: the friends window sits on a
// ClientDisplayMgr and a conversation window on a TalkSession. What they produce is seen in three
// places, namely the preferences file under the private root, the alerts recorded by `ui` and the
// fields recorded by `drawer`.
class StreamClientWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    pgs_test::windowApp();
    clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
    ASSERT_TRUE(fnd::RunLoop::main().setClock(clock));
    Profiles_And_Gps_UI::Install(ui);
    controller.drawer = &drawer;
    // From here on Setup_Window() of a session can create a real window. The hooks are static, so
    // TearDown() clears both the opener and the closer.
    TalkSessionWindow::Install_Window_Opener();
  }
  void TearDown() override {
    TalkSession::Set_Window_Opener(nullptr);
    TalkSession::Set_Window_Closer(nullptr);
    Profiles_And_Gps_UI::Install(nullptr);
    fnd::RunLoop::main().setClock(fnd::Clock::real());
  }
  static std::vector<std::string> Items(QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  // The file is read afresh on each call, so a check sees what was really written and not what the
  // manager holds in memory.
  static fnd::Value Prefs() {
    fnd::Value prefs;
    fnd::plist::readFile(ClientDisplayMgr::Preferences_Path(), prefs);
    return prefs;
  }

  pgs_test::Private_Root root;
  std::shared_ptr<fnd::ManualClock> clock;
  pgs_test::Test_Controller controller;
  pgs_test::Recording_Drawer drawer;
  std::shared_ptr<pgs_test::Fake_UI> ui = std::make_shared<pgs_test::Fake_UI>();
};

TEST_F(StreamClientWindows, FriendsPreferencesAndAddFriend) {
  ClientDisplayMgr manager;
  // Declared after the manager it refers to, so it is destroyed first.
  ClientFriendsWindow friends(manager);
  friends.refresh();
  friends.showWindow();

  // Add a friend through the sheet; a blank name adds nothing.
  onModalWindow("AddBuddy", [](QWidget* sheet) {
    // A null sheet means it did not appear; aborting the modal session lets the test fail instead
    // of waiting for good.
    if (!sheet) return (void)fnd::ModalSession::abort();
    child<QLineEdit>(sheet, "m_addBuddyName")->setText("trailhead");
    saveScreenshot(sheet, "gps_stream_add_friend");
    child<QPushButton>(sheet, "mAddButton")->click();
  });
  // The click runs the sheet modally and returns when it ends, which is why the callback was
  // registered beforehand.
  friends.mAddButton->click();
  onModalWindow("AddBuddy", [](QWidget* sheet) {
    if (!sheet) return (void)fnd::ModalSession::abort();
    child<QLineEdit>(sheet, "m_addBuddyName")->setText("   ");
    child<QPushButton>(sheet, "mAddButton")->click();
  });
  friends.mAddButton->click();
  // Still one entry after two rounds: the three blanks were not taken as a name, neither in the
  // list nor in the file below.
  EXPECT_EQ(Items(friends.m_friendList), std::vector<std::string>{"trailhead"});
  EXPECT_EQ(Prefs()["Friends"].array()->size(), 1u);
  saveScreenshot(friends.window(), "gps_stream_friends");

  // Preferences: the names go to the file.
  friends.mPreferencesButton->click();
  ClientPreferencesWindow& prefs = friends.preferences();
  ASSERT_TRUE(prefs.window()->isVisible());
  prefs.mClientName->setText("hiker-7");
  prefs.mServerName->setText("localhost");
  saveScreenshot(prefs.window(), "gps_stream_preferences");
  child<QPushButton>(prefs.window(), "mOKButton")->click();
  EXPECT_FALSE(prefs.window()->isVisible());
  EXPECT_EQ(Prefs()["Client"].toString(), "hiker-7");
  // The running manager has the new name too, without reading the file again from the outside.
  EXPECT_EQ(manager.Client_Name(), "hiker-7");

  // Remove the selected friend.
  friends.m_friendList->setCurrentRow(0);
  // Remove needs a selection, which the line above made.
  EXPECT_TRUE(friends.mRemoveButton->isEnabled());
  friends.mRemoveButton->click();
  EXPECT_TRUE(Items(friends.m_friendList).empty());
  // The key stays in the file as an empty array; it is not dropped with its last friend.
  EXPECT_TRUE(Prefs()["Friends"].array()->empty());
}

TEST_F(StreamClientWindows, ConversationWindowFollowsItsSession) {
  auto session = std::make_unique<TalkSession>("trailhead", nullptr);
  session->Setup_Window(2);
  // The window is looked up by its session, since Setup_Window() is called without handing one
  // back to the test.
  TalkSessionWindow* window = TalkSessionWindow::Existing(*session);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->window()->windowTitle().toStdString(), "GPS Data Stream");
  // One message feeds two outputs: the text goes into the conversation with the sender's name in
  // front, and the altitude of 100 m goes to the drawer as 328 ft (100 x 3.28).
  session->receiveMessage("Latitude: 47.606200\nLongitude: -122.332100\nAltitude: 100");
  EXPECT_NE(window->conversation->toPlainText().toStdString().find("trailhead: Latitude: 47.606200"), std::string::npos);
  EXPECT_EQ(drawer.fields["Altitude"], "328 ft");
  // The peer is gone: the alert, and the line shows.
  window->curmsg->setText("where are you?");
  // There is no connection behind this session, so sending raises the alert; the line is still
  // added as "You: ..." and the input is emptied.
  window->send->click();
  EXPECT_EQ(ui->alerts, std::vector<std::string>{"Your Friend is Not Connected / trailhead is no longer connected."});
  EXPECT_NE(window->conversation->toPlainText().toStdString().find("You: where are you?"), std::string::npos);
  EXPECT_TRUE(window->curmsg->text().isEmpty());
  saveScreenshot(window->window(), "gps_stream_conversation");

  // `window` is invalid after this. The pass below lets the run loop finish the closing while the
  // manual clock and the hooks are still installed.
  session.reset();  // the window goes with its session
  clock->advance(0.0);
}

}  // namespace
