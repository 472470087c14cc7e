#pragma once
// Text_Skin_Object: a text item of a skin (plain or scrolling). This class holds what the skin gives
// a text: font size, font face and its code, alignment, colour, options, tooltip and initial text,
// and its place; the text run-time (strings, drawing, scrolling) builds on it.

#include <memory>
#include <optional>
#include <string>

#include "skin/Interface_Skin_Loading.h"
#include "skin/Living_NSView_Object.h"

namespace skin {

class Text_Skin_Object : public Living_NSView_Object {
 public:
  // `init`: nullptr without the controller.
  static std::shared_ptr<Text_Skin_Object> Create();

  struct Init {
    std::string id;
    std::optional<std::string> detailed_Xml;
    Skin_Rect location_Rect;
    std::uint32_t draw_Z_Order = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::uint32_t font_Size = 12;
    int font_Number = 0;
    std::uint32_t alignment = 0;  // 0 left, 1 center, 2 right
    std::optional<std::string> tool_Tip_Info;
    std::string face_Name;
    bool is_Animated_Text = false;  // scrolling
    Skin_Font_Options options;
    std::optional<std::string> initial_Text;
    std::uint32_t window_Skin_Theme = 0, window_Skin_Mode_Size = 0;
    std::optional<std::string> optional_Group_Key_ID;
  };
  // `Initialize_Text_Skin_Object:...`: false when the record cannot be made.
  bool Initialize_Text_Skin_Object(const Init& init);
  const Init& Get_Text_Init() const { return text; }
  std::uint32_t Get_Font_Size() const { return text.font_Size; }
  std::uint32_t Get_Alignment() const { return text.alignment; }
  const std::string& Get_Face_Name() const { return text.face_Name; }
  bool Get_Is_Animated_Text() const { return text.is_Animated_Text; }

 private:
  Text_Skin_Object() = default;
  Init text;
};

}  // namespace skin
