/*
 * Keeps one bitmap item of a skin: its place, its current state, whether it shows, and the art it
 * draws, which is often one image holding a sub-image per state. Initialize_Bitmap_Skin_Object
 * must run before the rest is useful, since geometry lives in item_Bitmap_Details and methods
 * called without it return defaults. State and visibility changes either mark the item's rect in
 * its view as dirty or lead to Attach_Or_Swap_Image_And_Redraw_If_Needed, where art is found,
 * measured and bound to a view. Art found through the skin's cache is only measured there;
 * Load_Pending_Art decodes it later, and the sizes serve meanwhile. An attached item must be
 * released before it can take other art, so the swap and unswap methods release first. Items of
 * type 4 also join a shared timer list that steps them through their states.
 */
#include "skin/Bitmap_Skin_Object.h"

#include <QImageReader>
#include <cmath>

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Host_View.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Value_Conversions.h"
#include "skin/Skin_Resources.h"
#include "skin/Skin_Window_Multimode.h"

namespace skin {
namespace {
const char* const kTooEarlyRect = "****** NOTE: XML artwork accessed too early (Rect Bounds not parsed yet or deleted)";
const char* const kTooEarlyZ = "****** NOTE: XML artwork accessed too early (Z Draw order not parsed yet or deleted)";
}  // namespace

// Three separate flags can keep an item from showing, and each must be clear here. Being attached
// to a view is not part of the test.
bool Skin_Host_View::Is_Visible_Image_In_Panel(Bitmap_Skin_Object& item) {
  return !item.Get_Invisible() && !item.Get_Persistently_Hidden_From_Drawing() && !item.Get_Hidden_From_Drawing_Status();
}

// Gives null when there is no app delegate, so callers must check the result. The new object has
// no bounds or art until it is initialized.
std::shared_ptr<Bitmap_Skin_Object> Bitmap_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Bitmap_Skin_Object>(new Bitmap_Skin_Object());
}

// The animation list was given a bare pointer to this item, so the item has to take itself out
// before it goes. The list is held weakly: if it is already gone, there is nothing to remove from.
Bitmap_Skin_Object::~Bitmap_Skin_Object() {
  if (animation_Info && animation_Info->needs_Remove_From_Animation_List)
    if (auto list = animation_List.lock()) list->Remove(this);
}

// True means the bounds are missing and the caller must return its default instead of touching
// item_Bitmap_Details. The counter stops the log after three notes, while the answer stays the
// same.
bool Bitmap_Skin_Object::Record_Missing_Rect_Note() {
  if (item_Bitmap_Details) return false;
  if (too_early_Bounds_Object_Debug_Warnings < 3) {
    ++too_early_Bounds_Object_Debug_Warnings;
    Log_Debug(kTooEarlyRect);
  }
  return true;
}

// Sets up the region first, because the steps below read attributes and the loader from it, and a
// failure there ends the call at once. A bad states element also gives false, but only after the
// remaining fields have been set.
bool Bitmap_Skin_Object::Initialize_Bitmap_Skin_Object(const Init& in) {
  item_Bitmap_Details = Region_Skin_Object::Create();
  if (!item_Bitmap_Details) {
    Log_Debug("****** NOTE: Region_Skin_Object creation FAILED! This is usually fatal (to the object or program).");
    return false;
  }
  if (!item_Bitmap_Details->Initialize_Region_Skin_Object(in.item_Key_ID, in.detailed_Xml, in.clipping_Rect,
                                                          in.draw_Z_Order, in.red, in.green, in.blue,
                                                          in.window_Skin_Theme, in.mode_Size, false))
    return false;
  is_View_Already_Attached = false;
  attached_View = nullptr;
  item_Image = QImage();
  art_Pending = false;
  attached_Art.reset();
  if (in.mouse_Hover_Interactive) tool_Tip_Info = in.tool_Tip_Info;
  has_Mouse_Press_Interaction = in.mouse_Press_Interactive;
  has_Mouse_Hover_Interaction = in.mouse_Hover_Interactive;
  type_Of_Item = in.type_Of_Item;
  // The animation methods work for type 4 alone and need its timing data, so an item of type 4
  // that comes without any becomes type 5 and stays still.
  if (type_Of_Item == 4) {
    if (in.animation) animation_Info = in.animation;
    else type_Of_Item = 5;
  }
  encompassing_Pane_Rect = in.encompassing_Pane_Rect;
  initial_Image_State = in.initial_Image_State;
  initial_Image_Offset_Enum = in.initial_Image_Offset_Enum;
  total_Abstract_States = in.total_States;
  has_Possible_Transparent_Mask = in.has_Possible_Transparent_Mask;
  current_Abstract_State_Enum = in.initial_Image_Offset_Enum;
  current_Abstract_State = in.initial_Image_State;
  current_Highlight_State = 0;
  is_Hidden_From_Drawing = is_Persistently_Hidden_From_Drawing = false;
  has_A_Default_Hidden_Object_State = false;
  currently_Addressable_Sub_Images = 0;
  file_Sub_Path = in.file_Sub_Path;
  file_Name = in.file_Name;
  art_Stored_In_Override_Area = in.art_Held_In_Override_Folder;
  optional_Group_Key_ID = in.optional_Group_Key_ID;

  bool ok = true;
  // The list exists only for an item declared with states, and the lookups below treat a missing
  // list as no answer. The count found in the XML is not kept: total_Abstract_States stays as the
  // caller gave it, which is why lookups check both that total and the list's size.
  if (in.total_States != 0) {
    state_List_Items.emplace();
    if (in.xml_Node) {
      std::uint32_t total = 0;
      ok = Extract_State_Offsets_From_XML_Element(in.xml_Node, &total);
    }
  }
  // Mouse fallthrough overrides the two interaction flags copied from the settings above, so it
  // has to be applied after them.
  if (item_Bitmap_Details->Get_Has_Attribute_Mouse_Fallthrough())
    has_Mouse_Press_Interaction = has_Mouse_Hover_Interaction = false;

  explicit_Chroma_Color_Valid = false;
  Interface_Skin_Loading* loader = item_Bitmap_Details->Get_Interface_Skin_Loading();
  if (loader && in.xml_Node) {
    std::uint32_t r = 0, g = 0, b = 0;
    // A color counts only if each component lies between 1 and 254: 10, 200, 30 is taken, while 0,
    // 255, 0 is not, and 300 is cut to 255 and so refused too. Without a valid color, Art_Key
    // falls back to its own default.
    if (loader->Extract_Rgb_Chromakey_Color(in.xml_Node, &r, &g, &b) && r > 0 && g > 0 && b > 0) {
      r = std::min<std::uint32_t>(r, 255), g = std::min<std::uint32_t>(g, 255), b = std::min<std::uint32_t>(b, 255);
      if (r != 255 && g != 255 && b != 255) {
        explicit_Chroma_Color[0] = r, explicit_Chroma_Color[1] = g, explicit_Chroma_Color[2] = b;
        explicit_Chroma_Color_Valid = true;
      }
    }
  }
  return ok;
}

