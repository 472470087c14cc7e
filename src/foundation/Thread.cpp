/*
 * Runs a body on a std::thread with its own run loop, and hands functions to other threads' loops.
 * The new thread publishes its loop and state_ under mu_ and signals cv_; runLoop waits for that
 * step, join for state 2. The running thread holds a reference to its Thread object, so the object
 * outlives the body.
 */
#include "foundation/Thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace fnd {

std::shared_ptr<Thread> Thread::create(std::function<void()> body, std::string name) {
  std::shared_ptr<Thread> t(new Thread);
  t->body_ = std::move(body);
  t->name_ = std::move(name);
  return t;
}

std::shared_ptr<Thread> Thread::detachNew(std::function<void()> body, std::string name) {
  auto t = create(std::move(body), std::move(name));
  t->start();
  return t;
}

Thread::~Thread() {
  if (thread_.joinable()) {
    // The thread's own reference may be the last one, so this can run on the thread itself, which
    // cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

bool Thread::start() {
  std::lock_guard lock(mu_);
  if (started_) return false;
  started_ = true;
  try {
    thread_ = std::thread([self = shared_from_this()] { self->main(); });
  } catch (const std::system_error&) {
    // Without state 2, join and runLoop would wait for a main that never runs. started_ stays
    // true, so a later start answers false.
    state_ = 2;
    return false;
  }
  return true;
}

void Thread::main() {
  // Linux rejects names longer than 15 bytes instead of cutting them.
  if (!name_.empty()) pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  {
    std::lock_guard lock(mu_);
    loop_ = RunLoop::currentShared();
    state_ = 1;
  }
  cv_.notify_all();
  try {
    if (body_) body_();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "*** An uncaught exception ended thread '%s': %s\n", name_.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "*** An uncaught exception ended thread '%s'\n", name_.c_str());
  }
  // Releases the body's captures on this thread before state 2 becomes visible.
  body_ = nullptr;
  {
    std::lock_guard lock(mu_);
    state_ = 2;
  }
  cv_.notify_all();
}

void Thread::join() {
  {
    std::unique_lock lock(mu_);
    if (!started_) return;
  }
  if (thread_.get_id() == std::this_thread::get_id()) return;
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return state_.load() == 2; });
}

std::shared_ptr<RunLoop> Thread::runLoop() {
  std::unique_lock lock(mu_);
  if (!started_) return nullptr;
  cv_.wait(lock, [&] { return state_.load() != 0; });
  return loop_;
}

// On Linux the main thread's id equals the process id.
bool Thread::isMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

void Thread::sleepForTimeInterval(double seconds) {
  // Written as a negation so that NaN returns at once too.
  if (!(seconds > 0)) return;
  timespec ts{};
  ts.tv_sec = time_t(std::floor(seconds));
  // For 2.25 seconds this gives tv_sec 2 and tv_nsec 250000000.
  ts.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
  // nanosleep writes the time left into ts, so an interrupted sleep continues with the remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void Thread::sleepUntilDate(Date date) { sleepForTimeInterval(date.since(Date::now())); }

void Thread::performOnMainThread(std::function<void()> fn, bool waitUntilDone, ModeSet modes) {
  if (waitUntilDone)
    RunLoop::main().postAndWait(std::move(fn), modes);
  else
    RunLoop::main().post(std::move(fn), modes);
}

void Thread::performOnThread(const std::shared_ptr<Thread>& thread, std::function<void()> fn, bool waitUntilDone,
                             ModeSet modes) {
  if (!thread) return;
  auto loop = thread->runLoop();
  // A thread that was not started has no loop, and fn is dropped.
  if (!loop) return;
  if (waitUntilDone)
    loop->postAndWait(std::move(fn), modes);
  else
    loop->post(std::move(fn), modes);
}

}  // namespace fnd
