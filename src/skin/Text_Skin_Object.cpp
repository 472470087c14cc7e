/*
 * Carries a text item from its description to the screen. Initialisation derives the rect and base
 * font size and may store an early string; Attach_String_And_Redraw_If_Needed then creates the
 * text widget once the window is trusted, and on later calls compares string and frame to decide
 * what to repaint. Fonts follow the rect height through Scale_Font_For_Rect, and rects that arrive
 * while an attached item is invisible or parked offscreen are kept until
 * Unhide_Attached_Text_Load_Deferred_Font applies them. Manual (scrolling) items keep their widget
 * outside the view and instead invalidate the off-screen buffer and mark the view dirty.
 */
#include "skin/Text_Skin_Object.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Skin_Build_Controller_Scope.h"
#include "skin/Skin_Host_View.h"
#include "skin/Skin_Log.h"
#include "skin/Text_Skin_NSTextView.h"

namespace skin {
namespace {

constexpr double kPoints_Per_Pixel_Ratio = 1.33333333333;

double Round_Half_Away(double v) { return std::round(v); }

// The font family of the system that answers `name` (letter case ignored), or empty.
QString Installed_Family(const QString& name) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  for (const QString& f : QFontDatabase::families())
    if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
  return {};
}

std::string fmt_Helvetica_Failed(double size) {
  return fnd::substitute("****** NOTE: Missing expected system fonts. HELVETICA failed !!! size = %@",
                         std::to_string(size));
}

bool Any_Font_Installed() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QFontDatabase::families().isEmpty();
}

}  // namespace

std::shared_ptr<Text_Skin_Object> Text_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Text_Skin_Object>(new Text_Skin_Object());
}

Text_Skin_Object::~Text_Skin_Object() {
  // The list was handed a raw this pointer, so the item must leave it before it dies. text_Object
  // is a QPointer: it is already null if a parent widget deleted the text object first, which
  // prevents a second delete.
  if (needs_Remove_From_Animation_List)
    if (auto list = animation_List.lock()) list->Remove(this);
  if (text_Object) delete text_Object.data();
}

Text_Skin_NSTextView* Text_Skin_Object::Get_Text_Object() const { return text_Object.data(); }

bool Text_Skin_Object::Initialize_Text_Skin_Object(const Init& init) {
  text = init;
  auto* s = Build_Controller_Skin();
  Skin_Rect r = init.location_Rect;
  if (!s) {
    r.height += 1, r.y -= 1;
  } else {
    if (s->Is_Skin_Choice_With_Font_Pels_Not_Points()) r.height += 3, r.y -= 2;
    if (s->Is_Skin_Choice_With_Illegal_Font_Pels_Bounds_For_Points()) {
      // With font size 24 and height 28, p is about 32 and d about 4; sizes above 20 add 2, giving
      // 6. The height then grows by round(6.999) = 7 and y drops by 3, which keeps the extra room
      // roughly centred around the old rect.
      double p = init.font_Size * kPoints_Per_Pixel_Ratio;
      if (p > r.height) {
        double d = p - r.height;
        if (init.font_Size > 20) d += 2.0;
        r.height += float(Round_Half_Away(d + 0.999));
        r.y -= float(Round_Half_Away(d * 0.5));
      }
    }
  }
  if (!Initialize_Region(init.id, init.detailed_Xml, r, init.draw_Z_Order, init.red, init.green, init.blue,
                         init.window_Skin_Theme, init.window_Skin_Mode_Size, false))
    return false;
  // A description size of 12 gives round(12 / 1.333 + 1) = 10 in the first case and 12 * 88 / 96 +
  // 1 = 12 in the second; only the first is rounded.
  if (!s || s->Is_Skin_Choice_With_Font_Pels_Not_Points())
    font_Size = float(Round_Half_Away(init.font_Size / kPoints_Per_Pixel_Ratio + 1.0));
  else
    font_Size = float(init.font_Size * 88.0 / 96.0 + 1.0);
  font_Face_Enum = init.font_Number < 0 ? 0 : std::uint32_t(init.font_Number);
  font_Justification = int(init.alignment);
  anti_Alias_Font_Threshold_Low = 14.0;
  if (s) anti_Alias_Font_Threshold_Low = s->Get_Anti_Alias_Font_Threshold_Low();
  copied_Name = init.options.located_Font_Name;
  if (init.is_Animated_Text) {
    // These two flags select the manual path, where the widget is not put into the view and
    // drawing goes through the buffer.
    build_With_Indirect_Subviews = false;
    build_With_Manual_Drawing_Beneath_Invisible_Above = true;
    redraw_Buffer_Used = true;
    has_Scrolling_Animation = true;
    seconds_Between_Frames = 1.0 / 33.0;
    text_Scroll_Pixels_Per_Frame = 1.0f;
    needs_Initial_Pause_Check = true;
    left_Pause_XML_Interval = s && s->Is_Skin_Choice_Product_Dravon() ? 1 : 3;
  }
  tool_Tip_Info = init.tool_Tip_Info;
  optional_Group_Key_ID = init.optional_Group_Key_ID;
  if (init.initial_Text && !init.initial_Text->empty()) {
    // Text known at construction waits here with its rect until an attach succeeds;
    // Get_Cached_String returns it in the meantime.
    early_String_Setting = init.initial_Text;
    cached_Frame_Rect = region->Get_Resized_Location_Rect();
  }
  return true;
}

