#pragma once
// Bitmap_Skin_Object: the skin item that shows art: plain images, image buttons, animated images
// and panel backdrops. Its art is one image file whose states lie one above the other as a vertical
// filmstrip (state 0 the top slice); the item shows the slice of its current state. Art at twice the
// skin size is cut in its own pixel space. Art is loaded when the item is attached (first shown),
// kept while it is only hidden from drawing, and released when it is persistently hidden.
//
// Type codes: 1 backdrop of the window or a panel, 2 an image that is its panel's expected
// background (3 once its art proves to be at double size), 4 animated image, 5 image or button.
//
// Every redraw request covers the item's resized rect grown by 1 pixel on every side and goes to
// the attached view.

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_services/XML_Scan.h"
#include "skin/Item_States_Skin_Object.h"
#include "skin/Region_Skin_Object.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Animation_List.h"
#include "skin/Skin_Element_Xml.h"
#include "skin/Skin_Item_Protocol.h"
#include "skin/Skin_Mouse_Event_Target.h"

namespace skin {

// The animation record of an animated image (`Skin_Animation_Info`): the frame delay in ticks of
// 1/60 s (`ticks_Per_Frame`), the loop flag (kept, not consulted) and the cycle flag (true: the
// frames run in a circle; false: up and down), as the construction gives them; the other fields
// belong to the running animation and start at zero.
struct Skin_Animation_Info {
  std::uint32_t frame_Delay = 0;  // ticks_Per_Frame
  bool loop = false;              // is_Looped_Animation
  bool cycle = false;             // is_Cycling_Animation
  std::uint32_t frames = 0;       // the element's "frames"
  std::uint64_t last_Animation_Ticks = 0;  // raw clock of the last frame step
  bool last_Animation_Ticks_Initialized = false;
  double animation_Frames_Per_Second = 0;
  double seconds_Between_Frames = 0;
  bool animation_Events_Permitted = false;
  bool needs_Remove_From_Animation_List = false;
  bool cycle_Direction_Downward = false;
};

class Bitmap_Skin_Object : public Skin_Item_Protocol, public Skin_Animated_Item {
 public:
  // `init`: nullptr without the controller.
  static std::shared_ptr<Bitmap_Skin_Object> Create();
  ~Bitmap_Skin_Object() override;

  struct Init {
    Skin_Element_Xml detailed_Xml;  // the element's text
    app::XML_Scan::Ref xml_Node;               // the element (states are read from it)
    std::uint32_t type_Of_Item = 5;
    std::uint32_t mode_Size = 0, window_Skin_Theme = 0;
    bool mouse_Hover_Interactive = false, mouse_Press_Interactive = false;
    std::optional<std::string> file_Sub_Path;
    std::optional<std::string> file_Name;
    Skin_Rect clipping_Rect;          // the item rect (view coordinates)
    Skin_Rect encompassing_Pane_Rect;
    std::optional<std::string> initial_Image_State;
    std::uint32_t initial_Image_Offset_Enum = 0;
    std::uint32_t total_States = 0;
    bool has_Possible_Transparent_Mask = false;
    std::uint32_t draw_Z_Order = 0;
    bool art_Held_In_Override_Folder = false;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::optional<std::string> tool_Tip_Info;
    std::optional<Skin_Animation_Info> animation;
    std::string item_Key_ID;
    std::optional<std::string> optional_Group_Key_ID;
  };
  // `Initialize_Bitmap_Skin_Object:...`: false on a record failure or a malformed state list (the
  // item is still usable); the art is not loaded yet.
  bool Initialize_Bitmap_Skin_Object(const Init& init);

