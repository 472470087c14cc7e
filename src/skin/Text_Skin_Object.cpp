#include "skin/Text_Skin_Object.h"

#include "controller_api/Controller_Services.h"

namespace skin {

std::shared_ptr<Text_Skin_Object> Text_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Text_Skin_Object>(new Text_Skin_Object());
}

bool Text_Skin_Object::Initialize_Text_Skin_Object(const Init& init) {
  text = init;
  optional_Group_Key_ID = init.optional_Group_Key_ID;
  tool_Tip_Info = init.tool_Tip_Info;
  return Initialize_Region(init.id, init.detailed_Xml, init.location_Rect, init.draw_Z_Order, init.red, init.green,
                           init.blue, init.window_Skin_Theme, init.window_Skin_Mode_Size, false);
}

}  // namespace skin
