/*
 * Answers the common skin item questions (place, draw order, hit test, tooltip, hiding) by
 * delegating to one location record, `region`, which Initialize_Region makes. Until that record
 * exists, the methods that need it fall back to fixed answers such as a zero rect, and several log
 * a note. Hiding has two independent flags, invisible and parked offscreen, and text items get
 * their deferred font work when either is lifted. Moves are computed from the record's initial
 * rect and, once the item is attached, passed on to the subclass through virtual calls.
 */
#include "skin/Living_NSView_Object.h"

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Value_Conversions.h"

namespace skin {

// When creation fails, `region` stays null and the other methods use their fallbacks. When only
// the record's own initialisation returns false, `region` remains set, so Record_Missing treats it
// as present; callers must heed the result.
bool Living_NSView_Object::Initialize_Region(const std::string& id, const Skin_Element_Xml& xml,
                                             Skin_Rect rect, std::uint32_t z, std::uint32_t red, std::uint32_t green,
                                             std::uint32_t blue, std::uint32_t theme, std::uint32_t mode, bool panel) {
  region = Region_Skin_Object::Create();
  if (!region) {
    Log_Debug("****** NOTE: Region_Skin_Object creation FAILED! This is usually fatal (to the object or program).");
    return false;
  }
  return region->Initialize_Region_Skin_Object(id, xml, rect, z, red, green, blue, theme, mode, panel);
}

// Returns true when there is no record, telling the caller to use its fallback. Rect and Z-order
// notes are counted separately per item, so each kind is logged at most twice however often it is
// asked for.
bool Living_NSView_Object::Record_Missing(bool zOrder) {
  if (region) return false;
  std::uint32_t& counter = zOrder ? too_early_Z_Warnings : too_early_Rect_Warnings;
  if (counter < 2) {
    ++counter;
    Log_Debug(zOrder ? "****** NOTE: XML text accessed too early (Z Draw order not parsed yet or deleted)"
                     : "****** NOTE: XML text accessed too early (Rect Bounds not parsed yet or deleted)");
  }
  return true;
}

void Living_NSView_Object::Set_Initial_Location_Rect(Skin_Rect rect) {
  if (!region) {
    Log_Debug(
        "****** NOTE: XML text accessed too early (Rect Bounds not parsed yet or deleted) Set_Initial_Location_Rect");
    return;
  }
  region->Set_Initial_Location_Rect(rect);
  // The record has already taken the rect by now; nothing here moves the attached view to it.
  if (is_This_View_Already_Attached) Log_Debug("PROGRAMMER ERROR : Set_Initial_Location_Rect called too late");
}

Skin_Rect Living_NSView_Object::Get_Location_Rect() {
  if (Record_Missing(false)) return {};
  return region->Get_Location_Rect();
}

// Logs on every call without a record, as it does not go through the capped counters of
// Record_Missing.
Skin_Rect Living_NSView_Object::Get_Original_Location_Rect() {
  if (!region) {
    Log_Debug("****** NOTE: XML artwork accessed too early (Rect Bounds not parsed yet or deleted)");
    return {};
  }
  return region->Get_Initial_Location_Rect();
}

void Living_NSView_Object::Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) {
  if (region) region->Set_Interface_Skin_Loading(loader);
}

std::uint32_t Living_NSView_Object::Get_Draw_Z_Order() {
  if (Record_Missing(true)) return 0;
  return region->Get_Draw_Z_Order();
}

std::string Living_NSView_Object::Get_Id_Name_Str() { return region ? region->Get_Id_Name_Str() : std::string(); }

bool Living_NSView_Object::Detect_Point_Inside_Item(Skin_Point p) {
  if (Record_Missing(false)) return false;
  return region->Detect_Point_Inside_Item(p);
}

Skin_Point Living_NSView_Object::Get_Current_Center_In_View(Skin_Host_View*) {
  if (Record_Missing(false)) return {50, 50};
  return region->Get_Current_Center_In_View();
}

// Length decides first: " " is blank, but two spaces are not.
bool Is_Blank_Contents(const std::optional<std::string>& text) {
  if (!text || text->empty()) return true;
  return text->size() == 1 && ((*text)[0] == ' ' || (*text)[0] == '\0');
}

std::optional<std::string> Living_NSView_Object::Reveal_Tooltip(Skin_Host_View*) {
  if (!tool_Tip_Info || is_Invisible || is_Invisible_Contents) return std::nullopt;
  if (auto* s = app::Controller_Skin(); s && s->Is_Skin_Choice_Banning_All_Tooltips()) return std::nullopt;
  const bool fromAction = tooltip_Target && tooltip_Action;
  // The action runs before the text is tested, so it is called even if its answer is then dropped.
  // With an action answering "Online", the text "" shows "Online" while the text " " shows
  // nothing.
  std::optional<std::string> candidate = fromAction ? tooltip_Action(tooltip_Target, *this) : tool_Tip_Info;
  if (!candidate) return std::nullopt;
  // The blank test looks at the skin's text, not at the candidate.
  if (tool_Tip_Info->empty()) return fromAction ? candidate : std::nullopt;
  if (Is_Blank_Contents(tool_Tip_Info)) return std::nullopt;
  return candidate;
}

void Living_NSView_Object::Set_Invisible_Is_From_Text_Render(bool invisible, bool fromText) {
  if (invisible) {
    is_Invisible = true;
    return;
  }
  // Only a real change from invisible to visible goes further, so repeated show calls do not
  // reload the font.
  if (!is_Invisible) return;
  is_Invisible = false;
  recently_Was_Unhidden = true;
  if (Is_Text_Item() && !item_Hidden_Offscreen && !fromText) Unhide_Attached_Text_Load_Deferred_Font();
}

