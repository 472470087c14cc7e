// Skinnable_Window_View: life cycle, window commands, drawing and the operations on items by key.
#include "skin/Skinnable_Window_View.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "foundation/Strings.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Living_NSView_Object.h"
#include "skin/Skin_Animation_List.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Text_Skin_Object.h"
#include "skin/Tooltips_Display.h"
#include "skin/Webkit_Skin_Object.h"

namespace skin {

namespace {

// The length check must come first: `s.size() - end.size()` is unsigned and would wrap for a
// longer `end`. For "Main_Play_Button" and "play_button" the cut starts at 16 - 11 = 5, and
// "Play_Button" matches without regard to case. An empty `end` matches every string, so the
// partial-key searches below turn an empty partial away before they get here.
bool Ends_With_Ignoring_Case(const std::string& s, const std::string& end) {
  if (end.size() > s.size()) return false;
  return fnd::equalsIgnoringCase(s.substr(s.size() - end.size()), end);
}

// The range that the search reports lands in `r` and is dropped; the caller needs just the yes or
// no.
bool Contains_Ignoring_Case(const std::string& s, const std::string& part) {
  std::pair<std::size_t, std::size_t> r;
  return Skin_Window_Multimode::Find_Range_Of_Substring(s, part, &r);
}

}  // namespace

// The translucent, unfilled background lets whatever lies behind the window show where the skin
// paints nothing. In return drawRect has to clear the dirty part itself, since Qt does not fill
// it.
Skinnable_Window_View::Skinnable_Window_View(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  // During construction this call reaches the version in this class, not one in a derived class,
  // so a subclass cannot rely on it for its own set-up.
  Initialize_Before_NIB();
}

// The timers are invalidated before the members go away, so that none of them is left to fire for
// a destroyed view. The tooltip window is deleted before the tooltip view, whose pointer is tested
// after that.
Skinnable_Window_View::~Skinnable_Window_View() {
  if (mouseover_Timer) mouseover_Timer->invalidate();
  if (hover_Tooltip_Timer) hover_Tooltip_Timer->invalidate();
  if (mousepress_Timer) mousepress_Timer->invalidate();
  if (art_Let_Go_Timer) art_Let_Go_Timer->invalidate();
  if (current_Tooltip_Window) delete current_Tooltip_Window.data();
  if (current_Tooltip_View) delete current_Tooltip_View.data();
}

void Skinnable_Window_View::Initialize_Before_NIB() {}

// Does its work once; later calls return at the flag. Call it when the view already sits in its
// final window, because the window registered for mouse tracking is the one found at this moment.
void Skinnable_Window_View::Initialize() {
  if (is_Initialized) return;
  is_Initialized = true;
  Reset_Key_Down_Map();
  // QWidget::window() returns the widget itself when it has no parent window, so the comparison
  // with `this` tells an embedded view from one that is its own window. Just the embedded view
  // takes the keyboard focus here.
  if (window() && window() != this && !mouse_Movement_Desired) {
    mouse_Movement_Desired = true;
    setFocus();
    // Without this Qt delivers move events only while a button is held, and hovering over items
    // would go unnoticed.
    setMouseTracking(true);
    if (auto* c = app::Controller_Skin_Window()) c->Add_To_Windows_Tracking_Mice_Array(window());
  } else if (!mouse_Movement_Desired && isWindow()) {
    // A view that is its own window (tests, tools) tracks the mouse as well.
    mouse_Movement_Desired = true;
    setMouseTracking(true);
    if (auto* c = app::Controller_Skin_Window()) c->Add_To_Windows_Tracking_Mice_Array(this);
  }
  // The two dates are filled in only when still unset, so a start time that was recorded before
  // initialization survives.
  if (!start_Tooltip_Hover_Date) {
    start_Tooltip_Hover_Date = fnd::RunLoop::main().now();
    over_Tooltip_Timer_Started = false;
  }
  if (!start_Tooltip_Popup_Date) start_Tooltip_Popup_Date = fnd::RunLoop::main().now();
  Reset_Hardwired_Regions();
}

// Calculates nothing; it marks the regions as stale and forgets the size they were made for.
// Initialize ends with it so that the first use starts from a fresh calculation.
void Skinnable_Window_View::Reset_Hardwired_Regions() {
  recalculate_Hit_Regions_Needed = true;
  recalculate_Hit_Regions_Initialized = false;
  cached_Bounds_Size = {0, 0};
}

// Stores the three array pointers as they come, without copying the elements. The caller's arrays
// therefore have to outlive the view's use of them, and later changes to their contents are seen
// through these pointers.
void Skinnable_Window_View::Register_New_Hardwired_Interface_List(std::uint32_t count, Skin_Rect* defaults,
                                                                  Skin_Rect* rects, std::uint32_t* states) {
  panel_Items_View_Region_Total = count;
  panel_Items_Default_Rect = defaults;
  panel_Items_Rect = rects;
  panel_Items_States = states;
  if (count > k_VIEW_REGIONS_MAXIMUM) {
    Log_Console("SERIOUS WARNING : Error : Register_New_Hardwired_Interface_List : k_VIEW_REGIONS_MAXIMUM TOO SMALL ! Programmer error !");
    Log_Debug("Error : Register_New_Hardwired_Interface_List : k_VIEW_REGIONS_MAXIMUM TOO SMALL ! Programmer error !");
  }
}

// Rounds to whole pixels, halves away from zero: 200.5 becomes 201. The stale mark is set here as
// well as in resizeEvent, because Qt sends no resize event when the size stays the same and delays
// it while the widget is hidden.
void Skinnable_Window_View::reset_Content_Size(Skin_Size size) {
  resize(int(std::lround(size.width)), int(std::lround(size.height)));
  Reset_Tracking_Rect_For_Mouse_Tracking(false);
  recalculate_Hit_Regions_Needed = true;
}

// Hit regions and scaled art both depend on the view's size, so the first are marked stale and the
// second is dropped; the next paint scales the art anew.
void Skinnable_Window_View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  recalculate_Hit_Regions_Needed = true;
  scaled_Art.Clear();
}