// Reads at most the first 500 children. A missing node or list is logged but still gives true,
// with total left unwritten; a child that is no element gives false, yet the remaining children
// are still read.
bool Bitmap_Skin_Object::Extract_State_Offsets_From_XML_Element(const app::XML_Scan::Ref& node, std::uint32_t* total) {
  if (!node || !node->node() || node->node()->kind() != fnd::XmlNodeKind::Element || !state_List_Items) {
    Log_Debug("Strange XML : no states, but states desired in logic");
    return true;
  }
  bool ok = true;
  std::uint32_t number = 0;
  const fnd::XmlNode& n = *node->node();
  const size_t limit = std::min<size_t>(n.childCount(), 500);
  state_List_Items->reserve(state_List_Items->size() + limit);
  auto opt = [](const std::string* p) { return p ? std::optional<std::string>(*p) : std::nullopt; };
  for (size_t i = 0; i < limit; ++i) {
    const fnd::XmlNode* c = n.child(i);
    if (!c || c->kind() != fnd::XmlNodeKind::Element) {
      Log_Console("SERIOUS WARNING : Bad XML : images states element bad");
      ok = false;
      continue;
    }
    if (c->string() != "state") continue;
    // The first "name", "action" and "tooltip" attributes, in one pass.
    const std::string *name = nullptr, *action = nullptr, *tip = nullptr;
    for (const fnd::XmlAttribute& a : c->attributes()) {
      if (!name && a.name == "name") name = &a.value;
      else if (!action && a.name == "action") action = &a.value;
      else if (!tip && a.name == "tooltip") tip = &a.value;
    }
    // A state element with none of the three attributes adds no entry but still uses up a number.
    // With named, bare, named, the list holds two entries numbered 0 and 2, so an entry's number
    // can differ from its index.
    if (name || action || tip)
      state_List_Items->emplace_back().Initialize_Item_States_Skin_Object(opt(name), opt(action), opt(tip), number);
    ++number;
  }
  if (total) *total = number;
  return ok;
}

// --- protocol

void Bitmap_Skin_Object::Set_Initial_Location_Rect(Skin_Rect rect) {
  if (!item_Bitmap_Details) {
    Log_Debug("****** NOTE: XML text accessed too early (Rect Bounds not parsed yet or deleted) Set_Initial_Location_Rect");
    return;
  }
  item_Bitmap_Details->Set_Initial_Location_Rect(rect);
  // The rect has been stored by now even for an attached item; the note tells that it came after
  // the art was measured against the earlier one.
  if (is_View_Already_Attached) Log_Debug("PROGRAMMER ERROR : Set_Initial_Location_Rect called too late (2)");
}

Skin_Rect Bitmap_Skin_Object::Get_Location_Rect() {
  if (Record_Missing_Rect_Note()) return {};
  return item_Bitmap_Details->Get_Location_Rect();
}

Skin_Rect Bitmap_Skin_Object::Get_Original_Location_Rect() {
  if (Record_Missing_Rect_Note()) return {};
  return item_Bitmap_Details->Get_Initial_Location_Rect();
}

void Bitmap_Skin_Object::Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) {
  if (item_Bitmap_Details) item_Bitmap_Details->Set_Interface_Skin_Loading(loader);
}

// Without bounds the order is 0, which a caller cannot tell from a real 0. Its notes have their
// own counter, apart from the one for rects.
std::uint32_t Bitmap_Skin_Object::Get_Draw_Z_Order() {
  if (!item_Bitmap_Details) {
    if (too_early_Z_Order_Object_Debug_Warnings < 3) {
      ++too_early_Z_Order_Object_Debug_Warnings;
      Log_Debug(kTooEarlyZ);
    }
    return 0;
  }
  return item_Bitmap_Details->Get_Draw_Z_Order();
}

std::string Bitmap_Skin_Object::Get_Id_Name_Str() {
  return item_Bitmap_Details ? item_Bitmap_Details->Get_Id_Name_Str() : std::string();
}

// Changes the flag and, for an attached item, asks for a redraw when the value really changed. It
// neither attaches nor releases art. A later successful attach clears the flag again.
void Bitmap_Skin_Object::Set_Invisible(bool invisible) {
  bool changed = invisible != is_Invisible;
  is_Invisible = invisible;
  if (changed && is_View_Already_Attached) Mark_Dirty(Grown_Rect());
}

bool Bitmap_Skin_Object::Detect_Point_Inside_Item(Skin_Point p) {
  if (Record_Missing_Rect_Note()) return false;
  return item_Bitmap_Details->Detect_Point_Inside_Item(p);
}

// Before the bounds exist the answer is the fixed point 50, 50 and not the origin.
Skin_Point Bitmap_Skin_Object::Get_Current_Center_In_View(Skin_Host_View*) {
  if (Record_Missing_Rect_Note()) return {50, 50};
  return item_Bitmap_Details->Get_Current_Center_In_View();
}

std::optional<std::string> Bitmap_Skin_Object::Reveal_Tooltip(Skin_Host_View*) {
  if (is_Hidden_From_Drawing || is_Persistently_Hidden_From_Drawing) return std::nullopt;
  if (auto* s = app::Controller_Skin(); s && s->Is_Skin_Choice_Banning_All_Tooltips()) return std::nullopt;
  std::optional<std::string> candidate;
  // The settable action has the first say. If it returns a text, even an empty one, the state's
  // own tooltip is not looked up, so an empty answer suppresses the tooltip.
  if (mac_Tooltip_Settable_Target && mac_Tooltip_Settable_Action)
    candidate = mac_Tooltip_Settable_Action(mac_Tooltip_Settable_Target, *this);
  if (!candidate) candidate = Extract_Tooltip_Via_State_From_XML_Element(current_Abstract_State_Enum);
  if (!candidate || candidate->empty()) return std::nullopt;
  // A single space or NUL character counts as no tooltip, just as an empty text does.
  if (candidate->size() == 1 && ((*candidate)[0] == ' ' || (*candidate)[0] == '\0')) return std::nullopt;
  return candidate;
}

// Without a class any item fits, even one without a group. With a class, the item needs a group
// that belongs to it, and an unknown class takes none: "Drawer_Backpanel" accepts "GPS.Slider" and
// "Apps.Slider", in any letter case.
bool Determine_Assignable_For_Group_Key(const std::optional<std::string>& group, const std::optional<std::string>& cls) {
  if (!cls) return true;
  if (!group) return false;
  if (fnd::equalsIgnoringCase(*cls, "Window_Backpanel")) return fnd::equalsIgnoringCase(*group, "cdma grouping");
  if (fnd::equalsIgnoringCase(*cls, "Drawer_Backpanel"))
    return fnd::equalsIgnoringCase(*group, "GPS.Slider") || fnd::equalsIgnoringCase(*group, "Apps.Slider");
  return false;
}

bool Bitmap_Skin_Object::Determine_Assignable_To_This_View_Panel_Name(const std::optional<std::string>& name) {
  return name && optional_Group_Key_ID && fnd::equalsIgnoringCase(*name, *optional_Group_Key_ID);
}

bool Bitmap_Skin_Object::Determine_Assignable_To_This_View(const std::optional<std::string>& cls) {
  // Tests the view pointer and not the attached flag. An attach that stopped early, for instance
  // on missing art, has already set the pointer, so such an item is refused here as well.
  if (attached_View) return false;
  return Determine_Assignable_For_Group_Key(optional_Group_Key_ID, cls);
}

void Bitmap_Skin_Object::Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float rx, float ry) {
  if (item_Bitmap_Details) item_Bitmap_Details->Specify_Needs_Ovaloid_Inner_Hit_Region(needs, rx, ry);
}

