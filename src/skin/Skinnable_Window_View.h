#pragma once
// Skinnable_Window_View: the content view of every skinned window (the base of the main window's
// back panel and of the launch drawer's view). It owns no skin items: on every call it asks the
// controller for the current skin window (the minibar tree when the mode size is 1, else the
// full-size tree) and does nothing, answering false, 0 or null, while there is none. It
//   - draws the skin window's items in z-order (levels 0-5, everything above 5 with level 5; per
//     level static images, then pressable images, then texts), clipped to the dirty rect;
//   - addresses items by item key (texts, states, visibility, targets and actions, tooltips);
//   - routes mouse events to items and to the subclass's hard-wired hit regions, with hover and
//     press looks, the 1.4 s press-and-hold timer, the 0.5 s mouse-over and 0.25 s tooltip
//     watchdogs and the tooltip that opens about 1 s after an item was entered
//     (Skinnable_Window_View_Mouse.cpp);
//   - moves and resizes its borderless window itself (Skinnable_Window_View_Drag.cpp);
//   - reads the keyboard: modifiers, the controller's keyboard hook, Command+W, the Control+Shift
//     debugging keys and the "##" service codes (Skinnable_Window_View_Keyboard.cpp).
// Items keep view coordinates (origin bottom left); the widget's own coordinates have y downwards.
// Timers run on the main fnd::RunLoop (the watchdogs also in the modal-panel mode).
//
// Keys of the window system are given as the skin engine expects them (Mac virtual key codes and
// modifier flags: Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000); the Qt key
// handlers translate: Ctrl is Control, Alt is Option, the Super ("Meta") key is Command.

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "skin/Skin_Host_View.h"
#include "skin/Skin_Item_Protocol.h"
#include "skin/Skin_Scaled_Art_Cache.h"
#include "skin/Tooltips_Display.h"

class QPainter;

namespace skin {

class Bitmap_Skin_Object;
class Text_Skin_Object;
class Living_NSView_Object;
class Skin_Window_Multimode;
class Tooltips_Display;

// At most this many hard-wired hit regions per view.
inline constexpr std::uint32_t k_VIEW_REGIONS_MAXIMUM = 20;

// A mouse event as the view takes it: location in the view's window (origin bottom left) and on
// the screen (window-system coordinates), modifier flags.
struct Skin_Mouse_Event {
  Skin_Point location_In_Window;
  Skin_Point location_On_Screen;
  std::uint32_t modifier_Flags = 0;
};

// A key event: the virtual key code, the characters (UTF-8) with and without modifiers, flags.
struct Skin_Key_Event {
  std::uint16_t key_Code = 0;
  std::string characters;
  std::string characters_Ignoring_Modifiers;
  std::uint32_t modifier_Flags = 0;
  bool is_A_Repeat = false;
};

inline constexpr std::uint32_t k_Modifier_Shift = 0x20000, k_Modifier_Control = 0x40000,
                               k_Modifier_Option = 0x80000, k_Modifier_Command = 0x100000;
// Interpreted key codes of the special keys.
inline constexpr std::uint16_t k_Key_Return = 0x128, k_Key_Escape = 0x129, k_Key_Delete = 0x12A, k_Key_Tab = 0x12B,
                               k_Key_Keypad_Minus = 0x12D, k_Key_Keypad_Plus = 0x12E;

class Skinnable_Window_View : public QWidget, public Skin_Host_View {
 public:
  using Item = std::shared_ptr<Skin_Item_Protocol>;

  explicit Skinnable_Window_View(QWidget* parent = nullptr);
  ~Skinnable_Window_View() override;

