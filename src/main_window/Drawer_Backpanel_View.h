#pragma once
// Drawer_Backpanel_View: the skinnable view of the launch drawer below the main window. It hosts the
// skin items that the skin places in the "Drawer_Backpanel" view (the applications and GPS panels)
// and is what the drawer manager's skin surface acts on. It is a drawer, not a window: no window
// dragging, no window shape of its own.
//
// Main thread only.

#include "skin/Skinnable_Window_View.h"

namespace main_window {

class Drawer_Backpanel_View : public skin::Skinnable_Window_View {
 public:
  explicit Drawer_Backpanel_View(QWidget* parent = nullptr);
  ~Drawer_Backpanel_View() override;
};

}  // namespace main_window
