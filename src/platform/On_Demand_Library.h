#pragma once
// On_Demand_Library: a shared library the program opens at its first use instead of at its start.
// Libraries that only some roads need (transfers, sounds, archives, the EAP framework) cost every
// start their loading and symbol binding when the program is linked against them; the program's
// stand-in definitions of their C functions (src/platform/on_demand/, the EAP framework's in
// src/wimax) reach the real ones through an On_Demand_Library instead, so the library is loaded
// when one of its functions is first called.
//
// The library is opened with its own symbols kept local. When it cannot be opened, or lacks a
// function, the stand-in answers as the library does when it cannot do the work (a null handle,
// an error code), and the reason is kept for the caller's log.
//
// A library that the program uses now and then (libcurl and the two dozen libraries it brings,
// for a transfer every few hours) may be closed again once it has gone unused for a while. Its
// stand-ins then make each call into it inside a Call, which keeps it open while the call lasts,
// and say which of its objects are alive (Hold on an object's creation, Release at its end): the
// library is closed when nothing holds it and no call is under way, and opened again by the next
// call.
//
// Thread-safe: the first use may come from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class On_Demand_Library {
 public:
  // `file` is the library's file name as the dynamic loader looks it up (its SONAME) or a path;
  // `opened` (optional) is called with the library's handle right after each opening, before any
  // of its functions is handed out (to set the library's variables up, through dlsym).
  explicit On_Demand_Library(const char* file, void (*opened)(void* handle) = nullptr) : file_(file), opened_Hook_(opened) {}
  // A library that is closed once nothing has held it for `unused_Seconds`; `closing` (optional)
  // is called with the handle right before each closing (to end the library's set-up).
  On_Demand_Library(const char* file, void (*opened)(void* handle), void (*closing)(void* handle), double unused_Seconds);
  ~On_Demand_Library();
  On_Demand_Library(const On_Demand_Library&) = delete;
  On_Demand_Library& operator=(const On_Demand_Library&) = delete;

  // The address of the function `name`, opening the library when it is not open; nullptr when the
  // library cannot be opened or does not have it. For a library that is never closed.
  void* Symbol(const char* name);

  template <class Function>
  Function Function_Named(const char* name) {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // A function's address as the library last opened gave it (a stand-in keeps one of these).
  class Cached_Function {
   public:
    explicit Cached_Function(const char* name) : name_(name) {}

   private:
    friend class On_Demand_Library;
    const char* name_;
    std::atomic<std::uint64_t> opening_{0};  // the library's opening the address is from; 0: none
    std::atomic<void*> address_{nullptr};
  };

  // One call into the library: while it lasts, the library is not closed.
  class Call {
   public:
    explicit Call(On_Demand_Library& library) : library_(library) { library_.Enter(); }
    ~Call() { library_.Leave(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The function's address (the library opened when it is not); nullptr as Symbol gives it.
    template <class Function>
    Function Function_Of(Cached_Function& cached) {
      return reinterpret_cast<Function>(library_.Address(cached));
    }
    // An object of the library has been made, or has ended, in this call.
    void Hold() { library_.Hold(); }
    void Release() { library_.Release(); }

   private:
    On_Demand_Library& library_;
  };

  // Whether the library is in the process: opened here, or loaded already by the program (then it
  // is opened here too). Asking does not load it.
  bool Is_Loaded();
  // Whether it is open here now (asking opens nothing).
  bool Is_Open();
  // Closes the library now when nothing holds it and no call is under way; true when it is closed
  // afterwards (or was not open).
  bool Close_If_Unused();
  // Why the library or the last function asked for could not be found; empty when all was found.
  std::string Problem();

 private:
  void Open();
  void* Look_Up(const char* name);
  void Enter();
  void Leave();
  void* Address(Cached_Function& cached);
  void Hold();
  void Release();
  void Close_When_Unused();

  const char* file_;
  void (*opened_Hook_)(void* handle);
  void (*closing_Hook_)(void* handle) = nullptr;
  double unused_Seconds_ = 0;  // 0: never closed

  std::mutex mutex_;
  void* handle_ = nullptr;
  bool open_Tried_ = false;        // since the last closing (a library that failed is not tried again)
  std::uint64_t openings_ = 0;     // how often it has been opened
  std::string problem_;
  std::atomic<int> calls_{0};      // calls under way
  std::atomic<bool> closing_{false};
  std::atomic<long> holds_{0};

  // The closing after a while unused: a thread waits for it and ends with it.
  std::mutex closer_Mutex_;
  std::condition_variable closer_Changed_;
  std::thread closer_;
  bool closer_Running_ = false;
  bool closer_Stopping_ = false;
  std::uint64_t releases_ = 0;  // the last release to nothing held starts the wait again
};

}  // namespace platform
