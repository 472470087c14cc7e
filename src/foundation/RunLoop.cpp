/*
 * Serves one thread's posted calls, timers and watched descriptors, each only in the modes it was
 * added for. The work meets in iterate(): it runs posts, fires due timers, matches the epoll set
 * to the mode, waits, then calls ready sources. runMode and runModeUntil repeat it; passNow and
 * driverPass make one pass without blocking. Other threads change the tables under mu_ and end a
 * wait through an eventfd, while a timerfd ends it at the next timer's deadline. User callbacks
 * run with mu_ released, so they may call back into the loop, even to run it nested.
 */
#include "foundation/RunLoop.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace fnd {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kWakeId = 0;
// Epoll events carry one of these two ids or a source's id, so a source must never be given 0 or
// 1.
constexpr std::uint64_t kTimerId = 1;
// In seconds. fireDueTimers divides by the interval when it steps a late timer along, so a
// repeating timer cannot have 0.
constexpr double kMinRepeatInterval = 0.0001;

// Asks the kernel once per thread and keeps the answer. On Linux the main thread's id equals
// getpid(), which main() and currentShared() rely on.
int currentTid() {
  thread_local int tid = int(::syscall(SYS_gettid));
  return tid;
}

// Gives each mode name a small id, which is its position in names. Nothing is ever removed, so an
// id keeps its meaning for the life of the process.
struct ModeRegistry {
  std::mutex mu;
  std::deque<std::string> names;
  std::unordered_map<std::string, int> ids;
  ModeRegistry() {
    // The order fixes the ids: these four get 0 to 3 before any lookup can add a name, and the
    // next new name gets 4.
    for (const char* n : {"kCFRunLoopDefaultMode", "NSModalPanelRunLoopMode", "NSEventTrackingRunLoopMode",
                          "kCFRunLoopCommonModes"}) {
      ids.emplace(n, int(names.size()));
      names.emplace_back(n);
    }
  }
};

// Allocated once and never freed, so mode names can still be looked up while static objects are
// being destroyed at exit.
ModeRegistry& modeRegistry() {
  static ModeRegistry* r = new ModeRegistry;
  return *r;
}

// Guards reporter(). It is held only to copy or replace the function, not while the function runs.
std::mutex& reporterMutex() {
  static std::mutex mu;
  return mu;
}

RunLoop::ExceptionReporter& reporter() {
  static RunLoop::ExceptionReporter r;
  return r;
}

// Holds the loop of a thread other than the main one. The reference goes when the thread ends; the
// loop lives on only if someone else holds it.
std::shared_ptr<RunLoop>& threadLoop() {
  thread_local std::shared_ptr<RunLoop> loop;
  return loop;
}

}  // namespace

// ----------------------------------------------------------------------------------------- Mode

Mode::Mode(std::string_view name) {
  if (name.empty()) return;
  auto& r = modeRegistry();
  std::lock_guard lock(r.mu);
  auto it = r.ids.find(std::string(name));
  if (it != r.ids.end()) {
    id_ = it->second;
    return;
  }
  // An id is also a bit position in the 64-bit mode sets that modeMatches shifts, so the number of
  // modes has to be capped.
  if (r.names.size() >= size_t(kMaxModes)) throw std::length_error("too many run-loop modes");
  id_ = int(r.names.size());
  r.names.emplace_back(name);
  r.ids.emplace(std::string(name), id_);
}

const std::string& Mode::name() const {
  static const std::string none;
  if (id_ < 0) return none;
  auto& r = modeRegistry();
  std::lock_guard lock(r.mu);
  // The reference stays good after the lock is released: a deque does not move its elements on
  // push_back, and names are not erased.
  return r.names[size_t(id_)];
}

// ---------------------------------------------------------------------------------------- Timer

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Callback callback, std::any userInfo) {
  std::shared_ptr<Timer> t(new Timer);
  if (!(interval > 0)) interval = 0;  // NaN and negative intervals count as 0
  // A repeating timer made with 0 gets 0.0001 s, while a one-shot timer keeps 0 and is due at
  // once.
  if (repeats && interval < kMinRepeatInterval) interval = kMinRepeatInterval;
  t->interval_ = interval;
  t->repeats_ = repeats;
  t->callback_ = std::move(callback);
  t->userInfo_ = std::move(userInfo);
  return t;
}

std::shared_ptr<Timer> Timer::make(Date fireDate, double interval, bool repeats, Callback callback,
                                   std::any userInfo) {
  // The date stays a wall-clock date until addTimer converts it with the loop's clock. It decides
  // the first firing only; later ones step by the interval.
  auto t = make(interval, repeats, std::move(callback), std::move(userInfo));
  t->hasExplicitDate_ = true;
  t->explicitDate_ = fireDate;
  return t;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback, ModeSet modes,
                                        std::any userInfo) {
  return RunLoop::current().scheduleTimer(interval, repeats, std::move(callback), modes, std::move(userInfo));
}

Timer::~Timer() = default;

