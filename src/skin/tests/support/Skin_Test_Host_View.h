#pragma once
// A skin view for the item tests: it records redraw requests, can hold the items' own widgets,
// and paints into an image while a test draws, so that drawings can be compared pixel by pixel
// and saved as screenshots. Also the shared pieces such tests need: one QApplication on the
// offscreen platform and a manual clock on the main run loop.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "skin/Skin_Host_View.h"
#include "skin/tests/support/Skin_Host_View_Defaults.h"

namespace skintest {

// The test's application object (made on first use unless the test made its own).
inline QApplication& Qt_App() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "skin_items_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// The folder screenshots go to (created).
inline std::string Screenshot_Dir() {
  const char* bin = std::getenv("AIRDECK_TEST_BINARY_DIR");
  std::string dir = std::string(bin ? bin : ".") + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

class Test_Host_View : public skin::Skin_Host_View_Defaults {
 public:
  explicit Test_Host_View(int w = 400, int h = 300, bool with_Widgets = false) : width(w), height(h) {
    if (with_Widgets) {
      Qt_App();
      widget = std::make_unique<QWidget>();
      widget->resize(w, h);
    }
  }
  void setNeedsDisplayInRect(const skin::Skin_Rect& rect) override { dirty.push_back(rect); }
  bool Has_Window_Content_View() const override { return content; }
  std::string View_Class_Name() const override { return class_Name; }
  QWidget* Subview_Container() override { return widget.get(); }
  QPainter* Drawing_Painter() override { return painter; }
  float Bounds_Height() const override { return float(height); }
  bool Determine_Item_Within_Visible_Pane(skin::Skin_Item_Protocol& item, bool) override {
    return !refused || refused != &item;
  }

  // Paints on a fresh canvas (filled with `background`) while `draw` runs; answers the canvas.
  QImage Paint(const std::function<void()>& draw, QColor background = Qt::white) {
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(background);
    QPainter p(&canvas);
    painter = &p;
    draw();
    painter = nullptr;
    p.end();
    return canvas;
  }

  int width, height;
  std::vector<skin::Skin_Rect> dirty;
  bool content = true;
  std::string class_Name;
  std::unique_ptr<QWidget> widget;
  QPainter* painter = nullptr;
  const skin::Skin_Item_Protocol* refused = nullptr;
};

// A manual clock on the main run loop while it lives.
class Manual_Main_Clock {
 public:
  Manual_Main_Clock() : clock(fnd::ManualClock::make()) { ok = fnd::RunLoop::main().setClock(clock); }
  ~Manual_Main_Clock() { fnd::RunLoop::main().setClock(fnd::Clock::real()); }
  void Advance(double seconds) { clock->advance(seconds); }
  std::shared_ptr<fnd::ManualClock> clock;
  bool ok = false;
};

}  // namespace skintest
