// The installer pane: which applications hold the installation, how the pane moves in each
// direction, and its window with two editions running (screenshot).
#include "installer/ExitRequestStep.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "installer/ExitRequestStep_Window.h"
#include "support/Installer_Fakes.h"

namespace installer {
namespace {

using test::Fake_Workspace;
using test::Recording_Pane_Host;

// The tests play the part of the installer: they fill a fake workspace with applications, call the
// pane's enter, exit and notification methods by hand, and read what the pane did from a recording
// host. A move shows up as "next" or "previous" in the host's list, and the button states are its
// flags. Direction 0 is forward and 1 is backward; the other numbers used here stand for an
// undefined direction. The last test hands the pane's state to a real window and saves a picture
// of it.
constexpr const char* kAirdeckID = "com.ostrowave.cell.mac.faroline.connectionmanager";
constexpr const char* kKestrelID = "com.faroline.cell.mac.kestrel.faroline";

class ExitRequestStepTest : public ::testing::Test {
 protected:
  // Members are built in this order, and the pane is constructed from the other two, so both must
  // stay declared above it.
  Fake_Workspace workspace;
  Recording_Pane_Host host;
  ExitRequestStep pane{host, workspace};
};

// Only the size and three positions are pinned. The capitals in the third identifier matter,
// because the next test relies on identifiers being compared case by case.
TEST_F(ExitRequestStepTest, TheTenEditionsInOrder) {
  const auto& ids = ExitRequestStep::bundleIdentifiersToQuit();
  ASSERT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids.front(), kAirdeckID);
  EXPECT_EQ(ids[2], "com.ZEPHRA.cell.mac.faroline.connectionmanager");
  EXPECT_EQ(ids.back(), kKestrelID);
}

// Six launches leave three names. Matching goes by exact identifier, so the second entry fails
// despite its name and the last fails on lower-case "zephra". Kestrel comes first although its
// identifier is last in the edition list, which shows that the result follows the workspace.
TEST_F(ExitRequestStepTest, OnlyEditionsAreListedInTheWorkspaceOrder) {
  workspace.launch("Kestrel Manager", kKestrelID);
  workspace.launch("airdeck", "org.example.not-an-edition");  // an edition's name, another identifier
  workspace.launch("Text Editor", "org.example.editor");
  workspace.launch("airdeck", kAirdeckID);
  workspace.launch("Harrowgate BC", "com.harrowgate.bc.cell.mac.faroline.connectionmanager");
  workspace.launch("Case differs", "com.zephra.cell.mac.faroline.connectionmanager");
  EXPECT_EQ(pane.namesOfAppsStillRunning(), (std::vector<std::string>{"Kestrel Manager", "airdeck", "Harrowgate BC"}));
}

TEST_F(ExitRequestStepTest, EnteringAndLeavingInEachDirection) {
  struct Case {
    const char* name;
    bool editionRunning;
    int direction;
    std::vector<std::string> moves;
    bool nextEnabled;
  };
  const Case cases[] = {
      {"forward, none running: skipped forward", false, 0, {"next"}, true},
      {"backward, none running: skipped backward", false, 1, {"previous"}, true},
      {"undefined direction, none running: moves back", false, 7, {"previous"}, true},
      {"forward, one running: the pane stays", true, 0, {}, false},
      {"backward, one running: never shown going back", true, 1, {"previous"}, false},
      {"undefined direction, one running: the pane stays", true, -1, {}, false},
  };
  // Each case gets its own workspace, host and pane, since recorded moves would otherwise carry
  // over from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake_Workspace ws;
    Recording_Pane_Host h;
    ExitRequestStep p(h, ws);
    if (c.editionRunning) ws.launch("airdeck", kAirdeckID);
    p.willEnterPane(c.direction);
    EXPECT_TRUE(h.observing);
    p.didEnterPane(c.direction);
    // Checked after both enter calls, so a case fixes which moves were made but not which of the
    // two calls made them. With an edition running and direction 1, the result is one "previous"
    // and a disabled next button.
    EXPECT_EQ(h.moves, c.moves);
    EXPECT_EQ(h.nextEnabled, c.nextEnabled);
    EXPECT_TRUE(h.previousEnabled);
    p.willExitPane(c.direction);
    EXPECT_FALSE(h.observing);
  }
}

