#pragma once
// Slider_Skin_Object: the panel object of a "UIPanel" or "container" element. It keeps the panel's
// rect as built, its expansion and origin rects, the items built inside it (which move with it)
// and the alignment record that places it against another panel. A panel given as a point becomes
// a 30 x 30 square centred on it. Panels whose "refidstart" is absent, empty or "NONE" are placed
// as built (already moved).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/Living_NSView_Object.h"

namespace skin {

struct Slider_Alignment {
  bool initialized = false;
  bool is_Aligned_To_Others = false;
  // "refidstart", "ref-x-alignstart", "ref-y-alignstart", "ref-x-basestart", "ref-y-basestart",
  // "x-basestart", "y-basestart" (an empty attribute is kept as none).
  std::optional<std::string> xml_Refidstart, xml_Ref_x_alignstart, xml_Ref_y_alignstart, xml_Ref_x_basestart,
      xml_Ref_y_basestart, xml_x_basestart, xml_y_basestart;
  double alignment_Tweak_X = 0, alignment_Tweak_Y = 0;
  bool slider_Is_Container = false;
};

class Slider_Skin_Object : public Living_NSView_Object {
 public:
  static std::shared_ptr<Slider_Skin_Object> Create();

  struct Init {
    std::string id;
    std::optional<std::string> detailed_Xml;
    Skin_Rect location_Rect, extended_Rect, origin_Rect;
    std::vector<std::shared_ptr<Skin_Item_Protocol>> attached_Items;
    Slider_Alignment alignment;
    std::uint32_t draw_Z_Order = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::uint32_t window_Skin_Theme = 0, window_Skin_Mode_Size = 0;
  };
  bool Initialize_Slider_Skin_Object(const Init& init);

  bool Is_Slider_Panel() const override { return true; }
  bool Get_Panel_Already_Moved() const { return panel_Already_Moved; }
  void Set_Panel_Already_Moved(bool moved) { panel_Already_Moved = moved; }
  const std::vector<std::shared_ptr<Skin_Item_Protocol>>& Get_Attached_Items_List() const { return attached_Items_List; }
  const Slider_Alignment& Get_Alignment() const { return alignment; }
  Skin_Rect Get_Raw_Initial_Location_Rect() const { return raw_Initial_Location_Rect; }
  bool Get_Raw_Initial_Location_Rect_Was_Zero_Width() const { return raw_Initial_Location_Rect_Was_Zero_Width; }

 private:
  Slider_Skin_Object() = default;
  bool panel_Already_Moved = false;
  bool raw_Initial_Location_Rect_Was_Zero_Width = false;
  Skin_Rect raw_Initial_Location_Rect, extended_Panel_Rect, origin_Panel_Rect;
  std::vector<std::shared_ptr<Skin_Item_Protocol>> attached_Items_List;
  Slider_Alignment alignment;
};

}  // namespace skin