  // --- life cycle
  virtual void Initialize_Before_NIB();
  virtual void awakeFromNib() { Initialize(); }
  virtual void Initialize();
  void Reset_Hardwired_Regions();
  void Clear_Cached_Item_Offsets() { cached_Bounds_Size = {1.0f, 1.0f}; }
  void Register_New_Hardwired_Interface_List(std::uint32_t count, Skin_Rect* panel_Items_Default_Rects,
                                             Skin_Rect* panel_Items_Rects, std::uint32_t* panel_Items_States_Ptr);
  virtual void reset_Content_Size(Skin_Size size);
  virtual void viewWillStartLiveResize() { recalculate_Hit_Regions_Needed = true; }
  virtual void viewDidEndLiveResize() { recalculate_Hit_Regions_Needed = true; }
  void Attach_Deferred_Skin_View_Items();
  void Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::optional<std::string>& named_View_To_Match);
  void Set_Redisplay_Visible_Panel_Items();
  Skin_Size Get_Encompasing_Window_Size_From_Skin();
  Skin_Size Get_Encompasing_Unscaled_Window_Shape_Size();
  bool Get_Remain_Hidden_From_View() const { return remain_Hidden_From_View; }
  void Set_Remain_Hidden_From_View(bool v) { remain_Hidden_From_View = v; }
  bool Get_Is_Drawer_Not_Window() const { return is_Drawer_Not_Window; }
  bool Get_Is_Initialized() const { return is_Initialized; }
  bool Get_Mouse_Movement_Desired() const { return mouse_Movement_Desired; }
  bool Get_User_Wants_Text_Backgrounds_Revealed() const { return user_Wants_Text_Backgrounds_Revealed; }

  // --- window commands
  void Close_This_Key_Window_And_Quit();
  void Hide_This_Key_Window();
  void Hide_This_Key_Window_Invisible_Style();
  void Minimize_This_Key_Window();

  // --- the current skin window (nullptr before a skin is loaded)
  Skin_Window_Multimode* Current_Skin_Window() const;

