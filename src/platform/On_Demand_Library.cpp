#include "platform/On_Demand_Library.h"

#include <dlfcn.h>

namespace platform {

void On_Demand_Library::Open_Once() {
  std::call_once(opened_, [this] {
    void* handle = ::dlopen(file_, RTLD_NOW | RTLD_LOCAL);
    std::lock_guard<std::mutex> lock(mutex_);
    handle_ = handle;
    if (!handle) {
      const char* why = ::dlerror();
      problem_ = std::string("cannot load ") + file_ + ": " + (why ? why : "unknown error");
    }
    if (handle && opened_Hook_) opened_Hook_(handle);
  });
}

void* On_Demand_Library::Symbol(const char* name) {
  Open_Once();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!handle_) return nullptr;
  ::dlerror();
  void* symbol = ::dlsym(handle_, name);
  if (!symbol) problem_ = std::string(file_) + " has no " + name;
  return symbol;
}

bool On_Demand_Library::Is_Loaded() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handle_) return true;
  }
  void* present = ::dlopen(file_, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!present) return false;
  ::dlclose(present);
  Open_Once();
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

std::string On_Demand_Library::Problem() {
  std::lock_guard<std::mutex> lock(mutex_);
  return problem_;
}

}  // namespace platform
