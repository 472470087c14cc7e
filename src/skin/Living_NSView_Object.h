#pragma once
// Living_NSView_Object: the base of the view-backed skin items (texts, web views, slider panels).
// This class answers the common item protocol over the item's location record and keeps the
// attachment, invisibility and tooltip-source bookkeeping every view-backed item shares. The host
// views themselves (drawing, hiding offscreen, moving the view with the item) are added by the
// subclasses that own a view; until an item is attached it only holds its record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "skin/Region_Skin_Object.h"
#include "skin/Skin_Item_Protocol.h"

namespace skin {

class Living_NSView_Object : public Skin_Item_Protocol {
 public:
  ~Living_NSView_Object() override = default;

  void Set_Initial_Location_Rect(Skin_Rect rect) override;
  Skin_Rect Get_Location_Rect() override;
  void Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) override;
  bool Get_Invisible() override { return is_Invisible; }
  std::uint32_t Get_Draw_Z_Order() override;
  void Set_Invisible(bool invisible) override { is_Invisible = invisible; }
  std::string Get_Id_Name_Str() override;
  void Set_Tooltip_Action(Skin_Tooltip_Action action) override { tooltip_Action = std::move(action); }
  const Skin_Tooltip_Action& Get_Tooltip_Action() override { return tooltip_Action; }
  void Set_Tooltip_Target(const void* target) override { tooltip_Target = target; }
  const void* Get_Tooltip_Target() override { return tooltip_Target; }
  bool Get_This_View_Already_Attached() override { return is_View_Already_Attached; }
  bool Detect_Point_Inside_Item(Skin_Point p) override;
  Skin_Point Get_Current_Center_In_View(Skin_Host_View* view) override;
  // The item's own tooltip unless it is hidden or the edition bans tooltips.
  std::optional<std::string> Reveal_Tooltip(Skin_Host_View* view) override;
  bool Determine_Assignable_To_This_View_Panel_Name(const std::optional<std::string>& panel_Name) override;
  bool Determine_Assignable_To_This_View(const std::optional<std::string>& view_Class_Name) override;
  void Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float rx, float ry) override;
  void Force_Update_Of_Visible_Window_Item() override {}
  void Store_Resized_Location_Scale(float x, float y) override;
  void Force_Detach_Window_Item_From_Any_View() override {}
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) override;
  bool Determine_Item_Attached_To_View(const Skin_Host_View* view) override {
    return is_View_Already_Attached && attached_View == view;
  }
  bool Get_Original_X_Offset_Of_Panel_Item(int* x) override { return Get_Original_X_Y_Offset_Of_Panel_Item(x, nullptr); }
  bool Set_Item_Location_Offset_X_Redraw_If_Changed(float dx, Skin_Host_View* v) override {
    return Set_Item_Location_Offset_X_Y_Redraw_If_Changed(dx, 0, v);
  }
  bool Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float dx, float dy) override;
  bool Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float dx, float dy, Skin_Host_View* subview) override;
  bool Get_Original_X_Y_Offset_Of_Panel_Item(int* x, int* y) override;
  Skin_Rect Get_Original_Location_Rect() override;
  Region_Skin_Object* Get_Region_Skin_Object() override { return region.get(); }
  const std::optional<std::string>& Get_Optional_Group_Key_ID() override { return optional_Group_Key_ID; }

  const std::optional<std::string>& Get_Tool_Tip_Info() const { return tool_Tip_Info; }

 protected:
  Living_NSView_Object() = default;
  // Makes and initialises the record; false (logged) when it cannot be made.
  bool Initialize_Region(const std::string& id, const std::optional<std::string>& xml, Skin_Rect rect,
                         std::uint32_t z, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                         std::uint32_t theme, std::uint32_t mode, bool panel);
  bool Record_Missing(bool zOrder);

  std::unique_ptr<Region_Skin_Object> region;
  std::optional<std::string> optional_Group_Key_ID;
  std::optional<std::string> tool_Tip_Info;
  bool is_View_Already_Attached = false;
  bool is_Invisible = false;
  bool is_Hidden_Offscreen = false;
  Skin_Host_View* attached_View = nullptr;
  const void* tooltip_Target = nullptr;
  Skin_Tooltip_Action tooltip_Action;
  std::uint32_t too_early_Rect_Warnings = 0, too_early_Z_Warnings = 0;
};

}  // namespace skin
