// Skin_Window_Multimode: slider-panel realignment and the run-time operations on a built tree
// (hiding and showing groups, default hidden states, global offsets, attaching and detaching,
// redraw, hit testing).
#include <algorithm>
#include <cctype>
#include <iterator>

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Host_View.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Slider_Skin_Object.h"
#include "skin/Text_Skin_Object.h"
#include "skin/Webkit_Skin_Object.h"

namespace skin {
namespace {

// Once the cache holds this many groups, lists for further groups are no longer collected. Groups
// already stored are still answered from it, and the others cost a walk over all keyed items on
// each call.
constexpr std::size_t kKeyed_Cache_Limit = 350;

// Hides or shows one item; false when a bitmap item could not change.
bool Show_Or_Hide(Skin_Item_Protocol* item, Skin_Host_View* view, bool hide) {
  // A living view carries two flags, and hit testing skips it if either one is set, so both must
  // change together. Showing undoes them in the reverse order of hiding. This branch never touches
  // the view, so callers may pass null for living items.
  if (auto* living = dynamic_cast<Living_NSView_Object*>(item)) {
    if (hide) {
      living->Set_Item_Hidden_Offscreen(true);
      living->Set_Invisible(true);
    } else {
      living->Set_Invisible(false);
      living->Set_Item_Hidden_Offscreen(false);
    }
    return true;
  }
  // The bitmap call takes the wish twice, as hide and as its opposite. An item that is neither a
  // living view nor a bitmap has nothing to switch and counts as success, so it cannot spoil a
  // group's result.
  if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item))
    return bitmap->Change_Image_Hidden_Status_Lightweight_Style(hide, view, !hide);
  return true;
}

}  // namespace

// --- slider panels

bool Skin_Window_Multimode::Realign_All_Pending_Slider_Panels(std::uint32_t, std::uint32_t) {
  // Without the parsed tree nothing can be placed, which is a failure. A parsed window with no
  // items is a success with nothing to do.
  if (!tree_Main || !our_Window_XML_Root) {
    Log_Debug("SERIOUS WARNING : Bad XML : root nil (2)");
    return false;
  }
  if (window_Hit_Region_Items.empty()) return true;
  auto* s = app::Controller_Skin();
  if (s && s->Is_Skin_Choice_Product_2_28_Tarvel() && !s->Get_Is_Showing_Wifi_Connect_Panels()) {
    for (const auto& item : window_Hit_Region_Items) {
      auto* panel = dynamic_cast<Slider_Skin_Object*>(item.get());
      // Only panels that have already been moved are handled here; the passes further down deal
      // with the rest and skip moved ones.
      if (!panel || !panel->Get_Panel_Already_Moved() ||
          !fnd::equalsIgnoringCase(panel->Get_Id_Name_Str(), "WIFICONTAINER"))
        continue;
      Skin_Rect r = panel->Get_Location_Rect();
      // Both sizes must be zero for the panel to be skipped. One with width 0 and height 40 is
      // still shifted, by -100.
      if (r.width == 0 && r.height == 0) continue;
      // The shift is the panel's own width plus 100 to the left: a panel 320 wide gets -420. The
      // alignment tweaks are handed back unchanged.
      panel->Move_Slider_Panel_Before_Tweaked_Attach(-(r.width + 100), 0, true,
                                                     panel->Get_Alignment().alignment_Tweak_X,
                                                     panel->Get_Alignment().alignment_Tweak_Y, true);
    }
  }
  // One attempt at each panel not yet moved. The result says whether some panel asked to wait,
  // which is what calls for another pass. A panel that fails without asking to wait is logged but
  // does not by itself cause a retry or change the return value.
  auto pass = [this] {
    bool waiting = false;
    for (const auto& item : window_Hit_Region_Items) {
      auto* panel = dynamic_cast<Slider_Skin_Object*>(item.get());
      if (!panel || panel->Get_Panel_Already_Moved()) continue;
      bool mustWait = false;
      if (!panel->Move_Panel_And_All_Items_If_Possible(&mustWait, window_Hit_Region_Items))
        Log_Debug("Bad XML : Move_Panel_And_All_Items_If_Possible failed to calculate reposition for an item");
      if (mustWait) waiting = true;
    }
    return waiting;
  };
  bool waiting = pass();
  int further = 0;
  // Moved panels are skipped, so each repeat works on what is left. If C waits for B and B for A,
  // and the list runs C, B, A, three passes may be needed. The bound ends the loop when panels
  // wait for each other in a circle: one first pass plus at most 100 more.
  while (waiting && further < 100) {
    ++further;
    waiting = pass();
  }
  if (waiting) {
    Log_Debug(
        "Bad XML : Move_Panel_And_All_Items_If_Possible failed to calculate reposition for every item (circular "
        "definition?)");
    return false;
  }
  if (further == 100) Log_Debug("Bad XML : Move_Panel_And_All_Items_If_Possible failed reposition for every item");
  return true;
}

