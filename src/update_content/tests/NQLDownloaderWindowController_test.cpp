// The manual PRL and ERI window on the simulated 3G card: a PRL chosen in the window is written into
// the card through the Sierra controller and read back from the card; the window's states (no file,
// file chosen, written) with screenshots; the open panel's rules; Cancel, an unreadable file and a
// missing device write nothing.

#include "devices/tests/support/SierraDeviceController_Fixture.h"

#include <QTimer>

#include "app_services/tests/support/Alert_Driver.h"
#include "foundation/Bundle.h"
#include "update_content/windows/NQLDownloaderWindowController.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace update_content::test {
namespace {

using Window = NQLDownloaderWindowController;

// A PRL: its version (60711 = 0xED27) sits in bytes 2 and 3.
const std::vector<std::uint8_t> kPrl = {0x00, 0x0C, 0xED, 0x27, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Adds a bundle, a temporary folder and a ready PRL file to the simulated card. The card, the
// device and the manager come from the base fixture.
class Prl_Window : public devices_test::Sierra_Test {
 protected:
  // The GUI has to be up before a window is built, and the bundle path has to be set before the
  // windows load their strings. The run must provide AIRDECK_BUNDLE_DIR, since std::getenv gives
  // null without it.
  void SetUp() override {
    app::testing::gui();
    devices_test::Sierra_Test::SetUp();
    // The built bundle: its InfoPlist table has the window's texts.
    fnd::Bundle::setMainBundlePath(std::getenv("AIRDECK_BUNDLE_DIR"));
    start();
    prl_Path = folder.path() + "/Carrier_60711.prl";
    ASSERT_TRUE(fnd::files::writeAtomically(prl_Path, kPrl, 0600));
  }
  // The main bundle path is shared by the whole process, so it is cleared lest it reach the next
  // test.
  void TearDown() override {
    fnd::Bundle::setMainBundlePath("");
    devices_test::Sierra_Test::TearDown();
  }
  // Builds a window in its PRL or ERI form and hands it to the caller, who owns it. The device may
  // be null, which the test without a device relies on.
  std::unique_ptr<Window> Open(bool prl, std::shared_ptr<devices::DeviceController> target) {
    auto window = std::make_unique<Window>();
    EXPECT_NE(window->window(), nullptr);
    window->setCurrentDeviceController(std::move(target));
    if (prl) window->loadPRLStrings();
    else window->loadERIStrings();
    return window;
  }
  // The button's title shows the window's state: "Update" while a file can still be written,
  // "Done" once the attempt is over.
  std::string Ok_Title(const Window& w) { return w.Get_OK_Button()->text().toStdString(); }

  testsupport::TempFolder folder{"prl-window"};
  std::string prl_Path;
};

TEST_F(Prl_Window, APrlChosenInTheWindowIsWrittenIntoTheCard) {
  // This is a copy of the card's data, so it keeps the old content for comparison after the window
  // has acted.
  const std::vector<std::uint8_t> before = card().state().prl;
  auto window = Open(true, device);
  EXPECT_EQ(window->window()->windowTitle().toStdString(), "Update PRL");
  EXPECT_EQ(window->Get_File_Type()->text().toStdString(), "PRL file:");
  EXPECT_FALSE(window->Get_OK_Button()->isEnabled());
  wimax::test::saveScreenshot(window->window(), "update_prl_no_file");

  // Hands over the path as the open panel would, so no file dialog has to be driven.
  window->Take_Browsed_File(prl_Path);
  EXPECT_EQ(window->Get_File_Name()->text().toStdString(), "Carrier_60711.prl");
  EXPECT_EQ(Ok_Title(*window), "Update");
  EXPECT_TRUE(window->Get_OK_Button()->isEnabled());
  EXPECT_EQ(card().state().prl, before);  // choosing writes nothing
  wimax::test::saveScreenshot(window->window(), "update_prl_file_chosen");

  // The card is checked right after the click without running an event loop, so the write has to
  // finish within the click.
  window->Get_OK_Button()->click();
  EXPECT_EQ(card().state().prl, kPrl);
  // The version is read high byte first: 0xED is 237 and 0x27 is 39, so 237 * 256 + 39 = 60711.
  EXPECT_EQ(device->PRLVersion(), std::optional<std::string>("60711"));
  EXPECT_TRUE(manager.saw("Inform_GUI_Update_PRL_Result:2"));
  EXPECT_EQ(Ok_Title(*window), "Done");
  wimax::test::saveScreenshot(window->window(), "update_prl_written");

  window->Get_OK_Button()->click();  // "Done" closes
  EXPECT_FALSE(window->window()->isVisible());
  // The button was clicked twice but the card saw one write, so the click on "Done" only closes
  // the window.
  EXPECT_EQ(card().callsStartingWith("SwiSetPRLEx").size(), 1u);
}

// The call under test blocks until its window closes, so the clicks have to come from a timer set
// up beforehand. What the timer sees is kept in locals and checked after the call returns.
TEST_F(Prl_Window, TheMenuOperationRunsTheWindowModallyWithTheFileAlreadyChosen) {
  bool open_Inside = false;
  std::string name_Inside, title_Inside;
  QTimer act;
  act.setSingleShot(true);
  QObject::connect(&act, &QTimer::timeout, [&] {
    open_Inside = Window::isDownloaderWindowOpen();
    // The operation doesn't hand out its window, so the test finds it among the visible top-level
    // widgets by its title.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowTitle() != "Update PRL") continue;
      for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() != "Update") continue;
        // The state is read before the first click, because that click changes the title to
        // "Done".
        title_Inside = b->isEnabled() ? "Update enabled" : "Update disabled";
        b->click();
        b->click();  // now "Done": closes the window and ends the run
      }
      // The window is closed by now, but its labels still exist and can be read.
      for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().endsWith(".prl")) name_Inside = l->text().toStdString();
    }
  });
  // A zero timeout fires only once an event loop runs, which here is the one the modal window
  // starts.
  act.start(0);
  Window::sharedPRLWindowController(device, prl_Path);
  EXPECT_TRUE(open_Inside);
  EXPECT_FALSE(Window::isDownloaderWindowOpen());
  EXPECT_EQ(title_Inside, "Update enabled");
  EXPECT_EQ(name_Inside, "Carrier_60711.prl");
  EXPECT_EQ(card().state().prl, kPrl);
}

