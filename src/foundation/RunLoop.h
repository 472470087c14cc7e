#pragma once
// fnd::RunLoop: the event loop of a thread, with Cocoa's run-loop modes.
//
// Everything a loop serves is registered for a set of modes: timers (fnd::Timer), delayed calls
// (performAfterDelay), calls posted from any thread (post), and file-descriptor sources. A pass of
// the loop in mode M serves only what is registered for M; registering for Mode::Common() means
// "every mode of the loop's common set" (Default, ModalPanel and EventTracking, plus what
// addCommonMode adds). runMode(M, until) runs passes until the date passes or stop() is called,
// and may be nested: a nested run in ModalPanel mode does not fire default-mode-only timers.
//
// The main thread's loop is RunLoop::main(); every other thread gets its own on first use of
// RunLoop::current(). In the GUI program Qt owns the main thread's event loop: a driver (QtBridge)
// runs the passes from Qt's event loop and tells the loop which mode it is in (ModalPanel while a
// modal window or alert runs, Default otherwise).
//
// Threads: post(), stop(), and the timer and source operations may be called from any thread;
// callbacks always run on the thread that runs the loop. An exception that leaves a callback is
// caught by the loop, reported (setExceptionReporter) and ignored.

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/Files.h"

namespace fnd {

// A run-loop mode: a name interned to a small number. The predefined modes carry Cocoa's names,
// which is also what currentMode().name() gives for log lines.
class Mode {
 public:
  Mode() = default;  // no mode
  Mode(std::string_view name);
  Mode(const char* name) : Mode(std::string_view(name)) {}
  Mode(const std::string& name) : Mode(std::string_view(name)) {}

  static Mode Default() { return Mode(0); }        // "kCFRunLoopDefaultMode"
  static Mode ModalPanel() { return Mode(1); }     // "NSModalPanelRunLoopMode"
  static Mode EventTracking() { return Mode(2); }  // "NSEventTrackingRunLoopMode"
  static Mode Common() { return Mode(3); }         // "kCFRunLoopCommonModes"

  bool isNull() const { return id_ < 0; }
  int id() const { return id_; }
  // The name; empty for the null mode.
  const std::string& name() const;
  bool operator==(const Mode&) const = default;

  static constexpr int kMaxModes = 64;

 private:
  explicit Mode(int id) : id_(id) {}
  int id_ = -1;
};

// A set of modes, as registered for a timer, source or post.
class ModeSet {
 public:
  ModeSet() = default;
  ModeSet(Mode m) { add(m); }
  ModeSet(std::initializer_list<Mode> modes) {
    for (Mode m : modes) add(m);
  }
  void add(Mode m) {
    if (!m.isNull()) bits_ |= (std::uint64_t(1) << m.id());
  }
  void add(ModeSet other) { bits_ |= other.bits_; }
  bool has(Mode m) const { return !m.isNull() && (bits_ >> m.id()) & 1; }
  bool empty() const { return bits_ == 0; }
  std::uint64_t bits() const { return bits_; }

  // Default and modal panel: the registration of timers that keep running under modal dialogs.
  static ModeSet DefaultAndModal() { return {Mode::Default(), Mode::ModalPanel()}; }

 private:
  std::uint64_t bits_ = 0;
};

enum class RunResult { Stopped, TimedOut, HandledSource };

class RunLoop;

// NSTimer: one-shot or repeating. A repeating timer's next fire date is computed from its schedule
// (the last fire date plus whole intervals, the first one after now), so a late loop does not fire
// it several times to catch up. Changing the fire date from inside its own callback reschedules
// it (a one-shot timer then stays valid and fires again at the new date).
//
// A tolerance (NSTimer's) lets the loop fire a timer up to that many seconds after its fire date,
// so that it shares a wake-up with another timer: the loop sleeps until the earliest fire date
// plus tolerance of its timers, and the pass that fires a timer then also fires every other timer
// whose fire date has come. The schedule of a repeating timer stays on its own fire dates, so a
// late fire does not move the next ones.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // An unscheduled timer; it fires `interval` seconds after it is added to a loop. A repeating
  // timer's interval below 0.1 ms is raised to 0.1 ms.
  static std::shared_ptr<Timer> make(double interval, bool repeats, Callback callback,
                                     std::any userInfo = {});
  // An unscheduled timer with an explicit first fire date.
  static std::shared_ptr<Timer> make(Date fireDate, double interval, bool repeats, Callback callback,
                                     std::any userInfo = {});
  // Made and added to the current thread's loop in `modes`.
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback,
                                          ModeSet modes = Mode::Default(), std::any userInfo = {});

  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  // Removes the timer from its loop for good; it never fires again.
  void invalidate();
  bool isValid() const;
  // The next fire date (for an unscheduled timer without an explicit date: now + interval).
  Date fireDate() const;
  // Moves the next fire; no effect on an invalidated timer.
  void setFireDate(Date date);
  // The repeat interval; 0 for a one-shot timer.
  double timeInterval() const;
  bool repeats() const { return repeats_; }
  // How late the loop may fire the timer, in seconds (0, the default: at its fire date). A
  // negative or NaN tolerance counts as 0.
  void setTolerance(double seconds);
  double tolerance() const;
  // Calls the callback now; a one-shot timer is invalidated afterwards, a repeating one keeps its
  // schedule.
  void fire();
  const std::any& userInfo() const { return userInfo_; }
  // The loop the timer was added to; nullptr before.
  RunLoop* runLoop() const { return loop_.load(); }

 private:
  friend class RunLoop;
  Timer() = default;
  struct Key {
    double at = 0;
    std::uint64_t seq = 0;
    bool operator<(const Key& o) const { return at < o.at || (at == o.at && seq < o.seq); }
    bool operator==(const Key& o) const { return at == o.at && seq == o.seq; }
  };

  std::atomic<RunLoop*> loop_{nullptr};
  double interval_ = 0;
  double tolerance_ = 0;  // guarded by the loop's mutex once added
  bool repeats_ = false;
  bool hasExplicitDate_ = false;
  Date explicitDate_;
  ModeSet modes_;
  Callback callback_;
  std::any userInfo_;
  // Guarded by the loop's mutex once added.
  bool valid_ = true;
  bool inSet_ = false;
  int firing_ = 0;
  std::uint64_t generation_ = 0;
  Key key_;
};