// Looks the skin window up anew on every call instead of keeping a pointer, so a change of skin or
// mode is picked up at once. The result is null without a controller, a record or a current
// window, and callers have to test for that.
Skin_Window_Multimode* Skinnable_Window_View::Current_Skin_Window() const {
  auto* s = app::Controller_Skin();
  if (!s) return nullptr;
  Main_Window_Skin_Slots* record = s->Get_Main_Window_Ref();
  return record ? record->Current() : nullptr;
}

void Skinnable_Window_View::Attach_Deferred_Skin_View_Items() {
  if (auto* w = Current_Skin_Window()) w->Attach_Deferred_Skin_View_Items(this);
}

void Skinnable_Window_View::Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::optional<std::string>& name) {
  if (auto* w = Current_Skin_Window()) w->Force_Load_And_Attach_Of_All_Visible_Window_Items(this, name);
}

// The items are brought up to date first; update() then merely schedules a repaint of the whole
// view, which Qt runs later from the event loop.
void Skinnable_Window_View::Set_Redisplay_Visible_Panel_Items() {
  if (auto* w = Current_Skin_Window()) w->Force_Update_Of_Visible_Window_Items();
  update();
}

// Gives a zero size when no skin window is current. Get_Encompasing_Unscaled_Window_Shape_Size
// relies on this and turns the zeros into its fallback size.
Skin_Size Skinnable_Window_View::Get_Encompasing_Window_Size_From_Skin() {
  auto* w = Current_Skin_Window();
  return w ? w->Get_Encompasing_Window_Size() : Skin_Size{};
}

// Starts from the skin's own size and, unless the view is a drawer, prefers the default image rect
// of the parent window. The result has no zero or NaN side, so callers may divide by it.
Skin_Size Skinnable_Window_View::Get_Encompasing_Unscaled_Window_Shape_Size() {
  Skin_Size r = Get_Encompasing_Window_Size_From_Skin();
  if (!is_Drawer_Not_Window)
    if (auto* c = app::Controller_Skin_Window()) {
      auto* s = app::Controller_Skin();
      Main_Window_Skin_Slots* record = s ? s->Get_Main_Window_Ref() : nullptr;
      // Left unset on purpose: `d` is read only when the chosen getter reports success. A mode
      // size of 1 selects the minibar rect, and everything else, a missing record included,
      // selects the large one.
      Skin_Rect d;
      bool have = record && record->current_Mode_Size == 1 ? c->Get_Default_Parent_Window_Minibar_Image_Rect(&d)
                                                         : c->Get_Default_Parent_Window_Large_Image_Rect(&d);
      if (have && d.height > 0) r = d.size();
    }
  // NaN needs its own test because it compares unequal to 0. Each side is replaced separately, so
  // 0 by 300 becomes 200 by 300.
  if (r.width == 0 || std::isnan(r.width)) {
    Log_Debug("Get_Encompasing_Unscaled_Window_Shape_Size: function_Result.width had NaN value !*************");
    r.width = 200.0f;
  }
  if (r.height == 0 || std::isnan(r.height)) {
    Log_Debug("Get_Encompasing_Unscaled_Window_Shape_Size: function_Result.height had NaN value !*************");
    r.height = 200.0f;
  }
  return r;
}

// --- window commands

void Skinnable_Window_View::Close_This_Key_Window_And_Quit() {
  // Closes nothing itself: the request goes to the controller together with this view, and without
  // a controller nothing happens.
  if (auto* c = app::Controller_Skin_Window()) c->verifyTerminate(this);
}

// Acts on the window the controller calls current, which need not be the one that holds this view.
void Skinnable_Window_View::Hide_This_Key_Window() {
  auto* c = app::Controller_Skin_Window();
  if (QWidget* w = c ? c->Get_Current_Window() : nullptr) w->showMinimized();
}

void Skinnable_Window_View::Hide_This_Key_Window_Invisible_Style() {
  // Set before hiding, and even when there is no current window. While it is set, drawRect clears
  // the dirty part to transparent and paints neither backdrop nor items.
  remain_Hidden_From_View = true;
  auto* c = app::Controller_Skin_Window();
  if (QWidget* w = c ? c->Get_Current_Window() : nullptr) w->hide();
}

// Does not minimize to the dock or taskbar: it hides the window, switches its size or its web
// views, and shows it again. Hiding first keeps the intermediate steps off the screen.
void Skinnable_Window_View::Minimize_This_Key_Window() {
  auto* c = app::Controller_Skin_Window();
  QWidget* w = c ? c->Get_Current_Window() : nullptr;
  // A window can come only from a controller, so past this line `c` is known to be non-null and is
  // used without a test.
  if (!w) return;
  w->hide();
  if (zoom_Offers_Window_Reshape) {
    c->toggleWebViews();
  } else {
    // The recorded content minimum wins; the widget's own minimum height is used when none is
    // recorded. With a minimum of 400, a frame 431 high gets the 1.0 call, while 430 or less gets
    // the 2.0 call.
    float minimum = trusted_Actual_Window_Content_Minimum.height;
    if (minimum == 0) minimum = float(w->minimumHeight());
    if (float(w->frameGeometry().height()) > minimum + 30.0f) c->change_Window_Size(1.0f, 1.0f);
    else c->change_Window_Size(2.0f, 2.0f);
  }
  // Hiding gave up the active state and the place in the stacking order, so after show() the
  // window is also raised and activated.
  w->show();
  w->raise();
  w->activateWindow();
}

// --- region hooks of the base

