// The skinnable window view: operations by item key, drawing order and clipping, the wake of the
// animation ticks after a paint, mouse hover, press, clicks, hard-wired regions, the press-and-hold
// timer and tooltips.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skin_Mouse_Event_Target.h"
#include "skin/Skin_Screen_Geometry.h"
#include "skin/Text_Skin_Object.h"
#include "skin/Tooltips_Display.h"
#include "support/Skin_Window_Test_Support.h"

using skin::Bitmap_Skin_Object;
using skin::Skin_Rect;
using skin::Text_Skin_Object;
using skintest::Filmstrip;
using skintest::Skin_Window_Fixture;

namespace {

// The order matters: a color's index is the state number the tests compare, so state 0 shows blue,
// 1 green and 2 red. The filmstrip built from this list holds one frame per entry.
const std::vector<QColor> kButton_Colors = {Qt::blue, Qt::green, Qt::red};  // normal, over, pressed

// A button at description (10, 10, 50, 30): view rect (10, 260, 50, 30).
std::string Button(const std::string& id, int x, int y, int z = 3, const std::string& tooltip = "Connect now") {
  // The id and tooltip are spliced into the XML unescaped, so callers must pass text without
  // quotes or markup characters. The pressed state gets no tooltip, unlike the other two.
  return "<imagebutton id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" w=\"50\" h=\"30\" file=\"btn.png\" zorder=\"" + std::to_string(z) +
         "\" initialstate=\"normal\"><state name=\"normal\" tooltip=\"" + tooltip +
         "\"/><state name=\"normal_over\" tooltip=\"" + tooltip + "\"/><state name=\"normal_ldown\"/></imagebutton>";
}

const std::string kText = R"(<text id="Status" x="100" y="100" w="120" h="20" size="12" face="Helvetica" zorder="4"/>)";

// Skin descriptions count y from the top, the view from the bottom. In the 300-high window a
// button at y 10 with height 30 thus covers view y 300 - 10 - 30 = 260 up to 290. The tests rely
// on this: (30, 275) hits Connect, (120, 275) hits Other, and (300, 100) hits neither button nor
// the text.
struct Fixture : Skin_Window_Fixture {
  explicit Fixture(const std::string& body = Button("Connect", 10, 10) + Button("Other", 100, 10) + kText)
      : Skin_Window_Fixture(body, {{"btn.png", Filmstrip(50, 30, kButton_Colors)}}) {}
  // Item keys join the element kind, the grouping and the id with colons, so the id "Connect" from
  // the description has to be spelled out in this longer form for exact lookups.
  Bitmap_Skin_Object* Connect() const { return Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:Connect"); }
  Bitmap_Skin_Object* Other() const { return Get<Bitmap_Skin_Object>("imagebutton:cdma grouping:Other"); }
  // Feeds the position straight to the view's tracking in view coordinates, so hover tests need
  // neither a real pointer nor a shown window.
  void Move_To(float x, float y) { view->Mouse_Moved_Actual_Location({x, y}, true, true); }
  // Makes one half of a click: up false presses, up true releases, and a full click takes two
  // calls. The last argument is the control-click mark, left false here; the modifier flags travel
  // in the event alone.
  void Click(float x, float y, bool up, std::uint32_t flags = 0) {
    auto e = At(x, y, flags);
    view->Track_Mouse_Down_Up(&e, {x, y}, false, false, false, up, false);
  }
  // Time stands still until a test calls Advance, so timer limits can be checked without waiting.
  // As a member of the derived struct it is built after the base fixture and destroyed before it.
  // Tests that depend on it first assert its ok flag.
  skintest::Manual_Main_Clock clock;
};

TEST(SkinnableWindowViewKeys, OperationsAnswerNothingForMissingKeysOrWrongKinds) {
  Fixture f;
  const std::string image = "imagebutton:cdma grouping:Connect", text = "text:cdma grouping:Status";
  ASSERT_NE(f.Connect(), nullptr);
  ASSERT_NE(f.Get<Text_Skin_Object>(text), nullptr);
  struct Case {
    const char* what;
    bool result;
  };
  // The calls run while this array is being filled, in the order listed, so all of them have
  // happened before the first expectation is checked.
  const Case cases[] = {
      {"state change on a text key", f.view->Change_State_Via_Enum_For_Image_In_Panel(text, 1)},
      {"state change on a missing key", f.view->Change_State_Via_Enum_For_Image_In_Panel(std::string("image:none"), 1)},
      {"state change with no key", f.view->Change_State_Via_Enum_For_Image_In_Panel(std::nullopt, 1)},
      {"connect a target to a text key", f.view->Connect_Target_In_Panel_With_Optional_Actions(&f, [](void*) {}, text)},
      {"invisible flag of a text key through the image setter", f.view->Set_Invisible_Status_For_Image_In_Panel(text, true)},
      {"hide a missing image", f.view->Change_Hidden_Status_For_Image_In_Panel("image:none", true)},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.result) << c.what;
  // A text update aimed at an image is dropped without a result to test, so the check is that the
  // key still yields no text and the button keeps state 0. The accepted change to state 2 then
  // shows that the key itself was good.
  f.view->Update_Textfield_In_Panel("hello", image);
  EXPECT_EQ(f.view->Get_Item_Text_Via_Key(image), std::nullopt);
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 0u);
  EXPECT_TRUE(f.view->Change_State_Via_Enum_For_Image_In_Panel(image, 2));
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 2u);
}