  // --- Skin_Item_Protocol
  void Set_Initial_Location_Rect(Skin_Rect rect) override;
  Skin_Rect Get_Location_Rect() override;
  void Set_Interface_Skin_Loading(Interface_Skin_Loading* loader) override;
  bool Get_Invisible() override { return is_Invisible; }
  std::uint32_t Get_Draw_Z_Order() override;
  void Set_Invisible(bool invisible) override;
  std::string Get_Id_Name_Str() override;
  void Set_Tooltip_Action(Skin_Tooltip_Action action) override { mac_Tooltip_Settable_Action = std::move(action); }
  const Skin_Tooltip_Action& Get_Tooltip_Action() override { return mac_Tooltip_Settable_Action; }
  void Set_Tooltip_Target(const void* target) override { mac_Tooltip_Settable_Target = target; }
  const void* Get_Tooltip_Target() override { return mac_Tooltip_Settable_Target; }
  bool Get_This_View_Already_Attached() override { return is_View_Already_Attached; }
  bool Detect_Point_Inside_Item(Skin_Point p) override;
  Skin_Point Get_Current_Center_In_View(Skin_Host_View* view) override;
  std::optional<std::string> Reveal_Tooltip(Skin_Host_View* view) override;
  bool Determine_Assignable_To_This_View_Panel_Name(const std::optional<std::string>& panel_Name) override;
  bool Determine_Assignable_To_This_View(const std::optional<std::string>& view_Class_Name) override;
  void Specify_Needs_Ovaloid_Inner_Hit_Region(bool needs, float rx, float ry) override;
  void Force_Update_Of_Visible_Window_Item() override {}
  void Store_Resized_Location_Scale(float x, float y) override;
  void Force_Detach_Window_Item_From_Any_View() override { view_Is_Actively_Blocked_For_Delete_Soon = true; }
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) override;
  bool Determine_Item_Attached_To_View(const Skin_Host_View* view) override;
  bool Get_Original_X_Offset_Of_Panel_Item(int* x) override { return Get_Original_X_Y_Offset_Of_Panel_Item(x, nullptr); }
  bool Set_Item_Location_Offset_X_Redraw_If_Changed(float dx, Skin_Host_View* v) override {
    return Set_Item_Location_Offset_X_Y_Redraw_If_Changed(dx, 0, v);
  }
  bool Reposition_Early_Item_Location_Offset_X_Y_Before_Renderred(float dx, float dy) override;
  bool Set_Item_Location_Offset_X_Y_Redraw_If_Changed(float dx, float dy, Skin_Host_View* subview) override;
  bool Get_Original_X_Y_Offset_Of_Panel_Item(int* x, int* y) override;
  Skin_Rect Get_Original_Location_Rect() override;
  Region_Skin_Object* Get_Region_Skin_Object() override { return item_Bitmap_Details.get(); }
  const std::optional<std::string>& Get_Optional_Group_Key_ID() override { return optional_Group_Key_ID; }