std::optional<std::string> Skinnable_Window_View::Reveal_Tooltip_For_Region(std::uint16_t) {
  // This and the following hooks only log, so a subclass that lacks an override shows up in the
  // console while the program keeps running. Those with a result answer with nullopt or 0.
  Log_Console("SERIOUS WARNING : Programming error : Reveal_Tooltip_For_Region needs override still");
  return std::nullopt;
}
void Skinnable_Window_View::Track_Mouse_Region_For_Event(Skin_Point, std::uint16_t, bool) {
  Log_Console("SERIOUS WARNING : Programming error : Track_Mouse_Region_For_Event needs override still");
}
// The last parameter is left unwritten here, so a caller has to give its flag a value before the
// call.
void Skinnable_Window_View::mouseDown_Region_For_Event(const Skin_Mouse_Event*, std::uint16_t, Skin_Rect, Skin_Point,
                                                       Skin_Point, bool, bool*) {
  Log_Console("SERIOUS WARNING : Programming error : mouseDown_Region_For_Event needs override still");
}
void Skinnable_Window_View::view_Recalculate_Regions() {
  Log_Console("SERIOUS WARNING : Programming error : view_Recalculate_Regions needs override still");
}
// The 0 returned by this and the next two hooks is a plain fallback, not a sign of failure that a
// caller could tell from a real index 0.
std::uint32_t Skinnable_Window_View::Get_Hardwired_Popup_Menu_Index() {
  Log_Console("SERIOUS WARNING : Programming error : Get_Hardwired_Popup_Menu_Index needs override still");
  return 0;
}
std::uint32_t Skinnable_Window_View::Get_Hardwired_Option_Key_Drag_Index() {
  Log_Console("SERIOUS WARNING : Programming error : Get_Hardwired_Option_Key_Drag_Index needs override still");
  return 0;
}
std::uint32_t Skinnable_Window_View::Get_Hardwired_Titlebar_Drag_Index() {
  Log_Console("SERIOUS WARNING : Programming error : Get_Hardwired_Titlebar_Drag_Index needs override still");
  return 0;
}

// --- drawing

void Skinnable_Window_View::setNeedsDisplayInRect(const Skin_Rect& rect) {
  // toAlignedRect rounds outwards: a span from 10.4 to 20.6 becomes 10 to 21. Rounding to the
  // nearest pixel could leave a stale strip at an edge.
  update(To_Widget_Rect(rect).toAlignedRect());
}

// Lends its painter to the drawing methods through `drawing_Painter`, and takes it back before the
// local painter is destroyed. Outside a paint the pointer is null, and drawRect and the blit
// return at once.
void Skinnable_Window_View::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  drawing_Painter = &painter;
  const QRect r = event->rect();
  // Skin rects count y upwards from the bottom, Qt counts downwards from the top. In a view 300
  // high, an event rect at y 20 with height 50 becomes y 300 - 20 - 50 = 230.
  drawRect({float(r.x()), float(height() - r.y() - r.height()), float(r.width()), float(r.height())});
  drawing_Painter = nullptr;
}

// Draws the view into a painter of the caller's choice, with `dirty` in skin coordinates. The
// earlier painter is put back rather than nulled, so the call also works in the middle of another
// paint.
void Skinnable_Window_View::Paint_Into(QPainter& painter, Skin_Rect dirty) {
  QPainter* before = drawing_Painter;
  drawing_Painter = &painter;
  drawRect(dirty);
  drawing_Painter = before;
}

// Replaces what was in the dirty part, either by the backdrop or by transparency, and then lays
// the items over it.
void Skinnable_Window_View::drawRect(Skin_Rect dirty) {
  QPainter* p = drawing_Painter;
  if (!p) return;
  const QRectF dirty_Rect = To_Widget_Rect(dirty), whole(0, 0, width(), height());
  // A hidden view gets no skin window and hence no backdrop, which sends it into the clearing
  // branch below before it returns.
  Skin_Window_Multimode* w = remain_Hidden_From_View ? nullptr : Current_Skin_Window();
  const QImage* backdrop = w ? &w->Get_Window_Backdrop_Art_Image() : nullptr;
  // Source mode overwrites the pixels together with their alpha. With normal blending, filling
  // with transparent would change nothing and the previous frame would show through.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // The short way holds only if the backdrop covers every dirty pixel. When the dirty rect reaches
  // outside the view, the other branch clears first and then blends the backdrop over the whole
  // view.
  if (backdrop && !backdrop->isNull() && whole.contains(dirty_Rect)) {
    // The backdrop fills the view: copied over the dirty part, it also clears what was there.
    scaled_Art.Draw(*p, whole, *backdrop, QRectF(backdrop->rect()), dirty_Rect);
    // The items that follow must blend with the backdrop; left in Source mode, their transparent
    // pixels would punch holes in it.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    p->fillRect(dirty_Rect, Qt::transparent);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (backdrop && !backdrop->isNull()) scaled_Art.Draw(*p, whole, *backdrop, QRectF(backdrop->rect()), whole);
  }
  if (remain_Hidden_From_View) return;
  Blit_Visible_Skin_Objects_In_Z_Order(dirty, user_Wants_Text_Backgrounds_Revealed);
  // What was just shown may animate: the controller's animation ticks run again if they rested.
  if (auto* s = app::Controller_Skin())
    if (auto list = s->Get_Animation_Timer_Skin_Item_List()) list->Wake_If_Any_Could_Animate();
}