TEST_F(Prl_Window, CancelWritesNothing) {
  const std::vector<std::uint8_t> before = card().state().prl;
  auto window = Open(true, device);
  // With a valid file and a device in place the write could go ahead, so an untouched card is due
  // to Cancel.
  window->setFilePath(prl_Path);
  // The window is shown first, since otherwise it would count as invisible even if Cancel did
  // nothing.
  window->window()->show();
  window->Get_Cancel_Button()->click();
  EXPECT_FALSE(window->window()->isVisible());
  EXPECT_EQ(card().state().prl, before);
  EXPECT_TRUE(card().callsStartingWith("SwiSetPRLEx").empty());
}

TEST_F(Prl_Window, TheOpenPanelKeepsTheEarlierChoiceAndThePrlFormTakesOnlyPrlFiles) {
  auto window = Open(true, device);
  window->Take_Browsed_File(prl_Path);
  window->Take_Browsed_File(std::nullopt);  // panel cancelled
  EXPECT_EQ(window->Get_Download_File_Path(), std::optional<std::string>(prl_Path));
  EXPECT_EQ(Ok_Title(*window), "Update");
  // This file is never created, nor is it for the ERI form below, so the choice is judged by its
  // name alone. The PRL form turns it down and keeps the earlier path.
  window->Take_Browsed_File(folder.path() + "/roaming.eri");
  EXPECT_EQ(window->Get_Download_File_Path(), std::optional<std::string>(prl_Path));

  auto eri = Open(false, device);
  EXPECT_EQ(eri->window()->windowTitle().toStdString(), "Update ERI");
  eri->Take_Browsed_File(folder.path() + "/roaming.eri");
  EXPECT_EQ(eri->Get_Download_File_Path(), std::optional<std::string>(folder.path() + "/roaming.eri"));
  EXPECT_TRUE(eri->Get_OK_Button()->isEnabled());
  wimax::test::saveScreenshot(eri->window(), "update_eri_file_chosen");
}

// The two failures end in different states. With an unreadable file the button still moves on to
// "Done", so that title alone doesn't prove a write; without a device it stays at "Update".
TEST_F(Prl_Window, AnUnreadableFileOrNoDeviceWritesNothing) {
  auto window = Open(true, device);
  window->setFilePath(folder.path() + "/missing.prl");
  window->Get_OK_Button()->click();
  EXPECT_EQ(Ok_Title(*window), "Done");
  EXPECT_TRUE(card().callsStartingWith("SwiSetPRLEx").empty());

  auto no_Device = Open(true, nullptr);
  no_Device->setFilePath(prl_Path);
  no_Device->Get_OK_Button()->click();
  EXPECT_EQ(Ok_Title(*no_Device), "Update");
  // The card's call list covers both windows, so this also confirms that the first one sent
  // nothing.
  EXPECT_TRUE(card().callsStartingWith("SwiSetPRLEx").empty());
}

}  // namespace
}  // namespace update_content::test
