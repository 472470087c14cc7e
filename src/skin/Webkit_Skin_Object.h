#pragma once
// Webkit_Skin_Object: a web view item of a skin ("skinbrowser"). This class holds the place, depth,
// colour and tooltip the skin gives it; the URL arrives at run time and the web view itself is made
// when the item is attached.

#include <memory>
#include <optional>
#include <string>

#include "skin/Living_NSView_Object.h"

namespace skin {

class Webkit_Skin_Object : public Living_NSView_Object {
 public:
  static std::shared_ptr<Webkit_Skin_Object> Create();

  struct Init {
    std::string id;
    std::optional<std::string> detailed_Xml;
    Skin_Rect location_Rect;
    std::uint32_t draw_Z_Order = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    std::optional<std::string> tool_Tip_Info;
    std::optional<std::string> initial_Optional_Url;
    std::uint32_t window_Skin_Theme = 0, window_Skin_Mode_Size = 0;
    std::optional<std::string> optional_Group_Key_ID;
  };
  bool Initialize_Webkit_Skin_Object(const Init& init);
  const std::optional<std::string>& Get_Current_Url() const { return current_Url; }

 private:
  Webkit_Skin_Object() = default;
  std::optional<std::string> current_Url;
};

}  // namespace skin