void Timer::invalidate() {
  // A timer on a loop is ended under that loop's mutex. One that is on no loop has no lock to take
  // and is changed directly.
  RunLoop* l = loop_.load();
  if (l) {
    l->invalidateTimer(*this);
  } else if (valid_) {
    valid_ = false;
    callback_ = nullptr;
  }
}

bool Timer::isValid() const {
  RunLoop* l = loop_.load();
  if (!l) return valid_;
  std::lock_guard lock(l->mu_);
  return valid_;
}

Date Timer::fireDate() const {
  RunLoop* l = loop_.load();
  // Off a loop and without an explicit date there is no schedule yet, so the answer moves along
  // with the present time.
  if (!l) return hasExplicitDate_ ? explicitDate_ : Date::now().adding(interval_);
  std::lock_guard lock(l->mu_);
  const Clock& c = *l->clock_;
  // key_.at is on the uptime scale, so only its distance from now is carried over: with key_.at
  // 130 and uptime 100 the result is 30 seconds from now.
  return c.now().adding(key_.at - c.uptime());
}

void Timer::setFireDate(Date date) {
  RunLoop* l = loop_.load();
  if (l) {
    l->setTimerFire(*this, date);
  } else if (valid_) {
    hasExplicitDate_ = true;
    explicitDate_ = date;
  }
}

// A one-shot timer reports 0, although interval_ still holds the delay it was made with.
double Timer::timeInterval() const { return repeats_ ? interval_ : 0.0; }

void Timer::setTolerance(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  RunLoop* l = loop_.load();
  if (!l) {
    tolerance_ = seconds;
    return;
  }
  std::lock_guard lock(l->mu_);
  tolerance_ = seconds;
  // The key leaves the tolerance out, so the timer keeps its place in the table and only the
  // wake-up may have to come earlier.
  if (inSet_) l->timerChangedLocked(key_.at + tolerance_);
}

double Timer::tolerance() const {
  RunLoop* l = loop_.load();
  if (!l) return tolerance_;
  std::lock_guard lock(l->mu_);
  return tolerance_;
}

// Calls the callback at once on the calling thread, whatever the fire date. A repeating timer
// keeps its schedule; a one-shot timer is invalidated afterwards.
void Timer::fire() {
  // Keeps the timer alive if its callback drops the last other reference.
  auto self = shared_from_this();
  RunLoop* l = loop_.load();
  {
    std::unique_lock<std::mutex> lock;
    if (l) lock = std::unique_lock(l->mu_);
    if (!valid_) return;
    // While this is above 0 the loop does not pick the timer in a nested pass, and invalidateTimer
    // leaves the running callback in place.
    ++firing_;
  }
  try {
    callback_(*this);
  } catch (const std::exception& e) {
    RunLoop::report("timer", e.what());
  } catch (...) {
    RunLoop::report("timer", "unknown exception");
  }
  {
    std::unique_lock<std::mutex> lock;
    if (l) lock = std::unique_lock(l->mu_);
    --firing_;
  }
  if (!repeats_) invalidate();
}

// ------------------------------------------------------------------------------------- FdSource

void FdSource::invalidate() {
  // The loop's destructor clears loop_, so a source that outlives its loop can still be asked to
  // invalidate itself.
  if (loop_) loop_->invalidateSource(*this);
}

bool FdSource::isValid() const {
  if (!loop_) return false;
  std::lock_guard lock(loop_->mu_);
  return valid_;
}

// -------------------------------------------------------------------------------------- RunLoop

RunLoop::RunLoop(std::shared_ptr<Clock> clock) { init(std::move(clock), currentTid()); }

// Names the owner explicitly, so main() can be called first from another thread and still belong
// to the main thread.
RunLoop::RunLoop(std::shared_ptr<Clock> clock, int ownerTid, OwnerTag) { init(std::move(clock), ownerTid); }

void RunLoop::init(std::shared_ptr<Clock> clock, int ownerTid) {
  clock_ = clock ? std::move(clock) : Clock::real();
  ownerTid_ = ownerTid;
  commonBits_ = ModeSet{Mode::Default(), Mode::ModalPanel(), Mode::EventTracking()}.bits();
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  // Non-blocking, so that draining it when nothing was written returns at once instead of hanging
  // the pass.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // armLocked sets this to absolute uptime values, so the uptime of a clock that is not manual
  // must count CLOCK_MONOTONIC seconds.
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (epollFd_ < 0 || wakeFd_ < 0 || timerFd_ < 0)
    throw std::runtime_error(std::string("run loop: cannot create its descriptors: ") + std::strerror(errno));
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeId;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  ev.data.u64 = kTimerId;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, timerFd_, &ev);
  clock_->attach(*this);
}

