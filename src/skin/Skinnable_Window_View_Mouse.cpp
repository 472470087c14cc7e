// Skinnable_Window_View: mouse tracking, hover and press looks, the press-and-hold timer, the
// watchdog timers and tooltips.
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>
#include <cstdint>

#include "controller_api/Controller_Skin_Window_Services.h"
#include "foundation/Strings.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Living_NSView_Object.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Screen_Geometry.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Skinnable_Window_View.h"
#include "skin/Tooltips_Display.h"

namespace skin {

namespace {

// The periodic-callback markers of the two watchdogs (callbacks 4 and 5).
constexpr std::uint32_t kCallback_Running = 0x1234ABCD, kCallback_Done = 0x4321DCBA;
// A marker is set to running when a watchdog's tick begins and to done when it ends. Finding it
// still running means that an earlier tick did not reach its end; the new tick then logs and does
// no work. The markers are shared by the views in the process, not kept for one view.
std::uint32_t g_Marker_Callback_4 = kCallback_Done, g_Marker_Callback_5 = kCallback_Done;
bool g_Logged_Callback_4 = false, g_Logged_Callback_5 = false;

// The flag passed in stays set after the first report, so a blocked timer that ticks several times
// a second writes its message once.
void Log_Blocked(int callback, bool* logged) {
  if (*logged) return;
  *logged = true;
  Log_Debug("============================");
  Log_Debug("SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback " + std::to_string(callback) +
            ". NSTimer is BLOCKED!");
  Log_Debug("============================");
}

// The four edges count as inside. A point on the border shared by two regions is in both, and the
// region loop in Track_Mouse_Down_Up then settles on the lower index.
bool Inside(const Skin_Rect& r, Skin_Point p) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

}  // namespace

// --- Qt events into the NSView entry points

Skin_Mouse_Event Skinnable_Window_View::Mouse_Event_From_Qt(const QMouseEvent& e) const {
  Skin_Mouse_Event m;
  const QPointF in_Window = mapTo(window(), e.position());
  // Qt measures y down from the top, the skin up from the bottom: in a window 400 high, a Qt y of
  // 30 becomes 370.
  m.location_In_Window = {float(in_Window.x()), float(window()->height() - in_Window.y())};
  m.location_On_Screen = Screen_Point_From_Qt(e.globalPosition());
  const auto mods = e.modifiers();
  if (mods & Qt::ShiftModifier) m.modifier_Flags |= k_Modifier_Shift;
  if (mods & Qt::ControlModifier) m.modifier_Flags |= k_Modifier_Control;
  if (mods & Qt::AltModifier) m.modifier_Flags |= k_Modifier_Option;
  if (mods & Qt::MetaModifier) m.modifier_Flags |= k_Modifier_Command;
  return m;
}

void Skinnable_Window_View::mousePressEvent(QMouseEvent* e) {
  const Skin_Mouse_Event m = Mouse_Event_From_Qt(*e);
  if (e->button() == Qt::RightButton) rightMouseDown(m);
  else if (e->button() == Qt::LeftButton) {
    // Set before mouseDown, so code that runs because of the press already sees the button as
    // down.
    left_Button_Down = true;
    mouseDown(m);
  }
  e->accept();
}

void Skinnable_Window_View::mouseReleaseEvent(QMouseEvent* e) {
  const Skin_Mouse_Event m = Mouse_Event_From_Qt(*e);
  if (e->button() == Qt::RightButton) rightMouseUp(m);
  else if (e->button() == Qt::LeftButton) {
    left_Button_Down = false;
    mouseUp(m);
  }
  e->accept();
}

void Skinnable_Window_View::mouseMoveEvent(QMouseEvent* e) {
  const Skin_Mouse_Event m = Mouse_Event_From_Qt(*e);
  // A move event is not caused by a button, so the set of buttons held is tested here; button()
  // would not name the left one.
  if (e->buttons() & Qt::LeftButton) mouseDragged(m);
  else mouseMoved(m);
  e->accept();
}

void Skinnable_Window_View::enterEvent(QEnterEvent* e) {
  Skin_Mouse_Event m;
  const QPointF in_Window = mapTo(window(), e->position());
  m.location_In_Window = {float(in_Window.x()), float(window()->height() - in_Window.y())};
  m.location_On_Screen = Screen_Point_From_Qt(e->globalPosition());
  mouseEntered(m);
}

void Skinnable_Window_View::leaveEvent(QEvent*) {
  // The view's tracking is by its area: a window of ours shown over it under the pointer (the
  // tooltip) makes the window system report a leave while the mouse is still over the view, and
  // taking that leave would close the tooltip it has just opened.
  const QPointF local = mapFromGlobal(Qt_Point_From_Screen(Current_Mouse_Location_On_Screen()));
  if (rect().contains(local.toPoint())) return;
  // The event is empty since a leave has no useful location; mouseExited supplies a point outside
  // the view itself.
  mouseExited(Skin_Mouse_Event{});
}

void Skinnable_Window_View::Reset_Tracking_Rect_For_Mouse_Tracking(bool) {
  // Qt's enter and leave events cover the view's bounds; nothing else to install.
  tracking_Rect_ID_Needs_Delete = true;
}

// --- the NSView entry points

static Skin_Point View_Point(const Skinnable_Window_View& v, const Skin_Mouse_Event& e) {
  // Example: in a window 600 high, a view 400 high whose top is 50 down has its bottom at 600 -
  // 450 = 150, so a window y of 200 is a view y of 50.
  const QPoint origin = v.mapTo(v.window(), QPoint(0, 0));
  const float window_Height = float(v.window()->height());
  // Window coordinates (origin bottom left) into view coordinates (origin bottom left).
  const float view_Bottom_In_Window = window_Height - float(origin.y() + v.height());
  return {e.location_In_Window.x - float(origin.x()), e.location_In_Window.y - view_Bottom_In_Window};
}

void Skinnable_Window_View::mouseDown(const Skin_Mouse_Event& e) {
  // The event is the better witness: if it carries no Control, a Control still marked as held is
  // cleared, so that a plain click is not taken for a second-button click.
  if (!(e.modifier_Flags & k_Modifier_Control)) Set_Key_Held_Down_Control(false);
  const bool button_2 = Get_Key_Held_Down_Control();
  // Remembered for mouseUp, since Control may be let go before the button. The release must be
  // treated as the same button as its press.
  button_Up_Assuming_Mouse_Button_2 = button_2;
  Track_Mouse_Down_Up(&e, View_Point(*this, e), false, false, false, false, button_2);
}

void Skinnable_Window_View::mouseUp(const Skin_Mouse_Event& e) {
  const bool button_2 = button_Up_Assuming_Mouse_Button_2;
  button_Up_Assuming_Mouse_Button_2 = false;
  Track_Mouse_Down_Up(&e, View_Point(*this, e), false, false, false, true, button_2);
  // Recalculation asked for while the release was handled is done now, so the next event starts
  // with current regions.
  if (recalculate_Hit_Regions_Needed) view_Recalculate_Regions();
}

void Skinnable_Window_View::rightMouseDown(const Skin_Mouse_Event& e) {
  Track_Mouse_Down_Up(&e, View_Point(*this, e), false, false, false, false, true);
}

void Skinnable_Window_View::rightMouseUp(const Skin_Mouse_Event& e) {
  Track_Mouse_Down_Up(&e, View_Point(*this, e), false, false, false, true, true);
}

void Skinnable_Window_View::mouseEntered(const Skin_Mouse_Event& e) {
  Track_Mouse_Down_Up(&e, View_Point(*this, e), true, true, false, false, false);
  // Starts the half-second watchdog that repeats the pointer's location to the view while the
  // pointer stays over the window.
  Start_Mouseover_Timer();
}

void Skinnable_Window_View::mouseExited(const Skin_Mouse_Event& e) {
  // What was entered is left first. The tracking call that follows gets a point outside the
  // bounds, so it enters nothing new.
  Exit_Any_Entered_Objects(&e);
  Track_Mouse_Down_Up(&e, {-1, -1}, true, false, false, false, false);
  Stop_Mouseover_Timer();
}

void Skinnable_Window_View::mouseMoved(const Skin_Mouse_Event& e) {
  if (mouse_Movement_Desired) Mouse_Moved_Actual_Location(View_Point(*this, e), true, true);
  Send_Simulated_Mouse_Moved_To_All_Our_Other_Non_Key_Windows(e.location_On_Screen);
}

bool Skinnable_Window_View::Mouse_Moved_Actual_Location(Skin_Point p, bool, bool) {
  if (!mouse_Movement_Desired) return false;
  if (p.x >= 0 && p.x <= width() && p.y >= 0 && p.y <= height()) {
    // The old item is left before the new point is tracked; otherwise the item under the pointer
    // would be entered while the old one still held the single entered slot.
    Exit_Hover_Object_If_Needed(p, false);
    // No event exists for a simulated or timed move, so null is passed and the hit test uses the
    // view point in place of the window location.
    Track_Mouse_Down_Up(nullptr, p, true, true, true, false, false);
    return true;
  }
  Close_Existing_Tooltip_If_Any(false);
  Exit_Hover_Object_If_Needed(p, true);
  return false;
}

void Skinnable_Window_View::Send_Simulated_Mouse_Moved_To_All_Our_Other_Non_Key_Windows(Skin_Point screen) {
  auto* c = app::Controller_Skin_Window();
  if (!c) return;
  // At most four windows are visited, however many the controller reports.
  const int n = std::min(c->Get_Windows_Tracking_Mice_Total(), 4);
  for (int i = 0; i < n; ++i) {
    QWidget* w = c->Get_Windows_Tracking_Mice_Window(i);
    if (!w || w == window()) continue;
    // The tracked window may be the view itself or may contain it, so both are tried. This view is
    // skipped because it has handled the move already.
    Skinnable_Window_View* view = dynamic_cast<Skinnable_Window_View*>(w);
    if (!view) view = w->findChild<Skinnable_Window_View*>();
    if (!view || view == this) continue;
    const QPointF local = view->mapFromGlobal(Qt_Point_From_Screen(screen));
    // Goes straight to the location method and not through mouseMoved, which would send the move
    // on to the other windows again and bounce it between them without end.
    view->Mouse_Moved_Actual_Location({float(local.x()), float(view->height() - local.y())}, false, false);
  }
}

// --- the core

void Skinnable_Window_View::Track_Mouse_Down_Up(const Skin_Mouse_Event* event, Skin_Point p, bool only_Track,
                                                bool, bool, bool is_Up, bool button_2) {
  // Clicks and plain tracking share this path, told apart by only_Track. Skin items are tried
  // first, then the panel's regions; for a click, the popup menu, window dragging and the clean-up
  // after a release follow.
  Perform_Late_Safety_Initialization_If_Needed();
  if (recalculate_Hit_Regions_Needed) view_Recalculate_Regions();
  const bool click = !only_Track;
  bool redraw = false, taken = false, user_Control = false, title_Drag = false;
  // Done before the hit test, so letting go outside the pressed item, or outside the view, still
  // gives the item its look back.
  if (click && is_Up) Negate_Pressed_State_Out_Of_Bounds_Mouseup();
  const bool in_Bounds = !(p.x < 0 || p.x > width() || p.y < 0 || p.y > height());
  auto* w = Current_Skin_Window();
  if (in_Bounds) {
    view_Recalculate_Regions();
    Item hit;
    if (w) {
      const Skin_Point window_Location = event ? event->location_In_Window : p;
      hit = w->Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order(p, window_Location, click, !click, this);
    }
    if (hit) {
      auto* b = dynamic_cast<Bitmap_Skin_Object*>(hit.get());
      if (click && b) {
        Close_Existing_Tooltip_If_Any(false);
        Item keep = hit;
        mouseDown_Skin_Item_For_Event(*b, is_Up);
        // An item without a target takes the press look but leaves taken false, so the regions
        // beneath it are still tried for the same click.
        if (b->target()) {
          taken = true;
          if (b->action()) {
            // Marks the click as used by a control, which later holds off the popup menu and the
            // window dragging.
            user_Control = true;
            b->Set_Recent_Mouse_Event_Was_Down(!is_Up);
            // A release runs the action. A press runs it as well for items that want both, and the
            // flag set above tells the action which of the two it is.
            if (is_Up || b->Get_Wants_Mouse_Up_And_Down_Timer()) {
              // The action is copied before the call, so it can finish even if it replaces the
              // item's own action.
              auto action = b->action();
              action(b);
            }
          } else if (Skin_Mouse_Event_Target* raw = b->Get_Mouse_Event_Target()) {
            if (is_Up)
              raw->mouseUp(event);
            else
              raw->mouseDown(event);
          }
        }
      } else if (click) {
        Close_Existing_Tooltip_If_Any(false);
      } else if ((b && b->Has_Mouse_Hover_Interaction()) || dynamic_cast<Living_NSView_Object*>(hit.get())) {
        // Still over the item already entered, there is nothing to do. Otherwise the exit call has
        // emptied the slot, and the new item is registered before its hover look and tooltip wait
        // begin.
        bool already = false;
        Exit_Recent_Entered_Object_Except_Active_Self_Object(hit, -1, &already, event);
        if (!already) {
          Register_Entry_Of_Object(hit, -1, false);
          Track_Skin_Item_For_Hover_Event(hit, true, 10);
        }
        taken = true;
      } else if (b) {
        // A bitmap without hover interaction does nothing on a move, but it hides the regions
        // under it from the pointer.
        taken = true;
      }
    }
    if (!taken && !user_Control) {
      // The loop is held by the region count, the fixed maximum and the presence of the array. The
      // first region that contains the point wins, so with overlapping regions the lower index
      // comes first.
      for (std::uint32_t i = 0; i < panel_Items_View_Region_Total && i < k_VIEW_REGIONS_MAXIMUM && panel_Items_Rect;
           ++i) {
        if (!Inside(panel_Items_Rect[i], p)) continue;
        if (click) {
          if (!is_Up) Close_Existing_Tooltip_If_Any(false);
          if (i == Get_Hardwired_Titlebar_Drag_Index()) title_Drag = true;
          redraw = true;
          // A second-button click still counts as taken, but the region's own action is not run;
          // the popup menu below answers it.
          if (!button_2)
            mouseDown_Region_For_Event(event, std::uint16_t(i), Bounds(), p, p, is_Up, &user_Control);
          taken = true;
        } else {
          bool already = false;
          Exit_Recent_Entered_Object_Except_Active_Self_Object(nullptr, int(i), &already, event);
          if (!already) {
            Register_Entry_Of_Object(nullptr, int(i), false);
            Track_Mouse_Region_For_Event(p, std::uint16_t(i), true);
          }
        }
        break;
      }
    }
  }
  (void)title_Drag;
  if (click) {
    bool go_On = true;
    if (button_2) {
      if (user_Control) {
        Log_Debug("(ignore) Control-click or 2nd mouse click avoided popup menu because a positioned control intercepted the click");
      } else if (!is_Drawer_Not_Window) {
        // The menu is reached through a region index, wherever the pointer is. The call may set
        // user_Control, which then ends the handling before the drag part.
        const std::uint32_t menu = Get_Hardwired_Popup_Menu_Index();
        mouseDown_Region_For_Event(event, std::uint16_t(menu), Bounds(), p, p, is_Up, &user_Control);
        taken = true;
      }
    }
    if (user_Control) go_On = false;
    if (go_On) {
      auto* c = app::Controller_Skin_Window();
      const std::uint32_t flags = event ? event->modifier_Flags : 0;
      bool odd_Level = false;
      if (c)
        if (QWidget* cw = c->Get_Current_Window())
          odd_Level = cw->windowFlags() & Qt::WindowStaysOnTopHint;
      // The click goes to the drag region when Option or Shift is held, the window is at mini bar
      // size or it stays on top. A release during a move also goes there, even if the modifier was
      // let go meanwhile. Drawers are left out.
      const bool option_Drag = !is_Drawer_Not_Window &&
                               ((is_Up && is_Dragging_Window_Now) || (flags & (k_Modifier_Option | k_Modifier_Shift)) ||
                                (c && c->Is_Window_Mini_Bar_Size()) || odd_Level);
      if (option_Drag) {
        const std::uint32_t drag = Get_Hardwired_Option_Key_Drag_Index();
        mouseDown_Region_For_Event(event, std::uint16_t(drag), Bounds(), p, p, is_Up, &user_Control);
        redraw = true;
      } else if (!taken && Determine_Window_Dragging_Or_Resizing()) {
        if (!is_Up) {
          Redraw_Region_If(redraw);
          return;
        }
        Stop_Self_Window_Drag_Resize();
        Stop_Self_Window_Drag();
      }
    }
    if (is_Up) {
      // The button may come up far from the region it went down on, so the whole table is searched
      // for pressed states and not just the region under the pointer.
      for (std::uint32_t i = 0; i < panel_Items_View_Region_Total && i < k_VIEW_REGIONS_MAXIMUM && panel_Items_States;
           ++i)
        if (panel_Items_States[i] == 1) {
          panel_Items_States[i] = 0;
          redraw = true;
        }
      // Ending the press also ends the wait for press-and-hold; otherwise a short click could
      // still set off the held action later.
      Cancel_Any_Open_Mouse_Press_Timers();
    }
  }
  Redraw_Region_If(redraw);
}

void Skinnable_Window_View::mouseDown_Skin_Item_For_Event(Bitmap_Skin_Object& b, bool is_Up) {
  if (!is_Up) {
    // The hover look is taken back before the press state is asked for, so the press starts from
    // the state the item had before the pointer came. The relatives must be restored before their
    // record is reset, because that call reads it.
    if (previous_State_Enum_Before_Hover_Valid) {
      if (auto* h = dynamic_cast<Bitmap_Skin_Object*>(previous_Skin_Object_Hovering.get())) {
        Item keep = previous_Skin_Object_Hovering;
        h->Set_Item_State_Via_Enum_With_Redraw(previous_State_Enum_Before_Hover, this);
        Set_Hover_Of_Related_Grouped_Keys(*h, false);
      }
      previous_State_Enum_Before_Hover_Valid = false;
      previous_Skin_Object_Hovering.reset();
      currently_Hovering_Grouped_Relatives_States.reset();
    }
    std::uint32_t before = 0, pressed = 0;
    if (b.Get_Item_State_For_Mouse_Press(this, &before, &pressed)) {
      previous_State_Enum_Before_Press = before;
      new_Mouse_Press_State_Enum = pressed;
      previous_State_Enum_Before_Press_Valid = true;
      auto* w = Current_Skin_Window();
      // The shared pointer is found by searching the window's items for this address. An item not
      // in that list leaves it empty, and the release then clears the record without changing a
      // look.
      previous_Skin_Object_Pressing.reset();
      if (w)
        for (const auto& item : w->Get_Window_Hit_Region_Items())
          if (item.get() == &b) previous_Skin_Object_Pressing = item;
      b.Set_Item_State_Via_Enum_With_Redraw(pressed, this);
    }
  } else if (previous_State_Enum_Before_Press_Valid) {
    Negate_Pressed_State_Out_Of_Bounds_Mouseup();
  }
}

void Skinnable_Window_View::Negate_Pressed_State_Out_Of_Bounds_Mouseup() {
  if (!previous_State_Enum_Before_Press_Valid) return;
  // The copy keeps the item alive after the members are cleared. They are cleared first so that a
  // call coming back here while the state is set finds no press and returns.
  Item keep = previous_Skin_Object_Pressing;
  previous_State_Enum_Before_Press_Valid = false;
  previous_Skin_Object_Pressing.reset();
  if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(keep.get()))
    b->Set_Item_State_Via_Enum_With_Redraw(previous_State_Enum_Before_Press, this);
}

