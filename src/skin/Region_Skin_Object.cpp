/*
 * Keeps a skin item's rects, colour and hit shape, and answers where the item is and whether a
 * point hits it. Create hands out a bare record that Initialize_Region_Skin_Object then has to
 * fill. Set_Location_Rect derives the resized rect from the stored scale factors, and hit tests
 * and the centre read only that resized rect. Storing new factors does not recompute it, so a
 * location or resized rect must be set afterwards for them to show.
 */
#include "skin/Region_Skin_Object.h"

#include <cmath>

#include "app_services/XML_Scan.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Build_Controller_Scope.h"

namespace skin {

std::unique_ptr<Region_Skin_Object> Region_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  // The constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<Region_Skin_Object> r(new Region_Skin_Object());
  if (auto* s = Build_Controller_Skin()) r->interface_Skin_Loading = s->Get_Interface_Skin_Loading();
  return r;
}

bool Region_Skin_Object::Initialize_Region_Skin_Object(const std::string& id,
                                                       const Skin_Element_Xml& xml, Skin_Rect rect,
                                                       std::uint32_t z, std::uint32_t red, std::uint32_t green,
                                                       std::uint32_t blue, std::uint32_t theme, std::uint32_t mode,
                                                       bool panel) {
  id_Name_Str = id;
  // An id such as "$knob" turns this on. The empty check comes first because front() on an empty
  // string is undefined.
  no_Clip_States_Is_One_Single_Image_Swap = !id.empty() && id.front() == '$';
  detailed_Xml_Element_Str = xml;
  // Stored scale factors are neither reset nor applied here, so the resized rect equals the parsed
  // one until it is set again.
  Set_Initial_Location_Rect(rect);
  has_Inner_Hit_Region = has_Oval_Hit_Region = false;
  inner_Hit_Margin_Ratio_X = inner_Hit_Margin_Ratio_Y = 1.0f;
  draw_Z_Order = z;
  red_Value = red, green_Value = green, blue_Value = blue, alpha_Value = 255;
  window_Skin_Theme = theme;
  window_Mode_Size = mode;
  item_Is_Panel_Container = panel;
  has_Attribute_Mouse_Fallthrough = false;
  if (xml) {
    // Only "true" and "yes", in any letter case, switch it on; a value such as "1" leaves it off.
    auto v = xml.Attribute("fallthrough");
    if (v && (fnd::equalsIgnoringCase(*v, "true") || fnd::equalsIgnoringCase(*v, "yes")))
      has_Attribute_Mouse_Fallthrough = true;
  }
  return true;
}

void Region_Skin_Object::Set_Initial_Location_Rect(Skin_Rect rect) {
  initial_Location_Rect = location_Rect = resized_Location_Rect = rect;
}

void Region_Skin_Object::Set_Location_Rect(Skin_Rect rect) {
  location_Rect = rect;
  // With factors 1.5 for X and 0 for Y, x 10 and width 100 become 15 and 150 while y and height
  // stay as given.
  Skin_Rect r = rect;
  if (previous_Scale_Factor_X != 0) r.x *= previous_Scale_Factor_X, r.width *= previous_Scale_Factor_X;
  if (previous_Scale_Factor_Y != 0) r.y *= previous_Scale_Factor_Y, r.height *= previous_Scale_Factor_Y;
  resized_Location_Rect = r;
}

void Region_Skin_Object::Get_Resized_Location_Scale(float* x, float* y) const {
  if (x) *x = previous_Scale_Factor_X == 0 ? 1.0f : previous_Scale_Factor_X;
  if (y) *y = previous_Scale_Factor_Y == 0 ? 1.0f : previous_Scale_Factor_Y;
}

void Region_Skin_Object::Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float rx, float ry) {
  // Has to run before the next line, as it tests the old oval flag: the inner region is dropped
  // only if it was there for an oval.
  if (has_Inner_Hit_Region && !needs && has_Oval_Hit_Region) has_Inner_Hit_Region = false;
  has_Oval_Hit_Region = needs;
  if (needs) has_Inner_Hit_Region = true;
  // A ratio of 2 becomes 1.25, and 0 or less becomes 0.00001, so a rect with a positive size never
  // gets an oval of zero or negative size from its ratio. This is applied even when the oval is
  // being turned off.
  auto clamp = [](float v) { return v > 1.25f ? 1.25f : v <= 0 ? 0.00001f : v; };
  inner_Hit_Margin_Ratio_X = clamp(rx);
  inner_Hit_Margin_Ratio_Y = clamp(ry);
}

// The rect test comes first and limits the oval too: a ratio of 1.25 makes the oval wider than the
// item, but points beyond the rect still miss. A 100 wide rect at ratio 0.8 has an 80 wide oval.
bool Region_Skin_Object::Detect_Point_Inside_Item(Skin_Point p) const {
  const Skin_Rect& r = resized_Location_Rect;
  if (!(r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height)) return false;
  if (!(has_Inner_Hit_Region && has_Oval_Hit_Region)) return true;
  return Determine_Point_In_Oval(r.x + r.width * 0.5f, r.y + r.height * 0.5f, r.width * inner_Hit_Margin_Ratio_X,
                                 r.height * inner_Hit_Margin_Ratio_Y, p.x, p.y);
}

// Follows the ray from the centre through the point to the oval's edge and compares heights,
// squared to avoid a root. For a 10 x 6 oval, an offset of (3, 2) gives 900 / 181, about 4.97,
// above 4 and so inside; (4, 2) gives 900 / 244, about 3.69, and so outside.
bool Region_Skin_Object::Determine_Point_In_Oval(float cx, float cy, float w, float h, float px, float py) {
  double dx = std::fabs(double(cx) - px), dy = std::fabs(double(cy) - py);
  double a = w / 2.0, b = h / 2.0;
  if (2 * dx > w || 2 * dy > h) return false;
  // On the horizontal axis the edge height is 0 and the comparison below would fail, so the half
  // width decides.
  if (dy == 0) return a >= dx;
  double d = (dx * b) * (dx * b) + (dy * a) * (dy * a);
  // Guards the division; it is reached, for example, with a zero width oval and a point straight
  // above its centre.
  if (d == 0) return true;
  double num = a * b * dy;
  return num * num / d > dy * dy;
}

Skin_Point Region_Skin_Object::Get_Current_Center_In_View() const {
  const Skin_Rect& r = resized_Location_Rect;
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

void Region_Skin_Object::Get_Integer_RGBA(std::uint32_t* r, std::uint32_t* g, std::uint32_t* b,
                                          std::uint32_t* a) const {
  if (r) *r = red_Value;
  if (g) *g = green_Value;
  if (b) *b = blue_Value;
  if (a) *a = alpha_Value;
}

// Looked up afresh on each call rather than cached, so the answer follows the controller's current
// slots.
Skin_Window_Multimode* Region_Skin_Object::Get_Owning_Skin_Ref() const {
  auto* s = app::Controller_Skin();
  if (!s) return nullptr;
  Main_Window_Skin_Slots* slots = s->Get_Main_Window_Ref();
  if (!slots) return nullptr;
  return slots->For_Mode(window_Mode_Size, window_Skin_Theme);
}

std::string Region_Skin_Object::Get_Debug_Location_Name(int caller) {
  switch (caller) {
    case 0: return "Unknown_Location";
    case 1: return "Scale_Skin_Objects_Cached_Rects";
    case 2: return "Set_Item_Location_Offset_X_Y_Redraw_If_Changed";
    case 3: return "Attach_String_And_Redraw_If_Needed";
    default: return "Undefined_Location";
  }
}

}  // namespace skin
