// The value readers of Interface_Skin_Loading.
#include <QImageReader>
#include <algorithm>

#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Resources.h"
#include "skin/Skin_Value_Conversions.h"

namespace skin {
namespace {

// Turns the text attributes of a description's elements into numbers, rects, sizes, colours, font
// codes and state indexes. Most readers go through the small helpers at the top and share one
// pattern: the failure flag is raised first, and lowered only when the value has been read, so an
// early return reports failure by itself. The colour readers and the font check have no such flag
// and answer true on success. The rect readers differ mainly in which attribute names they ask for
// and whether the last two numbers are sizes or end positions. Except for the font check, which
// uses the loader's font list, they keep no state between calls.
const std::string* attr(const Interface_Skin_Loading::Node& e, const char* name) {
  if (!e || !e->node()) return nullptr;
  return e->node()->attribute(name);
}

// Callers may pass no flag, so the readers set it through here instead of writing to it directly.
void setFlag(bool* flag, bool value) {
  if (flag) *flag = value;
}

// Used for log messages; an element without an id gives an empty string, and the callers then
// leave out the line that names it.
std::string idOf(const Interface_Skin_Loading::Node& e) {
  const std::string* id = attr(e, "id");
  return id ? *id : std::string();
}

}  // namespace

// nullopt stands for a missing attribute, which lets callers tell it from a value of 0.
std::optional<double> Interface_Skin_Loading::Number_Attribute(const Node& e, const char* name) {
  const std::string* v = attr(e, name);
  if (!v) return std::nullopt;
  return Convert_Number_From_String(*v);
}

// A missing attribute gives the caller's default with the flag raised, so the result can be used
// without looking at the flag. For "zorder" a missing attribute gives 3 and true, the text "7"
// gives 7 and false, and a negative number is clamped to 0.
std::uint32_t Interface_Skin_Loading::Unsigned_Attribute(const Node& e, const char* name, std::uint32_t absent,
                                                         bool* is_Failure) {
  setFlag(is_Failure, true);
  auto v = Number_Attribute(e, name);
  if (!v) return absent;
  setFlag(is_Failure, false);
  return Clamp_To_Unsigned(*v);
}

Skin_Rect Interface_Skin_Loading::Extract_NSRect_or_NSSize_From_XML_Element(const Node& e, bool use_Xy_Only,
                                                                           bool expect_Panel_Rect,
                                                                           bool panel_Is_Container, bool* is_Failure) {
  setFlag(is_Failure, true);
  // Only a panel that is not a container is described by start and end positions. For it the width
  // and height fields of the result hold the raw "xend" and "yend", not sizes.
  const bool panel = expect_Panel_Rect && !panel_Is_Container;
  const char* nx = panel ? "xstart" : "x";
  const char* ny = panel ? "ystart" : "y";
  const char* nw = panel ? "xend" : "w";
  const char* nh = panel ? "yend" : "h";
  auto x = Number_Attribute(e, nx), y = Number_Attribute(e, ny);
  // A missing position fails without a log message, unlike a missing width or height below.
  if (!x || !y) return {};
  if (use_Xy_Only) {
    setFlag(is_Failure, false);
    return {float(*x), float(*y), 0, 0};
  }
  auto w = Number_Attribute(e, nw);
  if (!w) {
    const std::string id = idOf(e);
    Log_Debug("Bad XML : Extract_NSRect_or_NSSize_From_XML_Element :Expected rectagle, not mere point for item");
    if (!id.empty()) Log_Debug(fnd::substitute("the XML id lacking width = %@", id));
    return {};
  }
  auto h = Number_Attribute(e, nh);
  if (!h) {
    const std::string id = idOf(e);
    // A container may leave out its height: it is logged, but 20 is used and the read succeeds.
    // With x 10, y 5 and w 200 the result is 10, 5, 200, 20 and the flag is lowered. For other
    // elements a missing height is a failure.
    if (expect_Panel_Rect && panel_Is_Container) {
      Log_Debug("Poor XML : Extract_NSRect_or_NSSize_From_XML_Element : Desired rectagle with height, not mere point and width");
      if (!id.empty()) Log_Debug(fnd::substitute("the XML id lacking specific height = %@", id));
      h = 20.0;
    } else {
      Log_Debug("Bad XML : Extract_NSRect_or_NSSize_From_XML_Element :Expected rectagle with height, not mere point for item");
      if (!id.empty()) Log_Debug(fnd::substitute("the XML id lacking height = %@", id));
      return {};
    }
  }
  setFlag(is_Failure, false);
  return {float(*x), float(*y), float(*w), float(*h)};
}

Skin_Rect Interface_Skin_Loading::Extract_NSRect_From_XML_Element(const Node& e, bool* is_Failure) {
  return Extract_NSRect_or_NSSize_From_XML_Element(e, false, false, false, is_Failure);
}

// Here "x" and "y" are not a position: x="300" y="120" means 300 wide and 120 high. This is how a
// region states its size.
Skin_Size Interface_Skin_Loading::Extract_NSSize_From_XML_Element(const Node& e, bool* is_Failure) {
  setFlag(is_Failure, true);
  // "x" and "y" are the width and height; only when both are absent do "w" and "h" count.
  if (attr(e, "x") || attr(e, "y")) {
    auto x = Number_Attribute(e, "x"), y = Number_Attribute(e, "y");
    // Once one of the two is present, "w" and "h" are no longer considered, so an element with
    // "x", "w" and "h" but no "y" fails.
    if (!x || !y) return {};
    setFlag(is_Failure, false);
    return {float(*x), float(*y)};
  }
  auto w = Number_Attribute(e, "w"), h = Number_Attribute(e, "h");
  const std::string id = idOf(e);
  if (!w) {
    Log_Debug("Bad XML : Extract_NSRect_or_NSSize_From_XML_Element :Expected rectagle, not mere point for item");
    if (!id.empty()) Log_Debug(fnd::substitute("the XML id lacking width = %@", id));
    return {};
  }
  if (!h) {
    Log_Debug("Bad XML : Extract_NSRect_or_NSSize_From_XML_Element :Expected rectagle with height, not mere point for item");
    if (!id.empty()) Log_Debug(fnd::substitute("the XML id lacking height = %@", id));
    return {};
  }
  setFlag(is_Failure, false);
  return {float(*w), float(*h)};
}

Skin_Rect Interface_Skin_Loading::Extract_Origin_NSRect_From_XML_Element(const Node& e, bool* is_Failure) {
  Skin_Rect r = Extract_NSRect_or_NSSize_From_XML_Element(e, false, true, false, is_Failure);
  // Without a flag the test is skipped, which does no harm: a failed read gave zeros, and the sums
  // below turn zeros into zeros. Otherwise xstart 10 and xend 110 give a width of 100, while an
  // xend of 5 gives 0.
  if (is_Failure && *is_Failure) return {};
  // Read as a panel position, then turned into a span: ends become sizes, never negative.
  return {r.x, r.y, std::max(0.0f, r.width - r.x), std::max(0.0f, r.height - r.y)};
}

// For a panel that is no container the ends come back unconverted: xstart 10 and xend 110 give 110
// in the width field, where Extract_Origin_NSRect_From_XML_Element gives 100.
Skin_Rect Interface_Skin_Loading::Extract_NSRect_From_XML_As_Panel_Element(const Node& e, bool panel_Is_Container,
                                                                          bool* is_Failure) {
  return Extract_NSRect_or_NSSize_From_XML_Element(e, false, true, panel_Is_Container, is_Failure);
}

// All or nothing: one missing attribute gives an empty rect with the flag raised, even if the
// other three were read. The span values are returned as written, so the ends are not turned into
// sizes.
Skin_Rect Interface_Skin_Loading::Extract_Fancier_NSRects_From_XML_Element(const Node& e, int rect_Type,
                                                                          bool* is_Failure) {
  setFlag(is_Failure, true);
  static const char* const span[] = {"xstart", "ystart", "xend", "yend"};
  static const char* const expansion[] = {"xEx", "yEx", "wEx", "hEx"};
  const char* const* names = rect_Type ? span : expansion;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto n = Number_Attribute(e, names[i]);
    if (!n) return {};
    v[i] = *n;
  }
  setFlag(is_Failure, false);
  return {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
}

Skin_Rect Interface_Skin_Loading::Extract_Expansion_NSRect_From_XML_Element(const Node& e, bool* is_Failure) {
  return Extract_Fancier_NSRects_From_XML_Element(e, 0, is_Failure);
}

// This and the next three readers differ only in the attribute and its default: 3 for the order, 1
// frame, 8 ticks per frame and a font size of 12.
std::uint32_t Interface_Skin_Loading::Extract_Z_Order_From_XML_Element(const Node& e, bool* is_Failure) {
  return Unsigned_Attribute(e, "zorder", 3, is_Failure);
}
std::uint32_t Interface_Skin_Loading::Extract_Animation_Frames_From_XML_Element(const Node& e, bool* is_Failure) {
  return Unsigned_Attribute(e, "frames", 1, is_Failure);
}
std::uint32_t Interface_Skin_Loading::Extract_Animation_Frame_Delay_From_XML_Element(const Node& e, bool* is_Failure) {
  return Unsigned_Attribute(e, "ticksperframe", 8, is_Failure);
}
std::uint32_t Interface_Skin_Loading::Extract_Font_Size_From_XML_Element(const Node& e, bool* is_Failure) {
  return Unsigned_Attribute(e, "size", 12, is_Failure);
}

// Codes are 0 for left, 1 for center and 2 for right, in upper or lower case. 0 also comes back
// for a missing or unknown word, so the flag is what tells a stated left from the default. Only
// the unknown word is logged.
std::uint32_t Interface_Skin_Loading::Extract_Font_Alignment_From_XML_Element(const Node& e, bool* is_Failure) {
  setFlag(is_Failure, true);
  const std::string* v = attr(e, "alignment");
  if (!v) return 0;
  if (fnd::equalsIgnoringCase(*v, "left")) { setFlag(is_Failure, false); return 0; }
  if (fnd::equalsIgnoringCase(*v, "center")) { setFlag(is_Failure, false); return 1; }
  if (fnd::equalsIgnoringCase(*v, "right")) { setFlag(is_Failure, false); return 2; }
  Log_Console("SERIOUS WARNING : Bad XML : a text alignment attribute element was bad (neither left right or center). Defaulting to left.");
  return 0;
}

// Accepts just the words "true" and "false", in upper or lower case; "1" or "yes" is logged and
// fails. A missing attribute answers false with the flag raised but without a message, so optional
// attributes don't fill the log.
bool Interface_Skin_Loading::Extract_Boolean_From_XML_Element(const Node& e, const std::string& attribute_Str,
                                                             bool* is_Failure) {
  setFlag(is_Failure, true);
  const std::string* v = attr(e, attribute_Str.c_str());
  if (!v) return false;
  if (fnd::equalsIgnoringCase(*v, "true")) { setFlag(is_Failure, false); return true; }
  if (fnd::equalsIgnoringCase(*v, "false")) { setFlag(is_Failure, false); return false; }
  Log_Console("SERIOUS WARNING : Bad XML : a boolean attribute element was bad (neither true nor false). Defaulting to false.");
  return false;
}

// Answers true when the colour is complete, the opposite sense of the failure flags elsewhere. The
// attribute names depend on mask, and the presence of the red one decides how the rest is read.
bool Interface_Skin_Loading::Extract_Rgb_Colors_Or_Mask(const Node& e, bool mask, std::uint32_t* red,
                                                        std::uint32_t* green, std::uint32_t* blue) {
  std::uint32_t r = 0, g = 0, b = 0;
  bool good = false;
  // Leaves out untouched when the attribute is missing, so a starting value set beforehand
  // survives as the default.
  auto component = [&](const char* name, std::uint32_t& out) {
    auto v = Number_Attribute(e, name);
    if (v) out = Clamp_To_Unsigned(*v);
    return v.has_value();
  };
  const char* nr = mask ? "maskColorRed" : "colorRed";
  const char* ng = mask ? "maskColorGreen" : "colorGreen";
  const char* nb = mask ? "maskColorBlue" : "colorBlue";
  // Red is present, so the colour is given as separate numbers and all three must be there. A
  // packed "color" on the same element is then ignored.
  if (attr(e, nr)) {
    bool hr = component(nr, r), hg = component(ng, g), hb = component(nb, b);
    good = hr && hg && hb;
  } else if (mask) {
    const std::string* t = attr(e, "transparent");
    // Red is known to be missing here, so it stays 0, and green and blue are read over their
    // starting values.
    if (t && fnd::equalsIgnoringCase(*t, "true")) {
      r = 0, g = 255, b = 0;
      bool hg = component(ng, g), hb = component(nb, b);
      good = hg && hb;
    } else {
      component(ng, g), component(nb, b);
    }
  } else {
    const std::string* packed = attr(e, "color");
    // The packed form is exactly six hex digits without a prefix, two for each colour: "FF8000"
    // gives 255, 128 and 0. A text of another length is not taken as packed.
    if (packed && packed->size() == 6) {
      good = true;
      std::uint32_t* out[3] = {&r, &g, &b};
      for (int i = 0; i < 3; ++i) {
        auto byte = Convert_Hex_Pair(packed->substr(size_t(i) * 2, 2));
        // A pair that isn't hex leaves its colour at 0 and spoils the result, but the remaining
        // pairs are still decoded.
        if (byte) *out[i] = *byte;
        else good = false;
      }
    } else {
      component(ng, g), component(nb, b);
    }
  }
  // The outputs are written on failure too, with whatever was read and 0 for the rest, so callers
  // must check the result before they trust the colour.
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
  return good;
}

bool Interface_Skin_Loading::Extract_Rgb_Colors(const Node& e, std::uint32_t* red, std::uint32_t* green,
                                                std::uint32_t* blue) {
  return Extract_Rgb_Colors_Or_Mask(e, false, red, green, blue);
}

bool Interface_Skin_Loading::Extract_Rgb_Chromakey_Color(const Node& e, std::uint32_t* red, std::uint32_t* green,
                                                         std::uint32_t* blue) {
  return Extract_Rgb_Colors_Or_Mask(e, true, red, green, blue);
}

// The first call may wait for the font thread, since the list is fetched through Font_Family_List.
// Names are compared without regard to case, but located_Name gets the installed spelling; it is
// left alone when the answer is false.
bool Interface_Skin_Loading::Determine_Font_Style_Installed(const std::string& family, bool need_Bold,
                                                            bool need_Italic, std::string* located_Name) {
  const Font_Family* found = nullptr;
  for (const auto& f : Font_Family_List())
    if (fnd::equalsIgnoringCase(f.family, family)) {
      found = &f;
      break;
    }
  if (!found) return false;
  // A plain request needs only the family, so its styles aren't looked at and the located name is
  // the bare family name.
  if (!need_Bold && !need_Italic) {
    if (located_Name) *located_Name = found->family;
    return true;
  }
  // Each try names the bold-and-italic, the bold-only and the italic-only style.
  static const char* const tries[4][3] = {{"Bold Italic", "Bold", "Italic"},
                                          {"Black Italic", "Black", "Italic"},
                                          {"Bold Oblique", "Bold", "Oblique"},
                                          {"Black Oblique", "Black", "Oblique"}};
  // Picks the column of the table: 0 for bold and italic, 1 for bold only, 2 for italic only.
  const int pick = need_Bold && need_Italic ? 0 : need_Bold ? 1 : 2;
  // The rows form the outer loop, so an earlier row wins over the order of the installed styles: a
  // bold request on a family listing "Black" before "Bold" finds "Bold". The located name is then
  // the family, a space and the style, such as "Helvetica Bold".
  for (const auto& t : tries)
    for (const auto& style : found->styles)
      if (fnd::equalsIgnoringCase(style, t[pick])) {
        if (located_Name) *located_Name = found->family + " " + style;
        return true;
      }
  return false;
}

// Maps a face name to a fixed code, ignoring case, and answers 0 for a name it doesn't know. Bold
// and italic matter only for "Helvetica" and "Lucida Grande"; the other names map directly,
// whatever the options say. Null options mean neither bold nor italic.
int Interface_Skin_Loading::Determine_Mac_Font_Equivalent_Value(const std::string& face,
                                                               Skin_Font_Options* options) {
  const bool bold = options && options->bold, italic = options && options->italic;
  std::string* located = options ? &options->located_Font_Name : nullptr;
  auto is = [&](const char* name) { return fnd::equalsIgnoringCase(face, name); };
  if (is("MS Sans Serif")) return 1;
  if (is("Arial")) return 2;
  if (is("Arial Bold") || is("Arial Black")) return 3;
  if (is("Helvetica")) {
    if (!bold && !italic) return 4;
    // A style that isn't installed falls back to the plain code 4. When it is installed, located
    // receives its full name along with code 5, 6 or 7.
    if (!Determine_Font_Style_Installed("Helvetica", bold, italic, located)) return 4;
    return bold && italic ? 6 : bold ? 5 : 7;
  }
  if (is("Helvetica-Bold")) return 5;
  if (is("Tahoma")) return 8;
  if (is("Verdana")) return 9;
  if (is("Lucida Sans Unicode")) return 10;
  if (is("Lucida Grande")) {
    if (!bold && !italic) return 10;
    // If the wanted style is missing, the code of the same style of Helvetica is answered instead:
    // 5 for bold, 6 for both, 7 for italic. That fallback isn't checked for being installed, and
    // located stays unchanged.
    bool installed = Determine_Font_Style_Installed("Lucida Grande", bold, italic, located);
    if (bold && italic) return installed ? 12 : 6;
    if (bold) return installed ? 11 : 5;
    return installed ? 13 : 7;
  }
  if (is("Lucida Grande Bold")) return 11;
  if (is("Swis721 Md BT")) return 14;
  return 0;
}

// The index is the state's place among the "state" elements, not among all children. With the
// states "normal", "hover" and "pressed", asking for "pressed" gives 2 and a total of 3. Both
// outputs are reset first, so they hold defined values on each way out.
std::uint32_t Interface_Skin_Loading::Extract_Named_Image_Offset_Enum_From_XML_Element(
    const std::string& state_Name, const Node& xml, bool* is_Failure, std::uint32_t* total, bool* have_Actions) {
  setFlag(is_Failure, true);
  if (total) *total = 0;
  if (have_Actions) *have_Actions = false;
  if (!xml || !xml->node()) return 0;
  std::uint32_t count = 0, index = 0;
  bool matched = false;
  const fnd::XmlNode& n = *xml->node();
  // The limit of 500 counts children of every kind, so states beyond the 500th child are neither
  // found nor counted.
  const size_t limit = std::min<size_t>(n.childCount(), 500);
  for (size_t i = 0; i < limit; ++i) {
    const fnd::XmlNode* c = n.child(i);
    if (!c || c->kind() != fnd::XmlNodeKind::Element) {
      Log_Console("SERIOUS WARNING : Bad XML : images states element bad");
      continue;
    }
    // The tag and the state name are compared exactly, including case, unlike most words read in
    // these functions.
    if (c->string() != "state") continue;
    // The first "name" and "action" attributes, in one pass.
    const std::string *name = nullptr, *action = nullptr;
    for (const fnd::XmlAttribute& a : c->attributes()) {
      if (!name && a.name == "name") name = &a.value;
      else if (!action && a.name == "action") action = &a.value;
    }
    // The first state with the name wins; a later duplicate still adds to the count but doesn't
    // move the index.
    if (!matched && name && *name == state_Name) {
      matched = true;
      index = count;
    }
    // Looks at each state and not just the matching one, so a single non-empty action anywhere in
    // the list sets the output.
    if (action && !action->empty() && have_Actions) *have_Actions = true;
    ++count;
  }
  // The total is reported even when the name wasn't found. The 0 answered then equals the first
  // state's index, and only the raised flag tells them apart.
  if (total) *total = count;
  if (!matched) return 0;
  setFlag(is_Failure, false);
  return index;
}

// Measures an element by its picture: "rgnfile" is tried first, and "file" only when that
// attribute is missing, empty or names no existing file.
Skin_Size Interface_Skin_Loading::Extract_Size_From_XML_Element_And_Files(const Node& e,
                                                                         const std::string& file_XML_Sub_Path,
                                                                         bool* is_Failure) {
  setFlag(is_Failure, true);
  std::optional<std::string> path;
  for (const char* name : {"rgnfile", "file"}) {
    const std::string* f = attr(e, name);
    if (!f || f->empty()) continue;
    path = Resolve_Skin_Resource(file_XML_Sub_Path, *f);
    if (path && fnd::files::exists(*path)) break;
    // Forgets a path whose file doesn't exist, so that after the last name an empty path means
    // that nothing was found.
    path.reset();
  }
  if (!path) return {};
  QImageReader reader(QString::fromStdString(*path));
  // QImageReader can often tell the size without decoding the picture. Where the format doesn't
  // offer that, the size is invalid and the picture is read in full to measure it.
  QSize size = reader.size();
  if (!size.isValid()) {
    QImage image = reader.read();
    if (image.isNull()) return {};
    size = image.size();
  }
  setFlag(is_Failure, false);
  return {float(size.width()), float(size.height())};
}

}  // namespace skin