// --- entries

void Skinnable_Window_View::Register_Entry_Of_Object(const Item& item, int region, bool direct) {
  if (object_Currently_Set_Entered &&
      ((item && item == optional_Current_Skin_Object) || (!item && region >= 0 && region == optional_Current_Region)))
    Log_Debug("Register_Entry_Of_Object : Redundant setting! Already active! Bug. ");
  object_Currently_Set_Entered = true;
  object_Currently_Set_Entered_Uses_Direct_Event = direct;
  optional_Current_Skin_Object = item;
  // Either an item or a region is entered, not both. The exit methods look at the item first and
  // turn to the region when there is none.
  optional_Current_Region = item ? -1 : region;
}

void Skinnable_Window_View::De_Register_Entry_Of_Object() {
  object_Currently_Set_Entered = false;
  object_Currently_Set_Entered_Uses_Direct_Event = false;
  optional_Current_Skin_Object.reset();
  optional_Current_Region = -1;
  // Leaving also ends the tooltip wait, so the tip of an item the pointer has left does not open.
  Stop_Shared_Tooltip_Timer(false);
}

void Skinnable_Window_View::Exit_Any_Entered_Objects(const Skin_Mouse_Event* event) {
  bool already = false;
  // A null item with region -1 matches no entry, so nothing is spared as still active. The two
  // calls below also tidy up when nothing had been entered.
  Exit_Recent_Entered_Object_Except_Active_Self_Object(nullptr, -1, &already, event);
  Close_Existing_Tooltip_If_Any(false);
  De_Register_Entry_Of_Object();
}