  // --- art and states
  // The part of the art to draw now, in the art's pixels (origin bottom left).
  Skin_Rect Get_Current_Source_Sub_Image_Source_Rect(bool* clipped, bool* image_Not_Loaded_Yet);
  // The attached art. Art attached through the skin load's cache is decoded the first time it is
  // asked for here (its size is known from the attach), so art that is never drawn is never
  // waited for; when it turns out unreadable then, the image stays null and the item draws nothing.
  const QImage& Get_Item_Image() const {
    if (art_Pending) Load_Pending_Art();
    return item_Image;
  }
  // Lets go of the decoded art while the item is not drawn (invisible, or hidden from drawing):
  // art attached through the skin load's cache goes back to waiting, sized as it was, and is taken
  // from the cache (or decoded again) when it is next drawn. False when there was nothing to let go
  // of, the item is drawn, or its art did not come through the cache.
  bool Let_Go_Of_Art_While_Not_Drawn();
  std::uint32_t Get_Type_Of_Item() const { return type_Of_Item; }
  std::uint32_t Get_Total_Abstract_States() const { return state_List_Items ? total_Abstract_States : 0; }
  const std::vector<Item_States_Skin_Object>* Get_Total_Abstract_State_List() const {
    return state_List_Items ? &*state_List_Items : nullptr;
  }
  std::uint32_t Get_Current_Abstract_State_Enum() const { return current_Abstract_State_Enum; }
  bool Get_Hidden_From_Drawing_Status() const { return is_Hidden_From_Drawing; }
  bool Get_Persistently_Hidden_From_Drawing() const { return is_Persistently_Hidden_From_Drawing; }
  bool Has_Mouse_Press_Interaction() const { return has_Mouse_Press_Interaction; }
  bool Has_Mouse_Hover_Interaction() const { return has_Mouse_Hover_Interaction; }
  bool Get_Has_Possible_Transparent_Mask() const { return has_Possible_Transparent_Mask; }
  const std::vector<std::string>& Get_Hover_Together_Key_Collection() const { return hover_Together_Key_Collection; }
  void Set_Hover_Together_Key_Collection(std::vector<std::string> keys) { hover_Together_Key_Collection = std::move(keys); }
  // What a click sends (`setTarget:` / `setAction:`); the target is not owned.
  void setTarget(void* target) {
    mac_Event_Settable_Target = target;
    mac_Event_Settable_Mouse_Target = nullptr;
  }
  // `setTarget:` with a target that also takes the item's raw mouse events while the item has no
  // action.
  void Set_Mouse_Event_Target(Skin_Mouse_Event_Target* target) {
    mac_Event_Settable_Target = target;
    mac_Event_Settable_Mouse_Target = target;
  }
  void* target() const { return mac_Event_Settable_Target; }
  Skin_Mouse_Event_Target* Get_Mouse_Event_Target() const { return mac_Event_Settable_Mouse_Target; }
  void setAction(std::function<void(void* sender)> action) { mac_Event_Settable_Action = std::move(action); }
  const std::function<void(void* sender)>& action() const { return mac_Event_Settable_Action; }
  bool Get_Wants_Mouse_Up_And_Down_Timer() const { return wants_Mouse_Up_And_Down_Timer; }
  void Set_Wants_Mouse_Up_And_Down_Timer(bool v) { wants_Mouse_Up_And_Down_Timer = v; }
  bool Get_Recent_Mouse_Event_Was_Down() const { return recent_Mouse_Event_Was_Down; }
  void Set_Recent_Mouse_Event_Was_Down(bool v) { recent_Mouse_Event_Was_Down = v; }
  bool Get_Recent_Mouse_Down_Timer_Triggered() const { return recent_Mouse_Down_Timer_Triggered; }
  void Set_Recent_Mouse_Down_Timer_Triggered(bool v) { recent_Mouse_Down_Timer_Triggered = v; }
  void Set_Has_A_Default_Hidden_Object_State(bool v) { has_A_Default_Hidden_Object_State = v; }
  // Stores the state in which the item hides; the item is hidden from drawing when that is its
  // current state, else exactly when it is persistently hidden.
  void Set_Default_Hidden_Object_State(std::uint8_t state);
  std::uint32_t Get_Currently_Addressable_Sub_Images() const { return currently_Addressable_Sub_Images; }
  const std::optional<Skin_Animation_Info>& Get_Animation_Info() const { return animation_Info; }

  Skin_Size Get_Undistorted_Current_Nonscaled_Size();
  Skin_Size Get_Undistorted_Current_Scaled_Size();
  Skin_Rect Get_Resized_Location_Rect(bool* is_Hidden);
  Skin_Rect Get_Resized_Location_Rect_Reveal_Hidden(bool reveal, bool* is_Hidden);

  bool Get_Item_State_For_Hover_Enter(Skin_Host_View* view, std::uint32_t* previous_State, std::uint32_t* new_State);
  bool Get_Item_State_For_Mouse_Press(Skin_Host_View* view, std::uint32_t* previous_State, std::uint32_t* new_State);
  bool Get_Item_State_For_Disabled_Or_Off(std::uint32_t* state);
  std::optional<std::string> Extract_Tooltip_Via_State_From_XML_Element(std::uint32_t state);

  bool Set_Item_State_Via_Enum_Redraw_If_Changed(std::uint32_t state, Skin_Host_View* subview);
  bool Set_Item_State_Via_Enum_With_Redraw(std::uint32_t state, Skin_Host_View* subview) {
    return Set_Item_State_Via_Enum_With_Unhide_Redraw(state, subview, true);
  }
  bool Set_Item_State_Via_Enum_With_Unhide_Redraw(std::uint32_t state, Skin_Host_View* subview, bool allow_Simple_Unhide);