// A file descriptor watched by a loop. Invalidate it before closing the descriptor.
class FdSource {
 public:
  enum : unsigned { Readable = 1, Writable = 2, Error = 4 };
  using Callback = std::function<void(unsigned events)>;

  void invalidate();
  bool isValid() const;
  int fd() const { return fd_; }

 private:
  friend class RunLoop;
  RunLoop* loop_ = nullptr;
  std::uint64_t id_ = 0;
  int fd_ = -1;
  unsigned events_ = 0;
  ModeSet modes_;
  Callback callback_;
  bool valid_ = true;
  bool inPoll_ = false;
  int busy_ = 0;
};

// What drives a loop when another event loop owns the thread (the Qt bridge).
class RunLoopDriver {
 public:
  virtual ~RunLoopDriver() = default;
  // The mode the loop is in while no runMode is active.
  virtual Mode idleMode() = 0;
  // Blocks until the outer event loop has handled at least one event (used by a nested runMode in
  // a common mode, so that windows stay alive while it waits).
  virtual void waitForEvents() = 0;
  // Identifies the outer loop's modal state (which modal window is up); a runMode entered under
  // one modal state does not decide the mode once another modal window has opened above it.
  virtual std::uintptr_t modalToken() { return 0; }
};

class RunLoop : private TimerPump {
 public:
  // A loop owned by the calling thread, on `clock` (the real clock when null).
  explicit RunLoop(std::shared_ptr<Clock> clock = nullptr);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The main thread's loop (made on first use, lives until the process ends).
  static RunLoop& main();
  // The calling thread's loop (main() on the main thread).
  static RunLoop& current();
  static std::shared_ptr<RunLoop> currentShared();

  const Clock& clock() const { return *clock_; }
  std::shared_ptr<Clock> clockShared() const { return clock_; }
  // Replaces the clock; only while nothing is scheduled (returns false otherwise).
  bool setClock(std::shared_ptr<Clock> clock);
  Date now() const { return clock_->now(); }

