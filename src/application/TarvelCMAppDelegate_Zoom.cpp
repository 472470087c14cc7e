// TarvelCMAppDelegate: the main window's zoom (25 % to 300 % of the skin's natural size), its size
// limits, the zoom factors the drawing code reads, and the skin's background rectangles.

#include <QWidget>
#include <cmath>

#include "application/TarvelCMAppDelegate.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"

namespace application {

namespace {

// Window_Placement has its own copy of this range for the title area's depth, so a change here
// needs one there.
constexpr float kScale_Minimum = 0.25f;
constexpr float kScale_Maximum = 3.0f;
// The settings keep at most the zoom the menu offers.
constexpr float kSettings_Zoom_Maximum = 2.0f;

float Clamp_Scale(double scale) {
  // Checked first, because std::clamp would hand NaN through. Other values end up in range: 0.1
  // gives 0.25 and 5 gives 3.0.
  if (std::isnan(scale)) return 1.0f;
  return static_cast<float>(std::clamp(scale, double(kScale_Minimum), double(kScale_Maximum)));
}

// Four decimals keep stored zooms comparable with ==: 1.33333 and 1.333349 both become 1.3333.
float Round_4(double value) { return static_cast<float>(std::round(value * 10000.0) / 10000.0); }

void Stars(TarvelCMAppDelegate& c, const std::string& line) {
  c.Log_Error("**********", "");
  c.Log_Error(line, "");
  c.Log_Error("**********", "");
}

}  // namespace

// The skin rectangle gives the size, or zero when there is none. The classic product takes half of
// it; for the others the view's own shape size wins when the view reports one, whichever rectangle
// was chosen. always_Large ignores the mini bar, as the window's size limits need.
skin::Skin_Size TarvelCMAppDelegate::Unscaled_Main_Window_Size(bool always_Large) {
  skin::Skin_Rect r;
  const bool mini = !always_Large && loaded_Skin_Is_Miniview;
  skin::Skin_Size size = (mini ? Get_Default_Parent_Window_Minibar_Image_Rect(&r) : Get_Default_Parent_Window_Large_Image_Rect(&r))
                             ? r.size()
                             : skin::Skin_Size{0, 0};
  if (Is_Skin_Choice_Product_UNCHECKED_Classic_Tarvel()) {
    size = {size.width / 2.0f, size.height / 2.0f};
  } else if (std::optional<skin::Skin_Size> view = Window_Parts().View_Unscaled_Window_Shape_Size()) {
    size = *view;
  }
  return size;
}

bool TarvelCMAppDelegate::Get_Current_Window_Scaling_Factors(float* scalefactor_X, float* scalefactor_Y) {
  // Repairs the stored zooms themselves when they are NaN or zero, while the range limit touches
  // only the values handed out: a stored 5.0 is reported as 3.0 and stays 5.0.
  if (std::isnan(saved_Preference_Scale_X) || saved_Preference_Scale_X == 0) {
    Log_Error("Get_Current_Window_Scaling_Factors: saved_Preference_Scale_X had NaN value", "");
    saved_Preference_Scale_X = 1.0f;
  }
  if (std::isnan(saved_Preference_Scale_Y) || saved_Preference_Scale_Y == 0) {
    Log_Error("Get_Current_Window_Scaling_Factors: saved_Preference_Scale_Y had NaN value", "");
    saved_Preference_Scale_Y = 1.0f;
  }
  if (scalefactor_X) *scalefactor_X = Clamp_Scale(saved_Preference_Scale_X);
  if (scalefactor_Y) *scalefactor_Y = Clamp_Scale(saved_Preference_Scale_Y);
  return true;
}

void TarvelCMAppDelegate::change_Window_Size(float x_Scale, float y_Scale) {
  // 1.
  if (!Is_Skin_Choice_With_Stretching_Windows()) x_Scale = y_Scale = 1.0f;
  // 2.
  const double rescale = Get_Window_Rescale_Factor_For_Loaded_Skin();
  // The limits apply to the final scale, skin factor included. With a factor of 2, a requested 2.0
  // gives 4.0 and is cut to 3.0.
  const float sx = Clamp_Scale(double(x_Scale) * rescale);
  const float sy = Clamp_Scale(double(y_Scale) * rescale);
  // 3.
  skin::Skin_Size u = Unscaled_Main_Window_Size(false);
  // A missing natural size would shrink the window to nothing, so 32 is used for that side.
  if (std::isnan(u.width) || u.width == 0) u.width = 32.0f;
  if (std::isnan(u.height) || u.height == 0) u.height = 32.0f;
  // 4., 6.
  const double width = double(u.width) * sx;
  const double height = double(u.height) * sy;
  // The skin factor is divided out again, so the stored zoom is the one that took effect, not the
  // one requested: with the factor of 2, 3.0 / 2 stores 1.5.
  const float stored_X = Round_4(sx / rescale);
  const float stored_Y = Round_4(sy / rescale);
  // Part of the comparison below because switching between the full window and the mini bar needs
  // a resize even at an unchanged zoom.
  const bool mini = loaded_Skin_Is_Miniview;
  // 7.
  if (saved_Preference_Scale_X_Cached && saved_Preference_Scale_Y_Cached && saved_Preference_Is_Window_Mini_Bar_Size_Cached &&
      saved_Preference_Is_Window_Mini_Bar_Size == mini && saved_Preference_Scale_X == stored_X &&
      saved_Preference_Scale_Y == stored_Y)
    return;
  // 8.
  saved_Preference_Is_Window_Mini_Bar_Size = mini;
  saved_Preference_Is_Window_Mini_Bar_Size_Cached = true;
  // Stored before the window is touched: the on-screen check reads saved_Preference_Scale_Y for
  // the depth of the title area.
  saved_Preference_Scale_X = stored_X;
  saved_Preference_Scale_X_Cached = true;
  saved_Preference_Scale_Y = stored_Y;
  saved_Preference_Scale_Y_Cached = true;
  QWidget* window = Get_Current_Window();
  if (window) {
    // 5. The top edge stays where it is (Qt keeps the top-left corner of a resized window).
    Set_Main_Window_Content_Size(window, width, height);
    skin::Skin_Point adjusted;
    Reposition_Window_Center_On_Main_Screeen(window, &adjusted, false);
  }
  Window_Parts().changeWindowZoom(std::min(stored_X, kSettings_Zoom_Maximum));
  // 9.
  if (primary_Application_Mostly_Initialiazed) {
    Window_Parts().View_Set_Redisplay_Needed();
    if (Window_Parts().Drawer_Attached()) Window_Parts().Drawer_Set_Redisplay_Needed();
  }
  if (window && Window_Parts().Has_View()) Window_Parts().View_Reset_Tracking_Rect(false);
}

bool TarvelCMAppDelegate::Compute_Window_Size_Scale_Ratio(float* x_Scale, float* y_Scale) {
  double x = 1.0, y = 1.0;
  bool result = false;
  if (QWidget* window = Get_Current_Window()) {
    const skin::Skin_Size u = Unscaled_Main_Window_Size(false);
    const QSize content = window->size();
    // The reverse of change_Window_Size: 600 pixels over a natural width of 400 is 1.5, which a
    // skin factor of 2 turns into a zoom of 0.75.
    x = double(content.width()) / double(u.width);
    y = double(content.height()) / double(u.height);
    // A natural size of zero gives infinity or NaN; both, like ratios above 10, count as 1.0.
    if (std::isnan(x) || x == 0 || x > 10.0) x = 1.0;
    if (std::isnan(y) || y == 0 || y > 10.0) y = 1.0;
    // True only with a window and both outputs. An output that is given is written regardless;
    // without a window it gets 1.0 divided by the skin factor.
    result = x_Scale && y_Scale;
  }
  const double rescale = Get_Window_Rescale_Factor_For_Loaded_Skin();
  if (x_Scale) *x_Scale = Round_4(x / rescale);
  if (y_Scale) *y_Scale = Round_4(y / rescale);
  return result;
}

void TarvelCMAppDelegate::Adjust_Main_Window_Initial_Sizes(QWidget* window) {
  // 1.
  if (!window) {
    Stars(*this, "Note : Adjust_Main_Window_Initial_Sizes : nil window");
    return;
  }
  const QRect frame = window->frameGeometry();
  if (frame.width() == 0 || frame.height() == 0) {
    Stars(*this, "Note : main NIB window or pref BAD SIZE (zero dimensions)");
    return;
  }
  // 2. The skinned window is borderless: its frame is its content.
  const skin::Skin_Size u = Unscaled_Main_Window_Size(true);
  const QSize unscaled(std::max(1, int(std::lround(u.width))), std::max(1, int(std::lround(u.height))));
  if (frame.size() != unscaled) window->resize(unscaled);
  // 3. The aspect ratio is kept by the skinned view's own resizing, which starts from the frame's
  // proportions; Qt has no aspect limit of its own.
  window->setMinimumSize(QSize(0, 0));
  // The old limits are lifted first, since Qt would otherwise force the resize into them. Only
  // then are the new ones set, from the natural size up to twice it.
  window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  window->resize(unscaled);
  window->setMaximumSize(unscaled * 2);
  window->setMinimumSize(unscaled);
  window->setSizeIncrement(1, 1);
  // 4.
  Set_Main_Window_Content_Size(window, double(u.width) * saved_Preference_Scale_X, double(u.height) * saved_Preference_Scale_Y);
  // 5.
  if (Window_Parts().Has_View()) {
    Window_Parts().View_Reset_Bounds_Rect_To_Superview(0);
    Window_Parts().View_Store_Exact_Minimum_Contents(u);
  }
  // 6.
  Reset_Main_Window_Content_Size();
  skin::Skin_Point adjusted;
  // Comes after the saved zoom is applied, because the check depends on the window's final frame.
  Reposition_Window_Center_On_Main_Screeen(window, &adjusted, false);
  // 7.
  if (Window_Parts().Has_View()) Window_Parts().View_Reset_Bounds_Rect_To_Superview(2);
}

// ------------------------------------------------------------------ skin rectangles

namespace {

// The skin's main window record of `mode` (0 full size, 1 mini bar) in the current theme; nullptr
// before a skin is loaded.
skin::Skin_Window_Multimode* Skin_Window_For(skin::Interface_Skin_Loading* engine, std::uint32_t mode) {
  skin::Main_Window_Skin_Slots* record = engine ? engine->Get_Main_Window_Ref() : nullptr;
  return record ? record->For_Mode(mode, record->current_Skin_Theme) : nullptr;
}

}  // namespace

bool TarvelCMAppDelegate::Get_Main_Window_Large_Background_Size_From_Skin(skin::Skin_Rect* rect) {
  skin::Skin_Window_Multimode* tree = Skin_Window_For(parts.Get_Interface_Skin_Loading(), 0);
  // The rectangle is written even on failure, as a default one, so callers must use the return
  // value to tell that no skin record was found.
  if (rect) *rect = tree ? tree->Get_Encompasing_Window_Rect() : skin::Skin_Rect{};
  return tree != nullptr;
}

bool TarvelCMAppDelegate::Get_Minibar_Window_Background_Size_From_Skin(skin::Skin_Rect* rect) {
  skin::Skin_Window_Multimode* tree = Skin_Window_For(parts.Get_Interface_Skin_Loading(), 1);
  if (rect) *rect = tree ? tree->Get_Encompasing_Window_Rect() : skin::Skin_Rect{};
  return tree != nullptr;
}

bool TarvelCMAppDelegate::Get_Apps_Drawer_Background_Size_From_Skin(skin::Skin_Rect* rect) {
  // The drawers have no records of their own here: their rectangles come from the full-size
  // window's record.
  skin::Skin_Window_Multimode* tree = Skin_Window_For(parts.Get_Interface_Skin_Loading(), 0);
  if (rect) *rect = tree ? tree->Get_Encompasing_Apps_Window_Rect() : skin::Skin_Rect{};
  return tree != nullptr;
}

bool TarvelCMAppDelegate::Get_Gps_Drawer_Background_Size_From_Skin(skin::Skin_Rect* rect) {
  skin::Skin_Window_Multimode* tree = Skin_Window_For(parts.Get_Interface_Skin_Loading(), 0);
  if (rect) *rect = tree ? tree->Get_Encompasing_GPS_Window_Rect() : skin::Skin_Rect{};
  return tree != nullptr;
}

}  // namespace application
