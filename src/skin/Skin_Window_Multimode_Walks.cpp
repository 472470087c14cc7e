// Skin_Window_Multimode: the walks over a description (main window, panels, element levels).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Build_Controller_Scope.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Resources.h"
#include "skin/Skin_Value_Conversions.h"
#include "skin/Skin_Window_Multimode.h"

namespace skin {
namespace {

using Node = Skin_Window_Multimode::Node;

// A child that exists, has non-empty XML text and is an element.
bool usable(const Node& n) {
  // Both the handle and the node behind it may be null, so each is tested before the kind is read.
  // The string tested on the next line is the one is() compares as the element's name, so a child
  // that passes can be dispatched by name.
  if (!n || !n->node() || n->node()->kind() != fnd::XmlNodeKind::Element) return false;
  return !n->node()->string().empty();
}

std::string nameOf(const Node& n) { return n && n->node() ? n->node()->string() : std::string(); }

// A null result means there is no such attribute, while an attribute written empty comes back as a
// pointer to an empty string; callers test the two cases separately. The string is not the
// caller's to free.
const std::string* attr(const Node& n, const char* name) { return n && n->node() ? n->node()->attribute(name) : nullptr; }

// A missing "os" attribute reaches Is_Foreign_Os as a null pointer, so that function decides what
// its absence means.
bool foreignOs(const Node& n) { return Is_Foreign_Os(attr(n, "os")); }

// A null node is compared as an empty name instead of being dereferenced, so the branches of a
// walk can ask this without a check of their own.
bool is(const Node& n, std::string_view name) {
  return Named_Ignoring_Case(n && n->node() ? std::string_view(n->node()->string()) : std::string_view(), name);
}

std::string xmlOf(const Node& n) { return n ? n->xml().value_or("") : std::string(); }

// The debug log gets the bare line and the console the same line with the prefix, which keeps the
// two texts in step.
void both(const std::string& line) {
  Log_Debug(line);
  Log_Console("SERIOUS WARNING : " + line);
}

// The children of a node, at most limit of them.
std::vector<Node> childrenOf(const Node& parent, int limit) {
  // The parent is dereferenced without a test, so callers have to check it first. The result is a
  // list of handles in document order, gathered before the caller handles the first child; a count
  // of zero gives an empty list.
  std::vector<Node> out;
  const int n = std::min(parent->count(), limit);
  out.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out.push_back(parent->childAtIndex(i));
  return out;
}

// What a backdrop image gives: its rect, file, depth and override, each missing one logged. The
// depth of a missing z-order is 0.
struct Backdrop {
  // The file pointer refers to the image node's own attribute, so use it while that node is alive.
  // The override flag has no part in completeness, because an image without that attribute is
  // still usable.
  Skin_Rect rect;
  const std::string* file = nullptr;
  std::uint32_t z = 0;
  bool override = false;
  bool complete = false;  // rect, file and z-order all there
};

Backdrop readBackdrop(Interface_Skin_Loading& L, const Node& image) {
  // The flags start as true, so a value counts as read only if the extractor clears its flag. An
  // extractor that returns early without touching the flag is thereby taken as a failure.
  bool rectFail = true, zFail = true, overrideFail = true;
  Backdrop b;
  b.rect = L.Extract_NSRect_From_XML_Element(image, &rectFail);
  if (rectFail) Log_Console("SERIOUS WARNING : Bad XML : GPRS_Background rect");
  b.file = attr(image, "file");
  if (!b.file) Log_Console("SERIOUS WARNING : Bad XML : technology grouping, missing file specifier for panel");
  b.z = L.Extract_Z_Order_From_XML_Element(image, &zFail);
  if (zFail) {
    Log_Console("SERIOUS WARNING : Bad XML : GPRS_Background rect");
    // Whatever the extractor returned on failure is discarded, so callers that compute a depth
    // from an incomplete backdrop start from a known 0.
    b.z = 0;
  }
  b.override = L.Extract_Boolean_From_XML_Element(image, "override", &overrideFail);
  b.complete = !rectFail && b.file && !zFail;
  return b;
}

// Calls attach(state, key) for every usable "groupingstate" of a grouping, once for each key the
// state's items go under: "<grouping name>:<state name>" (fallback for a state without a name)
// and, when extranames() says the skin uses them, "<grouping name>:<extra name>" for each of its
// ';'-separated "extranames". Returns false when any attach did.
template <typename Extranames, typename Attach>
bool attachGroupingStates(const Node& grouping, const std::string& fallback, Extranames&& extranames, Attach&& attach) {
  const std::string* gname = attr(grouping, "name");
  const std::string groupingName = gname ? *gname : std::string();
  // A failed attach is remembered but does not stop the loop: the remaining keys and states are
  // still attached, and the caller learns of the failure at the end.
  bool ok = true;
  for (const Node& state : childrenOf(grouping, 20000)) {
    if (!usable(state) || !is(state, "groupingstate") || foreignOs(state)) continue;
    const std::string* sname = attr(state, "name");
    // A grouping "radio" with a state "on" gives "radio:on". If the state has no name and the
    // fallback is "Main", the key is "radio:Main". A grouping without a name gives a key that
    // begins with the colon.
    std::vector<std::string> keys{groupingName + ":" + (sname ? *sname : fallback)};
    const std::string* extra = attr(state, "extranames");
    // The length is tested before extranames() is asked, so the skin is queried only when there is
    // something to split. A value of three characters such as "a;b" is ignored, while "ab;c" adds
    // two keys.
    if (extra && extra->size() >= 4 && extranames()) {
      size_t start = 0;
      while (true) {
        size_t end = extra->find(';', start);
        std::string part = extra->substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty part ends the list, so "ab;;cd" adds the key for "ab" alone. A trailing ';'
        // ends it in the same way: start then equals the string's length, where substr still
        // returns an empty string instead of throwing.
        if (part.empty()) break;
        keys.push_back(groupingName + ":" + part);
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    // The state's whole content is attached again for each key, so one item of a state with two
    // extra names is attached three times, under three keys.
    for (const auto& key : keys)
      if (!attach(state, key)) ok = false;
  }
  return ok;
}

// The result is the position in the table, and the panel walk relies on it: 0 and 1 select the
// panels with a window rect of their own, 2 to 9 are the other known panels, and 9999 means
// unknown. New names belong at the end, because moving the first two would change which rects are
// used.
int panelNumber(const std::string& name) {
  static const char* const names[] = {"GPS.Slider",   "Apps.Slider",     "RE.Mobile.Area",   "RE.WiMax.Area",
                                      "RE.WiFi.Area", "RE.Ethernet.Area", "RE.Dialup.Area",  "RE.Airplane.Area",
                                      "Theatre.Slider", "Advertising.Slider"};
  // The bound is the number of names in the table and has to change together with it.
  for (int i = 0; i < 10; ++i)
    if (fnd::equalsIgnoringCase(name, names[i])) return i;
  return 9999;
}

// A number attribute of `e` as the value readers take it (one leading "$" skipped), read without a
// note: the walks note bad values when they read them. nullopt when absent or no plain number.
std::optional<double> Quiet_Number(const fnd::XmlNode& e, const char* name) {
  const std::string* text = e.attribute(name);
  if (!text) return std::nullopt;
  // The view points into the attribute's text and nothing is copied. One '$' is dropped, so "$12"
  // reads as 12, while "$$12" still has a '$' in front and is refused.
  std::string_view v = *text;
  if (!v.empty() && v.front() == '$') v.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text has to be consumed, so "12px" and " 12" give nullopt. from_chars also accepts
  // "inf" and "nan", which is why the finite test is needed: those would upset the comparisons and
  // the conversions to integers made later.
  if (v.empty() || error != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whether `e` is a panel that starts wholly outside a window of `window_Size`, in the
// description's coordinates (from the window's top left, y downwards): a "UIPanel" aligned to no
// other panel ("refidstart") whose start position and size are all given.
bool Panel_Starts_Outside_Window(const fnd::XmlNode& e, Skin_Size window_Size) {
  // With "refidstart" the start values are relative to another panel, so they do not tell where
  // this one lies, and the panel is kept.
  if (!fnd::equalsIgnoringCase(e.string(), "UIPanel") || e.attribute("refidstart")) return false;
  const auto x = Quiet_Number(e, "xstart"), y = Quiet_Number(e, "ystart"), w = Quiet_Number(e, "w"), h = Quiet_Number(e, "h");
  // Each doubtful case answers false, which means the panel is scanned. A wrong true would leave
  // its art out of the early requests, while a wrong false merely asks for more art than the start
  // needs.
  if (!x || !y || !w || !h || *w <= 0 || *h <= 0 || window_Size.width <= 0 || window_Size.height <= 0) return false;
  // Edges that just touch count as outside. In a window 800 wide, x = 800 is outside, and so is x
  // = -200 with w = 200, since their sum is 0; with w = 201 one column shows and the panel is
  // kept.
  return *x >= window_Size.width || *y >= window_Size.height || *x + *w <= 0 || *y + *h <= 0;
}

}  // namespace

// Attaches the backdrop first, because its rect and depth become the pane and depth for all the
// objects attached afterwards. Missing prerequisites return false before anything is attached;
// later failures are noted in ok and the work goes on, so a partly bad description still gives a
// partly filled window.
bool Skin_Window_Multimode::Attach_Main_Window_Objects_To_Main_Dictionary(std::uint32_t mode, std::uint32_t theme) {
  auto* s = Build_Controller_Skin();
  if (!tree_Main || !our_Window_XML_Root || !interface_Skin_Loading || !s) {
    Log_Console("SERIOUS WARNING : Bad XML : root nil");
    return false;
  }
  Interface_Skin_Loading& L = *interface_Skin_Loading;
  bool ok = true;
  const bool classic = s->Is_Skin_Choice_Product_Classic_Tarvel();
  Node stateElement;
  // A classic skin keeps its main objects inside one named state of one named grouping. Both are
  // looked up before anything is attached, so their absence leaves the dictionary as it was.
  if (classic) {
    Node grouping = our_Window_XML_Root->childNamed_withAttribute("grouping", "name", "technology grouping");
    if (!usable(grouping)) {
      Log_Console("SERIOUS WARNING : Bad XML : technology grouping");
      return false;
    }
    stateElement = grouping->childNamed_withAttribute("groupingstate", "name", "cdma grouping");
    if (!usable(stateElement)) {
      Log_Console("SERIOUS WARNING : Bad XML : cdma grouping");
      return false;
    }
  }
  // These are the values the object walk uses when no backdrop is read, that is in a mode other
  // than 0 or when the image is not found.
  Skin_Rect pane = encompasing_Window_Rect;
  std::uint32_t depth = 2;
  if (mode == 0) {
    Node holder = classic ? stateElement : our_Window_XML_Root;
    Node background = holder->childNamed_withAttribute("image", "id", "Background");
    if (!usable(background)) {
      Log_Console("SERIOUS WARNING : SERIOUS GUI SKIN ERROR : Missing an element we expected to locate (predicatable background item) ! **************************");
      Log_Console(fnd::substitute("SERIOUS WARNING : Bad XML : background = '%@' not located", "Background"));
      Log_Console("SERIOUS WARNING : **************************");
      ok = false;
    } else {
      const Backdrop b = readBackdrop(L, background);
      // Depth is capped at 4, so a z-order of 7 becomes 4. It is set before the completeness test,
      // so an image that lacks its file or rect still decides the depth of the objects, and one
      // that lacks its z-order makes it 0.
      depth = std::min<std::uint32_t>(b.z, 4);
      if (!b.complete) {
        ok = false;
      } else {
        // With a footer slider the window rect is kept as the pane; otherwise the objects are laid
        // out in the backdrop's rect.
        if (!encompasing_Window_Rect_Is_Footer_Slider) pane = b.rect;
        if (!Attach_Backdrop_Bitmap_To_Panel_Dictionary(background, 1, 0, theme, Forward_Slashes(*b.file), b.rect,
                                                        encompasing_Window_Rect, depth, b.override, "Background",
                                                        "cdma grouping")) {
          Log_Console("SERIOUS WARNING : Bad XML : Attach_Panel_Backdrop_To_Panel_Dictionary element not extractable.");
          ok = false;
        }
        // The member takes the new rect after the attach call, which is given the earlier window
        // rect as its argument. This happens even if the attach failed, so the window rect and the
        // pane used below agree.
        if (!encompasing_Window_Rect_Is_Footer_Slider) encompasing_Window_Rect = pane;
      }
    }
  }
  // A classic skin needs two passes: the chosen state, then the root's own children. The second
  // does not attach the state again, because the recursive walk skips "grouping" elements in a
  // classic skin. Other skins need one pass, as their groupings are reached by recursion.
  std::vector<std::pair<Node, std::string>> passes;
  if (classic) passes = {{stateElement, "cdma grouping"}, {our_Window_XML_Root, "MultiMode Panel"}};
  else passes = {{our_Window_XML_Root, "cdma grouping"}};
  for (const auto& [parent, group] : passes)
    if (!Attach_Objects_To_Main_Dictionary_Recursively(mode, theme, parent, pane, depth, "Background", 0, 0, group)) {
      Log_Debug("XML error. serious error : Attach_Objects_To_Main_Dictionary_Recursively");
      ok = false;
    }
  // This item is not described in the XML. It comes after the passes because it uses the final
  // pane, and it does not affect the returned result.
  Attach_Hardwired_Item_GPRS_Big_Status(mode, theme, "cdma grouping", pane);
  return ok;
}

// Walks one level of elements and hands each to the attach method for its kind. It calls itself
// for the states of a grouping, with the state's key as the new group, so the depth of recursion
// follows the nesting of groupings. "expected" is the id of the backdrop image, which gets special
// treatment. A bad element makes the result false but its siblings are still attached.
bool Skin_Window_Multimode::Attach_Objects_To_Main_Dictionary_Recursively(std::uint32_t mode, std::uint32_t theme,
                                                                         const Node& parent, Skin_Rect pane,
                                                                         std::uint32_t depth,
                                                                         const std::string& expected,
                                                                         float ox, float oy,
                                                                         const std::string& group) {
  auto* s = Build_Controller_Skin();
  if (!s || !parent) return false;
  bool ok = true;
  for (const Node& child : childrenOf(parent, 200000)) {
    if (!usable(child)) {
      Log_Debug("Bad XML : texts text element bad (30)");
      Log_Console("SERIOUS WARNING : Bad XML : texts text element bad (30)");
      ok = false;
      continue;
    }
    // This comes before the dispatch by name, so an "os" attribute on a "texts" or "grouping"
    // element drops all that it holds, without an error.
    if (foreignOs(child)) continue;
    if (is(child, "texts")) {
      for (const Node& t : childrenOf(child, 200000)) {
        if (!usable(t)) {
          Log_Debug("Bad XML : texts text element bad (20)");
          Log_Console("SERIOUS WARNING : Bad XML : texts text element bad (20)");
          ok = false;
          continue;
        }
        if (foreignOs(t)) continue;
        if (is(t, "text") || is(t, "scrollingtext")) {
          if (!Attach_Text_To_Panel_Dictionary(t, mode, theme, "cdma grouping", pane, depth, is(t, "scrollingtext"), 0, 0)) {
            Log_Debug("************************");
            Log_Debug("Bad XML : texts text element not extractable. (1) : will report error dialog");
            Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (1) : will report error dialog");
            Log_Debug(fnd::substitute("Bad XML : texts text element not extractable. full node dump of failing data = '%@'", xmlOf(t)));
            Log_Debug("************************");
            ok = false;
          }
        } else {
          Log_Debug("************************");
          Log_Debug(fnd::substitute("Bad XML : texts text element not extractable. (3) : will report error dialog. item type = '%@'", nameOf(t)));
          Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (3) : will report error dialog");
          Log_Debug(fnd::substitute("Bad XML : texts text element not extractable. full node dump of failing data = '%@'", xmlOf(t)));
          Log_Debug("************************");
          // Timers are handled by the "timer" branch of this walk, one level up. One nested among
          // texts would never get there, so it is singled out in the log besides counting as a
          // failure.
          if (is(t, "timer")) {
            Log_Debug("**********************************************************************");
            Log_Debug("ERROR XML : texts text element not extractable. UNEXPECTED TIMER GROUP INSIDE A TEXTS GROUP! (it must be at peer level) !");
            Log_Debug("**********************************************************************");
          }
        }
      }
    } else if (is(child, "text")) {
      // The skin is asked first. When it does not use such texts, the element is passed over and
      // does not count as a failure.
      if (s->Is_Skin_Choice_With_Text_Independant_Item() &&
          !Attach_Text_To_Panel_Dictionary(child, mode, theme, group, pane, depth, false, 0, 0)) {
        both("Bad XML : texts text element not extractable. (1B)");
        ok = false;
      }
    } else if (is(child, "animatedimage")) {
      // As with single texts, a skin that shows no animated items skips the element without making
      // the result false.
      if (s->Is_Skin_Choice_Showing_Animated_Items() &&
          !Attach_Bitmap_To_Panel_Dictionary(child, mode, theme, group, 4, false, pane, depth, ox, oy)) {
        both("Unexpected XML : bitmap animatedimage image element not fully extractable (A1).");
        ok = false;
      }
    } else if (is(child, "imagebutton")) {
      if (!Attach_Bitmap_To_Panel_Dictionary(child, mode, theme, group, 5, true, pane, depth, ox, oy)) {
        both("Unexpected XML : bitmap image element not fully extractable (0).");
        ok = false;
      }
    } else if (is(child, "image")) {
      const std::string* id = attr(child, "id");
      // Type 5 is passed for ordinary images and 2 for the one whose id matches the backdrop's,
      // ignoring case. A classic skin leaves that image out of this walk altogether.
      std::uint32_t type = 5;
      if (id && fnd::equalsIgnoringCase(*id, expected)) {
        if (s->Is_Skin_Choice_Product_Classic_Tarvel()) continue;
        type = 2;
      }
      if (!Attach_Bitmap_To_Panel_Dictionary(child, mode, theme, group, type, false, pane, depth, ox, oy)) {
        both("Unexpected XML : bitmap image element not fully extractable. (2)");
        ok = false;
      }
    } else if (is(child, "groupingbutton")) {
      if (!Attach_Bitmap_To_Panel_Dictionary(child, mode, theme, group, 5, true, pane, depth, ox, oy)) {
        const std::string* id = attr(child, "id");
        Log_Debug("*************************************************************");
        std::string line = id ? fnd::substitute("Unexpected XML : groupingbutton bitmap image element '%@' not fully extractable.", *id)
                              : std::string("Unexpected XML : groupingbutton bitmap image element not fully extractable.");
        Log_Debug("ERROR ! : " + line);
        Log_Console("SERIOUS WARNING : " + line);
        Log_Debug("*************************************************************");
        ok = false;
      }
    } else if (is(child, "timer")) {
      if (!Attach_Timer_Group_To_Panel_Dictionary(child, mode, theme, group, pane, depth, 0, 0, 100, false)) {
        both("Bad XML : texts text element not extractable. (2-A)");
        ok = false;
      }
    } else if (is(child, "grouping")) {
      // The classic main walk picks its grouping state itself and passes it in as the parent, so
      // groupings met here must be skipped or that state would be attached twice.
      if (s->Is_Skin_Choice_Product_Classic_Tarvel()) continue;
      // The current group serves as the name of a state that has none. Inside the state
      // "outer:on", a grouping "inner" with a nameless state therefore gives the key
      // "inner:outer:on".
      if (!attachGroupingStates(child, group, [&] { return s->Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames(); },
                                [&](const Node& state, const std::string& G) {
                                  // The push and the pop enclose the recursion, so while a nested
                                  // state is attached the stack holds the keys of all the states
                                  // around it. The result is kept in a variable so that the pop
                                  // also happens after a failure; returning early would leave a
                                  // stale key for later items.
                                  Push_Grouping_On_History_Stack(G);
                                  bool attached = Attach_Objects_To_Main_Dictionary_Recursively(
                                      mode, theme, state, pane, depth, expected, ox, oy, G);
                                  Pop_Grouping_Off_History_Stack(G);
                                  return attached;
                                }))
        ok = false;
    }
    // "UIPanel", "container" and other names are attached by the panel walk or ignored.
  }
  return ok;
}

bool Skin_Window_Multimode::Attach_UIPanel_Objects_To_Main_Dictionary(std::uint32_t mode, std::uint32_t theme,
                                                                     const std::string& panel, bool container) {
  // The background name is given but empty. The shared walk refuses a missing name, while an empty
  // one just makes it skip the backdrop step.
  return Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary(container, theme, false, panel, std::string(), 0, 0,
                                                                  std::nullopt);
}

bool Skin_Window_Multimode::Attach_Arbitrary_UIPanel_Objects_To_Main_Dictionary(
    std::uint32_t mode, std::uint32_t theme, const std::optional<std::vector<std::string>>& ignore, bool container) {
  // Without a panel name the shared walk visits all the panels of the requested kind directly
  // under its root, leaving out those on the ignore list.
  return Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary(container, theme, false, std::nullopt,
                                                                  std::string(), 0, 0, ignore);
}

bool Skin_Window_Multimode::Attach_UIPanel_Window_Objects_To_Main_Dictionary(std::uint32_t mode, std::uint32_t theme,
                                                                            const std::string& panel,
                                                                            const std::string& background, float ox,
                                                                            float oy, bool container) {
  // This is the entry that names both a panel and its background image, so it can go through the
  // backdrop step, which also settles the pane for the panel's items.
  return Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary(container, theme, true, panel, background, ox, oy,
                                                                  std::nullopt);
}

// First collects the panels to attach, then for each works out depth, pane and offset, attaches
// the backdrop, texts and other children, and ends with the slider group. An ordinary bad element
// makes the result false and the walk goes on; a named panel that is not there, or an unknown
// panel without a position or with a complete backdrop, ends it at once.
bool Skin_Window_Multimode::Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary(
    bool container, std::uint32_t theme, bool dropdown, const std::optional<std::string>& panelName,
    const std::optional<std::string>& backgroundName, float offsetX, float offsetY,
    const std::optional<std::vector<std::string>>& ignore) {
  // The list has a value only while one panel is being walked. It is cleared here and again at the
  // exits inside the panel loop, so items of one panel do not leak into the next or into a later
  // call.
  window_Items_For_A_Panel.reset();
  auto* s = Build_Controller_Skin();
  if (!tree_Main || !our_Window_XML_Root || !backgroundName || !interface_Skin_Loading || !s) {
    Log_Console("SERIOUS WARNING : Bad XML : root nil");
    return false;
  }
  Interface_Skin_Loading& L = *interface_Skin_Loading;
  const std::string kind = container ? "container" : "UIPanel";
  // Containers are looked up beside the window element, as children of its parent, while panels
  // are its own children.
  Node root = container ? our_Window_XML_Root->parent() : our_Window_XML_Root;
  const bool named = panelName && !panelName->empty();
  // This value stands for "not one of the known panels" and also applies when no name was given.
  // It is stricter further down: such a panel has to have a position and may not bring a complete
  // backdrop.
  int number = 9999;
  if (named) {
    number = panelNumber(*panelName);
    if (number == 9999) Log_Debug(fnd::substitute("***** Possibly Bad XML : unsupported slider or panel in code? Element name = '%@'", *panelName));
  }
  if (!usable(root)) {
    Log_Console("SERIOUS WARNING : Bad XML! Completely missing root level contents");
    return true;
  }
  bool ok = true;
  struct Chosen {
    // The name doubles as the group key of the panel's items. It stays empty when all panels are
    // taken without an ignore list.
    Node node;
    std::string name;
    bool container;
  };
  std::vector<Chosen> panels;
  if (named) {
    Node p = root->childNamed_withAttribute(kind, "id", *panelName);
    if (!p) {
      Log_Console(fnd::substitute("SERIOUS WARNING : Bad XML! Completely missing panel name : %@", *panelName));
      return false;
    }
    panels.push_back({p, *panelName, container});
  } else {
    for (const Node& p : childrenOf(root, 200000)) {
      if (!usable(p) || !is(p, kind)) continue;
      std::string name;
      // With an ignore list a panel must have an id, since there would be nothing to compare; one
      // without is reported and left out. Panels for another system are dropped here too. Without
      // a list, ids are not looked at.
      if (ignore) {
        const std::string* id = attr(p, "id");
        if (!id || id->empty()) {
          Log_Console("SERIOUS WARNING : Bad XML : attributeNamed id");
          ok = false;
          continue;
        }
        bool skip = false;
        // Ids are compared exactly, so unlike element names they have to match the list in case as
        // well.
        for (const auto& ig : *ignore)
          if (ig == *id) skip = true;
        if (skip || foreignOs(p)) continue;
        name = *id;
      }
      panels.push_back({p, name, is(p, "container")});
    }
  }
  const std::string background = *backgroundName;
  for (const auto& chosen : panels) {
    const Node& panel = chosen.node;
    const std::string& pname = chosen.name;
    window_Items_For_A_Panel.emplace();
    bool zFail = true;
    // A panel without a z-order is at depth 0, and asking the extractor only when the attribute
    // exists avoids treating that common case as an error. The next line caps the value at 4.
    std::uint32_t pdepth = attr(panel, "zorder") ? L.Extract_Z_Order_From_XML_Element(panel, &zFail) : 0;
    if (pdepth >= 4) pdepth = 4;
    // These two containers get depth 1 in this product whatever their z-order says. The names are
    // matched with their exact case.
    if (s->Is_Skin_Choice_Product_2_28_Tarvel() && number == 9999 && chosen.container &&
        (pname == "GSMCONTAINER" || pname == "WIFICONTAINER"))
      pdepth = 1;
    Skin_Rect pane = encompasing_Window_Rect;
    float ox = offsetX, oy = offsetY;
    // Panels 0 and 1 have window rects of their own, which the backdrop step below updates; the
    // others start from the main window's rect.
    if (number == 0) pane = encompasing_GPS_Window_Rect;
    else if (number == 1) pane = encompasing_Apps_Window_Rect;
    Skin_Rect position;
    // Panels 0 and 1 keep the offsets passed by the caller. The others take theirs from the
    // panel's own position, which replaces the caller's values.
    if (number != 0 && number != 1) {
      bool posFail = true;
      position = L.Extract_NSRect_From_XML_As_Panel_Element(panel, chosen.container, &posFail);
      if (posFail) {
        position = {};
        // An unknown panel without a position ends the whole walk, so panels after it are not
        // attached. A known one continues at position 0, 0, and ok is left as it was.
        if (number == 9999) {
          Log_Debug(fnd::substitute("Bad XML! undefined pixel location of panel : %@", pname));
          window_Items_For_A_Panel.reset();
          return false;
        }
        Log_Debug(fnd::substitute("Bad XML : Extract_NSRect_From_XML_Element rect %@", pname));
      }
      // The vertical offset is passed on with its sign reversed: a panel at x = 10, y = 20 gives
      // ox = 10 and oy = -20.
      ox = position.x, oy = -position.y;
    }
    std::optional<std::uint32_t> backdropDepth;
    Node foundBackdrop;
    if (mode_Size == 0 && !background.empty()) {
      Node image = panel->childNamed_withAttribute("image", "id", background);
      // Kept beyond this block because the depth of grouping states further down is measured from
      // the backdrop. It stays empty when no backdrop was asked for.
      foundBackdrop = image;
      if (!image) {
        Log_Console(fnd::substitute("SERIOUS WARNING : Bad XML : expected Known Actual Background = %@", background));
        ok = false;
      } else {
        const Backdrop b = readBackdrop(L, image);
        // The image's z-order counts from the panel's depth: 1 in a panel at depth 2 gives 3,
        // while 3 in the same panel gives 5 and is capped at 4.
        backdropDepth = std::min<std::uint32_t>(b.z + pdepth, 4);
        if (!b.complete) {
          ok = false;
        } else {
          // The image's rect is relative to the panel, so it is shifted by the panel's position: x
          // = 5 in a panel at x = 100 becomes 105. For panels 0 and 1 no position was read and the
          // rect is used as written.
          Skin_Rect clip = b.rect;
          if (number != 0 && number != 1) clip.x += position.x, clip.y += position.y;
          // The items are laid out in the backdrop's rect, except in a footer slider, where panels
          // other than 0 and 1 keep the window's rect.
          if (!(encompasing_Window_Rect_Is_Footer_Slider && number != 0 && number != 1)) pane = clip;
          if (!Attach_Backdrop_Bitmap_To_Panel_Dictionary(image, 1, 0, theme, Forward_Slashes(*b.file), clip, pane,
                                                          *backdropDepth, b.override, background, pname)) {
            Log_Console("SERIOUS WARNING : Bad XML : Attach_Panel_Backdrop_To_Panel_Dictionary element not extractable.");
            ok = false;
          }
          // The pane is stored so that a later walk of the same panel starts from it, even one
          // that attaches no backdrop. An unknown panel has no place for it and ends the walk,
          // after its backdrop was already handed over.
          if (number == 0) encompasing_GPS_Window_Rect = pane;
          else if (number == 1) encompasing_Apps_Window_Rect = pane;
          else if (number == 9999) {
            Log_Console("SERIOUS WARNING : Attach_UIPanel_Window_Or_Panel_Objects_To_Main_Dictionary : Undefined Case!");
            window_Items_For_A_Panel.reset();
            return false;
          }
        }
      }
    }
    // This item is made by the code, not read from the description, and is placed in the pane
    // settled above. A failure is logged but leaves ok alone.
    if (number == 0 && !Attach_Hardwired_Item_GPS_Small_Status(mode_Size, theme, pname, pane))
      Log_Debug("Bad Simulated XML : Attach_Hardwired_Item_GPS_Small_Status : text element not attached.");
    // The panel's first "texts" group: plain texts.
    if (Node texts = panel->childNamed("texts"); texts && usable(texts)) {
      // The element names are not checked here: each usable child is handed over as a plain text.
      // The loop over the panel's children has no branch for "texts", so this group is not
      // attached twice.
      for (const Node& t : childrenOf(texts, 200000)) {
        if (!usable(t)) {
          Log_Console("SERIOUS WARNING : Bad XML : texts text element bad !!!!!!  (40) *******");
          Log_Debug("Bad XML : texts text element bad !!!!!!  (40) *******");
          const std::string* id = attr(texts, "id");
          if (id && !id->empty()) {
            Log_Console(fnd::substitute("SERIOUS WARNING : the XML id texts failing = %@", *id));
            Log_Debug(fnd::substitute("the XML id texts failing = %@", *id));
          }
          Log_Debug(fnd::substitute("the compelte XML texts failing = %@", xmlOf(texts)));
          ok = false;
          continue;
        }
        if (foreignOs(t)) continue;
        if (!Attach_Text_To_Panel_Dictionary(t, mode_Size, theme, pname, pane, pdepth, false, ox, oy)) {
          Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (3)");
          ok = false;
        }
      }
    }
    // The panel's direct children are attached in document order. Names without a branch, "texts"
    // among them, fall through without an error.
    for (const Node& c : childrenOf(panel, 200000)) {
      if (!usable(c)) {
        Log_Console("SERIOUS WARNING : Bad XML : xml element bad ( >> instead of > or some other xml error) (50) ");
        Log_Debug("Bad XML : xml element bad ( >> instead of > or some other xml error) (50) ");
        const std::string* id = attr(panel, "id");
        if (id && !id->empty()) {
          Log_Console(fnd::substitute("SERIOUS WARNING : the XML id failing = %@", *id));
          Log_Debug(fnd::substitute("the XML id failing = %@", *id));
          Log_Debug(fnd::substitute("the compelte XML failing = %@", xmlOf(panel)));
        }
        ok = false;
        continue;
      }
      if (foreignOs(c)) continue;
      if (is(c, "text")) {
        if (!Attach_Text_To_Panel_Dictionary(c, mode_Size, theme, pname, pane, pdepth, false, ox, oy)) {
          Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (4)");
          ok = false;
        }
      } else if (is(c, "imagebutton")) {
        if (!Attach_Bitmap_To_Panel_Dictionary(c, mode_Size, theme, pname, 5, true, pane, pdepth, ox, oy)) {
          Log_Console("SERIOUS WARNING : Unexpected XML : bitmap image element not fully extractable (1).");
          ok = false;
        }
      } else if (is(c, "image")) {
        const std::string* id = attr(c, "id");
        std::uint32_t type = 5;
        if (id && !background.empty() && fnd::equalsIgnoringCase(*id, background)) {
          // The backdrop step has dealt with this image, so a classic skin skips it here; other
          // skins attach it as an item too, with type 2.
          if (s->Is_Skin_Choice_Product_Classic_Tarvel()) continue;
          type = 2;
        }
        if (!Attach_Bitmap_To_Panel_Dictionary(c, mode_Size, theme, pname, type, false, pane, pdepth, ox, oy)) {
          Log_Console("SERIOUS WARNING : Unexpected XML : bitmap image element not fully extractable. (2)");
          ok = false;
        }
      } else if (is(c, "groupingbutton")) {
        if (!Attach_Bitmap_To_Panel_Dictionary(c, mode_Size, theme, pname, 5, true, pane, pdepth, ox, oy)) {
          Log_Console("SERIOUS WARNING : Unexpected XML : groupingbutton bitmap image element not fully extractable.");
          ok = false;
        }
      } else if (is(c, "skinbrowser")) {
        // The recursive walk has no such branch, so a browser is attached only as a direct child
        // of a panel, not inside a grouping state.
        if (!Attach_Web_Browser_To_Panel_Dictionary(c, mode_Size, theme, pname, pane, pdepth, ox, oy)) {
          Log_Console("SERIOUS WARNING : Bad XML : skinbrowser element not extractable.");
          ok = false;
        }
      } else if (is(c, "timer")) {
        if (!Attach_Timer_Group_To_Panel_Dictionary(c, mode_Size, theme, pname, pane, pdepth, ox, oy, 100, false)) {
          Log_Console("SERIOUS WARNING : Bad XML : texts text element not extractable. (2-A)");
          ok = false;
        }
      } else if (is(c, "grouping")) {
        if (s->Is_Skin_Choice_Product_Classic_Tarvel()) continue;
        // Items of a state lie relative to the backdrop when there is one: a backdrop with z-order
        // 1 in a panel at depth 2 puts them at 3, with the same cap of 4. Otherwise they use the
        // panel's depth.
        std::uint32_t stateDepth = pdepth;
        if (foundBackdrop) {
          bool f = true;
          stateDepth = std::min<std::uint32_t>(L.Extract_Z_Order_From_XML_Element(foundBackdrop, &f) + pdepth, 4);
        }
        if (!attachGroupingStates(c, pname, [&] { return s->Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames(); },
                                  [&](const Node& state, const std::string& G) {
                                    // The same pairing as in the recursive walk: the key is pushed
                                    // before the state's items are attached and popped whatever
                                    // the outcome.
                                    Push_Grouping_On_History_Stack(G);
                                    bool attached = Attach_Objects_To_Main_Dictionary_Recursively(
                                        mode_Size, theme, state, pane, stateDepth, "", ox, oy, G);
                                    Pop_Grouping_Off_History_Stack(G);
                                    return attached;
                                  }))
          ok = false;
      }
    }
    if (!foreignOs(panel)) {
      // The slider group comes last so that the list holds what was gathered while the panel's
      // children were attached. It receives a copy, which does not depend on the member being
      // cleared right after.
      std::vector<Item> items = *window_Items_For_A_Panel;
      if (!Attach_Slider_Group_To_Panel_Dictionary(panel, chosen.container, mode_Size, theme, file_XML_Sub_Path, pname,
                                                   encompasing_Window_Rect, pdepth, items, ox, oy))
        ok = false;
    }
    window_Items_For_A_Panel.reset();
  }
  if (!ok) {
    Log_Debug("Attach_UIPanel_Window_Objects_To_Main_Dictionary : some XML Errors encounterred");
    return false;
  }
  return true;
}

// --- the early scan

namespace {

// Where the first paint draws an element's art, roughly: by its depth (its z-order, 3 when it
// has none, above the z-order of the panel it lies in, at most 5), images before buttons.
std::uint32_t Paint_Rank(const fnd::XmlNode& e, std::uint32_t panel_Depth) {
  const auto z = Quiet_Number(e, "zorder");
  // The z-order is limited while still a double, because converting a very large one to an
  // unsigned integer would be undefined. A negative one counts like a missing one, and a fraction
  // is cut off, so 2.9 acts as 2.
  const double own = z && *z >= 0 ? std::min(*z, 5.0) : 3.0;
  const std::uint32_t depth = std::min<std::uint32_t>(std::uint32_t(own) + panel_Depth, 5);
  const bool button =
      fnd::equalsIgnoringCase(e.string(), "imagebutton") || fnd::equalsIgnoringCase(e.string(), "groupingbutton");
  // Doubling leaves room for the button bit inside each depth. At depth 3 an image ranks 6 and a
  // button 7, and both come before an image at depth 4, which ranks 8. The highest rank is 11.
  return depth * 2 + (button ? 1 : 0);
}

}  // namespace

// Lists the art files worth decoding early, without attaching anything. It walks the description
// with its own stack in place of recursion, resolves each file name once, and then sorts the
// requests by when they are likely to be drawn. Without a window element the list holds at most
// the backdrop.
std::vector<Skin_Cached_Chromakey::Art_Request> Skin_Window_Multimode::Get_Described_Art_Requests(
    const Node& window, const std::string& folder, const std::string& backdrop, Skin_Size window_Size, bool keyed) {
  std::vector<Skin_Cached_Chromakey::Art_Request> requests;
  if (auto path = Resolve_Skin_Backdrop(backdrop)) requests.push_back({std::move(*path), std::nullopt});
  // This is 1 or 0, depending on whether the backdrop was found. It is the distance between a
  // file's place in `rank` and its place in `requests`.
  const std::size_t first_Described = requests.size();
  // Each file once, ranked by the earliest draw of its elements (a file not found is not looked
  // for again).
  constexpr std::size_t kNot_Found = std::size_t(-1);
  // The key is the name as the description writes it, before the slashes are turned, so two
  // spellings of one path are two entries.
  std::unordered_map<std::string, std::size_t> named;  // by name: its place in `rank`
  // Entry i belongs to requests[first_Described + i]. Both lists must grow together, in the one
  // branch that finds a file, or the final sort would move the wrong requests.
  std::vector<std::uint32_t> rank;
  struct Pending {
    // A plain pointer into the description's tree, which has to stay alive and unchanged while
    // this method runs.
    const fnd::XmlNode* node;
    std::uint32_t panel_Depth;
  };
  std::vector<Pending> pending;
  if (const fnd::XmlNode* top = window ? window->node() : nullptr) pending.push_back({top, 0});
  while (!pending.empty()) {
    const auto [n, panel_Depth] = pending.back();
    pending.pop_back();
    // Skipping here also skips everything inside the element, as its children are never put on the
    // stack. That is what leaves out the art of panels that start outside the window.
    if (n->kind() != fnd::XmlNodeKind::Element || Panel_Starts_Outside_Window(*n, window_Size)) continue;
    if (const std::string* file = n->attribute("file"); file && !file->empty()) {
      const std::uint32_t r = Paint_Rank(*n, panel_Depth);
      // A file seen before gets the lower of its ranks: first met with rank 9 and then with rank
      // 4, it ends with 4. Its path and key colour stay those of the first mention. A name that
      // was not found has no entry in `rank`, hence the test.
      if (auto known = named.find(*file); known != named.end()) {
        if (known->second != kNot_Found) rank[known->second] = std::min(rank[known->second], r);
      } else if (auto path = Resolve_Skin_Resource(folder, Forward_Slashes(*file))) {
        named.emplace(*file, rank.size());
        // A key colour is attached only if the caller asked for keyed art and the element says
        // "true" in any case; otherwise the request carries none.
        const std::string* transparent = n->attribute("transparent");
        requests.push_back({std::move(*path), keyed && transparent && fnd::equalsIgnoringCase(*transparent, "true")
                                                  ? std::optional<Skin_Cached_Chromakey::Key_Color>(Skin_Cached_Chromakey::Key_Color{})
                                                  : std::nullopt});
        rank.push_back(r);
      } else {
        // The miss is stored as well, so further elements naming the file do not cause another
        // lookup.
        named.emplace(*file, kNot_Found);
      }
    }
    // The depth handed to the children is kept apart from the element's own: a file on the panel
    // element itself was ranked with the depth outside it.
    std::uint32_t depth = panel_Depth;
    // A nested panel's z-order replaces the inherited depth and is not added to it: z-order 2
    // inside a panel of 3 passes on 2. Without a usable z-order the inherited depth goes on.
    if (fnd::equalsIgnoringCase(n->string(), "UIPanel"))
      if (const auto z = Quiet_Number(*n, "zorder"); z && *z >= 0) depth = std::uint32_t(std::min(*z, 4.0));
    // Children in the order of the description.
    for (auto child = n->children().rbegin(); child != n->children().rend(); ++child)
      pending.push_back({child->get(), depth});
  }
  // The threads decode in the order asked: the art the first paint draws first comes first (files
  // of one rank in the order of the description).
  std::vector<std::size_t> order(rank.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting positions leaves `rank` untouched for the comparisons. The sort must be stable to keep
  // files of equal rank in description order: ranks 6, 2, 6 give the order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&rank](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
  std::vector<Skin_Cached_Chromakey::Art_Request> ranked(requests.begin(),
                                                         requests.begin() + std::ptrdiff_t(first_Described));
  ranked.reserve(requests.size());
  // Each position occurs once in the order, so no request is moved from twice. The backdrop was
  // copied in ahead of this loop and stays first whatever the ranks are.
  for (std::size_t i : order) ranked.push_back(std::move(requests[first_Described + i]));
  return ranked;
}

}  // namespace skin
