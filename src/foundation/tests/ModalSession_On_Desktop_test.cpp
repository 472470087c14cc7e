// Modal runs on a desktop with a window manager (Xvfb and IceWM): the window a run shows is on the
// screen every time, the other windows take no click while it runs, and they take clicks again once
// Escape has ended the run.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ModalSession.h"
#include "foundation/QtBridge.h"
#include "support/X_Desktop.h"

namespace fnd {
namespace {

using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

// Counts the times a window is shown.
struct Show_Counter : QObject {
  int shows = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

TEST(ModalRunOnDesktop, TheWindowIsOnTheScreenEveryTimeAndTheOthersWaitUntilItEnds) {
  if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
  RunLoop loop;
  QtBridge bridge(loop);
  testsupport::Other_Window other;
  struct Case {
    const char* name;
    bool shown_By_Caller;  // the caller showed the window just before the run
  } cases[] = {{"modal_run_on_desktop", false}, {"modal_run_of_a_shown_window", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int shown_Again = 0;  // runs in which the window was hidden and shown again
    const auto seen = testsupport::Run_Modal_Dialog(
        50,
        [&] {
          // A dialog as the program's controllers build it: Escape or its close box end the run.
          QDialog dialog;
          dialog.setWindowTitle("Modal");
          auto* layout = new QVBoxLayout(&dialog);
          layout->addWidget(new QPushButton("OK", &dialog));
          dialog.resize(260, 120);
          QObject::connect(&dialog, &QDialog::finished, [] { ModalSession::stop(); });
          Show_Counter shows;
          dialog.installEventFilter(&shows);
          if (c.shown_By_Caller) dialog.show();
          ModalSession::run(&dialog, loop);
          shown_Again += shows.shows > 1;
          EXPECT_TRUE(dialog.isHidden());
          EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
        },
        [] { ModalSession::abort(); }, other, c.name);
    EXPECT_EQ(seen.title, "Modal");
    EXPECT_EQ(seen.on_Screen, 50);
    EXPECT_EQ(seen.ended_By_Escape, 50);
    EXPECT_EQ(seen.other_Clickable, 50);
    EXPECT_EQ(shown_Again, 0);
    // Qt makes a window modal when it shows it: only a run that shows the window itself keeps the
    // other windows from input.
    if (!c.shown_By_Caller) EXPECT_TRUE(seen.other_Blocked);
  }
}

}  // namespace
}  // namespace fnd