RunLoop::~RunLoop() {
  clock_->detach(*this);
  std::map<Timer::Key, std::shared_ptr<Timer>> timers;
  std::map<std::uint64_t, std::shared_ptr<FdSource>> sources;
  {
    std::lock_guard lock(mu_);
    // Timers and sources may be held elsewhere and outlive the loop. They are marked invalid and
    // lose their pointer to it, so later calls on them do not reach a dead object.
    for (auto& [k, t] : timers_) {
      t->valid_ = false;
      t->inSet_ = false;
      t->loop_ = nullptr;
    }
    for (auto& [id, s] : sources_) {
      s->valid_ = false;
      s->loop_ = nullptr;
    }
    timers.swap(timers_);
    sources.swap(sources_);
  }
  // Dropping a callback destroys what it captured, which may run code of its own, so it waits
  // until mu_ is released.
  for (auto& [k, t] : timers) t->callback_ = nullptr;
  for (auto& [id, s] : sources) s->callback_ = nullptr;
  ::close(epollFd_);
  ::close(wakeFd_);
  ::close(timerFd_);
}

RunLoop& RunLoop::main() {
  // Never deleted, so static destructors can still use it. The process id serves as owner because
  // it is the main thread's id.
  static RunLoop* loop = new RunLoop(nullptr, int(::getpid()), OwnerTag{});
  return *loop;
}

RunLoop& RunLoop::current() { return *currentShared(); }

std::shared_ptr<RunLoop> RunLoop::currentShared() {
  // The deleter does nothing because main() is not owned by its callers.
  if (currentTid() == int(::getpid())) return std::shared_ptr<RunLoop>(&main(), [](RunLoop*) {});
  auto& l = threadLoop();
  if (!l) l = std::make_shared<RunLoop>(nullptr);
  return l;
}

bool RunLoop::isOwnerThread() const { return currentTid() == ownerTid_; }

bool RunLoop::setClock(std::shared_ptr<Clock> clock) {
  if (!clock) clock = Clock::real();
  {
    std::lock_guard lock(mu_);
    // Timer keys are uptimes of the current clock and would mean other moments on a new one, so
    // the change is refused while the table holds a timer.
    if (!timers_.empty()) return false;
  }
  clock_->detach(*this);
  clock_ = std::move(clock);
  clock_->attach(*this);
  return true;
}

void RunLoop::setExceptionReporter(ExceptionReporter r) {
  std::lock_guard lock(reporterMutex());
  reporter() = std::move(r);
}

void RunLoop::report(const char* where, const char* what) {
  ExceptionReporter r;
  {
    std::lock_guard lock(reporterMutex());
    // Working on a copy leaves the mutex free, so a reporter may itself call setExceptionReporter
    // without deadlock.
    r = reporter();
  }
  std::string text = std::string("An uncaught exception was ignored in a run-loop ") + where + ": " + what;
  if (r) {
    // An exception from the reporter is dropped, or it would leave the catch handler that called
    // report() and break off the pass.
    try {
      r(text);
    } catch (...) {
    }
  } else {
    std::fprintf(stderr, "*** %s\n", text.c_str());
  }
}

// An item matches a mode it names itself, or, if it names Common, a mode in commonBits_. If Common
// is bit 3, an item with bits 8 matches mode 5 only once bit 5 is in commonBits_. Callers hold
// mu_, since addCommonMode can change those bits.
bool RunLoop::modeMatches(std::uint64_t bits, Mode mode) const {
  if (mode.isNull()) return false;
  if ((bits >> mode.id()) & 1) return true;
  return ((bits >> Mode::Common().id()) & 1) && ((commonBits_ >> mode.id()) & 1);
}

void RunLoop::addCommonMode(Mode mode) {
  if (mode.isNull() || mode == Mode::Common()) return;
  std::lock_guard lock(mu_);
  commonBits_ |= std::uint64_t(1) << mode.id();
  // Sources that name Common may now match more modes. Without a new generation, syncPollLocked
  // would take the epoll set for up to date.
  ++sourcesGen_;
}

bool RunLoop::isCommonMode(Mode mode) const {
  if (mode.isNull()) return false;
  std::lock_guard lock(mu_);
  return (commonBits_ >> mode.id()) & 1;
}

void RunLoop::pushFrame(Mode mode, bool isRun) {
  // The modal depth and the driver's token are noted at the start, so currentMode can tell later
  // whether something modal has begun or ended since.
  modeStack_.push_back(Frame{mode, isRun, modalDepth_, driver_ ? driver_->modalToken() : 0});
}

Mode RunLoop::currentMode() const {
  const Frame* run = nullptr;
  // Frames of single passes are skipped, so a driver's pass made inside a runMode does not hide
  // the mode of that run.
  for (auto it = modeStack_.rbegin(); it != modeStack_.rend(); ++it)
    if (it->isRun) {
      run = &*it;
      break;
    }
  if (driver_) {
    // The innermost runMode decides unless a modal run began above it since.
    if (run && run->modalDepth == modalDepth_ && run->modalToken == driver_->modalToken()) return run->mode;
    // If a dialog opens during a default-mode run, the token no longer matches the frame's and the
    // driver names the mode instead.
    return driver_->idleMode();
  }
  if (run) return run->mode;
  if (!modeStack_.empty()) return modeStack_.back().mode;
  return Mode();
}