// The view has no tree here, so the item lookup finds nothing, yet the controller still receives
// the text as "key=text". The controller is never handed to the view but must exist before it, and
// declaring it first also makes it outlive the view.
TEST(SkinnableWindowViewKeys, TextGoesToTheTooltipManagerEvenBeforeTheSkinIsLoaded) {
  skintest::Qt_App();
  skintest::Window_Controller controller;
  skintest::Test_Skin_View view;
  view.Update_Textfield_In_Panel("Connected", std::string("text:cdma grouping:Status"));
  EXPECT_EQ(controller.tooltip_Texts, std::vector<std::string>{"text:cdma grouping:Status=Connected"});
  EXPECT_EQ(view.Get_Item_Item_Via_Key(std::string("text:cdma grouping:Status")), nullptr);
}

TEST(SkinnableWindowViewKeys, ShapeSizeFallsBackTo200WithoutSkinOrDefaultRect) {
  skintest::Qt_App();
  skintest::Window_Controller controller;
  skintest::Test_Skin_View view;
  const skin::Skin_Size s = view.Get_Encompasing_Unscaled_Window_Shape_Size();
  EXPECT_EQ(s.width, 200.0f);
  EXPECT_EQ(s.height, 200.0f);
  EXPECT_TRUE(controller.Logged("Get_Encompasing_Unscaled_Window_Shape_Size: function_Result.width had NaN value !*************"));
  // Once the controller offers a default rect, the same view answers with its size, so the earlier
  // 200 by 200 fallback was not remembered.
  controller.large_Rect = Skin_Rect{0, 0, 442, 290};
  EXPECT_EQ(view.Get_Encompasing_Unscaled_Window_Shape_Size(), (skin::Skin_Size{442, 290}));
}

TEST(SkinnableWindowViewKeys, PartialEndKeysMatchWithoutLetterCaseAndAreCached) {
  Fixture f;
  // The result is the number of items matched: ":CONNECT" fits the end of "imagebutton:cdma
  // grouping:Connect" and of nothing else, hence 1.
  EXPECT_EQ(f.view->Change_Hidden_Status_Via_Partial_End_Key(":CONNECT", true), 1);
  EXPECT_FALSE(f.view->Is_Visible_Image_In_Panel(f.Connect()));
  ASSERT_NE(f.built.tree->Get_Window_Items_Partial_End_Key_Cache(), nullptr);
  // The cache entry is stored under the search text as it was given, capitals included.
  EXPECT_EQ(f.built.tree->Get_Window_Items_Partial_End_Key_Cache()->count(":CONNECT"), 1u);
  // Connect is still hidden at this point. The hide and show call reaches hidden items, but the
  // lookups for visible ones skip them, so the item has to be shown again before its key is found
  // below.
  EXPECT_EQ(f.view->Get_Visible_Item_Via_Partial_End_Key(":connect"), nullptr);
  EXPECT_EQ(f.view->Change_Hidden_Status_Via_Partial_End_Key(":CONNECT", false), 1);
  EXPECT_EQ(f.view->Get_Visible_Key_Via_Partial_End_Key(":connect"), "imagebutton:cdma grouping:Connect");
  // This search matches anywhere in the key, not just at its end, so the kind prefix counts both
  // buttons. It would give 1 if Connect were still hidden.
  EXPECT_EQ(f.view->Count_Any_Visible_Key_Substring("IMAGEBUTTON:"), 2u);
}