// Paints level by level, and within a level in three passes: bitmaps without mouse press
// interaction, then bitmaps with it, then text. Pressable art thus covers plain art of the same
// level and text covers both, while items within one pass keep their order in the list.
void Skinnable_Window_View::Blit_Visible_Skin_Objects_In_Z_Order(Skin_Rect dirty, bool debug_Frames) {
  QPainter* p = drawing_Painter;
  if (remain_Hidden_From_View || !p) return;
  Skin_Window_Multimode* w = Current_Skin_Window();
  if (!w) return;
  const auto& items = w->Get_Window_Hit_Region_Items();
  const QColor debug_Blue(0, 0, 255);
  // The comparisons are strict, so rects that merely share an edge do not intersect and are not
  // redrawn.
  auto intersects = [](const Skin_Rect& a, const Skin_Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  p->save();
  for (std::uint32_t level = 0; level <= 5; ++level) {
    for (int pass = 0; pass < 3; ++pass) {
      for (const auto& item : items) {
        if (!item) continue;
        const std::uint32_t z = item->Get_Draw_Z_Order();
        // Level 5 also takes everything above it: an item with z 7 is drawn there, among those
        // with z 5 and in list order.
        if (!(z == level || (level == 5 && z > 5))) continue;
        if (pass < 2) {
          auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get());
          if (!b || b->Has_Mouse_Press_Interaction() != (pass == 1)) continue;
          bool hidden = false;
          const Skin_Rect rect = b->Get_Resized_Location_Rect_Reveal_Hidden(true, &hidden);
          if (!intersects(rect, dirty)) continue;
          if (hidden || b->Get_Hidden_From_Drawing_Status() || b->Get_Persistently_Hidden_From_Drawing()) continue;
          if (!b->Determine_Item_Attached_To_View(this) || !Determine_Item_Within_Visible_Pane(*b, true)) continue;
          if (b->Get_Type_Of_Item() == 0 || b->Get_Invisible() || b->Get_Item_Image().isNull()) continue;
          // Runs before the source rect is requested, so that the sub-image is picked for the
          // state just calculated and not for the one of the last frame.
          b->Calculate_Animated_Item_New_State_Enum();
          bool clipped = false, not_Loaded = false;
          Skin_Rect src = b->Get_Current_Source_Sub_Image_Source_Rect(&clipped, &not_Loaded);
          if (not_Loaded) {
            // Painting happens often, so the counter stops this message after 14 times; the item
            // itself is skipped each time.
            if (image_Not_Loaded_Debug_Warnings < 14) {
              ++image_Not_Loaded_Debug_Warnings;
              Log_Debug("****** NOTE: XML artwork image was accessed for drawing before artwork loaded and connected to screen");
            }
            continue;
          }
          Skin_Rect dst = rect;
          // These two types are drawn at their own scaled size instead of being stretched to the
          // rect. As y counts from the bottom, the height difference is added to keep the top edge
          // in place: a rect at y 100 with height 50 and art 30 high gives y 120, and the top
          // stays at 150.
          if (b->Get_Type_Of_Item() == 1 || b->Get_Type_Of_Item() == 2) {
            const Skin_Size u = b->Get_Undistorted_Current_Scaled_Size();
            dst.y += dst.height - u.height;
            dst.width = u.width;
            dst.height = u.height;
          }
          // Kept before the cut, since the scale follows from the full destination and the full
          // source. The cut rect is passed separately, as the part to be painted; scaling the
          // source to the cut rect would distort the art.
          const Skin_Rect whole_Dst = dst;
          // Clip to the dirty rect (the source is cut in the same proportion when drawn).
          const float ix0 = std::max(dst.x, dirty.x), iy0 = std::max(dst.y, dirty.y);
          const float ix1 = std::min(dst.x + dst.width, dirty.x + dirty.width),
                      iy1 = std::min(dst.y + dst.height, dirty.y + dirty.height);
          // The zero floor keeps the size from going negative when the adjusted rect no longer
          // touches the dirty one; such an item is dropped below.
          const Skin_Rect inter{ix0, iy0, std::max(0.0f, ix1 - ix0), std::max(0.0f, iy1 - iy0)};
          // The small tolerance keeps float rounding at an edge from counting as a cut, which
          // would needlessly replace the rect and use up the log message.
          const bool cut = dst.x + dst.width > dirty.x + dirty.width + 0.001f ||
                           dst.y + dst.height > dirty.y + dirty.height + 0.001f || dst.x < dirty.x - 0.001f ||
                           dst.y < dirty.y - 0.001f;
          if (cut && dst.width > 0 && dst.height > 0) {
            dst = inter;
            if (source_Was_Clipped_Debug_Warnings < 2) {
              ++source_Was_Clipped_Debug_Warnings;
              Log_Debug("****** NOTE: XML artwork image was clipped during draw because item was smaller than bounds of XML");
            }
          }
          if (dst.width <= 0 || dst.height <= 0) continue;
          const QImage& art = b->Get_Item_Image();
          // The source rect counts from the art's bottom left; the clipped part of the source
          // follows from the clipped part of the item's rect.
          const QRectF qsrc(src.x, art.height() - src.y - src.height, src.width, src.height);
          const QRectF drawn = To_Widget_Rect(dst);
          Paint_Atop_Destination(*p, drawn, [&] { scaled_Art.Draw(*p, To_Widget_Rect(whole_Dst), art, qsrc, drawn); });
        } else {
          auto* t = dynamic_cast<Text_Skin_Object*>(item.get());
          // Bitmaps were handled in the first two passes and this one takes text, so items of
          // other kinds are not painted by this loop.
          if (!t) continue;
          const Skin_Rect rect = t->Get_Resized_Location_Rect();
          // Filled ahead of the visibility tests, so the debug frames also reveal text items that
          // are then skipped as hidden or unattached.
          if (debug_Frames && intersects(rect, dirty)) p->fillRect(To_Widget_Rect(rect), debug_Blue);
          if (!t->Is_Item_Drawing_Beneath_Invisible_Above()) continue;
          if (!intersects(rect, dirty) || t->Get_Item_Hidden_Offscreen() || !t->Determine_Item_Attached_To_View(this) ||
              !Determine_Item_Within_Visible_Pane(*t, true))
            continue;
          const auto s = t->Get_Cached_String();
          // Set for each text, so that its drawing does not depend on the mode an earlier item
          // left in the painter.
          p->setCompositionMode(QPainter::CompositionMode_SourceOver);
          if (s && !s->empty()) t->Draw_In_Rect(rect, s, this);
        }
      }
    }
  }
  p->restore();
}

// --- items by key

Skinnable_Window_View::Item Skinnable_Window_View::Get_Item_Item_Via_Key(const std::optional<std::string>& key) const {
  if (!key) return nullptr;
  auto* w = Current_Skin_Window();
  return w ? w->Get_Window_Items_By_Key_And_Redirect(*key) : nullptr;
}

// Gives nullopt for a missing key, for an item that is not text and for blank contents. A single
// space counts as blank because Clear_Text_Payload_If_Invisible_Attached writes exactly that. The
// one-NUL string is built with a length, as a "\0" literal would compare as an empty string.
std::optional<std::string> Skinnable_Window_View::Get_Item_Text_Via_Key(const std::optional<std::string>& key) const {
  auto* t = dynamic_cast<Text_Skin_Object*>(Get_Item_Item_Via_Key(key).get());
  if (!t) return std::nullopt;
  auto s = t->Get_Cached_String();
  if (!s || s->empty() || *s == " " || *s == std::string(1, '\0')) return std::nullopt;
  return s;
}