// --- hiding and showing

bool Skin_Window_Multimode::Find_Range_Of_Substring(const std::string& string, const std::string& substring,
                                                    std::pair<std::size_t, std::size_t>* result) {
  // Works on a copy, byte by byte, so the length stays the same and an offset found in the lowered
  // text also fits the original. The cast is needed because tolower is undefined for negative char
  // values.
  auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  // A plain find would report an empty substring at position 0, and an empty group name would then
  // match every key.
  if (substring.empty()) return false;
  std::size_t at = lower(string).find(lower(substring));
  if (at == std::string::npos) return false;
  // Searching "image:MultiMode Panel:WiFi LED" for "multimode" gives {6, 9}, a start and a length.
  // Callers that need just the yes or no pass null.
  if (result) *result = {at, substring.size()};
  return true;
}

// Switches all items whose key contains the group text. The first call for a group walks the keyed
// items and stores the matches; later calls reuse that list as it stands, without looking for
// newly keyed items. The cache key is the exact text although matching ignores case, so "WiFi" and
// "wifi" get separate entries.
bool Skin_Window_Multimode::Change_Hidden_Status_For_Item_Grouping(Skin_Host_View* view, const std::string& group,
                                                                   bool lightweight, bool hide) {
  if (window_Items_Keyed_Cache && !group.empty()) {
    auto it = window_Items_Keyed_Cache->find(group);
    if (it != window_Items_Keyed_Cache->end())
      return Change_Hidden_Status_For_List_Items(view, &it->second, lightweight, hide);
  }
  // A null list pointer tells the walk not to collect. With 349 groups stored one more is
  // accepted, and at 350 collecting stops.
  const bool wantList = !window_Items_Keyed_Cache || window_Items_Keyed_Cache->size() < kKeyed_Cache_Limit;
  std::optional<std::vector<Item>> found;
  bool ok =
      Change_Hidden_Status_For_Item_Grouping_Store_Cache(view, group, lightweight, hide, wantList ? &found : nullptr);
  // A group without matches is not stored, so asking for it again repeats the walk.
  if (found && !found->empty()) {
    if (!window_Items_Keyed_Cache) window_Items_Keyed_Cache.emplace();
    (*window_Items_Keyed_Cache)[group] = std::move(*found);
  }
  return ok;
}

// Walks every keyed item, changes the matching ones at once and, if asked, collects them in the
// same pass. An item held under two matching keys is handled and collected twice. One failure
// makes the result false but does not stop the walk.
bool Skin_Window_Multimode::Change_Hidden_Status_For_Item_Grouping_Store_Cache(Skin_Host_View* view,
                                                                               const std::string& group, bool,
                                                                               bool hide,
                                                                               std::optional<std::vector<Item>>* out) {
  if (group.empty() || window_Items_Keyed.empty()) return true;
  bool ok = true;
  for (const auto& [key, item] : window_Items_Keyed) {
    if (!Find_Range_Of_Substring(key, group, nullptr)) continue;
    if (out) {
      // The list is created at the first match, so a caller can tell "no match" from the optional
      // still being empty.
      if (!*out) out->emplace();
      (*out)->push_back(item);
    }
    if (!Show_Or_Hide(item.get(), view, hide)) ok = false;
  }
  return ok;
}

// Applies the change to a list gathered earlier, with the same failure rule as the walk. If the
// window has no keyed items the list is ignored and the call succeeds.
bool Skin_Window_Multimode::Change_Hidden_Status_For_List_Items(Skin_Host_View* view, const std::vector<Item>* items,
                                                                bool, bool hide) {
  if (!items || items->empty() || window_Items_Keyed.empty()) return true;
  bool ok = true;
  for (const auto& item : *items)
    if (!Show_Or_Hide(item.get(), view, hide)) ok = false;
  return ok;
}

