#pragma once
// On_Demand_Library: a shared library the program opens at its first use instead of at its start.
// Libraries that only some roads need (transfers, sounds, archives, the EAP framework) cost every
// start their loading and symbol binding when the program is linked against them; the program's
// stand-in definitions of their C functions (src/platform/on_demand/, the EAP framework's in
// src/wimax) reach the real ones through an On_Demand_Library instead, so the library is loaded
// when one of its functions is first called.
//
// The library is opened once, with its own symbols kept local. When it cannot be opened, or lacks
// a function, the stand-in answers as the library does when it cannot do the work (a null handle,
// an error code), and the reason is kept for the caller's log.
//
// Thread-safe: the first use may come from any thread.

#include <mutex>
#include <string>

namespace platform {

class On_Demand_Library {
 public:
  // `file` is the library's file name as the dynamic loader looks it up (its SONAME) or a path;
  // `opened` (optional) is called once with the library's handle right after it is opened, before
  // any of its functions is handed out (to set the library's variables up, through dlsym).
  explicit On_Demand_Library(const char* file, void (*opened)(void* handle) = nullptr) : file_(file), opened_Hook_(opened) {}
  On_Demand_Library(const On_Demand_Library&) = delete;
  On_Demand_Library& operator=(const On_Demand_Library&) = delete;

  // The address of the function `name`, opening the library on the first call; nullptr when the
  // library cannot be opened or does not have it.
  void* Symbol(const char* name);

  template <class Function>
  Function Function_Named(const char* name) {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // Whether the library is in the process: opened here, or loaded already by the program (then it
  // is opened here too). Asking does not load it.
  bool Is_Loaded();
  // Why the library or the last function asked for could not be found; empty when all was found.
  std::string Problem();

 private:
  void Open_Once();

  const char* file_;
  void (*opened_Hook_)(void* handle);
  std::once_flag opened_;
  std::mutex mutex_;
  void* handle_ = nullptr;
  std::string problem_;
};

}  // namespace platform
