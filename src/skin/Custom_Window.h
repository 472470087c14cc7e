#pragma once
// Custom_Window: the window of the skinned windows. It is always borderless and transparent (its
// whole look comes from the Skinnable_Window_View that fills it), at the normal window level,
// whatever style a caller asks for; it keeps the two flags that tell the controller whether it has
// been shown, can become key, becomes main only while visible and not a panel, and hands key
// equivalents that nothing else took to the controller. Its shape follows the alpha of the skin's
// window art: clicks on transparent pixels go to whatever lies below.
//
// Stub_NIB_Window is the place-holder object a window description may name; it does nothing.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace skin {

class Custom_Window : public QWidget {
 public:
  // `initWithContentRect:styleMask:backing:defer:`: the content rect is taken (window-system
  // coordinates); the style, backing and defer arguments are ignored.
  Custom_Window(double x, double y, double width, double height, unsigned style_Mask = 0, int backing = 2,
                bool defer = false);
  ~Custom_Window() override;

  bool canBecomeKeyWindow() const { return true; }
  bool canBecomeMainWindow() const { return isVisible() && !is_Panel; }
  void Set_Is_Panel(bool panel) { is_Panel = panel; }
  bool Is_Panel() const { return is_Panel; }

  // `performKeyEquivalent:`: the window's own handling (nothing here), then the main menu
  // (`main_Menu_Handler`, none by default), then the controller's interception with NO.
  bool performKeyEquivalent(std::uint16_t key_Code, std::uint32_t modifier_Flags);
  std::function<bool(std::uint16_t, std::uint32_t)> main_Menu_Handler;

  void makeKeyAndOrderFront();
  void orderFront();
  void orderFrontRegardless();

  bool Get_Window_Almost_Ready_To_Reveal() const { return is_Window_Almost_Ready_To_Reveal; }
  void Set_Window_Almost_Ready_To_Reveal(bool v) { is_Window_Almost_Ready_To_Reveal = v; }
  bool Get_Window_Revealed_Once() const { return window_Revealed_Once; }
  void Set_Window_Revealed_Once(bool v) { window_Revealed_Once = v; }

  // Cuts the window's shape from the alpha of `art` scaled to the window's size: pixels with alpha
  // below 50% are not part of the window. A null image gives the whole rectangle back.
  void Set_Window_Shape_From_Alpha(const QImage& art);

 private:
  bool is_Window_Almost_Ready_To_Reveal = false;
  bool window_Revealed_Once = false;
  bool is_Panel = false;
};

class Stub_NIB_Window {
 public:
  void awakeFromNib() {}
};

}  // namespace skin
