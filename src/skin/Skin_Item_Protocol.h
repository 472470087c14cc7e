#pragma once
// Skin_Item_Protocol: the operations every skin item answers, image items (Bitmap_Skin_Object) and
// view-backed items (Living_NSView_Object and its text, web view and slider panel subclasses)
// alike. The skinnable view, the item tree and the main window place, hit-test, redraw and move
// items through it without knowing their class. Items keep their geometry in a Region_Skin_Object
// and forward to it; an item whose record is missing answers zero rects, depth 0, no hit and the
// centre (50, 50), and logs (a few times per item) that it was used too early.
//
// Offsets always count from the initial rect: two offset calls (10, 0) then (5, 0) leave the item 5
// to the right of where the skin put it. Rects are in view coordinates (origin bottom left).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "skin/Skin_Geometry.h"

namespace skin {

class Interface_Skin_Loading;
class Skin_Host_View;
class Region_Skin_Object;
class Skin_Item_Protocol;

// The dynamic tooltip source: called with the target and the item; nullopt for none.
using Skin_Tooltip_Action = std::function<std::optional<std::string>(const void* target, Skin_Item_Protocol& item)>;

class Skin_Item_Protocol {
 public:
  virtual ~Skin_Item_Protocol() = default;

  // 1. The record's initial rect (initial, location and resized rect); logs a programmer error when
  //    the item is already attached to a view (the rect is still set).
  virtual void Set_Initial_Location_Rect(Skin_Rect rect) = 0;
  // 2. The current location rect.
  virtual Skin_Rect Get_Location_Rect() = 0;
  // 3.
  virtual void Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) = 0;
  // 4. An invisible item is neither drawn nor hit-tested.
  virtual bool Get_Invisible() = 0;
  // 5.
  virtual std::uint32_t Get_Draw_Z_Order() = 0;
  // 6. Sets the invisible flag and redraws where needed.
  virtual void Set_Invisible(bool invisible) = 0;
  // 7. The record's id (image items: their item key).
  virtual std::string Get_Id_Name_Str() = 0;
  // 8-10, 12. The dynamic tooltip source (the target is not owned).
  virtual void Set_Tooltip_Action(Skin_Tooltip_Action action) = 0;
  virtual const Skin_Tooltip_Action& Get_Tooltip_Action() = 0;
  virtual void Set_Tooltip_Target(const void* target) = 0;
  virtual const void* Get_Tooltip_Target() = 0;
  // 11. Whether the item is attached to a view.
  virtual bool Get_This_View_Already_Attached() = 0;
  // 13. The record's hit test.
  virtual bool Detect_Point_Inside_Item(Skin_Point p) = 0;
  // 14. The record's centre; (50, 50) without a record.
  virtual Skin_Point Get_Current_Center_In_View(Skin_Host_View* view) = 0;
  // 15. The tooltip text to show now, nullopt for none.
  virtual std::optional<std::string> Reveal_Tooltip(Skin_Host_View* view) = 0;
  // 16. The item's group key equals `panel_Name` without regard to case (false for none).
  virtual bool Determine_Assignable_To_This_View_Panel_Name(const std::optional<std::string>& panel_Name) = 0;
  // 17. Whether a view of that class may take the item: no for an item already attached to a view;
  //     yes for nullopt; "Window_Backpanel" takes group key "cdma grouping"; "Drawer_Backpanel"
  //     takes "GPS.Slider" and "Apps.Slider"; any other name no (letter case ignored throughout).
  virtual bool Determine_Assignable_To_This_View(const std::optional<std::string>& view_Class_Name) = 0;
  // 18.
  virtual void Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float ratio_X, float ratio_Y) = 0;
  // 19. Redraws the item where it stands (image items: nothing).
  virtual void Force_Update_Of_Visible_Window_Item() = 0;
  // 20.
  virtual void Store_Resized_Location_Scale(float scale_Factor_X, float scale_Factor_Y) = 0;
  // 21. Marks the item as about to be deleted.
  virtual void Force_Detach_Window_Item_From_Any_View() = 0;
  // 22. Stores the resized rect (view items also move their view).
  virtual void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) = 0;
  // 23. Attached, and to this very view.
  virtual bool Determine_Item_Attached_To_View(const Skin_Host_View* view) = 0;
  // 24. x of the initial rect truncated toward zero.
  virtual bool Get_Original_X_Offset_Of_Panel_Item(int* x_Offset) = 0;
  // 25. Operation 27 with dy 0.
  virtual bool Set_Item_Location_Offset_X_Redraw_If_Changed(float dx, Skin_Host_View* subview) = 0;
  // 26. Moves the initial rect itself by (dx, dy), then operation 27 with (0, 0) and no view.
  virtual bool Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float dx, float dy) = 0;
  // 27. Location rect := initial rect moved by (dx, dy).
  virtual bool Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float dx, float dy, Skin_Host_View* subview) = 0;
  // 28. Does nothing.
  virtual void Debug_Journal_Tooltip_String_To_Log(const std::string& text) {}
  // 29. x and y of the initial rect truncated toward zero; false (and 0, 0) without a record.
  virtual bool Get_Original_X_Y_Offset_Of_Panel_Item(int* x_Offset, int* y_Offset) = 0;
  // 30. The initial rect.
  virtual Skin_Rect Get_Original_Location_Rect() = 0;

  // The item's location record (nullptr once deleted); the group key it was built with.
  virtual Region_Skin_Object* Get_Region_Skin_Object() = 0;
  virtual const std::optional<std::string>& Get_Optional_Group_Key_ID() = 0;
  // Slider panels are kept out of the panel item lists.
  virtual bool Is_Slider_Panel() const { return false; }
};

// The assignment rule of operation 17 for an item with `group_Key`.
bool Determine_Assignable_For_Group_Key(const std::optional<std::string>& group_Key,
                                        const std::optional<std::string>& view_Class_Name);

}  // namespace skin
