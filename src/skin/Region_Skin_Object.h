#pragma once
// Region_Skin_Object: the location record every skin item owns: its id, its element's text, the
// rect as parsed (initial), the current rect (initial moved by the item's offsets), the resized
// rect (after the window's scale factors; hit tests, redraw areas and centres use it), depth,
// colour, the window it belongs to (theme and mode size) and its hit-test shape (plain rect, or an
// oval inside it).
//
// All rects are in view coordinates with the origin at the bottom left.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "skin/Skin_Element_Xml.h"
#include "skin/Skin_Geometry.h"

namespace skin {

class Interface_Skin_Loading;
class Skin_Window_Multimode;

class Region_Skin_Object {
 public:
  // `init`: nullptr without the controller. The loader comes from the controller (may be null).
  static std::unique_ptr<Region_Skin_Object> Create();

  bool Initialize_Region_Skin_Object(const std::string& id, const Skin_Element_Xml& detailed_Xml_Element_Str,
                                     Skin_Rect location_Rect, std::uint32_t draw_Z_Order, std::uint32_t red_Value,
                                     std::uint32_t green_Value, std::uint32_t blue_Value,
                                     std::uint32_t window_Skin_Theme, std::uint32_t window_Skin_Mode_Size,
                                     bool item_May_Be_Panel_Container);

  // Initial, location and resized rect all become `rect`.
  void Set_Initial_Location_Rect(Skin_Rect rect);
  Skin_Rect Get_Initial_Location_Rect() const { return initial_Location_Rect; }
  Skin_Rect Get_Location_Rect() const { return location_Rect; }
  Skin_Rect Get_Resized_Location_Rect() const { return resized_Location_Rect; }
  // Sets the location rect; the resized rect follows the stored scale factors (a 0 factor leaves
  // its axis unscaled).
  void Set_Location_Rect(Skin_Rect rect);
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) { resized_Location_Rect = rect; }
  void Store_Resized_Location_Scale(float x, float y) { previous_Scale_Factor_X = x, previous_Scale_Factor_Y = y; }
  // The stored factors, a stored 0 read as 1.0.
  void Get_Resized_Location_Scale(float* x, float* y) const;

  // Oval hit region: ratios are clamped to (0, 1.25].
  void Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float ratio_X, float ratio_Y);
  // Inside the resized rect (edges included), and inside the oval when one is set.
  bool Detect_Point_Inside_Item(Skin_Point p) const;
  static bool Determine_Point_In_Oval(float cx, float cy, float width, float height, float px, float py);
  Skin_Point Get_Current_Center_In_View() const;
  void Get_Integer_RGBA(std::uint32_t* r, std::uint32_t* g, std::uint32_t* b, std::uint32_t* a) const;
  // The tree the item belongs to: the minibar slot when the item's own mode size is 1, else the
  // full-size slot, at the item's theme; nullptr without controller or record.
  Skin_Window_Multimode* Get_Owning_Skin_Ref() const;

  std::uint32_t Get_Draw_Z_Order() const { return draw_Z_Order; }
  const std::string& Get_Id_Name_Str() const { return id_Name_Str; }
  std::optional<std::string> Get_Detailed_Xml_Element_Str() const { return detailed_Xml_Element_Str.Text(); }
  bool Get_Has_Attribute_Mouse_Fallthrough() const { return has_Attribute_Mouse_Fallthrough; }
  bool Get_No_Clip_States_Is_One_Single_Image_Swap() const { return no_Clip_States_Is_One_Single_Image_Swap; }
  bool Get_Item_Is_Panel_Container() const { return item_Is_Panel_Container; }
  std::uint32_t Get_Window_Skin_Theme() const { return window_Skin_Theme; }
  std::uint32_t Get_Window_Mode_Size() const { return window_Mode_Size; }
  Interface_Skin_Loading* Get_Interface_Skin_Loading() const { return interface_Skin_Loading; }
  void Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) { interface_Skin_Loading = loader; }
  bool Get_Has_Oval_Hit_Region() const { return has_Inner_Hit_Region && has_Oval_Hit_Region; }
  float Get_Inner_Hit_Margin_Ratio_X() const { return inner_Hit_Margin_Ratio_X; }
  float Get_Inner_Hit_Margin_Ratio_Y() const { return inner_Hit_Margin_Ratio_Y; }

  // 0 "Unknown_Location", 1 "Scale_Skin_Objects_Cached_Rects", 2
  // "Set_Item_Location_Offset_X_Y_Redraw_If_Changed", 3 "Attach_String_And_Redraw_If_Needed", any
  // other "Undefined_Location".
  static std::string Get_Debug_Location_Name(int caller);

 private:
  Region_Skin_Object() = default;

  Interface_Skin_Loading* interface_Skin_Loading = nullptr;
  std::string id_Name_Str;
  Skin_Element_Xml detailed_Xml_Element_Str;
  Skin_Rect initial_Location_Rect, location_Rect, resized_Location_Rect;
  bool no_Clip_States_Is_One_Single_Image_Swap = false;
  bool has_Inner_Hit_Region = false, has_Oval_Hit_Region = false;
  bool has_Attribute_Mouse_Fallthrough = false;
  bool item_Is_Panel_Container = false;
  float inner_Hit_Margin_Ratio_X = 1.0f, inner_Hit_Margin_Ratio_Y = 1.0f;
  std::uint32_t draw_Z_Order = 0;
  std::uint32_t red_Value = 0, green_Value = 0, blue_Value = 0, alpha_Value = 255;
  std::uint32_t window_Skin_Theme = 0, window_Mode_Size = 0;
  float previous_Scale_Factor_X = 0, previous_Scale_Factor_Y = 0;
};

}  // namespace skin