  // Timers. addTimer may be called again to add more modes; a timer belongs to one loop only
  // (adding it to a second loop, or adding an invalidated timer, answers false).
  bool addTimer(const std::shared_ptr<Timer>& timer, ModeSet modes = Mode::Default());
  std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback,
                                       ModeSet modes = Mode::Default(), std::any userInfo = {});
  // performSelector:afterDelay:inModes: -- a one-shot timer; invalidate it to cancel.
  std::shared_ptr<Timer> performAfterDelay(double delay, std::function<void()> fn,
                                           ModeSet modes = Mode::Default());

  // Runs `fn` on this loop's thread in a later pass whose mode is in `modes` (the common modes by
  // default). Safe from any thread; calls from one thread run in the order they were posted.
  void post(std::function<void()> fn, ModeSet modes = Mode::Common());
  // Runs `fn` on this loop's thread and waits for it; runs it at once when called on that thread.
  void postAndWait(std::function<void()> fn, ModeSet modes = Mode::Common());

  // Watches `fd` for `events` (FdSource::Readable / Writable). Fails when the descriptor is
  // invalid or already watched by this loop.
  std::shared_ptr<FdSource> addFdSource(int fd, unsigned events, FdSource::Callback callback,
                                        ModeSet modes = Mode::Common(), Status* error = nullptr);

  // Runs passes in `mode` until `until` passes or stop() is called (or, with
  // returnAfterSourceHandled, until a post or fd source was handled; timers do not count).
  RunResult runMode(Mode mode, Date until, bool returnAfterSourceHandled = false);
  // Runs passes in `mode` until `done()` answers true, `until` passes or the loop is stopped.
  RunResult runModeUntil(Mode mode, Date until, const std::function<bool()>& done);
  // Runs the default mode until stopped.
  void run();
  // Makes the innermost running runMode return; when none runs, the next one returns at once.
  void stop();
  // Makes every runMode return now and later ones return at once (the program is ending).
  void requestExit();
  bool exitRequested() const { return exitRequested_.load(); }

  // The mode of the innermost runMode, else the driver's idle mode, else the null mode. Call it on
  // the loop's thread.
  Mode currentMode() const;
  bool isRunning() const;
  // Adds a mode to the common set.
  void addCommonMode(Mode mode);
  bool isCommonMode(Mode mode) const;

  // Modal runs (modal sessions, a deferred quit) mark the loop so that a driver reports ModalPanel.
  void pushModal() { ++modalDepth_; }
  void popModal() {
    if (modalDepth_ > 0) --modalDepth_;
  }
  int modalDepth() const { return modalDepth_; }

  // Driver support: the descriptor that becomes readable whenever the loop has something to do
  // (posts, ready sources, the next timer of the current mode with the real clock).
  int pollFd() const { return epollFd_; }
  void setDriver(RunLoopDriver* driver);
  RunLoopDriver* driver() const { return driver_; }
  // One pass in the current mode without blocking; re-arms the wake-up for the next timer.
  void driverPass();

  // Wakes the loop (a blocked pass returns and its runner re-checks its conditions).
  void wake() { requestWake(); }

  // Whether the calling thread is the one the loop belongs to.
  bool isOwnerThread() const override;

  using ExceptionReporter = std::function<void(const std::string& what)>;
  static void setExceptionReporter(ExceptionReporter reporter);

  // Counters for tests and benchmarks.
  size_t timerCount() const;
  size_t pendingPostCount() const;

 private:
  friend class Timer;
  friend class FdSource;
  struct OwnerTag {};
  RunLoop(std::shared_ptr<Clock> clock, int ownerTid, OwnerTag);
  void init(std::shared_ptr<Clock> clock, int ownerTid);

  struct PostItem {
    std::function<void()> fn;
    std::uint64_t modes;
  };

  bool modeMatches(std::uint64_t bits, Mode mode) const;
  Mode effectiveMode() const;
  double toUptime(Date date) const;
  // One pass; returns the number of posts and sources handled.
  // One pass: posts, due timers, then (when mayBlock) a wait for the next event. With
  // idleOnlyWait the pass waits only when it ran nothing before the wait, so its caller can look at
  // what the posts and timers changed first.
  int iterate(Mode mode, double untilUptime, bool mayBlock, bool idleOnlyWait = false);
  // One pass without blocking, with `mode` as the current mode while it runs.
  void passNow(Mode mode);
  // The clock's view of the loop (TimerPump).
  double nextDueUptime() const override;
  void pumpDue() override;
  int runPosts(Mode mode);
  int fireDueTimers(Mode mode);
  double nextTimerLocked(Mode mode) const;
  bool hasRunnablePostsLocked(Mode mode) const;
  void syncPollLocked(Mode mode);
  void armLocked(double uptime);
  void timerChangedLocked(double at);
  void insertTimerLocked(Timer& t, double at);
  void eraseTimerLocked(Timer& t);
  void invalidateTimer(Timer& t);
  void setTimerFire(Timer& t, Date date);
  void invalidateSource(FdSource& s);
  void requestWake();
  void drainWake();
  static void report(const char* where, const char* what);

  mutable std::mutex mu_;
  std::shared_ptr<Clock> clock_;
  int ownerTid_ = 0;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  int timerFd_ = -1;
  double armedAt_ = -1;
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> exitRequested_{false};
  std::map<Timer::Key, std::shared_ptr<Timer>> timers_;
  std::uint64_t timerSeq_ = 0;
  std::deque<PostItem> posts_;
  std::map<std::uint64_t, std::shared_ptr<FdSource>> sources_;
  std::map<int, std::uint64_t> sourceByFd_;
  std::uint64_t sourceSeq_ = 16;
  std::uint64_t sourcesGen_ = 1;
  std::uint64_t syncedGen_ = 0;
  int syncedMode_ = -2;
  Mode lastSynced_;
  size_t activeSources_ = 0;
  std::uint64_t commonBits_ = 0;
  struct Frame {
    Mode mode;
    bool isRun;  // a runMode (else a single pass made by a driver or a manual clock)
    int modalDepth;
    std::uintptr_t modalToken;
  };
  void pushFrame(Mode mode, bool isRun);
  std::vector<Frame> modeStack_;
  int modalDepth_ = 0;
  std::uint64_t handledCount_ = 0;  // posts and source callbacks run, also in nested passes
  RunLoopDriver* driver_ = nullptr;
};

}  // namespace fnd