std::optional<std::string> Text_Skin_Object::Get_Cached_String() const {
  if (is_This_View_Already_Attached && string_Data) return string_Data;
  return early_String_Setting;
}

// --- fonts

float Text_Skin_Object::Round_to_Screen_Font_Pixel_Align(float size) {
  double threshold = 14.0;
  if (auto* s = app::Controller_Skin()) threshold = s->Get_Anti_Alias_Font_Threshold_Low();
  double v = size;
  // With a threshold of 14, size 12.4 rounds to 12. With a higher threshold it skips this step
  // and, lying outside the 11.8 to 12.2 band below, stays 12.4, while 12.1 still snaps to 12.
  if (threshold <= 14.0 && v <= threshold) v = Round_Half_Away(v);
  static const double snaps[][3] = {{8.9, 9.1, 9},    {9.9, 10.1, 10},  {10.9, 11.1, 11},
                                    {11.8, 12.2, 12}, {12.8, 13.2, 13}, {13.8, 14.2, 14}};
  for (const auto& snap : snaps)
    if (v >= snap[0] && v <= snap[1]) return float(snap[2]);
  return float(v);
}

std::optional<QFont> Text_Skin_Object::Load_Scaled_Font(const std::string& name, double size) {
  if (!(size > 0) || size > 2000) return std::nullopt;
  QString family, style;
  const QString qname = QString::fromStdString(name);
  // The whole name is tried first so that an installed family containing a dash or blank is not
  // split. Otherwise the first dash, or failing a dash the last blank, separates the style:
  // "Helvetica Neue Bold" becomes family "Helvetica Neue" and style "Bold".
  if (QString f = Installed_Family(qname); !f.isEmpty()) {
    family = f;
  } else if (qsizetype dash = qname.indexOf('-'); dash > 0) {
    family = Installed_Family(qname.left(dash));
    style = qname.mid(dash + 1);
  } else if (qsizetype blank = qname.lastIndexOf(' '); blank > 0) {
    family = Installed_Family(qname.left(blank));
    style = qname.mid(blank + 1);
  }
  if (family.isEmpty()) {
    // "Helvetica" is the fallback of every face: the system's font matching gives its nearest
    // sans-serif when the family itself is not installed.
    const QString base = qname.section('-', 0, 0);
    if (base.compare("Helvetica", Qt::CaseInsensitive) != 0 || !Any_Font_Installed()) return std::nullopt;
    family = "Helvetica";
    style = qname.section('-', 1);
  }
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  if (style.contains("Bold", Qt::CaseInsensitive)) font.setWeight(QFont::Bold);
  if (style.contains("Black", Qt::CaseInsensitive)) font.setWeight(QFont::Black);
  if (style.contains("Oblique", Qt::CaseInsensitive) || style.contains("Italic", Qt::CaseInsensitive))
    font.setItalic(true);
  // Skin sizes are pixels: a point is 1/72 inch, the screen 96 dots an inch.
  font.setPointSizeF(size * 72.0 / 96.0);
  return font;
}

