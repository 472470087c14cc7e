// The dialogs' base and the alerts on a desktop with a window manager (Xvfb and IceWM): an alert or
// a file panel asked from a modal dialog belongs to that dialog and opens above it; a dialog window
// shown without a place of its own opens centred over the window that asked for it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "app_services/Asking_Window.h"
#include "app_services/NQLAlert.h"
#include "app_services/NQLWindowController.h"
#include "app_services/tests/support/Alert_Driver.h"
#include "app_services/tests/support/Dialog_Test_Controller.h"
#include "support/X_Desktop.h"

namespace {

using testsupport::Desktop_Environment;

const auto* const g_Desktop = ::testing::AddGlobalTestEnvironment(new Desktop_Environment);

// A dialog of the program: a plain window (`dialog` false) or a QDialog, with a line of text.
class Test_Dialog : public app::NQLWindowController {
 public:
  explicit Test_Dialog(bool dialog) : NQLWindowController("Test_Dialog"), dialog_(dialog) {}

 protected:
  QWidget* loadWindow() override {
    QWidget* w = dialog_ ? new QDialog() : new QWidget(nullptr, Qt::Dialog);
    w->setWindowTitle(dialog_ ? "A QDialog" : "A dialog window");
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel("Asks the questions of this test.", w));
    w->resize(360, 160);
    return w;
  }

 private:
  bool dialog_;
};

class DialogsOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop_Environment::ready()) GTEST_SKIP() << Desktop_Environment::reason();
    app::testing::gui();
    app::NQLAlert::resetIgnore();
  }
  app::testing::Dialog_Test_Controller controller;
};

// Run modally (kept above normal windows, as every modal dialog), the dialog asks; the alert and
// the save panel open on the screen, belong to the dialog and stand above it.
TEST_F(DialogsOnDesktop, AlertsAndFilePanelsOpenAboveTheDialogThatAsked) {
  testsupport::Other_Window other;
  struct Case {
    const char* screenshot;
    std::function<void()> ask;
  } cases[] = {
      {"desktop_alert_over_dialog", [] { app::NQLAlert::displayAlert_withInfo("Center Frequencies", "Out of band.", false, false); }},
      {"desktop_save_panel_over_dialog", [] { app::Run_Save_Panel("/tmp", "IEF (*.IEF *.ief)"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenshot);
    Test_Dialog dialog(true);
    testsupport::Seen_Question seen;
    QTimer::singleShot(0, [&] {
      QWidget* w = dialog.window();
      if (!testsupport::Pump_Until([&] { return testsupport::Is_On_Screen(w); })) return (void)fnd::ModalSession::abort();
      seen = testsupport::Ask_And_Look(c.ask, w, c.screenshot);
      w->close();
    });
    dialog.runModal();
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.on_Screen);
    EXPECT_TRUE(seen.transient_For_Asker);
    EXPECT_TRUE(seen.above_Asker);
  }
}

// A dialog window opens centred over the window in front of it, as a QDialog does; one given a
// place keeps it.
TEST_F(DialogsOnDesktop, DialogWindowsOpenCentredOverTheAskingWindow) {
  testsupport::Other_Window other;
  other.window()->activateWindow();
  ASSERT_TRUE(testsupport::Pump_Until([&] { return QApplication::activeWindow() == other.window(); }));
  const QPoint centre = other.window()->frameGeometry().center();
  struct Case {
    const char* screenshot;
    bool dialog;
    std::optional<QPoint> placed;
  } cases[] = {{"desktop_dialog_window_centred", false, std::nullopt},
               {"desktop_qdialog_centred", true, std::nullopt},
               {"desktop_dialog_window_placed", false, QPoint(600, 420)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenshot);
    Test_Dialog dialog(c.dialog);
    QWidget* w = dialog.window();
    if (c.placed) w->move(*c.placed);
    dialog.showWindow();
    ASSERT_TRUE(testsupport::Pump_Until([&] { return testsupport::Is_On_Screen(w); }));
    testsupport::Save_Screen_Screenshot(c.screenshot);
    // Within the window manager's frame of the place asked for.
    const QPoint at = c.placed ? w->pos() : w->frameGeometry().center();
    const QPoint wanted = c.placed ? *c.placed : centre;
    EXPECT_LE((at - wanted).manhattanLength(), 60) << at.x() << "," << at.y() << " instead of " << wanted.x() << ","
                                                    << wanted.y();
    dialog.close();
    testsupport::Pump_Until([&] { return !w->isVisible(); });
  }
}

}  // namespace
