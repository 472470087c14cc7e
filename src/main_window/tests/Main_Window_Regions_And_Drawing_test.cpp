// The main window view: its hard-wired hit regions (modern and classic layouts, scaled with the
// window) answer presses at their rectangles, and its drawing puts the window image, clipped by
// its mask and scaled to the window, under the skin items (with screenshots).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "skin/Bitmap_Skin_Object.h"
#include "support/Backpanel_Fakes.h"
#include "support/Main_Window_Test_Support.h"

namespace main_window {
namespace {

using testing::Main_Window_Fixture;

std::string Body() {
  return R"(<imagebutton id="Connect" x="150" y="200" w="100" h="40" file="b.png" zorder="3" initialstate="s0">)"
         R"(<state name="s0"/><state name="s1"/></imagebutton>)";
}
std::vector<std::pair<std::string, QImage>> Art() {
  return {{"b.png", skintest::Filmstrip(100, 40, {QColor(40, 160, 60), QColor(60, 60, 200)})}};
}

TEST(MainWindowHitRegions, ModernLayoutScalesWithTheWindowAndParksTheResizeCorner) {
  struct Case {
    const char* name;
    bool stretching;
    skin::Skin_Rect corner;
  };
  const Case cases[] = {
      {"this build", false, {-5, -5, 0.5f, 0.5f}},
      {"stretching windows", true, {(400 - 23) * 0.5f, 0, 11.5f, 11.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Window_Fixture f(Body(), Art(), 200, 150);
    f.controller.stretching = c.stretching;
    f.view->Reset_Hardwired_Regions();
    f.view->view_Recalculate_Regions();
    EXPECT_EQ(f.view->Get_Hardwired_View_Regions_Total(), 4u);
    EXPECT_EQ(f.view->Get_Scalefactor_X(), 0.5f);
    EXPECT_EQ(f.view->Get_Panel_Items_Rects()[0], c.corner);
    EXPECT_EQ(f.view->Get_Panel_Items_Rects()[3], (skin::Skin_Rect{0, 0, 1500, 1500}));
    EXPECT_EQ(f.view->Get_Hardwired_Popup_Menu_Index(), 2u);
    EXPECT_EQ(f.view->Get_Hardwired_Option_Key_Drag_Index(), 1u);
    EXPECT_EQ(f.view->Get_Hardwired_Titlebar_Drag_Index(), 3u);
  }
}

TEST(MainWindowHitRegions, PressOnEmptySkinDragsTheWindowAndAButtonWinsOverTheDragRegion) {
  Main_Window_Fixture f(Body(), Art());
  f.Press(50, 50);
  EXPECT_TRUE(f.view->Determine_Window_Dragging_Or_Resizing());
  f.Release(50, 50);
  EXPECT_FALSE(f.view->Determine_Window_Dragging_Or_Resizing());
  int clicks = 0;
  f.view->Connect_Target_In_Panel_With_Optional_Actions(f.panel.get(), [&](void*) { ++clicks; },
                                                        "imagebutton:cdma grouping:Connect");
  f.Press(200, 300 - 200 - 20);
  EXPECT_FALSE(f.view->Determine_Window_Dragging_Or_Resizing());
  f.Release(200, 300 - 200 - 20);
  EXPECT_EQ(clicks, 1);
}

TEST(MainWindowHitRegions, SecondButtonOnEmptySkinShowsTheContextMenuOfToolsAndHelp) {
  Main_Window_Fixture f(Body(), Art());
  f.controller.tools.addAction("Preferences");
  f.controller.help.addAction("Help Contents");
  f.view->rightMouseDown(f.At(60, 70));
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.shown[0].title, "Context");
  EXPECT_EQ(f.shown[0].items, (std::vector<std::string>{"Preferences", "-", "Help Contents"}));
  EXPECT_EQ(f.shown[0].at, (skin::Skin_Point{60, 70}));
}

TEST(MainWindowHitRegions, ClassicLayoutAtNaturalSizeActsOnTheCloseButtonPress) {
  Main_Window_Fixture f(Body(), Art(), 442, 290);
  f.controller.classic = true;
  f.controller.window_Image = skintest::Solid(884, 580, QColor(90, 90, 120));
  f.view->Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap();
  f.view->view_Recalculate_Regions();
  EXPECT_EQ(f.view->Get_Hardwired_View_Regions_Total(), 10u);
  EXPECT_EQ(f.view->Get_Scalefactor_X(), 1.0f);
  EXPECT_EQ(f.view->Get_Panel_Items_Rects()[9], (skin::Skin_Rect{0, 245, 442, 45}));
  skin::Skin_Mouse_Event press = f.At(27, 276);
  bool taken = false;
  f.view->mouseDown_Region_For_Event(&press, 3, f.view->Bounds(), {27, 276}, {27, 276}, false, &taken);
  EXPECT_TRUE(taken);
  EXPECT_EQ(f.controller.quit_Questions, 1);
  f.view->mouseDown_Region_For_Event(&press, 3, f.view->Bounds(), {27, 276}, {27, 276}, true, &taken);
  EXPECT_EQ(f.controller.quit_Questions, 1);  // the release changes nothing
  // An inert title-bar area neither acts nor drags.
  f.view->mouseDown_Region_For_Event(&press, 0, f.view->Bounds(), {}, {}, false, &taken);
  EXPECT_FALSE(taken);
  EXPECT_FALSE(f.view->Determine_Window_Dragging_Or_Resizing());
}

TEST(MainWindowHitRegions, RegionsOutsideTheLayoutRaiseTheProgrammingErrorAlert) {
  Main_Window_Fixture f(Body(), Art());
  EXPECT_EQ(f.view->Reveal_Tooltip_For_Region(3), std::nullopt);
  EXPECT_TRUE(f.controller.calls.empty());
  f.view->Reveal_Tooltip_For_Region(4);
  f.view->Track_Mouse_Region_For_Event({}, 4, true);
  bool taken = false;
  f.view->mouseDown_Region_For_Event(nullptr, 7, f.view->Bounds(), {}, {}, false, &taken);
  EXPECT_EQ(f.controller.calls,
            (std::vector<std::string>{"alert Programming error : undefined case in Reveal_Tooltip_For_Region",
                                      "alert Programming error : undefined case in Track_Mouse_Region_For_Event",
                                      "alert Programming error : undefined case in mouseDown_Region_For_Event"}));
}

// A 400 × 300 window image of two colour bands and a mask with transparent corners.
void Give_Window_Art(testing::View_Controller& c) {
  c.window_Image = QImage(400, 300, QImage::Format_ARGB32);
  c.window_Image.fill(QColor(30, 60, 120));
  QPainter p(&c.window_Image);
  p.fillRect(0, 0, 400, 60, QColor(200, 120, 30));
  p.end();
  c.mask_Image = QImage(400, 300, QImage::Format_ARGB32);
  c.mask_Image.fill(Qt::transparent);
  QPainter m(&c.mask_Image);
  m.setRenderHint(QPainter::Antialiasing);
  m.setBrush(Qt::white);
  m.setPen(Qt::NoPen);
  m.drawRoundedRect(QRectF(0, 0, 400, 300), 40, 40);
  m.end();
  c.large_Rect = skin::Skin_Rect{0, 0, 400, 300};
}
// The art with a clear backdrop item, so that the window image is the background.
std::vector<std::pair<std::string, QImage>> Art_With_Clear_Backdrop() {
  QImage clear(400, 300, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  auto art = Art();
  art.push_back({"bg.png", clear});
  return art;
}

TEST(MainWindowDrawing, WindowImageIsClippedByItsMaskWithTheItemsOnTop) {
  Main_Window_Fixture f(Body(), Art_With_Clear_Backdrop());
  Give_Window_Art(f.controller);
  QImage shot = f.view->grab().toImage();
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/main_window_drawing.png"));
  EXPECT_EQ(shot.pixelColor(1, 1).alpha(), 0);                      // outside the rounded shape
  EXPECT_EQ(shot.pixelColor(200, 30).rgb(), QColor(200, 120, 30).rgb());  // the window image's top band
  EXPECT_EQ(shot.pixelColor(200, 150).rgb(), QColor(30, 60, 120).rgb());   // and its lower part
  EXPECT_EQ(shot.pixelColor(200, 220).rgb(), QColor(40, 160, 60).rgb());   // the button on top
  EXPECT_EQ(f.view->Get_Shadow_Invalidations(), 1);
  EXPECT_TRUE(f.view->Get_Had_One_Full_Update());
}

TEST(MainWindowDrawing, PartialRedrawAfterAFullOneSkipsMaskAndShadow) {
  Main_Window_Fixture f(Body(), Art_With_Clear_Backdrop());
  Give_Window_Art(f.controller);
  (void)f.view->grab();
  QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(255, 0, 255));
  QPainter p(&canvas);
  f.view->Paint_Into(p, {0, 280, 20, 20});  // the top-left corner (view coordinates)
  p.end();
  EXPECT_EQ(f.view->Get_Shadow_Invalidations(), 1);
  // Without the mask step the corner is not cut out: the window art covers it.
  EXPECT_EQ(canvas.pixelColor(1, 1).rgb(), QColor(200, 120, 30).rgb());
}

// Every paint of the widget starts from a cleared (translucent) surface, so the paints after the
// first full one must shape and draw the window again: a second grab, a grab after an update and a
// partial paint show the same art as the first grab.
TEST(MainWindowDrawing, PaintsAfterTheFirstFullUpdateStillShowTheWindowArt) {
  struct Case {
    const char* name;
    bool mask_Is_The_Window_Image;  // the controller hands the backdrop over as image and mask
    std::function<QImage(Window_Backpanel_View&)> second_Paint;
  };
  auto clear_Canvas = [] {
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    return canvas;
  };
  const Case cases[] = {
      {"second grab", false, [](Window_Backpanel_View& v) { return v.grab().toImage(); }},
      {"grab after an update", false,
       [](Window_Backpanel_View& v) {
         v.Set_Redisplay_Needed();
         QCoreApplication::processEvents();
         return v.grab().toImage();
       }},
      {"partial paint of the middle", false,
       [&](Window_Backpanel_View& v) {
         QImage canvas = clear_Canvas();
         v.render(&canvas, QPoint(100, 20), QRegion(100, 20, 200, 240));
         return canvas;
       }},
      {"second grab, mask is the window image", true, [](Window_Backpanel_View& v) { return v.grab().toImage(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Window_Fixture f(Body(), Art_With_Clear_Backdrop());
    Give_Window_Art(f.controller);
    if (c.mask_Is_The_Window_Image) f.controller.mask_Image = f.controller.window_Image;
    const QImage first = f.view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(f.view->Get_Had_One_Full_Update());
    const QImage second = c.second_Paint(*f.view).convertToFormat(QImage::Format_ARGB32);
    std::string file = std::string("main_window_repaint_") + c.name + ".png";
    std::replace_if(file.begin(), file.end(), [](char ch) { return ch == ' ' || ch == ','; }, '_');
    second.save(QString::fromStdString(skintest::Screenshot_Dir() + "/" + file));
    // Inside the part painted the second time, pixel for pixel what the first grab showed.
    for (QPoint at : {QPoint(200, 30), QPoint(200, 150), QPoint(200, 220), QPoint(120, 100), QPoint(280, 240)})
      EXPECT_EQ(second.pixel(at), first.pixel(at)) << "at " << at.x() << "," << at.y();
    EXPECT_EQ(second.pixelColor(200, 30).rgb(), QColor(200, 120, 30).rgb());   // the window image's top band
    EXPECT_EQ(second.pixelColor(200, 150).rgb(), QColor(30, 60, 120).rgb());   // its lower part
    EXPECT_EQ(second.pixelColor(200, 220).rgb(), QColor(40, 160, 60).rgb());   // the button on top
    if (!c.mask_Is_The_Window_Image) {
      EXPECT_EQ(second.pixelColor(1, 1).alpha(), 0);  // the corner stays cut out
    }
    EXPECT_EQ(f.view->Get_Shadow_Invalidations(), 1);  // the shadow still follows only shape changes
  }
}

TEST(MainWindowDrawing, NothingIsDrawnBeforeTheApplicationIsMostlyInitialised) {
  Main_Window_Fixture f(Body(), Art());
  Give_Window_Art(f.controller);
  f.controller.current_Window = nullptr;  // the controller has no window yet
  QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(255, 0, 255));
  QPainter p(&canvas);
  f.view->Paint_Into(p, f.view->Bounds());
  p.end();
  EXPECT_EQ(canvas.pixelColor(200, 150).rgb(), QColor(255, 0, 255).rgb());
}

}  // namespace
}  // namespace main_window