TEST_F(ExitRequestStepTest, LeavingForwardOnlyWhenNoneIsLeft) {
  workspace.launch("airdeck", kAirdeckID);
  EXPECT_FALSE(pane.shouldExitPane(0));
  EXPECT_TRUE(pane.shouldExitPane(1));
  EXPECT_TRUE(pane.shouldExitPane(5));
  workspace.terminate("airdeck");
  // No handleAppNotification call comes between the quit and this question; the answer must
  // already reflect the empty workspace.
  EXPECT_TRUE(pane.shouldExitPane(0));
}

TEST_F(ExitRequestStepTest, TwoRunningThenEachQuits) {
  workspace.launch("airdeck", kAirdeckID);
  workspace.launch("Kestrel Manager", kKestrelID);
  pane.willEnterPane(0);
  pane.didEnterPane(0);
  EXPECT_EQ(pane.mLabelAppNames, "airdeck\nKestrel Manager");
  EXPECT_FALSE(host.nextEnabled);

  // An unrelated launch refreshes the list and changes nothing.
  workspace.launch("Text Editor", "org.example.editor");
  pane.handleAppNotification();
  EXPECT_EQ(pane.mLabelAppNames, "airdeck\nKestrel Manager");
  EXPECT_TRUE(host.moves.empty());

  workspace.terminate("airdeck");
  pane.handleAppNotification();
  EXPECT_EQ(pane.mLabelAppNames, "Kestrel Manager");
  EXPECT_FALSE(host.nextEnabled);
  // With one of two editions gone the pane must not move yet; the single "next" is expected only
  // after the second quits.
  EXPECT_TRUE(host.moves.empty());

  workspace.terminate("Kestrel Manager");
  pane.handleAppNotification();
  EXPECT_EQ(pane.mLabelAppNames, "");
  EXPECT_TRUE(host.nextEnabled);
  EXPECT_EQ(host.moves, (std::vector<std::string>{"next"}));
}

TEST_F(ExitRequestStepTest, TitleFromThePaneStrings) {
  ExitRequestStep::setResourceFolder(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/installer");
  EXPECT_EQ(pane.title(), "Quit airdeck");
  ExitRequestStep::setResourceFolder("/nonexistent");
  // When the strings cannot be found, the title falls back to the lookup key itself.
  EXPECT_EQ(pane.title(), "PaneTitle");
  // The resource folder is static and shared by all panes, so it is set back here to keep later
  // tests independent of this one.
  ExitRequestStep::setResourceFolder("");
}

// QApplication keeps references to argc and argv, so they are static and outlive it. The object is
// created on the first call and never deleted, as a process may hold only one.
QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "installer_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST_F(ExitRequestStepTest, WindowWithTwoEditionsRunning) {
  // Must run before the window is built, because Qt widgets need an existing QApplication.
  qtApp();
  ExitRequestStep::setResourceFolder(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/installer");
  pane.mLabelPleaseQuit =
      "The following applications must quit before the installation can continue. Please quit them; the "
      "installation goes on by itself when none is left.";
  workspace.launch("airdeck", kAirdeckID);
  workspace.launch("Kestrel Manager", kKestrelID);
  pane.willEnterPane(0);
  pane.didEnterPane(0);
  ExitRequestStep_Window window([] {}, [] {});
  // The button states are passed in from the host, so the pane has to be entered first; shown
  // earlier, the window would not get the disabled next button.
  window.show(pane, pane.title(), host.nextEnabled, host.previousEnabled);
  EXPECT_EQ(window.mLabelAppNames()->text().toStdString(), "airdeck\nKestrel Manager");
  EXPECT_FALSE(window.nextButton()->isEnabled());
  EXPECT_TRUE(window.previousButton()->isEnabled());
  // Lets Qt handle pending layout and paint events before the window is grabbed.
  QApplication::processEvents();
  const std::string dir = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window.window()->grab().save(QString::fromStdString(dir + "/installer_pane_two_editions.png")));
  window.close();
  ExitRequestStep::setResourceFolder("");
}

}  // namespace
}  // namespace installer