void Skinnable_Window_View::Exit_Recent_Entered_Object_Except_Active_Self_Object(const Item& item, int region,
                                                                                 bool* self_Active,
                                                                                 const Skin_Mouse_Event* event) {
  if (self_Active) *self_Active = false;
  // Moving from a pressed item to something else drops the pressed look at once. This comes before
  // the test for an entered object, so it works without one.
  if (previous_State_Enum_Before_Press_Valid && previous_Skin_Object_Pressing != item) Negate_Pressed_State_Out_Of_Bounds_Mouseup();
  if (!object_Currently_Set_Entered) return;
  if ((item && item == optional_Current_Skin_Object) ||
      (!item && region != -1 && region == optional_Current_Region && !optional_Current_Skin_Object)) {
    if (self_Active) *self_Active = true;
    return;
  }
  // Copied because the entry is cleared at the end, while the exit calls in between still use the
  // item.
  Item entered = optional_Current_Skin_Object;
  if (entered) {
    auto* b = dynamic_cast<Bitmap_Skin_Object*>(entered.get());
    if (b && object_Currently_Set_Entered_Uses_Direct_Event) {
      // With direct events, a target that has an action gets the hover look removed, while a
      // target without one is told of the exit by a mouse event.
      if (b->target() && b->action()) {
        if (b->Has_Mouse_Hover_Interaction()) Track_Skin_Item_For_Hover_Event(entered, false, 20);
      } else if (b->target()) {
        if (!event) Log_Debug("********* PROGRAMMER ERROR***** need to implement event construction for mac_Event_Settable_Target!");
        if (Skin_Mouse_Event_Target* raw = b->Get_Mouse_Event_Target()) raw->mouseExited(event);
      }
    } else if ((b && b->Has_Mouse_Hover_Interaction()) || dynamic_cast<Living_NSView_Object*>(entered.get())) {
      Track_Skin_Item_For_Hover_Event(entered, false, 30);
    }
  } else if (optional_Current_Region >= 0) {
    // The point (-1, -1) lies in no valid place of the view, which suits an exit that has no
    // location of its own.
    Track_Mouse_Region_For_Event({-1, -1}, std::uint16_t(optional_Current_Region), false);
  }
  Close_Existing_Tooltip_If_Any(false);
  De_Register_Entry_Of_Object();
}