Mode RunLoop::effectiveMode() const {
  Mode m = currentMode();
  return m.isNull() ? Mode::Default() : m;
}

bool RunLoop::isRunning() const { return !modeStack_.empty() || driver_ != nullptr; }

void RunLoop::setDriver(RunLoopDriver* driver) { driver_ = driver; }

// Turns a wall-clock date into the uptime scale of timer keys and run limits: at uptime 100, a
// date 5 seconds ahead becomes 105. The conversion is made once, so a later change of the wall
// clock does not move a timer already in the table.
double RunLoop::toUptime(Date date) const {
  // A timer at infinity stays in the table but is never due and is never chosen as the next
  // deadline.
  if (date >= Date::distantFuture()) return kInf;
  // A date that is no moment at all (NaN) counts as long past, as distantPast does: a timer set
  // to it is due at once and a run until it makes one pass. It must never reach the ordered
  // timer table, which NaN would corrupt.
  if (date <= Date::distantPast() || std::isnan(date.sinceReference())) return -kInf;
  return clock_->uptime() + date.since(clock_->now());
}

size_t RunLoop::timerCount() const {
  std::lock_guard lock(mu_);
  return timers_.size();
}

size_t RunLoop::pendingPostCount() const {
  std::lock_guard lock(mu_);
  return posts_.size();
}

// ---- timers

void RunLoop::insertTimerLocked(Timer& t, double at) {
  // Each insertion takes a new sequence number, so a timer put back at the same date still gets a
  // new key.
  t.key_ = Timer::Key{at, ++timerSeq_};
  timers_.emplace(t.key_, t.shared_from_this());
  t.inSet_ = true;
  timerChangedLocked(at + t.tolerance_);
}

void RunLoop::eraseTimerLocked(Timer& t) {
  if (!t.inSet_) return;
  t.inSet_ = false;
  timers_.erase(t.key_);
}

// Brings the wake-up forward if needed. Armed for 50, a change to 40 re-arms, while 60 leaves it
// alone: the cost is at most one early wake-up, and a later pass arms the right time. A negative
// armedAt_ means nothing is armed.
void RunLoop::timerChangedLocked(double at) {
  if (clock_->isManual()) {
    // A manual clock has no kernel timer to bring forward, so a change from another thread has to
    // end the wait itself. The owner sees its own change on its next pass.
    if (!isOwnerThread()) requestWake();
    return;
  }
  if (armedAt_ < 0 || at < armedAt_) armLocked(at);
}

