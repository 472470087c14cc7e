#pragma once
// Living_NSView_Object: the base of the view-backed skin items (texts, web views, slider panels),
// which show themselves through a view of their own instead of being painted by the skinnable
// view. This class answers the common item protocol over the item's location record and keeps
// the attachment, the two-level hiding (invisible; parked 4000 points offscreen), the mouse
// interaction questions of the hit test and the tooltip rule every view-backed item shares. It
// never makes a view: the subclasses own their views and supply the four view operations
// (Force_Update_Of_Visible_Window_Item, Set_Hidden_Item_Offset_For_Attached_Items,
// Set_Resized_Location_Rect, Force_Detach_Window_Item_From_Any_View); the base forms log a
// programmer error when they are reached on an attached item.

#include <QColor>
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

  // How far a parked item's view is moved down.
  static constexpr float kHidden_Offscreen_Pixels = 4000.0f;

  void Set_Initial_Location_Rect(Skin_Rect rect) override;
  Skin_Rect Get_Location_Rect() override;
  void Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) override;
  bool Get_Invisible() override { return is_Invisible; }
  std::uint32_t Get_Draw_Z_Order() override;
  // `Set_Invisible:` is `Set_Invisible:is_From_Text_Render:` with false.
  void Set_Invisible(bool invisible) override { Set_Invisible_Is_From_Text_Render(invisible, false); }
  // True hides; false on an invisible item shows it again (a text item then loads its waiting
  // font unless it is parked offscreen or the call comes from its own rendering).
  void Set_Invisible_Is_From_Text_Render(bool invisible, bool from_Text_Render);
  // Hover: no with the fallthrough attribute, else yes. Hit: no with the fallthrough attribute,
  // no for texts and slider panels, yes for web views.
  bool Item_Has_Mouse_Hover_Interraction();
  virtual bool Item_Has_Mouse_Hit_Interraction();
  std::string Get_Id_Name_Str() override;
  void Set_Tooltip_Action(Skin_Tooltip_Action action) override { tooltip_Action = std::move(action); }
  const Skin_Tooltip_Action& Get_Tooltip_Action() override { return tooltip_Action; }
  void Set_Tooltip_Target(const void* target) override { tooltip_Target = target; }
  const void* Get_Tooltip_Target() override { return tooltip_Target; }
  // Parks the item's view offscreen (true) or brings it back; a second call with the same flag
  // moves nothing.
  void Set_Item_Hidden_Offscreen(bool hidden) { Set_Item_Hidden_Offscreen_Is_From_Text_Render(hidden, false); }
  void Set_Item_Hidden_Offscreen_Is_From_Text_Render(bool hidden, bool from_Text_Render);
  bool Get_Item_Hidden_Offscreen() const { return item_Hidden_Offscreen; }
  float Get_Item_Hidden_Offscreen_Pixels() const { return item_Hidden_Offscreen_Pixels; }
  bool Get_This_View_Already_Attached() override { return is_This_View_Already_Attached; }
  // Subclass operation: moves the attached view offscreen (true) or back.
  virtual void Set_Hidden_Item_Offset_For_Attached_Items(bool hide);
  bool Detect_Point_Inside_Item(Skin_Point p) override;
  Skin_Point Get_Current_Center_In_View(Skin_Host_View* view) override;
  // No tooltip for an item without tooltip text, invisible or with invisible contents, or when the
  // edition bans tooltips; the action's answer (when target and action are set) else the text;
  // an empty text shows only an action's answer, a text of one blank or NUL shows nothing.
  std::optional<std::string> Reveal_Tooltip(Skin_Host_View* view) override;
  bool Determine_Assignable_To_This_View_Panel_Name(const std::optional<std::string>& panel_Name) override;
  bool Determine_Assignable_To_This_View(const std::optional<std::string>& view_Class_Name) override;
  void Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float rx, float ry) override;
  void Force_Update_Of_Visible_Window_Item() override;
  bool Get_Auto_Resizes_From_Superview() const { return false; }
  void Store_Resized_Location_Scale(float x, float y) override;
  void Force_Detach_Window_Item_From_Any_View() override {}
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) override;
  bool Determine_Item_Attached_To_View(const Skin_Host_View* view) override {
    return view && is_This_View_Already_Attached && attached_View == view;
  }
  bool Get_Original_X_Offset_Of_Panel_Item(int* x) override {
    return Get_Original_X_Y_Offset_Of_Panel_Item(x, nullptr);
  }
  bool Set_Item_Location_Offset_X_Redraw_If_Changed(float dx, Skin_Host_View* v) override {
    return Set_Item_Location_Offset_X_Y_Redraw_If_Changed(dx, 0, v);
  }
  bool Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float dx, float dy) override;
  // The location rect becomes the initial rect moved by (dx, dy); while attached the new resized
  // rect goes to the subclass's Set_Resized_Location_Rect (caller code 2).
  bool Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float dx, float dy, Skin_Host_View* subview) override;
  bool Get_Original_X_Y_Offset_Of_Panel_Item(int* x, int* y) override;
  Skin_Rect Get_Original_Location_Rect() override;
  // The record's resized rect; a zero rect (and the too-early note) without a record.
  Skin_Rect Get_Resized_Location_Rect();
  Region_Skin_Object* Get_Region_Skin_Object() override { return region.get(); }
  const std::optional<std::string>& Get_Optional_Group_Key_ID() override { return optional_Group_Key_ID; }

  const std::optional<std::string>& Get_Tool_Tip_Info() const { return tool_Tip_Info; }
  Skin_Host_View* Get_Attached_View() const { return attached_View; }
  bool Get_Recently_Was_Unhidden() const { return recently_Was_Unhidden; }
  bool Get_Invisible_Contents() const { return is_Invisible_Contents; }
  bool Get_View_Is_Actively_Blocked_For_Delete_Soon() const { return view_Is_Actively_Blocked_For_Delete_Soon; }
  Skin_Rect Get_Cached_Frame_Rect() const { return cached_Frame_Rect; }
  std::uint32_t Get_Debug_Counter_Renders() const { return debug_Counter_Renders; }

 protected:
  Living_NSView_Object() = default;
  // Makes and initialises the record; false (logged) when it cannot be made.
  bool Initialize_Region(const std::string& id, const Skin_Element_Xml& xml, Skin_Rect rect, std::uint32_t z,
                         std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t theme,
                         std::uint32_t mode, bool panel);
  bool Record_Missing(bool zOrder);
  // Text items: a resize that waited while the item was hidden, and a redraw of the text's place.
  virtual void Unhide_Attached_Text_Load_Deferred_Font() {}
  virtual void Set_Text_Needs_Os_Display_In_Rect() {}
  virtual bool Is_Text_Item() const { return false; }

  std::unique_ptr<Region_Skin_Object> region;
  std::optional<std::string> optional_Group_Key_ID;
  std::optional<std::string> tool_Tip_Info;
  bool item_Hidden_Offscreen = false;
  float item_Hidden_Offscreen_Pixels = 0;
  bool recently_Was_Unhidden = false;
  bool is_This_View_Already_Attached = false;
  bool view_Is_Actively_Blocked_For_Delete_Soon = false;
  bool is_Invisible = false;
  bool is_Invisible_Contents = false;
  Skin_Host_View* attached_View = nullptr;
  QColor cached_Color;
  Skin_Rect cached_Frame_Rect;
  std::uint32_t debug_Counter_Renders = 0;
  const void* tooltip_Target = nullptr;
  Skin_Tooltip_Action tooltip_Action;
  std::uint32_t too_early_Rect_Warnings = 0, too_early_Z_Warnings = 0;
};

// A string that shows nothing: empty, or one blank or NUL character.
bool Is_Blank_Contents(const std::optional<std::string>& text);

}  // namespace skin
