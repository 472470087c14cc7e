#pragma once
// Shared_Dialog<T>: the one shared instance of a dialog class, made on first use and forgotten
// when its window closes (the object itself is deleted once the closing call has returned).

#include <memory>

#include "profiles_and_gps/device_windows/Gps_Window_Support.h"

namespace pgs {

template <typename T>
class Shared_Dialog {
 public:
  static T* get() {
    if (!slot()) slot() = std::make_unique<T>();
    return slot().get();
  }
  static T* existing() { return slot().get(); }
  // Forgets `instance` when it is the shared one.
  static void forget(T* instance) {
    if (!slot() || slot().get() != instance) return;
    T* old = slot().release();
    Dialog_Loop().performAfterDelay(0.0, [old] { delete old; }, fnd::ModeSet::DefaultAndModal());
  }

 private:
  static std::unique_ptr<T>& slot() {
    // Kept past the end of the program: a window must not be destroyed after the application object.
    static auto* instance = new std::unique_ptr<T>();
    return *instance;
  }
};

}  // namespace pgs
