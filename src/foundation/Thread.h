#pragma once
// NSThread in this code base: a thread with a name, a cancel flag and its own run loop, plus the
// hand-off of work to the main thread (performSelectorOnMainThread) and to other threads' loops.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/RunLoop.h"

namespace fnd {

class Thread : public std::enable_shared_from_this<Thread> {
 public:
  // A thread not yet started; `name` (at most 15 bytes are shown by the system) may be empty.
  static std::shared_ptr<Thread> create(std::function<void()> body, std::string name = {});
  // detachNewThreadSelector: -- made and started.
  static std::shared_ptr<Thread> detachNew(std::function<void()> body, std::string name = {});

  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread once; false when it was started before or could not start.
  bool start();
  // Waits until the body has returned (no effect from the thread itself or before start).
  void join();
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return state_.load() == 1; }
  bool isFinished() const { return state_.load() == 2; }
  const std::string& name() const { return name_; }
  // The thread's run loop; waits until the thread has started. nullptr before start().
  std::shared_ptr<RunLoop> runLoop();

  static bool isMainThread();
  static void sleepForTimeInterval(double seconds);
  static void sleepUntilDate(Date date);

  // performSelectorOnMainThread:withObject:waitUntilDone:modes: -- runs `fn` on the main thread's
  // loop; with `waitUntilDone` the caller blocks until it has run (at once on the main thread).
  static void performOnMainThread(std::function<void()> fn, bool waitUntilDone = false,
                                  ModeSet modes = Mode::Common());
  // performSelector:onThread:... -- runs `fn` on `thread`'s loop (the thread must run its loop).
  static void performOnThread(const std::shared_ptr<Thread>& thread, std::function<void()> fn,
                              bool waitUntilDone = false, ModeSet modes = Mode::Common());

 private:
  Thread() = default;
  void main();

  std::function<void()> body_;
  std::string name_;
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> state_{0};  // 0 new, 1 running, 2 finished
  std::mutex mu_;
  std::condition_variable cv_;
  std::shared_ptr<RunLoop> loop_;
  bool started_ = false;
};

}  // namespace fnd