void Skinnable_Window_View::Exit_Hover_Object_If_Needed(Skin_Point p, bool outside) {
  if (!object_Currently_Set_Entered) return;
  if (Item entered = optional_Current_Skin_Object) {
    auto* b = dynamic_cast<Bitmap_Skin_Object*>(entered.get());
    if (!outside) {
      // Still inside the item, the entry and its running tooltip wait are kept; without this,
      // small moves within one item would start the hover afresh each time.
      if (entered->Detect_Point_Inside_Item(p)) return;
      if (b && !b->Has_Mouse_Hover_Interaction() && !object_Currently_Set_Entered_Uses_Direct_Event) return;
    }
    if (!(b && object_Currently_Set_Entered_Uses_Direct_Event) ||
        (b->target() && b->action() && b->Has_Mouse_Hover_Interaction()))
      Track_Skin_Item_For_Hover_Event(entered, false, 40);
    Close_Existing_Tooltip_If_Any(false);
    De_Register_Entry_Of_Object();
    return;
  }
  if (optional_Current_Region >= 0) {
    if (!outside) {
      if (Detect_Point_Inside_Region_Item(p, optional_Current_Region)) return;
      Track_Mouse_Region_For_Event(p, std::uint16_t(optional_Current_Region), false);
    }
    Close_Existing_Tooltip_If_Any(false);
    De_Register_Entry_Of_Object();
  }
}