void Bitmap_Skin_Object::Store_Resized_Location_Scale(float x, float y) {
  if (item_Bitmap_Details) item_Bitmap_Details->Store_Resized_Location_Scale(x, y);
}

void Bitmap_Skin_Object::Set_Resized_Location_Rect(Skin_Rect rect, int caller) {
  if (item_Bitmap_Details) item_Bitmap_Details->Set_Resized_Location_Rect(rect, caller);
}

bool Bitmap_Skin_Object::Determine_Item_Attached_To_View(const Skin_Host_View* view) {
  // Both tests are needed: attached_View is set before the art is found, so the pointer alone does
  // not prove that the attach succeeded.
  return is_View_Already_Attached && attached_View == view;
}

// Reports the initial position, not the moved or resized one. Without bounds it writes zeros and
// returns false, so a caller can tell this from an item placed at 0, 0. Either pointer may be
// null.
bool Bitmap_Skin_Object::Get_Original_X_Y_Offset_Of_Panel_Item(int* x, int* y) {
  if (!item_Bitmap_Details) {
    if (x) *x = 0;
    if (y) *y = 0;
    return false;
  }
  Skin_Rect r = item_Bitmap_Details->Get_Initial_Location_Rect();
  if (x) *x = Truncate_To_Int(r.x);
  if (y) *y = Truncate_To_Int(r.y);
  return true;
}

// Moves the base position itself, so later offsets count from the new place: an initial x of 10
// with dx 5 becomes 15 for good. The call with a zero offset then brings the current location in
// line without asking for a redraw.
bool Bitmap_Skin_Object::Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float dx, float dy) {
  if (!item_Bitmap_Details) return true;
  Skin_Rect r = item_Bitmap_Details->Get_Initial_Location_Rect();
  r.x += dx, r.y += dy;
  item_Bitmap_Details->Set_Initial_Location_Rect(r);
  return Set_Item_Location_Offset_X_Y_Redraw_If_Changed(0, 0, nullptr);
}

// The offset is taken from the initial rect, not from the present one, so calls do not add up:
// passing dx 5 twice leaves the item 5 from its start. Missing bounds give true with nothing done.
bool Bitmap_Skin_Object::Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float dx, float dy, Skin_Host_View*) {
  if (!item_Bitmap_Details) return true;
  Skin_Rect before = item_Bitmap_Details->Get_Resized_Location_Rect();
  Skin_Rect r = item_Bitmap_Details->Get_Initial_Location_Rect();
  r.x += dx, r.y += dy;
  item_Bitmap_Details->Set_Location_Rect(r);
  Skin_Rect after = item_Bitmap_Details->Get_Resized_Location_Rect();
  if (is_View_Already_Attached && (dx != 0 || dy != 0) && !is_Hidden_From_Drawing && !is_Invisible && !(before == after)) {
    // The old place must be repainted to remove the picture there, and the new one to show it.
    // Comparing the resized rects first avoids a redraw when nothing moved on screen.
    Mark_Dirty(before.grown(1));
    Mark_Dirty(after.grown(1));
  }
  return true;
}

// --- drawing bookkeeping

Skin_Rect Bitmap_Skin_Object::Grown_Rect() const {
  // The margin of 1 on each call also covers edge pixels that drawing at fractional positions may
  // touch.
  return item_Bitmap_Details ? item_Bitmap_Details->Get_Resized_Location_Rect().grown(1) : Skin_Rect{};
}

// Without a view this does nothing, so callers need not check for one. The last rect asked for is
// kept for debugging.
void Bitmap_Skin_Object::Mark_Dirty(const Skin_Rect& rect) {
  if (!attached_View) return;
  debug_Updating_Request_Rect = rect;
  attached_View->setNeedsDisplayInRect(rect);
}

Skin_Size Bitmap_Skin_Object::Get_Undistorted_Current_Nonscaled_Size() {
  if (!item_Bitmap_Details) {
    Log_Debug("****** NOTE: XML artwork accessed too early Get_Undistorted_Current_Scaled_Size (Rect Bounds not parsed yet or deleted)");
    return {};
  }
  // This is the size of the whole art, with all its sub-images, as found by the last attach.
  // Releasing the image does not clear it.
  return {float(item_Raw_Pixel_Width), float(item_Raw_Pixel_Height)};
}

Skin_Size Bitmap_Skin_Object::Get_Undistorted_Current_Scaled_Size() {
  if (!item_Bitmap_Details) {
    Log_Debug("****** NOTE: XML artwork accessed too early Get_Undistorted_Current_Scaled_Size (Rect Bounds not parsed yet or deleted)");
    return {};
  }
  float sx = 1, sy = 1;
  item_Bitmap_Details->Get_Resized_Location_Scale(&sx, &sy);
  return {float(item_Raw_Pixel_Width) * sx, float(item_Raw_Pixel_Height) * sy};
}

Skin_Rect Bitmap_Skin_Object::Get_Resized_Location_Rect(bool* is_Hidden) {
  return Get_Resized_Location_Rect_Reveal_Hidden(false, is_Hidden);
}

// An empty rect has two causes, which is_Hidden tells apart: it is true for a hidden item and
// false when the bounds are missing. Only is_Hidden_From_Drawing counts here; with reveal set, the
// rect is given in spite of it.
Skin_Rect Bitmap_Skin_Object::Get_Resized_Location_Rect_Reveal_Hidden(bool reveal, bool* is_Hidden) {
  if (is_Hidden) *is_Hidden = false;
  if (Record_Missing_Rect_Note()) return {};
  if (!reveal && is_Hidden_From_Drawing) {
    if (is_Hidden) *is_Hidden = true;
    return {};
  }
  return item_Bitmap_Details->Get_Resized_Location_Rect();
}

// Takes effect at once: if the item is in the given state now, it becomes hidden. Persistent
// hiding keeps it hidden whatever the state.
void Bitmap_Skin_Object::Set_Default_Hidden_Object_State(std::uint8_t state) {
  default_Hidden_Object_State = state;
  is_Hidden_From_Drawing = current_Abstract_State_Enum == default_Hidden_Object_State || is_Persistently_Hidden_From_Drawing;
}

// --- states

bool Bitmap_Skin_Object::Get_Item_State_For_Hover_Or_Press(std::uint32_t* previous, std::uint32_t* next, bool hover) {
  const std::uint32_t s = current_Abstract_State_Enum;
  // Both outputs start as the current state, so a caller that gets false and uses next anyway
  // stays where it is.
  if (previous) *previous = s;
  if (next) *next = s;
  if (!state_List_Items || total_Abstract_States == 0 || s >= total_Abstract_States || s >= state_List_Items->size())
    return false;
  const auto& entry = (*state_List_Items)[s];
  // Entry numbers run ahead of indexes when the XML had bare state elements, so an entry found by
  // index is trusted only if its number agrees.
  if (entry.Get_Abstract_Enumerated_State() != s || !entry.Get_State_Name()) return false;
  // The partner state is found by name: "on" leads to "on_over" for hover and "on_ldown" for a
  // press, in any letter case. No such name means that the item has no look for it.
  const std::string wanted = *entry.Get_State_Name() + (hover ? "_over" : "_ldown");
  for (size_t i = 0; i < state_List_Items->size(); ++i) {
    const auto& n = (*state_List_Items)[i].Get_State_Name();
    if (n && fnd::equalsIgnoringCase(*n, wanted)) {
      if (next) *next = static_cast<std::uint32_t>(i);
      return true;
    }
  }
  return false;
}

