#include "skin/Webkit_Skin_Object.h"

#include "controller_api/Controller_Services.h"

namespace skin {

std::shared_ptr<Webkit_Skin_Object> Webkit_Skin_Object::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Webkit_Skin_Object>(new Webkit_Skin_Object());
}

bool Webkit_Skin_Object::Initialize_Webkit_Skin_Object(const Init& init) {
  optional_Group_Key_ID = init.optional_Group_Key_ID;
  tool_Tip_Info = init.tool_Tip_Info;
  current_Url = init.initial_Optional_Url;
  return Initialize_Region(init.id, init.detailed_Xml, init.location_Rect, init.draw_Z_Order, init.red, init.green,
                           init.blue, init.window_Skin_Theme, init.window_Skin_Mode_Size, false);
}

}  // namespace skin
