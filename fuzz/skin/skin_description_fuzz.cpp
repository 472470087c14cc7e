// Skin descriptions (a skin's "config.xml"): the description is built into an item tree the way
// the loader builds it (`Set_Raw_XML_Data_And_Build_Tree`, then the whole-window construction
// `Attach_Self_Objects_To_Main_Dictionary` with the loader's value readers), in the window size the
// first byte picks, and every item it produced is used through the item protocol.
//
// Input: a byte (bit 0: minibar size), then the description.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "skin/Bitmap_Skin_Object.h"
#include "support/Skin_Tree_Builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static skintest::Fake_Controller* controller = [] {
    fuzzsupport::quietSyslog();
    return new skintest::Fake_Controller();
  }();
  if (size < 1) return 0;
  const std::uint32_t mode = data[0] & 1;
  const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
  controller->debug.clear();
  controller->console.clear();
  controller->alerts.clear();

  auto b = skintest::Build_Tree(*controller, xml, mode);
  b.tree->Attach_UIPanel_Window_Objects_To_Main_Dictionary(mode, 0, "GPS.Slider", "GPS_Background", -1, 1, false);
  b.tree->Reposition_All_Non_Background_Items_Globally_Using_Offset(mode, 0, 19.0, 0.0);
  std::optional<std::string> folder, file;
  bool absolute = false;
  b.tree->Lookup_Resource_Path_Override("signal,", std::nullopt, std::nullopt, false, 7, &folder, &file, &absolute,
                                        nullptr);
  for (const auto& item : b.tree->Get_Window_Hit_Region_Items()) {
    item->Detect_Point_Inside_Item({10, 10});
    item->Get_Current_Center_In_View(nullptr);
    item->Reveal_Tooltip(nullptr);
    int x = 0, y = 0;
    item->Get_Original_X_Y_Offset_Of_Panel_Item(&x, &y);
    item->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(3, -4, nullptr);
    if (auto* bitmap = dynamic_cast<skin::Bitmap_Skin_Object*>(item.get())) {
      bitmap->Get_Current_Source_Sub_Image_Source_Rect(nullptr, nullptr);
      std::uint32_t p, n;
      bitmap->Get_Item_State_For_Hover_Enter(nullptr, &p, &n);
      bitmap->Get_Item_State_For_Mouse_Press(nullptr, &p, &n);
      bitmap->Set_Item_State_Via_Enum_With_Unhide_Redraw(1, nullptr, true);
      bitmap->Determine_Proven_Reverse_Order_Powerbars(nullptr, nullptr);
      bitmap->Extract_Tooltip_Via_State_From_XML_Element(0);
    }
  }
  return 0;
}
