// The cover view over the location-services combo box: it repaints the skin beneath the combo
// box's rightmost square and lets every click through to the combo box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPainter>

#include "main_window/Topview_Coverup.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

// A superview that paints blue.
class Blue_View : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 40, 200)); }
};

TEST(MainWindowCoverView, PaintsOnlyTheRightmostSquareOfAWideView) {
  const std::pair<QSize, QRect> cases[] = {
      {QSize(150, 20), QRect(130, 0, 20, 20)},
      {QSize(20, 40), QRect(0, 0, 20, 40)},
      {QSize(30, 30), QRect(0, 0, 30, 30)},
  };
  for (auto [size, part] : cases) EXPECT_EQ(Topview_Coverup::Painted_Part(size), part);
}

TEST(MainWindowCoverView, OverAnotherViewTheSuperviewsPictureCoversTheArrowAndClicksReachTheComboBox) {
  skintest::Qt_App();
  Blue_View super;
  super.resize(300, 100);
  auto* combo = new QWidget(&super);  // stands for the combo box: green
  combo->setAutoFillBackground(true);
  QPalette pal = combo->palette();
  pal.setColor(QPalette::Window, QColor(30, 200, 40));
  combo->setPalette(pal);
  combo->setGeometry(50, 40, 150, 20);
  auto* cover = new Topview_Coverup(&super);
  cover->setGeometry(combo->geometry());
  QImage shot = super.grab().toImage();
  EXPECT_EQ(shot.pixelColor(60, 50).rgb(), QColor(30, 200, 40).rgb());   // the combo box's text part
  EXPECT_EQ(shot.pixelColor(190, 50).rgb(), QColor(20, 40, 200).rgb());  // its arrow, covered
  EXPECT_EQ(super.childAt(190, 50), combo);
  EXPECT_FALSE(cover->isOpaque());
}

TEST(MainWindowCoverView, OverTheMainWindowTheSkinIsRepaintedThere) {
  testing::Main_Window_Fixture f(
      R"(<imagebutton id="LBS" x="40" y="100" w="200" h="24" file="b.png" zorder="3" initialstate="s0"><state name="s0"/></imagebutton>)",
      {{"b.png", skintest::Solid(200, 24, QColor(220, 180, 40))}});
  f.controller.window_Image = skintest::Solid(400, 300, QColor(70, 80, 90));
  f.controller.mask_Image = skintest::Solid(400, 300, Qt::white);
  auto* combo = new QComboBox(f.view.get());
  combo->setEditable(true);
  combo->setEditText("Edit Or Select");
  combo->setGeometry(40, 100, 200, 24);
  auto* cover = new Topview_Coverup(f.view.get());
  cover->setGeometry(combo->geometry());
  QImage shot = f.view->grab().toImage();
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/main_window_cover_view.png"));
  EXPECT_EQ(shot.pixelColor(228, 112).rgb(), QColor(220, 180, 40).rgb());  // the skin's button art
  EXPECT_EQ(f.view->childAt(228, 112), combo);
}

}  // namespace
}  // namespace main_window
