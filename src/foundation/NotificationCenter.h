#pragma once
// NSNotificationCenter: observers register for a name and/or an object; post() calls every
// matching observer synchronously, on the posting thread, in registration order. An empty name
// matches every name, a null object every object. The object is identity only (a pointer the
// observer may cast back to the type it knows the poster to be).
//
// Observers removed while a post is being delivered are not called afterwards; observers added
// during a post first hear the next one. Safe to use from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

namespace fnd {

struct Notification {
  std::string name;
  const void* object = nullptr;
  Value userInfo;
};

class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;
  // Identifies one registration; 0 is never used.
  using Token = std::uint64_t;

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  // addObserver:selector:name:object: -- `observer` identifies the registration for
  // removeObserver(observer...) and may be null.
  Token addObserver(const void* observer, std::string name, const void* object, Block block);
  // addObserverForName:object:usingBlock: -- removed through the token.
  Token addObserver(std::string name, const void* object, Block block) {
    return addObserver(nullptr, std::move(name), object, std::move(block));
  }

  void removeObserver(Token token);
  // Every registration of `observer`.
  void removeObserver(const void* observer);
  // Registrations of `observer` for `name` (empty: any) and `object` (null: any).
  void removeObserver(const void* observer, std::string_view name, const void* object);

  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, Value userInfo = {});

  size_t observerCount() const;

 private:
  struct Entry {
    Token token;
    const void* observer;
    std::string name;
    const void* object;
    Block block;
    std::atomic<bool> alive{true};
  };
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Entry>> entries_;
  Token next_ = 0;
};

}  // namespace fnd
