#pragma once
// Skin_Animation_List: the controller's list of animated skin items (animated images and scrolling
// texts) and its animation timer. Items enter themselves when they become able to animate and
// leave when they are released. Every 1/33 s (in the default and the modal-panel run-loop modes)
// the timer asks each listed item whether its next frame is due
// (`Mark_For_Animation_Update_If_In_Active_View`); an item whose frame is due asks its view for a
// redraw of its own rect, and when any item did, the timer has the window redraw what was marked.
// The frames themselves advance while the view draws, so items that are not drawn cost nothing.
//
// The timer's owner need not tick while no listed item can show a next frame: it asks
// `Any_Could_Animate` and sets a wake handler, which the list calls when an item enters it and
// which whoever draws or arms something animated calls through `Wake` (the skinnable view after
// each paint that showed an item able to animate, the main window when its connection clock is
// pushed).
//
// Main thread only. The list does not own its items.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace fnd {
class RunLoop;
class Timer;
}  // namespace fnd

namespace skin {

// What the animation timer asks of a listed item.
class Skin_Animated_Item {
 public:
  virtual ~Skin_Animated_Item() = default;
  // True when the item asked its view to redraw it.
  virtual bool Mark_For_Animation_Update_If_In_Active_View() = 0;
  // True while time alone can make a next frame of the item due: it is attached to a view, shown
  // and allowed to animate (what `Mark_For_Animation_Update_If_In_Active_View` checks before it
  // looks at the time).
  virtual bool Could_Animate_In_Active_View() const = 0;
};

class Skin_Animation_List {
 public:
  // The animation timer's period: 1/33 s.
  static constexpr double kAnimation_Interval = 1.0 / 33.0;

  Skin_Animation_List() = default;
  ~Skin_Animation_List();
  Skin_Animation_List(const Skin_Animation_List&) = delete;
  Skin_Animation_List& operator=(const Skin_Animation_List&) = delete;

  // Appends an item (an item already listed is not added twice).
  void Append(Skin_Animated_Item* item);
  void Remove(Skin_Animated_Item* item);
  bool Contains(const Skin_Animated_Item* item) const;
  std::size_t Count() const { return items.size(); }

  // One tick: asks every listed item; true when any asked for a redraw.
  bool Mark_All_For_Animation_Update();
  // Whether any listed item could show a next frame as time passes.
  bool Any_Could_Animate() const;

  // The handler that restarts the ticks (nullptr: none); `Wake` calls it, also from `Append`.
  void Set_Wake_Handler(std::function<void()> handler);
  void Wake();
  // Wakes the ticks when a listed item could animate (after a paint).
  void Wake_If_Any_Could_Animate();

  // Starts the repeating timer on `loop`: each tick, while `ready` answers true (the application
  // is fully started and not quitting; no `ready` counts as true), marks the items and, when any
  // asked for a redraw, calls `redraw` (the window's `displayIfNeeded`).
  void Start_Animation_Timer(fnd::RunLoop& loop, std::function<bool()> ready, std::function<void()> redraw);
  void Stop_Animation_Timer();
  bool Is_Animation_Timer_Running() const;

 private:
  std::vector<Skin_Animated_Item*> items;
  std::shared_ptr<fnd::Timer> timer;
  std::function<void()> wake_Handler;
};

}  // namespace skin
