// The skin picker: one 450-point row per selectable skin with its preview, the PNG preview before
// the BMP ones, and a double click that stores the skin preference and closes the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTableWidget>
#include <filesystem>

#include "settings_and_logs/NQLSettings.h"
#include "skin/NQLLoadSkinWindowController.h"
#include "support/Skin_Test_Support.h"

namespace {

// Drives the skin picker dialog over a temporary bundle with three skins and checks its rows, its
// choice of preview file and what a double click stores. The fixture writes the skins before the
// dialog is created, since the table is inspected right after construction. Selecting a row must
// leave the skin preference alone; the double click stores the row number as the skin and closes
// the window. The shared application object comes first, because widgets and text drawing depend
// on it.
QApplication& App() {
  // QApplication keeps referring to argc and argv for its whole life, so these are static like the
  // object itself.
  static int argc = 1;
  static char name[] = "skin_picker_test";
  static char* argv[] = {name, nullptr};
  // Qt allows one application object per process; the static creates it on the first call and
  // returns the same one afterwards.
  static QApplication app(argc, argv);
  return app;
}

QImage Preview(QColor colour, const QString& label) {
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(colour);
  // Drawing text needs a running GUI application, so App() has to be called before this helper.
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawText(image.rect(), Qt::AlignCenter, label);
  return image;
}

class SkinPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    const std::string base = "Defaults_Encrypted/Skins/";
    bundle.Write(base + "Default/skin.xml", "<skin/>");
    // The three skins cover the possible previews: Default has only a PNG, Velm1 has both kinds
    // and Velm2 only a BMP.
    bundle.Write_Image(base + "Default/preview_mac.png", Preview(Qt::darkBlue, "Default skin"));
    bundle.Write(base + "Velm1/skin.xml", "<skin/>");
    bundle.Write_Image(base + "Velm1/preview_mac.png", Preview(Qt::darkGreen, "Velm 1 (PNG)"));
    bundle.Write_Image(base + "Velm1/preview.bmp", Preview(Qt::red, "Velm 1 (BMP)"));
    bundle.Write(base + "Velm2/skin.xml", "<skin/>");
    bundle.Write_Image(base + "Velm2/preview.bmp", Preview(Qt::darkMagenta, "Velm 2"));
    // Set to 0 so that the later checks can tell a stored choice from a leftover one.
    sal::NQLSettings::setSkinPreference(0);
  }
  skintest::Fake_Controller controller;
  skintest::Temp_Bundle bundle;
};

TEST_F(SkinPicker, RowsPreviewsAndDoubleClick) {
  skin::NQLLoadSkinWindowController picker;
  QWidget* window = picker.window();
  ASSERT_TRUE(window);
  QTableWidget* table = picker.skinTable();
  ASSERT_EQ(table->rowCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(table->rowHeight(r), 450);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Preview");
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(table->item(r, 0)->data(Qt::DecorationRole).isNull()) << r;
  auto velm1 = skin::NQLLoadSkinWindowController::skinPreviewPath(1);
  // Guards the dereference in the next check, as an empty optional must not be dereferenced.
  ASSERT_TRUE(velm1);
  EXPECT_EQ(std::filesystem::path(*velm1).filename(), "preview_mac.png");
  EXPECT_EQ(std::filesystem::path(*skin::NQLLoadSkinWindowController::skinPreviewPath(2)).filename(), "preview.bmp");
  // Skins count from 0, so 3 is one past the last. The answer is an empty optional, and the
  // failure is logged.
  EXPECT_EQ(skin::NQLLoadSkinWindowController::skinPreviewPath(3), std::nullopt);
  EXPECT_TRUE(controller.Logged_Containing("Error : abnormal skin file (or preference). Missing item = "));

  window->show();
  table->setCurrentCell(1, 0);
  QApplication::processEvents();
  // AIRDECK_TEST_BINARY_DIR must be set in the environment, because a std::string cannot be built
  // from a null pointer.
  const std::string dir = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/screenshots";
  // Saving an image does not create folders, so the target folder is made first; an existing one
  // is no error.
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window->grab().save(QString::fromStdString(dir + "/skin_picker.png")));
  EXPECT_EQ(sal::NQLSettings::getSkinPreference(), 0) << "selecting a row stores nothing";

  table->setCurrentCell(2, 0);
  // The signal is emitted directly instead of simulating mouse events, so the test does not depend
  // on where the row is on screen.
  emit table->cellDoubleClicked(2, 0);
  QApplication::processEvents();
  EXPECT_EQ(sal::NQLSettings::getSkinPreference(), 2);
  EXPECT_FALSE(window->isVisible());
}

// With no Fake_Controller alive the table is empty. App() is called here because this test does
// not use the fixture.
TEST(SkinPickerWithoutController, HasNoRows) {
  App();
  skin::NQLLoadSkinWindowController picker;
  EXPECT_EQ(picker.numberOfRowsInTableView(), 0);
}

}  // namespace
