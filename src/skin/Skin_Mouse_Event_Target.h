#pragma once
// Skin_Mouse_Event_Target: what an image item's target answers when the item has a target but no
// action: the skinnable view passes it the raw mouse events of the item (a press, a release, and
// the mouse leaving the item when the entry was made by an event passed straight to the item).
// The event is nullptr when the view had none to pass.

namespace skin {

struct Skin_Mouse_Event;

class Skin_Mouse_Event_Target {
 public:
  virtual ~Skin_Mouse_Event_Target() = default;
  virtual void mouseDown(const Skin_Mouse_Event* event) = 0;
  virtual void mouseUp(const Skin_Mouse_Event* event) = 0;
  virtual void mouseExited(const Skin_Mouse_Event* event) = 0;
};

}  // namespace skin