TEST(SkinnableWindowViewKeys, ManyCachedPartialKeysStillHideButFindNothingNew) {
  Fixture f;
  auto cache = std::make_unique<skin::Skin_Window_Multimode::Partial_End_Key_Cache>();
  // Fills the cache with 450 different keys that match no item, enough to pass the size at which
  // the lookup warns and gives up.
  for (int i = 0; i < 450; ++i) (*cache)["nothing" + std::to_string(i)] = {};
  // The tree takes ownership of the cache, so the local pointer is empty from here on.
  f.built.tree->Set_Window_Items_Partial_End_Key_Cache(std::move(cache));
  EXPECT_EQ(f.view->Change_Hidden_Status_Via_Partial_End_Key(":Other", true), 1);
  EXPECT_FALSE(f.view->Is_Visible_Image_In_Panel(f.Other()));
  // Other is made visible again first, so the null result that follows comes from the oversized
  // cache and not from a hidden item.
  f.view->Change_Hidden_Status_Via_Partial_End_Key(":Other", false);
  EXPECT_EQ(f.view->Get_Visible_Item_Via_Partial_End_Key(":Other"), nullptr);
  EXPECT_TRUE(f.controller.Logged("WARNING: cached list of items too large (450) (random searches being made? REPAIR SEARCH"));
}

// --- drawing

QColor Pixel(const QImage& image, int x, int y_From_Bottom) { return image.pixelColor(x, image.height() - 1 - y_From_Bottom); }

TEST(SkinnableWindowViewDrawing, HigherDepthsAndPressableButtonsDrawLater) {
  // "Top" (depth 9) is listed before "Low" (depth 2), which it overlaps; "Plain" (an image, depth 2) is listed after the
  // pressable "Press" (depth 2) and overlaps it.
  const std::string body =
      R"(<image id="Top" x="10" y="10" w="40" h="40" file="red.png" zorder="9"/>)"
      R"(<image id="Low" x="20" y="20" w="40" h="40" file="green.png" zorder="2"/>)" +
      Button("Press", 100, 10, 2) + R"(<image id="Plain" x="110" y="15" w="40" h="20" file="green.png" zorder="2"/>)";
  Skin_Window_Fixture f(body, {{"red.png", skintest::Solid(40, 40, Qt::red)},
                               {"green.png", skintest::Solid(40, 40, Qt::green)},
                               {"btn.png", Filmstrip(50, 30, kButton_Colors)}});
  // Grabbing renders the widget into a pixmap without showing it on screen.
  const QImage shot = f.view->grab().toImage();
  shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/skinnable_view_depths.png"));
  // The point lies in both images. Top covers x 10 to 50 and, from the bottom, y 250 to 290; Low
  // covers x 20 to 60 and y 240 to 280. Whichever was drawn last gives the color.
  EXPECT_EQ(Pixel(shot, 30, 260), QColor(Qt::red)) << "depth 9 drawn with depth 5, after lower depths";
  // Both items have depth 2 and cover this point: Press spans x 100 to 150 and y 260 to 290, Plain
  // x 110 to 150 and y 265 to 285. Listing order alone would leave green on top.
  EXPECT_EQ(Pixel(shot, 120, 270), QColor(Qt::blue)) << "pressable button over the static image listed after it";
}

// The two cases bracket the tolerance: art reaching 0.0005 past the dirty rect is drawn whole,
// while 0.002 past it is clipped and logged.
TEST(SkinnableWindowViewDrawing, ArtPastTheDirtyRectIsCutOnlyBeyondTheTolerance) {
  struct Case {
    float over;
    bool clipped;
  };
  for (const Case c : {Case{0.0005f, false}, Case{0.002f, true}}) {
    Skin_Window_Fixture f(R"(<image id="Pic" x="0" y="0" w="40" h="40" file="green.png" zorder="4"/>)",
                          {{"green.png", skintest::Solid(40, 40, Qt::green)}});
    auto* pic = f.Get<Bitmap_Skin_Object>("image:cdma grouping:Pic");
    ASSERT_NE(pic, nullptr);
    const Skin_Rect item = pic->Get_Resized_Location_Rect(nullptr);
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The window's own background images are hidden so that they neither cover the white canvas
    // nor take part in the clipping that is measured for Pic.
    f.view->Change_Hidden_Status_Via_Partial_End_Key(":Background", true);
    f.view->Change_Hidden_Status_Via_Partial_End_Key(":Background:2", true);
    // Emptied after the setup, so that a clip note found later must come from the paint below.
    f.controller.debug.clear();
    // The dirty rect ends just short of the picture's right edge. With the picture at x 0 and 40
    // wide, it is 39.9995 wide in the first case and 39.998 in the second.
    f.view->Paint_Into(painter, {0, 0, item.x + item.width - c.over, 300});
    painter.end();
    EXPECT_EQ(f.controller.Logged(
                  "****** NOTE: XML artwork image was clipped during draw because item was smaller than bounds of XML"),
              c.clipped)
        << c.over;
    // The middle of the picture must be green in both cases, since clipping may remove the
    // overhang but not the item.
    EXPECT_EQ(Pixel(canvas, 20, int(item.y) + 20), QColor(Qt::green));
  }
}