std::optional<QFont> Text_Skin_Object::Get_Cached_Font_Selector(std::uint32_t face, double size) {
  auto helvetica = [&]() -> std::optional<QFont> {
    auto f = Load_Scaled_Font("Helvetica", size);
    if (!f) Log_Debug(fmt_Helvetica_Failed(size));
    return f;
  };
  // The bound protects the 15-entry array. Once a face is marked missing, its named fonts are not
  // tried again at any size.
  if (face < 15 && missing_Font_Expected[face]) return helvetica();
  const std::string name = copied_Name;
  auto named = [&](const char* fallback) { return name.empty() ? std::string(fallback) : name; };
  std::vector<std::string> fonts;
  switch (face) {
    case 1:
      fonts = {"Helvetica"};
      break;
    case 2:
      fonts = {"Helvetica Neue Bold"};
      break;
    case 3:
      fonts = {named("Arial Bold"), "Arial Black"};
      break;
    case 5:
      fonts = {named("Helvetica-Bold")};
      break;
    case 6:
      fonts = {named("Helvetica-BoldOblique")};
      break;
    case 7:
      fonts = {named("Helvetica-Oblique")};
      break;
    case 8:
      fonts = {"Tahoma"};
      break;
    case 9:
      fonts = {"Verdana"};
      break;
    case 10:
      fonts = {named("Lucida Grande")};
      break;
    case 11:
      fonts = {named("Lucida Grande-Bold")};
      break;
    case 12:
      fonts = {named("Lucida Grande-BoldOblique")};
      break;
    case 13:
      fonts = {named("Lucida Grande-Oblique")};
      break;
    case 14:
      fonts = {"Swis721 Md BT"};
      break;
    default:
      return helvetica();
  }
  for (const auto& f : fonts)
    if (auto font = Load_Scaled_Font(f, size)) return font;
  if (face < 15) missing_Font_Expected[face] = true;
  return helvetica();
}

bool Text_Skin_Object::Scale_Font_For_Rect(Skin_Rect rect, bool only_When_Changed, bool first) {
  const float unscaled = region ? region->Get_Location_Rect().height : 0;
  // The base size follows the ratio of resized to unscaled height: base 10 with a rect grown from
  // 20 to 30 gives 15. A missing region or a zero height leaves the base size unscaled.
  float size = unscaled > 0 ? font_Size * (rect.height / unscaled) : font_Size;
  size = Round_to_Screen_Font_Pixel_Align(size);
  if (only_When_Changed && cached_Font_Selector && size == cached_Font_Height) return true;
  auto font = Get_Cached_Font_Selector(font_Face_Enum, size);
  if (!font) {
    Log_Debug(first ? "****** NOTE: cached_Font_Selector creation FAILED! expected fonrts not available at desired size"
                    : "****** NOTE: cached_Font_Selector creation FAILED in resize! expected fonrts not available at "
                      "desired size");
    return false;
  }
  cached_Font_Selector = font;
  cached_Font_Height = size;
  if (text_Object) text_Object->Set_Font(*font);
  return true;
}

// --- attach and redraw

void Text_Skin_Object::Mark_Dirty(Skin_Rect rect) {
  if (attached_View) attached_View->setNeedsDisplayInRect(rect);
}

void Text_Skin_Object::Restart_Scroll() {
  text_Scroll_Buffer_Offset = 0;
  needs_Initial_Pause_Check = true;
  last_Animation_Ticks_Initialized = false;
}

void Text_Skin_Object::Join_Animation_List() {
  // The flag doubles as a guard against joining twice and as the destructor's cue to leave. When
  // no list exists yet it stays false, so a later attach call tries again.
  if (needs_Remove_From_Animation_List) return;
  auto* s = app::Controller_Skin();
  auto list = s ? s->Get_Animation_Timer_Skin_Item_List() : nullptr;
  if (!list) return;
  list->Append(this);
  animation_List = list;
  needs_Remove_From_Animation_List = true;
}