// The order matters: each bitmap first gets the chance to drop its art, and only then is the cache
// asked to release what nobody holds. The result is the cache's count, or 0 without a cache.
std::size_t Skin_Window_Multimode::Let_Go_Of_Art_Not_On_Screen() {
  for (const auto& item : window_Hit_Region_Items)
    if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get())) bitmap->Let_Go_Of_Art_While_Not_Drawn();
  Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr;
  return cache ? cache->Release_Unheld_Art() : 0;
}

// Subpane 0 is the GPS slider and 1 the apps slider; any other number is refused before an item is
// touched. Bitmaps are left alone, since just living views are matched against the panel name.
bool Skin_Window_Multimode::Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide) {
  if (subpane > 1) return false;
  const std::optional<std::string> name = std::string(subpane == 0 ? "GPS.Slider" : "Apps.Slider");
  for (const auto& item : window_Hit_Region_Items) {
    auto* living = dynamic_cast<Living_NSView_Object*>(item.get());
    if (!living || !living->Determine_Assignable_To_This_View_Panel_Name(name)) continue;
    Show_Or_Hide(living, nullptr, hide);
    if (!hide) living->Force_Update_Of_Visible_Window_Item();
  }
  return true;
}

void Skin_Window_Multimode::Force_Update_Of_Visible_Window_Items() {
  for (const auto& item : window_Hit_Region_Items)
    if (item) item->Force_Update_Of_Visible_Window_Item();
}

void Skin_Window_Multimode::Set_Default_Hidden_Object_States_For_Known_Window_Items() {
  Set_Default_Hidden_Object_States_For_Known_Window_Items_Larger_Window();
}

void Skin_Window_Multimode::Set_Default_Hidden_Object_States_For_Known_Window_Items_Larger_Window() {
  struct Known {
    const char* kind;
    const char* group;
    const char* name;
    // Handed to the bitmap as it stands; nothing here interprets the number.
    std::uint8_t state;
    // Such a row is skipped for other products, and also when there is no controller to ask.
    bool classic_Only;
  };
  static const Known known[] = {
      {"imagebutton:", "cdma grouping", "GPRS Bookmarks", 4, false},
      {"image:", "cdma grouping", "GPRS_Background", 0, false},
      {"image:", "cdma grouping", "GPRS timeicon", 0, false},
      {"image:", "cdma grouping", "GPRS receivedicon", 0, false},
      {"image:", "cdma grouping", "GPRS senticon", 0, false},
      {"image:", "cdma grouping", "GPRS totalicon", 0, false},
      {"image:", "cdma grouping", "GPRS connectionicon", 0, false},
      {"image:", "MultiMode Panel", "WiFi LED", 0, false},
      {"imagebutton:", "MultiMode Panel", "WiFi Minimize", 0, true},
      {"imagebutton:", "MultiMode Panel", "WiFi MiniBar", 0, true},
  };
  auto* s = app::Controller_Skin();
  const bool classic = s && s->Is_Skin_Choice_Product_Classic_Tarvel();
  for (const Known& k : known) {
    if (k.classic_Only && !classic) continue;
    // The kind text already ends in a colon, so a single one is added between group and name:
    // "image:" with "MultiMode Panel" and "WiFi LED" gives "image:MultiMode Panel:WiFi LED". The
    // spelling must match the keys of the window's items; a row that finds no bitmap is passed
    // over silently.
    auto item = Get_Window_Items_By_Key_And_Redirect(std::string(k.kind) + k.group + ":" + k.name);
    if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get())) {
      bitmap->Set_Default_Hidden_Object_State(k.state);
      bitmap->Set_Has_A_Default_Hidden_Object_State(true);
    }
  }
}

// --- offsets, attaching and detaching

void Skin_Window_Multimode::Reposition_Every_Skin_Item_If_Needed(std::int32_t x, std::int32_t y, Skin_Host_View* view) {
  // The offset is remembered as given, before the sign of y is changed for the items, and even if
  // no item ends up moving.
  recent_Global_Offset_X = x, recent_Global_Offset_Y = y;
  for (const auto& item : window_Hit_Region_Items) {
    if (!dynamic_cast<Bitmap_Skin_Object*>(item.get()) && !dynamic_cast<Living_NSView_Object*>(item.get())) continue;
    // Both pointers are null because just the answer matters here: an item with no original offset
    // is not shifted.
    if (!item->Get_Original_X_Y_Offset_Of_Panel_Item(nullptr, nullptr)) continue;
    // The items take y with the opposite sign, so an offset of 10, 20 reaches them as 10, -20.
    item->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float(x), -float(y), view);
  }
}

