// TarvelCMAppDelegate: keeping the main window on the screens, the saved location, the notices
// after the user dragged or resized the window, sizing it to the skin's background, translucency,
// the window title and showing the window.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "app_services/Not_Available.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/Bundle.h"
#include "skin/Skin_Screen_Geometry.h"

namespace application {

namespace {

// The primary screen's full geometry (Qt coordinates); a 1024 x 768 screen when none is known.
QRect Primary_Screen_Geometry() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
  return QRect(0, 0, 1024, 768);
}

}  // namespace

// Callers chain calls on the result without a null check; when parts has nothing to give, they
// reach no_Main_Window_Parts instead.
Main_Window_Parts& TarvelCMAppDelegate::Window_Parts() {
  Main_Window_Parts* p = parts.Get_Main_Window_Parts();
  return p ? *p : no_Main_Window_Parts;
}

// Areas are converted to the y-up coordinates that Window_Placement works in. Without a GUI
// application the list is empty, and nothing is moved.
std::vector<Placement_Screen> TarvelCMAppDelegate::Placement_Screens() {
  std::vector<Placement_Screen> screens;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens())
    screens.push_back({skin::Screen_Rect_From_Qt(QRectF(s->availableGeometry())), s == primary});
  return screens;
}

// ------------------------------------------------------------------ keeping a window on screen

bool TarvelCMAppDelegate::Reposition_Attempted_Window_Center_On_Main_Screen(QWidget* window,
                                                                            const skin::Skin_Rect& attempted_Window_Frame,
                                                                            bool frame_Is_Anticipatory,
                                                                            skin::Skin_Point* adjusted_Amount,
                                                                            bool ignore_Window_Move) {
  if (adjusted_Amount) *adjusted_Amount = {0, 0};
  if (!window) return false;
  std::vector<Placement_Screen> screens = Placement_Screens();
  if (screens.empty()) return false;
  const QRect qt_Frame = window->frameGeometry();
  const skin::Skin_Rect current = skin::Screen_Rect_From_Qt(QRectF(qt_Frame));
  // Only the vertical zoom matters here, as it sets how deep below the top edge the checked point
  // lies. Code that changes the zoom must store saved_Preference_Scale_Y first.
  Placement_Result r = Window_Placement::Keep_On_Screen(screens, attempted_Window_Frame, {current.x, current.y},
                                                        frame_Is_Anticipatory, saved_Preference_Scale_Y);
  if (!r.moved) return false;
  if (adjusted_Amount) *adjusted_Amount = r.amount;
  // A dry run: the caller learns that a move is needed and by how much, but the window stays.
  // Otherwise an amount of (50, -30) moves it 50 right and 30 down, which is Qt y plus 30.
  if (ignore_Window_Move) return true;
  // The top-left corner moves by the amount; y grows upwards in window-system coordinates.
  window->move(qt_Frame.x() + static_cast<int>(std::lround(r.amount.x)),
               qt_Frame.y() - static_cast<int>(std::lround(r.amount.y)));
  return true;
}

bool TarvelCMAppDelegate::Reposition_Window_Center_On_Main_Screeen(QWidget* window, skin::Skin_Point* adjusted_Amount,
                                                                   bool ignore_Window_Move) {
  if (adjusted_Amount) *adjusted_Amount = {0, 0};
  if (!window) return false;
  const skin::Skin_Rect frame = skin::Screen_Rect_From_Qt(QRectF(window->frameGeometry()));
  return Reposition_Attempted_Window_Center_On_Main_Screen(window, frame, false, adjusted_Amount, ignore_Window_Move);
}

