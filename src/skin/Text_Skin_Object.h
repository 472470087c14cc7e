#pragma once
// Text_Skin_Object: a text item of a skin (a status text, a counter, a banner, a scrolling
// message). It converts the description's font size into its own units (pixels: round(size ÷
// 1.33333333333 + 1)), picks a font for the face number (a missing face falls back to "Helvetica"
// for the life of the item), scales the font with the item's rect height, and owns one text
// object (Text_Skin_NSTextView) that shows the string. Strings arrive through one entry,
// Attach_String_And_Redraw_If_Needed, which attaches the text object the first time the window
// may show text (earlier strings wait) and afterwards redraws only what changed.
//
// Scrolling texts are drawn by the skin view itself through an off-screen image
// (Text_Skin_Object_Bufferred.cpp): a string wider than its rect scrolls left at 33 pixels a second
// after a 3 s pause and re-enters from the right after a gap of half the rect's width; the
// controller's 1/33 s animation timer asks the item for frames.

#include <QFont>
#include <QImage>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "skin/Interface_Skin_Loading.h"
#include "skin/Living_NSView_Object.h"
#include "skin/Skin_Animation_List.h"
#include "skin/Skin_Element_Xml.h"

class QPainter;

namespace skin {

class Text_Skin_NSTextView;

class Text_Skin_Object : public Living_NSView_Object, public Skin_Animated_Item {
 public:
  // `init`: nullptr without the controller.
  static std::shared_ptr<Text_Skin_Object> Create();
  ~Text_Skin_Object() override;

  struct Init {
    std::string id;
    Skin_Element_Xml detailed_Xml;
    Skin_Rect location_Rect;
    std::uint32_t draw_Z_Order = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::uint32_t font_Size = 12;  // in the description's unit
    int font_Number = 0;           // face number 0-14
    std::uint32_t alignment = 0;   // 0 left, 1 center, 2 right
    std::optional<std::string> tool_Tip_Info;
    std::string face_Name;
    bool is_Animated_Text = false;  // scrolling
    Skin_Font_Options options;
    std::optional<std::string> initial_Text;
    std::uint32_t window_Skin_Theme = 0, window_Skin_Mode_Size = 0;
    std::optional<std::string> optional_Group_Key_ID;
  };
  // `Initialize_Text_Skin_Object:...`: false when the record cannot be made or initialised. The
  // record gets the rect widened for the font (pixel sizes: 3 higher, 2 lower).
  bool Initialize_Text_Skin_Object(const Init& init);
  // What the construction handed over (the description's values).
  const Init& Get_Text_Init() const { return text; }
  std::uint32_t Get_Alignment() const { return text.alignment; }
  const std::string& Get_Face_Name() const { return text.face_Name; }
  bool Get_Is_Animated_Text() const { return text.is_Animated_Text; }

  // --- strings
  // The one entry for showing text: `rect` is the item's current resized rect, `string` the text
  // (nullopt: none), `subview` the skin view.
  void Attach_String_And_Redraw_If_Needed(Skin_Rect rect, const std::optional<std::string>& string,
                                          Skin_Host_View* subview);
  // The attached string, else the one waiting to be attached.
  std::optional<std::string> Get_Cached_String() const;

  // --- view operations
  void Set_Resized_Location_Rect(Skin_Rect rect, int debug_Caller) override {
    Set_Resized_Location_Rect_Optional_Redraw(rect, true, debug_Caller);
  }
  void Set_Resized_Location_Rect_Optional_Redraw(Skin_Rect rect, bool redraw_Wanted, int debug_Caller);
  void Unhide_Attached_Text_Load_Deferred_Font() override;
  void Set_Hidden_Item_Offset_For_Attached_Items(bool hide) override;
  void Force_Update_Of_Visible_Window_Item() override;
  void Set_Text_Needs_Display(bool needs);
  void Set_Text_Needs_Os_Display_In_Rect() override;
  void Force_Detach_Window_Item_From_Any_View() override;

  // --- fonts and settings
  // The base size truncated to a whole number (0 for a negative size).
  std::uint32_t Get_Font_Size() const { return font_Size < 0 ? 0 : std::uint32_t(font_Size); }
  float Get_Base_Font_Size() const { return font_Size; }
  const std::string& Get_Font_Face_In_String() const { return text.face_Name; }
  int Get_Font_Justification() const { return font_Justification; }
  bool Is_Item_Drawing_Beneath_Invisible_Above() const { return build_With_Manual_Drawing_Beneath_Invisible_Above; }
  void Set_Offscreen_Buffer_Still_Valid(bool valid) { offscreen_Buffer_Still_Valid = valid; }
  bool Get_Offscreen_Buffer_Still_Valid() const { return offscreen_Buffer_Still_Valid; }
  void Schedule_Text_To_Flash_Periodically(bool flash) { needs_Dettach_From_Flashing_Text_List = flash; }
  // The font of a face at a size ("Helvetica" for a face found missing before); nullopt when not
  // even "Helvetica" can be had.
  std::optional<QFont> Get_Cached_Font_Selector(std::uint32_t face, double scaled_Font_Size);
  // A system font by name ("Family", "Family-Style" or "Family Style") at a pixel size.
  static std::optional<QFont> Load_Scaled_Font(const std::string& name, double size);
  // Near-whole sizes snap to whole pixels (small sizes are rounded when the edition's threshold
  // is at most 14).
  static float Round_to_Screen_Font_Pixel_Align(float size);
  const std::optional<QFont>& Get_Cached_Font() const { return cached_Font_Selector; }
  float Get_Cached_Font_Height() const { return cached_Font_Height; }
  bool Get_Missing_Font_Expected(std::uint32_t face) const { return face < 15 && missing_Font_Expected[face]; }
  Text_Skin_NSTextView* Get_Text_Object() const;
  const std::optional<std::string>& Get_String_Data() const { return string_Data; }