// The backdrop replaces what the dirty part of the canvas held (its translucent pixels included, as
// over a cleared canvas) and leaves the rest of the canvas alone.
TEST(SkinnableWindowViewDrawing, TheBackdropReplacesTheDirtyPartOnly) {
  Skin_Window_Fixture f("");
  QImage back(400, 300, QImage::Format_ARGB32);
  back.fill(QColor(200, 30, 30));
  // The left 40 columns get alpha 100 so that replacing and blending give different results:
  // blended over the opaque green canvas, these pixels would end up opaque.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 40; ++x) back.setPixelColor(x, y, QColor(0, 0, 200, 100));  // translucent left band
  f.bundle.Write_Image("Skins/T/back.png", back);
  ASSERT_TRUE(f.built.tree->Set_Window_Backdrop_File_Path_And_Preflight("/Skins/T/back.png"));
  f.view->Change_Hidden_Status_Via_Partial_End_Key(":Background", true);
  f.view->Change_Hidden_Status_Via_Partial_End_Key(":Background:2", true);
  QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(QColor(0, 255, 0));
  QPainter painter(&canvas);
  // Only columns 0 to 199 are dirty, which puts the border between the sample points at x 199 and
  // x 200.
  f.view->Paint_Into(painter, {0, 0, 200, 300});
  painter.end();
  // The expected pixels go through the canvas's premultiplied format too, because that conversion
  // rounds translucent colors and a comparison with the source image could differ slightly.
  const QImage want = back.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The samples are a translucent pixel, an opaque one, the last dirty column, and two points
  // outside that must keep the green. These y values count from the top, unlike those given to
  // Pixel.
  struct Case {
    int x, y;
    QRgb pixel;
  } cases[] = {{10, 150, want.pixel(10, 150)}, {100, 20, want.pixel(100, 20)}, {199, 299, want.pixel(199, 299)},
               {200, 150, QColor(0, 255, 0).rgba()}, {399, 0, QColor(0, 255, 0).rgba()}};
  for (const auto& c : cases) EXPECT_EQ(canvas.pixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST(SkinnableWindowViewDrawing, APaintThatShowsAnAnimatedImageWakesTheAnimationTicks) {
  Skin_Window_Fixture f(R"(<animatedimage id="Spin" x="10" y="10" w="50" h="30" file="spin.png" frames="3" )"
                        R"(ticksperframe="4" zorder="3"/>)",
                        {{"spin.png", Filmstrip(50, 30, kButton_Colors)}});
  auto* spin = f.Get<Bitmap_Skin_Object>("animatedimage:cdma grouping:Spin");
  ASSERT_NE(spin, nullptr);
  // Loading the skin has already put the image in the animation list, so the wake seen later comes
  // from the paint and not from the registration.
  ASSERT_TRUE(f.controller.animation_List->Contains(spin));
  int wakes = 0;
  f.controller.animation_List->Set_Wake_Handler([&] { ++wakes; });
  QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  f.view->Paint_Into(painter, {0, 0, 400, 300});
  EXPECT_EQ(wakes, 1);
  // Hidden, it has no frame to show: painting wakes nothing.
  spin->Change_Image_Hidden_Status_Lightweight_Style(true, f.view.get(), false);
  f.view->Paint_Into(painter, {0, 0, 400, 300});
  EXPECT_EQ(wakes, 1);
  painter.end();
  // The handler refers to the local counter, which is destroyed before the fixture, so it must be
  // removed before the test ends.
  f.controller.animation_List->Set_Wake_Handler(nullptr);
}

// --- mouse

TEST(SkinnableWindowViewMouse, HoverShowsTheOverStateAndLeavingGivesTheOldOneBack) {
  Fixture f;
  f.Move_To(30, 275);
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 1u);
  EXPECT_EQ(f.view->Get_Entered_Item().get(), f.Connect());
  // A state set from outside to the saved state keeps the hover look and shows later.
  EXPECT_TRUE(f.view->Change_State_Via_Enum_For_Image_In_Panel(std::string("imagebutton:cdma grouping:Connect"), 0));
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 1u);
  f.Move_To(300, 100);
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 0u);
  // The test does not ask for an empty entry, because the window's background image can take the
  // hover once the button is left.
  EXPECT_NE(f.view->Get_Entered_Item().get(), f.Connect());
}

