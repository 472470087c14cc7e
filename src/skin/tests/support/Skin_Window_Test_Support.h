/*
 * Builds a complete skin window on the offscreen platform and drives it with made-up mouse events.
 * The fixture writes art to a temporary bundle, builds a tree from a description, puts the tree in
 * the loader's slot 0 and then has a test view load and attach its items. The view and the loaded
 * items reach their surroundings through the controller, which records calls in vectors and
 * counters and answers from fields the test sets. The test view does the same for mouse regions,
 * and starts or stops a window drag for region 0.
 */
#pragma once
// Helpers of the skinned-window tests: a controller that also answers the skinned-window role and
// records what the views ask of it, and a fixture that builds a skin window from a description,
// puts it in the loader's full-size slot and shows it in a Skinnable_Window_View.

#include <QImage>
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "controller_api/Controller_Skin_Window_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skinnable_Window_View.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Skin_Test_Support.h"
#include "support/Skin_Tree_Builder.h"

namespace skintest {

class Window_Controller : public Fake_Controller, public app::Controller_Skin_Window_Services_Defaults {
 public:
  // Controller_Skin_Window_Services
  QWidget* Get_Current_Window() override { return current_Window; }
  void verifyTerminate(skin::Skinnable_Window_View*) override { ++quit_Questions; }
  // Keeps only x; y is not recorded.
  void change_Window_Size(float x, float y) override { zooms.push_back(x); }
  bool Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* r) override {
    // With no rectangle set, the caller's *r stays untouched and the answer is false.
    if (!large_Rect) return false;
    *r = *large_Rect;
    return true;
  }
  bool Is_Window_Mini_Bar_Size() override { return mini_Bar; }
  bool Reposition_Attempted_Window_Center_On_Main_Screen(QWidget*, const skin::Skin_Rect& f, bool, skin::Skin_Point* a,
                                                         bool) override {
    // The proposed frame is recorded even when no adjustment is set, so a test can check attempts
    // that were answered with false; *a is written only on true.
    attempted.push_back(f);
    if (!adjust) return false;
    *a = *adjust;
    return true;
  }
  void Window_Did_Finish_Dragging() override { ++drags_Finished; }
  void Window_Did_Completely_Finish_Resizing() override { ++resizes_Finished; }
  void Add_To_Windows_Tracking_Mice_Array(QWidget* w) override {
    // Holds at most four windows and ignores later ones. A window added twice takes two places.
    if (tracking.size() < 4) tracking.push_back(w);
  }
  int Get_Windows_Tracking_Mice_Total() override { return int(tracking.size()); }
  // An index outside 0 to total - 1 throws std::out_of_range.
  QWidget* Get_Windows_Tracking_Mice_Window(int i) override { return tracking.at(i); }
  void Intercept_Another_Keyboard_Key_From_Backpanel(std::uint16_t code, bool unknown, std::uint16_t key, bool cmd,
                                                     bool shift, bool option, bool control) override {
    hooked_Keys.push_back(key);
  }
  bool Intercept_performKeyEquivalent(std::uint16_t, std::uint32_t, bool current) override {
    key_Equivalents.push_back(current);
    // The key counts as handled exactly when the caller passes current as true.
    return current;
  }
  void Dispatch_Service_Code(const std::string& code) override { dispatched.push_back(code); }
  void Initiate_CCS_Update_Every_Technology() override { actions.push_back("update all"); }
  void Enter_Exit_Test_CCS_Mode_Panel(bool enter) override { actions.push_back(enter ? "test mode" : "production mode"); }
  void set_SDK_logging_Level(int level) override { actions.push_back("sdk " + std::to_string(level)); }
  void Disable_Primary_CCS_URL_Until_Quit() override { actions.push_back("disable primary"); }
  void Update_Textfield_In_Tooltip(const std::string& text, const std::string& key) override {
    tooltip_Texts.push_back(key + "=" + text);
  }
  // Skinned tooltips ("$$" strings) get a plain label of the string.
  QWidget* Load_Skinned_Tooltip_View(const std::string& tooltip) override {
    auto* label = new QLabel(QString::fromStdString(tooltip));
    // Gives the label its text's size at once, so a caller can read the size before the label is
    // shown.
    label->adjustSize();
    return label;
  }
  void closeTooltip(const std::string& tooltip) override { closed_Tooltips.push_back(tooltip); }

  QWidget* current_Window = nullptr;
  int quit_Questions = 0, drags_Finished = 0, resizes_Finished = 0;
  std::vector<float> zooms;
  std::optional<skin::Skin_Rect> large_Rect;
  bool mini_Bar = false;
  std::optional<skin::Skin_Point> adjust;
  std::vector<skin::Skin_Rect> attempted;
  std::vector<QWidget*> tracking;
  std::vector<std::uint16_t> hooked_Keys;
  std::vector<bool> key_Equivalents;
  std::vector<std::string> dispatched, actions, tooltip_Texts, closed_Tooltips;
};

