// Drawer_Backpanel_View: the launch drawer's skinnable view.

#include "main_window/Drawer_Backpanel_View.h"

namespace main_window {

Drawer_Backpanel_View::Drawer_Backpanel_View(QWidget* parent) : skin::Skinnable_Window_View(parent) {
  view_Class_Name = "Drawer_Backpanel";
  is_Drawer_Not_Window = true;
}

Drawer_Backpanel_View::~Drawer_Backpanel_View() = default;

}  // namespace main_window