TEST(SkinnableWindowViewMouse, MovesOverAnotherTrackingWindowStillHoverThisOne) {
  Fixture f;
  f.view->move(0, 0);
  f.view->show();
  // Initializing the second view brings the number of tracking windows to two, which the assertion
  // below requires before the event is sent.
  skintest::Test_Skin_View drawer;  // the other skinned window, key, with no items of its own
  drawer.setGeometry(500, 0, 200, 100);
  drawer.Initialize();
  drawer.show();
  ASSERT_EQ(f.controller.Get_Windows_Tracking_Mice_Total(), 2);
  skin::Skin_Mouse_Event e;
  // Qt counts y from the top, so view y 275 becomes 300 - 275 = 25 before it is mapped to the
  // screen.
  e.location_On_Screen = skin::Screen_Point_From_Qt(QPointF(f.view->mapToGlobal(QPoint(30, 300 - 275))));
  const QPointF in_Drawer = drawer.mapFromGlobal(f.view->mapToGlobal(QPoint(30, 300 - 275)));
  // The position is also given in the drawer's own coordinates. With the drawer 500 to the right,
  // x comes out near 30 - 500 = -470, well outside it, so this view has to find the button from
  // the screen position.
  e.location_In_Window = {float(in_Drawer.x()), float(drawer.height() - in_Drawer.y())};
  drawer.mouseMoved(e);
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 1u);
  EXPECT_EQ(f.view->Get_Entered_Item().get(), f.Connect());
}

TEST(SkinnableWindowViewMouse, ReleasingElsewhereRestoresTheLookAndRunsOnlyTheOtherButtonsAction) {
  Fixture f;
  std::vector<std::string> ran;
  f.view->Connect_Target_In_Panel_With_Optional_Actions(&f, [&](void*) { ran.push_back("connect"); },
                                                        "imagebutton:cdma grouping:Connect");
  f.view->Connect_Target_In_Panel_With_Optional_Actions(&f, [&](void*) { ran.push_back("other"); },
                                                        "imagebutton:cdma grouping:Other");
  f.Click(30, 275, false);
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 2u) << "pressed look";
  // A release over empty space ends the press: the button goes back to state 0 and neither action
  // runs.
  f.Click(300, 100, true);
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 0u);
  EXPECT_TRUE(ran.empty());
  f.Click(30, 275, false);
  // The press was on Connect, but the release decides whose action runs, so Other fires although
  // it was never pressed.
  f.Click(120, 275, true);
  EXPECT_EQ(ran, std::vector<std::string>{"other"});
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 0u);
}

// A target that takes raw mouse events, in the order they came.
struct Recording_Mouse_Target : skin::Skin_Mouse_Event_Target {
  void mouseDown(const skin::Skin_Mouse_Event* e) override { calls.push_back(Name("down", e)); }
  void mouseUp(const skin::Skin_Mouse_Event* e) override { calls.push_back(Name("up", e)); }
  void mouseExited(const skin::Skin_Mouse_Event* e) override { calls.push_back(Name("exited", e)); }
  // Writes the x position cut to a whole number, which is enough to tell the test points apart,
  // and accepts a null event, which an exit without one delivers.
  static std::string Name(const char* what, const skin::Skin_Mouse_Event* e) {
    return std::string(what) + (e ? " at " + std::to_string(int(e->location_In_Window.x)) : " without event");
  }
  std::vector<std::string> calls;
};

