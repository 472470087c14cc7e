#include "skin/Slider_Skin_Object.h"

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"

namespace skin {

std::shared_ptr<Slider_Skin_Object> Slider_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Slider_Skin_Object>(new Slider_Skin_Object());
}

bool Slider_Skin_Object::Initialize_Slider_Skin_Object(const Init& init) {
  alignment = init.alignment;
  for (auto* s : {&alignment.xml_Refidstart, &alignment.xml_Ref_x_alignstart, &alignment.xml_Ref_y_alignstart,
                  &alignment.xml_Ref_x_basestart, &alignment.xml_Ref_y_basestart, &alignment.xml_x_basestart,
                  &alignment.xml_y_basestart})
    if (*s && (*s)->empty()) s->reset();
  alignment.initialized = true;
  alignment.is_Aligned_To_Others =
      alignment.xml_Refidstart && !fnd::equalsIgnoringCase(*alignment.xml_Refidstart, "NONE");
  if (!alignment.is_Aligned_To_Others) panel_Already_Moved = true;
  Skin_Rect r = init.location_Rect;
  if (r.width == 0) {
    r.width = 30, r.x -= 15;
    raw_Initial_Location_Rect_Was_Zero_Width = true;
  }
  if (r.height == 0) r.height = 30, r.y -= 15;
  if (!Initialize_Region(init.id, init.detailed_Xml, r, init.draw_Z_Order, init.red, init.green, init.blue,
                         init.window_Skin_Theme, init.window_Skin_Mode_Size, true))
    return false;
  raw_Initial_Location_Rect = r;
  extended_Panel_Rect = init.extended_Rect;
  origin_Panel_Rect = init.origin_Rect;
  attached_Items_List = init.attached_Items;
  return true;
}

}  // namespace skin