// Reverse lookup by identity through all keyed items, as one item may be listed under several
// keys. The first key in the container's order is returned, and the search goes on just far enough
// to learn whether there is a second. `multiple`, if given, is written on every path.
std::optional<std::string> Skinnable_Window_View::Get_First_Key_Via_Item(const Skin_Item_Protocol* item,
                                                                         bool* multiple) const {
  if (multiple) *multiple = false;
  auto* w = Current_Skin_Window();
  if (!w || !item) return std::nullopt;
  std::optional<std::string> first;
  for (const auto& [k, v] : w->Get_Window_Items_Keyed()) {
    if (v.get() != item) continue;
    if (!first) first = k;
    else {
      if (multiple) *multiple = true;
      break;
    }
  }
  return first;
}

// Moves to the alternate only if the main field is invisible and the alternate is not. When both
// are invisible the main key is used, and the visibility filter of the update then decides.
void Skinnable_Window_View::Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text,
                                                                          const std::string& key,
                                                                          const std::string& alternate) {
  if (is_Main_Text_Key_Less_Visible_Than_Alternate(key, alternate))
    Update_Visible_Textfield_In_Panel(text, alternate, true, false, true);
  else
    Update_Visible_Textfield_In_Panel(text, key, true, false, true);
}

void Skinnable_Window_View::Update_Visible_Textfield_In_Panel(const std::string& text,
                                                              const std::optional<std::string>& key,
                                                              bool only_Visibles, bool only_Attached, bool) {
  // The tooltip gets the text before the item is looked up, so it stays current even when the
  // field is missing or filtered out below.
  if (key)
    if (auto* c = app::Controller_Skin_Window()) c->Update_Textfield_In_Tooltip(text, *key);
  auto item = Get_Item_Item_Via_Key(key);
  auto* t = dynamic_cast<Text_Skin_Object*>(item.get());
  if (!t) return;
  const Skin_Rect rect = t->Get_Resized_Location_Rect();
  const bool attached = t->Get_This_View_Already_Attached();
  if (only_Attached && !attached) return;
  // The filter concerns attached items only. An invisible item that is not attached yet still
  // receives its text, and so has it ready when it is shown.
  if (only_Visibles && attached && (t->Get_Invisible() || t->Get_Item_Hidden_Offscreen())) return;
  t->Attach_String_And_Redraw_If_Needed(rect, text, this);
}

bool Skinnable_Window_View::is_Main_Text_Key_Less_Visible_Than_Alternate(const std::string& key,
                                                                        const std::string& alternate) {
  return Is_Text_Key_Invisible(key) && !Is_Text_Key_Invisible(alternate);
}

// False means "not known to be invisible": null and items that are not text also give false. A key
// without a text item therefore counts as visible in the choice between main and alternate key.
bool Skinnable_Window_View::Is_Text_Item_Invisible(Skin_Item_Protocol* item) const {
  auto* t = dynamic_cast<Text_Skin_Object*>(item);
  return t && (t->Get_Invisible() || t->Get_Item_Hidden_Offscreen());
}

bool Skinnable_Window_View::Is_Text_Key_Invisible(const std::string& key) const {
  return Is_Text_Item_Invisible(Get_Item_Item_Via_Key(key).get());
}

void Skinnable_Window_View::Clear_Text_Payload_If_Invisible_Attached(const std::string& key) {
  auto item = Get_Item_Item_Via_Key(key);
  auto* t = dynamic_cast<Text_Skin_Object*>(item.get());
  if (t && Is_Text_Item_Invisible(t)) t->Attach_String_And_Redraw_If_Needed(t->Get_Resized_Location_Rect(), " ", this);
}

// Returns whether the key names a web item, not whether the page changed.
bool Skinnable_Window_View::Reload_Possibly_New_Url_In_Panel(const std::string& url, const std::string& key,
                                                             int Y_Move_Down, bool force) {
  auto item = Get_Item_Item_Via_Key(key);
  auto* web = dynamic_cast<Webkit_Skin_Object*>(item.get());
  if (!web) return false;
  int x = 0, y = 0;
  // The getter's result matters here, not the offsets it fills in. Since y counts upwards, moving
  // down by 20 means an offset of -20. The move comes first so that the rect requested for the
  // attachment is the new one.
  if (Y_Move_Down != 0 && web->Get_Original_X_Y_Offset_Of_Panel_Item(&x, &y))
    web->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(0, -float(Y_Move_Down), this);
  web->Attach_Url_And_Redraw_If_Needed(web->Get_Resized_Location_Rect(), url, this, force);
  return true;
}

// Sets a bitmap's state unless the mouse is currently holding it in a hover or press state. True
// can therefore also mean that the request was already met and nothing was touched.
bool Skinnable_Window_View::Change_State_Via_Enum_For_Image_In_Panel(const std::optional<std::string>& key,
                                                                    std::uint32_t desired, bool ignore_Invisible) {
  Item keep = Get_Item_Item_Via_Key(key);
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(keep.get());
  if (!b) return false;
  if (ignore_Invisible && !Is_Visible_Image_In_Panel(*b)) return false;
  if (previous_State_Enum_Before_Hover_Valid) {
    // While an item is hovered, the state it had before is remembered. If that was 2 and 2 is
    // requested again, the hover look stays; setting it would make the item flicker out of its
    // hover state under the mouse. A request for 3 goes on to the following tests.
    if (desired == previous_State_Enum_Before_Hover && previous_Skin_Object_Hovering.get() == b) return true;
    if (Is_Hover_Group_Member_Avoid_State_Change(b, desired)) return true;
  }
  // The same protection for an item being pressed, which has its own remembered state.
  if (previous_State_Enum_Before_Press_Valid && desired == previous_State_Enum_Before_Press &&
      previous_Skin_Object_Pressing.get() == b)
    return true;
  return b->Set_Item_State_Via_Enum_Redraw_If_Changed(desired, this);
}