bool Bitmap_Skin_Object::Get_Item_State_For_Hover_Enter(Skin_Host_View*, std::uint32_t* p, std::uint32_t* n) {
  return Get_Item_State_For_Hover_Or_Press(p, n, true);
}

bool Bitmap_Skin_Object::Get_Item_State_For_Mouse_Press(Skin_Host_View*, std::uint32_t* p, std::uint32_t* n) {
  return Get_Item_State_For_Hover_Or_Press(p, n, false);
}

bool Bitmap_Skin_Object::Get_Item_State_For_Disabled_Or_Off(std::uint32_t* state) {
  if (!state_List_Items) return false;
  // The whole list is searched for "disabled" before "off" is tried, so with the states "off",
  // "disabled" the answer is 1 and not 0.
  for (const char* word : {"disabled", "off"})
    for (size_t i = 0; i < state_List_Items->size(); ++i) {
      const auto& n = (*state_List_Items)[i].Get_State_Name();
      if (n && fnd::equalsIgnoringCase(*n, word)) {
        if (state) *state = static_cast<std::uint32_t>(i);
        return true;
      }
    }
  return false;
}

std::optional<std::string> Bitmap_Skin_Object::Extract_Tooltip_Via_State_From_XML_Element(std::uint32_t state) {
  if (!state_List_Items || total_Abstract_States == 0 || state >= total_Abstract_States ||
      state >= state_List_Items->size())
    return std::nullopt;
  std::optional<std::string> tip = (*state_List_Items)[state].Get_Optional_Tooltip();
  if (!tip) return tip;
  // French users see the bundle's translation of the text.
  auto languages = fnd::Bundle::preferredLanguages();
  // Only the first preferred language counts, and it must be exactly "fr" in any letter case;
  // "fr-CA" does not match. Without a main bundle the text stays as written in the XML.
  if (!languages.empty() && fnd::equalsIgnoringCase(languages.front(), "fr"))
    if (auto bundle = fnd::Bundle::mainBundle()) return bundle->localizedStringForKey(*tip, "No translation", "Tooltips");
  return tip;
}

// The view may settle the change itself as part of its hover or press handling. It then reports
// the change as futile, and this returns true without setting the state here.
bool Bitmap_Skin_Object::Set_Item_State_Via_Enum_Redraw_If_Changed(std::uint32_t state, Skin_Host_View* view) {
  if (view) {
    bool futile = false;
    view->Negate_Hover_Or_Press_State_Forcefully(*this, state, &futile);
    if (futile) return true;
  }
  return Set_Item_State_Via_Enum_With_Unhide_Redraw(state, view, true);
}

bool Bitmap_Skin_Object::Set_Item_State_Via_Enum_With_Unhide_Redraw(std::uint32_t s, Skin_Host_View* view, bool a) {
  // A state outside the declared total is the one failure. Setting the current state again
  // succeeds without touching the hidden flags or asking for a redraw.
  if (s >= total_Abstract_States) return false;
  if (s == current_Abstract_State_Enum) return true;
  // Visibility is settled before the attach decision below, which depends on it. With a default
  // hidden state, the new state alone decides, apart from persistent hiding; otherwise a change of
  // state reveals the item if the caller passed a as true.
  if (has_A_Default_Hidden_Object_State) {
    is_Hidden_From_Drawing = s == default_Hidden_Object_State || is_Persistently_Hidden_From_Drawing;
  } else if (!is_Persistently_Hidden_From_Drawing && a) {
    is_Hidden_From_Drawing = false;
  }
  // The stored state belongs to the old number and is dropped, so the two cannot disagree.
  current_Abstract_State.reset();
  current_Abstract_State_Enum = s;
  // An attached item is marked even if it has just become hidden, since its old picture must be
  // painted over. An item not yet attached gets its art now, provided that it is to be seen.
  if (is_View_Already_Attached) {
    Mark_Dirty(Grown_Rect());
  } else if (!is_Hidden_From_Drawing && !is_Persistently_Hidden_From_Drawing && !is_Invisible) {
    Attach_To_View_And_Load_If_Needed(view);
  }
  return true;
}

// Handles two flags in turn. Persistent hiding is set only with rc and then also releases the art,
// but it is lifted whatever rc is. Plain hiding follows h; on showing, art is attached again only
// if rc or fu is set.
bool Bitmap_Skin_Object::Change_Image_Hidden_Status_And_Attach_Or_Detach(bool h, bool rc, bool fu, Skin_Host_View* v) {
  // The rect and the view are noted before anything changes, because the detach below clears
  // attached_View, and the old area could then no longer be repainted.
  std::optional<Skin_Rect> noted;
  if (is_View_Already_Attached && attached_View) noted = Grown_Rect();
  Skin_Host_View* noteView = attached_View;
  auto markNoted = [&] {
    if (noted && noteView) {
      debug_Updating_Request_Rect = *noted;
      noteView->setNeedsDisplayInRect(*noted);
    }
  };
  if (is_Persistently_Hidden_From_Drawing != h) {
    if (!is_Persistently_Hidden_From_Drawing) {
      if (rc) {
        is_Persistently_Hidden_From_Drawing = true;
        if (total_Image_Detaches_Debug_Count < 3000) ++total_Image_Detaches_Debug_Count;
        Detach_From_Views_If_Possible(v);
        markNoted();
      }
    } else {
      // This has to come before the attach below, which returns without doing anything while the
      // item is persistently hidden.
      is_Persistently_Hidden_From_Drawing = false;
      markNoted();
    }
  }
  if (h == is_Hidden_From_Drawing) return true;
  is_Hidden_From_Drawing = h;
  if (!h && !is_View_Already_Attached && (rc || fu)) Attach_To_View_And_Load_If_Needed(v);
  markNoted();
  return true;
}

// --- art

void Bitmap_Skin_Object::Attach_To_View_And_Load_If_Needed(Skin_Host_View* view) {
  Attach_And_Redraw_If_Needed(Get_Location_Rect(), view);
}

void Bitmap_Skin_Object::Attach_And_Redraw_If_Needed(Skin_Rect rect, Skin_Host_View* view) {
  // Items without height are not attached. This also stops items without bounds, whose location is
  // an empty rect.
  if (rect.height > 0) Attach_Or_Swap_Image_And_Redraw_If_Needed(rect, view, nullptr, 0, 0);
}