void Living_NSView_Object::Set_Item_Hidden_Offscreen_Is_From_Text_Render(bool hidden, bool fromText) {
  bool shown = false;
  if (hidden != item_Hidden_Offscreen) {
    if (hidden) {
      // The hook runs before the pixels and the flag change: while parking it still reads 0
      // pixels, while returning 4000. An override must go by its argument.
      if (item_Hidden_Offscreen_Pixels == 0) Set_Hidden_Item_Offset_For_Attached_Items(true);
      item_Hidden_Offscreen_Pixels = kHidden_Offscreen_Pixels;
    } else {
      if (item_Hidden_Offscreen_Pixels != 0) Set_Hidden_Item_Offset_For_Attached_Items(false);
      item_Hidden_Offscreen_Pixels = 0;
      recently_Was_Unhidden = true;
      shown = true;
    }
  }
  item_Hidden_Offscreen = hidden;
  // Runs after the flag is cleared, so the text hooks see the item as no longer parked. The redraw
  // request is made even for calls from text rendering; only the font load is skipped.
  if (shown && Is_Text_Item()) {
    if (!fromText) Unhide_Attached_Text_Load_Deferred_Font();
    Set_Text_Needs_Os_Display_In_Rect();
  }
}

bool Living_NSView_Object::Item_Has_Mouse_Hover_Interraction() {
  return !(region && region->Get_Has_Attribute_Mouse_Fallthrough());
}

// Texts take no clicks (a click on one reaches what lies beneath); slider panels answer for
// themselves; web views take clicks unless they fall through.
bool Living_NSView_Object::Item_Has_Mouse_Hit_Interraction() {
  if (Is_Text_Item()) return false;
  return !(region && region->Get_Has_Attribute_Mouse_Fallthrough());
}

void Living_NSView_Object::Set_Hidden_Item_Offset_For_Attached_Items(bool) {
  if (is_This_View_Already_Attached)
    Log_Debug("PROGRAMMER ERROR : Need to override Set_Hidden_Item_Offset_For_Attached_Items");
}

void Living_NSView_Object::Force_Update_Of_Visible_Window_Item() {
  if (is_This_View_Already_Attached)
    Log_Debug("PROGRAMMER ERROR : Need to override Force_Update_Of_Visible_Window_Item");
}

Skin_Rect Living_NSView_Object::Get_Resized_Location_Rect() {
  if (Record_Missing(false)) return {};
  return region->Get_Resized_Location_Rect();
}

bool Living_NSView_Object::Determine_Assignable_To_This_View_Panel_Name(const std::optional<std::string>& name) {
  return name && optional_Group_Key_ID && fnd::equalsIgnoringCase(*name, *optional_Group_Key_ID);
}

// An attached item refuses every view, whatever its group key.
bool Living_NSView_Object::Determine_Assignable_To_This_View(const std::optional<std::string>& cls) {
  if (is_This_View_Already_Attached) return false;
  return Determine_Assignable_For_Group_Key(optional_Group_Key_ID, cls);
}

void Living_NSView_Object::Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float rx, float ry) {
  if (region) region->Specify_Needs_Ovaloid_Inner_Hit_Region(needs, rx, ry);
}

void Living_NSView_Object::Store_Resized_Location_Scale(float x, float y) {
  if (region) region->Store_Resized_Location_Scale(x, y);
}

void Living_NSView_Object::Set_Resized_Location_Rect(Skin_Rect rect, int caller) {
  if (region) region->Set_Resized_Location_Rect(rect, caller);
  if (is_This_View_Already_Attached) Log_Debug("PROGRAMMER ERROR : Need to override Set_Resized_Location_Rect");
}

// Shifts the initial rect itself, so the move lasts: with x at 10 and dx 5 the base becomes 15,
// and a later offset of 3 gives 18. The zero offset call then recomputes the location from the new
// base.
bool Living_NSView_Object::Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float dx, float dy) {
  if (!region) return true;
  Skin_Rect r = region->Get_Initial_Location_Rect();
  r.x += dx, r.y += dy;
  region->Set_Initial_Location_Rect(r);
  return Set_Item_Location_Offset_X_Y_Redraw_If_Changed(0, 0, nullptr);
}

// Offsets replace each other instead of adding up, since each starts from the initial rect: from x
// 10, offset 5 gives 15 and a following offset 3 gives 13.
bool Living_NSView_Object::Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float dx, float dy, Skin_Host_View*) {
  if (!region) return true;
  Skin_Rect r = region->Get_Initial_Location_Rect();
  r.x += dx, r.y += dy;
  region->Set_Location_Rect(r);
  if (is_This_View_Already_Attached) Set_Resized_Location_Rect(region->Get_Resized_Location_Rect(), 2);
  return true;
}

// Either pointer may be null when only one coordinate is wanted. Without a record the outputs are
// zeroed and the result is false, unlike the offset setters, which return true then.
bool Living_NSView_Object::Get_Original_X_Y_Offset_Of_Panel_Item(int* x, int* y) {
  if (!region) {
    if (x) *x = 0;
    if (y) *y = 0;
    return false;
  }
  Skin_Rect r = region->Get_Initial_Location_Rect();
  if (x) *x = Truncate_To_Int(r.x);
  if (y) *y = Truncate_To_Int(r.y);
  return true;
}

}  // namespace skin