bool Skinnable_Window_View::Get_Total_Abstract_States_For_Image_In_Panel(const std::string& key, std::uint32_t* max) {
  // Zeroed before the lookup, so the caller has a defined value on failure too. The pointer may be
  // null if just the return value is wanted.
  if (max) *max = 0;
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(Get_Item_Item_Via_Key(key).get());
  if (!b) return false;
  if (max) *max = b->Get_Total_Abstract_States();
  return true;
}

bool Skinnable_Window_View::Get_Current_Bitmap_Item_Raw_Internal_State(const std::string& key, std::uint32_t* state) {
  if (state) *state = 0;
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(Get_Item_Item_Via_Key(key).get());
  if (!b) return false;
  if (state) *state = b->Get_Current_Abstract_State_Enum();
  return true;
}

bool Skinnable_Window_View::Is_Visible_Image_In_Panel(Skin_Item_Protocol* item) {
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(item);
  // The qualified call goes straight to the base's version and cannot be redirected by an
  // override. Null and items that are not bitmaps count as not visible.
  return b && Skin_Host_View::Is_Visible_Image_In_Panel(*b);
}

bool Skinnable_Window_View::Change_Hidden_Status_For_Image_In_Panel(const std::string& key, bool hide) {
  auto item = Get_Item_Item_Via_Key(key);
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get());
  return b ? b->Change_Image_Hidden_Status_And_Redraw_If_Changed(hide, this) : false;
}

bool Skinnable_Window_View::Change_Hidden_Status_For_Image_In_Panel_Midweight(const std::string& key, bool hide) {
  auto item = Get_Item_Item_Via_Key(key);
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get());
  return b ? b->Change_Image_Hidden_Status_Lightweight_Style(hide, this, true) : false;
}

// For a view item the flag is set but the result is still false, so false does not tell a caller
// that the key was unknown. Only bitmaps report their outcome.
bool Skinnable_Window_View::Change_Image_Hidden_Status_Lightweight_Style_Force_Unhide(const std::string& key, bool hide,
                                                                                     bool force) {
  auto item = Get_Item_Item_Via_Key(key);
  if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get()))
    return b->Change_Image_Hidden_Status_Lightweight_Style(hide, this, force);
  if (auto* v = dynamic_cast<Living_NSView_Object*>(item.get())) v->Set_Invisible(hide);
  return false;
}

// Differs from the lightweight variant for view items alone: these are moved offscreen instead of
// being made invisible, and on return `force` asks for an immediate update. Their result is false
// here too.
bool Skinnable_Window_View::Change_Image_Hidden_Status_Heavyweight_Offscreen_Style(const std::string& key, bool hide,
                                                                                  bool force) {
  auto item = Get_Item_Item_Via_Key(key);
  if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get()))
    return b->Change_Image_Hidden_Status_Lightweight_Style(hide, this, force);
  if (auto* v = dynamic_cast<Living_NSView_Object*>(item.get())) {
    v->Set_Item_Hidden_Offscreen(hide);
    if (!hide && force) v->Force_Update_Of_Visible_Window_Item();
  }
  return false;
}

void Skinnable_Window_View::Change_Text_Hidden_Status_Heavyweight_Offscreen_Style(const std::string& key, bool hide) {
  auto item = Get_Item_Item_Via_Key(key);
  if (auto* v = dynamic_cast<Living_NSView_Object*>(item.get())) {
    // Both marks are changed together, since the visibility tests for text treat either one as
    // hidden.
    v->Set_Item_Hidden_Offscreen(hide);
    v->Set_Invisible(hide);
  }
}

// Sets the mark without requesting a redraw itself; true means that the key names a bitmap, not
// that its state changed.
bool Skinnable_Window_View::Set_Invisible_Status_For_Image_In_Panel(const std::string& key, bool hide) {
  auto item = Get_Item_Item_Via_Key(key);
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get());
  if (!b) return false;
  b->Set_Invisible(hide);
  return true;
}

// `hidden_Too` matters for bitmaps only. An unknown key gives false, the same answer as a visible
// item.
bool Skinnable_Window_View::Get_Invisible_Or_Hidden_Status_For_Item_In_Panel_BASE(const std::string& key,
                                                                                 bool hidden_Too) {
  auto item = Get_Item_Item_Via_Key(key);
  if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get()))
    return b->Get_Invisible() || (hidden_Too && b->Get_Hidden_From_Drawing_Status());
  if (auto* v = dynamic_cast<Living_NSView_Object*>(item.get())) return v->Get_Invisible();
  return false;
}

bool Skinnable_Window_View::Change_Hidden_Status_For_Item_Grouping(const std::string& group_Key, bool lightweight,
                                                                  bool hide) {
  auto* w = Current_Skin_Window();
  if (!w) return false;
  const bool changed = w->Change_Hidden_Status_For_Item_Grouping(this, group_Key, lightweight, hide);
  if (hide) {
    // Each hide restarts the delay, so several groups hidden in quick succession lead to one
    // release of art after the last of them. Showing a group leaves a pending release in place.
    if (art_Let_Go_Timer) art_Let_Go_Timer->invalidate();
    // The timer can outlive the view, so the callback holds a guarded pointer that turns null when
    // the view is destroyed.
    QPointer<Skinnable_Window_View> self(this);
    art_Let_Go_Timer = fnd::RunLoop::main().scheduleTimer(kArt_Let_Go_Delay_Seconds, false, [self](fnd::Timer&) {
      if (!self) return;
      self->art_Let_Go_Timer.reset();
      // Looked up when the timer fires, because another skin window may have become current during
      // the delay.
      if (auto* current = self->Current_Skin_Window()) current->Let_Go_Of_Art_Not_On_Screen();
    });
  }
  return changed;
}