void TarvelCMAppDelegate::Move_Window_To_Y_Deviation_Stored_Offset(float x_Position, float y_Position) {
  QWidget* window = Get_Current_Window();
  if (!window) return;
  if (std::isnan(x_Position) || std::isnan(y_Position)) return;
  // The offsets are the window's left edge and the distance from the screen's top to the
  // window's top, both from the primary screen's top-left corner.
  const QRect screen = Primary_Screen_Geometry();
  window->move(screen.x() + static_cast<int>(std::lround(x_Position)),
               screen.y() + static_cast<int>(std::lround(y_Position)));
  skin::Skin_Point adjusted;
  Reposition_Window_Center_On_Main_Screeen(window, &adjusted, false);
}

void TarvelCMAppDelegate::Window_Did_Finish_Dragging() {
  float x = 1.0f, y = 1.0f;
  // The zoom is worked out from the size the window really has, so a resize by the user is taken
  // over as a zoom. Without a window the call returns false and no zoom is passed on.
  if (Compute_Window_Size_Scale_Ratio(&x, &y)) {
    // Slightly wider than the 0.25 to 3.0 zoom range, so rounded pixel sizes still pass; a ratio
    // of 0.1 or 4 is replaced by 1.0.
    if (x < 0.2f || x > 3.1f) {
      Log_Error("ERROR! : Window_Did_Finish_Dragging->Compute_Window_Size_Scale_Ratio invalid scale ratio! Reset.", "");
      x = 1.0f;
    }
    if (!Is_Skin_Choice_With_Stretching_Windows()) x = y = 1.0f;
    Window_Parts().changeWindowZoom(x);
  }
  QWidget* window = Get_Current_Window();
  if (!window) return;
  skin::Skin_Point adjusted;
  // Must come before the frame is read, so that the location passed on is the corrected one.
  Reposition_Window_Center_On_Main_Screeen(window, &adjusted, false);
  const QRect screen = Primary_Screen_Geometry();
  const QRect frame = window->frameGeometry();
  const float left = static_cast<float>(frame.x() - screen.x());
  const float below_Top = static_cast<float>(frame.y() - screen.y());
  // Qt y grows downwards, so a negative value means a top edge above the primary screen's top, as
  // on a screen arranged higher. Then 100, 50 is passed on instead.
  if (below_Top < 0) {
    Log_Error("ERROR! : Window_Did_Finish_Dragging->Compute_Window_Size_Scale_Ratio invalid window_Frame_Upper_Left! Reset.", "");
    Window_Parts().changeWindowDesiredLocation(100.0f, 50.0f);
  } else {
    Window_Parts().changeWindowDesiredLocation(left, below_Top);
  }
  Window_Parts().View_Reset_Tracking_Rect(false);
}

void TarvelCMAppDelegate::Window_Did_Completely_Finish_Resizing() {
  // The dragging step runs first because it takes the zoom from the new size and may move the
  // window; the drawer's offsets are dealt with only after that.
  Window_Did_Finish_Dragging();
  Set_Needs_Bottom_Drawer_Offsets_Reset(true);
  if (Window_Parts().Drawer_Attached()) Window_Parts().Drawer_Set_Bottom_Offsets();
}

void TarvelCMAppDelegate::Position_Window_Bottom_Center_Over_Our_App(QWidget* window, bool use_Center) {
  QWidget* main = Get_Current_Window();
  if (!window || !main || window == main) return;
  const QRect m = main->frameGeometry();
  const QRect w = window->frameGeometry();
  // Half the width difference centres it: a main window at x 100 and 800 wide puts a 300 wide one
  // at 100 + 250 = 350.
  const int x = m.x() + (m.width() - w.width()) / 2;
  int y;
  // The bottom edges line up unless the window is taller than the main one, whose top it would
  // then overshoot. With the main window at y 50 and 600 high, a 200 high window lands at 450.
  if (use_Center || w.height() > m.height()) y = m.y() + (m.height() - w.height()) / 2;
  else y = m.y() + m.height() - w.height();
  window->move(x, y);
  skin::Skin_Point adjusted;
  Reposition_Window_Center_On_Main_Screeen(window, &adjusted, false);
}

// ------------------------------------------------------------------ sizing and look

