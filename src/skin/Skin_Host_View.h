#pragma once
// What a skin item needs of the view it is attached to: redraw requests, whether the view's window
// has a content view yet, the view's class name (which items a view may take), the hover and
// press bookkeeping of a skinnable view, the widget that holds the items' own views (texts, web
// views, panel place-holders) and the painter of a drawing in progress. The skinnable window view
// implements it; tests use a small fake.
//
// Items keep view coordinates (origin bottom left); a view that holds subviews or paints turns
// them into widget coordinates with its bounds height: y' = height - y - h (To_Widget_Rect).

#include <QRectF>
#include <cstdint>
#include <string>

#include "skin/Skin_Geometry.h"

class QWidget;
class QPainter;

namespace skin {

class Bitmap_Skin_Object;
class Skin_Item_Protocol;

class Skin_Host_View {
 public:
  virtual ~Skin_Host_View() = default;
  // `setNeedsDisplayInRect:`.
  virtual void setNeedsDisplayInRect(const Skin_Rect& rect) = 0;
  // False while the view's window has no content view (items then attach later).
  virtual bool Has_Window_Content_View() const = 0;
  // The view's class name ("Window_Backpanel", "Drawer_Backpanel", ...).
  virtual std::string View_Class_Name() const = 0;
  // A skinnable view: takes `item` out of a hover or press look before a state change
  // (`Negate_Hover_Or_Press_State_Forcefully:new_Item_State:state_Futile:`); sets `futile` when
  // the change is to be dropped. Other views do nothing.
  virtual void Negate_Hover_Or_Press_State_Forcefully(Bitmap_Skin_Object& item, std::uint32_t new_Item_State,
                                                      bool* state_Futile) = 0;
  // `Is_Visible_Image_In_Panel:`: a bitmap that is neither invisible, persistently hidden from
  // drawing nor hidden from drawing (defined with the bitmap items).
  virtual bool Is_Visible_Image_In_Panel(Bitmap_Skin_Object& item);
  // `Determine_Item_Within_Visible_Pane:is_From_Update_Event:`: whether the view takes the item
  // now (for drawing or hit tests); the base takes every item.
  virtual bool Determine_Item_Within_Visible_Pane(Skin_Item_Protocol& item, bool is_From_Update_Event) = 0;
  // The widget the items' own views become children of; nullptr for a view without widgets.
  virtual QWidget* Subview_Container() = 0;
  // `lockFocusIfCanDraw`: the painter of the drawing in progress (widget coordinates), nullptr
  // while the view is not drawing.
  virtual QPainter* Drawing_Painter() = 0;
  // The height of the view's bounds (turns view coordinates into widget coordinates).
  virtual float Bounds_Height() const = 0;

  // A rect of view coordinates in widget coordinates of this view.
  QRectF To_Widget_Rect(const Skin_Rect& r) const {
    return QRectF(r.x, double(Bounds_Height()) - r.y - r.height, r.width, r.height);
  }
};

}  // namespace skin