// Takes its art from the image m with the pixel size pw by ph, or, when m is null, from the item's
// file. The rect is not used. Success sets is_View_Already_Attached; the early returns leave it
// false, so a later call can try again.
void Bitmap_Skin_Object::Attach_Or_Swap_Image_And_Redraw_If_Needed(Skin_Rect, Skin_Host_View* v, const QImage* m,
                                                                   std::uint32_t pw, std::uint32_t ph) {
  if (!m) {
    is_View_Possibly_Swapped = false;
  } else {
    // A given image replaces attached art, so the old attachment is released first; otherwise the
    // check below would return. Without a given image, an attached item keeps what it has.
    if (is_View_Already_Attached) Release_Existing_Image_Memory_If_Any();
    is_View_Possibly_Swapped = true;
  }
  if (is_Persistently_Hidden_From_Drawing || is_View_Already_Attached) return;
  if (!item_Bitmap_Details) return;
  Interface_Skin_Loading* loader = item_Bitmap_Details->Get_Interface_Skin_Loading();
  Skin_Cached_Chromakey* cache = loader ? loader->Get_Skin_Cached_Chromakey() : nullptr;
  const bool usesChroma = loader ? loader->Determine_Skin_Uses_Chromakey() : true;
  item_Image = QImage();
  art_Pending = false;
  attached_Art.reset();
  attached_View = v;

  QImage art;
  std::optional<Attached_Art> pending;
  if (m) {
    art = *m;
    item_Raw_Pixel_Width = pw, item_Raw_Pixel_Height = ph;
    item_Scaled_Size = {float(m->width()), float(m->height())};
  } else {
    const std::string path = Resolve_Art_Path(true);
    // Through the skin load's cache the art is only sized here and decoded when first drawn (the
    // cache decodes each file once); without a loader the art is read here.
    QImage rep;
    std::optional<Skin_Cached_Chromakey::Located_Art> located;
    std::optional<QSize> size;
    if (!path.empty()) {
      if (cache) {
        located = cache->Locate_Art(path);
        if (located) size = located->size;
      } else {
        rep = Skin_Cached_Chromakey::Drawable_Form(QImageReader(QString::fromStdString(path)).read());
        if (!rep.isNull()) size = rep.size();
      }
    }
    if (!size) {
      Log_Debug(fnd::substitute("Missing or undesired artwork resource. Path = %@", path));
      return;
    }
    loaded_Art_Path = path;
    item_Raw_Pixel_Width = std::uint32_t(size->width()), item_Raw_Pixel_Height = std::uint32_t(size->height());
    item_Scaled_Size = {float(size->width()), float(size->height())};
    if (!located) {
      art = rep;
    } else {
      // The key is fixed together with the located file, so the later decoding uses the color
      // rules that held at the attach. The size was copied earlier, before located is moved from
      // here.
      pending = Attached_Art{std::move(*located), Art_Key(usesChroma)};
    }
  }
  if (art.isNull() && !pending) return;
  item_Image = art;
  art_Pending = pending.has_value();
  attached_Art = std::move(pending);
  const Skin_Rect initial = item_Bitmap_Details->Get_Initial_Location_Rect();
  // Type 2 becomes type 3 when the art exceeds 1.95 times the initial rect both ways. For a rect
  // of 100 by 40, art of 200 by 80 passes the limits of 195 and 78. The type is not set back when
  // smaller art follows.
  if (type_Of_Item == 2 && item_Raw_Pixel_Width > 1.95 * initial.width && item_Raw_Pixel_Height > 1.95 * initial.height)
    type_Of_Item = 3;
  // Art from a file sets both sizes from one value, so only a given image whose pw and ph differ
  // from its own dimensions gets this note. The attach goes on regardless.
  if (float(item_Raw_Pixel_Width) != item_Scaled_Size.width || float(item_Raw_Pixel_Height) != item_Scaled_Size.height) {
    Log_Debug("**************************");
    Log_Debug(fnd::substitute(
        "DANGER : Incorrect bitmap RESOLUTION assigned in file ! : Attaching bitmap of width %@, height %@, size width %@, size height %@, %@",
        std::to_string(item_Raw_Pixel_Width), std::to_string(item_Raw_Pixel_Height),
        std::to_string(Truncate_To_Int(item_Scaled_Size.width)), std::to_string(Truncate_To_Int(item_Scaled_Size.height)), loaded_Art_Path));
    Log_Debug("The non-matching resolution might affect some graphics operations. Rescale the art into proper resolution and restore into this app");
    Log_Debug("**************************");
  }
  actual_Content_Size = {float(item_Raw_Pixel_Width), float(item_Raw_Pixel_Height)};
  is_Invisible = false;
  const Skin_Rect L = item_Bitmap_Details->Get_Location_Rect();
  currently_Addressable_Sub_Images = 0;
  // Counts the sub-images stacked in the art. A slice is the location's height scaled by the art's
  // width: with a location of 50 by 20 and art of 100 by 120, it is 40 and the count is 3. Art
  // lower than the location, or fewer than two states, leaves the count at 0.
  if (!(actual_Content_Size.height < L.height || total_Abstract_States < 2) && L.width > 0) {
    double slice = (double(actual_Content_Size.width) / L.width) * L.height;
    if (slice > 0) {
      double nd = (actual_Content_Size.height + 0.5) / slice;
      std::uint32_t n = nd >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(nd);
      // A last slice up to 3.1 pixels short still counts. Art 118 high with slices of 40 first
      // gives 2, but 118 - 80 + 3.1 is 41.1, so it becomes 3.
      if (actual_Content_Size.height - n * slice + 3.1 >= slice) ++n;
      currently_Addressable_Sub_Images = n;
    }
  }
  // The art found stays in the item, but without the attached flag, so a later attach starts over.
  // A null view does not stop here: the item attaches, and its redraw requests do nothing.
  if (v && !v->Has_Window_Content_View()) {
    Log_Debug("Window content view nil. Will simulate 're-attach' NSView later.");
    return;
  }
  is_View_Already_Attached = true;
  // Must follow the count of sub-images, as an item with none is not put on the animation list.
  Initialize_Possible_Animation();
  if (!is_Hidden_From_Drawing) Mark_Dirty(Grown_Rect());
}

void Bitmap_Skin_Object::Load_Pending_Art() const {
  // Cleared before the decoding, so art that fails to load is not tried again at every draw; a new
  // attach makes it pending once more.
  art_Pending = false;
  if (!attached_Art) return;
  const Attached_Art& pending = *attached_Art;
  Interface_Skin_Loading* loader = item_Bitmap_Details ? item_Bitmap_Details->Get_Interface_Skin_Loading() : nullptr;
  Skin_Cached_Chromakey* cache = loader ? loader->Get_Skin_Cached_Chromakey() : nullptr;
  // The drawable form first: art that cannot be read is noted as at the attach.
  const QImage rep = cache ? cache->Load_Located_Art(pending.art, std::nullopt) : QImage();
  if (rep.isNull()) {
    Log_Debug(fnd::substitute("Missing or undesired artwork resource. Path = %@", pending.art.path));
    return;
  }
  // The key chosen at the attach selects the form with its color applied; without one the plain
  // form is used. The cache exists here, since rep would be null otherwise. attached_Art is kept
  // so that the image can be dropped and loaded again.
  item_Image = pending.key ? cache->Load_Located_Art(pending.art, pending.key) : rep;
}

// Frees the decoded image of an item that is not showing while leaving it attached. Only art
// located through the cache qualifies: a given image, or one read without a loader, has no
// attached_Art to load it from again. True means that an image was really dropped.
bool Bitmap_Skin_Object::Let_Go_Of_Art_While_Not_Drawn() {
  if (!(is_Invisible || is_Hidden_From_Drawing || is_Persistently_Hidden_From_Drawing)) return false;
  if (art_Pending || !attached_Art || item_Image.isNull()) return false;
  item_Image = QImage();
  art_Pending = true;
  return true;
}