// Returns 1 if the item had to change and 0 if it was already as requested or is of another kind,
// so callers can add the results up. For text, the invisible mark alone decides this, and the
// offscreen mark is set along with it.
int Skinnable_Window_View::Change_Item_Hidden_Status(Skin_Item_Protocol* item, bool hide) {
  if (auto* t = dynamic_cast<Text_Skin_Object*>(item)) {
    if (t->Get_Invisible()) {
      if (hide) return 0;
      t->Set_Invisible(false);
      t->Set_Item_Hidden_Offscreen(false);
      return 1;
    }
    if (!hide) return 0;
    t->Set_Item_Hidden_Offscreen(true);
    t->Set_Invisible(true);
    return 1;
  }
  if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item)) {
    const bool visible = Skin_Host_View::Is_Visible_Image_In_Panel(*b);
    // Visible and hide being different means there is nothing to do: a visible item that should be
    // shown, or an invisible one that should be hidden.
    if (visible != hide) return 0;
    b->Change_Image_Hidden_Status_And_Redraw_If_Changed(hide, this);
    return 1;
  }
  return 0;
}

// Hides or shows every item found whose key ends with `partial` and returns how many changed. The
// matches are remembered per partial, and a later call uses that list without looking at the keyed
// items again, so it does not notice items added since.
int Skinnable_Window_View::Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial, bool hide) {
  auto* w = Current_Skin_Window();
  if (!w || partial.empty()) return 0;
  auto* cache = w->Get_Window_Items_Partial_End_Key_Cache();
  if (cache) {
    auto it = cache->find(partial);
    if (it != cache->end()) {
      int n = 0;
      for (const auto& [k, item] : it->second) {
        if (!item) break;
        n += Change_Item_Hidden_Status(item.get(), hide);
      }
      return n;
    }
  }
  // With 450 partials remembered, the search still runs and changes the items, but its result is
  // no longer stored.
  const bool full = cache && cache->size() > 449;
  if (full) Log_Debug("WARNING: cached list of items too large (450) (random searches being made? REPAIR SEARCH");
  std::vector<std::pair<std::string, Item>> found;
  int n = 0, examined = 0;
  for (const auto& [k, item] : w->Get_Window_Items_Keyed()) {
    // Bounds the cost of one search: at most 6000 keys are looked at.
    if (++examined > 6000) break;
    if (!Ends_With_Ignoring_Case(k, partial)) continue;
    n += Change_Item_Hidden_Status(item.get(), hide);
    if (!full) found.emplace_back(k, item);
  }
  // Empty results are not remembered, so a partial without a match searches anew each time.
  if (!found.empty()) {
    if (!cache) {
      // The window owns the cache, and the pointer fetched earlier was null, so it has to be
      // fetched again after the hand-over.
      w->Set_Window_Items_Partial_End_Key_Cache(std::make_unique<Skin_Window_Multimode::Partial_End_Key_Cache>());
      cache = w->Get_Window_Items_Partial_End_Key_Cache();
    }
    (*cache)[partial] = std::move(found);
  }
  return n;
}

// Returns the first match that is both visible and attached, sharing its remembered lists with
// Change_Hidden_Status_Via_Partial_End_Key. `full_Key` is written on success alone.
Skinnable_Window_View::Item Skinnable_Window_View::Get_Visible_Item_Via_Partial_End_Key(const std::string& partial,
                                                                                      std::string* full_Key,
                                                                                      std::uint32_t) {
  auto* w = Current_Skin_Window();
  if (!w || partial.empty()) return nullptr;
  auto* cache = w->Get_Window_Items_Partial_End_Key_Cache();
  const std::vector<std::pair<std::string, Item>>* records = nullptr;
  std::vector<std::pair<std::string, Item>> collected;
  if (cache) {
    auto it = cache->find(partial);
    if (it != cache->end()) records = &it->second;
  }
  if (!records) {
    // Unlike the hide and show search, this one gives up when the cache is full and the partial is
    // not in it; lists already remembered go on working.
    if (cache && cache->size() > 449) {
      Log_Debug("WARNING: cached list of items too large (450) (random searches being made? REPAIR SEARCH");
      return nullptr;
    }
    int examined = 0;
    for (const auto& [k, item] : w->Get_Window_Items_Keyed()) {
      if (++examined > 6000) break;
      if (Ends_With_Ignoring_Case(k, partial)) collected.emplace_back(k, item);
    }
    if (collected.empty()) return nullptr;
    if (!cache) {
      w->Set_Window_Items_Partial_End_Key_Cache(std::make_unique<Skin_Window_Multimode::Partial_End_Key_Cache>());
      cache = w->Get_Window_Items_Partial_End_Key_Cache();
    }
    (*cache)[partial] = collected;
    // Points into the cache entry itself, so from here on a fresh search and a remembered one are
    // read in the same way.
    records = &(*cache)[partial];
  }
  for (const auto& [k, item] : *records) {
    if (k.empty()) break;
    if (!item) continue;
    bool visible = false;
    if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get())) visible = Skin_Host_View::Is_Visible_Image_In_Panel(*b);
    else if (dynamic_cast<Text_Skin_Object*>(item.get())) visible = !Is_Text_Item_Invisible(item.get());
    // Visibility is tested on every call and not remembered, since it changes far more often than
    // the set of matching keys.
    if (!visible || !item->Get_This_View_Already_Attached()) continue;
    if (full_Key) *full_Key = k;
    return item;
  }
  return nullptr;
}

std::optional<std::string> Skinnable_Window_View::Get_Visible_Key_Via_Partial_End_Key(const std::string& partial) {
  std::string k;
  if (!Get_Visible_Item_Via_Partial_End_Key(partial, &k, 0)) return std::nullopt;
  return k;
}

// Counts keys, not items: one visible item under two matching keys adds 2. Attachment plays no
// part here, in contrast to Get_Visible_Item_Via_Partial_End_Key, and the result is not cached.
unsigned long Skinnable_Window_View::Count_Any_Visible_Key_Substring(const std::string& sub) {
  auto* w = Current_Skin_Window();
  if (!w) return 0;
  unsigned long n = 0;
  int examined = 0;
  for (const auto& [k, item] : w->Get_Window_Items_Keyed()) {
    if (++examined > 6000) break;
    if (!Contains_Ignoring_Case(k, sub)) continue;
    if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get())) n += Skin_Host_View::Is_Visible_Image_In_Panel(*b);
    else if (dynamic_cast<Text_Skin_Object*>(item.get())) n += !Is_Text_Item_Invisible(item.get());
  }
  return n;
}