TEST(SkinnableWindowViewMouse, ATargetWithoutActionTakesTheRawClicksAndTheExitOfADirectEntry) {
  Fixture f;
  Recording_Mouse_Target target;
  f.Connect()->Set_Mouse_Event_Target(&target);
  f.Click(30, 275, false);
  f.Click(30, 275, true);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"down at 30", "up at 30"}));
  EXPECT_EQ(f.Connect()->Get_Current_Abstract_State_Enum(), 0u) << "the press look is given back";
  // With an action the action runs instead.
  int ran = 0;
  f.Connect()->setAction([&](void*) { ++ran; });
  f.Click(30, 275, false);
  f.Click(30, 275, true);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(target.calls.size(), 2u);
  // Takes the action away again, so the exits below are tried on an item that has a target but no
  // action, as at the start.
  f.Connect()->setAction(nullptr);

  // Leaving an entry made by an event passed straight to the item tells the target, with the
  // event that ended it; without one the missing event is logged first.
  const std::string missing = "********* PROGRAMMER ERROR***** need to implement event construction for mac_Event_Settable_Target!";
  struct Case {
    bool with_Event;
    const char* call;
    bool logged;
  } cases[] = {{true, "exited at 300", false}, {false, "exited without event", true}};
  for (const auto& c : cases) {
    target.calls.clear();
    f.controller.debug.clear();
    // The index -1 means that no hard-wired region is involved; the entry is for the item alone.
    f.view->Register_Entry_Of_Object(f.view->Get_Item_Item_Via_Key(std::string("imagebutton:cdma grouping:Connect")), -1, true);
    const auto e = f.At(300, 100);
    f.view->Exit_Any_Entered_Objects(c.with_Event ? &e : nullptr);
    EXPECT_EQ(target.calls, std::vector<std::string>{c.call});
    // Counts exact matches, so the message must appear once without an event and not at all with
    // one.
    EXPECT_EQ(std::count(f.controller.debug.begin(), f.controller.debug.end(), missing), c.logged ? 1 : 0);
    EXPECT_EQ(f.view->Get_Entered_Item(), nullptr);
  }
}

TEST(SkinnableWindowViewMouse, UpAndDownTimerButtonsActOnPressAndOnRelease) {
  Fixture f;
  std::vector<bool> downs;
  auto* b = f.Connect();
  f.view->Connect_Target_In_Panel_With_Optional_Actions(
      &f, [&](void*) { downs.push_back(b->Get_Recent_Mouse_Event_Was_Down()); }, "imagebutton:cdma grouping:Connect");
  // With this setting the action runs on both halves of the click, and the item's recent
  // mouse-down flag, read inside the action, tells which half it was: true for the press, false
  // for the release.
  f.view->Specify_Target_In_Panel_Needs_Mouse_Up_And_Down_Timer("imagebutton:cdma grouping:Connect", true);
  f.Click(30, 275, false);
  f.Click(30, 275, true);
  EXPECT_EQ(downs, (std::vector<bool>{true, false}));
}

TEST(SkinnableWindowViewMouse, ControlClicksOpenThePopupRegionUnlessAButtonTakesThem) {
  Fixture f;
  int ran = 0;
  f.view->Connect_Target_In_Panel_With_Optional_Actions(&f, [&](void*) { ++ran; }, "imagebutton:cdma grouping:Connect");
  auto e = f.At(300, 100);
  // The last argument marks a control click. On empty space it is passed on as a press of region
  // 7, the popup region of the test view.
  f.view->Track_Mouse_Down_Up(&e, {300, 100}, false, false, false, false, true);
  EXPECT_EQ(f.view->region_Clicks, std::vector<std::string>{"7 down"});
  auto on_Button = f.At(30, 275);
  // The same mark on a button's release runs the button's action, and the view logs that the popup
  // was skipped.
  f.view->Track_Mouse_Down_Up(&on_Button, {30, 275}, false, false, false, true, true);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(f.controller.Logged(
      "(ignore) Control-click or 2nd mouse click avoided popup menu because a positioned control intercepted the click"));
}