// Attaches texts that are not yet attached and have a string and a positive height. Texts already
// attached are skipped, so repeated calls pick up just the remaining ones.
void Skin_Window_Multimode::Attach_Deferred_Skin_View_Items(Skin_Host_View* view) {
  if (window_Hit_Region_Items.empty()) return;
  auto* s = app::Controller_Skin();
  for (const auto& item : window_Hit_Region_Items) {
    auto* text = dynamic_cast<Text_Skin_Object*>(item.get());
    if (!text || text->Get_This_View_Already_Attached()) continue;
    std::optional<std::string> string = text->Get_Cached_String();
    const Skin_Rect r = text->Get_Resized_Location_Rect();
    // With this choice on, a missing or empty string becomes a single space, so the text is
    // attached anyway. With it off, a missing string leaves the text unattached, while an empty
    // one is still attached as it is.
    if ((!string || string->empty()) && r.height > 0 && s && s->Is_Skin_Choice_Attach_Empty_Strings_At_Reveal())
      string = std::string(" ");
    if (!string) continue;
    if (r.height > 0) text->Attach_String_And_Redraw_If_Needed(r, string, view);
  }
}

void Skin_Window_Multimode::Force_Load_And_Attach_Of_All_Visible_Window_Items(Skin_Host_View* view,
                                                                              const std::optional<std::string>& name) {
  auto* s = app::Controller_Skin();
  const bool classic = s && s->Is_Skin_Choice_Product_Classic_Tarvel();
  // Items share art files: each is looked up on disk once for the whole pass.
  Skin_Cached_Chromakey::Located_Batch batch(interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey()
                                                                    : nullptr);
  // The batch above is a named local so that it lives until this loop is done; a temporary would
  // end before the first item.
  for (const auto& item : window_Hit_Region_Items) {
    if (auto* living = dynamic_cast<Living_NSView_Object*>(item.get())) {
      if (living->Get_This_View_Already_Attached() || !living->Determine_Assignable_To_This_View(name)) continue;
      if (auto* panel = dynamic_cast<Slider_Skin_Object*>(living)) {
        // A slider that is invisible, or any slider of the classic product, is left unattached and
        // gets no update either.
        if (panel->Get_Invisible() || classic) continue;
        panel->Attach_Slider_Skin_Object_And_Redraw_If_Needed(panel->Get_Location_Rect(), view);
      }
      // Reached by a slider just attached above and by the other living views, for which this
      // update is the sole step taken here.
      living->Force_Update_Of_Visible_Window_Item();
    } else if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get())) {
      // An invisible bitmap stays unattached, so its art is not loaded by this pass; a later call
      // can still attach it once it is visible.
      if (bitmap->Get_This_View_Already_Attached() || !bitmap->Determine_Assignable_To_This_View(name) ||
          bitmap->Get_Invisible())
        continue;
      bitmap->Attach_To_View_And_Load_If_Needed(view);
    }
  }
}

// Collects the art worth decoding ahead: bitmaps that offer a request and whose rectangle, taken
// as if they were revealed, touches the window. Within the shown and the hidden part the window's
// item order is kept.
std::vector<Skin_Cached_Chromakey::Art_Request> Skin_Window_Multimode::Get_Art_Requests_Of_Drawable_Bitmap_Items() const {
  // Art of items shown now is decoded first: the first frame draws it while the rest (hidden
  // items) is still being decoded.
  std::vector<Skin_Cached_Chromakey::Art_Request> requests, later;
  const Skin_Rect window = encompasing_Window_Rect;
  // The comparisons are strict, so sharing an edge is not an overlap. In a window from x 0 with
  // width 480, an item starting at 480 is left out and one starting at 479 is taken.
  auto overlaps_Window = [&window](const Skin_Rect& r) {
    return r.x < window.x + window.width && window.x < r.x + r.width && r.y < window.y + window.height &&
           window.y < r.y + r.height;
  };
  for (const auto& item : window_Hit_Region_Items)
    if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get()))
      if (auto request = bitmap->Get_Art_Request_For_Attach())
        if (overlaps_Window(bitmap->Get_Resized_Location_Rect_Reveal_Hidden(true, nullptr)))
          (bitmap->Get_Hidden_From_Drawing_Status() ? later : requests).push_back(std::move(*request));
  requests.insert(requests.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
  return requests;
}

