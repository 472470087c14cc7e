/*
 * Builds a skin panel, places it against another panel, and drives a place-holder view for it.
 * Initialization normalizes the alignment words and the rect. Alignment then compares the panel's
 * rect as built with its reference's current rect, and the resulting offset goes through one
 * general move that shifts the panel and the items inside it. Attaching comes afterwards: the
 * first call creates the view and later calls give it its frame. The attached and blocked flags
 * decide which of these view calls take effect.
 */
#include "skin/Slider_Skin_Object.h"

#include <cmath>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skin_Host_View.h"
#include "skin/Skin_Log.h"
#include "skin/Slider_Skin_View.h"
#include "skin/Text_Skin_Object.h"

namespace skin {

// Gives null when there is no app delegate, so callers must test the result. The constructor is
// private, which rules out std::make_shared here.
std::shared_ptr<Slider_Skin_Object> Slider_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Slider_Skin_Object>(new Slider_Skin_Object());
}

bool Slider_Skin_Object::Initialize_Slider_Skin_Object(const Init& init) {
  alignment = init.alignment;
  // Empty attributes become none, so the later tests for a missing word need only check the
  // optional.
  for (auto* s : {&alignment.xml_Refidstart, &alignment.xml_Ref_x_alignstart, &alignment.xml_Ref_y_alignstart,
                  &alignment.xml_Ref_x_basestart, &alignment.xml_Ref_y_basestart, &alignment.xml_x_basestart,
                  &alignment.xml_y_basestart})
    if (*s && (*s)->empty()) s->reset();
  alignment.initialized = true;
  alignment.is_Aligned_To_Others =
      alignment.xml_Refidstart && !fnd::equalsIgnoringCase(*alignment.xml_Refidstart, "NONE");
  // A panel with no reference counts as placed at once, otherwise panels aligned to it would be
  // told to wait.
  if (!alignment.is_Aligned_To_Others) panel_Already_Moved = true;
  Skin_Rect r = init.location_Rect;
  // Zero width means the rect gives a centre: x 100, width 0 becomes x 85, width 30. Height is
  // handled separately below, so a rect may be widened in one direction only.
  if (r.width == 0) {
    r.width = 30, r.x -= 15;
    raw_Initial_Location_Rect_Was_Zero_Width = true;
  }
  if (r.height == 0) r.height = 30, r.y -= 15;
  if (!Initialize_Region(init.id, init.detailed_Xml, r, init.draw_Z_Order, init.red, init.green, init.blue,
                         init.window_Skin_Theme, init.window_Skin_Mode_Size, true))
    return false;
  // Kept after the widening and left alone by later moves, because alignment measures from the
  // panel as built.
  raw_Initial_Location_Rect = r;
  extended_Panel_Rect = init.extended_Rect;
  origin_Panel_Rect = init.origin_Rect;
  attached_Items_List = init.attached_Items;
  return true;
}

}  // namespace skin

