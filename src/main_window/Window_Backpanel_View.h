#pragma once
// Window_Backpanel_View: the skinnable view that shows the main window. It draws the borderless,
// skin-shaped window (the window image clipped by its mask and scaled to the window, the skin items
// in z-order on top, highlighted hard-wired regions), serves the hard-wired hit regions of the main
// window (the classic layout of 10 regions, the layout of every other skin of 4: resize corner,
// option-key drag, the "Context" popup menu, title-bar drag, and for the classic skin the close,
// hide and zoom buttons), chooses which items the view draws while the launch drawer shows a
// panel, and links itself to its back panel (Window_Backpanel), whose buttons act on it.
//
// Main thread only.

#include <array>
#include <functional>

#include "skin/Skinnable_Window_View.h"

class QMenu;

namespace main_window {

class Window_Backpanel;

class Window_Backpanel_View : public skin::Skinnable_Window_View {
 public:
  // `panel` (not owned, may be null) takes this view as the view its buttons act on.
  explicit Window_Backpanel_View(Window_Backpanel* panel = nullptr, QWidget* parent = nullptr);
  ~Window_Backpanel_View() override;

  Window_Backpanel* Get_Backpanel() const { return backpanel; }

  // --- life cycle
  void Initialize() override;
  void Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap() override;
  void Perform_Slow_Periodic_Tasks() override;
  void Set_Zoom_Offers_Window_Reshape(bool offers) { zoom_Offers_Window_Reshape = offers; }
  bool Get_Zoom_Offers_Window_Reshape() const { return zoom_Offers_Window_Reshape; }
  // The controller's exact minimum content size: the zoom command and the resize corner measure
  // against it (a height of 0: the window's minimum size).
  void Store_Trusted_Copy_Of_Exact_Minimum_Window_Contents(skin::Skin_Size size) {
    trusted_Actual_Window_Content_Minimum = size;
  }
  skin::Skin_Size Get_Trusted_Exact_Minimum_Window_Contents() const { return trusted_Actual_Window_Content_Minimum; }

  // --- hard-wired regions (`Algorithmic_Regions_Skin`: the classic layout when the edition is the
  // classic Tarvel one, else the modern layout)
  std::uint32_t Get_Hardwired_View_Regions_Total();
  static std::uint32_t Get_Hardwired_View_Regions_Total_V1() { return 10; }
  static std::uint32_t Get_Hardwired_View_Regions_Total_V2() { return 4; }
  std::uint32_t Get_Hardwired_Popup_Menu_Index() override;
  std::uint32_t Get_Hardwired_Option_Key_Drag_Index() override;
  std::uint32_t Get_Hardwired_Titlebar_Drag_Index() override;
  void view_Recalculate_Regions() override;
  void view_Recalculate_Regions_V1() { Recalculate_Regions(true); }
  void view_Recalculate_Regions_V2() { Recalculate_Regions(false); }
  std::optional<std::string> Reveal_Tooltip_For_Region(std::uint16_t region) override;
  void Track_Mouse_Region_For_Event(skin::Skin_Point point, std::uint16_t selected_Region,
                                    bool is_Mouse_Entered) override;
  void mouseDown_Region_For_Event(const skin::Skin_Mouse_Event* event, std::uint16_t selected_Region,
                                  skin::Skin_Rect inBounds, skin::Skin_Point mouse_In_View,
                                  skin::Skin_Point mouse_In_Panel, bool is_Mouse_Up, bool* is_User_Control) override;
  // The scaled region rects (view coordinates) and the unscaled ones.
  const std::array<skin::Skin_Rect, skin::k_VIEW_REGIONS_MAXIMUM>& Get_Panel_Items_Rects() const { return m_Panel_Items_Rect; }
  float Get_Scalefactor_X() const { return scalefactor_X; }
  float Get_Scalefactor_Y() const { return scalefactor_Y; }

  // --- drawing
  void drawRect(skin::Skin_Rect dirty) override;
  void Redraw_Everything_For_Window_Main(skin::Skin_Rect dirty, bool fast_Background_Only, bool called_From_Subview);
  // Draws `dirty` into a painter of a subview's (this view's widget coordinates) as a drawing called
  // from a subview (the cover view's composite).
  void Paint_Into_From_Subview(QPainter& painter, skin::Skin_Rect dirty);
  void Set_Had_One_Full_Update(bool v) { had_One_Full_Update = v; }
  bool Get_Had_One_Full_Update() const { return had_One_Full_Update; }
  void Set_Redisplay_Needed();
  bool Determine_Item_Within_Visible_Pane(skin::Skin_Item_Protocol& item, bool is_From_Update_Event) override;
  // How often the window's shadow was invalidated (the shadow follows the window's shape).
  int Get_Shadow_Invalidations() const { return shadow_Invalidations; }
  // The highlight state array of the regions (none in the main window: no region keeps a pressed
  // state); tests may lend one to see the highlight drawn.
  void Set_Region_States_For_Highlight(std::uint32_t* states) { panel_Items_States = states; }

  // Shows a menu at a point of this view (view coordinates); the default opens it there. Tests
  // record instead.
  std::function<void(QMenu& menu, skin::Skin_Point at)> context_Menu_Presenter;

  // `isOpaque`, `acceptsFirstResponder` and the other responder answers.
  bool isOpaque() const { return true; }
  bool acceptsFirstResponder() const { return true; }

 protected:
  // The widget's own paints (shown or grabbed) start from a cleared surface.
  void paintEvent(QPaintEvent* event) override;

 private:
  void Recalculate_Regions(bool classic);
  bool Classic_Layout();
  void Programming_Error(const std::string& what);

  Window_Backpanel* backpanel = nullptr;
  std::array<skin::Skin_Rect, skin::k_VIEW_REGIONS_MAXIMUM> m_Panel_Items_Default_Rect{};
  std::array<skin::Skin_Rect, skin::k_VIEW_REGIONS_MAXIMUM> m_Panel_Items_Rect{};
  bool had_One_Full_Update = false;
  skin::Skin_Rect previous_Full_Update_Bounds;
  skin::Skin_Size invalidate_Shadow_Cached_Size;
  int shadow_Invalidations = 0;
  bool drawing_For_Subview = false;
  bool painting_Cleared_Surface = false;  // inside paintEvent
};

}  // namespace main_window