void RunLoop::armLocked(double at) {
  if (clock_->isManual()) return;
  itimerspec spec{};
  // Beyond what a time_t of the monotonic clock holds the timer is as good as never due.
  if (at == kInf || std::isnan(at) || at > 1e15) {
    if (armedAt_ < 0) return;
    // The spec is still all zero, which turns the timerfd off.
    armedAt_ = -1;
  } else {
    // A moment already past, minus infinity included, becomes a tiny positive time, because zero
    // would disarm the timer instead of firing it.
    if (at <= 0) at = 1e-9;
    // Saves the system call. iterate resets armedAt_ when the timerfd has fired, so the same
    // moment can be armed again after that.
    if (at == armedAt_) return;
    armedAt_ = at;
    double whole = std::floor(at);
    spec.it_value.tv_sec = time_t(whole);
    // For example, 12.25 becomes 12 seconds and 250000000 nanoseconds.
    spec.it_value.tv_nsec = long((at - whole) * 1e9);
    // The fraction is cut off, not rounded, so a very small time could end up as zero and disarm
    // the timer.
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

bool RunLoop::addTimer(const std::shared_ptr<Timer>& timer, ModeSet modes) {
  if (!timer) return false;
  std::lock_guard lock(mu_);
  if (!timer->valid_) return false;
  RunLoop* cur = timer->loop_.load();
  // A timer belongs to one loop at a time. Adding it again to the same loop only widens its modes
  // and leaves its fire date alone.
  if (cur && cur != this) return false;
  timer->modes_.add(modes);
  if (!cur) {
    timer->loop_ = this;
    // Without an explicit date the interval counts from this moment, not from when the timer was
    // made.
    double at = timer->hasExplicitDate_ ? toUptime(timer->explicitDate_) : clock_->uptime() + timer->interval_;
    insertTimerLocked(*timer, at);
  } else if (timer->inSet_) {
    timerChangedLocked(timer->key_.at + timer->tolerance_);
  }
  return true;
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Callback callback, ModeSet modes,
                                              std::any userInfo) {
  auto t = Timer::make(interval, repeats, std::move(callback), std::move(userInfo));
  addTimer(t, modes);
  return t;
}

std::shared_ptr<Timer> RunLoop::performAfterDelay(double delay, std::function<void()> fn, ModeSet modes) {
  // The call is an ordinary one-shot timer, so invalidating the returned timer cancels it.
  return scheduleTimer(delay, false, [fn = std::move(fn)](Timer&) { fn(); }, modes);
}

void RunLoop::invalidateTimer(Timer& t) {
  // Erasing the table entry may drop the last reference, and the timer is still used after that.
  auto self = t.shared_from_this();
  // Declared outside the locked block, so the callback and its captures are destroyed after mu_ is
  // released.
  Timer::Callback dead;
  {
    std::lock_guard lock(mu_);
    if (!t.valid_ || t.loop_.load() != this) return;
    t.valid_ = false;
    eraseTimerLocked(t);
    t.loop_ = nullptr;
    // A callback that is running must not be destroyed under itself. When it invalidates its own
    // timer during a pass, fireDueTimers releases it afterwards.
    if (t.firing_ == 0) dead = std::move(t.callback_);
  }
}

void RunLoop::setTimerFire(Timer& t, Date date) {
  auto self = t.shared_from_this();
  std::lock_guard lock(mu_);
  if (!t.valid_ || t.loop_.load() != this) return;
  eraseTimerLocked(t);
  // Tells fireDueTimers that the callback chose a new date itself: the date is then not stepped on
  // by the interval, and a one-shot timer lives on to fire again.
  ++t.generation_;
  insertTimerLocked(t, toUptime(date));
}

double RunLoop::nextTimerLocked(Mode mode) const {
  // The earliest fire date plus tolerance; the timers come in fire-date order, so none after the
  // first fire date at or beyond the best found can be earlier.
  double best = kInf;
  // With A at 10 and tolerance 5, B at 12 and C at 13, both without, the best goes from 15 to 12
  // and the search stops at C. Timers being fired are left out, as a nested pass could not fire
  // them.
  for (const auto& [k, t] : timers_) {
    if (k.at >= best) break;
    if (t->firing_ == 0 && modeMatches(t->modes_.bits(), mode)) best = std::min(best, k.at + t->tolerance_);
  }
  return best;
}

int RunLoop::fireDueTimers(Mode mode) {
  const double now = clock_->uptime();
  int fired = 0;
  std::vector<std::pair<std::shared_ptr<Timer>, Timer::Key>> due;
  {
    std::lock_guard lock(mu_);
    // A pass fires its due timers once one of them has reached its fire date plus tolerance: then
    // the others whose fire date has come go along in the same wake-up.
    bool deadline_Reached = false;
    // At now = 10, A at 9 with tolerance 3 could wait until 12. If B is due at 10 without
    // tolerance, both fire in this pass; without B, neither does.
    for (auto it = timers_.begin(); it != timers_.end() && it->first.at <= now; ++it) {
      const Timer& t = *it->second;
      if (t.firing_ == 0 && modeMatches(t.modes_.bits(), mode)) {
        due.emplace_back(it->second, it->first);
        if (it->first.at + t.tolerance_ <= now) deadline_Reached = true;
      }
    }
    if (!deadline_Reached) due.clear();
  }
  for (auto& [t, key] : due) {
    std::uint64_t generation;
    {
      std::lock_guard lock(mu_);
      // The list was taken before any callback ran. An earlier callback, or a nested run inside
      // it, may have invalidated, re-dated or already fired this timer, and then its key or state
      // no longer fits.
      if (!t->valid_ || t->loop_.load() != this || !t->inSet_ || !(t->key_ == key) || t->firing_) continue;
      ++t->firing_;
      generation = t->generation_;
    }
    ++fired;
    try {
      t->callback_(*t);
    } catch (const std::exception& e) {
      report("timer", e.what());
    } catch (...) {
      report("timer", "unknown exception");
    }
    Timer::Callback dead;
    {
      std::lock_guard lock(mu_);
      --t->firing_;
      if (t->valid_ && t->loop_.load() == this && t->generation_ == generation) {
        if (t->repeats_) {
          const double now2 = clock_->uptime();
          const double iv = t->interval_;
          double next = key.at + iv;
          if (next <= now2) {
            // Steps from the old date, so the rhythm is kept and missed firings are skipped, not
            // made up. With date 10, interval 2 and time 15.5, the next is 10 + (2 + 1) * 2 = 16.
            next = key.at + (std::floor((now2 - key.at) / iv) + 1) * iv;
            // A fire date set to distantPast leaves no schedule to step along (the sum above is
            // NaN): the timer goes on one interval from now.
            if (!(next > now2)) next = now2 + iv;
          }
          eraseTimerLocked(*t);
          insertTimerLocked(*t, next);
        } else {
          t->valid_ = false;
          eraseTimerLocked(*t);
          t->loop_ = nullptr;
        }
      }
      // Covers both a finished one-shot timer and one invalidated by its own callback. The
      // function is destroyed after the lock is released.
      if (!t->valid_ && t->firing_ == 0) dead = std::move(t->callback_);
    }
  }
  return fired;
}

// ---- posts

void RunLoop::requestWake() {
  // Only the first request since the last drain writes to the eventfd; later ones find the flag
  // set, as the pending signal serves them too.
  if (!wakePending_.exchange(true)) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }
}

void RunLoop::drainWake() {
  std::uint64_t v;
  [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
}

void RunLoop::post(std::function<void()> fn, ModeSet modes) {
  if (!fn) return;
  {
    std::lock_guard lock(mu_);
    posts_.push_back(PostItem{std::move(fn), modes.bits()});
  }
  // Signalled after the item is queued, so the pass that takes the signal finds the item.
  requestWake();
}

// Blocks without a time limit until the owner has run `fn`, so the loop must come to make a pass
// in a mode that matches `modes`.
void RunLoop::postAndWait(std::function<void()> fn, ModeSet modes) {
  if (!fn) return;
  // The owner would wait for itself, so it calls `fn` directly. An exception then reaches the
  // caller, while a posted one goes to report().
  if (isOwnerThread()) {
    fn();
    return;
  }
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared with the posted call, because the waiter may return while the signalling side is still
  // releasing the mutex.
  auto done = std::make_shared<Done>();
  post(
      [fn = std::move(fn), done] {
        // Signals from a destructor, so the waiting thread is released even when `fn` throws.
        struct Signal {
          Done& d;
          ~Signal() {
            std::lock_guard lock(d.mu);
            d.done = true;
            d.cv.notify_all();
          }
        } signal{*done};
        fn();
      },
      modes);
  std::unique_lock lock(done->mu);
  done->cv.wait(lock, [&] { return done->done; });
}

bool RunLoop::hasRunnablePostsLocked(Mode mode) const {
  for (const auto& p : posts_)
    if (modeMatches(p.modes, mode)) return true;
  return false;
}

int RunLoop::runPosts(Mode mode) {
  size_t budget;
  {
    std::lock_guard lock(mu_);
    // Limits the pass to as many calls as were queued at its start, so a call that keeps posting
    // itself cannot hold timers and sources off.
    budget = posts_.size();
  }
  int handled = 0;
  while (budget-- > 0) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mu_);
      // Searches from the front each time, because the queue may have changed while the last call
      // ran unlocked. Matching calls run in posting order; the others keep their places.
      auto it = posts_.begin();
      while (it != posts_.end() && !modeMatches(it->modes, mode)) ++it;
      if (it == posts_.end()) break;
      fn = std::move(it->fn);
      posts_.erase(it);
    }
    try {
      fn();
    } catch (const std::exception& e) {
      report("posted call", e.what());
    } catch (...) {
      report("posted call", "unknown exception");
    }
    ++handled;
    ++handledCount_;
  }
  return handled;
}

