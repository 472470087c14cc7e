/*
 * Keeps registrations in a vector guarded by one mutex and delivers posts to those that match. A
 * post copies the matching shared entries under the lock and calls their blocks after releasing
 * it, so a block can itself add, remove or post. Removal erases the entry and clears its alive
 * flag, which a delivery already under way tests before each call.
 */
#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace fnd {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Allocated once and never deleted, so it stays usable by code that runs during static
  // destruction.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, std::string name,
                                                          const void* object, Block block) {
  if (!block) return 0;
  auto e = std::make_shared<Entry>();
  e->observer = observer;
  e->name = std::move(name);
  e->object = object;
  e->block = std::move(block);
  std::lock_guard lock(mu_);
  // The first token is 1, which leaves 0 to mean that an empty block was refused.
  e->token = ++next_;
  entries_.push_back(e);
  return e->token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mu_);
  std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
    if (e->token != token) return false;
    e->alive = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer) {
  if (!observer) return;
  std::lock_guard lock(mu_);
  std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
    if (e->observer != observer) return false;
    e->alive = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* object) {
  if (!observer) return;
  std::lock_guard lock(mu_);
  std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
    if (e->observer != observer) return false;
    if (!name.empty() && e->name != name) return false;
    if (object && e->object != object) return false;
    e->alive = false;
    return true;
  });
}

void NotificationCenter::post(const Notification& n) {
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard lock(mu_);
    for (const auto& e : entries_)
      if ((e->name.empty() || e->name == n.name) && (!e->object || e->object == n.object)) matching.push_back(e);
  }
  for (const auto& e : matching) {
    // The entry may have been removed since the snapshot was taken; the shared pointer keeps its
    // block in existence even then.
    if (!e->alive.load()) continue;
    e->block(n);
  }
}

void NotificationCenter::post(std::string name, const void* object, Value userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

}  // namespace fnd