bool Skinnable_Window_View::Detect_Point_Inside_Region_Item(Skin_Point p, int region) const {
  // The checks come before the array is read, and a missing array or an index out of range simply
  // counts as not inside.
  if (region < 0 || std::uint32_t(region) >= panel_Items_View_Region_Total || !panel_Items_Rect) return false;
  return Inside(panel_Items_Rect[region], p);
}

// --- hover

void Skinnable_Window_View::Track_Skin_Item_For_Hover_Event(const Item& item, bool entered, std::uint32_t) {
  if (++hover_Event_Debug_Warnings > 30) hover_Event_Debug_Warnings = 0;
  if (entered) {
    // Started before the bitmap test, so an embedded view object gets its tooltip although it has
    // no hover look to change.
    Start_Shared_Tooltip_Timer();
    auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get());
    if (!b) return;
    std::uint32_t before = 0, hover = 0;
    if (b->Get_Item_State_For_Hover_Enter(this, &before, &hover)) {
      previous_State_Enum_Before_Hover = before;
      new_Mouse_Hover_State_Enum = hover;
      previous_State_Enum_Before_Hover_Valid = true;
      // The hover is recorded even if the window is inactive and the look below stays unchanged.
      // Leaving then sets the item to the state it had on entry.
      previous_Skin_Object_Hovering = item;
      QWidget* win = window();
      const bool inactive = win && !win->isActiveWindow() && !win->parentWidget();
      // A view shown as its own window (tools, tests) counts as being in the key window.
      if (!inactive || win == this) {
        b->Set_Item_State_Via_Enum_With_Redraw(hover, this);
        Set_Hover_Of_Related_Grouped_Keys(*b, true);
      }
    }
    return;
  }
  if (!previous_State_Enum_Before_Hover_Valid) return;
  // The item to restore comes from the record, not from the argument, so the one whose look was
  // changed is the one put right.
  Item keep = previous_Skin_Object_Hovering;
  previous_State_Enum_Before_Hover_Valid = false;
  previous_Skin_Object_Hovering.reset();
  if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(keep.get())) {
    b->Set_Item_State_Via_Enum_With_Unhide_Redraw(previous_State_Enum_Before_Hover, this, false);
    Set_Hover_Of_Related_Grouped_Keys(*b, false);
  }
  // Emptied after the call above, which needs the record to give the relatives their old states.
  currently_Hovering_Grouped_Relatives_States.reset();
}

void Skinnable_Window_View::Set_Hover_Of_Related_Grouped_Keys(Bitmap_Skin_Object& item, bool enter) {
  if (item.Get_Hover_Together_Key_Collection().empty()) return;
  if (enter) {
    // A new hover begins with an empty record. It will hold the relatives whose state is changed
    // below, each with its earlier state, so hidden or missing ones are not touched on leaving.
    currently_Hovering_Grouped_Relatives_States.emplace();
    for (const auto& key : item.Get_Hover_Together_Key_Collection()) {
      Item other = Get_Item_Item_Via_Key(key);
      auto* b = dynamic_cast<Bitmap_Skin_Object*>(other.get());
      if (!b || !Skin_Host_View::Is_Visible_Image_In_Panel(*b)) continue;
      std::uint32_t before = 0, hover = 0;
      if (!b->Get_Item_State_For_Hover_Enter(this, &before, &hover)) continue;
      (*currently_Hovering_Grouped_Relatives_States)[key] = {before, other};
      b->Set_Item_State_Via_Enum_With_Redraw(hover, this);
    }
    return;
  }
  // Without a record from an enter there is nothing to give back, which also covers a leave that
  // comes twice.
  if (!currently_Hovering_Grouped_Relatives_States) return;
  for (auto& [key, record] : *currently_Hovering_Grouped_Relatives_States)
    if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(record.bitmap.get())) b->Set_Item_State_Via_Enum_With_Redraw(record.value, this);
}