// ---- sources

std::shared_ptr<FdSource> RunLoop::addFdSource(int fd, unsigned events, FdSource::Callback callback, ModeSet modes,
                                               Status* error) {
  auto fail = [&](std::string m, int e) -> std::shared_ptr<FdSource> {
    if (error) *error = Status::failure(std::move(m), e);
    return nullptr;
  };
  if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) return fail("run loop: not an open descriptor", EBADF);
  if (!callback) return fail("run loop: a source needs a callback", EINVAL);
  auto s = std::make_shared<FdSource>();
  std::lock_guard lock(mu_);
  // Epoll takes a descriptor only once per set, so a second source for the same number is refused.
  if (sourceByFd_.count(fd)) return fail("run loop: descriptor already watched", EEXIST);
  s->loop_ = this;
  s->id_ = ++sourceSeq_;
  s->fd_ = fd;
  s->events_ = events ? events : FdSource::Readable;
  s->modes_ = modes;
  s->callback_ = std::move(callback);
  sources_.emplace(s->id_, s);
  sourceByFd_.emplace(fd, s->id_);
  ++sourcesGen_;
  // Puts the source into the epoll set at once, so a wait already under way, on this thread or in
  // the driver, can wake for it.
  if (!lastSynced_.isNull()) syncPollLocked(lastSynced_);
  if (error) *error = Status::success();
  return s;
}

void RunLoop::invalidateSource(FdSource& s) {
  // These two outlive the lock: the callback, and perhaps the source itself, are destroyed only
  // after mu_ is released.
  FdSource::Callback dead;
  std::shared_ptr<FdSource> keep;
  std::lock_guard lock(mu_);
  if (!s.valid_) return;
  s.valid_ = false;
  if (s.inPoll_) {
    // Epoll finds the entry by descriptor number, so a source should be invalidated before its
    // descriptor is closed.
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, s.fd_, nullptr);
    s.inPoll_ = false;
    if (activeSources_ > 0) --activeSources_;
  }
  auto it = sources_.find(s.id_);
  if (it != sources_.end()) {
    keep = it->second;
    sources_.erase(it);
  }
  sourceByFd_.erase(s.fd_);
  ++sourcesGen_;
  // If the callback is running, iterate releases it when it returns.
  if (s.busy_ == 0) dead = std::move(s.callback_);
}