  bool Change_Image_Hidden_Status_And_Redraw_If_Changed(bool hide, Skin_Host_View* subview) {
    return Change_Image_Hidden_Status_And_Attach_Or_Detach(hide, true, false, subview);
  }
  bool Change_Image_Hidden_Status_Lightweight_Style(bool hide, Skin_Host_View* subview, bool force_Unhides) {
    return Change_Image_Hidden_Status_And_Attach_Or_Detach(hide, false, force_Unhides, subview);
  }
  bool Change_Image_Hidden_Status_And_Attach_Or_Detach(bool hide, bool release_Or_Create_Bitmaps, bool force_Unhides,
                                                       Skin_Host_View* subview);

  void Attach_To_View_And_Load_If_Needed(Skin_Host_View* subview);
  void Attach_And_Redraw_If_Needed(Skin_Rect rect, Skin_Host_View* subview);
  void Attach_Or_Swap_Image_And_Redraw_If_Needed(Skin_Rect rect, Skin_Host_View* subview, const QImage* new_Item,
                                                 std::uint32_t raw_Width, std::uint32_t raw_Height);
  void Detach_From_Views_If_Possible(Skin_Host_View* subview);
  void Release_Existing_Image_Memory_If_Any();
  void Swap_Image_And_Redraw_If_Needed(const QImage& image, Skin_Host_View* subview);
  void Unswap_Image_And_Redraw_If_Needed(Skin_Host_View* subview);
  void Swap_Artwork_Resource_Path(const std::optional<std::string>& sub_Path, const std::string& image_Filename,
                                  bool file_Path_Is_Absolute, bool art_Is_In_Override_Area, Skin_Host_View* subview);
  void Unswap_Artwork_Resource_Path(Skin_Host_View* subview);
  void Reattach_Highlighted_Image_Using_Art_Name(const std::optional<std::string>& art_Name, Skin_Host_View* subview);

  // --- animation (type 4)
  // Enters the item in the controller's animation list (when its art holds slices).
  void Initialize_Possible_Animation();
  // The animation timer's question: true when the item asked its view to redraw it because its
  // next frame is due.
  bool Mark_For_Animation_Update_If_In_Active_View() override;
  bool Could_Animate_In_Active_View() const override;
  // Called by the view while it draws the item: true when the frame advanced.
  bool Calculate_Animated_Item_New_State_Enum();

  // Signal-meter order: true when the states run from strongest to weakest; the out-flags say
  // whether the highest or the lowest state is the disabled one. Computed once, then cached.
  bool Determine_Proven_Reverse_Order_Powerbars(bool* highest_Is_Disabled, bool* lowest_Is_Disabled);

  // The stock art location as built (folder, file name).
  const std::optional<std::string>& Get_File_Sub_Path() const { return file_Sub_Path; }
  const std::optional<std::string>& Get_File_Name() const { return file_Name; }
  // The path the art was last loaded from (empty before).
  const std::string& Get_Loaded_Art_Path() const { return loaded_Art_Path; }
  // The art the next attach would load (its resolved path, with the key colour when the art is
  // keyed), so it can be decoded ahead; nullopt when an attach would load nothing (already
  // attached, persistently hidden or invisible, or no path).
  std::optional<Skin_Cached_Chromakey::Art_Request> Get_Art_Request_For_Attach() const;
  // The last dirty rect the item requested (debug watch).
  std::optional<Skin_Rect> Get_Debug_Last_Dirty_Rect() const { return debug_Updating_Request_Rect; }

 private:
  Bitmap_Skin_Object() = default;
  bool Extract_State_Offsets_From_XML_Element(const app::XML_Scan::Ref& node, std::uint32_t* total);
  bool Get_Item_State_For_Hover_Or_Press(std::uint32_t* previous_State, std::uint32_t* new_State, bool hover);
  void Mark_Dirty(const Skin_Rect& rect);
  Skin_Rect Grown_Rect() const;
  bool Record_Missing_Rect_Note() ;
  // The resolved path of the art in use (the swapped art while swapped); empty when it does not
  // resolve. `note_Bad_Paths` logs suspicious absolute paths.
  std::string Resolve_Art_Path(bool note_Bad_Paths) const;
  // The key colour the item's art is masked with (none without a mask or when the skin uses none).
  std::optional<Skin_Cached_Chromakey::Key_Color> Art_Key(bool skin_Uses_Chromakey) const;