void Text_Skin_Object::Attach_String_And_Redraw_If_Needed(Skin_Rect R, const std::optional<std::string>& S,
                                                          Skin_Host_View* V) {
  ++debug_Counter_Renders;
  animation_Events_Permitted = false;
  if (view_Is_Actively_Blocked_For_Delete_Soon) return;
  is_Invisible_Contents = Is_Blank_Contents(S);
  const bool manual = build_With_Manual_Drawing_Beneath_Invisible_Above;
  const QString qs = QString::fromStdString(S.value_or(""));
  if (!is_This_View_Already_Attached) {
    auto* s = app::Controller_Skin();
    // Without a controller skin, any non-null view is accepted. While untrusted, the string and
    // rect are just stored and a later call must attach the text; a newer string replaces the
    // waiting one.
    const bool trusted = s ? s->Is_Window_Trusted_For_Text_Attachment(V) : V != nullptr;
    if (!trusted) {
      early_String_Setting = S;
      cached_Frame_Rect = R;
      animation_Events_Permitted = true;
      return;
    }
    attached_View = V;
    const bool parked = item_Hidden_Offscreen;
    // A parked item is brought back for the setup and parked again below, after
    // is_This_View_Already_Attached is set, because Set_Hidden_Item_Offset_For_Attached_Items does
    // nothing before that.
    if (parked) Set_Item_Hidden_Offscreen_Is_From_Text_Render(false, true);
    // Runs before the text object exists, so the font is only cached here and is handed over by
    // Set_Font further down.
    Scale_Font_For_Rect(R, false, true);
    // Created without a parent, so it cannot show until Move_To_Container puts it into the view,
    // by which time frame, colour, font, alignment and string are set.
    text_Object = new Text_Skin_NSTextView(R, nullptr);
    text_Object->Set_Frame(R, V);
    std::uint32_t r = 0, g = 0, b = 0, a = 255;
    if (region) region->Get_Integer_RGBA(&r, &g, &b, &a);
    QColor colour;
    if (r == 255 && g == 255 && b == 255 && a == 255)
      colour = Qt::white;
    else if (r == 0 && g == 0 && b == 0 && a == 255)
      colour = Qt::black;
    else
      colour.setRgbF(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    cached_Color = colour;
    text_Object->Set_Color(colour);
    if (cached_Font_Selector) text_Object->Set_Font(*cached_Font_Selector);
    text_Object->Set_Alignment(font_Justification == 1   ? Qt::AlignHCenter
                               : font_Justification == 2 ? Qt::AlignRight
                                                         : Qt::AlignLeft);
    if (manual) {
      text_Object->Set_Hidden(true);
    } else {
      text_Object->Force_Set_acceptsFirstResponder(false);
      text_Object->Set_String(qs);
    }
    string_Data = S;
    is_This_View_Already_Attached = true;
    if (!manual) {
      if (V)
        text_Object->Move_To_Container(V->Subview_Container());
      else
        Log_Debug("Attach_String_And_Redraw_If_Needed : owning_View was nil! too early attach");
    }
    if (parked) Set_Item_Hidden_Offscreen_Is_From_Text_Render(true, true);
    // is_Invisible must be cleared, and the attached flag set, before the resize call below;
    // otherwise that call would merely defer the rect or return early.
    is_Invisible = false;
    if (is_Invisible_Contents) text_Object->Set_Hidden(true);
    if (has_Scrolling_Animation) Restart_Scroll();
    Set_Resized_Location_Rect_Optional_Redraw(R, false, 3);
    if (manual) {
      offscreen_Buffer_Still_Valid = false;
      Mark_Dirty(R);
    }
  } else if (text_Object) {
    bool changed = false;
    if (S != string_Data) {
      string_Data = S;
      if (!manual) text_Object->Set_String(qs);
      changed = true;
    } else if (recently_Was_Unhidden) {
      recently_Was_Unhidden = false;
      changed = true;
    }
    const Skin_Rect f = text_Object->Get_Frame();
    // While the item is parked offscreen a different y alone does not count as a move, and the
    // text object's frame is left as it is.
    const bool moved =
        f.x != R.x || f.width != R.width || f.height != R.height || (f.y != R.y && !item_Hidden_Offscreen);
    if (moved && !item_Hidden_Offscreen) {
      text_Object->Set_Frame(R, V);
      cached_Frame_Rect = R;
    }
    if (moved || changed || (is_Invisible && !is_Invisible_Contents)) {
      bool newlyShown = false;
      if (is_Invisible && !item_Hidden_Offscreen) {
        Set_Invisible_Is_From_Text_Render(false, true);
        newlyShown = true;
      }
      if (!V) {
        Log_Debug("Attach_String_And_Redraw_If_Needed : owning_View was nil! bad invocation");
      } else {
        // Text that was blank becomes visible again here. For a manual item this clears the hidden
        // flag too, but its widget has no parent and so still does not show.
        if (!is_Invisible_Contents && text_Object->Is_Hidden() && !item_Hidden_Offscreen) {
          text_Object->Set_Hidden(false);
          newlyShown = true;
        }
        if (has_Scrolling_Animation) Restart_Scroll();
        if (manual) {
          offscreen_Buffer_Still_Valid = false;
          Mark_Dirty(R);
        } else if (!has_Scrolling_Animation) {
          Mark_Dirty(text_Object->Get_Frame());
        }
        if (newlyShown) {
          // The widget's frame and the region's resized rect can differ, since the frame update
          // above does not touch the region, so both areas are repainted.
          Mark_Dirty(text_Object->Get_Frame());
          Mark_Dirty(Get_Resized_Location_Rect());
        }
        if (is_Invisible_Contents) text_Object->Set_Hidden(true);
      }
    }
  }
  early_String_Setting.reset();
  if (has_Scrolling_Animation) Join_Animation_List();
  animation_Events_Permitted = true;
}

// --- resizing, hiding and redraw requests

void Text_Skin_Object::Set_Resized_Location_Rect_Optional_Redraw(Skin_Rect rect, bool redraw, int caller) {
  // The old frame is read before anything moves, so a redraw can also erase the text from its
  // former place.
  const Skin_Rect existing = text_Object ? text_Object->Get_Frame() : Skin_Rect{};
  if (region) region->Set_Resized_Location_Rect(rect, caller);
  if (!is_This_View_Already_Attached || !text_Object) return;
  if (redraw) offscreen_Buffer_Still_Valid = false;
  if (!is_Invisible && !item_Hidden_Offscreen) {
    Set_Visible_Text_Resized_Location_Rect(rect, existing, redraw, caller);
  } else {
    // Only the latest rect is kept, so several resizes while hidden cost one font load when the
    // item is shown.
    new_Rect_For_Unhide = rect;
    debug_Caller_For_Unhide = caller;
    needs_Font_Scale_For_Unhide = true;
  }
}

void Text_Skin_Object::Set_Visible_Text_Resized_Location_Rect(Skin_Rect rect, Skin_Rect existing, bool redraw, int) {
  text_Object->Set_Frame(rect, attached_View);
  cached_Frame_Rect = rect;
  Scale_Font_For_Rect(rect, true, false);
  if (redraw) {
    Mark_Dirty(rect);
    Mark_Dirty(existing);
  }
}

void Text_Skin_Object::Unhide_Attached_Text_Load_Deferred_Font() {
  // These checks leave the flag set until the item is really visible, so a call that comes too
  // early does not lose the deferred rect.
  if (!needs_Font_Scale_For_Unhide || !is_This_View_Already_Attached || !text_Object || is_Invisible ||
      item_Hidden_Offscreen)
    return;
  offscreen_Buffer_Still_Valid = false;
  Set_Visible_Text_Resized_Location_Rect(new_Rect_For_Unhide, text_Object->Get_Frame(), true, debug_Caller_For_Unhide);
  needs_Font_Scale_For_Unhide = false;
}

void Text_Skin_Object::Set_Hidden_Item_Offset_For_Attached_Items(bool hide) {
  if (!is_This_View_Already_Attached || !text_Object) return;
  if (hide) {
    // mSuperview is a QPointer, so if the container is destroyed meanwhile it reads null and the
    // text object simply stays out of any view.
    mSuperview = text_Object->parentWidget();
    text_Object->Move_To_Container(nullptr);
  } else {
    text_Object->Move_To_Container(mSuperview.data());
  }
}

void Text_Skin_Object::Force_Update_Of_Visible_Window_Item() {
  if (!is_This_View_Already_Attached || !text_Object || is_Invisible) return;
  if (!build_With_Manual_Drawing_Beneath_Invisible_Above) {
    text_Object->update();
    return;
  }
  Skin_Rect r = cached_Frame_Rect;
  // cached_Frame_Rect holds the on-screen place, so a parked item's dirty rect is shifted down by
  // the parking offset.
  if (item_Hidden_Offscreen) r.y -= kHidden_Offscreen_Pixels;
  Mark_Dirty(r);
}

void Text_Skin_Object::Set_Text_Needs_Display(bool needs) {
  if (needs && text_Object) text_Object->update();
}

void Text_Skin_Object::Set_Text_Needs_Os_Display_In_Rect() {
  if (text_Object) text_Object->update();
  if (is_This_View_Already_Attached) Mark_Dirty(Get_Resized_Location_Rect());
}

void Text_Skin_Object::Force_Detach_Window_Item_From_Any_View() {
  // Once out of the container, the text object is no longer deleted along with the view; it lives
  // until this item's destructor. The flag then makes later attach calls return without showing
  // anything.
  if (text_Object) text_Object->Move_To_Container(nullptr);
  view_Is_Actively_Blocked_For_Delete_Soon = true;
}

}  // namespace skin
