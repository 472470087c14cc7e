#include "platform/On_Demand_Library.h"

#include <dlfcn.h>

#include <chrono>
#include <system_error>

namespace platform {

On_Demand_Library::On_Demand_Library(const char* file, void (*opened)(void* handle), void (*closing)(void* handle),
                                     double unused_Seconds)
    : file_(file), opened_Hook_(opened), closing_Hook_(closing), unused_Seconds_(unused_Seconds > 0 ? unused_Seconds : 0) {}

On_Demand_Library::~On_Demand_Library() {
  {
    std::lock_guard<std::mutex> lock(closer_Mutex_);
    closer_Stopping_ = true;
  }
  closer_Changed_.notify_all();
  if (closer_.joinable()) closer_.join();
}

// With mutex_ held.
void On_Demand_Library::Open() {
  if (handle_ || open_Tried_) return;
  open_Tried_ = true;
  handle_ = ::dlopen(file_, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    problem_ = std::string("cannot load ") + file_ + ": " + (why ? why : "unknown error");
    return;
  }
  ++openings_;
  if (opened_Hook_) opened_Hook_(handle_);
}

// With mutex_ held: the function in the open library (opening it when it is not), or nullptr with
// the reason kept.
void* On_Demand_Library::Look_Up(const char* name) {
  Open();
  if (!handle_) return nullptr;
  ::dlerror();
  void* symbol = ::dlsym(handle_, name);
  if (!symbol) problem_ = std::string(file_) + " has no " + name;
  return symbol;
}

void* On_Demand_Library::Symbol(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Look_Up(name);
}

// A call counts itself before it looks whether a closing is under way, and a closing marks itself
// before it looks for calls (both in one order for all threads): one of the two sees the other.
void On_Demand_Library::Enter() {
  for (;;) {
    calls_.fetch_add(1);
    if (!closing_.load()) return;
    calls_.fetch_sub(1);
    std::lock_guard<std::mutex> wait_For_The_Closing(mutex_);
  }
}

void On_Demand_Library::Leave() { calls_.fetch_sub(1); }

void* On_Demand_Library::Address(Cached_Function& cached) {
  std::lock_guard<std::mutex> lock(mutex_);
  Open();
  if (!handle_) return nullptr;
  if (cached.opening_.load(std::memory_order_acquire) == openings_) return cached.address_.load(std::memory_order_relaxed);
  void* symbol = Look_Up(cached.name_);
  if (!symbol) return nullptr;
  cached.address_.store(symbol, std::memory_order_relaxed);
  cached.opening_.store(openings_, std::memory_order_release);
  return symbol;
}

void On_Demand_Library::Hold() { holds_.fetch_add(1); }

void On_Demand_Library::Release() {
  if (holds_.fetch_sub(1) == 1 && unused_Seconds_ > 0) Close_When_Unused();
}

// Starts (or starts again) the wait of unused_Seconds_ after which the library is closed when it
// is still unused; the thread that waits ends once it has closed the library or something holds it.
void On_Demand_Library::Close_When_Unused() {
  std::lock_guard<std::mutex> lock(closer_Mutex_);
  if (closer_Stopping_) return;
  ++releases_;
  if (closer_Running_) {
    closer_Changed_.notify_all();
    return;
  }
  if (closer_.joinable()) closer_.join();  // it has ended its wait
  try {
    closer_ = std::thread([this] {
      using Clock = std::chrono::steady_clock;
      const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(unused_Seconds_));
      std::unique_lock<std::mutex> lock(closer_Mutex_);
      for (;;) {
        const std::uint64_t since = releases_;
        const auto until = Clock::now() + wait;
        while (!closer_Stopping_ && releases_ == since && Clock::now() < until) closer_Changed_.wait_until(lock, until);
        if (closer_Stopping_ || holds_.load() > 0) break;
        if (releases_ != since) continue;  // released again meanwhile: the wait starts over
        lock.unlock();
        const bool closed = Close_If_Unused();
        lock.lock();
        if (closed) break;
      }
      closer_Running_ = false;
    });
    closer_Running_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: the library stays open.
  }
}

bool On_Demand_Library::Is_Loaded() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handle_) return true;
  }
  void* present = ::dlopen(file_, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!present) return false;
  ::dlclose(present);
  std::lock_guard<std::mutex> lock(mutex_);
  Open();
  return handle_ != nullptr;
}

bool On_Demand_Library::Is_Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

bool On_Demand_Library::Close_If_Unused() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handle_) return true;
  closing_.store(true);
  if (calls_.load() != 0 || holds_.load() != 0) {
    closing_.store(false);
    return false;
  }
  if (closing_Hook_) closing_Hook_(handle_);
  ::dlclose(handle_);
  handle_ = nullptr;
  open_Tried_ = false;
  problem_.clear();
  closing_.store(false);
  return true;
}

std::string On_Demand_Library::Problem() {
  std::lock_guard<std::mutex> lock(mutex_);
  return problem_;
}

}  // namespace platform