bool Skinnable_Window_View::Is_Hover_Group_Member_Avoid_State_Change(Skin_Item_Protocol* item, std::uint32_t s) const {
  if (!previous_State_Enum_Before_Hover_Valid || !dynamic_cast<Bitmap_Skin_Object*>(item) ||
      !currently_Hovering_Grouped_Relatives_States)
    return false;
  // True when s is the very state that leaving will give this relative back.
  for (const auto& [key, record] : *currently_Hovering_Grouped_Relatives_States)
    if (record.bitmap.get() == item && record.value == s) return true;
  return false;
}

void Skinnable_Window_View::Negate_Hover_Or_Press_State_Forcefully(Bitmap_Skin_Object& item, std::uint32_t s,
                                                                   bool* futile) {
  if (futile) *futile = false;
  // Hover and press are tested separately, and either one may mark the change as futile.
  Negate_Hover_State_Forcefully_Due_To_External_State_Set(item, s, futile);
  Negate_Pressed_State_Forcefully_Due_To_External_State_Set(item, s, futile);
}

void Skinnable_Window_View::Negate_Hover_State_Forcefully_Due_To_External_State_Set(Bitmap_Skin_Object& item,
                                                                                   std::uint32_t s, bool* futile) {
  if (!previous_State_Enum_Before_Hover_Valid || previous_Skin_Object_Hovering.get() != &item) return;
  // With state 2 saved before the hover, setting 2 from outside is futile, as leaving restores 2
  // in the end. Setting 5 drops the record instead, so leaving does not put the old 2 over it.
  if (s == previous_State_Enum_Before_Hover) {
    if (futile) *futile = true;
    return;
  }
  previous_State_Enum_Before_Hover_Valid = false;
  previous_Skin_Object_Hovering.reset();
  currently_Hovering_Grouped_Relatives_States.reset();
}

void Skinnable_Window_View::Negate_Pressed_State_Forcefully_Due_To_External_State_Set(Bitmap_Skin_Object& item,
                                                                                     std::uint32_t s, bool* futile) {
  if (!previous_State_Enum_Before_Press_Valid || previous_Skin_Object_Pressing.get() != &item) return;
  // The same rule for a press: a request for the state the release will restore is futile, and
  // another state forgets the press, so the release leaves it standing.
  if (s == previous_State_Enum_Before_Press) {
    if (futile) *futile = true;
    return;
  }
  previous_State_Enum_Before_Press_Valid = false;
  previous_Skin_Object_Pressing.reset();
}

void Skinnable_Window_View::Perform_windowDidResignKey() {
  // An item entered through direct events is kept here when the window loses key state; other
  // entries are left and their tooltip closed.
  if (optional_Current_Skin_Object && object_Currently_Set_Entered_Uses_Direct_Event) return;
  Exit_Any_Entered_Objects();
}

// --- watchdogs

Skin_Point Skinnable_Window_View::Current_Mouse_Location_On_Screen() const { return Screen_Point_From_Qt(QCursor::pos()); }

bool Skinnable_Window_View::Window_Under_Pointer(Skin_Point p) const {
  // The window system answers for the point, with the windows stacked as the user sees them: a
  // window of another program, or a dialog, over ours hides it there. Our own tooltip lets the
  // pointer through.
  const QWindow* top = QGuiApplication::topLevelAt(Qt_Point_From_Screen(p).toPoint());
  if (!top) return false;
  // The tooltip may lie under the pointer; counting it as this window keeps it from being closed
  // for covering the view it belongs to.
  if (current_Tooltip_Window && top == current_Tooltip_Window->windowHandle()) return true;
  return top == window()->windowHandle();
}

Skin_Rect Skinnable_Window_View::Window_Frame_On_Screen() const {
  const QWidget* w = window();
  return Screen_Rect_From_Qt(QRectF(w->geometry()));
}

void Skinnable_Window_View::Start_Mouseover_Timer() {
  // The flag keeps repeated enter events from adding more timers.
  if (mouseover_Timer_Started) return;
  mouseover_Timer_Started = true;
  // The guarded pointer turns null when the view is destroyed, so a tick that comes later returns
  // without touching it.
  QPointer<Skinnable_Window_View> self(this);
  mouseover_Timer = fnd::RunLoop::main().scheduleTimer(
      0.5, true,
      [self](fnd::Timer&) {
        if (!self) return;
        if (g_Marker_Callback_4 == kCallback_Running) {
          Log_Blocked(4, &g_Logged_Callback_4);
          return;
        }
        g_Marker_Callback_4 = kCallback_Running;
        const Skin_Point screen = self->Current_Mouse_Location_On_Screen();
        const Skin_Rect frame = self->Window_Frame_On_Screen();
        const QPointF local = self->mapFromGlobal(Qt_Point_From_Screen(screen));
        // The pointer must be within the frame with this window on top. The tick then acts as a
        // move, so items that changed under a resting pointer are noticed within half a second.
        if (Inside(frame, screen) && self->Window_Under_Pointer(screen)) self->Perform_Mouseover_Periodic_Tasks({float(local.x()), float(self->height() - local.y())});
        g_Marker_Callback_4 = kCallback_Done;
      },
      fnd::ModeSet::DefaultAndModal());
}