void Skin_Window_Multimode::Prefetch_Art_Of_Bitmap_Items() {
  Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr;
  if (!cache) return;
  const auto requests = Get_Art_Requests_Of_Drawable_Bitmap_Items();
  if (!requests.empty()) cache->Prefetch_Art(requests);
}

// Detaches bitmaps and living views but keeps them in the window's list; nothing is removed or
// destroyed here.
void Skin_Window_Multimode::Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close() {
  for (const auto& item : window_Hit_Region_Items)
    if (dynamic_cast<Bitmap_Skin_Object*>(item.get()) || dynamic_cast<Living_NSView_Object*>(item.get()))
      item->Force_Detach_Window_Item_From_Any_View();
}

// --- hit testing

bool Skin_Window_Multimode::Validate_Point_Inside_Item(Skin_Item_Protocol* item, Skin_Point p) {
  // Just these two kinds test the point themselves; anything else is accepted on the caller's
  // rectangle test.
  if (dynamic_cast<Bitmap_Skin_Object*>(item) || dynamic_cast<Living_NSView_Object*>(item))
    return item->Detect_Point_Inside_Item(p);
  return true;
}

// Returns the first item that accepts the point, from the highest z level down, or null. Within a
// level three passes set the precedence: bitmaps first, then web views for a hover, then the other
// living views. Ties inside a pass go to the earlier item in the list.
Skin_Window_Multimode::Item Skin_Window_Multimode::Get_Skin_Object_Intercept_For_Location_Honoring_Z_Order(
    Skin_Point p, Skin_Point, bool click, bool hover, Skin_Host_View* view) {
  if (window_Hit_Region_Items.empty()) return nullptr;
  // Both edges belong to the rectangle: x 10 with width 20 accepts 10 through 30. Two items that
  // touch therefore both contain the shared edge, and the search order decides.
  auto inside = [&p](const Skin_Rect& r) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
  };
  for (int level = 5; level >= 0; --level) {
    for (int pass = 0; pass < 3; ++pass) {
      for (const auto& item : window_Hit_Region_Items) {
        if (!item) continue;
        // Levels above 5 count as 5. Without this an item with z 9 would never equal a level of
        // the loop and could not be hit.
        const std::uint32_t z = std::min<std::uint32_t>(item->Get_Draw_Z_Order(), 5);
        bool candidate = false;
        if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get())) {
          // Bitmaps need a view for the visibility check below, so a call without one can hit
          // living views only.
          if (!view || int(z) != level) continue;
          if (!((click && bitmap->Has_Mouse_Press_Interaction()) || (hover && bitmap->Has_Mouse_Hover_Interaction())))
            continue;
          if (!view->Is_Visible_Image_In_Panel(*bitmap)) continue;
          bool hidden = false;
          candidate = inside(bitmap->Get_Resized_Location_Rect(&hidden));
        } else if (auto* living = dynamic_cast<Living_NSView_Object*>(item.get())) {
          // Living views sit out the first pass, which lets a bitmap on the same level win even
          // when it stands later in the list.
          if (pass == 0 || int(z) != level) continue;
          if (living->Get_Invisible() || living->Get_Item_Hidden_Offscreen()) continue;
          // A text that shows nothing does not hide the text beneath it from the hover (several
          // technologies' byte counts share one place; only the one in use has text).
          if (hover && dynamic_cast<Text_Skin_Object*>(living) && living->Get_Invisible_Contents()) continue;
          if (!inside(living->Get_Resized_Location_Rect())) continue;
          const bool web = dynamic_cast<Webkit_Skin_Object*>(living) != nullptr;
          // In the second pass a web view takes a hover without being asked whether it reacts to
          // the mouse. In the third, click is looked at before hover, so a call with both set
          // follows the click rule and accepts just web views that react to a hit.
          if (pass == 1)
            candidate = hover && web;
          else if (click)
            candidate = web && living->Item_Has_Mouse_Hit_Interraction();
          else
            candidate = living->Item_Has_Mouse_Hover_Interraction();
        }
        if (!candidate) continue;
        // These checks need a view and are skipped without one; then the rectangle and the item's
        // own test decide alone.
        if (view &&
            (!item->Determine_Item_Attached_To_View(view) || !view->Determine_Item_Within_Visible_Pane(*item, false)))
          continue;
        // The item's own test comes last and can still refuse a point inside its rectangle. The
        // search then goes on, so an item beneath can receive it.
        if (!Validate_Point_Inside_Item(item.get(), p)) continue;
        return item;
      }
    }
  }
  return nullptr;
}

}  // namespace skin