  // --- operations on items by key
  Item Get_Item_Item_Via_Key(const std::optional<std::string>& key) const;
  std::optional<std::string> Get_Item_Text_Via_Key(const std::optional<std::string>& key) const;
  std::optional<std::string> Get_First_Key_Via_Item(const Skin_Item_Protocol* item, bool* multiple_Keys) const;
  void Update_Textfield_In_Panel(const std::string& text, const std::optional<std::string>& key) {
    Update_Visible_Textfield_In_Panel(text, key, false, false, false);
  }
  void Update_Visible_Textfield_In_Panel(const std::string& text, const std::optional<std::string>& key) {
    Update_Visible_Textfield_In_Panel(text, key, true, false, false);
  }
  void Update_Expected_Visible_Textfield_In_Panel(const std::string& text, const std::optional<std::string>& key) {
    Update_Visible_Textfield_In_Panel(text, key, true, false, true);
  }
  void Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text, const std::string& key,
                                                       const std::string& alternate_Key);
  void Update_Visible_Textfield_In_Panel(const std::string& text, const std::optional<std::string>& key,
                                         bool only_Touch_Visibles, bool only_Touch_Attached,
                                         bool debug_Complain_If_Hidden);
  bool is_Main_Text_Key_Less_Visible_Than_Alternate(const std::string& key, const std::string& alternate_Key);
  bool Is_Text_Item_Invisible(Skin_Item_Protocol* item) const;
  bool Is_Text_Key_Invisible(const std::string& key) const;
  void Clear_Text_Payload_If_Invisible_Attached(const std::string& key);
  bool Reload_Possibly_New_Url_In_Panel(const std::string& url, const std::string& key, int Y_Move_Down,
                                        bool forceUrlReload);
  bool Change_State_Via_Enum_For_Image_In_Panel(const std::optional<std::string>& key, std::uint32_t desired_State) {
    return Change_State_Via_Enum_For_Image_In_Panel(key, desired_State, false);
  }
  bool Change_State_Via_Enum_For_Visible_Image_In_Panel(const std::optional<std::string>& key,
                                                        std::uint32_t desired_State) {
    return Change_State_Via_Enum_For_Image_In_Panel(key, desired_State, true);
  }
  bool Change_State_Via_Enum_For_Image_In_Panel(const std::optional<std::string>& key, std::uint32_t desired_State,
                                                bool ignore_Invisible);
  bool Get_Total_Abstract_States_For_Image_In_Panel(const std::string& key, std::uint32_t* maximum_State);
  bool Get_Current_Bitmap_Item_Raw_Internal_State(const std::string& key, std::uint32_t* current_State);
  bool Is_Visible_Image_In_Panel(Bitmap_Skin_Object& item) override { return Skin_Host_View::Is_Visible_Image_In_Panel(item); }
  bool Is_Visible_Image_In_Panel(Skin_Item_Protocol* item);
  bool Change_Hidden_Status_For_Image_In_Panel(const std::string& key, bool hide_Item);
  bool Change_Hidden_Status_For_Image_In_Panel_Midweight(const std::string& key, bool hide_Item);
  bool Change_Image_Hidden_Status_Lightweight_Style(const std::string& key, bool hide_Item) {
    return Change_Image_Hidden_Status_Lightweight_Style_Force_Unhide(key, hide_Item, false);
  }
  bool Change_Image_Hidden_Status_Lightweight_Style_Force_Unhide(const std::string& key, bool hide_Item,
                                                                 bool force_Unhides);
  bool Change_Image_Hidden_Status_Heavyweight_Offscreen_Style(const std::string& key, bool hide_Item,
                                                              bool force_Unhides);
  void Change_Text_Hidden_Status_Heavyweight_Offscreen_Style(const std::string& key, bool hide_Item);
  bool Set_Invisible_Status_For_Image_In_Panel(const std::string& key, bool hide_Item);
  bool Get_Invisible_Status_For_Item_In_Panel(const std::string& key) {
    return Get_Invisible_Or_Hidden_Status_For_Item_In_Panel_BASE(key, false);
  }
  bool Get_Invisible_Or_Hidden_Status_For_Item_In_Panel(const std::string& key) {
    return Get_Invisible_Or_Hidden_Status_For_Item_In_Panel_BASE(key, true);
  }
  bool Get_Invisible_Or_Hidden_Status_For_Item_In_Panel_BASE(const std::string& key, bool check_Is_Hidden_Too);
  // Hiding a grouping also has the items that are not drawn let go of their art a while after the
  // last such change (Let_Go_Of_Art_Not_On_Screen), once the items shown instead have drawn.
  bool Change_Hidden_Status_For_Item_Grouping(const std::string& group_Key, bool lightweight, bool hide_Item);
  static constexpr double kArt_Let_Go_Delay_Seconds = 5.0;
  int Change_Item_Hidden_Status(Skin_Item_Protocol* item, bool hide_Item);
  int Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial_Key, bool hide_Item);
  Item Get_Visible_Item_Via_Partial_End_Key(const std::string& partial_Key) {
    return Get_Visible_Item_Via_Partial_End_Key(partial_Key, nullptr, 0);
  }
  std::optional<std::string> Get_Visible_Key_Via_Partial_End_Key(const std::string& partial_Key);
  Item Get_Visible_Item_Via_Partial_End_Key(const std::string& partial_Key, std::string* full_Key,
                                            std::uint32_t debug_Location);
  unsigned long Count_Any_Visible_Key_Substring(const std::string& substring);
  bool Connect_Target_In_Panel_With_Optional_Actions(void* target, std::function<void(void*)> action,
                                                     const std::string& key) {
    return Connect_Target_In_Panel_With_Optional_Actions_Or_Disconnect(target, std::move(action), key, false);
  }
  bool Disconnect_Target_In_Panel_With_Optional_Actions(const std::string& key) {
    return Connect_Target_In_Panel_With_Optional_Actions_Or_Disconnect(nullptr, nullptr, key, true);
  }
  bool Connect_Target_In_Panel_With_Optional_Actions_Or_Disconnect(void* target, std::function<void(void*)> action,
                                                                   const std::string& key, bool wants_Disconnect);
  bool Connect_Target_In_Panel_With_Active_Tooltip(const void* target, Skin_Tooltip_Action action,
                                                   const std::string& key) {
    return Connect_Target_In_Panel_With_Active_Tooltip_Or_Disconnect(target, std::move(action), key, false);
  }
  bool Disconnect_Target_In_Panel_With_Active_Tooltip(const std::string& key) {
    return Connect_Target_In_Panel_With_Active_Tooltip_Or_Disconnect(nullptr, nullptr, key, true);
  }
  bool Connect_Target_In_Panel_With_Active_Tooltip_Or_Disconnect(const void* target, Skin_Tooltip_Action action,
                                                                 const std::string& key, bool wants_Disconnect);
  bool Specify_Target_In_Panel_Needs_Mouse_Up_And_Down_Timer(const std::string& key, bool needs_Mouse_Press_Timer);
  bool Specify_Target_In_Panel_Needs_Ovaloid_Inner_Hit_Region(const std::string& key, bool has_Special_Hit_Region,
                                                              float inner_Hit_Margin_Ratio_X,
                                                              float inner_Hit_Margin_Ratio_Y);
  bool Set_Hover_Together_Key_Collection_In_Panel(const std::vector<std::string>& keys);
  void Scale_Skin_Objects_Cached_Rects(float scale_X, float scale_Y);
  void Force_Redraw_Of_All_Visible_Text_Strings(bool force);

  // --- hooks for the subclasses (the region hooks log "needs override still" in the base)
  bool Determine_Item_Within_Visible_Pane(Skin_Item_Protocol& item, bool is_From_Update_Event) override { return true; }
  virtual void Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap() {}
  virtual void Initialization_After_App_Done_Launching() {}
  virtual void Perform_Application_Did_Become_Active() {}
  virtual void Perform_Application_Will_Resign_Active() {}
  virtual void Perform_Slow_Periodic_Tasks() {}
  virtual void Redraw_Attached_Text_Edits_If_Deferred_Pending() {}
  virtual std::optional<std::string> Reveal_Tooltip_For_Region(std::uint16_t region);
  virtual void Track_Mouse_Region_For_Event(Skin_Point point, std::uint16_t selected_Region, bool is_Mouse_Entered);
  virtual void mouseDown_Region_For_Event(const Skin_Mouse_Event* event, std::uint16_t selected_Region,
                                          Skin_Rect inBounds, Skin_Point mouse_In_View, Skin_Point mouse_In_Panel,
                                          bool is_Mouse_Up, bool* is_User_Control);
  virtual void view_Recalculate_Regions();
  virtual std::uint32_t Get_Hardwired_Popup_Menu_Index();
  virtual std::uint32_t Get_Hardwired_Option_Key_Drag_Index();
  virtual std::uint32_t Get_Hardwired_Titlebar_Drag_Index();
  virtual void Perform_Late_Safety_Initialization_If_Needed() {}
  // The subclass's drawRect: the base draws the skin window's backdrop art, then the items.
  virtual void drawRect(Skin_Rect dirty);

  // --- drawing
  void Blit_Visible_Skin_Objects_In_Z_Order(Skin_Rect dirty, bool debug_Text_Background_Frames);
  // Runs drawRect for `dirty` into a painter of the caller's (widget coordinates of this view), as
  // an off-screen drawing.
  void Paint_Into(QPainter& painter, Skin_Rect dirty);
  // The dirty rect of a redraw request in view coordinates, and the whole view.
  Skin_Rect Bounds() const { return {0, 0, float(width()), float(height())}; }

  // --- Skin_Host_View
  void setNeedsDisplayInRect(const Skin_Rect& rect) override;
  void setNeedsDisplay(bool needs) {
    if (needs) update();
  }
  bool Has_Window_Content_View() const override { return true; }
  std::string View_Class_Name() const override { return view_Class_Name; }
  void Negate_Hover_Or_Press_State_Forcefully(Bitmap_Skin_Object& item, std::uint32_t new_Item_State,
                                              bool* state_Futile) override;
  QWidget* Subview_Container() override { return this; }
  QPainter* Drawing_Painter() override { return drawing_Painter; }
  float Bounds_Height() const override { return float(height()); }

  // --- mouse (Skinnable_Window_View_Mouse.cpp)
  void Track_Mouse_Down_Up(const Skin_Mouse_Event* event, Skin_Point location, bool is_Only_Mouse_Track,
                           bool is_Mouse_Entered, bool is_Mouse_Move, bool is_Mouse_Up, bool is_Mouse_Button_2);
  // The NSView entry points with events already in view terms.
  void mouseDown(const Skin_Mouse_Event& event);
  void mouseUp(const Skin_Mouse_Event& event);
  void rightMouseDown(const Skin_Mouse_Event& event);
  void rightMouseUp(const Skin_Mouse_Event& event);
  void mouseEntered(const Skin_Mouse_Event& event);
  void mouseExited(const Skin_Mouse_Event& event);
  void mouseMoved(const Skin_Mouse_Event& event);
  void mouseDragged(const Skin_Mouse_Event& event);
  bool Mouse_Moved_Actual_Location(Skin_Point location, bool from_Real_Event, bool event_Fed_From_Our_Event);
  void Send_Simulated_Mouse_Moved_To_All_Our_Other_Non_Key_Windows(Skin_Point location_On_Screen);
  void Reset_Tracking_Rect_For_Mouse_Tracking(bool assume_Inside);
  void mouseDown_Skin_Item_For_Event(Bitmap_Skin_Object& item, bool is_Mouse_Up);
  void Negate_Pressed_State_Out_Of_Bounds_Mouseup();
  void Register_Entry_Of_Object(const Item& item, int optional_Selected_Region, bool pass_Mouse_Event_To_Object);
  void De_Register_Entry_Of_Object();
  // `event`: the event that made the entry end (nullptr: none), passed on to a target that takes
  // raw mouse events.
  void Exit_Any_Entered_Objects(const Skin_Mouse_Event* event = nullptr);
  void Exit_Recent_Entered_Object_Except_Active_Self_Object(const Item& item, int optional_Selected_Region,
                                                            bool* self_Already_Active,
                                                            const Skin_Mouse_Event* arbitrary_Causal_Event = nullptr);
  void Exit_Hover_Object_If_Needed(Skin_Point point, bool mouse_Outside_Item);
  bool Detect_Point_Inside_Region_Item(Skin_Point point, int region) const;
  void Track_Skin_Item_For_Hover_Event(const Item& item, bool is_Mouse_Entered, std::uint32_t debug_Location);
  void Set_Hover_Of_Related_Grouped_Keys(Bitmap_Skin_Object& item, bool enter_Hover);
  bool Is_Hover_Group_Member_Avoid_State_Change(Skin_Item_Protocol* item, std::uint32_t new_State) const;
  void Negate_Hover_State_Forcefully_Due_To_External_State_Set(Bitmap_Skin_Object& item, std::uint32_t new_Item_State,
                                                              bool* state_Futile);
  void Negate_Pressed_State_Forcefully_Due_To_External_State_Set(Bitmap_Skin_Object& item,
                                                                std::uint32_t new_Item_State, bool* state_Futile);
  void Perform_windowDidResignKey();
  void Block_Mouse_Events() { mouse_Movement_Desired = false; }
  void Restore_Mouse_Events() { mouse_Movement_Desired = true; }
  void Start_Mouseover_Timer();
  void Stop_Mouseover_Timer();
  void Perform_Mouseover_Periodic_Tasks(Skin_Point location_In_View);
  void Start_Mousepress_Timer(std::function<void(void* item)> action, const Item& item);
  void Stop_Mousepress_Timer();
  void Cancel_Any_Open_Mouse_Press_Timers() { Stop_Mousepress_Timer(); }
  void Start_Shared_Tooltip_Timer();
  void Stop_Shared_Tooltip_Timer(bool keep_Timer);
  void Perform_Tooltip_Periodic_Tasks();
  void Check_Shared_Tooltip_Timer_And_Reveal_Tooltip();
  void Check_If_Tooltips_Had_Timeout_And_Close();
  void Reveal_Tooltip_For_Current_Item();
  void Reveal_New_Tooltip();
  void Close_Existing_Tooltip_If_Any(bool keep_Timer);
  void Inform_Mouse_Definitely_Outside_Window();
  Skin_Point Get_Center_Of_Selected_Object();
  // The mouse position on the screen outside the event stream (window-system coordinates);
  // tests replace it.
  virtual Skin_Point Current_Mouse_Location_On_Screen() const;
  // Whether the window system shows this view's window at screen point `p` (window-system
  // coordinates): inside its shape and not covered by another window.
  bool Window_Under_Pointer(Skin_Point p) const;
  // The view's window frame on the screen (window-system coordinates).
  Skin_Rect Window_Frame_On_Screen() const;

  // What the mouse handling shows to its callers and tests.
  Item Get_Entered_Item() const { return optional_Current_Skin_Object; }
  int Get_Entered_Region() const { return optional_Current_Region; }
  bool Has_Entry() const { return object_Currently_Set_Entered; }
  Tooltips_Display* Get_Current_Tooltip_Window() const;
  const std::optional<std::string>& Get_Current_Tooltip_Str() const { return current_Tooltip_Str; }
  bool Get_Hover_Record_Valid() const { return previous_State_Enum_Before_Hover_Valid; }
  bool Get_Press_Record_Valid() const { return previous_State_Enum_Before_Press_Valid; }

  // --- drag and resize (Skinnable_Window_View_Drag.cpp)
  // The bookkeeping a region hook does when a drag or resize starts.
  void Start_Self_Window_Drag(const Skin_Mouse_Event& event);
  void Start_Self_Window_Drag_Resize(const Skin_Mouse_Event& event, Skin_Size minimum, Skin_Size maximum);
  void Perform_Self_Window_Drag(const Skin_Mouse_Event& event);
  void Perform_Self_Window_Drag_Resize(const Skin_Mouse_Event& event);
  void Stop_Self_Window_Drag();
  void Stop_Self_Window_Drag_Resize();
  bool Determine_Window_Dragging_Or_Resizing() const { return is_Dragging_Window_Now || is_Drag_Resizing_Window_Now; }
  // The window's frame (window-system coordinates); tests of the step arithmetic replace both.
  virtual Skin_Rect Get_Window_Frame() const;
  virtual void Set_Window_Frame(Skin_Rect frame);

  // --- keyboard (Skinnable_Window_View_Keyboard.cpp)
  void keyDown(const Skin_Key_Event& event) { Process_Down_Up_Key(event, false); }
  void keyUp(const Skin_Key_Event& event) { Process_Down_Up_Key(event, true); }
  void flagsChanged(std::uint32_t modifier_Flags);
  bool Process_Down_Up_Key(const Skin_Key_Event& event, bool is_Key_Up);
  void Add_Keydown_16_Bit_To_Keyboard_FIFO(std::uint16_t code, bool is_Key_Up, bool is_A_Repeat);
  void Scan_Keydown_Keyboard_FIFO_Launching_New_Command_And_Flush();
  void Reset_Key_Down_Map();
  void Set_Key_Held_Down_Control(bool down);
  bool Get_Key_Held_Down_Control() const;
  bool Get_Key_Held_Down_Shift() const { return key_Held_Down_Shift; }
  bool Get_Key_Held_Down_Option() const { return key_Held_Down_Option; }
  bool Get_Key_Held_Down_Command() const { return key_Held_Down_Command; }
  std::string Get_Keyboard_Fifo() const {
    return std::string(reinterpret_cast<const char*>(keyboard_Commands_Fifo.data()), total_Keys_In_Fifo);
  }
  bool Get_Key_Is_Down(std::uint16_t key_Code) const { return key_Code < 512 && (key_Code_8_Bit_Map[key_Code] & 1); }
  // The twelve service codes in table order.
  static const std::array<const char*, 12> k_Pound_Pound_Command_Strings;
  // Translates a Qt key event into the skin engine's terms (key code, characters, flags).
  static Skin_Key_Event Key_Event_From_Qt(const class QKeyEvent& event);
  static Skin_Key_Event Key_Event_From_Qt(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                          bool is_Auto_Repeat);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  Skin_Mouse_Event Mouse_Event_From_Qt(const QMouseEvent& event) const;
  Skin_Point View_Point_From_Widget(QPointF p) const { return {float(p.x()), float(height() - p.y())}; }

  // Fields (see the class comment); the subclasses share them.
  bool is_Initialized = false;
  bool remain_Hidden_From_View = false;
  bool is_Drawer_Not_Window = false;
  bool recalculate_Hit_Regions_Needed = true;
  bool recalculate_Hit_Regions_Initialized = false;
  bool zoom_Offers_Window_Reshape = false;
  float scalefactor_X = 1, scalefactor_Y = 1;
  Skin_Size cached_Bounds_Size;
  std::uint32_t panel_Items_View_Region_Total = 0;
  Skin_Rect* panel_Items_Default_Rect = nullptr;
  Skin_Rect* panel_Items_Rect = nullptr;
  std::uint32_t* panel_Items_States = nullptr;
  Skin_Size trusted_Actual_Window_Content_Minimum;
  std::uint32_t previous_Keyboard_Control_Flags = 0;
  std::array<std::uint8_t, 512> key_Code_8_Bit_Map{};
  std::array<std::uint8_t, 8> keyboard_Commands_Fifo{};
  std::uint32_t total_Keys_In_Fifo = 0, keyboard_Commands_Fifo_Max = 8;
  std::optional<fnd::Date> Keyboard_Previous_Event_Time;
  bool key_Held_Down_Shift = false, key_Held_Down_Control = false;
  std::optional<fnd::Date> previous_Control_Key_Down_Timout;
  bool key_Held_Down_Option = false, key_Held_Down_Command = false;
  bool is_Dragging_Window_Now = false, is_Drag_Resizing_Window_Now = false;
  bool tracking_Rect_ID_Needs_Delete = false;
  Skin_Point original_Window_Drag_Point, previous_Window_Drag_Point, previous_Window_Drag_Location_In_View,
      initial_Window_Drag_Location_On_Screens, previous_Window_Drag_Location_On_Screens;
  Skin_Size resize_Frame_Size_Allowed_Min, resize_Frame_Size_Allowed_Max, aspect_Ratio_For_Window_Drag;
  Skin_Rect screen_Frame_At_Drag_Start, window_Frame_At_Drag_Start;
  std::shared_ptr<fnd::Timer> mouseover_Timer;
  bool mouseover_Timer_Started = false;
  std::shared_ptr<fnd::Timer> mousepress_Timer;
  bool mousepress_Timer_Started = false;
  std::function<void(void*)> mousepress_Timer_Selector;
  Item mousepress_Timer_Optional_Skin_Item;
  bool object_Currently_Set_Entered = false, object_Currently_Set_Entered_Uses_Direct_Event = false;
  Item optional_Current_Skin_Object;
  int optional_Current_Region = -1;
  std::optional<fnd::Date> start_Tooltip_Hover_Date, start_Tooltip_Popup_Date;
  bool over_Tooltip_Timer_Started = false;
  std::shared_ptr<fnd::Timer> hover_Tooltip_Timer;
  std::shared_ptr<fnd::Timer> art_Let_Go_Timer;
  std::optional<float> cached_Tooltip_Font_Size;
  std::optional<std::string> current_Tooltip_Str;
  QPointer<QWidget> current_Tooltip_View;
  QPointer<Tooltips_Display> current_Tooltip_Window;
  bool current_Tooltip_Window_Is_Algorithmic = false;
  bool mouse_Movement_Desired = false;
  bool button_Up_Assuming_Mouse_Button_2 = false;
  bool previous_State_Enum_Before_Hover_Valid = false;
  std::uint32_t previous_State_Enum_Before_Hover = 0, new_Mouse_Hover_State_Enum = 0;
  Item previous_Skin_Object_Hovering;
  struct Hover_Group_Record {
    std::uint32_t value = 0;
    Item bitmap;
  };
  std::optional<std::map<std::string, Hover_Group_Record>> currently_Hovering_Grouped_Relatives_States;
  bool previous_State_Enum_Before_Press_Valid = false;
  std::uint32_t previous_State_Enum_Before_Press = 0, new_Mouse_Press_State_Enum = 0;
  Item previous_Skin_Object_Pressing;
  std::uint32_t source_Was_Clipped_Debug_Warnings = 0, image_Not_Loaded_Debug_Warnings = 0,
                hover_Event_Debug_Warnings = 0;
  std::uint32_t debug_Bad_Connect_Target_In_Panel_Counter = 0;
  bool user_Wants_Text_Backgrounds_Revealed = false;
  std::string view_Class_Name;

 private:
  void Redraw_Region_If(bool redraw);
  QPainter* drawing_Painter = nullptr;
  // Art drawn at another size than its own, scaled once per view size.
  Skin_Scaled_Art_Cache scaled_Art;
  bool left_Button_Down = false;
};

}  // namespace skin
