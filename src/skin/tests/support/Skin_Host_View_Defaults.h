#pragma once
// Test base: Skin_Host_View with the harmless answer of every operation (a view with a content view, no class name, no widgets, not drawing, taking every item), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "skin/Skin_Host_View.h"

namespace skin {

class Skin_Host_View_Defaults : public Skin_Host_View {
 public:
  bool Has_Window_Content_View() const override { return true; }
  std::string View_Class_Name() const override { return {}; }
  void Negate_Hover_Or_Press_State_Forcefully(Bitmap_Skin_Object& item, std::uint32_t new_Item_State,
                                                      bool* state_Futile) override {}
  bool Determine_Item_Within_Visible_Pane(Skin_Item_Protocol& item, bool is_From_Update_Event) override { return true; }
  QWidget* Subview_Container() override { return nullptr; }
  QPainter* Drawing_Painter() override { return nullptr; }
  float Bounds_Height() const override { return 0; }
};

}  // namespace skin