bool Skinnable_Window_View::Connect_Target_In_Panel_With_Optional_Actions_Or_Disconnect(
    void* target, std::function<void(void*)> action, const std::string& key, bool disconnect) {
  Item keep = Get_Item_Item_Via_Key(key);
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(keep.get());
  if (!b) return false;
  if (disconnect) {
    b->setTarget(nullptr);
    b->setAction(nullptr);
  } else {
    b->setTarget(target);
    // Without a new action the old one stays and is merely given the new target; clearing it takes
    // a disconnect.
    if (action) b->setAction(std::move(action));
  }
  return true;
}

bool Skinnable_Window_View::Connect_Target_In_Panel_With_Active_Tooltip_Or_Disconnect(const void* target,
                                                                                     Skin_Tooltip_Action action,
                                                                                     const std::string& key,
                                                                                     bool disconnect) {
  Item keep = Get_Item_Item_Via_Key(key);
  if (!dynamic_cast<Bitmap_Skin_Object*>(keep.get()) && !dynamic_cast<Living_NSView_Object*>(keep.get())) return false;
  if (disconnect) {
    keep->Set_Tooltip_Target(nullptr);
    keep->Set_Tooltip_Action(nullptr);
  } else if (action) {
    keep->Set_Tooltip_Target(target);
    keep->Set_Tooltip_Action(std::move(action));
  }
  return true;
}

bool Skinnable_Window_View::Specify_Target_In_Panel_Needs_Mouse_Up_And_Down_Timer(const std::string& key, bool needs) {
  auto* b = dynamic_cast<Bitmap_Skin_Object*>(Get_Item_Item_Via_Key(key).get());
  if (!b) return false;
  b->Set_Wants_Mouse_Up_And_Down_Timer(needs);
  return true;
}

bool Skinnable_Window_View::Specify_Target_In_Panel_Needs_Ovaloid_Inner_Hit_Region(const std::string& key, bool has,
                                                                                  float rx, float ry) {
  auto item = Get_Item_Item_Via_Key(key);
  // Null fails both casts, so the call below is reached with a real item only.
  if (!dynamic_cast<Bitmap_Skin_Object*>(item.get()) && !dynamic_cast<Living_NSView_Object*>(item.get())) return false;
  item->Specify_Needs_Ovaloid_Inner_Hit_Region(has, rx, ry);
  return true;
}

// Gives each bitmap the keys of the others: for A, B and C, A receives B and C. A key without a
// bitmap receives no list but stays in those of the others. True means that at least one list was
// set.
bool Skinnable_Window_View::Set_Hover_Together_Key_Collection_In_Panel(const std::vector<std::string>& keys) {
  bool any = false;
  for (const auto& key : keys) {
    auto* b = dynamic_cast<Bitmap_Skin_Object*>(Get_Item_Item_Via_Key(key).get());
    if (!b) continue;
    std::vector<std::string> others;
    for (const auto& k : keys)
      if (!fnd::equalsIgnoringCase(k, key)) others.push_back(k);
    b->Set_Hover_Together_Key_Collection(std::move(others));
    any = true;
  }
  return any;
}

void Skinnable_Window_View::Scale_Skin_Objects_Cached_Rects(float sx, float sy) {
  auto* w = Current_Skin_Window();
  if (!w) return;
  for (const auto& item : w->Get_Window_Hit_Region_Items()) {
    auto* v = dynamic_cast<Living_NSView_Object*>(item.get());
    // A null entry fails both casts and is skipped here, before it is used. View items that resize
    // with their superview are left out, since scaling them as well would apply the change twice.
    if (!dynamic_cast<Bitmap_Skin_Object*>(item.get()) && !(v && !v->Get_Auto_Resizes_From_Superview())) continue;
    // Starts from the unscaled rect, so repeated calls do not add up: a width of 10 scaled by 2
    // gives 20, and a later call with 1.5 gives 15, not 30.
    const Skin_Rect r = item->Get_Location_Rect();
    item->Set_Resized_Location_Rect({r.x * sx, r.y * sy, r.width * sx, r.height * sy}, 0);
    item->Store_Resized_Location_Scale(sx, sy);
  }
}

// Goes through the text items with contents and attaches those that are not attached yet, provided
// they are not offscreen. It does nothing while the window is not visible.
void Skinnable_Window_View::Force_Redraw_Of_All_Visible_Text_Strings(bool force) {
  auto* w = Current_Skin_Window();
  QWidget* win = window();
  if (!w || !win || !win->isVisible()) return;
  bool attached_Any = false;
  for (const auto& [k, item] : w->Get_Window_Items_Keyed()) {
    auto* t = dynamic_cast<Text_Skin_Object*>(item.get());
    if (!t) continue;
    const auto s = t->Get_Cached_String();
    if (Is_Blank_Contents(s)) continue;
    if (!t->Get_Invisible() && !t->Get_Item_Hidden_Offscreen()) {
      if (!t->Get_This_View_Already_Attached()) {
        t->Attach_String_And_Redraw_If_Needed(t->Get_Resized_Location_Rect(), s, this);
        // Asked again because the attachment may not have taken place; only a real one triggers
        // the update and sets the mark.
        if (t->Get_This_View_Already_Attached()) {
          t->Force_Update_Of_Visible_Window_Item();
          attached_Any = true;
        }
      } else if (attached_Any) {
        // Once an item has been newly attached, attached ones that come later in the order are
        // refreshed too; without a new attachment they are left alone.
        t->Force_Update_Of_Visible_Window_Item();
      }
    } else if (t->Get_Invisible() && !t->Get_Item_Hidden_Offscreen() && !t->Get_This_View_Already_Attached()) {
      // An invisible item is attached as well, so that its text is in place when it is shown; its
      // update runs only on request through `force`.
      t->Attach_String_And_Redraw_If_Needed(t->Get_Resized_Location_Rect(), s, this);
      attached_Any = true;
      if (force) t->Force_Update_Of_Visible_Window_Item();
    }
  }
}

void Skinnable_Window_View::Redraw_Region_If(bool redraw) {
  if (redraw) update();
}

}  // namespace skin