void Skinnable_Window_View::Stop_Mouseover_Timer() {
  if (mouseover_Timer) mouseover_Timer->invalidate();
  mouseover_Timer.reset();
  mouseover_Timer_Started = false;
}

void Skinnable_Window_View::Perform_Mouseover_Periodic_Tasks(Skin_Point p) { Mouse_Moved_Actual_Location(p, false, false); }

void Skinnable_Window_View::Start_Mousepress_Timer(std::function<void(void*)> action, const Item& item) {
  // One hold is timed at once: a new one cancels the one before it.
  Stop_Mousepress_Timer();
  mousepress_Timer_Selector = std::move(action);
  mousepress_Timer_Optional_Skin_Item = item;
  mousepress_Timer_Started = true;
  QPointer<Skinnable_Window_View> self(this);
  mousepress_Timer = fnd::RunLoop::main().performAfterDelay(
      1.4,
      [self] {
        if (!self) return;
        // Action and item are moved out and the members reset before the action runs. The action
        // may then start a new hold timer, and nothing afterwards wipes that timer's state.
        auto action = std::move(self->mousepress_Timer_Selector);
        Item item = std::move(self->mousepress_Timer_Optional_Skin_Item);
        self->mousepress_Timer_Selector = nullptr;
        self->mousepress_Timer_Started = false;
        self->mousepress_Timer.reset();
        if (!action) return;
        // Set before the call, so the action can tell a hold from an ordinary click.
        if (auto* b = dynamic_cast<Bitmap_Skin_Object*>(item.get())) b->Set_Recent_Mouse_Down_Timer_Triggered(true);
        action(item.get());
      },
      fnd::Mode::Default());
}

void Skinnable_Window_View::Stop_Mousepress_Timer() {
  // Does nothing once the timer has fired, as the callback clears this flag itself.
  if (!mousepress_Timer_Started) return;
  if (mousepress_Timer) mousepress_Timer->invalidate();
  mousepress_Timer.reset();
  mousepress_Timer_Started = false;
  mousepress_Timer_Selector = nullptr;
  mousepress_Timer_Optional_Skin_Item.reset();
}

// --- tooltips

void Skinnable_Window_View::Start_Shared_Tooltip_Timer() {
  // A new hover restarts the wait, also when the timer is already ticking and is reused.
  start_Tooltip_Hover_Date = fnd::RunLoop::main().now();
  if (over_Tooltip_Timer_Started && hover_Tooltip_Timer && hover_Tooltip_Timer->isValid()) return;
  over_Tooltip_Timer_Started = true;
  if (hover_Tooltip_Timer && hover_Tooltip_Timer->isValid()) return;
  QPointer<Skinnable_Window_View> self(this);
  hover_Tooltip_Timer = fnd::RunLoop::main().scheduleTimer(
      0.25, true,
      [self](fnd::Timer&) {
        if (!self) return;
        if (g_Marker_Callback_5 == kCallback_Running) {
          Log_Blocked(5, &g_Logged_Callback_5);
          return;
        }
        g_Marker_Callback_5 = kCallback_Running;
        self->Perform_Tooltip_Periodic_Tasks();
        g_Marker_Callback_5 = kCallback_Done;
      },
      fnd::ModeSet::DefaultAndModal());
}

void Skinnable_Window_View::Stop_Shared_Tooltip_Timer(bool keep) {
  over_Tooltip_Timer_Started = false;
  // With keep set, the wait ends but the timer goes on ticking. An open tooltip needs that, since
  // its time limit is checked on the same ticks.
  if (keep) return;
  if (hover_Tooltip_Timer) hover_Tooltip_Timer->invalidate();
  hover_Tooltip_Timer.reset();
}

void Skinnable_Window_View::Perform_Tooltip_Periodic_Tasks() {
  // Outside the window, or where another window covers it, no tooltip of ours shows.
  const Skin_Point mouse = Current_Mouse_Location_On_Screen();
  const bool over_Window = Inside(Window_Frame_On_Screen(), mouse) && Window_Under_Pointer(mouse);
  // This also stops the timer. The window is gone by the time the limit is checked below, so that
  // check returns at once.
  if (current_Tooltip_Window && !over_Window) Inform_Mouse_Definitely_Outside_Window();
  if (over_Window) Check_Shared_Tooltip_Timer_And_Reveal_Tooltip();
  Check_If_Tooltips_Had_Timeout_And_Close();
}

void Skinnable_Window_View::Inform_Mouse_Definitely_Outside_Window() { Close_Existing_Tooltip_If_Any(false); }

void Skinnable_Window_View::Check_Shared_Tooltip_Timer_And_Reveal_Tooltip() {
  if (!object_Currently_Set_Entered || !over_Tooltip_Timer_Started || !start_Tooltip_Hover_Date) return;
  const double since = fnd::RunLoop::main().now().since(*start_Tooltip_Hover_Date);
  // The 0.02 allows for early ticks. At four ticks a second, one at 0.99 passes and need not wait
  // for the next at about 1.24. While the window is dragged or resized the wait simply goes on.
  if (since + 0.02 < 1.0 || Determine_Window_Dragging_Or_Resizing()) return;
  // Cleared so that one hover opens one tooltip; a later tick finds the flag down and returns.
  over_Tooltip_Timer_Started = false;
  Reveal_Tooltip_For_Current_Item();
}