TEST(SkinnableWindowViewMouse, ModifiersOrTheMinibarSendEmptyClicksToTheOptionDragRegion) {
  struct Case {
    std::uint32_t flags;
    bool mini_Bar;
    bool expected;
  };
  for (const Case c : {Case{0, false, false}, Case{skin::k_Modifier_Shift, false, true},
                       Case{skin::k_Modifier_Option, false, true}, Case{0, true, true}}) {
    Fixture f;
    f.controller.mini_Bar = c.mini_Bar;
    f.Click(300, 100, false, c.flags);
    // Looks for region 8 among the recorded clicks instead of comparing the whole list, so other
    // regions reporting the same click do not disturb the result.
    const bool got = std::count(f.view->region_Clicks.begin(), f.view->region_Clicks.end(), "8 down") > 0;
    EXPECT_EQ(got, c.expected) << c.flags << " " << c.mini_Bar;
  }
}

TEST(SkinnableWindowViewMouse, OverlappingRegionsGoToTheLowerIndexAndEdgesCount) {
  Fixture f;
  // Region 1 covers x 200 to 300 and y 0 to 100, region 2 covers x 250 to 350 and y 50 to 150.
  // Index 0 has an empty rect.
  Skin_Rect defaults[3] = {{0, 0, 0, 0}, {200, 0, 100, 100}, {250, 50, 100, 100}};
  Skin_Rect rects[3] = {{0, 0, 0, 0}, {200, 0, 100, 100}, {250, 50, 100, 100}};
  std::uint32_t states[3] = {0, 0, 0};
  f.view->Register_New_Hardwired_Interface_List(3, defaults, rects, states);
  // The window's background image would take the hover; regions are tracked where no item is.
  f.view->Change_Hidden_Status_Via_Partial_End_Key(":Background:2", true);
  // (260, 60) lies inside both regions. (300, 100) is the far corner of region 1 and well inside
  // region 2, so getting region 1 for it shows that the edge belongs to the region and that the
  // lower index still wins.
  f.Click(260, 60, false);
  f.Click(300, 100, false);
  EXPECT_EQ(f.view->region_Clicks, (std::vector<std::string>{"1 down", "1 down"}));
  f.Move_To(400, 300);  // the view's top-right corner is inside
  EXPECT_EQ(f.view->Get_Entered_Region(), -1);
  // This point is beyond region 1 and inside region 2, so the higher index is reached where the
  // two do not overlap.
  f.Move_To(340, 140);
  EXPECT_EQ(f.view->Get_Entered_Region(), 2);
}

TEST(SkinnableWindowViewMouse, PressAndHoldTimerFiresOnceAfterItsDelayAndReleaseCancelsIt) {
  Fixture f;
  ASSERT_TRUE(f.clock.ok);
  int fired = 0;
  auto item = f.built.tree->Get_Window_Item_By_Key("imagebutton:cdma grouping:Connect");
  f.view->Start_Mousepress_Timer([&](void*) { ++fired; }, item);
  // The delay lies between the two checks: nothing has fired at 1.3 seconds, and the timer has
  // fired by 1.5.
  f.clock.Advance(1.3);
  EXPECT_EQ(fired, 0);
  f.clock.Advance(0.2);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(f.Connect()->Get_Recent_Mouse_Down_Timer_Triggered());
  f.view->Start_Mousepress_Timer([&](void*) { ++fired; }, item);
  // The release comes before any time has passed, and over empty space, yet it cancels the second
  // timer: five more seconds leave the count at 1.
  f.Click(300, 100, true);
  f.clock.Advance(5);
  EXPECT_EQ(fired, 1);
}

// The tooltip text decides how long it stays: the plain one closes after 6 seconds, the one
// starting with "$$" after 18. Each is checked half a second before its end and again at it.
TEST(SkinnableWindowViewTooltips, OpenAboutOneSecondAfterEnteringAndCloseAfterTheirTime) {
  struct Case {
    const char* tooltip;
    double lasts;
  };
  for (const Case c : {Case{"Connect now", 6.0}, Case{"$$GPRS Status", 18.0}}) {
    Fixture f(Button("Connect", 10, 10, 3, c.tooltip));
    ASSERT_TRUE(f.clock.ok);
    f.view->show();
    // The pointer position is set by hand to the same spot as the move, because moving through
    // Move_To does not move the real pointer.
    f.view->mouse_On_Screen = skin::Skin_Point{f.view->Window_Frame_On_Screen().x + 30,
                                               f.view->Window_Frame_On_Screen().y + 275};
    f.Move_To(30, 275);
    // Still closed at 0.75 seconds and open at 1.0, so the opening delay falls between the two.
    f.clock.Advance(0.75);
    EXPECT_EQ(f.view->Get_Current_Tooltip_Window(), nullptr);
    f.clock.Advance(0.25);
    ASSERT_NE(f.view->Get_Current_Tooltip_Window(), nullptr);
    EXPECT_EQ(f.view->Get_Current_Tooltip_Str(), c.tooltip);
    // Both cases write the same file name, so the picture of the second one remains.
    f.view->Get_Current_Tooltip_Window()->grab().toImage().save(
        QString::fromStdString(skintest::Screenshot_Dir() + "/skinnable_view_tooltip.png"));
    f.clock.Advance(c.lasts - 0.5);
    EXPECT_NE(f.view->Get_Current_Tooltip_Window(), nullptr);
    f.clock.Advance(0.5);
    EXPECT_EQ(f.view->Get_Current_Tooltip_Window(), nullptr);
    EXPECT_EQ(f.controller.closed_Tooltips, std::vector<std::string>{c.tooltip}) << c.tooltip;
  }
}