// Uses either the swapped set of path, name and flags or the item's own, without mixing them. An
// empty result means that no file was found. Passing false for note_Bad_Paths keeps callers that
// merely ask from logging.
std::string Bitmap_Skin_Object::Resolve_Art_Path(bool note_Bad_Paths) const {
  const bool swapped = default_Path_Is_Swapped;
  const auto& sub = swapped ? file_Sub_Path_Swapped : file_Sub_Path;
  const auto& name = swapped ? file_Name_Swapped : file_Name;
  const bool absolute = swapped ? file_Path_Is_Absolute_Swapped : file_Path_Is_Absolute;
  const bool override = swapped ? art_Stored_In_Override_Area_Swapped : art_Stored_In_Override_Area;
  if (absolute) {
    // Folder and name are joined without a separator, so the folder must bring its own: "art/" and
    // "a.png" give "art/a.png". The override flag has no effect on this branch.
    std::string path = sub ? *sub + name.value_or("") : name.value_or("");
    if (note_Bad_Paths && path.find("//") != std::string::npos)
      Log_Debug(fnd::substitute("****WARNING : Attach_Or_Swap_Image_And_Redraw_If_Needed : // found in path . NEEDS REPAIR = '%@'", path));
    if (note_Bad_Paths && path.find("..\\") != std::string::npos)
      Log_Debug(fnd::substitute("****WARNING : Attach_Or_Swap_Image_And_Redraw_If_Needed : ..\\ found in path . NEEDS REPAIR = '%@'", path));
    // An absolute location is still a partial path below the resources.
    return Resolve_Skin_Resource(std::nullopt, path).value_or("");
  }
  std::optional<std::string> folder = override ? std::optional<std::string>(kSkin_Override_Path) : sub;
  return Resolve_Skin_Resource(folder, name.value_or("")).value_or("");
}

// Describes the art that an attach would look for, using the same path lookup and key, without
// changing the item. Nothing is given for items that are attached, persistently hidden, invisible
// or without bounds, or whose file is not found.
std::optional<Skin_Cached_Chromakey::Art_Request> Bitmap_Skin_Object::Get_Art_Request_For_Attach() const {
  if (is_Persistently_Hidden_From_Drawing || is_View_Already_Attached || is_Invisible || !item_Bitmap_Details)
    return std::nullopt;
  Interface_Skin_Loading* loader = item_Bitmap_Details->Get_Interface_Skin_Loading();
  Skin_Cached_Chromakey::Art_Request request{Resolve_Art_Path(false), Art_Key(loader && loader->Determine_Skin_Uses_Chromakey())};
  if (request.path.empty()) return std::nullopt;
  return request;
}

// No key means that the art is used as it is. Otherwise the color is the item's own or, failing
// that, pure green. The narrowing casts lose nothing, because a valid explicit color lies between
// 1 and 254.
std::optional<Skin_Cached_Chromakey::Key_Color> Bitmap_Skin_Object::Art_Key(bool skin_Uses_Chromakey) const {
  if (!skin_Uses_Chromakey || !has_Possible_Transparent_Mask) return std::nullopt;
  if (!explicit_Chroma_Color_Valid) return Skin_Cached_Chromakey::Key_Color{0, 255, 0};
  return Skin_Cached_Chromakey::Key_Color{std::uint8_t(explicit_Chroma_Color[0]), std::uint8_t(explicit_Chroma_Color[1]),
                                          std::uint8_t(explicit_Chroma_Color[2])};
}

void Bitmap_Skin_Object::Detach_From_Views_If_Possible(Skin_Host_View* v) {
  if (!is_View_Already_Attached) return;
  // Rect and view are taken before the release, which clears the view. The argument v merely
  // switches the redraw on; the request goes to the view that the item was attached to.
  Skin_Rect noted = Grown_Rect();
  Skin_Host_View* was = attached_View;
  Release_Existing_Image_Memory_If_Any();
  if (v && was) {
    debug_Updating_Request_Rect = noted;
    was->setNeedsDisplayInRect(noted);
  }
}

// Ends the attachment but keeps the sizes and the sub-image count of the last art.
// Swap_Image_And_Redraw_If_Needed relies on the kept size. An entry in the animation list stays
// too, until the object is destroyed.
void Bitmap_Skin_Object::Release_Existing_Image_Memory_If_Any() {
  is_View_Already_Attached = false;
  item_Image = QImage();
  art_Pending = false;
  attached_Art.reset();
  attached_View = nullptr;
}

void Bitmap_Skin_Object::Swap_Image_And_Redraw_If_Needed(const QImage& m, Skin_Host_View* v) {
  if (m.isNull()) return;
  const std::uint32_t pw = std::uint32_t(m.width()), ph = std::uint32_t(m.height());
  // The size comes from an attach, so an item that has had no measurable art cannot take a given
  // image. Both this size and the new one must stay below 32000 each way.
  if (!(item_Scaled_Size.width > 0 && item_Scaled_Size.width < 32000 && item_Scaled_Size.height > 0 &&
        item_Scaled_Size.height < 32000))
    return;
  if (pw < 1 || pw > 31999 || ph < 1 || ph > 31999) return;
  Attach_Or_Swap_Image_And_Redraw_If_Needed(Get_Location_Rect(), v, &m, pw, ph);
}

void Bitmap_Skin_Object::Unswap_Image_And_Redraw_If_Needed(Skin_Host_View* v) {
  if (!is_View_Already_Attached || !is_View_Possibly_Swapped) return;
  // The release must come first, because the attach ignores an attached item. With no image
  // passed, the attach then goes back to the item's file, which may itself be a swapped path.
  Release_Existing_Image_Memory_If_Any();
  is_View_Possibly_Swapped = false;
  Attach_And_Redraw_If_Needed(Get_Location_Rect(), v);
}

// The item's own location is left untouched, so Unswap_Artwork_Resource_Path can return to it. The
// swap flag has to be set before the attach, as Resolve_Art_Path picks the set of names by it. If
// the new file is missing, the item ends up unattached.
void Bitmap_Skin_Object::Swap_Artwork_Resource_Path(const std::optional<std::string>& sub, const std::string& file,
                                                    bool absolute, bool override, Skin_Host_View* v) {
  file_Sub_Path_Swapped = sub;
  file_Name_Swapped = file;
  file_Path_Is_Absolute_Swapped = absolute;
  art_Stored_In_Override_Area_Swapped = override;
  if (is_View_Already_Attached) {
    Release_Existing_Image_Memory_If_Any();
    is_View_Possibly_Swapped = false;
  }
  default_Path_Is_Swapped = true;
  Attach_And_Redraw_If_Needed(Get_Location_Rect(), v);
}

void Bitmap_Skin_Object::Unswap_Artwork_Resource_Path(Skin_Host_View* v) {
  bool was = default_Path_Is_Swapped;
  default_Path_Is_Swapped = false;
  file_Sub_Path_Swapped.reset();
  file_Name_Swapped.reset();
  // Without a path swap in force, the present art is right already and is neither released nor
  // loaded again.
  if (!was) return;
  if (is_View_Already_Attached) Release_Existing_Image_Memory_If_Any();
  Attach_And_Redraw_If_Needed(Get_Location_Rect(), v);
}

