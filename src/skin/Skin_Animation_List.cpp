/*
 * Drives skin animation from one repeating timer over a list of borrowed item pointers. Each tick
 * asks the items to mark themselves and triggers a single redraw if any did. Since the list keeps
 * raw pointers, an item must be removed before it is destroyed.
 */
#include "skin/Skin_Animation_List.h"

#include <algorithm>

#include "foundation/RunLoop.h"

namespace skin {

// The timer's callback captures this, so it must be stopped before the list goes away.
Skin_Animation_List::~Skin_Animation_List() { Stop_Animation_Timer(); }

void Skin_Animation_List::Append(Skin_Animated_Item* item) {
  if (!item || Contains(item)) return;
  items.push_back(item);
  Wake();
}

void Skin_Animation_List::Remove(Skin_Animated_Item* item) {
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

bool Skin_Animation_List::Contains(const Skin_Animated_Item* item) const {
  return std::find(items.begin(), items.end(), item) != items.end();
}

bool Skin_Animation_List::Mark_All_For_Animation_Update() {
  bool any = false;
  // An item may leave the list while it is asked: walk a copy and skip items that left.
  const std::vector<Skin_Animated_Item*> snapshot = items;
  // Does not stop at the first true, because each item marks its own area as it is asked. Items
  // added meanwhile wait for the next tick.
  for (Skin_Animated_Item* item : snapshot)
    if (Contains(item) && item->Mark_For_Animation_Update_If_In_Active_View()) any = true;
  return any;
}

bool Skin_Animation_List::Any_Could_Animate() const {
  for (const Skin_Animated_Item* item : items)
    if (item->Could_Animate_In_Active_View()) return true;
  return false;
}

void Skin_Animation_List::Set_Wake_Handler(std::function<void()> handler) { wake_Handler = std::move(handler); }

void Skin_Animation_List::Wake() {
  if (wake_Handler) wake_Handler();
}

void Skin_Animation_List::Wake_If_Any_Could_Animate() {
  if (wake_Handler && Any_Could_Animate()) wake_Handler();
}

void Skin_Animation_List::Start_Animation_Timer(fnd::RunLoop& loop, std::function<bool()> ready,
                                                std::function<void()> redraw) {
  // Ends an earlier timer first, so a second start does not double the ticks.
  Stop_Animation_Timer();
  timer = loop.scheduleTimer(
      kAnimation_Interval, true,
      [this, ready = std::move(ready), redraw = std::move(redraw)](fnd::Timer&) {
        // A tick that is not ready is skipped; the timer keeps running.
        if (ready && !ready()) return;
        if (Mark_All_For_Animation_Update() && redraw) redraw();
      },
      fnd::ModeSet::DefaultAndModal());
}

void Skin_Animation_List::Stop_Animation_Timer() {
  if (timer) timer->invalidate();
  timer.reset();
}

bool Skin_Animation_List::Is_Animation_Timer_Running() const { return timer && timer->isValid(); }

}  // namespace skin