void RunLoop::syncPollLocked(Mode mode) {
  // Each change to the sources or the common modes raises sourcesGen_, so an unchanged mode and
  // generation mean the set is current.
  if (syncedMode_ == mode.id() && syncedGen_ == sourcesGen_) return;
  size_t active = 0;
  for (auto& [id, s] : sources_) {
    bool want = s->valid_ && modeMatches(s->modes_.bits(), mode);
    if (want && !s->inPoll_) {
      epoll_event ev{};
      if (s->events_ & FdSource::Readable) ev.events |= EPOLLIN;
      if (s->events_ & FdSource::Writable) ev.events |= EPOLLOUT;
      ev.data.u64 = id;
      if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, s->fd_, &ev) == 0) s->inPoll_ = true;
    } else if (!want && s->inPoll_) {
      // Epoll reports a ready descriptor again on each wait. Left in the set in a mode that does
      // not serve it, it would keep ending the wait with nothing done.
      epoll_ctl(epollFd_, EPOLL_CTL_DEL, s->fd_, nullptr);
      s->inPoll_ = false;
    }
    if (s->inPoll_) ++active;
  }
  activeSources_ = active;
  syncedMode_ = mode.id();
  lastSynced_ = mode;
  syncedGen_ = sourcesGen_;
}

// ---- passes

int RunLoop::iterate(Mode mode, double untilUptime, bool mayBlock, bool idleOnlyWait) {
  // Drain the wake-up before clearing its flag and before reading the queue: a post that comes in
  // meanwhile is either seen by runPosts or signals again.
  if (wakePending_.load()) {
    drainWake();
    wakePending_.store(false);
  }
  int handled = runPosts(mode);
  const int fired = fireDueTimers(mode);
  // Checked after the callbacks, since one of them may just have asked the loop to stop.
  if (stopRequested_.load() || exitRequested_.load()) mayBlock = false;
  // A post or timer may have met the condition that runModeUntil waits for, so control goes back
  // to test it before any sleep.
  if (idleOnlyWait && (handled > 0 || fired > 0)) mayBlock = false;
  const bool manual = clock_->isManual();
  double deadline = kInf;
  size_t active;
  {
    std::lock_guard lock(mu_);
    syncPollLocked(mode);
    if (mayBlock) {
      // Calls posted during runPosts, or left over from its limit, must not wait behind a sleep.
      if (hasRunnablePostsLocked(mode)) {
        mayBlock = false;
      } else {
        deadline = std::min(nextTimerLocked(mode), untilUptime);
        if (deadline <= clock_->uptime()) mayBlock = false;
      }
    }
    if (mayBlock && !manual) armLocked(deadline);
    active = activeSources_;
  }
  int timeout = 0;
  // A manual clock does not advance by sleeping, so with a finite deadline the descriptors are
  // only polled. With no deadline at all, only a wake-up or a source can end the wait, and it
  // blocks for real.
  if (mayBlock) timeout = (manual && deadline != kInf) ? 0 : -1;
  // With a manual clock, no polled source and no wake-up pending, there is nothing to look for, so
  // time moves straight to the deadline.
  if (timeout == 0 && manual && active == 0 && !wakePending_.load()) {
    if (mayBlock) clock_->idleUntil(deadline);
    return handled;
  }
  if (timeout != 0 && driver_ && isCommonMode(mode)) {
    // Another event loop owns the thread: let it wait (windows keep working); our descriptor is
    // among the ones it watches, and its passes come back here through driverPass().
    driver_->waitForEvents();
    return handled;
  }
  epoll_event evs[64];
  int n = epoll_wait(epollFd_, evs, 64, timeout);
  // A failed wait, such as one interrupted by a signal, counts as an empty one; the run loops
  // simply make another pass.
  if (n < 0) n = 0;
  int sourcesSeen = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t id = evs[i].data.u64;
    if (id == kWakeId) continue;  // drained at the start of the next pass
    if (id == kTimerId) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t r = ::read(timerFd_, &v, sizeof v);
      std::lock_guard lock(mu_);
      // Reading has cleared the expiry and nothing is armed now. The due timers themselves fire in
      // the next pass.
      armedAt_ = -1;
      continue;
    }
    ++sourcesSeen;
    std::shared_ptr<FdSource> s;
    {
      std::lock_guard lock(mu_);
      auto it = sources_.find(id);
      // An earlier callback in this batch may have removed the source, or narrowed what is served,
      // after epoll reported it. Looking up by id avoids touching one that is gone.
      if (it == sources_.end() || !it->second->valid_ || !modeMatches(it->second->modes_.bits(), mode)) continue;
      s = it->second;
      ++s->busy_;
    }
    unsigned ev = 0;
    if (evs[i].events & EPOLLIN) ev |= FdSource::Readable;
    if (evs[i].events & EPOLLOUT) ev |= FdSource::Writable;
    // An error or hang-up also counts as readable for a source that watches for reading, so a
    // callback that tests only Readable still reads and meets the end of the stream or the error.
    if (evs[i].events & (EPOLLERR | EPOLLHUP)) ev |= FdSource::Error | (s->events_ & FdSource::Readable);
    try {
      s->callback_(ev);
    } catch (const std::exception& e) {
      report("source", e.what());
    } catch (...) {
      report("source", "unknown exception");
    }
    ++handled;
    ++handledCount_;
    FdSource::Callback dead;
    std::lock_guard lock(mu_);
    --s->busy_;
    if (!s->valid_ && s->busy_ == 0) dead = std::move(s->callback_);
  }
  // Time moves on only when no descriptor was ready, so waiting input is served before the clock
  // jumps.
  if (manual && mayBlock && n == 0 && deadline != kInf) clock_->idleUntil(deadline);
  (void)sourcesSeen;
  return handled;
}

