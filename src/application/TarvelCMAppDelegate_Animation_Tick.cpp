// TarvelCMAppDelegate: when the animation timer ticks.
//
// The animation tick drives the listed skin items' frames, the connection clock's fast step and
// the end of the slow timer's boost. A tick with none of them due only wakes the process, so
// the timer rests meanwhile: after each tick it is set to the next tick that has work, or to no
// date at all, and the animated items (through the animation list's wake handler) and the
// connection clock's push wake it again. Its ticks stay on the schedule it was made with (its
// first fire plus whole periods of 1/33 s): whatever animates is asked at the same moments as by
// a timer that never rested, and so shows the same frames.

#include <algorithm>
#include <cmath>

#include "application/TarvelCMAppDelegate.h"
#include "skin/Skin_Animation_List.h"

namespace application {

double TarvelCMAppDelegate::Animation_Tick_At_Or_After(double uptime) const {
  const double period = Normal_Interval(0);
  // A time on the schedule counts as on it despite the rounding of its sum (a millionth of a period).
  const double periods = std::max(0.0, std::ceil((uptime - animation_Schedule_Origin) / period - 1e-6));
  return animation_Schedule_Origin + periods * period;
}

std::optional<double> TarvelCMAppDelegate::Animation_Work_From(double uptime) {
  // Before the start has finished and while quitting the tick has nothing to do but is kept as it
  // was.
  if (!primary_Application_Mostly_Initialiazed || !primary_Application_Fully_Initialiazed || app_Quitting_Now ||
      parts.Skin_Items_Could_Animate())
    return uptime;
  std::optional<double> work;
  auto from = [&](double at) {
    const double due = std::max(uptime, at);
    work = work ? std::min(*work, due) : due;
  };
  if (std::optional<double> step = parts.Backpanel_Animation_Next_Step()) from(*step);
  // A boosting slow timer is ended by the first tick after its boost time.
  const Periodic_Timer& slow = timers[1];
  if (slow.in_Speedboost) {
    if (!slow.speedboost_Start) return uptime;
    from(loop.clock().uptime() - loop.now().since(*slow.speedboost_Start) + kSpeedboost_Seconds + 1e-6);
  }
  return work;
}

void TarvelCMAppDelegate::Start_Animation_Schedule() {
  const std::shared_ptr<fnd::Timer>& timer = timers[0].timer;
  if (!timer) return;
  animation_Schedule_Origin = loop.clock().uptime() + timer->fireDate().since(loop.now());
  if (std::shared_ptr<skin::Skin_Animation_List> list = parts.Get_Animation_Timer_Skin_Item_List())
    list->Set_Wake_Handler([this] { Wake_Animation_Timer(); });
}

void TarvelCMAppDelegate::Plan_Next_Animation_Tick() {
  const std::shared_ptr<fnd::Timer>& timer = timers[0].timer;
  if (!timer || !timer->isValid()) return;
  // Called inside the tick: the next tick on the schedule is the first one after now.
  const double now = loop.clock().uptime();
  const double next = Animation_Tick_At_Or_After(now + Normal_Interval(0) / 2);
  const std::optional<double> work = Animation_Work_From(next);
  if (!work) {
    timer->setFireDate(fnd::Date::distantFuture());
    return;
  }
  const double at = Animation_Tick_At_Or_After(*work);
  if (at > next) timer->setFireDate(loop.now().adding(at - now));
}

void TarvelCMAppDelegate::Wake_Animation_Timer() {
  const std::shared_ptr<fnd::Timer>& timer = timers[0].timer;
  if (!timer || !timer->isValid()) return;
  const double now = loop.clock().uptime();
  const std::optional<double> work = Animation_Work_From(now);
  if (!work) return;
  const double at = Animation_Tick_At_Or_After(*work);
  const double planned = loop.clock().uptime() + timer->fireDate().since(loop.now());
  if (at < planned) timer->setFireDate(loop.now().adding(at - now));
}

bool TarvelCMAppDelegate::Get_Animation_Timer_Resting() const {
  const std::shared_ptr<fnd::Timer>& timer = timers[0].timer;
  return timer && timer->isValid() && timer->fireDate() >= fnd::Date::distantFuture();
}

}  // namespace application