void TarvelCMAppDelegate::Set_Main_Window_Content_Size(QWidget* window, double width, double height) {
  if (!window) return;
  const QSize size(std::max(1, static_cast<int>(std::lround(width))), std::max(1, static_cast<int>(std::lround(height))));
  // The size limits bound what the user's own resizing reaches; a size set by the program may lie
  // beyond them (zoom up to 300 %, down to 25 %), so they widen to hold it.
  const skin::Skin_Size u = Unscaled_Main_Window_Size(true);
  const QSize minimum(static_cast<int>(std::lround(u.width)), static_cast<int>(std::lround(u.height)));
  // Qt forces resize() into the limits, so they change first. With 400 x 300 unscaled, a size of
  // 100 x 75 lowers the minimum to that and leaves the maximum at 800 x 600; 1200 x 900 raises the
  // maximum. A limit still at Qt's default stays unset.
  if (window->minimumSize() != QSize(0, 0)) window->setMinimumSize(minimum.boundedTo(size));
  if (window->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
    window->setMaximumSize((minimum * 2).expandedTo(size));
  window->resize(size);
}

void TarvelCMAppDelegate::Set_Default_Parent_Window_Large_Image_Rect(const skin::Skin_Rect& rect) {
  default_Parent_Window_Large_Image_Rect = rect;
  QWidget* window = Get_Current_Window();
  if (!window) return;
  // The content takes the rectangle's size; the top-left corner stays.
  Set_Main_Window_Content_Size(window, rect.width, rect.height);
  Finish_Default_Rect_Change(window);
}

void TarvelCMAppDelegate::Set_Default_Parent_Window_Large_Image_Rect_WidthChange(const skin::Skin_Rect& rect, bool) {
  default_Parent_Window_Large_Image_Rect = rect;
  QWidget* window = Get_Current_Window();
  if (!window) return;
  // The right and bottom edges stay.
  const QRect before = window->frameGeometry();
  Set_Main_Window_Content_Size(window, rect.width, rect.height);
  const QRect after = window->frameGeometry();
  // The corner shifts by what the size lost: at x 100, shrinking from 800 to 500 wide gives x 400,
  // and the right edge stays at 900.
  window->move(before.x() + before.width() - after.width(), before.y() + before.height() - after.height());
  Finish_Default_Rect_Change(window);
}

void TarvelCMAppDelegate::Finish_Default_Rect_Change(QWidget* window) {
  if (window->isVisible()) window->update();
  // This may still move the window and change the zoom passed on. The frame size is read only
  // afterwards, so the view stores the size that was finally reached.
  Window_Did_Completely_Finish_Resizing();
  const QSize frame = window->frameGeometry().size();
  Window_Parts().View_Store_Exact_Minimum_Contents({float(frame.width()), float(frame.height())});
  parts.checkSettings();
  Reset_Main_Window_Content_Size();
  Window_Parts().View_Reset_Bounds_Rect_To_Superview(5);
}

void TarvelCMAppDelegate::Reset_Main_Window_Content_Size() {
  if (QWidget* window = Get_Current_Window()) {
    const QSize size = window->size();
    Window_Parts().View_Reset_Content_Size({float(size.width()), float(size.height())});
    Window_Parts().View_Reset_Bounds_Rect_To_Superview(1);
  }
  Window_Parts().Drawer_Reset_Content_Size();
}

void TarvelCMAppDelegate::Load_User_GUI_Prefererences() {
  saved_Preference_Scale_X = saved_Preference_Scale_Y = 1.0f;
  saved_Preference_Opacity = 1.0f;
  saved_Preference_Is_Window_Mini_Bar_Size = false;
  skin::Skin_Rect r;
  initial_Parent_Window_Minibar_Image_Size =
      Get_Default_Parent_Window_Minibar_Image_Rect(&r) ? r.size() : skin::Skin_Size{0, 0};
  r = {};
  skin::Skin_Size large = Get_Default_Parent_Window_Large_Image_Rect(&r) ? r.size() : skin::Skin_Size{0, 0};
  // The natural large size is half the skin rectangle for the classic product; for others the
  // view's own shape size replaces the skin's when the view reports one. Unscaled_Main_Window_Size
  // follows the same rule, so change both together.
  if (Is_Skin_Choice_Product_UNCHECKED_Classic_Tarvel()) {
    large = {large.width / 2.0f, large.height / 2.0f};
  } else if (std::optional<skin::Skin_Size> view = Window_Parts().View_Unscaled_Window_Shape_Size()) {
    large = *view;
  }
  initial_Parent_Window_Large_Image_Size = large;
}

void TarvelCMAppDelegate::change_Window_Transpanency(float translucency) {
  // NaN and tiny values count as fully opaque. The upper limit keeps an opacity of at least 0.15,
  // so the window can still be seen: 0.95 becomes 0.85.
  if (std::isnan(translucency) || translucency < 0.00001f) translucency = 0.0f;
  if (translucency > 0.85f) translucency = 0.85f;
  float opacity = 1.0f - translucency;
  if (opacity > 0.99999f) opacity = 1.0f;
  // An unchanged opacity is not applied again. Until the cached flag is set, the call goes through
  // even for an equal value, so the window gets its first setting.
  if (saved_Preference_Opacity_Cached && saved_Preference_Opacity == opacity) return;
  saved_Preference_Opacity_Cached = true;
  saved_Preference_Opacity = opacity;
  Window_Parts().changeWindowTranslucency(1.0f - opacity);
  if (QWidget* window = Get_Current_Window()) window->setWindowOpacity(opacity);
  if (Window_Parts().Has_Drawer_Manager() && Anticipate_Drawer_Dropdowns()) Window_Parts().Drawer_Change_Window_Opacity(opacity);
}

void TarvelCMAppDelegate::Create_Main_Key_Window_Using_NIB() {
  QWidget* window = Get_Current_Window();
  if (!window) {
    Log_Error("Note : Create_Main_Key_Window_Using_NIB called with no window", "");
    return;
  }
  Adjust_Main_Window_Initial_Sizes(window);
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  if (!bundle) return;
  const fnd::Value& info = bundle->infoDictionary();
  const std::string* title = nullptr;
  // Any non-null value of the key selects CFBundleName; without it the executable's name is used.
  // If the chosen entry gives no string, the old title stays.
  if (!info["LSHasLocalizedDisplayName"].isNull()) title = info["CFBundleName"].string();
  else title = info["CFBundleExecutable"].string();
  if (title) window->setWindowTitle(QString::fromStdString(*title));
}

void TarvelCMAppDelegate::introduce_Delegate_To_Window_Backpanel(void* window_Backpanel) {
  if (!window_Backpanel) {
    Console("SERIOUS WARNING : the_Window_Backpanel passed as nil. Bad NIB unpack phase or programmer error");
    return;
  }
  introduced_Window_Backpanel = window_Backpanel;
}

// ------------------------------------------------------------------ showing the window

void TarvelCMAppDelegate::showMainWindow() {
  QWidget* window = Get_Current_Window();
  if (!window) return;
  // Has to come before the minimized state is cleared, since it acts only on a minimized window.
  deminiaturizeMainWindow();
  const bool was_Hidden = Window_Parts().View_Remain_Hidden();
  if (was_Hidden) Window_Parts().View_Set_Remain_Hidden(false);
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  if (was_Hidden) Window_Parts().View_Redisplay();
}

void TarvelCMAppDelegate::deminiaturizeMainWindow() {
  // Only draws the user's attention to a minimized window; restoring it is left to showMainWindow.
  // alert() belongs to QApplication, so other application types are passed over.
  QWidget* window = Get_Current_Window();
  if (window && window->isMinimized() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::alert(window);
}

}  // namespace application