  std::optional<std::string> optional_Group_Key_ID;
  std::unique_ptr<Region_Skin_Object> item_Bitmap_Details;
  Skin_Rect encompassing_Pane_Rect;
  std::uint32_t type_Of_Item = 5;
  std::optional<Skin_Animation_Info> animation_Info;
  bool has_Mouse_Press_Interaction = false, has_Mouse_Hover_Interaction = false;
  bool has_Possible_Transparent_Mask = false;
  bool art_Stored_In_Override_Area = false;
  bool recent_Mouse_Event_Was_Down = false, recent_Mouse_Down_Timer_Triggered = false;
  std::optional<std::string> initial_Image_State;
  std::uint32_t initial_Image_Offset_Enum = 0;
  std::uint32_t total_Abstract_States = 0;
  std::uint32_t current_Abstract_State_Enum = 0;
  std::optional<std::string> current_Abstract_State;
  std::uint32_t current_Highlight_State = 0;
  bool is_Hidden_From_Drawing = false, is_Persistently_Hidden_From_Drawing = false;
  bool view_Is_Actively_Blocked_For_Delete_Soon = false;
  bool has_A_Default_Hidden_Object_State = false;
  std::uint32_t default_Hidden_Object_State = 0;
  std::optional<std::vector<Item_States_Skin_Object>> state_List_Items;
  bool is_View_Already_Attached = false, is_View_Possibly_Swapped = false;
  std::uint32_t item_Raw_Pixel_Width = 0, item_Raw_Pixel_Height = 0;
  Skin_Size item_Scaled_Size;
  mutable QImage item_Image;
  // Art attached through the cache: its file as the attach found it and, for masked art, its key
  // colour, kept while it is attached; `art_Pending` while it waits to be decoded (after the attach,
  // or after a let-go).
  struct Attached_Art {
    Skin_Cached_Chromakey::Located_Art art;
    std::optional<Skin_Cached_Chromakey::Key_Color> key;
  };
  std::optional<Attached_Art> attached_Art;
  mutable bool art_Pending = false;
  void Load_Pending_Art() const;
  Skin_Size actual_Content_Size;
  std::uint32_t currently_Addressable_Sub_Images = 0;
  bool file_Path_Is_Absolute = false;
  std::optional<std::string> file_Sub_Path, file_Name;
  bool default_Path_Is_Swapped = false, file_Path_Is_Absolute_Swapped = false, art_Stored_In_Override_Area_Swapped = false;
  std::optional<std::string> file_Sub_Path_Swapped, file_Name_Swapped;
  std::optional<std::string> tool_Tip_Info;
  std::vector<std::string> hover_Together_Key_Collection;
  bool is_Invisible = false;
  bool explicit_Chroma_Color_Valid = false;
  std::uint32_t explicit_Chroma_Color[3] = {0, 255, 0};
  void* mac_Event_Settable_Target = nullptr;
  Skin_Mouse_Event_Target* mac_Event_Settable_Mouse_Target = nullptr;
  std::function<void(void*)> mac_Event_Settable_Action;
  const void* mac_Tooltip_Settable_Target = nullptr;
  Skin_Tooltip_Action mac_Tooltip_Settable_Action;
  bool wants_Mouse_Up_And_Down_Timer = false;
  Skin_Host_View* attached_View = nullptr;
  bool has_Determine_Proven_Reverse_Order_Powerbars = false, determine_Proven_Reverse_Order_Powerbars_Cached = false;
  bool highest_Enum_Value_Means_Disabled_Cached = false, lowest_Enum_Value_Means_Disabled_Cached = false;
  std::uint32_t source_Image_Bad_Ratio_To_XML_Debug_Warnings = 0, source_Was_Clipped_Debug_Warnings = 0;
  std::uint32_t too_early_Bounds_Object_Debug_Warnings = 0, too_early_Z_Order_Object_Debug_Warnings = 0;
  std::uint32_t total_Image_Detaches_Debug_Count = 0;
  std::optional<Skin_Rect> debug_Updating_Request_Rect;
  std::string loaded_Art_Path;
  std::weak_ptr<Skin_Animation_List> animation_List;
};

}  // namespace skin
