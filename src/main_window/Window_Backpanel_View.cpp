// Window_Backpanel_View: drawing of the main window and its hard-wired hit regions.
#include "main_window/Window_Backpanel_View.h"

#include <QMenu>
#include <QPainter>
#include <cmath>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "main_window/Window_Backpanel_Menu_Builders.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Living_NSView_Object.h"
#include "skin/Skin_Scaled_Art_Cache.h"

namespace main_window {

namespace {
// Classic layout: default rects (skin coordinates, origin bottom left).
constexpr skin::Skin_Rect kClassic_Regions[10] = {
    {27, 249, 16, 15}, {58, 249, 31, 15}, {95, 249, 29, 15}, {22, 271, 11, 11}, {43, 271, 11, 11},
    {64, 271, 11, 11}, {419, 0, 23, 23},  {0, 0, 0, 0},      {0, 0, 0, 0},      {0, 245, 442, 45}};
// Region numbers of the two layouts (plain numbers: the getters answer one or the other).
constexpr std::uint16_t kV1_Close = 3, kV1_Hide = 4, kV1_Zoom = 5, kV1_Resize = 6, kV1_Option_Drag = 7, kV1_Popup = 8,
                        kV1_Titlebar = 9;
// The same number means different things in the two layouts: 3 is the close button in V1 and the
// title bar here. A region number therefore has to be read together with the answer of
// Classic_Layout.
constexpr std::uint16_t kV2_Resize = 0, kV2_Option_Drag = 1, kV2_Popup = 2, kV2_Titlebar = 3;

bool Stretching() {
  auto* c = app::Controller_Role<app::Controller_Main_Window_Services>();
  return c && c->Is_Skin_Choice_With_Stretching_Windows();
}
}  // namespace

Window_Backpanel_View::Window_Backpanel_View(Window_Backpanel* panel, QWidget* parent)
    : Skinnable_Window_View(parent), backpanel(panel) {
  // The panel reaches the view through this pointer when it closes or hides the window, so those
  // commands do nothing until a view has been constructed for it.
  if (backpanel) backpanel->Controls().view = this;
}

Window_Backpanel_View::~Window_Backpanel_View() = default;

// The choice is looked up on each call rather than stored, so it follows a skin swap. Without a
// controller the answer is false, which selects the four-region layout.
bool Window_Backpanel_View::Classic_Layout() {
  auto* c = app::Controller_Role<app::Controller_Main_Window_Services>();
  return c && c->Is_Skin_Choice_Product_Classic_Tarvel();
}

void Window_Backpanel_View::Programming_Error(const std::string& what) {
  if (auto* c = app::Controller_Main_Window_View())
    c->Run_Alert_Panel("Alert", "Programming error : undefined case in " + what, "Quit");
}

void Window_Backpanel_View::Initialize() {
  // Read before the base class runs, so the set-up below depends on the state at entry and not on
  // what the base call leaves behind.
  bool first = !is_Initialized;
  Skinnable_Window_View::Initialize();
  if (!first) return;
  scalefactor_X = scalefactor_Y = 1.0f;
  // The base class receives raw pointers into the two member arrays, so the arrays must stay where
  // they are for as long as the list is registered.
  Register_New_Hardwired_Interface_List(Get_Hardwired_View_Regions_Total(), m_Panel_Items_Default_Rect.data(),
                                        m_Panel_Items_Rect.data(), nullptr);
  Reset_Hardwired_Regions();
}

void Window_Backpanel_View::Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap() {
  // A swap may change the layout and with it the number of regions, 10 or 4, so the same arrays
  // are registered again with the new total.
  Register_New_Hardwired_Interface_List(Get_Hardwired_View_Regions_Total(), m_Panel_Items_Default_Rect.data(),
                                        m_Panel_Items_Rect.data(), nullptr);
  Reset_Hardwired_Regions();
}

void Window_Backpanel_View::Perform_Slow_Periodic_Tasks() {
  if (!backpanel) return;
  backpanel->Reinitialize_Attached_Text_Edits_If_Needed();
  backpanel->Redraw_Attached_Text_Edits_If_Deferred_Pending();
}

std::uint32_t Window_Backpanel_View::Get_Hardwired_View_Regions_Total() {
  return Classic_Layout() ? Get_Hardwired_View_Regions_Total_V1() : Get_Hardwired_View_Regions_Total_V2();
}
std::uint32_t Window_Backpanel_View::Get_Hardwired_Popup_Menu_Index() { return Classic_Layout() ? kV1_Popup : kV2_Popup; }
std::uint32_t Window_Backpanel_View::Get_Hardwired_Option_Key_Drag_Index() {
  return Classic_Layout() ? kV1_Option_Drag : kV2_Option_Drag;
}
std::uint32_t Window_Backpanel_View::Get_Hardwired_Titlebar_Drag_Index() {
  return Classic_Layout() ? kV1_Titlebar : kV2_Titlebar;
}

void Window_Backpanel_View::view_Recalculate_Regions() { Recalculate_Regions(Classic_Layout()); }

void Window_Backpanel_View::Recalculate_Regions(bool classic) {
  // 1.
  recalculate_Hit_Regions_Needed = false;
  const std::uint32_t total = classic ? 10 : 4;
  // 2.
  if (!recalculate_Hit_Regions_Initialized) {
    m_Panel_Items_Default_Rect.fill({});
    m_Panel_Items_Rect.fill({});
    if (classic) {
      for (std::uint32_t i = 0; i < total; ++i) m_Panel_Items_Default_Rect[i] = kClassic_Regions[i];
    } else {
      skin::Skin_Rect corner{419, 0, 23, 23};
      skin::Skin_Size shape = Get_Encompasing_Unscaled_Window_Shape_Size();
      // The corner sits against the right edge of the shape. A width of 442 gives 442 - 23 = 419,
      // the same x as the fallback value.
      if (shape.height > 0) corner.x = shape.width - 23;
      // Without stretching, the corner is parked outside the view, where the pointer cannot reach
      // it. The region keeps its number, so the others do not shift.
      if (!Stretching()) corner = {-10, -10, 1, 1};
      m_Panel_Items_Default_Rect[kV2_Resize] = corner;
      // The oversized rectangle makes the whole window surface a drag area. The two regions
      // between the corner and this one keep the empty rectangles from the fill above.
      m_Panel_Items_Default_Rect[kV2_Titlebar] = {0, 0, 3000, 3000};
    }
    m_Panel_Items_Rect = m_Panel_Items_Default_Rect;
    panel_Items_View_Region_Total = total;
    recalculate_Hit_Regions_Initialized = true;
    // Clearing the cached size defeats the early return in step 4, so new defaults are scaled even
    // if the view has not changed size.
    cached_Bounds_Size = {};
  }
  // 3.
  skin::Skin_Size bounds{float(width()), float(height())};
  if (classic) {
    if (std::isnan(bounds.width)) bounds.width = 32.0f;
    if (std::isnan(bounds.height)) bounds.height = 32.0f;
  }
  // 4.
  if (cached_Bounds_Size.width != 0 && cached_Bounds_Size.height != 0 && cached_Bounds_Size == bounds) return;
  // 5.
  skin::Skin_Size base;
  if (classic) {
    auto* w = app::Controller_Skin_Window();
    auto* c = app::Controller_Main_Window_View();
    bool mini = w && w->Is_Window_Mini_Bar_Size();
    const QImage* image = c ? c->Get_Default_Parent_Window_Image(mini) : nullptr;
    if (image && !image->isNull()) {
      // The image is taken to hold two pixels per layout unit. An image 884 pixels wide gives a
      // base of 442, so a view 663 wide is scaled by 1.5 and a region at x 58 moves to 87.
      base = {image->width() * 0.5f, image->height() * 0.5f};
    } else {
      app::Controller_Log(std::string("Internal inconsistency : the controller's value for the key \"") +
                          (mini ? "default_Parent_Window_Minibar_Image" : "default_Parent_Window_Large_Image") +
                          "\" returned nil");
      skin::Skin_Rect r;
      if (w) (mini ? w->Get_Default_Parent_Window_Minibar_Image_Rect(&r) : w->Get_Default_Parent_Window_Large_Image_Rect(&r));
      // The default rectangle is halved like the image, so both sources give a base in the same
      // units.
      base = {r.width * 0.5f, r.height * 0.5f};
    }
  } else {
    base = Get_Encompasing_Unscaled_Window_Shape_Size();
  }
  // 6.
  scalefactor_X = base.width > 0 ? bounds.width / base.width : 1.0f;
  // A base of zero, as when no shape is known, would mean a division by zero, so the scale falls
  // back to 1.
  scalefactor_Y = base.height > 0 ? bounds.height / base.height : 1.0f;
  // 7.
  for (std::uint32_t i = 0; i < total; ++i) {
    // Scaling starts from the default rectangle each time. Starting from the previous result would
    // multiply the factors up with each resize.
    const skin::Skin_Rect& d = m_Panel_Items_Default_Rect[i];
    m_Panel_Items_Rect[i] = {d.x * scalefactor_X, d.y * scalefactor_Y, d.width * scalefactor_X,
                             d.height * scalefactor_Y};
  }
  // 8.
  Scale_Skin_Objects_Cached_Rects(scalefactor_X, scalefactor_Y);
  // Stored last, once the regions and the skin objects match this size, because step 4 takes an
  // equal size as proof that nothing is left to do.
  cached_Bounds_Size = bounds;
}

std::optional<std::string> Window_Backpanel_View::Reveal_Tooltip_For_Region(std::uint16_t region) {
  // No region has a tooltip, so the method does no more than check the range. The limit here is
  // the region count, while the tracking method below compares with the highest valid number.
  if (region >= (Classic_Layout() ? 10 : 4)) Programming_Error("Reveal_Tooltip_For_Region");
  return std::nullopt;
}

void Window_Backpanel_View::Track_Mouse_Region_For_Event(skin::Skin_Point, std::uint16_t region, bool) {
  if (region > (Classic_Layout() ? 9 : 3)) Programming_Error("Track_Mouse_Region_For_Event");
}

// The work is done in two passes: the region number is first turned into a role for the current
// layout, then the role is carried out. A new region therefore needs a case in the first switch,
// and the second changes just for new behaviour.
void Window_Backpanel_View::mouseDown_Region_For_Event(const skin::Skin_Mouse_Event* event, std::uint16_t region,
                                                       skin::Skin_Rect, skin::Skin_Point, skin::Skin_Point,
                                                       bool is_Mouse_Up, bool* is_User_Control) {
  // The caller may pass null for this pointer. It is set to false up front so that the error exit
  // and the regions that are not taken leave a defined answer.
  if (is_User_Control) *is_User_Control = false;
  const bool classic = Classic_Layout();
  enum class Role { Inert, Close, Hide, Zoom, Resize, Drag, Popup, Unknown } role = Role::Unknown;
  bool taken = false;
  if (classic) {
    switch (region) {
      case 0: case 1: case 2: role = Role::Inert; break;
      case kV1_Close: role = Role::Close, taken = true; break;
      case kV1_Hide: role = Role::Hide, taken = true; break;
      case kV1_Zoom: role = Role::Zoom, taken = true; break;
      case kV1_Resize: role = Role::Resize, taken = true; break;
      case kV1_Option_Drag: role = Role::Drag; break;
      case kV1_Popup: role = Role::Popup; break;
      case kV1_Titlebar: role = Role::Drag, taken = true; break;
    }
  } else {
    switch (region) {
      case kV2_Resize: role = Role::Resize, taken = true; break;
      case kV2_Option_Drag: role = Role::Drag; break;
      case kV2_Popup: role = Role::Popup; break;
      case kV2_Titlebar: role = Role::Drag, taken = true; break;
    }
  }
  // Reached when the number has no case in the current layout, for example 5 in the four-region
  // layout.
  if (role == Role::Unknown) {
    Programming_Error("mouseDown_Region_For_Event");
    return;
  }
  if (taken && is_User_Control) *is_User_Control = true;
  switch (role) {
    case Role::Inert:
    case Role::Unknown:
      return;
    case Role::Close:
      // Close acts on the press and ignores the release. It goes through the panel, so held Option
      // or Command keys can change the skin instead of closing.
      if (!is_Mouse_Up && backpanel) backpanel->Close_This_Skin_Window_And_Possibly_Quit();
      return;
    case Role::Hide:
      if (!is_Mouse_Up) Hide_This_Key_Window();
      return;
    case Role::Zoom:
      if (!is_Mouse_Up) Minimize_This_Key_Window();
      return;
    case Role::Resize:
      // A release stops both kinds of drag, whichever of them was running.
      if (is_Mouse_Up) {
        Stop_Self_Window_Drag();
        Stop_Self_Window_Drag_Resize();
      } else if (is_Drag_Resizing_Window_Now) {
        // A press during a running resize means that its release was not seen here, so the resize
        // is ended instead of being started a second time.
        Stop_Self_Window_Drag_Resize();
      } else if (event) {
        skin::Skin_Size minimum = trusted_Actual_Window_Content_Minimum;
        QSize max = window()->maximumSize();
        skin::Skin_Size maximum{float(max.width()), float(max.height())};
        // The minimum is cut down to the window's maximum, so the range handed on is never
        // inverted. A minimum of 400 with a maximum of 300 becomes 300.
        minimum.width = std::min(minimum.width, maximum.width);
        minimum.height = std::min(minimum.height, maximum.height);
        Start_Self_Window_Drag_Resize(*event, minimum, maximum);
      }
      return;
    case Role::Drag:
      if (is_Mouse_Up) {
        Stop_Self_Window_Drag();
        Stop_Self_Window_Drag_Resize();
      } else if (is_Dragging_Window_Now) {
        Stop_Self_Window_Drag();
      } else if (event) {
        Start_Self_Window_Drag(*event);
      }
      return;
    case Role::Popup: {
      if (is_Mouse_Up) return;
      std::unique_ptr<QMenu> menu = Create_Context_Popup_Menu(classic);
      skin::Skin_Point at = event ? event->location_In_Window : skin::Skin_Point{};
      // A presenter, when set, replaces the blocking exec call. The menu is destroyed on return,
      // so a presenter must not keep a reference to it. For exec the y value is turned over: 280
      // in a view 290 high becomes 10 from the top.
      if (context_Menu_Presenter) context_Menu_Presenter(*menu, at);
      else menu->exec(mapToGlobal(QPoint(int(at.x), int(height() - at.y))));
      return;
    }
  }
}

// ------------------------------------------------------------------------------------- drawing

void Window_Backpanel_View::drawRect(skin::Skin_Rect dirty) {
  Redraw_Everything_For_Window_Main(dirty, false, drawing_For_Subview);
}

void Window_Backpanel_View::paintEvent(QPaintEvent* event) {
  // The flag is raised just for the duration of the base call. It tells the drawing code that the
  // surface is empty and the mask has to be laid down again.
  painting_Cleared_Surface = true;
  Skinnable_Window_View::paintEvent(event);
  painting_Cleared_Surface = false;
}

void Window_Backpanel_View::Paint_Into_From_Subview(QPainter& painter, skin::Skin_Rect dirty) {
  // drawRect passes this flag on, which makes the redraw treat a subview's request as a shape
  // update even after the first full one.
  drawing_For_Subview = true;
  Paint_Into(painter, dirty);
  drawing_For_Subview = false;
}

void Window_Backpanel_View::Redraw_Everything_For_Window_Main(skin::Skin_Rect dirty, bool fast_Background_Only,
                                                              bool called_From_Subview) {
  QPainter* p = Drawing_Painter();
  // 1.
  auto* w = app::Controller_Skin_Window();
  auto* c = app::Controller_Main_Window_View();
  if (!p || !app::tarvelCMAppDelegate() || !w || !w->Get_Current_Window()) return;
  if (c && !c->Get_Primary_Application_Mostly_Initialiazed()) return;
  // 2.
  const skin::Skin_Rect bounds = Bounds();
  const bool full = dirty == bounds;
  // A full repaint at a new size or position makes the next mask pass count as a first update
  // again, so the shape is set up for the new bounds.
  if (full && had_One_Full_Update && !(bounds == previous_Full_Update_Bounds)) had_One_Full_Update = false;
  skin::Skin_Rect destination = bounds;
  // 3.
  const bool mini = w->Is_Window_Mini_Bar_Size();
  skin::Skin_Rect default_Rect;
  if (mini) w->Get_Default_Parent_Window_Minibar_Image_Rect(&default_Rect);
  else w->Get_Default_Parent_Window_Large_Image_Rect(&default_Rect);
  const QImage* image = c ? c->Get_Default_Parent_Window_Image(mini) : nullptr;
  const QImage* mask = c ? c->Get_Default_Parent_Window_Mask_Image(mini) : nullptr;
  if (image && image->isNull()) image = nullptr;
  if (mask && mask->isNull()) mask = nullptr;
  auto* editions = app::Controller_Role<app::Controller_Main_Window_Services>();
  // The classic skin cannot be drawn without its image. Other skins carry on, with the size of the
  // default rectangle standing in for the image size.
  if (!image && editions && editions->Is_Skin_Choice_Product_Classic_Tarvel()) {
    app::Controller_Log(std::string("Internal inconsistency : missing ") +
                        (mini ? "default_Parent_Window_Minibar_Image" : "default_Parent_Window_Large_Image"));
    return;
  }
  // 4.
  skin::Skin_Size image_Size = image ? skin::Skin_Size{float(image->width()), float(image->height())} : default_Rect.size();
  if (!(editions && editions->Is_Skin_Choice_Product_Classic_Tarvel()) &&
      !(image_Size == Get_Encompasing_Unscaled_Window_Shape_Size())) {
    float sx = 1, sy = 1;
    if (w->Compute_Window_Size_Scale_Ratio(&sx, &sy)) {
      // The image is placed against the top edge, which in these coordinates means a raised y. At
      // a height of 200 scaled by 1.5 in a view 500 high, h is 300 and y is 200.
      float h = image_Size.height * sy;
      destination = {0, bounds.height - h, image_Size.width * sx, h};
    } else {
      destination = {0, 0, image_Size.width, image_Size.height};
    }
  }
  // 5. The window's shape (and with it the shadow) is set up on the first full update. A paint
  // event starts from a cleared surface (the view is translucent and keeps nothing of the previous
  // paint), so there the mask is drawn on every paint: the art below is drawn atop it.
  const bool shape_Update = !had_One_Full_Update || called_From_Subview;
  if (mask && (shape_Update || painting_Cleared_Surface)) {
    p->save();
    // Source mode overwrites the old pixels, alpha included. With the normal mode a transparent
    // fill would change nothing, and the old shape would show through the mask.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(To_Widget_Rect(dirty), Qt::transparent);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // These factors turn view units into mask pixels, with 1 as the fallback for an empty view.
    // The source y is also flipped: in a view 290 high, a dirty rectangle at y 250 and 40 high
    // starts at mask row 0.
    const float kx = bounds.width > 0 ? mask->width() / bounds.width : 1, ky = bounds.height > 0 ? mask->height() / bounds.height : 1;
    // The part of the mask under the dirty rect (the mask image has y downwards).
    QRectF source(dirty.x * kx, (bounds.height - dirty.y - dirty.height) * ky, dirty.width * kx, dirty.height * ky);
    const QRectF target = To_Widget_Rect(dirty);
    skin::Paint_Without_Thread_Pool(*p, target, [&] { p->drawImage(target, *mask, source); });
    p->restore();
    bool invalidated_Partially = false;
    const skin::Skin_Size size = bounds.size();
    // A partial paint at a size already handled has nothing to update here, so it leaves the
    // shadow count and the flags alone.
    if (shape_Update && !(size == invalidate_Shadow_Cached_Size && !full)) {
      if (!(size == invalidate_Shadow_Cached_Size) || !had_One_Full_Update) {
        ++shadow_Invalidations;
        invalidate_Shadow_Cached_Size = size;
        invalidated_Partially = !full;
      }
      // A partial or background-only paint does not count as the full update, so the mask step
      // stays active until a complete paint has gone through.
      if (!invalidated_Partially && !fast_Background_Only) {
        had_One_Full_Update = true;
        previous_Full_Update_Bounds = bounds;
      }
    }
  }
  // 6.
  const QRectF dirty_Rect = To_Widget_Rect(dirty);
  skin::Paint_Atop_Destination(*p, dirty_Rect, [&] {
    skin::Paint_Without_Thread_Pool(*p, dirty_Rect, [&] { p->fillRect(dirty_Rect, Qt::black); });
  });
  // The quick pass ends with the black base. Hit regions, window art and skin objects are left for
  // a later normal paint.
  if (fast_Background_Only) return;
  // 7a.
  if (recalculate_Hit_Regions_Needed) view_Recalculate_Regions();
  // 7b.
  auto meets = [](const skin::Skin_Rect& a, const skin::Skin_Rect& b) {
    // The comparisons are strict, so rectangles that just touch do not meet: one that ends at x 10
    // and one that starts there give false.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  if (image && meets(dirty, destination)) {
    skin::Skin_Rect d{destination.x - 0.5f, destination.y - 0.5f, destination.width, destination.height};
    const QRectF target = To_Widget_Rect(d);
    skin::Paint_Atop_Destination(*p, target, [&] {
      skin::Paint_Without_Thread_Pool(
          *p, target, [&] { p->drawImage(target, *image, QRectF(-0.5, -0.5, image->width(), image->height())); });
    });
  }
  // 7c.
  Blit_Visible_Skin_Objects_In_Z_Order(dirty, user_Wants_Text_Backgrounds_Revealed);
  // 7d.
  if (panel_Items_States) {
    p->save();
    // Plus mode adds the yellow to the colours already drawn, so the art stays visible under a
    // marked region. The loop uses the total stored when the rectangles were built, which keeps it
    // in step with them.
    p->setCompositionMode(QPainter::CompositionMode_Plus);
    for (std::uint32_t i = 0; i < panel_Items_View_Region_Total; ++i)
      if (panel_Items_States[i] == 1) p->fillRect(To_Widget_Rect(m_Panel_Items_Rect[i]), Qt::yellow);
    p->restore();
  }
}

void Window_Backpanel_View::Set_Redisplay_Needed() {
  // The cached offsets go first, so the repaint that update() schedules works them out afresh.
  Clear_Cached_Item_Offsets();
  update();
  Set_Redisplay_Visible_Panel_Items();
}

bool Window_Backpanel_View::Determine_Item_Within_Visible_Pane(skin::Skin_Item_Protocol& item, bool) {
  auto* d = app::Controller_Drawer();
  Drawer_Manager* manager = d ? d->Get_Dropdown_Drawer_Manager() : nullptr;
  // Without a drawer manager there is no panel to compare with, so each item counts as visible.
  if (!manager) return true;
  if (!dynamic_cast<skin::Bitmap_Skin_Object*>(&item) && !dynamic_cast<skin::Living_NSView_Object*>(&item)) return true;
  // Items that belong to the panel now selected are answered false. Whenever the GPS drawer is not
  // open the name compared is "Apps.Slider", even if no drawer is showing.
  return !item.Determine_Assignable_To_This_View_Panel_Name(
      std::string(manager->Is_GPS_Drawer_Open() ? "GPS.Slider" : "Apps.Slider"));
}

}  // namespace main_window