void Bitmap_Skin_Object::Reattach_Highlighted_Image_Using_Art_Name(const std::optional<std::string>& n,
                                                                   Skin_Host_View* v) {
  if (!n) return;
  Skin_Window_Multimode* owner = item_Bitmap_Details ? item_Bitmap_Details->Get_Owning_Skin_Ref() : nullptr;
  if (!item_Bitmap_Details) Log_Debug("* ERROR: XML ancestor info read too early (Get_Owning_Skin_Ref not ready)");
  if (!owner) {
    Log_Debug("ERROR: Reattach_Highlighted_Image_Using_Art_Name -> Get_Owning_Skin_Ref failed");
    return;
  }
  std::optional<std::string> newSub, newName;
  bool newAbsolute = false;
  // The lookup gets the item's own location, not a swapped one, so overrides do not build on each
  // other. The highlight state is passed along for the choice.
  if (!owner->Lookup_Resource_Path_Override(*n, file_Sub_Path, file_Name, file_Path_Is_Absolute,
                                            current_Highlight_State, &newSub, &newName, &newAbsolute, this))
    return;
  // A result with neither a folder nor an absolute path does not name a usable place and leaves
  // the art alone.
  if (!newSub && !newAbsolute) return;
  if (is_View_Already_Attached && !is_View_Possibly_Swapped && default_Path_Is_Swapped &&
      owner->Determine_File_Paths_Equal(file_Sub_Path, file_Name, file_Path_Is_Absolute, newSub, newName, newAbsolute))
    return;
  Swap_Artwork_Resource_Path(newSub, newName.value_or(""), newAbsolute, false, v);
}

// Gives the part of the art, in its pixels, that shows the current state. With fewer than two
// states that is the whole image. clipped_Out reports that the wanted area did not fit, and
// not_Loaded that there is no art and the location's size was returned instead.
Skin_Rect Bitmap_Skin_Object::Get_Current_Source_Sub_Image_Source_Rect(bool* clipped_Out, bool* not_Loaded) {
  if (not_Loaded) *not_Loaded = false;
  if (clipped_Out) *clipped_Out = false;
  if (!item_Bitmap_Details) return {};
  const Skin_Rect L = item_Bitmap_Details->Get_Location_Rect();
  float W = L.width, H = L.height, y = 0;
  const float cw = actual_Content_Size.width, ch = actual_Content_Size.height;
  // Pending art counts as loaded: its size is known from the attach, so the rect can be worked out
  // without decoding.
  const bool loaded = !item_Image.isNull() || art_Pending;
  bool clipped = false;
  if (total_Abstract_States < 2) {
    if (loaded) W = cw, H = ch;
    return {0, 0, W, H};
  }
  std::uint32_t s = current_Abstract_State_Enum;
  if (s > total_Abstract_States) s = 0;
  if (s > currently_Addressable_Sub_Images) s = 0;
  if (!loaded) {
    if (not_Loaded) *not_Loaded = true;
    return {0, 0, W, H};
  }
  const std::string fileName = file_Name.value_or("");
  // Art made of one picture is shown whole in each state.
  if (item_Bitmap_Details->Get_No_Clip_States_Is_One_Single_Image_Swap() || currently_Addressable_Sub_Images <= 1) {
    W = cw, H = ch;
  } else {
    double k = 1.0;
    if (!(cw == W || cw == 0)) {
      k = double(cw) / W;
      long long ich = Truncate_To_Int(ch), iH = Truncate_To_Int(H);
      long long big = std::max(ich, iH), small = std::min(ich, iH);
      // Within 6 percent of the expected width, and with heights that divide evenly, the ratio is
      // taken as 1. For a location of 50 by 20 and art of 51 by 60, k is 1.02 and state 2 would
      // need 61.2 of the 60 pixels; with 1 it needs exactly 60.
      if (k > 0.94 && k < 1.06 && ch != 0 && H != 0 && small != 0 && big % small == 0) {
        if (source_Image_Bad_Ratio_To_XML_Debug_Warnings < 8) {
          ++source_Image_Bad_Ratio_To_XML_Debug_Warnings;
          Log_Debug(fnd::substitute(
              "****** NOTE: XML artwork image does not match XML for its dimention ratio. It was off by a few pixels. %@ is %@ but xml claimed %@ wide !",
              Get_Id_Name_Str(), std::to_string(Truncate_To_Int(cw)), std::to_string(Truncate_To_Int(W))));
        }
        k = 1.0;
      }
    }
    double need = H * k * (s + 1);
    // State 0 gets the highest y. With art 120 high, a location height of 20 and k 2, state 0
    // needs 40 and starts at 80, while state 2 needs 120 and starts at 0. The 0.2 absorbs
    // rounding.
    if (ch + 0.2 >= need) {
      y = float(ch - need);
      W = cw;
      H = ch / currently_Addressable_Sub_Images;
    } else {
      clipped = true;
      y = 0;
    }
  }
  // Last limits on both sides, so that the rect is neither higher nor wider than the art. Each cut
  // sets the clipped result, while the notes share one counter and stop after two.
  if (H > ch) {
    if (source_Was_Clipped_Debug_Warnings < 2) {
      ++source_Was_Clipped_Debug_Warnings;
      Log_Debug(fnd::substitute(
          "****** NOTE: XML artwork image was clipped. XML clip region too large. wants height = %@, available = %@, file = %@",
          std::to_string(Truncate_To_Int(H)), std::to_string(Truncate_To_Int(ch)), fileName));
    }
    H = ch, clipped = true;
  }
  if (W > cw) {
    if (source_Was_Clipped_Debug_Warnings < 2) {
      ++source_Was_Clipped_Debug_Warnings;
      Log_Debug(fnd::substitute(
          "****** NOTE: XML artwork image was clipped. XML clip region too large. wants width = %@, available = %@, file = %@",
          std::to_string(Truncate_To_Int(W)), std::to_string(Truncate_To_Int(cw)), fileName));
    }
    W = cw, clipped = true;
  }
  if (clipped_Out) *clipped_Out = clipped;
  return {0, y, W, H};
}

// Tells from the state names whether a strength bar lists its strongest state first. A disabled or
// off state at either end is left out; the first remaining name must not be "strength0", and the
// last must begin with "strength". So "strength2", "strength1", "strength0", "off" gives true,
// with highest set as well.
bool Bitmap_Skin_Object::Determine_Proven_Reverse_Order_Powerbars(bool* highest, bool* lowest) {
  if (has_Determine_Proven_Reverse_Order_Powerbars) {
    if (highest) *highest = highest_Enum_Value_Means_Disabled_Cached;
    if (lowest) *lowest = lowest_Enum_Value_Means_Disabled_Cached;
    return determine_Proven_Reverse_Order_Powerbars_Cached;
  }
  bool hi = false, lo = false, answer = false;
  const std::uint32_t n = Get_Total_Abstract_States();
  if (n > 1 && state_List_Items) {
    std::uint32_t disabled = 0;
    if (Get_Item_State_For_Disabled_Or_Off(&disabled)) {
      hi = disabled == n - 1;
      lo = disabled == 0;
    }
    const auto& list = *state_List_Items;
    size_t firstIndex = lo ? 1 : 0;
    if (firstIndex < list.size() && list[firstIndex].Get_State_Name()) {
      const std::string& first = *list[firstIndex].Get_State_Name();
      if (!fnd::equalsIgnoringCase(first, "strength0")) {
        size_t lastIndex = list.empty() ? 0 : list.size() - 1;
        if (hi && lastIndex > 0) --lastIndex;
        if (lastIndex < list.size() && list[lastIndex].Get_State_Name()) {
          const std::string& last = *list[lastIndex].Get_State_Name();
          answer = fnd::hasPrefixIgnoringCase(last, "strength");
        }
      }
    }
  }
  // The answer is kept even if there was no state to judge, so changes to the states after the
  // first call do not alter it.
  has_Determine_Proven_Reverse_Order_Powerbars = true;
  determine_Proven_Reverse_Order_Powerbars_Cached = answer;
  highest_Enum_Value_Means_Disabled_Cached = hi;
  lowest_Enum_Value_Means_Disabled_Cached = lo;
  if (highest) *highest = hi;
  if (lowest) *lowest = lo;
  return answer;
}

}  // namespace skin

