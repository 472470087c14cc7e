// Skin_Window_Multimode: construction of items by kind, the hardwired texts, the per-edition panel
// sets and the global shift.
#include <algorithm>

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Build_Controller_Scope.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Value_Conversions.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Slider_Skin_Object.h"
#include "skin/Text_Skin_Object.h"
#include "skin/Webkit_Skin_Object.h"

namespace skin {
namespace {

using Node = Skin_Window_Multimode::Node;

// Gives null for a null element, an element without a node and an absent attribute alike, so
// callers test one thing. The string belongs to the element, and callers copy it when they need to
// keep it.
const std::string* attr(const Node& n, const char* name) { return n && n->node() ? n->node()->attribute(name) : nullptr; }
// Returns a copy of the attribute that can be changed or moved. An attribute that is present but
// empty gives an empty string, while an absent one gives nullopt.
std::optional<std::string> optAttr(const Node& n, const char* name) {
  const std::string* v = attr(n, name);
  return v ? std::optional<std::string>(*v) : std::nullopt;
}
// Text of the element for log lines; a null element or one without XML gives an empty string
// instead of failing the report.
std::string xmlOf(const Node& n) { return n ? n->xml().value_or("") : std::string(); }

// The element rect (top-left origin, y down) in view coordinates within a pane of height H.
Skin_Rect toView(Skin_Rect r, const Skin_Rect& pane, float ox, float oy) {
  // The flip needs the final height, so a rect must be fully sized before it comes here. With a
  // pane 100 high, y 10 and height 20 give 100 - 10 - 20 = 70, which leaves the top edge 10 below
  // the pane's top. The offsets are added after the flip, so a positive oy moves the item up.
  return {r.x + ox, pane.height - r.y - r.height + oy, r.width, r.height};
}

// The user's first preferred language is plain French ("fr", not a regional form).
bool userPrefersPlainFrench() {
  // Only the first entry counts and it must match in full: "FR" qualifies, "fr-CA" does not, and
  // neither does an empty list.
  auto languages = fnd::Bundle::preferredLanguages();
  return !languages.empty() && fnd::equalsIgnoringCase(languages.front(), "fr");
}

void consoleOnly(const std::string& line) { Log_Console("SERIOUS WARNING : " + line); }

// An item's rect: `rect` as first read, or where that failed, its placement (x and y alone) as a
// 400-wide line of height 1; nullopt, reported, when it has neither.
template <typename Report>
std::optional<Skin_Rect> rectOrPlacement(Interface_Skin_Loading& L, const Node& e, Skin_Rect rect, bool rectFail,
                                         Report&& report) {
  // A rect that was read properly passes through untouched; the second read happens only after a
  // failure.
  if (!rectFail) return rect;
  bool xyFail = true;
  rect = L.Extract_NSRect_or_NSSize_From_XML_Element(e, true, false, false, &xyFail);
  if (xyFail) {
    // The callback does the reporting because the callers log to different places. The nullopt
    // makes them give up on the item.
    report();
    return std::nullopt;
  }
  // The height of 1 doubles as a marker: the text builder replaces it with the font size. The
  // browser keeps the 400 by 1 line as it is, and the slider may replace it with the size of its
  // art.
  rect.width = 400, rect.height = 1;
  return rect;
}

// An item's depth: its z-order above its pane's, at most 5. A missing z-order is reported (and
// clears ok).
template <typename Report>
std::uint32_t itemDepth(Interface_Skin_Loading& L, const Node& e, std::uint32_t paneZ, bool& ok, Report&& report) {
  // Starts as failed, so the item counts as having a z-order only if the extractor clears the
  // flag.
  bool zFail = true;
  std::uint32_t z = L.Extract_Z_Order_From_XML_Element(e, &zFail);
  if (zFail) {
    report("Bad XML : Extract_Z_Order_From_XML_Element");
    ok = false;
  }
  // Adding in 64 bits keeps a huge z-order from wrapping round to a small one before the limit
  // applies. An item at 3 in a pane at 4 gives 7 and is held at 5.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(z) + paneZ, 5));
}

}  // namespace

// Builds an image, button or animation (type 4) from its element and hands it to the universal
// attach. A missing id or rect ends the build with nothing registered. A missing file, z-order or
// animation value only clears the result: the item is still built, so a false return does not mean
// that it is absent.
bool Skin_Window_Multimode::Attach_Bitmap_To_Panel_Dictionary(const Node& e, std::uint32_t mode, std::uint32_t theme,
                                                             const std::string& group, std::uint32_t type,
                                                             bool clickable, Skin_Rect pane, std::uint32_t paneZ,
                                                             float ox, float oy) {
  auto* s = Build_Controller_Skin();
  if (!interface_Skin_Loading || !s) return false;
  Interface_Skin_Loading& L = *interface_Skin_Loading;
  bool ok = true;
  const std::string* id = attr(e, "id");
  if (!id) {
    Log_Console("SERIOUS WARNING : Bad XML : attributeNamed id");
    return false;
  }
  // The element's tag name becomes the class part of the item's key. An empty name is logged but
  // does not make the call fail.
  std::string kind = e && e->node() ? e->node()->string() : std::string();
  if (kind.empty()) Log_Console("SERIOUS WARNING : Bad XML : attributeNamed name");

  std::optional<std::string> file = optAttr(e, "file");
  if (file) {
    const std::string* lang = attr(e, "overridelanguage");
    // The French art is used only when the element asks for it and the user's first language is
    // plain French; otherwise the file name stays as written.
    if (lang && fnd::equalsIgnoringCase(*lang, "true") && userPrefersPlainFrench()) {
      size_t slash = file->find_last_of("/\\");
      size_t dot = file->rfind('.');
      // The dot must come after the last separator, so that a dot in a folder name is not taken
      // for the extension. "ui/go.png" becomes "ui/go.frc.png", while "art.v2/go" stays unchanged.
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        file = file->substr(0, dot) + ".frc." + file->substr(dot + 1);
    }
    // Comes after the rename, which accepts both kinds of slash, so the stored path has one form
    // whichever way the skin wrote it.
    file = Forward_Slashes(std::move(*file));
  } else {
    Log_Console("SERIOUS WARNING : Bad XML : missing file specifier for image");
    ok = false;
  }
  bool rectFail = true;
  Skin_Rect rect = L.Extract_NSRect_From_XML_Element(e, &rectFail);
  // Images have no fallback placement, unlike texts, browsers and sliders: without a full rect the
  // item is dropped.
  if (rectFail) {
    Log_Console("SERIOUS WARNING : Bad XML : placement_Rect");
    return false;
  }
  rect = toView(rect, pane, ox, oy);
  const std::uint32_t z = itemDepth(L, e, paneZ, ok, consoleOnly);
  // This flag is filled but not looked at, so a missing "transparent" or "override" is no fault
  // and the extractor's return value stands.
  bool f = true;
  const bool transparent = L.Extract_Boolean_From_XML_Element(e, "transparent", &f);
  const bool override = L.Extract_Boolean_From_XML_Element(e, "override", &f);
  std::uint32_t r = 0, g = 0, b = 0;
  // Colours are optional for an image: the result is ignored, and black is the starting value.
  L.Extract_Rgb_Colors(e, &r, &g, &b);
  Universal_Bitmap u;
  u.optional_tool_Tip_Info = optAttr(e, "tooltip").value_or("");
  bool statesHaveActions = false;
  // Type 4 takes its state count from its animation frames and does not read "initialstate"; the
  // other types take theirs from the named state.
  if (type != 4) {
    if (auto initial = optAttr(e, "initialstate")) {
      bool stateFail = true;
      // One call yields three more results besides the offset: the failure flag, the number of
      // states, and whether the states have actions. The last one may turn the image into a button
      // further down.
      u.initial_Image_Offset_Enum = L.Extract_Named_Image_Offset_Enum_From_XML_Element(
          *initial, e, &stateFail, &u.total_States, &statesHaveActions);
      // An unknown state falls back to offset 0 without a report, and its name is still stored.
      if (stateFail) u.initial_Image_Offset_Enum = 0;
      u.initial_Image_State = std::move(*initial);
    } else {
      u.initial_Image_State = std::string();
    }
  } else {
    bool framesFail = true, delayFail = true;
    u.animation_Frames = L.Extract_Animation_Frames_From_XML_Element(e, &framesFail);
    std::uint32_t ticks = L.Extract_Animation_Frame_Delay_From_XML_Element(e, &delayFail);
    if (framesFail) {
      Log_Console("SERIOUS WARNING : Bad XML : Extract_Animation_Frames_From_XML_Element");
      ok = false;
    }
    if (delayFail) {
      Log_Console("SERIOUS WARNING : Bad XML : Extract_Animation_Frame_Delay_From_XML_Element");
      ok = false;
    }
    // The tick count is doubled in 64 bits so that it cannot overflow. Zero becomes 1, and
    // anything from 121 up becomes 60 rather than being held at the limit: 30 ticks give 60, 60
    // ticks give 120, and 61 ticks give 122, which turns into 60.
    std::uint64_t delay = std::uint64_t(ticks) * 2;
    if (delay == 0) delay = 1;
    if (delay >= 121) delay = 60;
    u.animation_Frame_Delay = std::uint32_t(delay);
    // Both flags start as failed, because here a missing attribute has a meaning of its own: cycle
    // and loop are then on.
    bool cf = true, lf = true;
    bool cycle = L.Extract_Boolean_From_XML_Element(e, "cycle", &cf);
    bool loop = L.Extract_Boolean_From_XML_Element(e, "loop", &lf);
    if (cf) cycle = true;
    if (lf) loop = true;
    // The inversion comes after the default, so in such a skin a missing "cycle" ends up as false.
    if (s->Is_Skin_Choice_Animated_Cycle_Means_Opposite()) cycle = !cycle;
    u.has_Animation = true;
    // The frames are the filmstrip's states.
    u.total_States = u.animation_Frames;
    u.animation_Cycle = cycle;
    u.animation_Loop = loop;
  }
  // An image not declared clickable still becomes a button when its states have actions and the
  // skin permits it. This has to run after the state was read, which is where statesHaveActions is
  // set, and before the press flag is stored.
  if (!clickable && type != 4 && statesHaveActions && s->is_Skin_Allowing_Mislabeled_Images_As_Buttons())
    clickable = true;
  u.detailed_Xml = Skin_Element_Xml::Of(e);
  u.xml_Node_To_Copy = e;
  u.type_Of_Item = type;
  u.mode_Size = mode;
  u.window_Skin_Theme = theme;
  // Hovering is on for each item built here; only pressing depends on clickable.
  u.mouse_Hover_Interactive = true;
  u.mouse_Press_Interactive = clickable;
  u.file_Sub_Path = file_XML_Sub_Path;
  // The local file name is given away here and must not be read afterwards.
  u.file_Name = std::move(file);
  u.clipping_Rect = rect;
  u.encompassing_Pane_Rect = pane;
  u.has_Possible_Transparent_Mask = transparent;
  u.draw_Z_Order = z;
  u.art_Held_In_Override_Folder = override;
  u.red = r, u.green = g, u.blue = b;
  u.item_Key_ID = *id;
  u.optional_Group_Key_ID = group;
  u.class_Key_ID = std::move(kind);
  // The record is consumed by this call. Its failure is merged with the faults found above, so one
  // false covers both.
  if (!Attach_Universal_Bitmap_To_Panel_Dictionary(std::move(u))) ok = false;
  return ok;
}

// For callers that want to keep their record: it copies the record and lets the consuming overload
// empty the copy.
bool Skin_Window_Multimode::Attach_Universal_Bitmap_To_Panel_Dictionary(const Universal_Bitmap& u) {
  return Attach_Universal_Bitmap_To_Panel_Dictionary(Universal_Bitmap(u));
}

// Turns the record into a live item and registers it. The record is partly emptied on the way, so
// the caller must not use it again. The result is false if the item could not be created or
// initialised.
bool Skin_Window_Multimode::Attach_Universal_Bitmap_To_Panel_Dictionary(Universal_Bitmap&& u) {
  auto item = Bitmap_Skin_Object::Create();
  if (!item) {
    Log_Console("SERIOUS WARNING : Bad XML : Bitmap_Skin_Object alloc");
    return false;
  }
  // The key parts and the element stay with `u` for the registration.
  Bitmap_Skin_Object::Init in;
  // Fields needed only by the initialiser are moved out of the record; the id, group, class and
  // element are read again at registration and so must not be moved here.
  in.detailed_Xml = std::move(u.detailed_Xml);
  in.xml_Node = u.xml_Node_To_Copy;
  in.type_Of_Item = u.type_Of_Item;
  in.mode_Size = u.mode_Size;
  in.window_Skin_Theme = u.window_Skin_Theme;
  in.mouse_Hover_Interactive = u.mouse_Hover_Interactive;
  in.mouse_Press_Interactive = u.mouse_Press_Interactive;
  in.file_Sub_Path = std::move(u.file_Sub_Path);
  in.file_Name = std::move(u.file_Name);
  in.clipping_Rect = u.clipping_Rect;
  in.encompassing_Pane_Rect = u.encompassing_Pane_Rect;
  in.initial_Image_State = std::move(u.initial_Image_State);
  in.initial_Image_Offset_Enum = u.initial_Image_Offset_Enum;
  in.total_States = u.total_States;
  in.has_Possible_Transparent_Mask = u.has_Possible_Transparent_Mask;
  in.draw_Z_Order = u.draw_Z_Order;
  in.art_Held_In_Override_Folder = u.art_Held_In_Override_Folder;
  in.red = u.red, in.green = u.green, in.blue = u.blue;
  in.tool_Tip_Info = std::move(u.optional_tool_Tip_Info);
  // Without the flag the animation member keeps its default, and the animation values in the
  // record are ignored.
  if (u.has_Animation) {
    Skin_Animation_Info a;
    a.frame_Delay = u.animation_Frame_Delay;
    a.loop = u.animation_Loop;
    a.cycle = u.animation_Cycle;
    a.frames = u.animation_Frames;
    in.animation = a;
  }
  // The record's id is the item's key, as it will be registered.
  in.item_Key_ID = u.item_Key_ID;
  in.optional_Group_Key_ID = u.optional_Group_Key_ID;
  bool ok = true;
  // A failed initialisation is reported but does not stop the method: the item still goes to
  // Register_Item, and the caller learns of the trouble only from the false result.
  if (!item->Initialize_Bitmap_Skin_Object(in)) {
    Log_Console("SERIOUS WARNING : Bad XML : Initialize_Bitmap_Skin_Object ********** Will report failure");
    ok = false;
  }
  Register_Item(item, u.class_Key_ID, u.xml_Node_To_Copy, u.optional_Group_Key_ID, u.item_Key_ID);
  return ok;
}

// Takes geometry, depth and file ready-made from the caller and reads none of them from the
// element. The clip rect must therefore already be in view coordinates, and z is passed on without
// the limit of 5 that itemDepth applies. Members not set here, such as the mouse flags and the
// states, keep the record's defaults.
bool Skin_Window_Multimode::Attach_Backdrop_Bitmap_To_Panel_Dictionary(
    const Node& e, std::uint32_t type, std::uint32_t mode, std::uint32_t theme, const std::optional<std::string>& file,
    Skin_Rect clip, Skin_Rect pane, std::uint32_t z, bool override, const std::string& id, const std::string& group) {
  Universal_Bitmap u;
  u.detailed_Xml = Skin_Element_Xml::Of(e);
  u.xml_Node_To_Copy = e;
  u.type_Of_Item = type;
  u.mode_Size = mode;
  u.window_Skin_Theme = theme;
  u.file_Sub_Path = file_XML_Sub_Path;
  u.file_Name = file;
  u.clipping_Rect = clip;
  u.encompassing_Pane_Rect = pane;
  u.draw_Z_Order = z;
  u.art_Held_In_Override_Folder = override;
  u.item_Key_ID = id;
  u.optional_Group_Key_ID = group;
  // The class is fixed as "image" whatever the element's tag is, so a key for a backdrop has to
  // use that word.
  u.class_Key_ID = "image";
  return Attach_Universal_Bitmap_To_Panel_Dictionary(std::move(u));
}

// Builds a plain or scrolling text. Without a location or an id nothing is registered. A missing
// font size, z-order or colour, or a failed initialisation, makes the result false but keeps the
// item.
bool Skin_Window_Multimode::Attach_Text_To_Panel_Dictionary(const Node& e, std::uint32_t mode, std::uint32_t theme,
                                                           const std::string& group, Skin_Rect pane,
                                                           std::uint32_t paneZ, bool scrolling, float ox, float oy) {
  auto* s = Build_Controller_Skin();
  if (!interface_Skin_Loading || !s) return false;
  Interface_Skin_Loading& L = *interface_Skin_Loading;
  // Text faults go to both logs, with the warning prefix only on the console line.
  auto fault = [](const std::string& line) {
    Log_Debug(line);
    Log_Console("SERIOUS WARNING : " + line);
  };
  bool ok = true;
  bool rectFail = true;
  const Skin_Rect first = L.Extract_NSRect_From_XML_Element(e, &rectFail);
  std::optional<Skin_Rect> placed = rectOrPlacement(L, e, first, rectFail, [] {
    Log_Debug("Bad XML : result_Rect : SERIOUS ISSUE : lacks location on screen");
    Log_Console("SERIOUS WARNING : Bad XML : result_Rect");
  });
  if (!placed) return false;
  Skin_Rect rect = *placed;
  bool sizeFail = true;
  // The size is read before the rect is converted because it may have to supply the height.
  std::uint32_t size = L.Extract_Font_Size_From_XML_Element(e, &sizeFail);
  if (sizeFail) {
    fault("Bad XML : Extract_Font_Size_From_XML_Element");
    ok = false;
  }
  // A height of 1 stands for "one line of this font", whether it came from the fallback or from
  // the skin itself. It must be replaced before the flip: in a pane 100 high, y 10 with size 12
  // gives 78, whereas the height of 1 would give 89.
  if (rect.height == 1) rect.height = float(size);
  rect = toView(rect, pane, ox, oy);
  const std::uint32_t z = itemDepth(L, e, paneZ, ok, fault);
  std::uint32_t r = 0, g = 0, b = 0;
  // Colour is required for a text, unlike for images, browsers and sliders; the text is still
  // built with whatever the extractor left in the three values.
  if (!L.Extract_Rgb_Colors(e, &r, &g, &b)) {
    fault(fnd::substitute("Bad XML : Extract_Rgb_Colors : missing discrete color RGB fields : item =  %@", xmlOf(e)));
    ok = false;
  }
  const std::string* id = attr(e, "id");
  // Checked after the other reads, so their faults are logged as well. An item without an id has
  // no key and cannot be registered.
  if (!id) {
    fault("Bad XML : attributeNamed id");
    return false;
  }
  Text_Skin_Object::Init in;
  bool f = true;
  // The flag is shared by the alignment and style reads and is not checked, so their absence is no
  // fault.
  in.alignment = L.Extract_Font_Alignment_From_XML_Element(e, &f);
  in.tool_Tip_Info = optAttr(e, "tooltip").value_or("");
  in.options.italic = L.Extract_Boolean_From_XML_Element(e, "italic", &f);
  in.options.multiline = L.Extract_Boolean_From_XML_Element(e, "multiline", &f);
  in.options.bold = L.Extract_Boolean_From_XML_Element(e, "bold", &f);
  // The skin's sample text is taken over only if the skin choice shows default payloads; otherwise
  // initial_Text keeps its default.
  if (s->Is_Skin_Choice_Showing_Text_Default_Payloads()) in.initial_Text = optAttr(e, "initialtext");
  std::string face = "unspecified";
  // A missing face is logged but does not clear the result. The lookup then receives the word
  // "unspecified".
  if (const std::string* fc = attr(e, "face")) face = *fc;
  else fault("Bad XML : attributeNamed face");
  // The lookup is given the style options, so italic, multiline and bold have to be read before
  // it.
  in.font_Number = L.Determine_Mac_Font_Equivalent_Value(face, &in.options);
  // Zero means that the face is not known. That is only a caution, and the item is built with
  // number 0.
  if (in.font_Number == 0)
    fault(fnd::substitute("Caution : XML wants unknown font face, selecting a good font default. Font desired = %@", face));
  auto item = Text_Skin_Object::Create();
  if (!item) return false;
  in.id = *id;
  in.detailed_Xml = Skin_Element_Xml::Of(e);
  in.location_Rect = rect;
  in.draw_Z_Order = z;
  in.red = r, in.green = g, in.blue = b;
  in.font_Size = size;
  in.face_Name = std::move(face);
  in.is_Animated_Text = scrolling;
  in.window_Skin_Theme = theme;
  in.window_Skin_Mode_Size = mode;
  in.optional_Group_Key_ID = group;
  if (!item->Initialize_Text_Skin_Object(in)) {
    fault("Bad XML : Initialize_Text_Skin_Object");
    ok = false;
  }
  // The class word separates the two kinds of text in the dictionary: a scrolling one must be
  // looked up as "scrollingtext".
  Register_Item(item, scrolling ? "scrollingtext" : "text", e, group, *id);
  return ok;
}

// Walks the children of a group, attaches its texts and calls itself for nested "texts" groups.
// One bad child clears the result, but its siblings are still processed. The last two parameters
// are not used.
bool Skin_Window_Multimode::Attach_Timer_Group_To_Panel_Dictionary(const Node& e, std::uint32_t mode,
                                                                  std::uint32_t theme, const std::string& group,
                                                                  Skin_Rect pane, std::uint32_t paneZ, float ox,
                                                                  float oy, std::uint32_t, bool) {
  if (!e) return false;
  bool ok = true;
  // Puts an upper bound on the number of children handled; any beyond it are left out without a
  // report.
  const int n = std::min(e->count(), 200000);
  for (int i = 0; i < n; ++i) {
    Node c = e->childAtIndex(i);
    // A child that is not a named element counts as a fault and is skipped.
    if (!c || !c->node() || c->node()->kind() != fnd::XmlNodeKind::Element || c->node()->string().empty()) {
      Log_Debug("Bad XML : texts text element bad (10)");
      Log_Console("SERIOUS WARNING : Bad XML : texts text element bad (10)");
      ok = false;
      continue;
    }
    const std::string& name = c->node()->string();
    if (fnd::equalsIgnoringCase(name, "scrollingtext") || fnd::equalsIgnoringCase(name, "text")) {
      // A text meant for another system is left out on purpose, so the result stays true. Nested
      // groups are not tested for "os" themselves, only the texts inside them.
      if (Is_Foreign_Os(attr(c, "os"))) continue;
      if (!Attach_Text_To_Panel_Dictionary(c, mode, theme, group, pane, paneZ,
                                           fnd::equalsIgnoringCase(name, "scrollingtext"), ox, oy)) {
        Log_Debug("Bad XML : texts text element not extractable. (2)");
        Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (2)");
        ok = false;
      }
    } else if (fnd::equalsIgnoringCase(name, "texts")) {
      // A nested group starts again with zero offsets, so ox and oy move only the texts directly
      // under the outer element.
      if (!Attach_Timer_Group_To_Panel_Dictionary(c, mode, theme, group, pane, paneZ, 0, 0, 100, false)) {
        Log_Debug("Bad XML : texts text element not extractable. (2-A)");
        Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (2-A)");
        ok = false;
      }
    }
  }
  return ok;
}

// Builds the browser item in the same order as a text: place, depth, colour, id. The two offsets
// in the signature are ignored, so the item stays where the skin puts it in the pane.
bool Skin_Window_Multimode::Attach_Web_Browser_To_Panel_Dictionary(const Node& e, std::uint32_t mode,
                                                                  std::uint32_t theme, const std::string& group,
                                                                  Skin_Rect pane, std::uint32_t paneZ, float, float) {
  if (!interface_Skin_Loading) return false;
  Interface_Skin_Loading& L = *interface_Skin_Loading;
  bool ok = true;
  bool rectFail = true;
  const Skin_Rect first = L.Extract_NSRect_From_XML_Element(e, &rectFail);
  std::optional<Skin_Rect> placed =
      rectOrPlacement(L, e, first, rectFail, [] { Log_Console("SERIOUS WARNING : Bad XML : result_Rect"); });
  if (!placed) return false;
  const Skin_Rect rect = toView(*placed, pane, 0, 0);
  const std::uint32_t z = itemDepth(L, e, paneZ, ok, consoleOnly);
  std::uint32_t r = 0, g = 0, b = 0;
  L.Extract_Rgb_Colors(e, &r, &g, &b);
  const std::string* id = attr(e, "id");
  if (!id) {
    Log_Console("SERIOUS WARNING : Bad XML : attributeNamed id");
    return false;
  }
  auto item = Webkit_Skin_Object::Create();
  if (!item) return false;
  Webkit_Skin_Object::Init in;
  in.id = *id;
  in.detailed_Xml = Skin_Element_Xml::Of(e);
  in.location_Rect = rect;
  in.draw_Z_Order = z;
  in.red = r, in.green = g, in.blue = b;
  in.tool_Tip_Info = optAttr(e, "tooltip").value_or("");
  in.window_Skin_Theme = theme;
  in.window_Skin_Mode_Size = mode;
  in.optional_Group_Key_ID = group;
  if (!item->Initialize_Webkit_Skin_Object(in)) {
    Log_Console("SERIOUS WARNING : Bad XML : Initialize_Webkit_Skin_Object");
    ok = false;
  }
  Register_Item(item, "skinbrowser", e, group, *id);
  return ok;
}

// Builds a sliding panel or a container around items that the caller has already made. The
// location is pieced together from the element's own rect, its origin and expansion rects and the
// size of its art, all in the skin's coordinates, and only then flipped.
bool Skin_Window_Multimode::Attach_Slider_Group_To_Panel_Dictionary(const Node& e, bool container, std::uint32_t mode,
                                                                   std::uint32_t theme, const std::string& folder,
                                                                   const std::string& group, Skin_Rect pane,
                                                                   std::uint32_t paneZ, const std::vector<Item>& items,
                                                                   float ox, float oy) {
  auto* s = Build_Controller_Skin();
  if (!interface_Skin_Loading || !s) return false;
  Interface_Skin_Loading& L = *interface_Skin_Loading;
  bool ok = true;
  bool rectFail = true;
  const Skin_Rect first = container ? L.Extract_NSRect_or_NSSize_From_XML_Element(e, false, true, true, &rectFail)
                                    : L.Extract_NSRect_From_XML_Element(e, &rectFail);
  std::optional<Skin_Rect> placed = rectOrPlacement(L, e, first, rectFail, [] {
    Log_Debug("Bad XML : result_Rect");
    Log_Console("SERIOUS WARNING : Bad XML : result_Rect");
  });
  if (!placed) return false;
  Skin_Rect rect = *placed;
  bool eFail = true, oFail = true;
  Skin_Rect E = L.Extract_Expansion_NSRect_From_XML_Element(e, &eFail);
  Skin_Rect O = L.Extract_Origin_NSRect_From_XML_Element(e, &oFail);
  // An all-zero rect means that the element gave no place of its own. The origin rect goes first,
  // and the expansion rect is tried only if no origin could be read: an origin at 0,0 leaves the
  // rect at zero even when there is an expansion at 40,0.
  if (rect.isZero()) {
    if (!oFail) {
      if (O.x != 0 || O.y != 0) rect = O;
    } else if (!eFail && (E.x != 0 || E.y != 0)) {
      rect = E;
    }
  }
  bool sizeFail = true;
  Skin_Size art = L.Extract_Size_From_XML_Element_And_Files(e, folder, &sizeFail);
  // The art's size wins unless the origin rect was read with both a width and a height. It has to
  // be settled before the flip, which subtracts the height.
  if (!sizeFail && (oFail || O.width == 0 || O.height == 0)) rect.width = art.width, rect.height = art.height;
  // The offsets are zero here because ox and oy travel separately as alignment tweaks; adding them
  // to the rect as well would hand them on twice.
  rect = toView(rect, pane, 0, 0);
  E = toView(E, pane, 0, 0);
  O = toView(O, pane, 0, 0);
  bool zFail = true;
  std::uint32_t z = L.Extract_Z_Order_From_XML_Element(e, &zFail);
  if (zFail) {
    Log_Console("SERIOUS WARNING : Bad XML : Extract_Z_Order_From_XML_Element");
    ok = false;
  }
  std::uint64_t total;
  // A container obeys the loaded skin's own limit, applied to the pane's depth and again to the
  // sum, before the common limit of 5. With a limit of 3, a pane at 4 and an item at 1 give 3 + 1
  // = 4, held at 3; a panel with the same numbers gets 5.
  if (container) {
    std::uint32_t cap = s->Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin();
    std::uint32_t zp = std::min(paneZ, cap);
    total = std::min<std::uint64_t>(std::uint64_t(z) + zp, cap);
  } else {
    total = std::uint64_t(z) + paneZ;
  }
  total = std::min<std::uint64_t>(total, 5);
  std::uint32_t r = 0, g = 0, b = 0;
  L.Extract_Rgb_Colors(e, &r, &g, &b);
  const std::string* id = attr(e, "id");
  if (!id) {
    Log_Console("SERIOUS WARNING : Bad XML : attributeNamed id");
    return false;
  }
  Slider_Skin_Object::Init in;
  // The alignment attributes are passed on as raw text, and absent ones stay nullopt, so the
  // slider can tell "not given" from "empty".
  in.alignment.xml_Refidstart = optAttr(e, "refidstart");
  in.alignment.xml_Ref_x_alignstart = optAttr(e, "ref-x-alignstart");
  in.alignment.xml_Ref_y_alignstart = optAttr(e, "ref-y-alignstart");
  in.alignment.xml_Ref_x_basestart = optAttr(e, "ref-x-basestart");
  in.alignment.xml_Ref_y_basestart = optAttr(e, "ref-y-basestart");
  in.alignment.xml_x_basestart = optAttr(e, "x-basestart");
  in.alignment.xml_y_basestart = optAttr(e, "y-basestart");
  in.alignment.alignment_Tweak_X = ox;
  in.alignment.alignment_Tweak_Y = oy;
  in.alignment.slider_Is_Container = container;
  in.id = *id;
  in.detailed_Xml = Skin_Element_Xml::Of(e);
  in.location_Rect = rect;
  in.extended_Rect = E;
  in.origin_Rect = O;
  in.attached_Items = items;
  in.draw_Z_Order = std::uint32_t(total);
  in.red = r, in.green = g, in.blue = b;
  in.window_Skin_Theme = theme;
  in.window_Skin_Mode_Size = mode;
  auto item = Slider_Skin_Object::Create();
  if (!item) return false;
  if (!item->Initialize_Slider_Skin_Object(in)) {
    Log_Console("SERIOUS WARNING : Bad XML : Initialize_Slider_Skin_Object");
    ok = false;
  }
  // The class word depends on the kind, so a container and a panel with the same id are registered
  // under different classes.
  Register_Item(item, container ? "container" : "UIPanel", e, group, *id);
  return ok;
}

// Makes a text that has no element in the skin. The rect must already be in view coordinates and z
// is used as given, since neither toView nor itemDepth is applied. The name serves as the item's
// id.
bool Skin_Window_Multimode::Attach_Hardwired_Text(const std::string& name, Skin_Rect rect, std::uint32_t size,
                                                  std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                                  const std::string& face, std::uint32_t z, std::uint32_t alignment,
                                                  std::uint32_t mode, std::uint32_t theme, const std::string& group) {
  if (!interface_Skin_Loading) return false;
  auto item = Text_Skin_Object::Create();
  if (!item) return false;
  Text_Skin_Object::Init in;
  in.id = name;
  in.location_Rect = rect;
  in.draw_Z_Order = z;
  in.red = r, in.green = g, in.blue = b;
  in.font_Size = size;
  // There are no style options to pass, so weight has to be part of the face name, as in "Arial
  // Bold".
  in.font_Number = interface_Skin_Loading->Determine_Mac_Font_Equivalent_Value(face, nullptr);
  if (in.font_Number == 0)
    Log_Console(fnd::substitute(
        "SERIOUS WARNING : Caution : XML wants unknown font face, selecting a good font default. Font desired = %@", face));
  in.alignment = alignment;
  in.face_Name = face;
  in.window_Skin_Theme = theme;
  in.window_Skin_Mode_Size = mode;
  in.optional_Group_Key_ID = group;
  bool ok = item->Initialize_Text_Skin_Object(in);
  if (!ok) Log_Console("SERIOUS WARNING : Bad XML : Initialize_Text_Skin_Object");
  // There is no element to register, hence the null. As with the other builders, the item is
  // registered even if its initialisation failed.
  Register_Item(item, "text", nullptr, group, name, true);
  return ok;
}

// Lays out the GPS panel from a fixed table, one text per row. Values and their captions are
// separate items, and a row that fails does not keep the rest from being attached.
bool Skin_Window_Multimode::Attach_Hardwired_Item_GPS_Small_Status(std::uint32_t mode, std::uint32_t theme,
                                                                  const std::string& group, Skin_Rect pane) {
  // The name becomes the item's id, so lookups depend on its exact spelling. The top is measured
  // downwards from the pane's upper edge.
  struct Row {
    const char* name;
    float x, top, w, h;
    std::uint32_t size;
    bool yellow;
  };
  static const Row rows[] = {
      {"GPS.Status", 57, 5, 120, 12, 11, true},
      {"GPS.Latitude", 63, 34, 120, 12, 11, false},
      {"GPS.Longitude", 180, 34, 120, 12, 11, false},
      {"GPS.Altitude", 345, 48, 120, 12, 11, false},
      {"GPS.LastFix", 180, 48, 210, 12, 11, false},
      {"GPS.HEPE", 345, 34, 210, 12, 11, false},
      {"GPS.Satellites", 63, 48, 100, 12, 11, false},
      {"GPS.Latitude description", 8, 34, 120, 12, 11, true},
      {"GPS.Longitude description", 125, 34, 120, 12, 11, true},
      {"GPS.Altitude description", 302, 48, 120, 12, 11, true},
      {"GPS.LastFix description", 125, 48, 210, 12, 11, true},
      {"GPS.HEPE description", 302, 34, 210, 12, 11, true},
      {"GPS.Satellites description", 8, 48, 100, 12, 11, true},
      {"GPS Panel description", 27, 4, 100, 14, 14, true},
      {"GPS.Speed1 description", 302, 20, 210, 12, 11, true},
      {"GPS.Heading1 description", 125, 20, 120, 12, 11, true},
      {"GPS.NMEAPort1 description", 8, 20, 120, 12, 11, true},
  };
  bool ok = true;
  for (const Row& row : rows) {
    const bool panelTitle = std::string(row.name) == "GPS Panel description";
    // The same flip as in toView: in a pane 100 high, "GPS.Status" with top 5 and height 12 lands
    // at 83.
    Skin_Rect rect{row.x, pane.height - row.top - row.h, row.w, row.h};
    // Red and green are full in each row, so the blue value alone decides between yellow (0) and
    // white (255).
    if (!Attach_Hardwired_Text(row.name, rect, row.size, 255, 255, row.yellow ? 0 : 255,
                               panelTitle ? "Arial Bold" : "Helvetica", 1, 0, mode, theme, group))
      ok = false;
  }
  return ok;
}

// Chooses the layout for the product. No skin controller, or a product without such a text, counts
// as success because there is nothing to attach.
bool Skin_Window_Multimode::Attach_Hardwired_Item_GPRS_Big_Status(std::uint32_t mode, std::uint32_t theme,
                                                                 const std::string& group, Skin_Rect pane) {
  auto* s = Build_Controller_Skin();
  if (!s) return true;
  if (s->Is_Skin_Choice_Product_Classic_Tarvel())
    return Attach_Hardwired_Item_GPRS_Big_Status_Classic_Skin(mode, theme, group, pane);
  if (s->Is_Skin_Choice_Product_Velm_Tarvel())
    return Attach_Hardwired_Item_GPRS_Big_Status_Version_2_Skin(mode, theme, group, pane);
  return true;
}

// Uses a fixed place, 118 below the pane's top: a pane 200 high puts the text at 200 - 118 - 18 =
// 64.
bool Skin_Window_Multimode::Attach_Hardwired_Item_GPRS_Big_Status_Classic_Skin(std::uint32_t mode,
                                                                              std::uint32_t theme,
                                                                              const std::string& group,
                                                                              Skin_Rect pane) {
  return Attach_Hardwired_Text("GPRS Big Status", {51, pane.height - 118 - 18, 285, 18}, 15, 255, 255, 255,
                               "Helvetica", 3, 0, mode, theme, group);
}

// Places the status text relative to the skin's own time text, so that text must be registered
// before this runs. If it is not found, the fixed place, size and face set at the start are used
// and the item is still attached.
bool Skin_Window_Multimode::Attach_Hardwired_Item_GPRS_Big_Status_Version_2_Skin(std::uint32_t mode,
                                                                                std::uint32_t theme,
                                                                                const std::string& group,
                                                                                Skin_Rect pane) {
  const std::string key = "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:cdma grouping:wimaxui Time";
  Skin_Rect rect{51, pane.height - 118 - 18, 285, 18};
  std::uint32_t size = 15, alignment = 0;
  std::string face = "Helvetica";
  Item found = Get_Window_Items_By_Key_And_Redirect(key);
  // A missing definition is logged, not treated as failure. An item that is found but is not a
  // text leaves the defaults in place without a log line.
  if (!found) {
    Log_Debug(fnd::substitute("Error : Skin lacks definition : %@", key));
  } else if (auto* text = dynamic_cast<Text_Skin_Object*>(found.get())) {
    Skin_Rect r = text->Get_Location_Rect();
    // Puts the status 2 above the time text and widens it by 90 to the left while the right edge
    // stays put: x 200, y 50, width 100, height 14 become x 110, y 66, width 190, height 14.
    rect = {r.x - 90, r.y + r.height + 2, r.width + 90, r.height};
    alignment = text->Get_Alignment();
    size = text->Get_Text_Init().font_Size;  // the description's size, converted again by the new text
    // An empty face name would replace a usable default, so it is skipped.
    if (!text->Get_Face_Name().empty()) face = text->Get_Face_Name();
  }
  return Attach_Hardwired_Text("GPRS Big Status", rect, size, 255, 255, 255, face, 3, alignment, mode, theme, group);
}

// Builds the main window's items first and the panels after them; if the first step fails, the
// panels are not attempted. Items attached before a failure are not removed here.
bool Skin_Window_Multimode::Attach_Self_Objects_To_Main_Dictionary(std::uint32_t mode, std::uint32_t theme) {
  // The controller's skin role is looked up once for the whole build.
  Skin_Build_Controller_Scope controller_Scope;
  if (!Attach_Main_Window_Objects_To_Main_Dictionary(mode, theme)) {
    Log_Debug("ERROR : Get 'skin' -> failed inside Attach_Self_Objects_To_Main_Dictionary -> Attach_Main_Window_Objects_To_Main_Dictionary");
    return false;
  }
  auto* s = Build_Controller_Skin();
  bool panels;
  // Without a skin controller the Ostrowave set is chosen, as it is for any product not named
  // here.
  if (s && (s->Is_Skin_Choice_Product_Classic_Tarvel() || s->Is_Skin_Choice_Product_Velm_Tarvel() ||
            s->Is_Skin_Choice_Product_2_28_Tarvel()))
    panels = Attach_UIPanel_Window_Objects_For_Tarvel(mode, theme);
  else
    panels = Attach_UIPanel_Window_Objects_For_Ostrowave(mode, theme);
  if (!panels) {
    Log_Debug("ERROR : Get 'skin' -> failed inside Attach_Self_Objects_To_Main_Dictionary (Attach_UIPanel panel issues) !");
    return false;
  }
  return true;
}

bool Skin_Window_Multimode::Attach_UIPanel_Window_Objects_For_Ostrowave(std::uint32_t mode, std::uint32_t theme) {
  return Attach_UIPanel_Window_Objects_For_Arbitrary(mode, theme, false);
}

bool Skin_Window_Multimode::Attach_UIPanel_Window_Objects_For_Arbitrary(std::uint32_t mode, std::uint32_t theme,
                                                                       bool container) {
  // The test uses the window's own mode_Size, not the mode argument. In size 1 there are no panels
  // to build, which counts as success.
  if (mode_Size == 1) return true;
  // The empty list means that no panel name is held back, in contrast to the Tarvel set below.
  return Attach_Arbitrary_UIPanel_Objects_To_Main_Dictionary(mode, theme, std::vector<std::string>{}, container);
}

// Attaches the panels known by name first, then lets the arbitrary pass handle the rest, with a
// list of names to leave out. The classic product has only its two fixed sliders and returns
// early.
bool Skin_Window_Multimode::Attach_UIPanel_Window_Objects_For_Tarvel(std::uint32_t mode, std::uint32_t theme) {
  auto* s = Build_Controller_Skin();
  if (!s) return false;
  if (s->Is_Skin_Choice_Product_Classic_Tarvel()) {
    if (mode_Size == 1) return true;
    bool a = Attach_UIPanel_Window_Objects_To_Main_Dictionary(mode, theme, "GPS.Slider", "GPS_Background", -1, 1, false);
    // Both sliders are attempted before the results are combined, so a failing GPS panel does not
    // cost the user the applications panel.
    bool b = Attach_UIPanel_Window_Objects_To_Main_Dictionary(mode, theme, "Apps.Slider", "Applications_Background", -1,
                                                              0, false);
    return a && b;
  }
  bool ok = true;
  const bool v228 = s->Is_Skin_Choice_Product_2_28_Tarvel();
  if (mode_Size == 0) {
    // The setting is cleared before the question is asked and set again only on a yes, so a value
    // from an earlier build cannot linger. It is settled before any panel of this size is
    // attached.
    s->Set_Is_Showing_Wifi_Connect_Panels(false);
    if (s->Is_Skin_Choice_Showing_Wifi_Connect_Panels(true)) s->Set_Is_Showing_Wifi_Connect_Panels(true);
    if (!v228) {
      // A failing area clears the result, but the loop goes on to the remaining ones.
      for (const char* p : {"RE.Mobile.Area", "RE.WiMax.Area", "RE.WiFi.Area", "RE.Ethernet.Area", "RE.Dialup.Area",
                            "RE.Airplane.Area"})
        if (!Attach_UIPanel_Objects_To_Main_Dictionary(mode, theme, p, false)) ok = false;
    } else {
      Log_Debug(s->Get_Is_Showing_Wifi_Connect_Panels()
                    ? "NOTE ************************ Get_Skin_Choice_Showing_Wifi_Connect_Panels yes ***********"
                    : "NOTE ************************ Get_Skin_Choice_Showing_Wifi_Connect_Panels no ***********");
      Attach_UIPanel_Objects_To_Main_Dictionary(mode, theme, "GSMCONTAINER", true);
      if (!Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary(true, theme, false, std::string("WIFICONTAINER"),
                                                                    std::string(), 0, 0, std::nullopt))
        ok = false;
    }
    for (const char* p : {"Theatre.Slider", "Advertising.Slider"})
      if (!Attach_UIPanel_Objects_To_Main_Dictionary(mode, theme, p, false)) ok = false;
  }
  // Names the arbitrary pass must skip, mainly because they were attached above and would
  // otherwise come up twice. The list does not depend on the size: in sizes other than 0 these
  // panels are neither attached above nor left to that pass. A panel added by name above needs an
  // entry here too.
  std::vector<std::string> ignore =
      v228 ? std::vector<std::string>{"GPS.Slider", "Apps.Slider", "Theatre.Slider", "Advertising.Slider"}
           : std::vector<std::string>{"GPS.Slider",       "Apps.Slider",    "RE.Mobile.Area",   "RE.WiMax.Area",
                                      "RE.WiFi.Area",     "RE.Ethernet.Area", "RE.Dialup.Area", "RE.Airplane.Area",
                                      "Theatre.Slider",   "Advertising.Slider"};
  if (!Attach_Arbitrary_UIPanel_Objects_To_Main_Dictionary(mode, theme, ignore, false)) ok = false;
  return ok;
}

// Shifts the items in window_Hit_Region_Items by x and y and leaves the backdrops where they are.
// The first two parameters are not used.
bool Skin_Window_Multimode::Reposition_All_Non_Background_Items_Globally_Using_Offset(std::uint32_t, std::uint32_t,
                                                                                     double x, double y) {
  // Without a loaded tree nothing is moved and the recorded offset keeps its old value.
  if (!tree_Main || !our_Window_XML_Root) {
    Log_Debug("SERIOUS WARNING : Bad XML : root nil (2)");
    return false;
  }
  for (const Item& item : window_Hit_Region_Items) {
    if (auto* bitmap = dynamic_cast<Bitmap_Skin_Object*>(item.get())) {
      // Bitmaps of type 1 and 2 are the background and stay in place; the other bitmap types move.
      if (bitmap->Get_Type_Of_Item() == 1 || bitmap->Get_Type_Of_Item() == 2) continue;
    } else if (!dynamic_cast<Living_NSView_Object*>(item.get())) {
      continue;
    }
    item->Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float(x), float(y));
  }
  // Records the latest shift, not a running total: a shift of 10 followed by one of 5 leaves 5.
  // The fraction is cut off, so 10.7 is stored as 10 although the items were given 10.7. Both
  // values must fit in 32 bits.
  recent_Global_Offset_X = std::int32_t(x);
  recent_Global_Offset_Y = std::int32_t(y);
  return true;
}

}  // namespace skin