void Skinnable_Window_View::Reveal_Tooltip_For_Current_Item() {
  std::optional<std::string> text;
  if (Item item = optional_Current_Skin_Object) {
    if (dynamic_cast<Bitmap_Skin_Object*>(item.get()) || dynamic_cast<Living_NSView_Object*>(item.get())) {
      // The timer is kept, because the tooltip about to open relies on it for its time limit.
      Close_Existing_Tooltip_If_Any(true);
      text = item->Reveal_Tooltip(this);
    }
  } else if (optional_Current_Region >= 0) {
    text = Reveal_Tooltip_For_Region(std::uint16_t(optional_Current_Region));
  }
  if (!text) return;
  current_Tooltip_Str = text;
  Reveal_New_Tooltip();
}

Skin_Point Skinnable_Window_View::Get_Center_Of_Selected_Object() {
  if (Item item = optional_Current_Skin_Object)
    if (dynamic_cast<Bitmap_Skin_Object*>(item.get()) || dynamic_cast<Living_NSView_Object*>(item.get()))
      return item->Get_Current_Center_In_View(this);
  // A region has no centre to ask for, so its tooltip is attached to this fixed point of the view.
  return {50.0f, 50.0f};
}

Tooltips_Display* Skinnable_Window_View::Get_Current_Tooltip_Window() const { return current_Tooltip_Window.data(); }

void Skinnable_Window_View::Reveal_New_Tooltip() {
  if (!current_Tooltip_Str || current_Tooltip_Str->empty() || current_Tooltip_Window) return;
  QWidget* win = window();
  // Noted before the tooltip is shown, so that activation can be given back to the window at the
  // end if it had it.
  const bool was_Active = win && win->isActiveWindow();
  const Skin_Point center = Get_Center_Of_Selected_Object();
  if (current_Tooltip_View) {
    Log_Debug("Reveal_New_Tooltip : Programmer mistake : Potential memory leak avoided. (current_Tooltip_View)");
    delete current_Tooltip_View.data();
  }
  QWidget* view = nullptr;
  current_Tooltip_Window_Is_Algorithmic = false;
  // Searching backwards from position 0 can match just at the start, so this is a prefix test.
  // Such text names a view the controller loads; other text is drawn in a label.
  if (current_Tooltip_Str->rfind("$$", 0) == 0) {
    if (auto* c = app::Controller_Skin_Window()) view = c->Load_Skinned_Tooltip_View(*current_Tooltip_Str);
    current_Tooltip_Window_Is_Algorithmic = true;
  } else {
    auto* label = new QLabel();
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet("QLabel { color: black; background: transparent; }");
    if (!cached_Tooltip_Font_Size) cached_Tooltip_Font_Size = Tooltips_Display::Calculate_Point_Size_For_Zoomable_Tooltip_Font();
    QFont font("Helvetica");
    font.setPointSizeF(*cached_Tooltip_Font_Size);
    label->setFont(font);
    std::string shown = *current_Tooltip_Str;
    // The change is for display. current_Tooltip_Str keeps the first wording, and that is what
    // closeTooltip receives later.
    if (shown == "Manage your Tarvel Account") shown = "Manage Your Tarvel Account & Check Usage";
    label->setText(QString::fromStdString(shown));
    label->adjustSize();
    view = label;
  }
  if (!view) return;
  // Recorded before the tooltip window is made. If that fails, the view is still known and the
  // next close deletes it.
  current_Tooltip_View = view;
  start_Tooltip_Popup_Date = fnd::RunLoop::main().now();
  // The attachment point in the window's coordinates (origin bottom left).
  const QPoint origin = mapTo(win, QPoint(0, 0));
  const float bottom = float(win->height() - (origin.y() + height()));
  // With the view's bottom 150 above the window's, a centre at y 80 in the view lies at 230 in the
  // window.
  const Skin_Point in_Window{center.x + float(origin.x()), center.y + bottom};
  Tooltips_Display* t = Tooltips_Display::Init_Tooltip_Using_View(view, in_Window, win, Tooltips_Display::kSide_Automatic, 0);
  if (!t) return;
  t->Set_Border_Color(Qt::black);
  t->setBackgroundColor(QColor::fromRgbF(1.0, 1.0, 0.0, 0.75));
  current_Tooltip_Window = t;
  t->show();
  t->raise();
  if (was_Active) win->activateWindow();
}

void Skinnable_Window_View::Check_If_Tooltips_Had_Timeout_And_Close() {
  if (!current_Tooltip_Window || !start_Tooltip_Popup_Date) return;
  const double since = fnd::RunLoop::main().now().since(*start_Tooltip_Popup_Date);
  // Plain text closes after 6 seconds, a loaded view after 18, with the same 0.02 of slack for
  // early ticks. The wait flag stays down, so the tip does not come back until something is
  // hovered anew.
  if (since + 0.02 >= (current_Tooltip_Window_Is_Algorithmic ? 18.0 : 6.0)) Close_Existing_Tooltip_If_Any(true);
}

void Skinnable_Window_View::Close_Existing_Tooltip_If_Any(bool keep_Timer) {
  Stop_Shared_Tooltip_Timer(keep_Timer);
  if (current_Tooltip_Window) {
    Tooltips_Display* t = current_Tooltip_Window.data();
    // The member is cleared before hiding, so a call made by events during the hide finds no
    // window and cannot delete it twice.
    current_Tooltip_Window = nullptr;
    t->hide();
    // The view is the window's child; take it out before the window goes.
    if (current_Tooltip_View && current_Tooltip_View->parent() == t) current_Tooltip_View->setParent(nullptr);
    delete t;
  }
  if (current_Tooltip_View) {
    // The controller is told while the view and its text still exist; the text is reset last for
    // that reason. Having been taken out of the window above, the view is deleted by hand.
    if (auto* c = app::Controller_Skin_Window()) c->closeTooltip(current_Tooltip_Str.value_or(""));
    delete current_Tooltip_View.data();
    current_Tooltip_View = nullptr;
  }
  current_Tooltip_Str.reset();
}

}  // namespace skin
