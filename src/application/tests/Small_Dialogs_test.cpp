// The controller's small windows: the "$Prompt" entry dialog, the stacked notifications that close
// themselves, and the about box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <filesystem>

#include "application/NQLAboutWindowController.h"
#include "application/NQLPrompt.h"
#include "application/NQLSelectDeviceWindowController.h"
#include "application/ZVNotificationWindowController.h"
#include "application/tests/support/Window_Shot.h"
#include "foundation/Bundle.h"
#include "foundation/QtBridge.h"
#include "foundation/RunLoop.h"

namespace {

using application::NQLAboutWindowController;
using application::NQLPrompt;
using application::NQLSelectDeviceWindowController;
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

void Shot(QWidget* widget, const std::string& name) { application_test::Shot(widget, "small_dialogs_" + name); }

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

// A device list of plain rows; a row's empty name or port stands for a device that gives none.
class Listed_Devices : public NQLSelectDeviceWindowController::Attached_Devices {
 public:
  struct Device {
    std::string name, port;
  };
  std::vector<Device> devices;
  std::vector<int> chosen;
  int countAttachedDevices() override { return static_cast<int>(devices.size()); }
  std::optional<std::string> Product_Name(int row) override { return Field(row, &Device::name); }
  std::optional<std::string> Driver_File_Path(int row) override { return Field(row, &Device::port); }
  bool Choose(int row) override {
    chosen.push_back(row);
    return true;
  }

 private:
  std::optional<std::string> Field(int row, std::string Device::*field) {
    if (row < 0 || row >= countAttachedDevices()) return std::nullopt;
    const std::string& value = devices[static_cast<std::size_t>(row)].*field;
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
  }
};

// The device chooser's list: no rows until set up; names and ports, "Empty" where a device gives
// none, for another column, a missing row or a missing list.
TEST_F(SmallDialogs, DeviceChooserListsNamesAndPorts) {
  Listed_Devices list;
  list.devices = {{"U300 Dual-Mode Modem", "/dev/ttyUSB0"}, {"WiMAX Card", ""}};
  NQLSelectDeviceWindowController chooser(&list);
  ASSERT_NE(chooser.window(), nullptr);
  EXPECT_EQ(chooser.numberOfRowsInTableView(), 0) << "not set up yet";
  chooser.awakeFromNib();
  ASSERT_EQ(chooser.numberOfRowsInTableView(), 2);
  struct Cell {
    std::string column;
    int row;
    std::string shown;
  };
  for (const Cell& c : std::vector<Cell>{{"Name", 0, "U300 Dual-Mode Modem"},
                                         {"Port", 0, "/dev/ttyUSB0"},
                                         {"Name", 1, "WiMAX Card"},
                                         {"Port", 1, "Empty"},
                                         {"Speed", 0, "Empty"},
                                         {"Name", 2, "Empty"},
                                         {"Name", -1, "Empty"}})
    EXPECT_EQ(chooser.objectValueForTableColumn(c.column, c.row), c.shown) << c.column << " " << c.row;
  ASSERT_EQ(chooser.mDeviceList->rowCount(), 2);
  EXPECT_EQ(chooser.mDeviceList->item(1, 1)->text().toStdString(), "Empty");
  EXPECT_EQ(chooser.mDeviceList->horizontalHeaderItem(0)->text().toStdString(), "Name");
  EXPECT_EQ(chooser.mDeviceList->horizontalHeaderItem(1)->text().toStdString(), "Port");
  EXPECT_EQ(chooser.window()->windowTitle().toStdString(), "Select Device");
  chooser.mDeviceList->selectRow(1);
  chooser.showWindow();
  Shot(chooser.window(), "device_chooser");

  NQLSelectDeviceWindowController without_List(nullptr);
  ASSERT_NE(without_List.window(), nullptr);
  without_List.awakeFromNib();
  EXPECT_EQ(without_List.numberOfRowsInTableView(), 0);
  EXPECT_EQ(without_List.objectValueForTableColumn("Name", 0), "Empty");
  without_List.doOK();  // nothing to choose; closes
  EXPECT_FALSE(without_List.window()->isVisible());
}

// OK with no row selected closes without a choice; OK on a row chooses that device; a row whose
// device went away meanwhile is not chosen; Cancel closes without a choice.
TEST_F(SmallDialogs, DeviceChooserOKChoosesTheSelectedDevice) {
  struct Case {
    std::string name;
    int select;        // -1: none
    bool shrink;       // the list loses its last device before OK
    bool cancel;
    std::vector<int> chosen;
  };
  for (const Case& c : std::vector<Case>{{"no row", -1, false, false, {}},
                                         {"second row", 1, false, false, {1}},
                                         {"gone meanwhile", 1, true, false, {}},
                                         {"cancel", 0, false, true, {}}}) {
    SCOPED_TRACE(c.name);
    Listed_Devices list;
    list.devices = {{"A", "/dev/ttyUSB0"}, {"B", "/dev/ttyUSB3"}};
    NQLSelectDeviceWindowController chooser(&list);
    ASSERT_NE(chooser.window(), nullptr);
    chooser.awakeFromNib();
    chooser.showWindow();
    if (c.select >= 0) chooser.mDeviceList->selectRow(c.select);
    if (c.shrink) list.devices.pop_back();
    if (c.cancel) chooser.mCancelButton->click();
    else chooser.mOKButton->click();
    EXPECT_EQ(list.chosen, c.chosen);
    EXPECT_FALSE(chooser.window()->isVisible());
  }
}

}  // namespace