namespace skin {
namespace {
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
float Round_Half_Away(float v) { return std::round(v); }
Skin_Rect Rounded(Skin_Rect r) {
  return {Round_Half_Away(r.x), Round_Half_Away(r.y), Round_Half_Away(r.width), Round_Half_Away(r.height)};
}
}  // namespace

Slider_Skin_Object::~Slider_Skin_Object() { Release_Slider_Skin_Object(); }

Slider_Skin_View* Slider_Skin_Object::Get_Os_View() const { return os_View.data(); }

void Slider_Skin_Object::Release_Slider_Skin_Object() {
  // The QPointer turns null if a Qt parent has already destroyed the view, which prevents a second
  // delete.
  if (os_View) delete os_View.data();
  os_View.clear();
}

// Clearing the attached flag makes the next attach call build a new view, and clearing the block
// lets that call through after a forced detach.
void Slider_Skin_Object::Release_Visible_Slider_Skin_Object() {
  if (!is_This_View_Already_Attached) return;
  Release_Slider_Skin_Object();
  is_This_View_Already_Attached = false;
  view_Is_Actively_Blocked_For_Delete_Soon = false;
  is_Invisible = false;
}

void Slider_Skin_Object::Apply_Os_View_Frame(Skin_Rect frame) {
  // The frame is remembered even when there is no view to apply it to, since the attach call
  // compares against it.
  os_View_Frame = frame;
  if (!os_View || !attached_View) return;
  os_View->setGeometry(attached_View->To_Widget_Rect(frame).toRect());
}

void Slider_Skin_Object::Attach_Slider_Skin_Object_And_Redraw_If_Needed(Skin_Rect r, Skin_Host_View* v) {
  ++debug_Counter_Renders;
  // Set by the forced detach; until it is cleared, attach calls only raise the render counter.
  if (view_Is_Actively_Blocked_For_Delete_Soon) return;
  is_Invisible_Contents = false;
  if (!is_This_View_Already_Attached) {
    attached_View = v;
    os_View = new Slider_Skin_View({r.x, r.y}, v ? v->Subview_Container() : nullptr);
    if (!os_View) {
      Log_Debug("Slider_Skin_Object : Error creating Webview object : initWithFrame");
      return;
    }
    // The 1 x 1 frame goes into os_View_Frame while cached_Frame_Rect gets the full rect. The next
    // call with the same rect therefore sees a difference and applies the real size.
    Apply_Os_View_Frame({r.x, r.y, 1, 1});
    cached_Frame_Rect = r;
    is_This_View_Already_Attached = true;
    if (!v) Log_Debug("Attach_Url_And_Redraw_If_Needed : owning_View was nil! too early attach");
    is_Invisible = false;
    return;
  }
  const bool wasInvisible = is_Invisible;
  // Compares the unrounded rect with the frame last applied. A hidden offset also shows up as a
  // difference, so attaching again brings the view back to its rect.
  if (!(os_View_Frame == r)) {
    Skin_Rect rounded = Rounded(r);
    Apply_Os_View_Frame(rounded);
    cached_Frame_Rect = rounded;
    is_Invisible = false;
    if (!v) Log_Debug("Attach_Url_And_Redraw_If_Needed : owning_View was nil! bad invocation");
  } else if (!v && wasInvisible) {
    Log_Debug("Attach_Url_And_Redraw_If_Needed : owning_View was nil! bad invocation");
  }
}

void Slider_Skin_Object::Force_Detach_Window_Item_From_Any_View() {
  if (!is_This_View_Already_Attached || !os_View) return;
  // The view is only unparented, not deleted, and the attached flag stays set so that the visible
  // release can still delete it and lift the block.
  view_Is_Actively_Blocked_For_Delete_Soon = true;
  os_View->setParent(nullptr);
}

void Slider_Skin_Object::Set_Hidden_Item_Offset_For_Attached_Items(bool hide) {
  if (!is_This_View_Already_Attached || !os_View) return;
  // The place-holder never shows: hiding and showing move it only.
  Skin_Rect f = cached_Frame_Rect;
  // The offset starts from the cached rect, which is not changed here, so hiding twice does not
  // shift twice and showing restores the exact frame.
  if (hide) f.y -= kHidden_Offscreen_Pixels;
  Apply_Os_View_Frame(f);
}

void Slider_Skin_Object::Force_Update_Of_Visible_Window_Item() {
  if (is_This_View_Already_Attached && os_View && !is_Invisible) os_View->update();
}

void Slider_Skin_Object::Set_Resized_Location_Rect(Skin_Rect rect, int caller) {
  // The region takes the new rect even when no view is attached; the view follows only while
  // attached and visible.
  if (region) region->Set_Resized_Location_Rect(rect, caller);
  if (is_This_View_Already_Attached && os_View && !is_Invisible) {
    Apply_Os_View_Frame(rect);
    cached_Frame_Rect = rect;
  }
}

bool Slider_Skin_Object::Determine_X_Is_Leftside(const std::optional<std::string>& word) {
  if (!word || fnd::equalsIgnoringCase(*word, "left")) return true;
  if (fnd::equalsIgnoringCase(*word, "right")) return false;
  Log_Debug(
      fnd::substitute("XML Error : the gui lacks a definite setting for left or right. %@ wants undefined value %@ !",
                      Get_Id_Name_Str(), *word));
  // An unknown word thus selects the right edge, unlike a missing one, which selects the left.
  return false;
}

bool Slider_Skin_Object::Determine_Y_Is_Topside(const std::optional<std::string>& word) {
  if (!word || fnd::equalsIgnoringCase(*word, "top")) return true;
  if (fnd::equalsIgnoringCase(*word, "bottom")) return false;
  Log_Debug(
      fnd::substitute("XML Error : the gui lacks a definite setting for top or bottom. %@ wants undefined value %@ !",
                      Get_Id_Name_Str(), *word));
  return false;
}

// Finds the reference by id, computes the corner offset and moves once. A false result with
// must_Wait set means the call can be repeated after the reference has been placed; false without
// it means the reference is undefined or not found.
bool Slider_Skin_Object::Move_Panel_And_All_Items_If_Possible(
    bool* must_Wait, const std::vector<std::shared_ptr<Skin_Item_Protocol>>& others) {
  if (must_Wait) *must_Wait = false;
  if (panel_Already_Moved) return true;
  if (!alignment.is_Aligned_To_Others) {
    panel_Already_Moved = true;
    return true;
  }
  if (!alignment.xml_Refidstart) {
    Log_Debug(fnd::substitute("XML Error : the gui lacks a dependant panel object. %@ wants undefined value %@ !",
                              Get_Id_Name_Str(), std::string()));
    return false;
  }
  // With nothing to align against, the panel stays as built and counts as placed.
  if (others.empty()) {
    panel_Already_Moved = true;
    return true;
  }
  const std::string& refId = *alignment.xml_Refidstart;
  Slider_Skin_Object* reference = nullptr;
  for (const auto& item : others) {
    ++looping_Waste_Debug_Count;
    auto* panel = dynamic_cast<Slider_Skin_Object*>(item.get());
    // Ids match regardless of letter case, and items that are not panels are skipped. If several
    // panels match, the last one is used, but one unplaced match is enough to wait.
    if (!panel || !fnd::equalsIgnoringCase(panel->Get_Id_Name_Str(), refId)) continue;
    if (!panel->Get_Panel_Already_Moved()) {
      if (must_Wait) *must_Wait = true;
      return false;
    }
    reference = panel;
  }
  if (!reference) {
    Log_Debug(fnd::substitute("XML Error : the gui lacks a dependant panel object. %@ wants missing %@ !",
                              Get_Id_Name_Str(), refId));
    return false;
  }
  const Skin_Rect R = reference->Get_Location_Rect();
  const Skin_Rect P = raw_Initial_Location_Rect;
  std::optional<std::string> xWord = alignment.xml_Ref_x_alignstart, yWord = alignment.xml_Ref_y_alignstart;
  // The fallback pair replaces both words together, and only when both of its words exist.
  // Otherwise a single given word is kept and the missing one counts as left or top.
  if (!(alignment.xml_Ref_x_alignstart && alignment.xml_Ref_y_alignstart) && alignment.xml_x_basestart &&
      alignment.xml_y_basestart)
    xWord = alignment.xml_x_basestart, yWord = alignment.xml_y_basestart;
  const float cx = Determine_X_Is_Leftside(xWord) ? P.x : P.x + P.width;
  // Y grows upwards, so the top edge is y + height. With no words given, P {10, 20, 100, 50} and R
  // {200, 300, 80, 40} give corners (10, 70) and (200, 340), hence the offset (190, 270).
  const float cy = Determine_Y_Is_Topside(yWord) ? P.y + P.height : P.y;
  const float rx = Determine_X_Is_Leftside(alignment.xml_Ref_x_basestart) ? R.x : R.x + R.width;
  const float ry = Determine_Y_Is_Topside(alignment.xml_Ref_y_basestart) ? R.y + R.height : R.y;
  realign_Offset = {rx - cx, ry - cy};
  // Passes zeros because a first move adds its arguments to realign_Offset, which already holds
  // the whole distance.
  if (realign_Offset.x != 0 || realign_Offset.y != 0) Move_Tweaked_Slider_Panel_Before_Attach(0, 0, true);
  panel_Already_Moved = true;
  return true;
}

// With the container flag false, neither tweaks nor the container shift apply, and texts move like
// the other items.
void Slider_Skin_Object::Move_Slider_Panel_Before_Attach(float dx, float dy, bool first) {
  Move_Slider_Panel_Before_Tweaked_Attach(dx, dy, first, 0, 0, false);
}

void Slider_Skin_Object::Move_Tweaked_Slider_Panel_Before_Attach(float dx, float dy, bool first) {
  Move_Slider_Panel_Before_Tweaked_Attach(dx, dy, first, alignment.alignment_Tweak_X, alignment.alignment_Tweak_Y,
                                          alignment.slider_Is_Container);
}

void Slider_Skin_Object::Move_Slider_Panel_Before_Tweaked_Attach(float dx, float dy, bool first, double tx, double ty,
                                                                 bool container) {
  float mx = dx, my = dy;
  if (first) {
    // The sum is stored, so a further first move applies the accumulated offset, not just its own
    // dx and dy.
    realign_Offset.x += dx, realign_Offset.y += dy;
    if (container) {
      auto* s = app::Controller_Skin();
      // This one container gets an extra x shift: 1 with the connect panels showing, otherwise
      // half its width plus 100, so width 300 gives 250. A tx of 20 then leaves 230.
      if (s && s->Is_Skin_Choice_Product_2_28_Tarvel() && fnd::equalsIgnoringCase(Get_Id_Name_Str(), "GSMCONTAINER"))
        realign_Offset.x +=
            s->Get_Is_Showing_Wifi_Connect_Panels() ? 1.0f : float(Get_Location_Rect().width * 0.5 + 100.0);
      realign_Offset.x -= float(tx);
    }
    mx = realign_Offset.x, my = realign_Offset.y;
  }
  auto moved = [](Skin_Rect r, float x, float y) { return Skin_Rect{r.x + x, r.y + y, r.width, r.height}; };
  if (region) Set_Initial_Location_Rect(moved(region->Get_Initial_Location_Rect(), mx, my));
  for (const auto& item : attached_Items_List) {
    // The panel itself was moved above; skipping it here keeps it from being moved again as its
    // own item.
    if (!item || item.get() == this) continue;
    const bool isBitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get()) != nullptr;
    const bool isView = dynamic_cast<Living_NSView_Object*>(item.get()) != nullptr;
    if (!isBitmap && !isView) continue;
    const bool text = dynamic_cast<Text_Skin_Object*>(item.get()) != nullptr;
    // On a first move mx has already lost tx, so adding it back leaves a container's text at the
    // untweaked x: 230 + 20 = 250. In y nothing was subtracted, so ty is a real extra shift for
    // texts.
    const float ix = text && container ? mx + float(tx) : mx;
    const float iy = text && container ? my + float(ty) : my;
    item->Set_Initial_Location_Rect(moved(item->Get_Original_Location_Rect(), ix, iy));
  }
}

}  // namespace skin