namespace skin {

// --- animation

void Bitmap_Skin_Object::Initialize_Possible_Animation() {
  if (type_Of_Item != 4 || !animation_Info || currently_Addressable_Sub_Images < 1) return;
  Skin_Animation_Info& a = *animation_Info;
  // An item that was released and attached again is still on the list. Returning here keeps it
  // from being added twice and leaves its timing as it is.
  if (a.needs_Remove_From_Animation_List) return;
  auto* s = app::Controller_Skin();
  auto list = s ? s->Get_Animation_Timer_Skin_Item_List() : nullptr;
  if (!list) return;
  // The delay counts sixtieths of a second: 6 gives 0.1 seconds, or 10 frames per second. The next
  // line allows no less than about a thirtieth, so a delay of 1 is raised from 0.0167 to 0.0333.
  if (a.frame_Delay != 0) a.seconds_Between_Frames = a.frame_Delay / 60.0;
  if (a.seconds_Between_Frames == 0 || a.seconds_Between_Frames < 1.0 / 30.0) a.seconds_Between_Frames = 0.03333333333;
  a.animation_Frames_Per_Second = 1.0 / a.seconds_Between_Frames;
  a.animation_Events_Permitted = true;
  // The list gets a bare pointer, so the weak reference and the flag must be set along with it;
  // the destructor needs both to remove the item.
  list->Append(this);
  animation_List = list;
  a.needs_Remove_From_Animation_List = true;
}

bool Bitmap_Skin_Object::Could_Animate_In_Active_View() const {
  return type_Of_Item == 4 && animation_Info && is_View_Already_Attached && !view_Is_Actively_Blocked_For_Delete_Soon &&
         currently_Addressable_Sub_Images >= 1 && !is_Persistently_Hidden_From_Drawing && !is_Hidden_From_Drawing &&
         !is_Invisible && attached_View && animation_Info->animation_Events_Permitted;
}

// Asks for a redraw when the next frame is due but does not change the state. Until
// Calculate_Animated_Item_New_State_Enum restarts the clock, each further call after the interval
// asks again.
bool Bitmap_Skin_Object::Mark_For_Animation_Update_If_In_Active_View() {
  if (!Could_Animate_In_Active_View()) return false;
  Skin_Animation_Info& a = *animation_Info;
  auto* s = app::Controller_Skin();
  if (!s) return false;
  bool hidden = false;
  // The first call starts the clock and asks for a redraw without waiting. A hidden item returns
  // before that, so its clock does not start yet.
  if (!a.last_Animation_Ticks_Initialized) {
    Skin_Rect r = Get_Resized_Location_Rect(&hidden);
    if (hidden) return false;
    a.last_Animation_Ticks = s->Get_Raw_Nanosecond_Start_Time();
    a.last_Animation_Ticks_Initialized = true;
    attached_View->setNeedsDisplayInRect(r);
    return true;
  }
  if (double(s->Measure_Elapsed_Nanoseconds(a.last_Animation_Ticks)) / 1e9 < a.seconds_Between_Frames) return false;
  Skin_Rect r = Get_Resized_Location_Rect(&hidden);
  if (hidden) return false;
  attached_View->setNeedsDisplayInRect(r);
  return true;
}

bool Bitmap_Skin_Object::Calculate_Animated_Item_New_State_Enum() {
  if (type_Of_Item != 4 || !animation_Info || !animation_Info->last_Animation_Ticks_Initialized) return false;
  Skin_Animation_Info& a = *animation_Info;
  auto* s = app::Controller_Skin();
  if (!s || !(a.seconds_Between_Frames > 0)) return false;
  double e = double(s->Measure_Elapsed_Nanoseconds(a.last_Animation_Ticks)) / 1e9;
  // After two minutes or more without a step, the clock restarts and the item stays on its state,
  // since the elapsed time of 0 fails the next check.
  if (e >= 120.0) {
    a.last_Animation_Ticks = s->Get_Raw_Nanosecond_Start_Time();
    e = 0;
  }
  if (e < a.seconds_Between_Frames) return false;
  const double n = total_Abstract_States;
  const double cur = current_Abstract_State_Enum;
  double f = e / a.seconds_Between_Frames;
  // After a long pause, two full rounds or more, the item moves on by one frame instead of
  // jumping.
  if (f >= 2 * n) f = 1.0;
  auto toState = [](double v) -> std::uint32_t {
    // Fractions are dropped, and negative values or NaN give 0, because converting those to an
    // unsigned integer is not defined.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return std::uint32_t(v);
  };
  std::uint32_t next;
  if (a.cycle) {
    // With 4 states, the current one 3 and 2.5 frames passed, 5.5 becomes 1.5 and so state 1. As f
    // is below 2n, two subtractions suffice for a current state in range; the last check catches
    // the rest.
    double v = cur + f;
    if (v >= n) v -= n;
    if (v >= n) v -= n;
    if (v >= n) v = 0;
    next = toState(v);
  } else {
    // Without cycle the states run up and then down again, and cycle_Direction_Downward remembers
    // the direction between calls. A jump of a full round or more is cut to one step first.
    if (f >= n) f = 1.0;
    if (!a.cycle_Direction_Downward) {
      double room = std::max(0.0, n - cur - 1);
      if (room >= f) {
        next = toState(cur + f);
        if (double(next) == n - 1) a.cycle_Direction_Downward = true;
      } else {
        next = toState(std::max(0.0, n - std::trunc(f - room)));
        a.cycle_Direction_Downward = true;
      }
    } else if (cur >= f) {
      // Going down from state 3 with 1.2 frames passed gives 1.8 and so state 1. Reaching 0 turns
      // the direction for the next step.
      next = toState(cur - f);
      if (next == 0) a.cycle_Direction_Downward = false;
    } else if (f - cur >= n) {
      next = toState(n - 1);
    } else {
      // Steps beyond 0 are spent going up again: from state 1 with 2.5 frames passed, 1.5 are left
      // over, which gives state 1 with the direction upward.
      next = toState(std::trunc(f - cur));
      a.cycle_Direction_Downward = false;
    }
  }
  // The state is written directly, so the hidden flags are not updated and no redraw is requested.
  // The clock restarts from now, which drops any leftover part of a frame.
  current_Abstract_State_Enum = next;
  current_Abstract_State.reset();
  a.last_Animation_Ticks = s->Get_Raw_Nanosecond_Start_Time();
  return true;
}

}  // namespace skin