TEST(SkinnableWindowViewTooltips, NoTooltipDuringASelfDragAndNoneAfterLeaving) {
  Fixture f;
  ASSERT_TRUE(f.clock.ok);
  f.Move_To(30, 275);
  f.view->Start_Self_Window_Drag(f.At(30, 275));
  // Longer than the one second a tooltip normally needs to open, so its absence is due to the
  // drag.
  f.clock.Advance(1.5);
  EXPECT_EQ(f.view->Get_Current_Tooltip_Window(), nullptr);
  f.view->Stop_Self_Window_Drag();
  // Leaving first makes the next move a new entry. The pointer then enters and leaves with no time
  // passing, and the two seconds that follow must not bring up the tooltip of the button it left.
  f.Move_To(300, 100);
  f.Move_To(30, 275);
  f.Move_To(300, 100);
  f.clock.Advance(2);
  EXPECT_EQ(f.view->Get_Current_Tooltip_Window(), nullptr);
}

TEST(SkinnableWindowViewMouse, ControlHeldTooLongMakesAnOrdinaryClick) {
  Fixture f;
  ASSERT_TRUE(f.clock.ok);
  struct Case {
    double held;
    bool popup;
  };
  // Control held for 10 seconds still opens the popup, while after 121 seconds the press counts as
  // ordinary; the limit lies somewhere between.
  for (const Case c : {Case{10, true}, Case{121, false}}) {
    f.view->region_Clicks.clear();
    // Starts the hold. Its length is then set by advancing the manual clock before the press.
    f.view->flagsChanged(skin::k_Modifier_Control);
    f.clock.Advance(c.held);
    // A press whose event still carries Control; the view's own Control state decides.
    f.view->mouseDown(f.At(300, 100, skin::k_Modifier_Control));
    const bool popup = std::count(f.view->region_Clicks.begin(), f.view->region_Clicks.end(), "7 down") > 0;
    EXPECT_EQ(popup, c.popup) << c.held;
    f.view->mouseUp(f.At(300, 100));
    // Lets go of Control so that the next case begins a new hold instead of adding to this one.
    f.view->flagsChanged(0);
  }
}

// Uses the plain base view instead of the test one, whose regions are already filled in. Without
// overrides the hooks return 0 and no text, and each logs a warning.
TEST(SkinnableWindowViewHooks, BaseRegionHooksAskToBeOverridden) {
  skintest::Qt_App();
  skintest::Window_Controller controller;
  skin::Skinnable_Window_View view;
  EXPECT_EQ(view.Get_Hardwired_Popup_Menu_Index(), 0u);
  EXPECT_EQ(view.Reveal_Tooltip_For_Region(1), std::nullopt);
  EXPECT_TRUE(controller.Logged("SERIOUS WARNING : Programming error : Get_Hardwired_Popup_Menu_Index needs override still"));
  EXPECT_TRUE(controller.Logged("SERIOUS WARNING : Programming error : Reveal_Tooltip_For_Region needs override still"));
  // The arrays really hold 21 entries, matching the count passed, and 21 is more than the view
  // accepts, so the error is logged.
  skin::Skin_Rect r[21];
  std::uint32_t s[21] = {};
  view.Register_New_Hardwired_Interface_List(21, r, r, s);
  EXPECT_TRUE(controller.Logged("Error : Register_New_Hardwired_Interface_List : k_VIEW_REGIONS_MAXIMUM TOO SMALL ! Programmer error !"));
}

}  // namespace
