#pragma once
// Slider_Skin_Object: the panel object of a "UIPanel" or "container" element. It keeps the panel's
// rect as built, its expansion and origin rects, the items built inside it (which move with it)
// and the alignment record that places it against another panel. A panel given as a point becomes
// a 30 x 30 square centred on it. Panels whose "refidstart" is absent, empty or "NONE" are placed
// as built (already moved).
//
// Alignment: a chosen corner of the panel ("ref-x-alignstart"/"ref-y-alignstart", else
// "x-basestart"/"y-basestart" when both are given; a missing word counts as left or top) is moved
// onto a chosen corner of the reference panel ("ref-x-basestart"/"ref-y-basestart"). The offset is
// computed from the panel's rect as built, so aligning is done once; later moves add up. A move
// shifts the initial rect of the panel and of every bitmap and view-backed item inside it (texts
// of a container also by the panel's drawer tweaks).
//
// Its own view (Slider_Skin_View) is a hidden place-holder; the panel takes no click.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/Living_NSView_Object.h"
#include "skin/Skin_Element_Xml.h"

namespace skin {

class Slider_Skin_View;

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
    Skin_Element_Xml detailed_Xml;
    Skin_Rect location_Rect, extended_Rect, origin_Rect;
    std::vector<std::shared_ptr<Skin_Item_Protocol>> attached_Items;
    Slider_Alignment alignment;
    std::uint32_t draw_Z_Order = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::uint32_t window_Skin_Theme = 0, window_Skin_Mode_Size = 0;
  };
  bool Initialize_Slider_Skin_Object(const Init& init);
  ~Slider_Skin_Object() override;

  bool Is_Slider_Panel() const override { return true; }
  bool Item_Has_Mouse_Hit_Interraction() override { return false; }

  // Removes the host view from its superview and releases it.
  void Release_Slider_Skin_Object();
  // When attached: releases the host view; then not attached, not blocked, not invisible.
  void Release_Visible_Slider_Skin_Object();
  // Makes the host view on the first call (1 x 1 at the rect's origin, added to `subview`'s
  // widgets); later calls give it the rect, rounded to whole points.
  void Attach_Slider_Skin_Object_And_Redraw_If_Needed(Skin_Rect rect, Skin_Host_View* subview);
  void Force_Detach_Window_Item_From_Any_View() override;
  void Set_Hidden_Item_Offset_For_Attached_Items(bool hide) override;
  void Force_Update_Of_Visible_Window_Item() override;
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) override;

  // Corner words: none or "left" → true, "right" → false; none or "top" → true, "bottom" →
  // false (letter case ignored); any other word answers false and logs.
  bool Determine_X_Is_Leftside(const std::optional<std::string>& word);
  bool Determine_Y_Is_Topside(const std::optional<std::string>& word);
  // Aligns the panel against its reference among `others`. False when it could not be placed
  // (with `must_Wait` set when the reference is not placed yet).
  bool Move_Panel_And_All_Items_If_Possible(bool* must_Wait,
                                            const std::vector<std::shared_ptr<Skin_Item_Protocol>>& others);
  // The general move without tweaks and container handling (the back panel's stackable sections).
  void Move_Slider_Panel_Before_Attach(float dx, float dy, bool is_First_Move);
  // The general move with the panel's own tweaks and container flag.
  void Move_Tweaked_Slider_Panel_Before_Attach(float dx, float dy, bool is_First_Move);
  // The general move: a first move adds (dx, dy) to the realign offset and moves by that offset (a
  // container loses the x tweak); any other move moves by (dx, dy).
  void Move_Slider_Panel_Before_Tweaked_Attach(float dx, float dy, bool is_First_Move, double tweak_X, double tweak_Y,
                                               bool honor_Tweak_Probably_Container);
  Skin_Point Get_Realign_Offset() const { return realign_Offset; }
  std::uint32_t Get_Looping_Waste_Debug_Count() const { return looping_Waste_Debug_Count; }
  Slider_Skin_View* Get_Os_View() const;
  Skin_Rect Get_Extended_Panel_Rect() const { return extended_Panel_Rect; }
  Skin_Rect Get_Origin_Panel_Rect() const { return origin_Panel_Rect; }
  bool Get_Panel_Already_Moved() const { return panel_Already_Moved; }
  void Set_Panel_Already_Moved(bool moved) { panel_Already_Moved = moved; }
  const std::vector<std::shared_ptr<Skin_Item_Protocol>>& Get_Attached_Items_List() const {
    return attached_Items_List;
  }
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
  Skin_Point realign_Offset;
  std::uint32_t looping_Waste_Debug_Count = 0;
  QPointer<Slider_Skin_View> os_View;
  Skin_Rect os_View_Frame;  // the host view's frame (view coordinates)
  void Apply_Os_View_Frame(Skin_Rect frame);
};

}  // namespace skin