// A view whose mouse position outside the event stream the test sets.
class Test_Skin_View : public skin::Skinnable_Window_View {
 public:
  using Skinnable_Window_View::Skinnable_Window_View;
  skin::Skin_Point Current_Mouse_Location_On_Screen() const override {
    // The test's point wins; failing that, a point just inside the window's frame, so a frame at
    // (100, 50) gives (101, 51); a frame without width gives the default point.
    return mouse_On_Screen ? *mouse_On_Screen : Window_Frame_On_Screen().size().width > 0
                                                    ? skin::Skin_Point{Window_Frame_On_Screen().x + 1, Window_Frame_On_Screen().y + 1}
                                                    : skin::Skin_Point{};
  }
  // Hard-wired regions of the test: a title-bar drag region by default.
  void view_Recalculate_Regions() override {}
  std::uint32_t Get_Hardwired_Popup_Menu_Index() override { return popup_Index; }
  std::uint32_t Get_Hardwired_Option_Key_Drag_Index() override { return option_Drag_Index; }
  // Has to agree with the region number that mouseDown_Region_For_Event treats as the drag region;
  // the popup and option-drag defaults, 7 and 8, stay clear of it.
  std::uint32_t Get_Hardwired_Titlebar_Drag_Index() override { return 0; }
  void Track_Mouse_Region_For_Event(skin::Skin_Point, std::uint16_t region, bool entered) override {
    // Packs region and direction into one number: entering region 3 gives 103, leaving it gives
    // -103. The offset of 100 keeps region 0 readable, as 100 or -100, where a sign alone would be
    // lost.
    region_Tracks.push_back(int(region) * (entered ? 1 : -1) + (entered ? 100 : -100));
  }
  std::optional<std::string> Reveal_Tooltip_For_Region(std::uint16_t region) override { return region_Tooltip; }
  void mouseDown_Region_For_Event(const skin::Skin_Mouse_Event* e, std::uint16_t region, skin::Skin_Rect,
                                  skin::Skin_Point, skin::Skin_Point, bool up, bool*) override {
    region_Clicks.push_back(std::to_string(region) + (up ? " up" : " down"));
    // A press in region 0 toggles: it starts a drag, or stops the drag or resize already running.
    // A press without an event is only recorded, since starting a drag needs the event.
    if (region == 0 && e && !up) {
      if (Determine_Window_Dragging_Or_Resizing()) Stop_Self_Window_Drag();
      else Start_Self_Window_Drag(*e);
    }
    // A release ends the drag even when no event comes with it.
    if (region == 0 && up) Stop_Self_Window_Drag();
  }
  std::optional<skin::Skin_Point> mouse_On_Screen;
  std::uint32_t popup_Index = 7, option_Drag_Index = 8;
  std::vector<int> region_Tracks;
  std::vector<std::string> region_Clicks;
  std::optional<std::string> region_Tooltip;
};

// Art of `colors.size()` states of w × h each, state 0 on top.
inline QImage Filmstrip(int w, int h, const std::vector<QColor>& colors) {
  // The loops below write each pixel, which matters because a new QImage is uninitialised. Three
  // colours at 10 × 5 give a 10 × 15 image with state 2 in rows 10 to 14; no colours give a null
  // image.
  QImage image(w, h * int(colors.size()), QImage::Format_ARGB32);
  for (size_t i = 0; i < colors.size(); ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixelColor(x, int(i) * h + y, colors[i]);
  return image;
}

// A skin window from `body` (see Description) shown in a view of 400 × 300.
struct Skin_Window_Fixture {
  explicit Skin_Window_Fixture(const std::string& body, const std::vector<std::pair<std::string, QImage>>& art = {}) {
    // Qt requires an application object before the first widget, and the view below is one.
    Qt_App();
    bundle.Write_Image("Skins/T/bg.png", Solid(400, 300, QColor(230, 230, 230)));
    bundle.Write_Image("Skins/T/back.png", Solid(400, 300, QColor(230, 230, 230)));
    // Written after the two default images, so art named "bg.png" or "back.png" replaces them.
    for (const auto& [name, image] : art) bundle.Write_Image("Skins/T/" + name, image);
    built = Build_Tree(controller, Description(body));
    // Build_Tree has already given this loader to the controller, so from here the tree can be
    // reached through the controller's Get_Main_Window_Ref, before the view is made and attaches
    // the items.
    built.loader->Get_Main_Window_Ref()->skin_Fullsize[0] = built.tree;
    built.tree->Set_Window_Backdrop_File_Path_And_Preflight("/Skins/T/back.png");
    view = std::make_unique<Test_Skin_View>();
    view->resize(400, 300);
    view->Initialize();
    view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
  }
  ~Skin_Window_Fixture() {
    // The view goes while the tree, loader and controller still exist. Emptying the slot then
    // drops the loader's share of the tree, so that share does not keep the tree, which was given
    // a raw loader pointer, into the loader's own destruction.
    view.reset();
    if (built.loader) built.loader->Get_Main_Window_Ref()->skin_Fullsize[0].reset();
  }
  template <class T>
  T* Get(const std::string& key) const {
    // Null when the key is absent or its item is not a T.
    return built.Get<T>(key);
  }
  // A mouse event at view point p (the view is its own window).
  skin::Skin_Mouse_Event At(float x, float y, std::uint32_t flags = 0) const {
    skin::Skin_Mouse_Event e;
    e.location_In_Window = {x, y};
    const skin::Skin_Rect f = view->Window_Frame_On_Screen();
    // Adds the frame's origin: with the frame at (100, 50), At(10, 20) has the screen location
    // (110, 70).
    e.location_On_Screen = {f.x + x, f.y + y};
    e.modifier_Flags = flags;
    return e;
  }

  // Declaration order matters: the bundle and controller exist before anything is built and are
  // destroyed last, after the tree and its loader.
  Temp_Bundle bundle;
  Window_Controller controller;
  Built_Tree built;
  std::unique_ptr<Test_Skin_View> view;
};

}  // namespace skintest