  // --- buffered drawing (Text_Skin_Object_Bufferred.cpp)
  // Draws the string into the skin view `subview` at `rect` through the off-screen image (called
  // while the view draws; nothing when the view is not drawing).
  void Draw_In_Rect(Skin_Rect rect, const std::optional<std::string>& the_String, Skin_Host_View* subview);
  // Renders `string` into the image (or the view's painter when `image` is null) at `rect` of the
  // target's coordinates (origin bottom left); outputs the measured size and the descender.
  void Draw_In_Rect_Directly(Skin_Rect rect, const std::string& string, QImage* image, Skin_Host_View* view,
                             float* pixels_Y_Tweaked, Skin_Size* actual_Pixels_Used,
                             std::int32_t* estimated_Desceder_Pixels);
  // Makes the image anew when the rect needs a taller one or one more than 20 lower; nullptr when
  // none can be made.
  QImage* Reset_View_Cache_If_Needed(Skin_Size final_Rect_Size);
  void Blit_Region_From_Offscreen(Skin_Rect destination, const QImage& source_Buffer, Skin_Point source_Offset,
                                  Skin_Size source_Size, Skin_Host_View* subview);
  bool Mark_For_Animation_Update_If_In_Active_View() override;
  bool Could_Animate_In_Active_View() const override;
  void Set_Text_Scroll_Buffer_Offset(double offset) { text_Scroll_Buffer_Offset = float(offset); }
  float Get_Text_Scroll_Buffer_Offset() const { return text_Scroll_Buffer_Offset; }
  Skin_Size Get_Redraw_Buffer_Size() const { return redraw_Buffer_Size; }
  Skin_Size Get_Redraw_Buffer_Actual_Bounds() const { return redraw_Buffer_Actual_Bounds; }
  const QImage* Get_Redraw_Buffer() const { return redraw_Buffer.isNull() ? nullptr : &redraw_Buffer; }
  bool Get_Scroll_Clock_Running() const { return last_Animation_Ticks_Initialized; }
  bool Get_Needs_Initial_Pause_Check() const { return needs_Initial_Pause_Check; }

 protected:
  bool Is_Text_Item() const override { return true; }

 private:
  Text_Skin_Object() = default;
  void Set_Visible_Text_Resized_Location_Rect(Skin_Rect rect, Skin_Rect existing_Frame, bool redraw_Wanted,
                                              int debug_Caller);
  // Loads the font for `rect` (first attach or resize); false when none could be made.
  bool Scale_Font_For_Rect(Skin_Rect rect, bool only_When_Changed, bool first_Attach);
  void Restart_Scroll();
  void Mark_Dirty(Skin_Rect rect);
  void Join_Animation_List();
  bool Scroll_Advance(float aw, float w);
  QImage::Format Buffer_Format() const { return QImage::Format_ARGB32_Premultiplied; }

  Init text;
  bool build_With_Indirect_Subviews = true;
  bool build_With_Manual_Drawing_Beneath_Invisible_Above = false;
  QPointer<Text_Skin_NSTextView> text_Object;
  float font_Size = 0;
  std::uint32_t font_Face_Enum = 0;
  bool has_Scrolling_Animation = false;
  int font_Justification = 0;
  std::optional<QFont> cached_Font_Selector;
  float cached_Font_Height = 0;
  bool needs_Remove_From_Animation_List = false;
  std::weak_ptr<Skin_Animation_List> animation_List;
  std::optional<std::string> string_Data;
  std::string copied_Name;
  std::optional<std::string> early_String_Setting;
  bool missing_Font_Expected[15] = {};
  bool redraw_Buffer_Used = false;
  QImage redraw_Buffer;
  Skin_Size redraw_Buffer_Size, redraw_Buffer_Actual_Bounds;
  Skin_Point redraw_Buffer_Origin;
  bool offscreen_Buffer_Still_Valid = false;
  bool needs_Font_Scale_For_Unhide = false;
  Skin_Rect new_Rect_For_Unhide;
  int debug_Caller_For_Unhide = 0;
  double anti_Alias_Font_Threshold_Low = 14.0;
  std::uint64_t last_Animation_Ticks = 0;
  bool last_Animation_Ticks_Initialized = false;
  float text_Scroll_Buffer_Offset = 0;
  bool needs_Initial_Pause_Check = false;
  bool animation_Events_Permitted = true;
  double origin_Offset_2_For_Reset = 0;
  float text_Scroll_Pixels_Per_Frame = 0;
  double seconds_Between_Frames = 0;
  std::uint32_t left_Pause_XML_Interval = 0;
  bool must_Render_Always_Using_Left_Align = true;
  bool needs_Dettach_From_Flashing_Text_List = false;
  QPointer<QWidget> mSuperview;
};

}  // namespace skin
