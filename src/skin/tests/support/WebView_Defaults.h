#pragma once
// Test base: a web view whose frame, visibility and host changes reach no widget and which takes a
// background colour, so that a test web view overrides only what its test looks at. The program's
// web view (Skin_Web_Engine_View) answers every operation itself.

#include "skin/WebView.h"

namespace skin {

class WebView_Defaults : public WebView {
 public:
  using WebView::WebView;
  bool Responds_To_Set_Background_Color() const override { return true; }

 protected:
  void Apply_Frame() override {}
  void Apply_Visibility() override {}
  void Apply_Host() override {}
};

}  // namespace skin