RunResult RunLoop::runMode(Mode mode, Date until, bool returnAfterSourceHandled) {
  if (exitRequested_.load()) return RunResult::Stopped;
  // Common names a set of modes and cannot be run in itself, so it falls back to the default mode.
  if (mode.isNull() || mode == Mode::Common()) mode = Mode::Default();
  const double untilUp = toUptime(until);
  pushFrame(mode, true);
  RunResult result = RunResult::TimedOut;
  for (;;) {
    // Taking the flag lets one stop() end one run, even if it came before the run began. An exit
    // request is only read, so it ends the nested runs one after another.
    if (stopRequested_.exchange(false) || exitRequested_.load()) {
      result = RunResult::Stopped;
      break;
    }
    // A counter is compared, not iterate's result, because posts and sources may be served in a
    // driver pass nested inside the wait. Timers are not counted, so one firing does not end the
    // run.
    const std::uint64_t before = handledCount_;
    iterate(mode, untilUp, true);
    if (returnAfterSourceHandled && handledCount_ != before) {
      result = RunResult::HandledSource;
      break;
    }
    if (stopRequested_.exchange(false) || exitRequested_.load()) {
      result = RunResult::Stopped;
      break;
    }
    if (clock_->uptime() >= untilUp) {
      // What comes due exactly at the end date is still served.
      iterate(mode, untilUp, false);
      break;
    }
  }
  modeStack_.pop_back();
  return result;
}

// Runs until `done` answers true, testing it before the first pass and after each one. Stopped
// covers both that and a stop request, so a caller that needs to know which must test its
// condition again.
RunResult RunLoop::runModeUntil(Mode mode, Date until, const std::function<bool()>& done) {
  if (exitRequested_.load()) return RunResult::Stopped;
  if (mode.isNull() || mode == Mode::Common()) mode = Mode::Default();
  const double untilUp = toUptime(until);
  pushFrame(mode, true);
  RunResult result = RunResult::TimedOut;
  for (;;) {
    // When `done` is true the stop flag is not looked at, so a pending stop stays set for the next
    // run that checks it.
    if ((done && done()) || stopRequested_.exchange(false) || exitRequested_.load()) {
      result = RunResult::Stopped;
      break;
    }
    iterate(mode, untilUp, true, /*idleOnlyWait=*/true);
    if ((done && done()) || stopRequested_.exchange(false) || exitRequested_.load()) {
      result = RunResult::Stopped;
      break;
    }
    if (clock_->uptime() >= untilUp) break;
  }
  modeStack_.pop_back();
  return result;
}

void RunLoop::run() {
  // The end date converts to infinity, so the run cannot time out and goes on until a stop or exit
  // request.
  while (runMode(Mode::Default(), Date::distantFuture()) != RunResult::Stopped) {
  }
}

void RunLoop::stop() {
  // Set before the wake-up, so the loop sees the request as soon as its wait ends.
  stopRequested_.store(true);
  requestWake();
}

void RunLoop::requestExit() {
  exitRequested_.store(true);
  requestWake();
}

void RunLoop::passNow(Mode mode) {
  // Marked as no run, so currentMode uses this frame only when there is neither a driver nor a
  // run.
  pushFrame(mode, false);
  iterate(mode, -kInf, false);
  modeStack_.pop_back();
}

double RunLoop::nextDueUptime() const {
  const Mode mode = effectiveMode();
  std::lock_guard lock(mu_);
  // Includes the timer's tolerance; infinity means that no timer is waiting in this mode.
  return nextTimerLocked(mode);
}

void RunLoop::pumpDue() { passNow(effectiveMode()); }

void RunLoop::driverPass() {
  if (exitRequested_.load()) return;  // the program is ending: nothing more is served
  const Mode mode = effectiveMode();
  passNow(mode);
  std::lock_guard lock(mu_);
  // A callback may have added sources, or a nested run may have left the epoll set in another
  // mode, so it is matched again before the driver goes back to waiting.
  syncPollLocked(mode);
  // iterate arms the timerfd only when it may block, which passNow rules out. Without this the
  // driver would not be woken for the next timer.
  armLocked(nextTimerLocked(mode));
}

}  // namespace fnd
